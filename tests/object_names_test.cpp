// Objects loaded from several layers of one file: named after their layer
// where the file's name alone is shared, and left as read everywhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "formats/object_names.h"

namespace {

struct Naming {
    const char *name;
    std::string declarations;        // the scene after its header
    std::vector<std::string> paths;  // every item's path after the names are given
    std::vector<std::string> plain;  // what qualifyLayerNames returns
};

TEST(ObjectNames, LayersOfOneFileAreToldApartByLayerWhereTheirNameIsShared) {
    const std::string bone = "AddBone\nBoneName Hip\n";
    const Naming namings[] = {
        {"two layers of one file, the bones under the first",
         "LoadObjectLayer 2 Objects/rig_mesh.lwo\n" + bone + "LoadObjectLayer 3 Objects\\rig_mesh.lwo\n",
         {"rig_mesh:2", "rig_mesh:2/Hip", "rig_mesh:3"},
         {"rig_mesh", "", "rig_mesh"}},
        {"files loaded once keep their names",
         "LoadObjectLayer 2 Objects/Body.lwo\n" + bone + "LoadObjectLayer 1 Sword.lwo\nAddNullObject Handle\n",
         {"Body", "Body/Hip", "Sword", "Handle"},
         {}},
        {"one file loaded twice for the same layer: the layer tells nothing apart",
         "LoadObjectLayer 1 Sword.lwo\nLoadObjectLayer 1 Sword.lwo\n",
         {"Sword", "Sword"},
         {}},
        {"LoadObject loads layer 1",
         "LoadObject rig.lwo\nLoadObjectLayer 2 rig.lwo\n",
         {"rig:1", "rig:2"},
         {"rig", "rig"}},
        {"a null of the file's name keeps it; the loaded layer is told apart",
         "AddNullObject rig\nLoadObjectLayer 1 rig.lwo\nLoadObjectLayer 1 other/Cape.lwo\n",
         {"rig", "rig:1", "Cape"},
         {"", "rig", ""}},
        {"files of one name in two folders",
         "LoadObjectLayer 1 A/rig.lwo\nLoadObjectLayer 2 B/rig.lwo\nLoadObjectLayer 2 B/rig.lwo\n",
         {"rig:1", "rig:2", "rig:2"},
         {"rig", "rig", "rig"}},
    };
    for (const Naming &naming : namings) {
        SCOPED_TRACE(naming.name);
        LwsScene scene;
        std::string error;
        ASSERT_TRUE(readLwsScene("LWSC\n3\n\n" + naming.declarations, scene, error)) << error;
        std::vector<std::string> plain = qualifyLayerNames(scene);
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < scene.items.size(); ++i)
            paths.push_back(scene.pathOf(static_cast<int>(i)));
        EXPECT_EQ(paths, naming.paths);
        EXPECT_EQ(plain, naming.plain);
    }
}

TEST(ObjectNames, ItemNumbersOnTheLoadLineAreNoPartOfTheName) {
    LwsScene scene;
    std::string error;
    ASSERT_TRUE(
        readLwsScene("LWSC\n5\n\nLoadObjectLayer 2 10000000 C:\\Content\\Objects\\rig mesh.lwo\n"
                     "LoadObjectLayer 3 10000001 C:\\Content\\Objects\\rig mesh.lwo\n",
                     scene, error))
        << error;
    qualifyLayerNames(scene);
    EXPECT_EQ(scene.items[0].name, "rig mesh:2");
    EXPECT_EQ(scene.items[1].name, "rig mesh:3");
}

}  // namespace
