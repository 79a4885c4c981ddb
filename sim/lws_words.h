// Words and numbers of a scene file's lines, shared by the reader and the
// writer: how a line splits into words, how numbers read and how they are
// written back so that they read as the same value.
#pragma once

#include <string>
#include <vector>

#include "sim/lws_scene.h"

namespace lws {

struct Word {
    std::size_t begin, end;
};

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::vector<Word> wordsOf(const std::string &text);
inline std::string wordText(const std::string &text, const Word &word) {
    return text.substr(word.begin, word.end - word.begin);
}
// The text after the keyword and its one blank: names and file names run to
// the end of the line and may hold blanks of their own.
std::string restAfter(const std::string &text, std::size_t end);
std::string trimmedStart(const std::string &text);
// A line of numbers (motion data), told by its first character.
bool isNumericLine(const std::string &trimmed);

bool parseDouble(const std::string &text, double &value);
bool parseInteger(const std::string &text, long &value);
// Shortest text that reads back as the same double; "0" for either zero.
std::string formatNumber(double value);
// The shortest text of the float nearest value, as LightWave writes angles
// that it keeps in single precision.
std::string formatFloat(double value);

// Channel angles: degrees in versions 1-2, radians from 3 on.
double toDegrees(const LwsScene &scene, double value);
double fromDegrees(const LwsScene &scene, double value);

}  // namespace lws
