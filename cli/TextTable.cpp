#include "TextTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace TandrelTool {

TextTable::TextTable(std::vector<std::string> headings) : m_widths(headings.size(), 0)
{
    AddRow(std::move(headings));
}

void TextTable::AddRow(std::vector<std::string> cells)
{
    StartRow();
    for (const std::string& cell : cells) {
        AddCell(cell);
    }
}

void TextTable::StartRow()
{
    if (m_rows != 0) {
        while (m_rowCells < m_widths.size()) {
            EndCell(0);
        }
    }
    ++m_rows;
    m_rowCells = 0;
}

void TextTable::AddCell(std::string_view cell)
{
    AddCellBy([cell](std::string& text) { text.append(cell); });
}

std::size_t TextTable::CodePoints(std::size_t start) const noexcept
{
    return static_cast<std::size_t>(
        std::count_if(m_text.begin() + static_cast<std::ptrdiff_t>(start), m_text.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TextTable::Format(const std::string& indent) const
{
    std::string lines;
    AppendTo(lines, indent);
    return lines;
}

void TextTable::AppendTo(std::string& lines, const std::string& indent) const
{
    const std::size_t columns = m_widths.size();
    std::size_t padding = 0;
    for (const std::size_t width : m_widths) {
        padding += width + 2;
    }
    // Room for the longest the lines can be, written through a pointer and
    // cut back to what was written: a table of thousands of rows is made of
    // short copies and runs of blanks, too small for calls each.
    const std::size_t at = lines.size();
    lines.resize(at + m_text.size() + m_rows * (indent.size() + padding + 1));
    char* const first = lines.data() + at;
    char* out = first;
    const char* const text = m_text.data();
    for (std::size_t r = 0; r < m_rows; ++r) {
        std::memcpy(out, indent.data(), indent.size());
        out += indent.size();
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t cell = r * columns + column;
            if (cell < m_cells.size()) {
                const std::size_t start = cell == 0 ? 0 : m_cells[cell - 1].End;
                const std::size_t size = m_cells[cell].End - start;
                std::memcpy(out, text + start, size);
                out += size;
            }
            if (column + 1 < columns) {
                const std::size_t width = cell < m_cells.size() ? m_cells[cell].Width : 0;
                const std::size_t blanks = m_widths[column] - width + 2;
                std::memset(out, ' ', blanks);
                out += blanks;
            }
        }
        // An empty last cell would leave the padding of the one before it.
        while (out != first && out[-1] == ' ') {
            --out;
        }
        *out++ = '\n';
    }
    lines.resize(at + static_cast<std::size_t>(out - first));
}

} // namespace TandrelTool
