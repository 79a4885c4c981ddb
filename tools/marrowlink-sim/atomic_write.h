// writeFileAtomically: how marrowlink-sim saves a file. Built on its own (and
// in the Windows build too) so that its test runs wherever the tool may.
#pragma once

#include <string>

// Writes text to path through a temporary file in the same directory and a
// rename, so that an interrupted run leaves the old file whole.
bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error);
