// The small texts the simulator, marrowlink-sim and the tests all speak: item
// IDs in hexadecimal and the text of a host string that may be null, beside a
// scene's item numbers and type words (formats/item_numbers.h).
#pragma once

#include <cstdint>
#include <string>

#include "formats/item_numbers.h"

// "0x" and the lowercase digits of value, as the simulator's call log names
// control IDs.
std::string hexText(std::uint32_t value);

// The text of a host string; a null pointer reads as "(null)", the way the
// host's own printf shows it.
std::string textOf(const char *text);
