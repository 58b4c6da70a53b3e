#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// What a spreadsheet file held: its header, its rows, and how it was written. The cells lie back to
// back in one text, each known by where it ends: a file of a million cells costs two allocations,
// not a million.
class CsvTable
{
public:
    QString encoding; // "UTF-8", "UTF-16LE", "UTF-16BE" or "Windows-1252"
    QChar separator;  // ',', ';' or '\t'
    QStringList header;
    QVector<int> lines; // the file line where each row starts, for messages

    int rowCount() const { return int(m_rowEnds.size()); }
    int cellCount(int row) const { return int(m_rowEnds[row] - firstCell(row)); }
    // Empty past the end of a short row.
    QStringView cell(int row, int column) const;
    QStringList row(int row) const;
    // Fills cells with the row, reusing its room.
    void rowInto(int row, QStringList& cells) const;

    // Building, for the reader: cells of the pending row, then endRow or dropRow.
    void reserve(qsizetype characters, qsizetype cells);
    void appendCell(const QChar* text, qsizetype size);
    int pendingCells() const { return int(m_cellEnds.size() - pendingFirst()); }
    QStringView pendingCell(int i) const { return cellAt(pendingFirst() + i); }
    void endRow(int line);
    void dropRow();
    // The pending row becomes the header.
    void takeHeader();
    void squeeze();

private:
    qsizetype firstCell(int row) const { return row == 0 ? 0 : m_rowEnds[row - 1]; }
    qsizetype pendingFirst() const { return m_rowEnds.isEmpty() ? 0 : m_rowEnds.last(); }
    QStringView cellAt(qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : m_cellEnds[i - 1];
        return QStringView(m_text).mid(start, m_cellEnds[i] - start);
    }

    QString m_text;
    QVector<qsizetype> m_cellEnds; // where each cell ends in m_text
    QVector<qsizetype> m_rowEnds;  // past the last cell of each row in m_cellEnds
};
