// The real scene files the tests read, kept in tests/scenes with their licences
// (or wherever MARROWLINK_SCENES points), reading a file whole, and a scene's
// text with Windows line ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string scenesDir() {
    if (const char *override = std::getenv("MARROWLINK_SCENES"))
        return override;
    return MARROWLINK_SCENES_DIR;
}

#define REQUIRE_SCENES()                                             \
    ASSERT_TRUE(std::filesystem::exists(scenesDir() + "/README.md")) \
        << "the scenes folder was not found (" << scenesDir() << "); set MARROWLINK_SCENES to it"

inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The text with every "\n" made "\r\n", as LightWave on Windows may write it.
inline std::string withCrlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
