#pragma once

#include <cstddef>
#include <string>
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
    bool Empty() const noexcept { return m_rows.size() == 1; }

    // Every row as a line, `indent` before it.
    std::string Format(const std::string& indent) const;

private:
    std::vector<std::vector<std::string>> m_rows;
    // Each cell's width in code points, row by row, and each column's
    // widest: counted once, as the rows come.
    std::vector<std::vector<std::size_t>> m_cellWidths;
    std::vector<std::size_t> m_widths;
    std::size_t m_bytes = 0;
};

} // namespace TandrelTool
