#pragma once

#include "CsvTable.h"
#include "TableDef.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// How the columns of one kind of spreadsheet file become the columns of a wine card. A format reads
// the header once (prepare) and then turns each row into card texts, in the order of the card
// table's columns; the import plan reads those texts as it reads any cell.
class CsvFormat
{
public:
    enum class Kind { Auto, Sorvena, CellarTracker, Vivino, Mapped };

    virtual ~CsvFormat() = default;
    virtual Kind kind() const = 0;
    // The bracketed key of the format's name, for the window and the summary.
    virtual QString nameKey() const = 0;
    virtual bool recognises(const QStringList& header) const = 0;
    // Finds the file columns the format reads in this header.
    virtual void prepare(const QStringList& header) = 0;
    // The card texts of one row; texts has one entry per card column, empty where the file gives none.
    virtual void convert(const QStringList& cells, QVector<QString>& texts) const;
    // The same as views into the table, without copying a cell, for formats that only pick (and
    // unguard) columns; false where the format rewrites cells, and convert() must be used.
    virtual bool convertViews(const CsvTable& table, int row, QVector<QStringView>& texts) const;
    // False for a file that lists wines but no bottles (a scan history): its rows never move stock.
    virtual bool holdsStock() const { return true; }

    // Card columns the file gives, by card column number; the rest are left as they are on update.
    const QVector<bool>& given() const { return m_given; }
    // For each card column, the file column it comes from, -1 for none.
    const QVector<int>& sources() const { return m_source; }

    static const TableDef& cards();
    static QString name(Kind kind); // "sorvena", "cellartracker", "vivino", "mapped", "auto"
    static Kind kindFromName(const QString& name, bool* ok = nullptr);
    // The built-in format that recognises the header, or null.
    static std::unique_ptr<CsvFormat> recognise(const QStringList& header);
    static std::unique_ptr<CsvFormat> create(Kind kind);
    // A header of the cellar's own journal export: rows of movements, not wines.
    static bool isJournalHeader(const QStringList& header);

protected:
    CsvFormat();
    // Finds a header column by name, without regard to case and blanks around it; -1 when absent.
    static int column(const QStringList& header, const QString& name);
    void take(const QString& cardColumn, int fileColumn);
    void reset();

    QVector<int> m_source;
    QVector<bool> m_given;
};
