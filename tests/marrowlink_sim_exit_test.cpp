// marrowlink-sim, run as a person or a script runs it: what it refuses and
// the exit status and message it refuses with, touching nothing.
#include "marrowlink_sim_support.h"

#include <algorithm>

#include "formats/lws_scene.h"

namespace {

// Each refusal case runs twice, once as given and once with --json, and every run must leave
// out.lws absent and the copied rig byte for byte as it was.
TEST(MarrowlinkSim, BadInputGetsAClearErrorAndANonZeroStatusWithNothingWritten) {
    REQUIRE_SCENES();
    TempFolder dir;
    // Cases that only read use the shared sample rig in place; the copy in dir is the one the
    // overwrite case aims at.
    const std::string rig = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    std::string original = readFile(rig);
    writeFile(dir / "text.lws", "just some text\n");
    writeFile(dir / "v7.lws", "LWSC\n7\n\nFirstFrame 1\n");
    // Keeping only the text before the end of that Behaviors block leaves the block without its
    // closing '}', which the truncation message expects; if the marker were not found, substr
    // would keep the whole file and that case would fail.
    writeFile(dir / "cut.lws", original.substr(0, original.find("  Behaviors 1 1\n}\nChannel 5")));
    std::string orphan = original;
    // "AddBone 40010000" is 16 characters long, so only the bone's id changes, and the expected
    // message shows the reader then looks for an object the scene lacks.
    orphan.replace(orphan.find("AddBone 40010000"), 16, "AddBone 40010004");
    writeFile(dir / "orphan.lws", orphan);
    std::string crOnly = readFile(scenesDir() + "/assimp/move_x.lws");
    // Turning every LF into CR leaves no LF in the file, so CR LF endings become CR CR and the
    // file takes the "CR alone" path rather than the "not LWSC" one.
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    writeFile(dir / "cr.lws", crOnly);
    // This copy is the input of "a write onto the input"; comparing it after every run shows that
    // no refusal touched a scene.
    writeFile(dir / "rig.lws", original);
    // No case may create this file, not even the status 5 case, whose folder is missing.
    const std::string out = dir / "out.lws";
    const BadRun cases[] = {
        {"a file that is not a scene",
         {"activate", dir / "text.lws", "--write", out},
         3,
         "not a LightWave scene: the first line is not \"LWSC\""},
        {"a scene whose lines end in CR alone",
         {"activate", dir / "cr.lws", "--write", out},
         3,
         dir / "cr.lws" + ": not a LightWave scene as it stands: its lines end in CR alone, and LightWave's end in LF "
                          "or CR LF"},
        {"an unsupported version",
         {"activate", dir / "v7.lws", "--write", out},
         3,
         "unsupported scene version 7: this reader knows LWSC versions 1, 2, 3, 4, 5 and 8"},
        {"a truncated block",
         {"activate", dir / "cut.lws", "--write", out},
         3,
         "the file ends inside this block (no closing '}'): truncated scene"},
        {"a bone naming an object that is not there",
         {"activate", dir / "orphan.lws", "--write", out},
         3,
         "bone 40010004 names object 10000004, which is not in the scene"},
        {"a scene file that is not there",
         {"activate", dir / "none.lws", "--write", out},
         3,
         "cannot open '" + (dir / "none.lws") + "'"},
        {"an unknown command",
         {"explode", rig, "--write", out},
         2,
         "unknown command 'explode': use weightmap, activate, deactivate, pivots or rest, or a server name "
         "(Ozrin_Marrowlink, Ozrin_ActivateBones, Ozrin_DeactivateBones, Ozrin_RecordBonePivots, Ozrin_RestBones)"},
        {"a selection name not in the scene",
         {"activate", rig, "--select", "WT_lowr", "--write", out},
         2,
         "no item named 'WT_lowr' in the scene; close names: 'WeightTest/WT_Lower'"},
        {"a selection name nothing is close to",
         {"activate", rig, "--select", "Zebra", "--write", out},
         2,
         "no item named 'Zebra' in the scene; its objects include 'WeightTest'"},
        {"a selection of two types",
         {"activate", "--select", "Body", "--select", "Hips"},
         2,
         "a Layout selection holds items of one type: 'Body' is an object, 'Hips' is a bone"},
        {"an item selected twice", {"activate", "--select", "Body", "--select", "Body"}, 2, "'Body' is selected twice"},
        {"an unknown option", {"activate", "--frobnicate"}, 2, "unknown option '--frobnicate' (see --help)"},
        {"no command", {}, 2, "no command given"},
        {"yes and no", {"rest", "--yes", "--no"}, 2, "--yes and --no together"},
        {"a write without a scene file", {"activate", "--write", out}, 2, "--write needs a scene file"},
        {"a write onto the input",
         {"activate", dir / "rig.lws", "--write", dir / "rig.lws"},
         2,
         "would overwrite the scene it reads; use --in-place for that"},
        {"a write into a folder that is not there",
         {"activate", rig, "--write", dir / "no/such/out.lws"},
         5,
         "cannot create a temporary file in '" + (dir / "no/such") + "'"},
        {"a module that is not a library", {"activate", "--module", rig}, 4, "cannot load the module"},
        {"a library that is not a module",
         {"activate", "--module", "libm.so.6"},
         4,
         "'libm.so.6' exports no _mod_descrip: not a plug-in module"},
        {"a form answer for a command without a form",
         {"activate", rig, "--only", "--write", out},
         2,
         "--only answers the options form of weightmap (Ozrin_Marrowlink) only"},
        {"an answer for a command that asks nothing",
         {"activate", rig, "--no", "--write", out},
         2,
         "--no answers the confirmation of pivots and rest; activate asks none"},
        {"an answer for the command with a form",
         {"weightmap", rig, "--yes", "--write", out},
         2,
         "--yes answers the confirmation of pivots and rest; weightmap asks none"},
        {"a write with the list",
         {"--list", rig, "--write", out},
         2,
         "--list runs no command, so --write does not apply"},
        {"an answer with the server table",
         {"--servers", "--no"},
         2,
         "--servers runs no command, so --no does not apply"},
        {"--force with nothing to replace",
         {"rest", rig, "--force"},
         2,
         "--force replaces a read-only file: it goes with --write, --in-place, --form-png or --about-png"},
        {"a dismissed form with answers",
         {"weightmap", rig, "--cancel", "--adjust", "--write", out},
         2,
         "--cancel dismisses the form, so --adjust, --only and --normalize would not reach the module"},
    };
    for (const BadRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
        // out.lws is checked after every case because several cases name it with --write.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(readFile(dir / "rig.lws"), original);
        // Status 5 is a write failure that comes after the command ran, so only then may standard
        // output already hold something.
        if (row.status != 5) {
            EXPECT_EQ(run.out, "") << run.out;  // refused before anything ran
        }
        // --json puts the same error on standard output for a script.
        std::vector<std::string> args = row.args;
        // --json goes last, so the empty argument list becomes just --json and must still be
        // refused with "no command given".
        args.push_back("--json");
        ToolRun json = tool(args);
        EXPECT_EQ(json.status, row.status);
        // A failed write reports under writeError, not error, and has no exitStatus check here, so
        // the two kinds of failure are read apart in JSON.
        if (row.status != 5) {
            nlohmann::json refusal = parseJson(json.out);
            EXPECT_TRUE(has(refusal.value("error", ""), row.message)) << json.out;
            EXPECT_EQ(refusal["exitStatus"], row.status);
        } else {
            EXPECT_TRUE(has(parseJson(json.out).value("writeError", ""), row.message)) << json.out;
        }
    }
    // Only the six files written above (text, v7, cut, orphan, cr and rig) remain, so neither run
    // of any case left a temporary file or out.lws in the folder.
    EXPECT_EQ(dir.files(), 6u);
}

}  // namespace
