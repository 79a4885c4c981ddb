// Bounded composition of command lines and messages. Host texts (item names)
// are inserted as they are and never used as a format.
#pragma once

#include <cstddef>
#include <cstring>

#include "host/host.h"

// The module's line buffers, terminator included. A command line takes
// lineBufferBytes: an item-ID line always fits, and so does a weight-map name
// of up to 100 - 1 - strlen("BoneWeightMapName ") = 81 characters (a longer one
// gets a buffer of its own). The object loop keeps its historical wider buffer;
// messages and titles have room for a long item or module name.
inline constexpr std::size_t lineBufferBytes = 100;
inline constexpr std::size_t wideLineBufferBytes = 1024;
inline constexpr std::size_t messageBufferBytes = 512;
inline constexpr std::size_t titleBufferBytes = 256;

// The rest of formatLine, from the pattern's first "%" (rest; patternEnd where
// there is none) to its end, once the length characters before it are in the
// buffer, as many as fit.
std::size_t formatLineFrom(char *buffer, std::size_t capacity, const char *rest, const char *patternEnd,
                           std::size_t length, const char *text, ItemId id);

// The end of formatLine for a pattern whose only directive, "%x" or "%s",
// ends it, as in every line the module sends: the ID's digits or the text
// after the length characters already in the buffer, and the terminator.
std::size_t formatIdAt(char *buffer, std::size_t capacity, std::size_t length, ItemId id);
std::size_t formatTextAt(char *buffer, std::size_t capacity, std::size_t length, const char *text);

// Writes pattern into buffer (capacity bytes, terminator included), replacing
// "%s" with text and "%x" with the item ID in lowercase hexadecimal digits,
// no prefix, no padding. Never writes past the buffer; the result is always
// terminated when capacity > 0. Returns the length the whole line needs,
// without the terminator, so a caller can tell a cut line from a whole one.
//
// Inline so that with a literal pattern, as every pattern of the module is,
// the compiler settles its length, the place of its first "%" and the copy of
// the text before it: a line for every bone of a rig is composed here.
inline std::size_t formatLine(char *buffer, std::size_t capacity, const char *pattern, const char *text, ItemId id) {
    std::size_t patternLength = std::strlen(pattern);
    const void *percent = std::memchr(pattern, '%', patternLength);
    std::size_t head =
        percent != nullptr ? static_cast<std::size_t>(static_cast<const char *>(percent) - pattern) : patternLength;
    if (head < capacity)
        std::memcpy(buffer, pattern, head);
    else if (capacity > 0)
        std::memcpy(buffer, pattern, capacity - 1);
    if (patternLength - head == 2 && pattern[head + 1] == 'x')
        return formatIdAt(buffer, capacity, head, id);
    if (patternLength - head == 2 && pattern[head + 1] == 's')
        return formatTextAt(buffer, capacity, head, text);
    return formatLineFrom(buffer, capacity, pattern + head, pattern + patternLength, head, text, id);
}

inline std::size_t formatItemLine(char *buffer, std::size_t capacity, const char *pattern, ItemId id) {
    return formatLine(buffer, capacity, pattern, nullptr, id);
}
inline std::size_t formatTextLine(char *buffer, std::size_t capacity, const char *pattern, const char *text) {
    return formatLine(buffer, capacity, pattern, text, nullptr);
}
