/*
 * Keeps every cell as an offset and length into one of two texts, and each row as the index just
 * past its last cell, so row r covers the cells from the previous row's end to its own. Cells are
 * appended to a pending row after the last recorded end. endRow closes that row by recording the
 * current cell count, and dropRow or takeHeader cut it back off.
 */
#include "CsvTable.h"

QStringView CsvTable::cell(int row, int column) const
{
    const qsizetype first = firstCell(row);
    // A column past a short row's last cell gives an empty view: column 5 of a row of 3 cells has
    // first + 5 at or beyond the row's end.
    if (column < 0 || first + column >= m_rowEnds[row])
        return {};
    return cellAt(first + column);
}

QStringList CsvTable::row(int row) const
{
    QStringList cells;
    rowInto(row, cells);
    return cells;
}

void CsvTable::rowInto(int row, QStringList& cells) const
{
    const qsizetype first = firstCell(row);
    const int n = int(m_rowEnds[row] - first);
    cells.resize(n);
    for (int i = 0; i < n; ++i)
        cells[i] = cellAt(first + i).toString();
}

void CsvTable::setText(QString text)
{
    m_text = std::move(text);
}

void CsvTable::reserve(qsizetype cells)
{
    m_cells.reserve(cells);
}

void CsvTable::appendSlice(qsizetype start, qsizetype size)
{
    m_cells.append({quint32(start), quint32(size)});
}

void CsvTable::appendQuoted(const QString& text)
{
    // The length carries quotedBit, so cellAt takes the slice from m_quoted rather than from the
    // file's text.
    m_cells.append({quint32(m_quoted.size()), quint32(text.size()) | quotedBit});
    m_quoted.append(text);
}

void CsvTable::endRow(int line)
{
    m_rowEnds.append(m_cells.size());
    lines.append(line);
}

void CsvTable::dropRow()
{
    m_cells.resize(pendingFirst());
}

void CsvTable::takeHeader()
{
    header.clear();
    for (int i = 0; i < pendingCells(); ++i)
        header << pendingCell(i).toString();
    dropRow();
}

void CsvTable::squeeze()
{
    m_quoted.squeeze();
    m_cells.squeeze();
    m_rowEnds.squeeze();
    lines.squeeze();
}
