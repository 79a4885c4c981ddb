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

// The length of the whole UTF-8 sequence that starts at text[i], or 0 when
// the bytes there are not one.
std::size_t utf8SequenceLength(const std::string &text, std::size_t i);
// Host texts are Windows-1252 bytes; a terminal (and JSON) wants UTF-8. Valid
// UTF-8 is kept; any other byte shows as the Latin letter it stands for.
std::string displayText(const std::string &text);
