// Line composition without printf: the patterns are the module's own, and the
// item ID is printed at the full width of a pointer. A walk over a large rig
// composes a line for every bone, so the text before the first directive is
// copied by the inline formatLine (line.h), each later run of the pattern and
// each name is found and copied whole, and an ID's digits go two at a time,
// straight into the buffer when they fit.
#include "commands/line.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const char hexPairs[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
    "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
    "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
    "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
    "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

// How many digits "%x" prints for value: no padding, "0" for 0.
std::size_t hexLength(std::uintptr_t value) {
    return value == 0 ? 1 : (static_cast<std::size_t>(std::bit_width(value)) + 3) / 4;
}

// Writes the count digits of value ending just before end.
void writeHex(std::uintptr_t value, std::size_t count, char *end) {
    for (; count >= 2; count -= 2, value >>= 8) {
        end -= 2;
        std::memcpy(end, hexPairs + 2 * (value & 0xffu), 2);
    }
    if (count == 1)
        end[-1] = "0123456789abcdef"[value & 0xfu];
}

}  // namespace

std::size_t formatLineFrom(char *buffer, std::size_t capacity, const char *rest, const char *patternEnd,
                           std::size_t length, const char *text, ItemId id) {
    std::size_t room = capacity > 0 ? capacity - 1 : 0;  // characters that fit before the terminator
    // Puts count characters at length, as many as fit; length counts them all.
    auto put = [&](const char *from, std::size_t count) {
        if (count > 0 && length < room)
            std::memcpy(buffer + length, from, count <= room - length ? count : room - length);
        length += count;
    };
    const char *p = rest;
    while (p != patternEnd) {
        // p is at a "%".
        if (p[1] == 's') {
            put(text, text != nullptr ? std::strlen(text) : 0);
            p += 2;
        } else if (p[1] == 'x') {
            auto value = reinterpret_cast<std::uintptr_t>(id);
            std::size_t count = hexLength(value);
            if (length < room && count <= room - length) {
                writeHex(value, count, buffer + length + count);
                length += count;
            } else {
                char digits[2 * sizeof value];
                writeHex(value, count, digits + count);
                put(digits, count);
            }
            p += 2;
        } else {
            put(p, 1);  // a "%" that starts no directive stands for itself
            ++p;
        }
        if (p == patternEnd)
            break;
        // The text up to the next "%" or the end, found and copied in one piece.
        const void *percent = std::memchr(p, '%', static_cast<std::size_t>(patternEnd - p));
        const char *runEnd = percent != nullptr ? static_cast<const char *>(percent) : patternEnd;
        put(p, static_cast<std::size_t>(runEnd - p));
        p = runEnd;
    }
    if (capacity > 0)
        buffer[length < room ? length : room] = '\0';
    return length;
}

std::size_t formatIdAt(char *buffer, std::size_t capacity, std::size_t length, ItemId id) {
    auto value = reinterpret_cast<std::uintptr_t>(id);
    std::size_t count = hexLength(value);
    if (length >= capacity || count >= capacity - length) {  // cut short: the careful way
        static const char directive[] = "%x";
        return formatLineFrom(buffer, capacity, directive, directive + 2, length, nullptr, id);
    }
    writeHex(value, count, buffer + length + count);
    buffer[length + count] = '\0';
    return length + count;
}

std::size_t formatTextAt(char *buffer, std::size_t capacity, std::size_t length, const char *text) {
    std::size_t count = text != nullptr ? std::strlen(text) : 0;
    if (length >= capacity || count >= capacity - length) {  // cut short: the careful way
        static const char directive[] = "%s";
        return formatLineFrom(buffer, capacity, directive, directive + 2, length, text, nullptr);
    }
    if (count > 0)
        std::memcpy(buffer + length, text, count);
    buffer[length + count] = '\0';
    return length + count;
}
