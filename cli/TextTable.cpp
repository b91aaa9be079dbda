/*
 * Lays out rows of UTF-8 cells as aligned lines of text. The headings are stored as row 0, so they
 * count towards the widths and fix the number of columns. Format measures every column in a first
 * pass and pads in a second.
 */
#include "TextTable.h"

#include <algorithm>
#include <utility>

namespace TandrelTool {
namespace {

std::size_t CodePoints(const std::string& utf8)
{
    // Counts the bytes that are not continuation bytes (10xxxxxx): "é" is the two bytes C3 A9 and
    // counts as one.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

TextTable::TextTable(std::vector<std::string> headings)
{
    m_rows.push_back(std::move(headings));
}

void TextTable::AddRow(std::vector<std::string> cells)
{
    // Format indexes its widths by column, so no row may be longer than the headings; extra cells
    // are dropped here.
    cells.resize(m_rows.front().size());
    m_rows.push_back(std::move(cells));
}

std::string TextTable::Format(const std::string& indent) const
{
    std::vector<std::size_t> widths(m_rows.front().size(), 0);
    for (const std::vector<std::string>& row : m_rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], CodePoints(row[column]));
        }
    }
    std::string lines;
    for (const std::vector<std::string>& row : m_rows) {
        lines += indent;
        for (std::size_t column = 0; column < row.size(); ++column) {
            lines += row[column];
            if (column + 1 < row.size()) {
                // With a widest cell of 5 code points, a cell of 3 gets 4 spaces.
                lines.append(widths[column] - CodePoints(row[column]) + 2, ' ');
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
