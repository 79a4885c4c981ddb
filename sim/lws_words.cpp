// Words and numbers of a scene file's lines.
#include "sim/lws_words.h"

#include <charconv>
#include <cmath>

namespace lws {

namespace {
constexpr double pi = 3.14159265358979323846;
}  // namespace

std::vector<Word> wordsOf(const std::string &text) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i == text.size())
            break;
        std::size_t begin = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        words.push_back({begin, i});
    }
    return words;
}

std::string restAfter(const std::string &text, std::size_t end) {
    if (end < text.size() && isBlank(text[end]))
        return text.substr(end + 1);
    return "";
}

bool parseDouble(const std::string &text, double &value) {
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool parseInteger(const std::string &text, long &value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Shortest text that reads back as the same double; LightWave reads plain and
// exponent forms alike.
std::string formatNumber(double value) {
    if (value == 0)
        return "0";  // no "-0"
    char text[64];
    auto [ptr, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, ptr);
}

// Angles that came from radians in single precision (LightWave's keys hold
// floats: -1.5707963705062866211 is the float nearest -pi/2) go back as the
// shortest text of that float, as LightWave writes its degrees.
std::string formatFloat(double value) {
    auto single = static_cast<float>(value);
    if (single == 0 || !std::isfinite(single))
        return formatNumber(value);
    char text[64];
    auto [ptr, ec] = std::to_chars(text, text + sizeof text, single);
    return std::string(text, ptr);
}

bool isNumericLine(const std::string &trimmed) {
    if (trimmed.empty())
        return false;
    char c = trimmed[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

std::string trimmedStart(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}


double toDegrees(const LwsScene &scene, double value) {
    return scene.channelAnglesInDegrees() ? value : value * 180.0 / pi;
}
double fromDegrees(const LwsScene &scene, double value) {
    return scene.channelAnglesInDegrees() ? value : value * pi / 180.0;
}

}  // namespace lws
