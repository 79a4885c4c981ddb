// Words and numbers of a scene file's lines, shared by the reader and the
// writer: how a line splits into words, how numbers read and how they are
// written back so that they read as the same value. Lines are views into the
// scene's text; nothing here copies a line to look at it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/lws_scene.h"

namespace lws {

struct Word {
    std::size_t begin, end;
};

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::vector<Word> wordsOf(std::string_view text);
// The same into words, which keeps its room from one line to the next; with
// a limit, the first limit words only.
void wordsOf(std::string_view text, std::vector<Word> &words, std::size_t limit = std::string_view::npos);
inline std::string_view wordAt(std::string_view text, const Word &word) {
    return text.substr(word.begin, word.end - word.begin);
}
inline std::string wordText(std::string_view text, const Word &word) { return std::string(wordAt(text, word)); }
// The text after the keyword and its one blank: names and file names run to
// the end of the line and may hold blanks of their own.
std::string_view restAfter(std::string_view text, std::size_t end);
inline std::string_view trimmedStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}
// A line of numbers (motion data), told by its first character.
bool isNumericLine(std::string_view trimmed);

bool parseDouble(std::string_view text, double &value);
bool parseInteger(std::string_view text, long &value);
// Shortest text that reads back as the same double; "0" for either zero.
std::string formatNumber(double value);
// The shortest text of the float nearest value, as LightWave writes angles
// that it keeps in single precision.
std::string formatFloat(double value);

// Channel angles: degrees in versions 1-2, radians from 3 on.
double toDegrees(const LwsScene &scene, double value);
double fromDegrees(const LwsScene &scene, double value);

}  // namespace lws
