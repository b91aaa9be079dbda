#include "TextTable.h"

#include <algorithm>
#include <utility>

namespace TandrelTool {
namespace {

std::size_t CodePoints(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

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
            EndCell(m_text.size());
        }
    }
    ++m_rows;
    m_rowCells = 0;
}

void TextTable::AddCell(std::string_view cell)
{
    AddCellBy([cell](std::string& text) { text.append(cell); });
}

void TextTable::EndCell(std::size_t start)
{
    const std::size_t width = CodePoints(std::string_view(m_text).substr(start));
    m_widths[m_rowCells] = std::max(m_widths[m_rowCells], width);
    m_cells.push_back(Cell{m_text.size(), width});
    ++m_rowCells;
}

std::string TextTable::Format(const std::string& indent) const
{
    const std::size_t columns = m_widths.size();
    std::size_t padding = 0;
    for (const std::size_t width : m_widths) {
        padding += width + 2;
    }
    std::string lines;
    lines.reserve(m_text.size() + m_rows * (indent.size() + padding + 1));
    for (std::size_t r = 0; r < m_rows; ++r) {
        lines += indent;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t at = r * columns + column;
            if (at < m_cells.size()) {
                const std::size_t start = at == 0 ? 0 : m_cells[at - 1].End;
                lines.append(m_text, start, m_cells[at].End - start);
            }
            if (column + 1 < columns) {
                const std::size_t width = at < m_cells.size() ? m_cells[at].Width : 0;
                lines.append(m_widths[column] - width + 2, ' ');
            }
        }
        // An empty last cell would leave the padding of the one before it.
        while (!lines.empty() && lines.back() == ' ') {
            lines.pop_back();
        }
        lines.push_back('\n');
    }
    return lines;
}

} // namespace TandrelTool
