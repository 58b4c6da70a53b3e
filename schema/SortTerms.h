#pragma once

#include "TableDef.h"

#include <QList>
#include <QStringList>

struct SortTerm
{
    QString field;
    bool descending = false;
    bool text = false; // a text column: compared without regard to case
};

// Sort terms of a data set, such as "[Descrizione] ASC". Terms that come from the database are never
// pasted into SQL: each one must name a column of the table, optionally followed by ASC or DESC.
class SortTerms
{
public:
    // Splits a stored order by the string list's comma-text rule: commas and blanks end an item, an
    // item in double quotes keeps its blanks and commas, a doubled quote inside stands for one.
    static QStringList splitCommaText(const QString& text);

    // Parses one term against the table; throws DataSetError for anything but a column with ASC/DESC.
    static SortTerm parseTerm(const QString& term, const TableDef& table);
    static QList<SortTerm> parse(const QStringList& terms, const TableDef& table);

    // The ORDER BY list, each column quoted, with the row id last so equal keys keep a fixed order. An
    // empty text orders as a missing one, as the data sets order them: older files hold both.
    static QString orderBy(const QList<SortTerm>& terms);
};
