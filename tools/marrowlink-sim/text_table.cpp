// Text tables: rows of cells in columns as wide as their widest cell, for
// every report that prints one (the run's, the rig check's, --list's).
#include "text_table.h"

#include <algorithm>

#include "spelling.h"

namespace {

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string &text) {
    std::size_t width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    return width;
}

}  // namespace

void printTableRows(std::FILE *out, std::size_t count,
                    const std::function<void(std::size_t, std::vector<std::string> &)> &row) {
    std::vector<std::size_t> widths;
    std::vector<std::string> cells;
    for (std::size_t k = 0; k < count; ++k) {
        cells.clear();
        row(k, cells);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], columns(cells[c]));
        }
    }
    std::string line;
    for (std::size_t k = 0; k < count; ++k) {
        cells.clear();
        row(k, cells);
        line.assign(1, ' ');
        for (std::size_t c = 0; c < cells.size(); ++c) {
            line += ' ';
            line += cells[c];
            if (c + 1 < cells.size())
                line.append(widths[c] - columns(cells[c]) + 1, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(out, "%s\n", terminalText(line).c_str());
    }
}

void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows) {
    printTableRows(out, rows.size(), [&](std::size_t k, std::vector<std::string> &cells) { cells = rows[k]; });
}
