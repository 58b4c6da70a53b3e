#pragma once

#include <QString>

// Column kinds of the cellar tables, as the programs see them.
enum class FieldKind {
    Text,     // TEXT with a maximum length, compared without regard to case
    Float,    // REAL
    SmallInt, // INTEGER within -32768..32767
    AutoInc,  // INTEGER PRIMARY KEY AUTOINCREMENT, assigned by the database
    DateTime, // TEXT "YYYY-MM-DDTHH:MM:SS" or NULL
    YesNo,    // INTEGER 0/1
    Integer,  // only for calculated fields
};

struct FieldDef
{
    QString name;
    FieldKind kind = FieldKind::Text;
    int length = 0;        // maximum characters of a Text column
    QString captionKey;    // bracketed key that titles the column in lists
    QString displayFormat; // "#", "0.00;;#" or empty
    bool calculated = false;
};
