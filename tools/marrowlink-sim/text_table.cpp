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

void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows) {
    std::vector<std::size_t> widths;
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], columns(row[c]));
        }
    for (const auto &row : rows) {
        std::string line = " ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += " " + row[c];
            if (c + 1 < row.size())
                line += std::string(widths[c] - columns(row[c]) + 1, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(out, "%s\n", terminalText(line).c_str());
    }
}
