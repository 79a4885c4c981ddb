// Words and numbers of a scene file's lines.
#include "formats/lws_words.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lws {

namespace {
constexpr double pi = 3.14159265358979323846;
}  // namespace

namespace {

// Bit 7 of a byte of the result is set exactly where the byte of word is
// value (no carry runs from one byte into the next).
std::uint64_t bytesEqual(std::uint64_t word, char value) {
    constexpr std::uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    std::uint64_t x = word ^ (ones * static_cast<unsigned char>(value));
    return ~(((x & low7) + low7) | x | low7);
}

// The first blank from at on, or end: eight bytes at a time, as keywords
// and numbers are mostly longer than a few.
const char *findBlank(const char *at, const char *end) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - at >= 8; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t blanks = bytesEqual(word, ' ') | bytesEqual(word, '\t');
            if (blanks != 0)
                return at + std::countr_zero(blanks) / 8;
        }
    }
    while (at != end && !isBlank(*at))
        ++at;
    return at;
}

}  // namespace

void wordsOf(std::string_view text, std::vector<Word> &words, std::size_t limit) {
    words.clear();
    const char *begin = text.data(), *end = begin + text.size(), *at = begin;
    while (words.size() < limit) {
        while (at != end && isBlank(*at))
            ++at;
        if (at == end)
            break;
        const char *wordEnd = findBlank(at, end);
        words.push_back({static_cast<std::size_t>(at - begin), static_cast<std::size_t>(wordEnd - begin)});
        at = wordEnd;
    }
}

std::vector<Word> wordsOf(std::string_view text) {
    std::vector<Word> words;
    wordsOf(text, words);
    return words;
}

std::string_view restAfter(std::string_view text, std::size_t end) {
    if (end < text.size() && isBlank(text[end]))
        return text.substr(end + 1);
    return {};
}

namespace {

// The numbers scene files are full of ("0", "1", "-0.25", "0.5"): at most 15
// digits, a point between digits, no exponent. Their digits make an integer
// below 2^53 and their point a power of ten up to 10^15, both exact doubles,
// so one division gives the correctly rounded value from_chars would.
bool parsePlainDecimal(const char *first, const char *last, double &value) {
    bool negative = first != last && *first == '-';
    if (negative)
        ++first;
    std::uint64_t digits = 0;
    int count = 0, fraction = -1;  // fraction: digits after the point; -1 for no point
    for (const char *at = first; at != last; ++at) {
        if (*at >= '0' && *at <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (*at == '.' && fraction < 0 && at != first && at + 1 != last) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 15)
        return false;
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double magnitude = static_cast<double>(digits);
    if (fraction > 0)
        magnitude /= powers[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool parseDouble(std::string_view text, double &value) {
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    if (parsePlainDecimal(first, last, value))
        return true;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool parseInteger(std::string_view text, long &value) {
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

bool isNumericLine(std::string_view trimmed) {
    if (trimmed.empty())
        return false;
    char c = trimmed[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

double toDegrees(const LwsScene &scene, double value) {
    return scene.channelAnglesInDegrees() ? value : value * 180.0 / pi;
}
double fromDegrees(const LwsScene &scene, double value) {
    return scene.channelAnglesInDegrees() ? value : value * pi / 180.0;
}

}  // namespace lws
