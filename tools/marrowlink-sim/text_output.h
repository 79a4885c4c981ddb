// The text report, and the --list and --servers tables.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "module_loader.h"
#include "report.h"
#include "spelling.h"
#include "wording.h"
#include "world.h"

void printText(std::FILE *out, const Report &report);
// The scene's items as the simulator holds them, and the selection.
void listItems(std::FILE *out, const World &world);
// The scene's hierarchy as an indented tree: each top-level item, the items
// parented to it beneath it, an object's bones beneath the object.
void listTree(std::FILE *out, const World &world);
// One line that sums up a scene's run, for batch runs (--quiet, several scenes).
void printSummary(std::FILE *out, const std::string &scene, int status, const Report *report);
// "active, map only, normalize, map NAME" for a bone, its map's name as the
// text report shows names; "" for any other item.
std::string boneFlagsText(const SimItem &item, NameEncoding encoding);
// The bone flags of a bone; for an object that deforms with another's bones
// (UseBonesFrom), "uses the bones of 'Skeleton'"; "" otherwise.
std::string itemFlagsText(const World &world, int index);
// The module's server table as the tool read it.
void printServers(std::FILE *out, const LoadedModule &module);
