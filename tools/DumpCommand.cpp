/*
 * Prints one table file as CSV text on the given stream. dumpCommand parses the file name and
 * optional password, opens a TVolgaTable, and writeTable emits a header line of field names
 * followed by one line per record. valueText turns each value to text by its field kind: strings
 * go through Cp1252::toUnicode into UTF-8, numbers take their shortest round-trip form, dates and
 * times are printed as ISO-style text, and binary fields become hex. Exit status is 2 for bad
 * arguments, 1 when the table raises a VolgaError and 0 otherwise.
 */
#include "DumpCommand.h"

#include "Cp1252.h"
#include "TVolgaTable.h"
#include "VolgaDate.h"
#include "VolgaError.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace {
const char* const usage = "usage: sorvena-tool dump FILE [--password P]\n";

// CSV quoting wraps the text in quotes and doubles each embedded quote, so a"b becomes "a""b" and
// an empty string becomes two quotes.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string utf8(const std::string& windows1252)
{
    return Cp1252::toUnicode(windows1252).toUtf8().toStdString();
}

// std::to_chars without a format gives the shortest text that reads back to the same double, so
// 0.1 prints as 0.1; 64 bytes is enough for any double.
std::string shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Two lowercase digits per byte, high nibble first, so byte 0xA5 gives a5 and an empty input gives
// an empty string.
std::string hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string date(std::int64_t dayNumber)
{
    const VolgaDate d = VolgaDate::fromDayNumber(dayNumber);
    char buffer[48];
    // A negative year prints as a minus sign before the absolute year padded to four digits, so
    // year -44, month 3, day 15 gives -0044-03-15.
    std::snprintf(buffer, sizeof buffer, "%s%04d-%02d-%02d", d.year < 0 ? "-" : "",
                  d.year < 0 ? -d.year : d.year, d.month, d.day);
    return buffer;
}

std::string time(std::int64_t milliseconds)
{
    const char* sign = milliseconds < 0 ? "-" : "";
    if (milliseconds < 0)
        milliseconds = -milliseconds;
    char buffer[48];
    // Hours are not wrapped at 24, so 3723004 ms gives 01:02:03.004; a negative value keeps its
    // sign in front.
    std::snprintf(
        buffer, sizeof buffer, "%s%02lld:%02lld:%02lld.%03lld", sign,
        static_cast<long long>(milliseconds / 3600000), static_cast<long long>(milliseconds / 60000 % 60),
        static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return buffer;
}

std::string dateTime(double value)
{
    std::int32_t day = 0;
    std::int32_t ms = 0;
    // When splitDateTime refuses the value, the raw number is printed instead of a date.
    if (!TVolgaTable::splitDateTime(value, day, ms))
        return shortest(value);
    return date(day) + "T" + time(ms);
}

// The text of one non-null value, before quoting.
std::string valueText(const TVolgaTable& table, std::size_t field)
{
    switch (table.fields()[field].kind()) {
    case VolgaFieldKind::SmallInt:
    case VolgaFieldKind::Integer:
    case VolgaFieldKind::LargeInt:
    case VolgaFieldKind::AutoInc:
        return std::to_string(table.asInteger(field));
    case VolgaFieldKind::Boolean:
        return table.asBoolean(field) ? "true" : "false";
    case VolgaFieldKind::Float:
    case VolgaFieldKind::Currency:
        return shortest(table.asFloat(field));
    case VolgaFieldKind::Date:
        return date(table.asDate(field));
    case VolgaFieldKind::Time:
        return time(table.asTime(field));
    case VolgaFieldKind::DateTime:
        return dateTime(table.asDateTime(field));
    case VolgaFieldKind::InlineText:
    case VolgaFieldKind::String:
        return utf8(table.asString(field));
    case VolgaFieldKind::Blob:
    case VolgaFieldKind::Memo:
    case VolgaFieldKind::FmtMemo:
    case VolgaFieldKind::Graphic:
        return hex(table.asBytes(field));
    }
    // Reached only for a kind not listed above, which then prints as an empty quoted cell.
    return std::string();
}

std::string headerName(const std::string& name)
{
    const std::string text = utf8(name);
    // Header names are quoted only when they hold a comma, quote or line break, whereas values are
    // always quoted.
    return text.find_first_of(",\"\r\n") == std::string::npos ? text : quoted(text);
}

void writeTable(TVolgaTable& table, std::ostream& out)
{
    const std::size_t count = table.fields().size();
    std::string line;
    for (std::size_t i = 0; i < count; ++i)
        line += (i ? "," : "") + headerName(table.fields()[i].name());
    out << line << '\n';
    for (table.first(); !table.eof(); table.next()) {
        line.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                line += ',';
            // A null value leaves the cell empty, while an empty non-null string is written as "",
            // so the two can be told apart.
            if (!table.isNull(i))
                line += quoted(valueText(table, i));
        }
        out << line << '\n';
    }
}
} // namespace

int dumpCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    QString file;
    std::optional<QString> password;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Only one --password followed by a value is accepted. A second one, a trailing
        // --password, any other -- option or a second file name all end in the usage text.
        if (a == QLatin1String("--password") && !password && i + 1 < args.size()) {
            password = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            err << usage;
            return 2;
        } else {
            file = a;
        }
    }
    if (file.isEmpty()) {
        err << usage;
        return 2;
    }

    TVolgaTable table;
    table.setTableName(QFile::encodeName(file).toStdString());
    // Passwords of the old program were typed in its code page.
    if (password)
        table.setPassword(Cp1252::fromUnicode(*password));
    int status = 0;
    try {
        table.open();
        writeTable(table, out);
    } catch (const VolgaError& e) {
        // Flushing first puts the records already written ahead of the error message when both
        // streams reach the same terminal.
        out.flush();
        err << e.what() << '\n';
        status = 1;
    }
    // The password list lives as long as the process; leave nothing behind for later callers.
    table.setPassword(std::string());
    return status;
}
