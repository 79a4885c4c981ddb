// Text tables: rows of cells in columns as wide as their widest cell.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Rows of cells in columns as wide as their widest cell.
void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows);
