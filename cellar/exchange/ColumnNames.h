#pragma once

#include <QHash>
#include <QString>

// The names by which a spreadsheet's header may call a card column: the stored name, its caption in
// each delivered language, and the words other programs use for it. Compared case-folded, without
// blanks, dots or accelerator marks around them.
class ColumnNames
{
public:
    // The card column (number in the card table) whose stored name or caption in any language is
    // exactly this header name; -1 when none.
    static int exact(const QString& headerName);
    // A likely card column for a header name of some other program; -1 when none.
    static int suggest(const QString& headerName);

    static QString fold(const QString& name);

private:
    static const QHash<QString, int>& exactNames();
    static const QHash<QString, int>& otherNames();
};
