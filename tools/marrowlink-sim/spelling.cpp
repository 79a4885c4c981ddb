// The spelling of names: UTF-8 or Windows-1252 scenes, escapes for the
// terminal, and the way back from what the user types.
#include "spelling.h"

#include <algorithm>
#include <cstdint>

namespace {

// Windows-1252 bytes 0x80-0x9f; 0 where the code page defines no character.
constexpr char32_t cp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

char32_t cp1252Character(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xa0 && cp1252High[byte - 0x80] != 0)
        return cp1252High[byte - 0x80];
    return byte;  // Latin-1 where they agree; an undefined byte as the C1 control
}

// The byte a character is in Windows-1252; false for a character it lacks.
bool cp1252Byte(char32_t character, unsigned char &byte) {
    if (character < 0x80 || (character >= 0xa0 && character < 0x100)) {
        byte = static_cast<unsigned char>(character);
        return true;
    }
    for (unsigned k = 0; k < 32; ++k)
        if (cp1252High[k] != 0 ? cp1252High[k] == character : character == 0x80 + k) {
            byte = static_cast<unsigned char>(0x80 + k);
            return true;
        }
    return false;
}

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

char32_t decodeUtf8(std::string_view text, std::size_t i, std::size_t length) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3: return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
    }
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void appendEscape(std::string &out, std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    for (char b : bytes) {
        auto c = static_cast<unsigned char>(b);
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
}

// Names and lines are mostly plain ASCII, which the spellings below give back
// as they stand: such a text is copied whole instead of character by
// character. isAscii: every byte below 0x80; printsAsItIs: every byte a
// printable ASCII character (no control), other than except.
bool isAscii(std::string_view text) {
    for (char b : text)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
}

bool printsAsItIs(std::string_view text, char except) {
    for (char b : text)
        if (b < 0x20 || b > 0x7e || b == except)
            return false;
    return true;
}

// Walks the text as characters: each call gets the character, the bytes it
// came from, and whether those bytes were UTF-8.
template <typename Visit>
void eachCharacter(std::string_view text, NameEncoding encoding, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = encoding == NameEncoding::utf8 ? utf8SequenceLength(text, i) : 0;
        if (length > 0) {
            visit(decodeUtf8(text, i, length), text.substr(i, length));
            i += length;
        } else {
            visit(cp1252Character(static_cast<unsigned char>(text[i])), text.substr(i, 1));
            ++i;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The typed text back in the scene's encoding, \xHH and \\ read as escapes
// when escapes is set. False when a character has no byte in the encoding.
bool toSceneBytes(const std::string &typed, NameEncoding encoding, bool escapes, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < typed.size();) {
        if (escapes && typed[i] == '\\' && i + 1 < typed.size()) {
            if (typed[i + 1] == '\\') {
                out += '\\';
                i += 2;
                continue;
            }
            if (typed[i + 1] == 'x' && i + 3 < typed.size() && hexDigit(typed[i + 2]) >= 0 &&
                hexDigit(typed[i + 3]) >= 0) {
                out += static_cast<char>(hexDigit(typed[i + 2]) * 16 + hexDigit(typed[i + 3]));
                i += 4;
                continue;
            }
        }
        std::size_t length = utf8SequenceLength(typed, i);
        if (length == 0 || encoding == NameEncoding::utf8) {
            out.append(typed, i, std::max<std::size_t>(length, 1));
            i += std::max<std::size_t>(length, 1);
            continue;
        }
        unsigned char byte = 0;
        if (!cp1252Byte(decodeUtf8(typed, i, length), byte))
            return false;
        out += static_cast<char>(byte);
        i += length;
    }
    return true;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char c = at(0);
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0)
            low = 0xa0;  // overlong below
        else if (c == 0xed)
            high = 0x9f;  // surrogates above
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0)
            low = 0x90;
        else if (c == 0xf4)
            high = 0x8f;  // past U+10FFFF above
    } else {
        return 0;  // a continuation byte, an overlong lead (c0, c1) or f5-ff
    }
    if (i + length > text.size() || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((at(k) & 0xc0) != 0x80)
            return 0;
    return length;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

const char *encodingName(NameEncoding encoding) { return encoding == NameEncoding::utf8 ? "utf-8" : "windows-1252"; }

std::string unicodeText(std::string_view bytes, NameEncoding encoding) {
    if (isAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    eachCharacter(bytes, encoding, [&](char32_t c, std::string_view) { appendUtf8(out, c); });
    return out;
}

std::string shownText(std::string_view bytes, NameEncoding encoding) {
    if (printsAsItIs(bytes, '\\'))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    eachCharacter(bytes, encoding, [&](char32_t c, std::string_view from) {
        if (isControl(c))
            appendEscape(out, from);
        else if (c == '\\')
            out += "\\\\";
        else
            appendUtf8(out, c);
    });
    return out;
}

std::string terminalText(std::string_view text) {
    if (printsAsItIs(text, '\0'))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    eachCharacter(text, NameEncoding::utf8, [&](char32_t c, std::string_view from) {
        if (isControl(c))
            appendEscape(out, from);
        else
            appendUtf8(out, c);
    });
    return out;
}

std::vector<std::string> bytesForTypedName(const std::string &typed, NameEncoding encoding) {
    std::vector<std::string> spellings = {typed};
    std::string bytes;
    for (bool escapes : {true, false})
        if (toSceneBytes(typed, encoding, escapes, bytes) &&
            std::find(spellings.begin(), spellings.end(), bytes) == spellings.end())
            spellings.push_back(bytes);
    return spellings;
}
