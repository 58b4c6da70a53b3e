#pragma once

#include <QString>
#include <functional>

// Turns a bracketed key such as "[DES_SAVE]" into the words of the user's language.
using DesignerTranslate = std::function<QString(const QString&)>;
