// The scene's text split into lines: where each starts, found eight bytes at
// a time, and the line end most lines use.
#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/lws_reader.h"

namespace lws {

namespace {

// Bit 7 of a byte of the result is set exactly where the byte of word is a
// '\n' (no carry runs from one byte into the next).
std::uint64_t newlineBytes(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    std::uint64_t x = word ^ (ones * '\n');
    return ~(((x & low7) + low7) | x | low7);
}

// found(offset) for each '\n' of text, in order: eight bytes at a time.
template <typename Found>
void forEachNewline(std::string_view text, Found found) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            for (std::uint64_t bits = newlineBytes(word); bits != 0; bits &= bits - 1)
                found(i + static_cast<std::size_t>(std::countr_zero(bits)) / 8);
        }
    }
    for (; i < size; ++i)
        if (text[i] == '\n')
            found(i);
}

}  // namespace

// Where each line starts; dominantEnd from the line ends most lines use.
void splitLines(LwsScene &scene) {
    std::string_view text = scene.lines.text;
    std::vector<std::uint32_t> &starts = scene.lines.starts;
    std::size_t count = 1;
    forEachNewline(text, [&](std::size_t) { ++count; });
    starts.reserve(count);
    if (text.empty())
        return;
    starts.push_back(0);
    std::size_t crlf = 0, lf = 0;
    forEachNewline(text, [&](std::size_t newline) {
        if (newline > starts.back() && text[newline - 1] == '\r')
            ++crlf;
        else
            ++lf;
        if (newline + 1 < text.size())
            starts.push_back(static_cast<std::uint32_t>(newline + 1));
    });
    scene.dominantEnd = crlf > lf ? "\r\n" : "\n";
}

}  // namespace lws
