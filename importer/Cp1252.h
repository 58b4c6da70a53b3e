#pragma once

#include <QString>

#include <string>
#include <string_view>

// Texts of version-3 tables are single bytes of the Western Windows code page; the cellar stores
// Unicode. Qt offers no converter for that code page without ICU names, so the table lives here.
class Cp1252
{
public:
    static QString toUnicode(const std::string& bytes);
    // Straight to the cellar's stored form; out is replaced, its room kept for the next value.
    static void toUtf8(std::string_view bytes, std::string& out);
    static std::string fromUnicode(const QString& text); // characters outside the code page become "?"
};
