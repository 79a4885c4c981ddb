// marrowlink-sim on rigs whose meshes borrow a skeleton's bones
// (UseBonesFrom), as real rigs keep their skeletons: check judges the borrowed
// bones against the meshes that borrow them, the weight-map guard refuses and
// allows on them as on a plain rig, --list and --list --tree show who borrows
// from whom, and a UseBonesFrom that names no object is a note.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "lwo_files.h"
#include "marrowlink_sim_support.h"

namespace {

// The borrowed-rig fixtures: the meshes deform with the bones of the third
// object (UseBonesFrom), a null in version 3 and a bone layer without weight
// maps in version 5, as real rigs keep their skeletons. Their object files are
// written into a content folder.
const char *const borrowedFixtures[] = {"borrowed_rig.lws", "borrowed_rig_v5.lws"};

// Joins the folder the build defines with a fixture's file name. For example, "borrowed_rig.lws"
// becomes MARROWLINK_FIXTURES_DIR + "/borrowed_rig.lws".
std::string borrowedFixture(const std::string &name) { return std::string(MARROWLINK_FIXTURES_DIR) + "/" + name; }

// Writes every object file that lwo::borrowedRigObjects gives under dir/content. With hips false,
// the tests below expect the Hips bone's map to be missing from every mesh, so Hips deforms
// nothing.
void writeBorrowedContent(const TempFolder &dir, bool hips = true) {
    for (const lwo::ObjectFile &file : lwo::borrowedRigObjects(hips)) {
        // The object paths carry subfolders such as Objects/Rig, so each file's folders are made
        // before the file is written.
        fs::create_directories((dir.path / "content" / file.path).parent_path());
        writeFile(dir.path / "content" / file.path, file.bytes);
    }
}

TEST(MarrowlinkSim, CheckJudgesBorrowedBonesAgainstTheMeshesThatBorrowThem) {
    for (const char *name : borrowedFixtures) {
        SCOPED_TRACE(name);
        // In the v5 fixture the skeleton is a bone layer rather than a null, so it counts among
        // the meshes its own bones deform. This flag picks which mesh lists are expected below.
        bool layer = std::string(name) == "borrowed_rig_v5.lws";
        TempFolder dir;
        writeBorrowedContent(dir);
        // With every map present, check must find no problem and exit 0 for both fixtures.
        ToolRun run = tool({"check", borrowedFixture(name), "--content", dir / "content"});
        EXPECT_EQ(run.status, 0) << run.err << run.out;
        // Each part is a block of the text report found as a substring, so the order between
        // blocks is not checked.
        for (const std::string &part :
             {std::string("  used by      Body, Arms, Head: they deform with its bones (UseBonesFrom)\n"),
              std::string("  Skeleton/Hips   Hips        yes          on\n"),
              "Object      Body, layer 1 of Objects/Rig/Body.lwo\n  file         " +
                  (dir.path / "content/Objects/Rig/Body.lwo").string() +
                  " (LWO2)\n  layer        1 'Body', 4 points\n  weight maps  Hips (2 points), Spine (2 points)\n"
                  "  bones        uses the bones of 'Skeleton' (5 bones, judged there)\n"
                  "  maps no bone names: (none)\n",
              std::string("  bones        uses the bones of 'Skeleton' (5 bones, judged there)\n"
                          "  maps no bone names: Head, Jaw\n"),
              std::string("\nProblems    0\n")})
            EXPECT_TRUE(has(run.out, part)) << part << "\n---\n" << run.out;
        // A borrowing mesh has no bones of its own, yet it must not be reported as an object
        // without bones.
        EXPECT_FALSE(has(run.out, "Objects without bones")) << run.out;

        // A bone whose map none of the meshes it deforms has: named with them.
        writeBorrowedContent(dir, false);
        // The content folder was rewritten without the Hips map, so the same scene now has one
        // problem and exits 8.
        run = tool({"check", borrowedFixture(name), "--content", dir / "content"});
        EXPECT_EQ(run.status, 8) << run.err << run.out;
        std::string meshes = layer ? "Body, Skeleton, Arms, Head" : "Body, Arms, Head";
        // The bone row names every mesh that lacks the map: in v5 that includes Skeleton itself.
        EXPECT_TRUE(has(run.out,
                        "  Skeleton/Hips   Hips        no           on        deforms nothing: weight map "
                        "only, and its map is missing from " +
                            meshes + "\n"))
            << run.out;
        EXPECT_TRUE(has(run.out, "\nProblems    1: 1 bone deforms nothing\n")) << run.out;
        nlohmann::json json =
            parseJson(tool({"check", borrowedFixture(name), "--content", dir / "content", "--json"}).out);
        nlohmann::json objects = json["scenes"][0]["objects"];
        // The five objects of the fixture scene: Body, Skeleton, Arms, Head and Lantern, as --list
        // shows.
        ASSERT_EQ(objects.size(), 5u);
        nlohmann::json skeleton = objects[0];  // the object with the problem comes first
        EXPECT_EQ(skeleton["object"], "Skeleton");
        // usedBy lists only the borrowers, never Skeleton itself, even in v5 where Skeleton is
        // also a mesh.
        EXPECT_EQ(skeleton["usedBy"], (nlohmann::json{"Body", "Arms", "Head"}));
        nlohmann::json without =
            layer ? nlohmann::json{"Body", "Skeleton", "Arms", "Head"} : nlohmann::json{"Body", "Arms", "Head"};
        EXPECT_EQ(skeleton["bones"][0]["meshesWithout"], without);
        // A borrower names its skeleton by name and by item id, the id given as a string.
        EXPECT_EQ(objects[1]["usesBonesOf"], (nlohmann::json{{"object", "Skeleton"}, {"id", "10000002"}}));
    }
}

TEST(MarrowlinkSim, TheGuardRefusesAndAllowsOnABorrowingRigAsOnAPlainOne) {
    for (const char *name : borrowedFixtures) {
        SCOPED_TRACE(name);
        bool layer = std::string(name) == "borrowed_rig_v5.lws";
        TempFolder dir;
        writeBorrowedContent(dir);
        // The fixture is copied into the temp folder so that the --in-place run below can only
        // touch the copy.
        std::string scene = dir / "rig.lws", out = dir / "out.lws";
        const std::string original = readFile(borrowedFixture(name));
        writeFile(scene, original);
        // The weight-map command names a bone's map after the bone: the Head
        // mesh has a map "Head", no mesh has one called "Tail".
        ToolRun run =
            tool({"weightmap", scene, "--select", "Skeleton/Tail", "--write", out, "--content", dir / "content"});
        // Exit status 6 is the guard's refusal. No mesh has a map "Tail", so the run is refused.
        EXPECT_EQ(run.status, 6) << run.err << run.out;
        EXPECT_TRUE(has(run.err,
                        "refused to write: this run points 1 bone at weight maps their meshes do not have "
                        "(Skeleton/Tail \u2192 Tail)"))
            << run.err;
        EXPECT_TRUE(
            has(run.out, "  Skeleton/Tail                  (none)  Tail   no                       by distance    " +
                             std::string(layer ? "Body, Skeleton, Arms, Head" : "Body, Arms, Head") + "\n"))
            << run.out;
        // A refused run writes no output file and leaves the scene byte for byte as it was.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(readFile(scene), original);
        // The in-place form is refused the same way, and its JSON lists the same meshes without
        // the map.
        nlohmann::json json = parseJson(tool({"weightmap", scene, "--select", "Skeleton/Tail", "--in-place",
                                              "--content", dir / "content", "--json"})
                                            .out);
        nlohmann::json without =
            layer ? nlohmann::json{"Body", "Skeleton", "Arms", "Head"} : nlohmann::json{"Body", "Arms", "Head"};
        EXPECT_EQ(json["weightMapGuard"]["nowMissing"][0]["meshesWithout"], without);
        EXPECT_EQ(readFile(scene), original);

        // Selecting Head names a map the Head mesh has, so the guard lets the write through with
        // status 0.
        run = tool({"weightmap", scene, "--select", "Skeleton/Head", "--write", out, "--content", dir / "content"});
        EXPECT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_TRUE(has(run.out, "  every weight-map name this run changed names a map its mesh has\n")) << run.out;
        LwsScene written;
        std::string error;
        ASSERT_TRUE(loadLwsFile(out, written, error)) << error;
        // Looks the bone up by its item number in the written scene and checks that its map is now
        // "Head".
        EXPECT_EQ(written.items[static_cast<std::size_t>(written.indexOfNumber(0x40030002))].weightMapName, "Head");
        EXPECT_EQ(written.items[0].bonesFrom, 3);  // the borrowing is written back as it was read
        // The written scene passes check with the full content, so the allowed write broke
        // nothing.
        EXPECT_EQ(tool({"check", out, "--content", dir / "content"}).status, 0);
    }
}

TEST(MarrowlinkSim, ListShowsWhichObjectsUseTheBonesOfAnother) {
    for (const char *name : borrowedFixtures) {
        SCOPED_TRACE(name);
        // --list needs no content folder: the borrowing comes from the scene alone.
        ToolRun run = tool({"--list", borrowedFixture(name)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("object +Body +- +uses the bones of 'Skeleton'\n")))
            << run.out;
        // Lantern borrows nothing, so its column shows only a dash.
        EXPECT_TRUE(std::regex_search(run.out, std::regex("object +Lantern +- *\n"))) << run.out;
        run = tool({"--list", "--tree", borrowedFixture(name)});
        EXPECT_TRUE(
            std::regex_search(run.out, std::regex("\n  Body +object +10000000 +uses the bones of 'Skeleton'\n")))
            << run.out;
        // Head is indented one level deeper than Body, as a child of Body (ParentItem 10000000 in
        // the fixture).
        EXPECT_TRUE(
            std::regex_search(run.out, std::regex("\n    Head +object +10000004 +uses the bones of 'Skeleton'\n")))
            << run.out;
        nlohmann::json json = parseJson(tool({"--list", "--json", borrowedFixture(name)}).out);
        std::vector<std::string> borrowing;
        // Collects "name path id" for each item that borrows, in list order, so one vector
        // comparison checks order, target and id together.
        for (const nlohmann::json &item : json["items"])
            if (item.contains("usesBonesOf"))
                borrowing.push_back(item["name"].get<std::string>() + " " +
                                    item["usesBonesOf"]["path"].get<std::string>() + " " +
                                    item["usesBonesOf"]["id"].get<std::string>());
        EXPECT_EQ(borrowing, (std::vector<std::string>{"Body Skeleton 10000002", "Arms Skeleton 10000002",
                                                       "Head Skeleton 10000002"}));
    }
}

// A UseBonesFrom that names no object: a note, and the object keeps its own bones.
TEST(MarrowlinkSim, AUseBonesFromThatNamesNoObjectIsANoteAndTheObjectKeepsItsOwnBones) {
    // Each case gives a fixture, the text to find, the text that replaces it, and the note check
    // must print.
    struct Case {
        const char *fixture, *from, *to, *note;
    };
    // v3 names the skeleton by object index (3), and 30 lies past the five objects. v5 names it by
    // item id, and 20000000 is a light's id, so the note says what the number is instead.
    const Case cases[] = {
        {"borrowed_rig.lws", "UseBonesFrom 3\nParentItem 10000000\n\nAddLight",
         "UseBonesFrom 30\nParentItem 10000000\n\nAddLight",
         "line 105: UseBonesFrom 30 of object 'Head' names no object (the scene has 5): 'Head' deforms with its own "
         "bones"},
        {"borrowed_rig_v5.lws", "UseBonesFrom 10000002\nParentItem 10000000\n\nAddLight",
         "UseBonesFrom 20000000\nParentItem 10000000\n\nAddLight",
         "line 110: UseBonesFrom 20000000 of object 'Head' names no object (20000000 is light 'Light'): 'Head' deforms "
         "with its own bones"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.fixture);
        TempFolder dir;
        writeBorrowedContent(dir);
        std::string text = readFile(borrowedFixture(row.fixture));
        // Asserted first so that replace never gets npos, which would throw instead of failing the
        // test.
        ASSERT_NE(text.find(row.from), std::string::npos);
        // Only the first occurrence is replaced: the one under Head, as the note's object shows.
        text.replace(text.find(row.from), std::string(row.from).size(), row.to);
        writeFile(dir / "rig.lws", text);
        ToolRun run = tool({"check", dir / "rig.lws", "--content", dir / "content"});
        // An unresolved UseBonesFrom is a note, not a problem, so check still exits 0.
        EXPECT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_TRUE(has(run.out, std::string("Note        ") + row.note + "\n")) << run.out;
        // Skeleton's borrowers drop Head and keep Body and Arms.
        EXPECT_TRUE(has(run.out, "  used by      Body, Arms: they deform with its bones (UseBonesFrom)\n")) << run.out;
        // Head's row now shows its own file and its own maps Head and Jaw, judged as a plain mesh.
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\n  Head +1 +[^\n]*Head.lwo \\(LWO2\\) +Head, Jaw\n")))
            << run.out;
        // A run's report carries the note too; --list shows no borrowing for Head.
        run = tool({"activate", dir / "rig.lws", "--select", "Skeleton"});
        // A command run that judges no maps still prints the same note.
        EXPECT_TRUE(has(run.out, std::string("Note        ") + row.note + "\n")) << run.out;
        run = tool({"--list", dir / "rig.lws"});
        // Head's row shows its parent Body and nothing after it, so no borrowing is listed.
        EXPECT_TRUE(std::regex_search(run.out, std::regex("object +Head +Body *\n"))) << run.out;
    }
}

}  // namespace
