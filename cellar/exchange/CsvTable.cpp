#include "CsvTable.h"

QStringView CsvTable::cell(int row, int column) const
{
    const qsizetype first = firstCell(row);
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

void CsvTable::reserve(qsizetype characters, qsizetype cells)
{
    m_text.reserve(characters);
    m_cellEnds.reserve(cells);
}

void CsvTable::appendCell(const QChar* text, qsizetype size)
{
    m_text.append(text, size);
    m_cellEnds.append(m_text.size());
}

void CsvTable::endRow(int line)
{
    m_rowEnds.append(m_cellEnds.size());
    lines.append(line);
}

void CsvTable::dropRow()
{
    const qsizetype first = pendingFirst();
    m_text.truncate(first == 0 ? 0 : m_cellEnds[first - 1]);
    m_cellEnds.resize(first);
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
    m_text.squeeze();
    m_cellEnds.squeeze();
    m_rowEnds.squeeze();
    lines.squeeze();
}
