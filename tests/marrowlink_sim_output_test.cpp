// marrowlink-sim, run as a person or a script runs it: output that is safe on
// a terminal and the same everywhere: names spelt one way in the report, the
// JSON and --list and taken back by --select; control characters escaped;
// JSON for every listing with its schema version; both ID spaces shown and
// taken; a refusal that names a few and counts the rest; the report's columns;
// messages that say what to do next; the README's examples as printed.
//
// Index: scenes and spellings; names (one spelling everywhere, no control
// characters); servers and version as JSON; the report (refusals, columns,
// bones out of reach, both ID spaces); messages and help; --list and JSON; the
// README's examples.
#include "marrowlink_sim_support.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// ---- scenes and spellings ----

// A scene of one object, "Rig", whose bones have these names, inactive; with
// keyed set, each bone's X channel is keyed around the current frame, so that
// its rest cannot be written.
std::string rigScene(const std::vector<std::string> &bones, bool keyed = false) {
    std::string text = "LWSC\n3\n\nCurrentFrame 5\nLoadObjectLayer 1 Rig.lwo\n";
    for (const std::string &bone : bones) {
        text += "AddBone\nBoneName " + bone + "\nBoneActive 0\n";
        if (keyed)
            text +=
                "BoneMotion\nNumChannels 9\nChannel 0\n{ Envelope\n  2\n  Key 0 0 0 0 0 0 0 0 0\n"
                "  Key 1 1 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
        text += "ParentItem 10000000\n";
    }
    return text;
}

// Bytes a terminal acts on: everything below a space but the line end, and DEL.
std::string controlBytesIn(const std::string &text) {
    std::string found;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            found += "\\x" + std::to_string(byte) + " ";
    }
    return found;
}

struct Spelling {
    const char *what;
    int scene;          // 0: a Windows-1252 scene, 1: a UTF-8 scene
    std::string bytes;  // the name in the file
    std::string json;   // as the JSON gives it
    std::string shown;  // as the text report shows it
};

const Spelling spellings[] = {
    {"a Windows-1252 letter", 0, "\xC9paule", "\u00C9paule", "\u00C9paule"},
    {"an overlong sequence", 0, "A\xC0\xAF", "A\u00C0\u00AF", "A\u00C0\u00AF"},
    {"a surrogate", 0, "S\xED\xA0\x80", "S\u00ED\u00A0\u20AC", "S\u00ED\u00A0\u20AC"},
    {"a sequence past U+10FFFF", 0, "B\xF4\x90\x80\x80", "B\u00F4\u0090\u20AC\u20AC", "B\u00F4\\x90\u20AC\u20AC"},
    {"escape and bell", 0, "T\x1b]0;owned\x07", "T\x1b]0;owned\x07", "T\\x1b]0;owned\\x07"},
    {"a NUL", 0, std::string("Nul\0Cut", 7), std::string("Nul\0Cut", 7), "Nul\\x00Cut"},
    {"a backslash", 0, "Back\\slash", "Back\\slash", "Back\\\\slash"},
    {"UTF-8 letters and a screen clear", 1, "\u00DCn\u00EFcode\x1b[2J", "\u00DCn\u00EFcode\x1b[2J",
     "\u00DCn\u00EFcode\\x1b[2J"},
    {"a C1 control in UTF-8", 1, "Next\u0085Line", "Next\u0085Line", "Next\\xc2\\x85Line"},
};

struct SpellingScenes {
    TempFolder dir;
    std::string paths[2];
    SpellingScenes() {
        std::vector<std::string> names[2];
        for (const Spelling &row : spellings)
            names[row.scene].push_back(row.bytes);
        for (int k = 0; k < 2; ++k) {
            paths[k] = dir / ("names" + std::to_string(k) + ".lws");
            writeFile(paths[k], rigScene(names[k], true));
        }
    }
};

// Every document the tool prints carries the same schema version, first.
json parseDocument(const std::string &text) {
    EXPECT_EQ(text.substr(0, 24), "{\n  \"schemaVersion\": 2,\n") << text;
    return parseJson(text);
}

// ---- names ----

// A name is spelt the same in the JSON (always valid UTF-8) and the text
// report, and --select takes it back in either spelling or as its bytes.
TEST(MarrowlinkSimOutput, ANameIsSpeltOneWayAndSelectedInAnySpellingItIsShownIn) {
    SpellingScenes scenes;
    const char *encodings[] = {"windows-1252", "utf-8"};
    for (const Spelling &row : spellings) {
        SCOPED_TRACE(row.what);
        const std::string &scene = scenes.paths[row.scene];
        std::vector<std::string> typed = {row.shown};
        // An argument cannot hold a NUL.
        if (row.json.find('\0') == std::string::npos)
            typed.insert(typed.end(), {row.json, row.bytes});
        for (const std::string &name : typed) {
            ToolRun run = tool({"activate", scene, "--select", name, "--json"});
            ASSERT_EQ(run.status, 0) << run.err;
            json report = parseDocument(run.out);
            EXPECT_EQ(report["scene"]["nameEncoding"], encodings[row.scene]);
            EXPECT_EQ(report["selectionBefore"], json({"Rig/" + row.json}));
            ASSERT_EQ(report["bones"].size(), 1u);
            EXPECT_EQ(report["bones"][0]["bone"], "Rig/" + row.json);
            EXPECT_EQ(report["bones"][0]["after"]["active"], true);
        }
        ToolRun text = tool({"activate", scene, "--select", row.shown});
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_TRUE(has(text.out, "Selected    Rig/" + row.shown + "\n")) << text.out;
        EXPECT_TRUE(has(text.out, "  Rig/" + row.shown + "  off \u2192 on\n")) << text.out;
        EXPECT_EQ(controlBytesIn(text.out), "");
    }
}

// Nothing of a name reaches the terminal raw: not from the report, --list,
// a hint of close names, a name typed by the user or a refusal to write.
TEST(MarrowlinkSimOutput, ControlCharactersInNamesNeverReachTheTerminal) {
    SpellingScenes scenes;
    const std::string &scene = scenes.paths[0];
    TempFolder out;
    struct Run {
        const char *what;
        std::vector<std::string> args;
        int status;
        std::string expected;  // in standard output, or in standard error when the run fails
    };
    const Run runs[] = {
        {"the report", {"activate", scene, "--all-objects"}, 0, "  Rig/T\\x1b]0;owned\\x07  off \u2192 on\n"},
        {"--list", {"--list", scene}, 0, "Rig/Nul\\x00Cut"},
        {"a hint of close names",
         {"activate", scene, "--select", "T]0;owned"},
         2,
         "close names: 'Rig/T\\x1b]0;owned\\x07'"},
        {"a name typed with controls",
         {"activate", scene, "--select", "\x1b[2J\x1b[H"},
         2,
         "no item named '\\x1b[2J\\x1b[H' in the scene"},
        {"a refusal to write",
         {"rest", scene, "--select", "T\x1b]0;owned\x07", "--write", out / "out.lws"},
         6,
         "the rest position of bone 'Rig/T\\x1b]0;owned\\x07' cannot be written"},
        {"the rig check", {"check", scene}, 0, "Rig/T\\x1b]0;owned\\x07"},
    };
    for (const Run &row : runs) {
        SCOPED_TRACE(row.what);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(row.status == 0 ? run.out : run.err, row.expected)) << run.out << run.err;
        EXPECT_EQ(controlBytesIn(run.out), "") << run.out;
        EXPECT_EQ(controlBytesIn(run.err), "") << run.err;
    }
    // A NUL does not cut --list's row: the parent column follows the name.
    ToolRun list = tool({"--list", scene});
    EXPECT_TRUE(std::regex_search(list.out, std::regex("bone +Rig/Nul\\\\x00Cut +Rig +inactive"))) << list.out;
}

// ---- servers and version as JSON ----

TEST(MarrowlinkSimOutput, ListServersAndVersionPrintJsonWithItsSchemaVersion) {
    ToolRun run = tool({"--list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json list = parseDocument(run.out);
    EXPECT_TRUE(list["scene"]["file"].is_null());
    EXPECT_EQ(list["scene"]["nameEncoding"], "utf-8");
    ASSERT_EQ(list["items"].size(), 21u) << run.out;
    EXPECT_EQ(list["items"][0]["id"], "10000000");
    EXPECT_EQ(list["items"][0]["type"], "object");
    EXPECT_EQ(list["items"][0]["name"], "Body");
    EXPECT_TRUE(list["items"][0]["parent"].is_null());
    EXPECT_FALSE(list["items"][0].contains("bone"));
    const json *tip = nullptr;
    for (const json &item : list["items"])
        if (item["path"] == "Sword/Tip")
            tip = &item;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ((*tip)["id"], "40010001");
    EXPECT_EQ((*tip)["type"], "bone");
    EXPECT_EQ((*tip)["name"], "Tip");
    EXPECT_EQ((*tip)["bone"]["active"], true);
    EXPECT_EQ((*tip)["bone"]["weightMap"], "");
    EXPECT_EQ(list["selected"], json({"Body"}));

    run = tool({"--servers", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json servers = parseDocument(run.out);
    EXPECT_FALSE(servers.contains("items"));
    EXPECT_EQ(servers["module"]["version"], MARROWLINK_VERSION);
    EXPECT_EQ(servers["module"]["startupResult"], 4);
    ASSERT_EQ(servers["servers"].size(), 5u);
    EXPECT_EQ(servers["servers"][0], json({{"class", "LayoutGeneric"},
                                           {"name", "Ozrin_Marrowlink"},
                                           {"fullLabel", "Ozrin  Marrowlink"},
                                           {"shortLabel", "Marrowlink"}}));
    EXPECT_EQ(servers["servers"][4]["name"], "Ozrin_RestBones");

    run = tool({"--list", "--servers", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json both = parseJson(run.out);
    EXPECT_EQ(both["items"], list["items"]);
    EXPECT_EQ(both["servers"], servers["servers"]);

    run = tool({"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "marrowlink-sim " MARROWLINK_VERSION "\n")) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nmodule .*Marrowlink\\.p " MARROWLINK_VERSION " "))) << run.out;
    run = tool({"--version", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json versions = parseDocument(run.out);
    EXPECT_EQ(versions["tool"]["version"], MARROWLINK_VERSION);
    EXPECT_EQ(versions["module"]["version"], MARROWLINK_VERSION);
    // A module that cannot be loaded still leaves the tool's version.
    run = tool({"--version", "--json", "--module", "/nonexistent/Marrowlink.p"});
    EXPECT_EQ(run.status, 4);
    versions = parseJson(run.out);
    EXPECT_EQ(versions["tool"]["version"], MARROWLINK_VERSION);
    EXPECT_TRUE(has(versions["module"].value("error", ""), "cannot load the module")) << run.out;

    // The report and a refusal carry it too.
    parseDocument(tool({"activate", "--json"}).out);
    parseDocument(tool({"explode", "--json"}).out);
    parseDocument(tool({"check", "/dev/null", "--json"}).out);
}

// ---- the report ----

// On a large rig every bone can be refused: the message stays a line a
// person reads, and the JSON names every one.
TEST(MarrowlinkSimOutput, ARefusalNamesTheFirstFewBonesAndCountsTheRest) {
    TempFolder dir;
    std::vector<std::string> bones;
    for (int k = 0; k < 40; ++k)
        bones.push_back("B" + std::to_string(k));
    writeFile(dir / "keyed.lws", rigScene(bones, true));
    ToolRun run = tool({"rest", dir / "keyed.lws", "--all-objects", "--write", dir / "out.lws"});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char *named : {"'Rig/B0'", "'Rig/B1'", "'Rig/B2'"})
        EXPECT_TRUE(has(run.err, named)) << run.err;
    EXPECT_FALSE(has(run.err, "'Rig/B3'")) << run.err;
    EXPECT_TRUE(has(run.err,
                    "; and 37 more that cannot be written (--json lists every one); a key at the current "
                    "frame 5 on those channels lets the value be written"))
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.lws"));

    run = tool({"rest", dir / "keyed.lws", "--all-objects", "--write", dir / "out.lws", "--json"});
    EXPECT_EQ(run.status, 6);
    json report = parseJson(run.out);
    ASSERT_EQ(report["refused"].size(), 40u) << run.out;
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_TRUE(has(report["refused"][k].get<std::string>(), "'Rig/B" + std::to_string(k) + "' cannot be written"))
            << report["refused"][k];
}

// The column titles of the bones table, split where two spaces part them.
std::vector<std::string> boneColumns(const std::string &report) {
    std::size_t at = report.find("Bones in scope, before \u2192 after\n");
    if (at == std::string::npos)
        return {};
    at = report.find('\n', at) + 1;
    std::string header = report.substr(at, report.find('\n', at) - at);
    std::vector<std::string> titles;
    std::regex cell("\\S+( \\S+)*");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), cell); it != std::sregex_iterator(); ++it)
        titles.push_back(it->str());
    return titles;
}

TEST(MarrowlinkSimOutput, TheBonesTableShowsTheColumnsTheCommandTouches) {
    const struct {
        const char *command;
        std::vector<std::string> columns;
    } cases[] = {
        {"activate", {"bone", "active"}},
        {"deactivate", {"bone", "active"}},
        {"weightmap", {"bone", "weight map", "map only", "normalize"}},
        {"pivots", {"bone", "pivot rotation"}},
        {"rest", {"bone", "rest position / direction"}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.command);
        std::vector<std::string> args = {row.command, "--select", "Body"};
        if (row.command == std::string("pivots") || row.command == std::string("rest"))
            args.push_back("--yes");  // the two that ask
        ToolRun run = tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(boneColumns(run.out), row.columns) << run.out;
    }
    // A server named in full shows the same; another column that changed would show too.
    EXPECT_EQ(boneColumns(tool({"Ozrin_ActivateBones", "--select", "Body"}).out),
              (std::vector<std::string>{"bone", "active"}));
}

// Pivots and rest reach an object's bones through the hierarchy below the
// object: a bone that hangs below a light is in scope and gets no line, and
// the report says why; the commands that reach every bone of the object say
// nothing of it.
TEST(MarrowlinkSimOutput, ABoneTheCommandDoesNotReachIsNamedWithTheReason) {
    TempFolder dir;
    writeFile(dir / "lamp.lws",
              "LWSC\n3\n\nLoadObjectLayer 1 Body.lwo\nAddBone\nBoneName Hip\nBoneActive 0\nParentItem 10000000\n"
              "AddBone\nBoneName Lamp\nBoneActive 0\nParentItem 20000000\nAddLight\nLightName Sun\n");
    const std::string why =
        "no line was sent for it: it hangs below the light 'Sun', not below its object, and "
        "the command reaches an object's bones through the hierarchy below it";
    for (const char *command : {"pivots", "rest", "activate"}) {
        SCOPED_TRACE(command);
        bool reached = command == std::string("activate");
        ToolRun run = tool({command, dir / "lamp.lws", "--all-objects"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(has(run.out, "  Body/Lamp: " + why + "\n"), !reached) << run.out;
        nlohmann::json bones = parseJson(tool({command, dir / "lamp.lws", "--all-objects", "--json"}).out)["bones"];
        ASSERT_EQ(bones.size(), 2u);
        EXPECT_EQ(bones[0]["notReached"], nullptr);
        EXPECT_EQ(bones[1]["bone"], "Body/Lamp");
        EXPECT_EQ(bones[1]["inScope"], true);
        EXPECT_EQ(bones[1]["notReached"], reached ? nlohmann::json() : nlohmann::json(why));
    }
}

// The lines name items by run-time ID, the scene file by item number: the
// report shows both side by side and --select takes either.
TEST(MarrowlinkSimOutput, BothIdSpacesAreShownWhereBothMatterAndSelectTakesEither) {
    ToolRun run = tool({"deactivate", "--select", "Sword/Tip", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json report = parseJson(run.out);
    const json &first = report["lines"][0];
    ASSERT_TRUE(first.contains("runtimeId")) << first;
    std::string runtime = first["runtimeId"];
    EXPECT_EQ(first["line"], "SelectItem " + runtime);
    EXPECT_EQ(first["itemNumber"], "40010001");
    EXPECT_FALSE(report["lines"][1].contains("runtimeId"));  // BoneActive names no item
    EXPECT_EQ(report["bones"][0]["id"], "40010001");
    EXPECT_EQ(report["bones"][0]["runtimeId"], runtime);

    run = tool({"deactivate", "--select", "Sword/Tip"});
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n    1  SelectItem " + runtime + " +Sword/Tip  id:40010001\n")))
        << run.out;
    EXPECT_TRUE(has(run.out, "run-time ID")) << run.out;
    run = tool({"--list"});
    EXPECT_TRUE(std::regex_search(run.out, std::regex("id:40010001 +" + runtime + " +bone +Sword/Tip "))) << run.out;

    for (const std::string &selection : {runtime, "id:" + runtime, std::string("id:40010001")}) {
        SCOPED_TRACE(selection);
        run = tool({"deactivate", "--select", selection, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(parseJson(run.out)["selectionBefore"], json({"Sword/Tip"}));
    }
}

// ---- messages and help ----

struct Advice {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST(MarrowlinkSimOutput, MessagesSayWhatToDoNext) {
    TempFolder dir;
    // Two objects named Sword, each with a bone Grip: the path repeats too.
    writeFile(dir / "swords.lws",
              "LWSC\n3\n\nLoadObjectLayer 1 Sword.lwo\nAddBone\nBoneName Grip\n"
              "LoadObjectLayer 1 Sword.lwo\nAddBone\nBoneName Grip\n");
    std::string many = "LWSC\n3\n\nLoadObjectLayer 1 Crowd.lwo\n";
    for (int k = 0; k <= 4096; ++k)
        many += "AddBone\nBoneName B" + std::to_string(k) + "\n";
    writeFile(dir / "many.lws", many);
    // The X channel's second key cannot be read: its value is unknown, so the
    // one key left is not the whole channel.
    writeFile(dir / "badkey.lws",
              "LWSC\n3\n\nLoadObjectLayer 1 Arm.lwo\nAddBone\nBoneName Hand\nBoneMotion\n"
              "NumChannels 9\nChannel 0\n{ Envelope\n  2\n  Key 0.5 0 0 0 0 0 0 0 0\n"
              "  Key oops 1 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n");
    writeFile(dir / "rig.lws", rigScene({"Hand"}));
    const std::string out = dir / "out.lws";
    const Advice cases[] = {
        {"two commands",
         {"activate", "deactivate"},
         2,
         "'deactivate' is a command, and a run does one command: run marrowlink-sim once for 'activate' and once "
         "for 'deactivate'"},
        {"a second command among several scenes",
         {"activate", dir / "rig.lws", "deactivate", dir / "rig.lws"},
         2,
         "'deactivate' is a command, and a run does one command: run marrowlink-sim once for 'activate' and once "
         "for 'deactivate'"},
        {"a command with --list",
         {"activate", "--list"},
         2,
         "--list shows a scene's items and runs no command: leave out 'activate' to list, or leave out --list to run "
         "the command"},
        {"--write into a folder",
         {"activate", dir / "rig.lws", "--write", dir.path.string() + "/"},
         5,
         "'" + dir.path.string() +
             "/' is a folder, not a regular file: nothing written; --write takes the file to "
             "write, e.g. --write " +
             dir.path.string() + "/rig.lws"},
        {"a module file name that is not in this folder",
         {"activate", "--module", "Marrowlink.p"},
         4,
         "there is no file 'Marrowlink.p' in this folder: give the module's path"},
        {"a path that repeats",
         {"activate", dir / "swords.lws", "--select", "Sword/Grip"},
         2,
         "'Sword/Grip' names 2 items: 'Sword/Grip' (id:40000000), 'Sword/Grip' (id:40000001); their paths are the "
         "same too: select one by its id:"},
        {"a bone past 4,096 in an object",
         {"activate", dir / "many.lws"},
         3,
         "line 8197: this is bone 4,097 of object 'Crowd': an item number has room for 4,096 bones per "
         "object"},
        {"the scene before the command",
         {dir / "rig.lws", "activate"},
         2,
         "the command comes first: marrowlink-sim activate " + dir / "rig.lws"},
        {"a mistyped option", {"activate", "--selct", "Body"}, 2, "unknown option '--selct'; did you mean --select?"},
        {"another tool's name for an option",
         {"activate", dir / "rig.lws", "--dry-run"},
         2,
         "unknown option '--dry-run'; did you mean --diff?"},
        {"the start of two options",
         {"activate", "--all"},
         2,
         "'--all' is the start of --all-objects or --allow-missing-maps: write one in full"},
        {"an item's number without id:",
         {"deactivate", "--select", "40010001"},
         2,
         "no item named '40010001' in the scene; to select the item numbered 40010001, write id:40010001"},
        {"help on a word that is no command",
         {"help", "frobnicate"},
         2,
         "'frobnicate' is no command: help takes one of weightmap, activate, deactivate, pivots, rest, check"},
        {"an envelope key that cannot be read",
         {"rest", dir / "badkey.lws", "--select", "Hand", "--write", out},
         5,
         "the rest position of bone 'Arm/Hand' cannot be written: its X channel's key on line 13 cannot be read"},
    };
    for (const Advice &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args, "/dev/null", dir.path.string());
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
        EXPECT_FALSE(fs::exists(out));
        std::vector<std::string> args = row.args;
        args.push_back("--json");
        json refusal = parseJson(tool(args, "/dev/null", dir.path.string()).out);
        EXPECT_TRUE(has(refusal.value("error", "") + refusal.value("writeError", ""), row.message)) << refusal;
    }
    // The hint where paths differ still offers the path.
    writeFile(dir / "props.lws", twoPropsScene());
    ToolRun run = tool({"activate", dir / "props.lws", "--select", "Grip"});
    EXPECT_TRUE(has(run.err, "select one by its path Object/Bone or its id:")) << run.err;
    // A module named without ./ is the file in this folder.
    fs::path built = fs::path(MARROWLINK_SIM_TOOL).parent_path().parent_path();
    run = tool({"activate", "--module", "Marrowlink.p", "--json"}, "/dev/null", built.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parseJson(run.out)["module"], "Marrowlink.p");
}

// "COMMAND --help" and "help COMMAND" print that command's help, short
// enough to read, whose examples run as printed from a folder laid out like
// the repository's; "help" alone is the whole help.
TEST(MarrowlinkSimOutput, EachCommandHasItsOwnHelpWhoseExamplesRun) {
    REQUIRE_SCENES();
    ToolRun whole = tool({"--help"});
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(tool({"help"}).out, whole.out);
    TempFolder repository;
    fs::create_directories(repository.path / "tests");
    fs::create_directory_symlink(scenesDir(), repository.path / "tests/scenes");
    std::string tools = fs::path(MARROWLINK_SIM_TOOL).parent_path().string();
    for (const std::string command : {"weightmap", "activate", "deactivate", "pivots", "rest", "check"}) {
        SCOPED_TRACE(command);
        ToolRun own = tool({command, "--help"});
        ASSERT_EQ(own.status, 0) << own.err;
        EXPECT_EQ(tool({"help", command}).out, own.out);
        EXPECT_TRUE(has(own.out, "Usage: marrowlink-sim " + command + " ")) << own.out;
        EXPECT_FALSE(has(own.out, "Exit status:")) << own.out;
        EXPECT_LT(std::count(own.out.begin(), own.out.end(), '\n'), 50) << own.out;
        std::istringstream lines(own.out.substr(own.out.find("Examples (from the repository's folder):")));
        std::string line;
        int examples = 0;
        while (std::getline(lines, line)) {
            if (line.compare(0, 17, "  marrowlink-sim ") != 0)
                continue;
            SCOPED_TRACE(line);
            ++examples;
            std::string run = "cd '" + repository.path.string() + "' && PATH='" + tools + "':\"$PATH\" && " +
                              line.substr(2) + " > /dev/null";
            EXPECT_EQ(std::system(run.c_str()), 0);
        }
        EXPECT_GT(examples, 0);
    }
    // A server name stands for its command.
    EXPECT_EQ(tool({"help", "Ozrin_RestBones"}).out, tool({"rest", "--help"}).out);
}

// "Adjust Bone Settings" gates the form's other two boxes: without it, --only
// and --normalize leave the bones as they are, and the run says so in the
// report and on standard error.
TEST(MarrowlinkSimOutput, FormBoxesWithoutAdjustAreSaidToChangeNothing) {
    json plain = parseJson(tool({"weightmap", "--select", "Body", "--json"}).out);
    const std::vector<std::string> boxes[] = {{"--only"}, {"--normalize"}, {"--only", "--normalize"}};
    for (const std::vector<std::string> &given : boxes) {
        std::vector<std::string> args = {"weightmap", "--select", "Body"};
        args.insert(args.end(), given.begin(), given.end());
        SCOPED_TRACE(given.back());
        ToolRun run = tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string said = "changed nothing: \"Adjust Bone Settings\" gates the form's other two boxes";
        EXPECT_TRUE(has(run.err, said)) << run.err;
        EXPECT_TRUE(has(run.out, "Note        " + given.front())) << run.out;
        args.push_back("--json");
        json report = parseJson(tool(args).out);
        EXPECT_EQ(report["bones"], plain["bones"]);
        const json &notes = report["scene"]["notes"];
        ASSERT_TRUE(notes.is_array()) << report;
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const json &note) {
            return has(note.get<std::string>(), said);
        })) << report["notes"];
    }
    ToolRun adjusted = tool({"weightmap", "--select", "Body", "--adjust", "--only"});
    EXPECT_FALSE(has(adjusted.err + adjusted.out, "gates")) << adjusted.err;
}

// A rest that records the values a bone already holds changes no bone, as the
// file that is left as it was says.
TEST(MarrowlinkSimOutput, ARestOfValuesAlreadyRecordedChangesNoBone) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rested = dir / "rested.lws";
    ToolRun first = tool(
        {"rest", scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws", "--select", "WeightTest", "--write", rested});
    ASSERT_EQ(first.status, 0) << first.err;
    ToolRun again = tool({"rest", rested, "--select", "WeightTest", "--in-place", "--quiet"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.out, ", 0 bones changed, left unchanged")) << again.out;
    EXPECT_EQ(parseJson(tool({"rest", rested, "--select", "WeightTest", "--json"}).out)["bonesChanged"], 0);
}

// ---- --list and JSON ----

// --list takes several scenes as the commands do: each scene's items under
// its name, or a JSON array of one document a scene.
TEST(MarrowlinkSimOutput, ListTakesSeveralScenes) {
    TempFolder dir;
    writeFile(dir / "a.lws", rigScene({"Alpha"}));
    writeFile(dir / "b.lws", rigScene({"Beta"}));
    const std::string a = dir / "a.lws", b = dir / "b.lws";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--list", a, b}, std::vector<std::string>{"--list", "--tree", a, b}}) {
        SCOPED_TRACE(args[1]);
        ToolRun run = tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::size_t first = run.out.find("Scene       " + a), second = run.out.find("Scene       " + b);
        ASSERT_NE(first, std::string::npos) << run.out;
        ASSERT_NE(second, std::string::npos) << run.out;
        EXPECT_LT(run.out.find("Alpha"), second) << run.out;
        EXPECT_GT(run.out.find("Beta"), second) << run.out;
    }
    json lists = parseJson(tool({"--list", a, b, "--json"}).out);
    ASSERT_TRUE(lists.is_array()) << lists;
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_TRUE(has(lists[0]["items"].dump(), "Alpha"));
    EXPECT_TRUE(has(lists[1]["items"].dump(), "Beta"));
    // A scene that cannot be read is said, and the others still listed.
    ToolRun missing = tool({"--list", dir / "none.lws", b});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(has(missing.out, "Beta")) << missing.out;
}

// The JSON is written as it is made, a row at a time: whatever the report
// holds, the text is what a dump of the whole document prints, to the byte:
// nested objects and arrays indented to their depth, "[]" for an empty list,
// null fields, names that are not UTF-8, and every field a report only has
// sometimes.
TEST(MarrowlinkSimOutput, JsonWrittenAsItIsMadeIsTheWholeDocumentsDump) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::vector<std::string> bones = {"\xC9paule", "B\xF4\x90\x80\x80", "T\x1b]0;owned\x07"};
    writeFile(dir / "keyed.lws", rigScene(bones, true));  // Windows-1252 names, rests that cannot be written
    writeFile(dir / "plain.lws", rigScene(bones));
    const std::string keyed = dir / "keyed.lws", plain = dir / "plain.lws";
    const std::string rig = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    const std::vector<std::string> runs[] = {
        // a line's item numbers, the form, the weight-map guard, a file written
        {"weightmap", rig, "--all-objects", "--adjust", "--write", dir / "weighted.lws", "--json"},
        // questions answered, no line naming an item, the diff
        {"pivots", plain, "--all-objects", "--yes", "--diff", "--json"},
        // a write refused: every value that could not be written, the error
        {"rest", keyed, "--all-objects", "--yes", "--write", dir / "rested.lws", "--json"},
        // no selection: no line, no bone, an error message
        {"activate", plain, "--json"},
        // a line the host rejects, and why
        {"activate", plain, "--all-objects", "--module", MARROWLINK_RESULT_MODULE, "--json"},
        // several scenes, one not there
        {"activate", plain, dir / "none.lws", keyed, "--all-objects", "--json"},
        {"--list", "--servers", keyed, "--json"},
    };
    std::set<std::string> fields;
    auto collect = [&](const auto &self, const json &value) -> void {
        if (value.is_object())
            for (auto it = value.begin(); it != value.end(); ++it) {
                fields.insert(it.key());
                self(self, it.value());
            }
        else if (value.is_array())
            for (const json &entry : value)
                self(self, entry);
    };
    for (const std::vector<std::string> &args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ToolRun run = tool(args);
        auto whole = nlohmann::ordered_json::parse(run.out, nullptr, false);
        ASSERT_FALSE(whole.is_discarded()) << run.out;
        EXPECT_EQ(whole.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", run.out);
        collect(collect, parseJson(run.out));
    }
    for (const char *field : {"itemNumber", "runtimeId", "why", "answer", "weightMapGuard", "writeError", "refused",
                              "diff", "error", "form", "servers"})
        EXPECT_EQ(fields.count(field), 1u) << field;
}

// ---- the README's examples ----

// The batch examples of the README and of every document in docs/, run as
// printed from a folder laid out like the repository: every scene in a copy
// of the bundled ones, then a rest, then the documents' examples in turn.
TEST(MarrowlinkSimOutput, TheReadmeBatchExamplesRunAsPrinted) {
    REQUIRE_SCENES();
    std::vector<fs::path> documents;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(MARROWLINK_SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back(entry.path());
    std::sort(documents.begin(), documents.end());
    documents.insert(documents.begin(), fs::path(MARROWLINK_SOURCE_DIR) / "README.md");
    std::string script;
    std::regex block("```sh\n([^`]*build/native/tools/marrowlink-sim[^`]*)```");
    for (const fs::path &document : documents) {
        std::string text = readFile(document);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it)
            script += (*it)[1].str();
    }
    ASSERT_TRUE(has(script, "for scene in")) << script;
    TempFolder repo;
    fs::create_directories(repo.path / "tests");
    fs::create_directory_symlink(scenesDir(), repo.path / "tests/scenes");
    fs::create_directories(repo.path / "build/native/tools");
    fs::create_symlink(MARROWLINK_SIM_TOOL, repo.path / "build/native/tools/marrowlink-sim");
    writeFile(repo / "examples.sh", "set -euo pipefail\n" + script);
    ToolRun run = tool({"--list"});  // the tool is there; now the script, through bash
    ASSERT_EQ(run.status, 0);
    pid_t child;
    std::string outPath = repo / "examples.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, repo.path.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string bash = "/bin/bash", file = "examples.sh";
    char *argv[] = {bash.data(), file.data(), nullptr};
    ASSERT_EQ(posix_spawn(&child, "/bin/bash", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    std::string output = readFile(outPath);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_FALSE(has(output, "failed:")) << output;
    for (const char *scene : bundledScenes) {
        std::string name = fs::path(scene).stem().string();
        SCOPED_TRACE(name);
        json report = parseJson(readFile(repo.path / "work" / (name + ".json")));
        EXPECT_EQ(report["result"], 0);
        EXPECT_FALSE(report["written"].is_null());
    }
    EXPECT_TRUE(fs::exists(repo.path / "work/WeightTest-rested.lws"));
    EXPECT_EQ(readFile(repo.path / "activated.lws").substr(0, 5), "LWSC\n");
}

}  // namespace
