#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// What a spreadsheet file held: its header, its rows, and how it was written. A cell is a slice of the
// file's text, or of one text holding the quoted cells once their quotes are undone: a file of a
// million cells costs a few allocations, not a million, and its text is not copied.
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

    // Building, for the reader: the file's text first, then cells of the pending row, then endRow or
    // dropRow. A text of 2^31 characters or more cannot be held.
    static constexpr qsizetype maxCharacters = 0x7fffffff;
    void setText(QString text);
    const QString& text() const { return m_text; }
    void reserve(qsizetype cells);
    void appendSlice(qsizetype start, qsizetype size);
    void appendQuoted(const QString& text);
    int pendingCells() const { return int(m_cells.size() - pendingFirst()); }
    QStringView pendingCell(int i) const { return cellAt(pendingFirst() + i); }
    void endRow(int line);
    void dropRow();
    // The pending row becomes the header.
    void takeHeader();
    void squeeze();

private:
    qsizetype firstCell(int row) const { return row == 0 ? 0 : m_rowEnds[row - 1]; }
    qsizetype pendingFirst() const { return m_rowEnds.isEmpty() ? 0 : m_rowEnds.last(); }
    struct Cell
    {
        quint32 start;
        quint32 size; // the top bit: a slice of m_quoted
    };
    static constexpr quint32 quotedBit = 0x80000000u;
    QStringView cellAt(qsizetype i) const
    {
        const Cell c = m_cells[i];
        return QStringView(c.size & quotedBit ? m_quoted : m_text).mid(c.start, c.size & ~quotedBit);
    }

    QString m_text;
    QString m_quoted;
    QVector<Cell> m_cells;
    QVector<qsizetype> m_rowEnds; // past the last cell of each row in m_cells
};
