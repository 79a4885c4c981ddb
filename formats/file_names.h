// File names as the tools hold them: UTF-8 text on every system. On Windows
// the system takes names as UTF-16, so a name is converted at the moment a
// file is opened or looked at, never through the ANSI code page (which would
// lose "Szene Ä" or a Japanese folder name).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The path a UTF-8 name stands for.
std::filesystem::path pathOfUtf8(const std::string &name);
// A path as UTF-8 text; genericSeparators writes '/' between folders.
std::string utf8OfPath(const std::filesystem::path &path, bool genericSeparators = false);
// std::fopen with a UTF-8 name (the wide API on Windows).
std::FILE *openUtf8File(const std::string &name, const char *mode);
