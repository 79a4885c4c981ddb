// Item numbers and type words of a scene.
#include "formats/item_numbers.h"

#include <algorithm>

// More digits than maxDigits are refused rather than truncated. maxDigits above 16 is refused
// because a 64-bit value holds 16 hex digits. value is written only on success.
bool parseHex(std::string_view digits, std::uint64_t &value, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits || maxDigits > 16)
        return false;
    std::uint64_t result = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // For example, "4a" gives 0x4 after the first digit, then 0x4a, which is 74.
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

bool parseItemNumber(std::string_view text, std::uint32_t &value) {
    std::uint64_t wide = 0;
    if (!parseHex(text, wide, 8))
        return false;
    // At most eight digits were accepted, so the value fits 32 bits and the cast loses nothing.
    value = static_cast<std::uint32_t>(wide);
    return true;
}

std::string itemNumberText(std::uint32_t number) { return hexText(number, 8); }

// Fills a 16-character buffer from its end. The do-while always writes at least one digit, and
// minimumDigits is capped at 16. Value 0x1f with minimum 8 gives "0000001f"; value 0 with minimum
// 0 gives "0".
std::string hexText(std::uint64_t value, std::size_t minimumDigits) {
    static const char digits[] = "0123456789abcdef";
    char text[16];
    std::size_t at = sizeof text;
    do {
        text[--at] = digits[value & 15];
        value >>= 4;
    } while (value != 0 || sizeof text - at < std::min(minimumDigits, sizeof text));
    return std::string(text + at, sizeof text - at);
}

const char *typeWord(int type) {
    switch (type) {
    case lwsObject: return "object";
    case lwsLight: return "light";
    case lwsCamera: return "camera";
    // Any type other than object, light or camera is named a bone.
    default: return "bone";
    }
}

const char *typeWordWithArticle(int type) {
    switch (type) {
    case lwsObject: return "an object";
    case lwsLight: return "a light";
    case lwsCamera: return "a camera";
    default: return "a bone";
    }
}

std::uint32_t boneItemNumber(std::uint32_t boneOrdinal, std::uint32_t objectNumber) {
    // The ordinal is masked to 12 bits and the object number to its low 16. Bone 2 of an object
    // numbered ...0005 gets 0020005 below the type nibble; ordinal 4096 wraps to 0.
    return itemNumberType(lwsBone) | ((boneOrdinal & 0xfffu) << 16) | (objectNumber & 0xffffu);
}

std::uint32_t objectNumberOfBone(std::uint32_t boneNumber) {
    // Keeps only the low 16 bits, so an object ordinal of 65536 or more does not come back whole.
    return itemNumberType(lwsObject) | (boneNumber & 0xffffu);
}
