// The words of a scene file as the structure check reads them: its lines and
// tokens, LightWave's numbers and item numbers, the item kinds and their
// keywords, and what is known of the statements LightWave writes (their order
// within an item, which belong to bones, which came with LWSC 3, their values).
// The rules that put them together are lws_structure.cpp's.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace structure {

struct Line {
    std::string_view text;  // without its line end
    std::string_view end;   // "\n", "\r\n", or "" for a last line without one
};

std::vector<Line> splitLines(std::string_view text);
std::string_view trim(std::string_view text);  // of blanks and tabs
std::vector<std::string_view> tokens(std::string_view text);
std::string_view firstToken(std::string_view trimmed);
std::string_view afterFirstToken(std::string_view trimmed);

bool isNumber(std::string_view text);
bool toInteger(std::string_view text, long &value);  // digits alone, at most 9
bool gluedStatement(std::string_view token);
bool isHex8(std::string_view text);

enum class Kind { none, object, bone, light, camera };

const char *kindWord(Kind kind);
char typeDigit(Kind kind);
const char *motionKeyword(Kind kind);
bool isMotion(std::string_view keyword);
Kind declaredKind(std::string_view keyword);

// The statement's rank in the order LightWave writes an item's statements in;
// -1 for a statement that may stand anywhere outside a motion.
int rankOf(std::string_view keyword);
bool isBoneOnly(std::string_view keyword);
bool cameWithVersion3(std::string_view keyword);
// The values of a statement the tool writes: 0 for a 0/1 flag, else a count
// of numbers; -1 for a statement whose values are not checked.
int valueNumbers(std::string_view keyword);

}  // namespace structure
