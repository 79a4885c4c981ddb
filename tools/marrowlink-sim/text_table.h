// Text tables: rows of cells in columns as wide as their widest cell.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Rows of cells in columns as wide as their widest cell.
void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows);
// The same table for rows too many to hold at once: row(k, cells) fills the
// cells of row k, once to measure the columns and once more to print it.
void printTableRows(std::FILE *out, std::size_t count,
                    const std::function<void(std::size_t, std::vector<std::string> &)> &row);
