#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace TandrelTool {

// A small table for a person to read: a row of headings, then the rows,
// each column as wide as its widest cell (in code points, so names beyond
// ASCII line up), two spaces apart; the last column is not padded.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> headings);

    // Cells in UTF-8; a row shorter than the headings leaves the rest empty.
    void AddRow(std::vector<std::string> cells);
    // A row cell by cell, for tables of many rows: the cells go straight
    // into the table's one text, nothing is made per cell. A row left short
    // is filled with empty cells; cells beyond the headings are dropped.
    void StartRow();
    // Room for this many more rows' cells, for a caller that knows them.
    void ReserveRows(std::size_t rows) { m_cells.reserve(m_cells.size() + rows * m_widths.size()); }
    void AddCell(std::string_view cell);
    // `append(std::string&)` appends the cell's UTF-8 to the text it is given;
    // one that returns a std::size_t says the cell's width in code points
    // with it (it knows whether it wrote ASCII), so the bytes are not counted.
    template <class Append> void AddCellBy(const Append& append)
    {
        if (m_rowCells == m_widths.size()) {
            return;
        }
        const std::size_t start = m_text.size();
        if constexpr (std::is_same_v<decltype(append(m_text)), std::size_t>) {
            const std::size_t width = append(m_text);
            EndCell(width);
        } else {
            append(m_text);
            EndCell(CodePoints(start));
        }
    }

    bool Empty() const noexcept { return m_rows == 1; }

    // Every row as a line, `indent` before it.
    std::string Format(const std::string& indent) const;
    // The same lines appended to `lines`.
    void AppendTo(std::string& lines, const std::string& indent) const;

private:
    struct Cell {
        std::size_t End;   // in m_text
        std::size_t Width; // in code points
    };

    // Code points in m_text from `start` on.
    std::size_t CodePoints(std::size_t start) const noexcept;
    // Inline: a table of thousands of rows ends a cell per column of each.
    void EndCell(std::size_t width)
    {
        m_widths[m_rowCells] = std::max(m_widths[m_rowCells], width);
        m_cells.push_back(Cell{m_text.size(), width});
        ++m_rowCells;
    }

    std::vector<std::size_t> m_widths;
    // Every cell's bytes, row by row, each row as many cells as headings
    // (the last one perhaps short); widths counted once, as cells come.
    std::string m_text;
    std::vector<Cell> m_cells;
    std::size_t m_rows = 0;
    std::size_t m_rowCells = 0;
};

} // namespace TandrelTool
