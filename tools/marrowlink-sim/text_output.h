// The text report, and the --list and --servers tables.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "module_loader.h"
#include "report.h"
#include "world.h"

void printText(std::FILE *out, const Report &report);
// The scene's items as the simulator holds them, and the selection.
void listItems(std::FILE *out, const World &world);
// The module's server table as the tool read it.
void printServers(std::FILE *out, const LoadedModule &module);
// Rows of cells in columns as wide as their widest cell.
void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows);

