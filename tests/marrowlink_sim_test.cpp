// marrowlink-sim, run as a person or a script runs it: the report of a run,
// as text and as JSON: the lines sent, the messages and the answers given,
// the options form, the bones before and after, the selection, the servers.
#include "marrowlink_sim_support.h"

#include "formats/lws_scene.h"

namespace {

// With no scene argument the tool runs on its bundled sample rig; the test checks the text report
// piece by piece, so each expected string must match the report's column layout, spaces included.
TEST(MarrowlinkSim, ActivateOnTheSampleRigReportsLinesBonesAndSelection) {
    ToolRun run = tool({"activate", "--select", "Body"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(has(run.out, "Scene       bundled sample rig: 3 objects, 15 bones, 2 lights, 1 camera")) << run.out;
    EXPECT_TRUE(has(run.out, "Command     Ozrin_ActivateBones \"Ozrin  Activate Bones\"")) << run.out;
    EXPECT_TRUE(has(run.out, "    2  EditBones\n")) << run.out;
    EXPECT_TRUE(has(run.out, "    6  BoneActive\n")) << run.out;
    EXPECT_TRUE(has(run.out, "\nResult      0\n")) << run.out;
    // A changed bone shows its state before and after the arrow, while Hips, already on, shows one
    // state; both lines pad the path to a fixed column.
    EXPECT_TRUE(has(run.out, "Body/Chest       off \u2192 on")) << run.out;
    EXPECT_TRUE(has(run.out, "Body/Hips        on\n")) << run.out;
    EXPECT_FALSE(has(run.out, "Sword/")) << run.out;  // out of scope and unchanged
    EXPECT_TRUE(has(run.out, "Selection after  Body\n")) << run.out;
}

// Deactivate on two bones in two objects, checked through the JSON form of the same report that
// the text test reads.
TEST(MarrowlinkSim, JsonCarriesTheSameReport) {
    ToolRun run = tool({"deactivate", "--select", "Sword/Tip", "--select", "Lantern/Grip", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json report = parseJson(run.out);
    EXPECT_EQ(report["scene"]["file"], "bundled sample rig");
    EXPECT_EQ(report["scene"]["bones"], 15);
    EXPECT_EQ(report["command"]["server"], "Ozrin_DeactivateBones");
    EXPECT_EQ(report["command"]["label"], "Ozrin  Deactivate Bones");
    // selectionBefore keeps the order the --select options were given, not the scene's order.
    EXPECT_EQ(report["selectionBefore"], nlohmann::json({"Sword/Tip", "Lantern/Grip"}));
    const nlohmann::json &lines = report["lines"];
    ASSERT_EQ(lines.size(), 7u) << lines.dump(2);
    EXPECT_EQ(lines[0]["item"], "Sword/Tip");
    EXPECT_EQ(lines[0]["accepted"], true);
    EXPECT_EQ(lines[1]["line"], "BoneActive");
    EXPECT_EQ(lines[4], nlohmann::json({{"number", 5}, {"line", "EditBones"}, {"item", ""}, {"accepted", true}}));
    EXPECT_EQ(report["messages"], nlohmann::json::array());
    // Deactivate shows no options form here, so form is null rather than an empty object.
    EXPECT_TRUE(report["form"].is_null());
    EXPECT_EQ(report["result"], 0);
    const nlohmann::json &bones = report["bones"];
    ASSERT_EQ(bones.size(), 2u) << bones.dump(2);
    EXPECT_EQ(bones[0]["bone"], "Sword/Tip");
    // Ids are reported as strings, which keeps their leading digits as written in the scene.
    EXPECT_EQ(bones[0]["id"], "40010001");
    EXPECT_EQ(bones[0]["inScope"], true);
    EXPECT_EQ(bones[0]["before"]["active"], true);
    EXPECT_EQ(bones[0]["after"]["active"], false);
    // Deactivating leaves the rest position untouched, at the origin in this rig.
    EXPECT_EQ(bones[0]["after"]["restPosition"], nlohmann::json({0, 0, 0}));
    EXPECT_EQ(bones[1]["bone"], "Lantern/Grip");
    EXPECT_EQ(report["selectionAfter"], nlohmann::json({"Sword/Tip", "Lantern/Grip"}));
    // Without --write nothing is written: written is null and writeError is left out altogether.
    EXPECT_TRUE(report["written"].is_null());
    EXPECT_FALSE(report.contains("writeError"));
}

// The yes/no confirmation is answered from --no or --yes, so the module's dialog never waits for a
// person.
TEST(MarrowlinkSim, TheConfirmationIsAnsweredFromTheOptions) {
    ToolRun run = tool({"pivots", "--select", "Body", "--no"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Answering no means the command sends no lines at all, shown as "(none)".
    EXPECT_TRUE(has(run.out, "Lines sent\n  (none)\n")) << run.out;
    EXPECT_TRUE(has(run.out,
                    "  yesNo    \"Record Bone Pivots\": \"This will record pivot points for bones in the "
                    "selected objects.  Are you sure?\"  answered no\n"))
        << run.out;
    // Any changed value would print an arrow, so no arrow after a 0 means no bone changed.
    EXPECT_FALSE(has(run.out, "0 \u2192")) << run.out;  // nothing changed
    EXPECT_FALSE(has(run.out, "(recorded)")) << run.out;

    // With --yes the rest command runs on two bones and records their rest positions.
    run = tool({"rest", "--select", "Body/UpperArm_L", "--select", "Body/Spine", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "\"This will rest all selected bones.  Are you sure?\"  answered yes")) << run.out;
    EXPECT_TRUE(has(run.out, "  RecordRestPosition\n")) << run.out;
    // Each bone's rest shows two triples before the arrow and two after; the two selected bones
    // end with different values.
    EXPECT_TRUE(has(run.out, "0 0 0 / 0 0 0 \u2192 0.2 0 0.1 / 90 0 -10")) << run.out;
    EXPECT_TRUE(has(run.out, "0 0 0 / 0 0 0 \u2192 0 0 0 / 0 15 0")) << run.out;
}

// --servers loads the module and walks its server table; each row gives the class, the server name
// and its quoted label.
TEST(MarrowlinkSim, TheServerTableIsWalkedFromTheLoadedModule) {
    ToolRun run = tool({"--servers"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *row : {"LayoutGeneric  Ozrin_Marrowlink        \"Ozrin  Marrowlink\"", "Ozrin_ActivateBones",
                            "Ozrin_DeactivateBones", "Ozrin_RecordBonePivots", "Ozrin_RestBones"})
        EXPECT_TRUE(has(run.out, row)) << row << "\n" << run.out;
    // The summary line carries startup's return value and the count of servers, and the five names
    // checked above match that count.
    EXPECT_TRUE(has(run.out, "startup returned 4, 5 servers")) << run.out;
    // Another build of the module, given by path.
    TempFolder dir;
    // The module sits one folder above the folder holding the tool, as Marrowlink.p.
    std::string module = fs::path(MARROWLINK_SIM_TOOL).parent_path().parent_path() / "Marrowlink.p";
    fs::copy_file(module, dir / "Other.p");
    // The copy under another name shows that --module loads the given path, and a command can be
    // named by its server name.
    run = tool({"Ozrin_ActivateBones", "--module", dir / "Other.p"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "Module      " + (dir / "Other.p"))) << run.out;
}

// twoPropsScene has a bone named Grip in each of two objects, so a bare name is ambiguous.
TEST(MarrowlinkSim, NamesThatRepeatAreToldApartByPathOrNumber) {
    TempFolder dir;
    std::string scene = dir / "props.lws";
    writeFile(scene, twoPropsScene());
    ToolRun run = tool({"activate", scene, "--select", "Grip"});
    EXPECT_EQ(run.status, 2);
    // An ambiguous selection is refused with exit 2, and the message lists each match with its
    // path and id so that the user can pick one.
    EXPECT_TRUE(has(run.err, "'Grip' names 2 items: 'Sword/Grip' (id:40000000), 'Lantern/Grip' (id:40000001)"))
        << run.err;
    // Both the full path and the id: form select just the Lantern's Grip.
    for (const char *selection : {"Lantern/Grip", "id:40000001"}) {
        run = tool({"activate", scene, "--select", selection, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        nlohmann::json report = parseJson(run.out);
        EXPECT_EQ(report["selectionBefore"], nlohmann::json({"Lantern/Grip"}));
        ASSERT_EQ(report["bones"].size(), 1u) << run.out;
        EXPECT_EQ(report["bones"][0]["bone"], "Lantern/Grip");
        EXPECT_EQ(report["bones"][0]["id"], "40000001");
        EXPECT_EQ(report["bones"][0]["inScope"], true);
        // The Lantern's Grip has a motion envelope, and the report marks its pose as not exact.
        EXPECT_EQ(report["bones"][0]["poseExact"], false);
        EXPECT_FALSE(has(run.out, "Sword/Grip")) << run.out;
    }
}

// Two layers of one file, and an object loaded once: the layers are shown
// and taken as rig_mesh:2 and rig_mesh:3, the plain name where it is the one.
TEST(MarrowlinkSim, LayersOfOneFileAreShownAndSelectedByLayer) {
    TempFolder dir;
    std::string scene = dir / "layers.lws";
    // rig_mesh.lwo is loaded twice, as layers 2 and 3, and Cape is both a null's name and the
    // object of Cape.lwo's layer 4.
    writeFile(scene,
              "LWSC\n3\n\nLoadObjectLayer 2 Objects/rig_mesh.lwo\nAddBone\nBoneName Hip\nBoneActive 0\n"
              "LoadObjectLayer 3 Objects/rig_mesh.lwo\nLoadObjectLayer 1 Objects/Body.lwo\nAddBone\n"
              "BoneName Spine\nBoneActive 0\nAddNullObject Cape\nLoadObjectLayer 4 Objects/Cape.lwo\n");
    struct Selecting {
        const char *select;
        int status;
        std::vector<std::string> selected;  // the selection the command starts with
        std::string bone;                   // the bone in scope; "" for none
        std::string message;                // on standard error, when refused
    };
    // Each row: the text given to --select, the exit status, the selection it resolves to, the one
    // bone in scope or none, and the refusal message.
    const Selecting cases[] = {
        {"rig_mesh:2", 0, {"rig_mesh:2"}, "rig_mesh:2/Hip", ""},
        {"rig_mesh:2/Hip", 0, {"rig_mesh:2/Hip"}, "rig_mesh:2/Hip", ""},
        {"rig_mesh/Hip", 0, {"rig_mesh:2/Hip"}, "rig_mesh:2/Hip", ""},  // the one bone of that plain path
        {"Body", 0, {"Body"}, "Body/Spine", ""},
        {"Cape", 0, {"Cape"}, "", ""},  // the null's own name before a layer's plain one
        {"Cape:4", 0, {"Cape:4"}, "", ""},
        {"rig_mesh",
         2,
         {},
         "",
         "'rig_mesh' names 2 items: 'rig_mesh:2' (id:10000000), 'rig_mesh:3' (id:10000001); select one by the name "
         "shown (the object's name:layer) or its id:"},
    };
    for (const Selecting &row : cases) {
        SCOPED_TRACE(row.select);
        ToolRun run = tool({"activate", scene, "--select", row.select, "--json"});
        EXPECT_EQ(run.status, row.status) << run.err;
        // A refused run prints no JSON report to check, only its message.
        if (row.status != 0) {
            EXPECT_TRUE(has(run.err, row.message)) << run.err;
            continue;
        }
        nlohmann::json report = parseJson(run.out);
        EXPECT_EQ(report["selectionBefore"], nlohmann::json(row.selected));
        // Selecting an object puts its bones in scope: one bone here, none for Cape and its layer,
        // which have no bones.
        ASSERT_EQ(report["bones"].size(), row.bone.empty() ? 0u : 1u) << run.out;
        if (!row.bone.empty()) {
            EXPECT_EQ(report["bones"][0]["bone"], row.bone);
        }
    }
    // --list gives the objects and nulls in scene order first, then the bones, each by the name
    // used for selecting it.
    nlohmann::json list = parseJson(tool({"--list", scene, "--json"}).out);
    std::vector<std::string> paths;
    for (const nlohmann::json &item : list["items"])
        paths.push_back(item["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"rig_mesh:2", "rig_mesh:3", "Body", "Cape", "Cape:4", "rig_mesh:2/Hip",
                                               "Body/Spine"}));
    // check names them so too, and says the missing file once.
    ToolRun check = tool({"check", scene});
    // check names an object by its name:layer and says which layer of which file it is.
    EXPECT_TRUE(has(check.out, "Object      rig_mesh:2, layer 2 of Objects/rig_mesh.lwo\n")) << check.out;
    EXPECT_TRUE(has(check.out, "  rig_mesh:3: object file 'Objects/rig_mesh.lwo' not found (as for rig_mesh:2)\n"))
        << check.out;
}

// The form's answers reach the module the only way they can: through the
// form the simulator shows it.
TEST(MarrowlinkSim, TheOptionsFormIsAnsweredFromTheOptions) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    // --adjust and --only answer the form's first two fields; normalization is not given, so it
    // stays off.
    ToolRun run = tool({"weightmap", rig, "--adjust", "--only", "--write", dir / "only.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    // "shown with" is the form as the module filled it in before the options were applied.
    EXPECT_TRUE(
        has(run.out, "  shown with  Adjust Bone Settings off, Use Weight Map Only off, Weight Normalization off\n"))
        << run.out;
    EXPECT_TRUE(has(run.out,
                    "  answered    Adjust Bone Settings on, Use Weight Map Only on, Weight Normalization off, "
                    "confirmed\n"))
        << run.out;
    LwsScene written;
    std::string error;
    ASSERT_TRUE(loadLwsFile(dir / "only.lws", written, error)) << error;
    // Every bone in the written scene takes a weight map named after itself, set to
    // weight-map-only, with normalization off.
    for (const LwsItem &bone : written.items) {
        if (bone.type != lwsBone)
            continue;
        EXPECT_EQ(bone.weightMapName, bone.name);
        EXPECT_TRUE(bone.weightMapOnly);
        EXPECT_FALSE(bone.normalization);
    }

    // --cancel leaves the form unconfirmed; the scene is still written, byte for byte the same as
    // the input.
    run = tool({"weightmap", rig, "--cancel", "--json", "--write", dir / "cancelled.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json report = parseJson(run.out);
    EXPECT_EQ(report["form"]["confirmed"], false);
    EXPECT_EQ(report["form"]["answered"]["adjustBoneSettings"], false);
    EXPECT_EQ(report["written"]["changedLines"], 0);
    EXPECT_EQ(report["written"]["addedLines"], 0);
    EXPECT_EQ(readFile(dir / "cancelled.lws"), readFile(rig));

    // --about-png and --form-png save pictures of the About panel and the options form.
    run = tool({"weightmap", "--about-png", dir / "about.png", "--form-png", dir / "form.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "  About       pressed 1 time, 1 panel opened\n")) << run.out;
    for (const char *picture : {"about.png", "form.png"})
        EXPECT_EQ(readFile(dir / picture).substr(0, 8), "\x89PNG\r\n\x1a\n") << picture;
}

// The help must name every option, the exit-status section, the examples heading and the rules for
// writing files.
TEST(MarrowlinkSim, HelpExplainsEverythingWithAnExample) {
    ToolRun run = tool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char *part :
         {"--select", "--all-objects", "--yes", "--no", "--adjust", "--only", "--normalize", "--cancel", "--about",
          "--about-png", "--form-png", "--json", "--write", "--in-place", "--module", "--quiet", "--diff", "--strict",
          "--list --tree", "--version", "Exit status",
          "Examples (from the repository's folder):", "marrowlink-sim rest --select Body/Hips",
          // The rules of writing, and the exit status that says the same.
          "\"-\" reads the scene from standard input", "\"--write -\" writes the scene to standard output",
          "when one cannot\n  be made, none is written",
          "5  an output cannot be written, or is read-only and --force is not given:\n     nothing was written",
          "--content", "--allow-missing-maps", "--force", "check SCENE.lws"})
        EXPECT_TRUE(has(run.out, part)) << part;
}

}  // namespace
