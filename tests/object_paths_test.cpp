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

#include "scene_files.h"
#include "sim/lws_scene.h"
#include "sim/object_paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<LwsObjectReference> referencesOf(const std::string &relative) {
    LwsScene scene;
    std::string error;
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

TEST(ObjectPaths, ALoadLineWithSpacesAndBackslashesKeepsItsWholePath) {
    LwsScene scene;
    std::string error;
    ASSERT_TRUE(
        readLwsScene("LWSC\n5\n\nLoadObjectLayer 12 10000000 C:\\My Content\\Objects\\Big Rig.lwo  \n"
                     "AddNullObject 10000001 Null\n",
                     scene, error))
        << error;
    LwsObjectReference reference;
    ASSERT_TRUE(objectReferenceOf(scene, scene.items[0], reference));
    EXPECT_EQ(reference.sceneLayer, 12);
    EXPECT_EQ(reference.path, "C:\\My Content\\Objects\\Big Rig.lwo");
    EXPECT_FALSE(objectReferenceOf(scene, scene.items[1], reference));
}

// content/Objects/Rig/body.lwo, content/Scenes/Rig/rig.lws, content/Scenes/near.lwo
struct ContentFolder {
    // A folder of this run's own: test programs of several builds may run at once.
    fs::path root =
        fs::path(testing::TempDir()) / ("marrowlink-object-paths-" + std::to_string(std::random_device{}()));
    std::string content = (root / "content").generic_string();
    std::string scene = (root / "content/Scenes/rig.lws").generic_string();
    std::string deepScene = (root / "content/Scenes/Rig/rig.lws").generic_string();
    std::string body = (root / "content/Objects/Rig/body.lwo").generic_string();

    ContentFolder() {
        fs::remove_all(root);
        fs::create_directories(root / "content/Objects/Rig");
        fs::create_directories(root / "content/Scenes/Rig");
        for (const fs::path &file : {fs::path(body), root / "content/Scenes/near.lwo"})
            std::ofstream(file) << "FORM";
    }
    ~ContentFolder() { fs::remove_all(root); }
    std::string at(const std::string &relative) const { return (root / relative).lexically_normal().generic_string(); }
};

struct Lookup {
    const char *name;
    std::string written;
    bool fromDeepScene;  // the scene in Scenes/Rig rather than Scenes
    bool withContent;
    std::string found;               // relative to the temporary root; empty when nothing is found
    std::vector<std::string> tried;  // likewise
};

TEST(ObjectPaths, AnObjectIsLookedForInTheContentDirectoryOrBesideTheScene) {
    ContentFolder folder;
    const Lookup lookups[] = {
        {"relative to the scene's parent, as LightWave saves it",
         "Objects/Rig/body.lwo",
         false,
         false,
         "content/Objects/Rig/body.lwo",
         {"content/Scenes/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"backslashes",
         "Objects\\Rig\\body.lwo",
         false,
         false,
         "content/Objects/Rig/body.lwo",
         {"content/Scenes/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"beside the scene first", "near.lwo", false, false, "content/Scenes/near.lwo", {"content/Scenes/near.lwo"}},
        {"relative to the scene's folder with ..",
         "../Objects/Rig/body.lwo",
         false,
         false,
         "content/Objects/Rig/body.lwo",
         {"content/Objects/Rig/body.lwo"}},
        {"the content directory given: only there",
         "Objects/Rig/body.lwo",
         true,
         true,
         "content/Objects/Rig/body.lwo",
         {"content/Objects/Rig/body.lwo"}},
        {"the content directory given, the file beside the scene: not found",
         "near.lwo",
         false,
         true,
         "",
         {"content/near.lwo"}},
        {"a drive path from another machine, by its tails under the content directory",
         "C:\\Users\\ana\\Work\\Objects\\Rig\\body.lwo",
         true,
         true,
         "content/Objects/Rig/body.lwo",
         {"content/Users/ana/Work/Objects/Rig/body.lwo", "content/ana/Work/Objects/Rig/body.lwo",
          "content/Work/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"LightWave's C:path without a separator, under the scene's folder and its parent",
         "C:storage/Objects/Rig/body.lwo",
         false,
         false,
         "content/Objects/Rig/body.lwo",
         {"content/Scenes/storage/Objects/Rig/body.lwo", "content/storage/Objects/Rig/body.lwo",
          "content/Scenes/Objects/Rig/body.lwo", "content/Objects/Rig/body.lwo"}},
        {"a tail tried under both folders once each",
         "C:x/Rig/gone.lwo",
         true,
         false,
         "",
         {"content/Scenes/Rig/x/Rig/gone.lwo", "content/Scenes/x/Rig/gone.lwo", "content/Scenes/Rig/Rig/gone.lwo",
          "content/Scenes/Rig/gone.lwo", "content/Scenes/gone.lwo"}},
        {"missing: every path tried",
         "C:\\Objects\\gone.lwo",
         false,
         true,
         "",
         {"content/Objects/gone.lwo", "content/gone.lwo"}},
        {"missing relative path",
         "Objects/Rig/gone.lwo",
         true,
         false,
         "",
         {"content/Scenes/Rig/Objects/Rig/gone.lwo", "content/Scenes/Objects/Rig/gone.lwo"}},
    };
    for (const Lookup &lookup : lookups) {
        SCOPED_TRACE(lookup.name);
        ObjectFileSearch search = findObjectFile(lookup.written, lookup.fromDeepScene ? folder.deepScene : folder.scene,
                                                 lookup.withContent ? folder.content : "");
        EXPECT_EQ(search.found, lookup.found.empty() ? "" : folder.at(lookup.found));
        std::vector<std::string> expected;
#if defined(_WIN32)
        // There a drive path is tried as it is first.
        if (lookup.written.size() > 1 && lookup.written[1] == ':') {
            std::string asWritten = lookup.written;
            std::replace(asWritten.begin(), asWritten.end(), '\\', '/');
            expected.push_back(fs::path(asWritten).lexically_normal().generic_string());
        }
#endif
        for (const std::string &path : lookup.tried)
            expected.push_back(folder.at(path));
        EXPECT_EQ(search.tried, expected);
    }
}

TEST(ObjectPaths, AnAbsolutePathOfThisMachineIsTriedAsItIsAndTheNoteNamesEveryPathTried) {
    ContentFolder folder;
    ObjectFileSearch search = findObjectFile(folder.body, folder.scene, folder.content);
    EXPECT_EQ(search.found, folder.body);
    EXPECT_EQ(search.tried, std::vector<std::string>{folder.body});

    search = findObjectFile("/elsewhere/gone.lwo", "rig.lws", "");
    EXPECT_EQ(search.found, "");
    EXPECT_EQ(search.tried, (std::vector<std::string>{"/elsewhere/gone.lwo", "elsewhere/gone.lwo",
                                                      "../elsewhere/gone.lwo", "gone.lwo", "../gone.lwo"}));
    EXPECT_EQ(notFoundNote("/elsewhere/gone.lwo", search),
              "object file '/elsewhere/gone.lwo' not found; tried /elsewhere/gone.lwo, elsewhere/gone.lwo, "
              "../elsewhere/gone.lwo, gone.lwo, ../gone.lwo");
}

TEST(ObjectPaths, TheQuickDrawObjectsAreFoundThroughThePathsTheSceneNames) {
    REQUIRE_SCENES();
    std::string scene = scenesDir() + "/assimp/QuickDraw v.2.2.lws";
    for (const LwsObjectReference &reference : referencesOf("assimp/QuickDraw v.2.2.lws")) {
        SCOPED_TRACE(reference.path);
        ObjectFileSearch search = findObjectFile(reference.path, scene, "");
        EXPECT_EQ(search.found, (fs::path(scenesDir()) / "LWO/LWO2/LWSReferences" / fs::path(reference.path).filename())
                                    .lexically_normal()
                                    .generic_string());
    }
}

}  // namespace
