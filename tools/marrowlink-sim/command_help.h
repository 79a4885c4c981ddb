// marrowlink-sim COMMAND --help and marrowlink-sim help COMMAND: one
// command's options and examples, where --help alone prints everything.
#pragma once

#include <string>

// The help of one command, by its short name or server name in any case;
// empty for a word that names no command.
std::string commandHelp(const std::string &command);
