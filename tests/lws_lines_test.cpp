// The scene reader's view of a file's text: where lines start and end (read
// eight bytes at a time, so every position around an eight-byte boundary
// counts), the line ends a write gives back, and numbers read on the short
// path agreeing with from_chars to the bit.
#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/item_numbers.h"
#include "formats/lws_scene.h"
#include "formats/lws_words.h"
#include "sim/lws_host.h"

namespace {

struct PlainLine {
    std::string text, end;
};

// The lines as a byte-by-byte walk finds them.
std::vector<PlainLine> plainLines(const std::string &text) {
    std::vector<PlainLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        PlainLine line;
        if (newline == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, newline - start);
            line.end = "\n";
            start = newline + 1;
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The scene's lines and their ends are those of the byte-by-byte walk.
void expectLinesOf(const LwsScene &scene, const std::string &text) {
    std::vector<PlainLine> expected = plainLines(text);
    ASSERT_EQ(scene.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scene.lines[i].text, expected[i].text) << "line " << i;
        EXPECT_EQ(scene.lines[i].end, expected[i].end) << "line " << i;
    }
}

}  // namespace

TEST(LwsLines, EveryLineAndItsEndWhereverTheBreaksFall) {
    // A valid scene followed by lines of every length from 0 to 20, each
    // ended by "\n", "\r\n", a lone "\r" inside it, or nothing at the end.
    const char *ends[] = {"\n", "\r\n", "\r\n\n", "\n\r\n"};
    for (std::size_t shift = 0; shift < 9; ++shift)
        for (const char *end : ends) {
            std::string text = "LWSC\n" + std::string(shift, ' ') + "3\n";
            for (std::size_t length = 0; length <= 20; ++length)
                text += std::string(length, length % 3 == 1 ? '\r' : 'x') + end;
            for (bool cut : {false, true}) {
                std::string input = cut ? text.substr(0, text.size() - 1) : text;
                SCOPED_TRACE("shift " + std::to_string(shift) + ", end " + std::to_string(std::strlen(end)) +
                             (cut ? ", last end cut" : ""));
                LwsScene scene;
                std::string error;
                ASSERT_TRUE(readLwsScene(input, scene, error)) << error;
                expectLinesOf(scene, input);
                SimHost host;
                std::vector<ItemId> ids;
                fillHost(scene, host, ids);
                std::string out;
                ASSERT_TRUE(patchLwsScene(scene, host, ids, out, error)) << error;
                EXPECT_EQ(out, input);
            }
        }
}

// Lines are indexed in runs of 64 by two-byte offsets; a run that spans more
// than 64 KB keeps whole starts. Long lines at every place in a run, the run's
// first, its last and one that straddles two runs, read back every line.
TEST(LwsLines, LongLinesAnywhereInARunOfLinesKeepTheirPlaces) {
    for (std::size_t place : {2u, 3u, 63u, 64u, 65u, 100u, 127u, 128u, 191u}) {
        for (std::size_t length : {65534u, 65535u, 65536u, 140000u}) {
            std::string text = "LWSC\r\n3\r\n";
            for (std::size_t line = 2; line < 260; ++line)
                text += line == place || line == place + 70 ? "// " + std::string(length, 'x') + "\r\n"
                                                            : "Comment" + std::to_string(line) + "\n";
            SCOPED_TRACE("long line " + std::to_string(place) + " of " + std::to_string(length) + " bytes");
            LwsScene scene;
            std::string error;
            ASSERT_TRUE(readLwsScene(text, scene, error)) << error;
            expectLinesOf(scene, text);
        }
    }
}

TEST(LwsLines, AnEmptyTextAndOneWithoutLineEndsAreRefusedAsWhatTheyAre) {
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "not a LightWave scene: the first line is not \"LWSC\""},
        {"LWSC", "not a LightWave scene: line 2 should hold the format version, found ''"},
        {"\xef\xbb\xbfLWSC \t\r\n  9 \r\n",
         "unsupported scene version 9: this reader knows LWSC versions 1, 2, 3, 4, 5 and 8"},
    };
    for (const Case &c : cases) {
        LwsScene scene;
        std::string error;
        EXPECT_FALSE(readLwsScene(c.text, scene, error));
        EXPECT_EQ(error, c.error);
    }
}

// Numbers short enough for one exact division are read that way; every text
// reads as from_chars reads it (after a leading '+'), to the bit, or is
// refused as it refuses it.
TEST(LwsLines, NumbersReadAsFromCharsReadsThem) {
    const char *texts[] = {"0",
                           "-0",
                           "+0",
                           "1",
                           "-1",
                           "0.25",
                           "-0.25",
                           "0.1",
                           "0.3",
                           "123456789012345",
                           "1234567890123456",
                           "0.000000000000001",
                           "0.0000000000000001",
                           "999999999999999.9",
                           "5.",
                           ".5",
                           "-.5",
                           "1e3",
                           "1E-2",
                           "-",
                           "+",
                           ".",
                           "",
                           "1.2.3",
                           "--1",
                           "+-1",
                           "0x10",
                           "00012.5000",
                           "3.14159265358979",
                           "2.718281828459045",
                           "nan",
                           "inf",
                           "1e400",
                           " 1"};
    for (const char *text : texts) {
        SCOPED_TRACE(std::string("'") + text + "'");
        std::string_view view = text;
        std::string_view rest = view.starts_with('+') ? view.substr(1) : view;
        double expected = 0;
        auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), expected);
        bool valid = ec == std::errc() && ptr == rest.data() + rest.size() && std::isfinite(expected);
        double value = 0;
        ASSERT_EQ(lws::parseDouble(view, value), valid);
        if (valid) {
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " against " << expected;
        }
    }
}

// Old motion data counts its channels and keys with numbers of its own; a
// count beyond an int (a damaged file) counts nothing, where converting it was
// undefined. The scene still reads, the channel without keys.
TEST(LwsLines, AnOldMotionCountBeyondAnIntCountsNothing) {
    for (const char *count : {"1e97", "-1e97", "4294967296"}) {
        SCOPED_TRACE(count);
        std::string text = std::string("LWSC\n1\n\nLoadObject a.lwo\nObjectMotion (unnamed)\n  9\n  ") + count +
                           "\n  1 2 3 4 5 6 7 8 9\n  0 0 0 0 0\n";
        LwsScene scene;
        std::string error;
        ASSERT_TRUE(readLwsScene(text, scene, error)) << error;
        ASSERT_EQ(scene.items.size(), 1u);
        EXPECT_FALSE(scene.items[0].channels[0].present());
        EXPECT_FALSE(scene.poseValue(scene.items[0], 0).exact);
    }
}

// Item numbers and run-time IDs are printed a row each in large tables by a
// hand-made formatter: it writes what printf's "%0*x" writes.
TEST(LwsLines, HexTextIsWhatPrintfWrites) {
    for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{0xa}, std::uint64_t{0x40010000},
                                std::uint64_t{0x7fffffff}, std::uint64_t{0x1234567890abcdef}, ~std::uint64_t{0}})
        for (int digits : {1, 8, 16}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%0*" PRIx64, digits, value);
            EXPECT_EQ(hexText(value, static_cast<std::size_t>(digits)), expected) << value << ", " << digits;
        }
}
