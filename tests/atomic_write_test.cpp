// writeFileAtomically: a file replaced whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "atomic_write.h"
#include "scene_files.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteFileAtomically, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    fs::path dir = fs::temp_directory_path() / ("lws_scene_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string target = (dir / "scene.lws").string();
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, "old", error)) << error;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeFileAtomically(target, "new\r\n", error)) << error;
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(writeFileAtomically((dir / "no" / "such" / "x.lws").string(), "x", error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    fs::remove_all(dir);
}

}  // namespace
