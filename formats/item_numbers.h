// How a scene numbers its items and names their types: item numbers in
// hexadecimal, the word for an item's type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/scene_values.h"

// Hexadecimal digits of either case, no prefix, no sign, 1 to maxDigits of
// them (the width of the value they go into). False for anything else.
bool parseHex(std::string_view digits, std::uint64_t &value, std::size_t maxDigits = 16);

// A scene's item number ("40010000"): up to eight hex digits when read, always
// eight lowercase digits when written.
bool parseItemNumber(std::string_view text, std::uint32_t &value);
std::string itemNumberText(std::uint32_t number);

// Lowercase hex digits of value, at least minimumDigits of them (zeros in
// front): the "%0*x" of printf, made for the large tables that print one a
// row.
std::string hexText(std::uint64_t value, std::size_t minimumDigits);

// "object", "light", "camera", "bone", and the same with its article
// ("an object") for sentences.
const char *typeWord(int type);
const char *typeWordWithArticle(int type);

// Scene item numbers: the type in the top nibble (1 object, 2 light, 3 camera,
// 4 bone), then the item's ordinal among its type. A bone's number holds its
// ordinal among its object's bones in bits 16-27 and its object's ordinal in
// the low 16 bits.
constexpr std::uint32_t itemNumberType(int type) { return static_cast<std::uint32_t>(type + 1) << 28; }
constexpr std::uint32_t itemNumber(int type, std::uint32_t ordinal) { return itemNumberType(type) | ordinal; }
std::uint32_t boneItemNumber(std::uint32_t boneOrdinal, std::uint32_t objectNumber);
// The object a bone's number names.
std::uint32_t objectNumberOfBone(std::uint32_t boneNumber);
// True when number is a number of that type.
constexpr bool isItemNumberOf(std::uint32_t number, int type) {
    return (number >> 28) == static_cast<std::uint32_t>(type + 1);
}
