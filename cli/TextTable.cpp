#include "TextTable.h"

#include <algorithm>
#include <utility>

namespace TandrelTool {
namespace {

std::size_t CodePoints(const std::string& utf8)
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
    cells.resize(m_widths.size());
    std::vector<std::size_t> widths(cells.size());
    for (std::size_t column = 0; column < cells.size(); ++column) {
        widths[column] = CodePoints(cells[column]);
        m_widths[column] = std::max(m_widths[column], widths[column]);
        m_bytes += cells[column].size();
    }
    m_rows.push_back(std::move(cells));
    m_cellWidths.push_back(std::move(widths));
}

std::string TextTable::Format(const std::string& indent) const
{
    std::size_t padding = 0;
    for (const std::size_t width : m_widths) {
        padding += width + 2;
    }
    std::string lines;
    lines.reserve(m_bytes + m_rows.size() * (indent.size() + padding + 1));
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const std::vector<std::string>& row = m_rows[r];
        lines += indent;
        for (std::size_t column = 0; column < row.size(); ++column) {
            lines += row[column];
            if (column + 1 < row.size()) {
                lines.append(m_widths[column] - m_cellWidths[r][column] + 2, ' ');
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
