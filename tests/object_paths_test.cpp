// Finding a scene's object files: the layer and path of each object's load
// line in the real scenes, and the search in a content directory laid out as
// LightWave lays one out (Objects/, Scenes/), with every path tried named when
// nothing is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "formats/object_paths.h"
#include "scene_files.h"

namespace {

namespace fs = std::filesystem;

// Loads a scene from the test scene folder and keeps the reference of each item that loads an
// object file. Items that load nothing, such as nulls, make objectReferenceOf return false and are
// left out, so indexes count loaded objects only.
std::vector<LwsObjectReference> referencesOf(const std::string &relative) {
    LwsScene scene;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning void. A
    // failed load is recorded and the loop still runs over whatever items the scene holds, so the
    // caller's size checks fail as well.
    EXPECT_TRUE(loadLwsFile(scenesDir() + "/" + relative, scene, error)) << error;
    std::vector<LwsObjectReference> references;
    for (const LwsItem &item : scene.items) {
        LwsObjectReference reference;
        if (objectReferenceOf(scene, item, reference))
            references.push_back(reference);
    }
    return references;
}

TEST(ObjectPaths, TheLoadLinesOfTheRealScenesGiveLayerAndPath) {
    REQUIRE_SCENES();
    // Eleven loaded layers and nine nulls, which load nothing.
    std::vector<LwsObjectReference> quickDraw = referencesOf("assimp/QuickDraw v.2.2.lws");
    // QuickDraw has twenty items; only the eleven loaded layers survive the filter in
    // referencesOf.
    ASSERT_EQ(quickDraw.size(), 11u);
    EXPECT_EQ(quickDraw[0].path, "../LWO/LWO2/LWSReferences/QuickDraw--Chasis.lwo");
    EXPECT_EQ(quickDraw[0].sceneLayer, 1);
    EXPECT_FALSE(quickDraw[0].layerAssumed);
    // An item number between the layer and a drive-letter path.
    std::vector<LwsObjectReference> colors = referencesOf("blender-import-lwo/colors0.lws");
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0].path, "C:storage/blender/blender-import-lwo/tests/basic/src/LWO2/box/colors0.lwo");
    // LoadObject names no layer.
    std::vector<LwsObjectReference> ballcone = referencesOf("java3d-examples/ballcone.lws");
    ASSERT_EQ(ballcone.size(), 2u);
    EXPECT_TRUE(ballcone[0].layerAssumed);
    EXPECT_EQ(ballcone[0].sceneLayer, 1);
}

// The whole text after the item number is the path, spaces and backslashes included; only the
// trailing blanks are dropped.
TEST(ObjectPaths, ALoadLineWithSpacesAndBackslashesKeepsItsWholePath) {
    LwsScene scene;
    std::string error;
    ASSERT_TRUE(
        readLwsScene("LWSC\n5\n\nLoadObjectLayer 12 10000000 C:\\My Content\\Objects\\Big Rig.lwo  \n"
                     "AddNullObject 10000001 Null\n",
                     scene, error))
        << error;
    LwsObjectReference reference;
    // The 12 is the scene layer and 10000000 the item number that sits between it and the path.
    ASSERT_TRUE(objectReferenceOf(scene, scene.items[0], reference));
    EXPECT_EQ(reference.sceneLayer, 12);
    EXPECT_EQ(reference.path, "C:\\My Content\\Objects\\Big Rig.lwo");
    // A null loads no file, so no reference is given for it.
    EXPECT_FALSE(objectReferenceOf(scene, scene.items[1], reference));
}

// content/Objects/Rig/body.lwo, content/Objects/Hero.lwo, content/Scenes/near.lwo, and scenes in
// content/Scenes, content/Scenes/Rig and content/Scenes/Characters.
struct ContentFolder {
    // A folder of this run's own: test programs of several builds may run at once.
    fs::path root =
        fs::path(testing::TempDir()) / ("marrowlink-object-paths-" + std::to_string(std::random_device{}()));
    // generic_string spells paths with forward slashes on every platform, the form the search
    // results are compared in.
    std::string content = (root / "content").generic_string();
    std::string scene = (root / "content/Scenes/rig.lws").generic_string();
    std::string body = (root / "content/Objects/Rig/body.lwo").generic_string();

    ContentFolder() {
        // Clears a leftover folder that happens to share the random name, so earlier files can't
        // change what is found.
        fs::remove_all(root);
        fs::create_directories(root / "content/Objects/Rig");
        fs::create_directories(root / "content/Scenes/Rig");
        fs::create_directories(root / "content/Scenes/Characters");
        for (const fs::path &file :
             {fs::path(body), root / "content/Objects/Hero.lwo", root / "content/Scenes/near.lwo"})
            std::ofstream(file) << "FORM";
    }
    ~ContentFolder() { fs::remove_all(root); }
    // lexically_normal folds any "." or ".." and repeated separators, so expected paths compare
    // equal to the normalized ones the search reports.
    std::string at(const std::string &relative) const { return (root / relative).lexically_normal().generic_string(); }
    // Paths relative to the root; "^/rest" stands for rest under each folder
    // above the root, nearest first. A path already tried is not tried again.
    std::vector<std::string> paths(const std::vector<std::string> &relative) const {
        std::vector<std::string> all;
        auto add = [&](const std::string &path) {
            // Skips a path already in the list, keeping the first position it took.
            if (std::find(all.begin(), all.end(), path) == all.end())
                all.push_back(path);
        };
        for (const std::string &path : relative) {
            // compare returns nonzero unless the string starts with "^/"; such paths are taken as
            // plain paths relative to the root.
            if (path.compare(0, 2, "^/") != 0) {
                add(at(path));
                continue;
            }
            // Walks from the root's parent up to the filesystem root. With root /tmp/r, "^/a.lwo"
            // gives /tmp/a.lwo and then /a.lwo.
            for (fs::path above = root.parent_path();; above = above.parent_path()) {
                add((above / path.substr(2)).lexically_normal().generic_string());
                // Stops at the root path, or where parent_path no longer changes, so the walk
                // always ends even for a path without a root.
                if (above == above.root_path() || above.parent_path() == above)
                    break;
            }
        }
        return all;
    }
};

// One row of the lookup table: the path as a scene writes it, the scene it is read from, whether a
// content directory is given, and the expected result and order of paths tried.
struct Lookup {
    const char *name;
    // The object path exactly as the scene's load line gives it, backslashes and drive letters
    // included.
    std::string written;
    std::string scene;  // relative to the temporary root
    // When true, the content folder is passed to findObjectFile; otherwise an empty string is
    // passed.
    bool withContent;
    std::string found;               // relative to the temporary root; empty when nothing is found
    std::string contentDir;          // the folder it was found under, likewise
    std::vector<std::string> tried;  // likewise
};

TEST(ObjectPaths, AnObjectIsLookedForInTheContentDirectoryThenBesideTheSceneAndAboveIt) {
    ContentFolder folder;
    const std::string scenes = "content/Scenes/rig.lws", deep = "content/Scenes/Rig/rig.lws",
                      characters = "content/Scenes/Characters/x.lws";
    // Each tried list is expected in order. For "Objects/Hero.lwo" from Scenes/Characters, the
    // search tries Characters/Objects, then Scenes/Objects, then content/Objects, where the file
    // is found and content is reported as the content directory.
    const Lookup lookups[] = {
        {"two folders up: a scene in Scenes/Characters finds the content directory's Objects",
         "Objects/Hero.lwo",
         characters,
         false,
         "content/Objects/Hero.lwo",
         "content",
         {"content/Scenes/Characters/Objects/Hero.lwo", "content/Scenes/Objects/Hero.lwo", "content/Objects/Hero.lwo"}},
        {"relative to the scene's parent, as LightWave saves it",
         "Objects/Rig/body.lwo",
         scenes,
         false,
         "content/Objects/Rig/body.lwo",
         "content",
         {"content/Scenes/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"backslashes",
         "Objects\\Rig\\body.lwo",
         scenes,
         false,
         "content/Objects/Rig/body.lwo",
         "content",
         {"content/Scenes/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"beside the scene first",
         "near.lwo",
         scenes,
         false,
         "content/Scenes/near.lwo",
         "content/Scenes",
         {"content/Scenes/near.lwo"}},
        {"relative to the scene's folder with ..",
         "../Objects/Rig/body.lwo",
         scenes,
         false,
         "content/Objects/Rig/body.lwo",
         "content/Scenes",
         {"content/Objects/Rig/body.lwo"}},
        {"the content directory given: first",
         "Objects/Rig/body.lwo",
         deep,
         true,
         "content/Objects/Rig/body.lwo",
         "content",
         {"content/Objects/Rig/body.lwo"}},
        {"the content directory given, the file beside the scene: found after it",
         "near.lwo",
         scenes,
         true,
         "content/Scenes/near.lwo",
         "content/Scenes",
         {"content/near.lwo", "content/Scenes/near.lwo"}},
        {"a drive path from another machine, by its tails under the content directory and the scene's folders",
         "C:\\Users\\ana\\Objects\\Rig\\body.lwo",
         scenes,
         true,
         "content/Objects/Rig/body.lwo",
         "content",
         {"content/Users/ana/Objects/Rig/body.lwo", "content/Scenes/Users/ana/Objects/Rig/body.lwo",
          "Users/ana/Objects/Rig/body.lwo", "^/Users/ana/Objects/Rig/body.lwo", "content/ana/Objects/Rig/body.lwo",
          "content/Scenes/ana/Objects/Rig/body.lwo", "ana/Objects/Rig/body.lwo", "^/ana/Objects/Rig/body.lwo",
          "content/Objects/Rig/body.lwo"}},
        {"LightWave's C:path without a separator, under the scene's folder and those above it",
         "C:storage/Objects/Rig/body.lwo",
         scenes,
         false,
         "content/Objects/Rig/body.lwo",
         "content",
         {"content/Scenes/storage/Objects/Rig/body.lwo", "content/storage/Objects/Rig/body.lwo",
          "storage/Objects/Rig/body.lwo", "^/storage/Objects/Rig/body.lwo", "content/Scenes/Objects/Rig/body.lwo",
          "content/Objects/Rig/body.lwo"}},
        {"a tail tried under each folder once",
         "C:x/Rig/gone.lwo",
         deep,
         false,
         "",
         "",
         {"content/Scenes/Rig/x/Rig/gone.lwo", "content/Scenes/x/Rig/gone.lwo", "content/x/Rig/gone.lwo",
          "x/Rig/gone.lwo", "^/x/Rig/gone.lwo", "content/Scenes/Rig/Rig/gone.lwo", "content/Scenes/Rig/gone.lwo",
          "content/Rig/gone.lwo", "Rig/gone.lwo", "^/Rig/gone.lwo", "content/Scenes/gone.lwo", "content/gone.lwo",
          "gone.lwo", "^/gone.lwo"}},
        {"missing: every path tried",
         "C:\\Objects\\gone.lwo",
         scenes,
         true,
         "",
         "",
         {"content/Objects/gone.lwo", "content/Scenes/Objects/gone.lwo", "Objects/gone.lwo", "^/Objects/gone.lwo",
          "content/gone.lwo", "content/Scenes/gone.lwo", "gone.lwo", "^/gone.lwo"}},
        {"missing relative path",
         "Objects/Rig/gone.lwo",
         deep,
         false,
         "",
         "",
         {"content/Scenes/Rig/Objects/Rig/gone.lwo", "content/Scenes/Objects/Rig/gone.lwo",
          "content/Objects/Rig/gone.lwo", "Objects/Rig/gone.lwo", "^/Objects/Rig/gone.lwo"}},
    };
    for (const Lookup &lookup : lookups) {
        // Names the row in every failure report, since all rows share one test.
        SCOPED_TRACE(lookup.name);
        // An empty string stands for no content directory.
        ObjectFileSearch search =
            findObjectFile(lookup.written, folder.at(lookup.scene), lookup.withContent ? folder.content : "");
        // An empty expectation stays empty instead of becoming the root through folder.at.
        EXPECT_EQ(search.found, lookup.found.empty() ? "" : folder.at(lookup.found));
        EXPECT_EQ(search.contentDir, lookup.contentDir.empty() ? "" : folder.at(lookup.contentDir));
        std::vector<std::string> expected;
#if defined(_WIN32)
        // There a drive path is tried as it is first.
        if (lookup.written.size() > 1 && lookup.written[1] == ':') {
            // On Windows a path such as "C:\Objects\gone.lwo" is expected first as written, with
            // its backslashes turned into slashes and normalized.
            std::string asWritten = lookup.written;
            std::replace(asWritten.begin(), asWritten.end(), '\\', '/');
            expected.push_back(fs::path(asWritten).lexically_normal().generic_string());
        }
#endif
        // Each path is tried once: the drive path as written is not tried again
        // as the tail under a drive's root.
        for (const std::string &path : folder.paths(lookup.tried))
            if (std::find(expected.begin(), expected.end(), path) == expected.end())
                expected.push_back(path);
        EXPECT_EQ(search.tried, expected);
    }
}

TEST(ObjectPaths, AnAbsolutePathOfThisMachineIsTriedAsItIsAndTheNoteNamesEveryPathTried) {
    ContentFolder folder;
    // The object's absolute path exists, so the search stops at the first try.
    ObjectFileSearch search = findObjectFile(folder.body, folder.scene, folder.content);
    EXPECT_EQ(search.found, folder.body);
    // An empty content directory means the file was found exactly where the scene names it, not
    // under a content folder.
    EXPECT_EQ(search.contentDir, "");  // found where the scene names it
    EXPECT_EQ(search.tried, std::vector<std::string>{folder.body});

    // Missing absolute path with no content directory: after the path as written, its tails are
    // tried under the scene's folder and each folder above.
    search = findObjectFile("/elsewhere/gone.lwo", folder.scene, "");
    EXPECT_EQ(search.found, "");
    std::vector<std::string> expected = {"/elsewhere/gone.lwo"};
    for (const std::string &path : folder.paths(
             {"content/Scenes/elsewhere/gone.lwo", "content/elsewhere/gone.lwo", "elsewhere/gone.lwo",
              "^/elsewhere/gone.lwo", "content/Scenes/gone.lwo", "content/gone.lwo", "gone.lwo", "^/gone.lwo"}))
        if (path != expected[0])
            expected.push_back(path);
    EXPECT_EQ(search.tried, expected);
    // The note is the written path followed by every path tried, in order, joined with ", ".
    std::string note = "object file '/elsewhere/gone.lwo' not found; tried ";
    for (std::size_t k = 0; k < expected.size(); ++k)
        note += (k > 0 ? ", " : "") + expected[k];
    EXPECT_EQ(notFoundNote("/elsewhere/gone.lwo", search), note);

    // A scene named by a relative path: the folders above it are spelt relative too.
    search = findObjectFile("/elsewhere/gone.lwo", "rig.lws", "");
    // Guards the three-element slice below against a shorter list.
    ASSERT_GE(search.tried.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(search.tried.begin(), search.tried.begin() + 3),
              (std::vector<std::string>{"/elsewhere/gone.lwo", "elsewhere/gone.lwo", "../elsewhere/gone.lwo"}));
}

TEST(ObjectPaths, TheQuickDrawObjectsAreFoundThroughThePathsTheSceneNames) {
    REQUIRE_SCENES();
    std::string scene = scenesDir() + "/assimp/QuickDraw v.2.2.lws";
    for (const LwsObjectReference &reference : referencesOf("assimp/QuickDraw v.2.2.lws")) {
        SCOPED_TRACE(reference.path);
        // No content directory, so each "../LWO/LWO2/LWSReferences/…" path must resolve from the
        // scene's own folder.
        ObjectFileSearch search = findObjectFile(reference.path, scene, "");
        // Only the file name is taken from the written path; the expected folder is fixed under
        // the scenes directory.
        EXPECT_EQ(search.found, (fs::path(scenesDir()) / "LWO/LWO2/LWSReferences" / fs::path(reference.path).filename())
                                    .lexically_normal()
                                    .generic_string());
    }
}

}  // namespace
