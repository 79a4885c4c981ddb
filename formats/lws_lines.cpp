// The scene's text split into lines: where each starts, found eight bytes at
// a time and kept two bytes a line, and the line end most lines use.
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

// How many '\n' text holds, eight bytes at a time.
std::size_t newlineCount(std::string_view text) {
    std::size_t i = 0, count = 0;
    const std::size_t size = text.size();
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // One bit a newline, at bit 7 of its byte: summed by one multiply.
        count += static_cast<std::size_t>(((newlineBytes(word) >> 7) * 0x0101010101010101u) >> 56);
    }
    for (; i < size; ++i)
        count += text[i] == '\n' ? 1u : 0u;
    return count;
}

}  // namespace

// Where each line starts; dominantEnd from the line ends most lines use.
void splitLines(LwsScene &scene) {
    std::string_view text = scene.lines.text;
    LwsLines &lines = scene.lines;
    lines.reserve(newlineCount(text) + 1);
    if (text.empty())
        return;
    lines.add(0);
    std::size_t crlf = 0, lf = 0, last = 0;
    forEachNewline(text, [&](std::size_t newline) {
        if (newline > last && text[newline - 1] == '\r')
            ++crlf;
        else
            ++lf;
        if (newline + 1 < text.size()) {
            last = newline + 1;
            lines.add(static_cast<std::uint32_t>(last));
        }
    });
    scene.dominantEnd = crlf > lf ? "\r\n" : "\n";
}

}  // namespace lws

void LwsLines::reserve(std::size_t count) {
    offsets.reserve(count);
    runs.reserve(count / runLines + 1);
}

void LwsLines::widen(std::size_t index) {
    // Too long a run for offsets: its starts so far, and the rest, whole.
    Run &run = runs.back();
    run.whole = static_cast<std::uint32_t>(wholeStarts.size());
    for (std::size_t k = index - index % runLines; k < index; ++k)
        wholeStarts.push_back(run.first + offsets[k]);
}

void LwsLines::release() {
    std::string().swap(text);  // swapped: a string moved from an empty one keeps its room
    std::vector<Run>().swap(runs);
    std::vector<std::uint16_t>().swap(offsets);
    std::vector<std::uint32_t>().swap(wholeStarts);
}
