// marrowlink-sim, run by a script: every way a run can fail exits with a
// status of its own and its reason on standard error, so that
// `marrowlink-sim ... || echo failed` fires; a user's own "no" is no failure.
#include "marrowlink_sim_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "formats/lws_scene.h"

namespace {

// Runs the tool with its standard output on outPath (or closed, for an empty
// path) and, when given, a limit on its address space.
ToolRun toolWith(const std::vector<std::string> &args, const std::string &outPath, rlim_t addressSpace = 0) {
    static int counter = 0;
    std::string errPath = (fs::temp_directory_path() / ("marrowlink_sim_status_" + std::to_string(::getpid()) + "_" +
                                                        std::to_string(++counter) + ".err"))
                              .string();
    ToolArguments arguments(args);
    ToolRun run;
    pid_t child = ::fork();
    if (child == 0) {
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        if (outPath.empty()) {
            ::close(1);
        } else {
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
        }
        if (addressSpace != 0) {
            rlimit limit = {addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(MARROWLINK_SIM_TOOL, arguments.argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    run.status = exitStatusOf(wstatus);
    run.err = readFile(errPath);
    fs::remove(errPath);
    return run;
}

// A small rig: object Arm with bones Upper and Lower, a light, a camera.
std::string armScene() {
    return "LWSC\n3\n\nLoadObjectLayer 1 Arm.lwo\nAddBone\nBoneName Upper\nBoneActive 1\nBoneRestLength 0.5\n"
           "ParentItem 10000000\nAddBone\nBoneName Lower\nBoneActive 0\nBoneRestLength 0.5\nParentItem 40000000\n"
           "AddLight\nLightName Sun\nAddCamera\nCameraName Cam\n";
}

struct StatusCase {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string message;  // on standard error
};

TEST(MarrowlinkSimStatus, EachFailureHasItsOwnStatusAndItsReasonOnStandardError) {
    TempFolder dir;
    writeFile(dir / "arm.lws", armScene());
    writeFile(dir / "garbage.lws",
              "LWSC\n3\n\nLoadObjectLayer 1 Arm.lwo\n\x01\x02\x7f binary\nhello world\n"
              "AddBone\nBoneName Upper\n");
    fs::create_directories(dir / "folder.lws");
    {
        // Larger than the tool reads, without taking the disk space.
        std::ofstream big(dir / "big.lws", std::ios::binary);
        big << "LWSC\n3\n";
    }
    fs::resize_file(dir / "big.lws", (std::uintmax_t{1} << 30) + 1);
    const std::string arm = dir / "arm.lws";
    const StatusCase cases[] = {
        {"the module refuses a light as the selection",
         {"activate", "--select", "Key Light"},
         6,
         "the module refused the command: Activate Bones Error: At least one object or bone must be selected"},
        {"the module refuses in a scene file, where nothing is written",
         {"weightmap", arm, "--select", "Sun", "--write", dir / "out.lws"},
         6,
         "the module refused the command: "},
        {"the command returns a result other than 0",
         {"activate", "--module", MARROWLINK_RESULT_MODULE},
         6,
         "the command returned result 3"},
        {"an empty scene argument", {"weightmap", ""}, 2, "a scene file name is empty (argument 2)"},
        {"an empty scene argument after a scene", {"weightmap", arm, ""}, 2, "a scene file name is empty (argument 3)"},
        {"an empty scene to list", {"--list", ""}, 2, "a scene file name is empty (argument 1)"},
        {"a folder",
         {"activate", dir / "folder.lws"},
         3,
         "'" + (dir / "folder.lws") + "' is a folder, not a scene file"},
        {"a device that never ends", {"activate", "/dev/zero"}, 3, "'/dev/zero' is a device, not a scene file"},
        {"a file larger than the tool reads",
         {"activate", dir / "big.lws"},
         3,
         "is larger than 1 GiB, the most this tool reads: not read"},
        {"lines that are no statement, with --strict",
         {"activate", dir / "garbage.lws", "--strict"},
         3,
         "line 5 is not a statement (2 lines skipped); --strict reads no scene with lines skipped"},
        {"--tree without --list", {"activate", "--tree"}, 2, "--tree draws the scene for --list"},
    };
    for (const StatusCase &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, "marrowlink-sim: " + row.message) || has(run.err, row.message)) << run.err;
        EXPECT_FALSE(fs::exists(dir / "out.lws"));
        std::vector<std::string> args = row.args;
        args.push_back("--json");
        nlohmann::json document = parseJson(tool(args).out);
        EXPECT_EQ(document["exitStatus"], row.status) << document.dump(2);
        EXPECT_TRUE(has(document.value("error", ""), row.message)) << document.dump(2);
    }
    EXPECT_EQ(readFile(arm), armScene());
}

TEST(MarrowlinkSimStatus, TheUsersOwnNoOrCancelIsNoFailure) {
    const std::vector<std::string> cases[] = {
        {"pivots", "--select", "Body", "--no"},
        {"rest", "--select", "Body/Hips", "--no"},
        {"weightmap", "--select", "Body", "--cancel"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        ToolRun run = tool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> json = args;
        json.push_back("--json");
        nlohmann::json document = parseJson(tool(json).out);
        EXPECT_EQ(document["exitStatus"], 0);
        EXPECT_EQ(document["result"], 0);
        EXPECT_EQ(document["bonesChanged"], 0);
        EXPECT_FALSE(document.contains("error"));
    }
}

TEST(MarrowlinkSimStatus, ARefusalIsReportedWholeAndWritesNothing) {
    TempFolder dir;
    writeFile(dir / "arm.lws", armScene());
    ToolRun run = tool({"activate", dir / "arm.lws", "--select", "Sun", "--in-place", "--json"});
    EXPECT_EQ(run.status, 6) << run.err;
    nlohmann::json report = parseJson(run.out);
    EXPECT_EQ(report["result"], 0);
    ASSERT_EQ(report["messages"].size(), 1u) << report.dump(2);
    EXPECT_EQ(report["messages"][0]["kind"], "error");
    EXPECT_EQ(report["lines"], nlohmann::json::array());
    EXPECT_TRUE(report["written"].is_null());
    EXPECT_EQ(report["selectionAfter"], nlohmann::json({"Sun"}));
    EXPECT_EQ(readFile(dir / "arm.lws"), armScene());
    EXPECT_EQ(dir.files(), 1u);
}

// Standard output on a full disk or closed: the report is lost, and the run
// says so, whatever it did otherwise.
TEST(MarrowlinkSimStatus, StandardOutputThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"a report on a full disk", {"activate", "--select", "Body"}, "/dev/full", 7},
        {"JSON on a full disk", {"activate", "--select", "Body", "--json"}, "/dev/full", 7},
        {"the help on a full disk", {"--help"}, "/dev/full", 7},
        {"a report on a closed descriptor", {"activate", "--select", "Body"}, "", 7},
        {"a refusal's JSON on a full disk: the higher status", {"activate", "--frobnicate", "--json"}, "/dev/full", 7},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = toolWith(row.args, row.out);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, "marrowlink-sim: standard output cannot be written")) << run.err;
        EXPECT_TRUE(has(run.err, "the report is lost")) << run.err;
    }
}

// The help lists every exit status, and its examples run as printed from a
// folder laid out like the repository's (they write their outputs there),
// with the built tool first on the PATH.
TEST(MarrowlinkSimStatus, TheHelpListsEveryStatusAndItsExamplesRun) {
    REQUIRE_SCENES();
    ToolRun help = tool({"--help"});
    ASSERT_EQ(help.status, 0);
    for (int status = 0; status <= 8; ++status)
        EXPECT_TRUE(has(help.out, "\n  " + std::to_string(status) + "  ")) << status;
    TempFolder repository;
    fs::create_directories(repository.path / "tests");
    fs::create_directory_symlink(scenesDir(), repository.path / "tests/scenes");
    std::string tools = fs::path(MARROWLINK_SIM_TOOL).parent_path().string();
    std::istringstream lines(help.out.substr(help.out.find("Examples (from the repository's folder):")));
    std::string line;
    int examples = 0;
    while (std::getline(lines, line)) {
        if (line.compare(0, 17, "  marrowlink-sim ") != 0 && line.compare(0, 6, "  for ") != 0)
            continue;
        SCOPED_TRACE(line);
        ++examples;
        std::string command = "cd '" + repository.path.string() + "' && PATH='" + tools + "':\"$PATH\" && " +
                              line.substr(2) + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_GT(examples, 1);
}

// A stream is read only as far as it can be a scene, and no input ends the
// tool with an abort: memory that runs out is a scene too large, exit 3.
TEST(MarrowlinkSimStatus, EndlessOrHugeInputEndsWithAMessageNeverAnAbort) {
    TempFolder dir;
    std::string fifo = dir / "zeros.lws";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        std::vector<char> zeros(65536, 0);
        while (fd >= 0 && ::write(fd, zeros.data(), zeros.size()) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    });
    ToolRun run = tool({"activate", fifo});
    // Should the tool not have opened the pipe, the writer still waits for a reader.
    int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (unblock >= 0)
        ::close(unblock);
    writer.join();
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(has(run.err, fifo + ": not a LightWave scene: the first line is not \"LWSC\"")) << run.err;

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and AddressSanitizer's shadow memory do not go together";
#else
    // 200 objects of 1,000 bones: ten megabytes of file, more memory than the
    // limit lets the tool have. The tool's run takes about 205 MiB of address
    // space (its libraries and the memory it keeps aside included), 175 of
    // them once the scene is read: the smaller limit stops it while the scene
    // is read, the larger one after.
    std::string scene = "LWSC\n3\n\n";
    for (int object = 0; object < 200; ++object) {
        scene += "LoadObjectLayer 1 Part" + std::to_string(object) + ".lwo\n";
        for (int bone = 0; bone < 1000; ++bone)
            scene += "AddBone\nBoneName B" + std::to_string(bone) + "\nBoneActive 1\nBoneRestLength 1\n";
    }
    writeFile(dir / "large.lws", scene);
    for (rlim_t limit : {rlim_t{128} << 20, rlim_t{190} << 20}) {
        SCOPED_TRACE(std::to_string(limit >> 20) + " MiB of address space");
        run = toolWith({"activate", dir / "large.lws", "--all-objects", "--in-place"}, dir / "out.txt", limit);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_TRUE(has(run.err, "the scene is too large for the memory available")) << run.err;
        EXPECT_EQ(readFile(dir / "large.lws"), scene);
    }
#endif
}

// A valid header and then lines that are no statement: the reader skips
// them, and the report says how many.
TEST(MarrowlinkSimStatus, SkippedLinesAreCountedInTheReportAndTheJson) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::string garbage =
        "LWSC\n3\n\n#!junk\n{not a block\nLoadObjectLayer 1 Arm.lwo\n  \x01\x02\nAddBone\n"
        "BoneName Upper\nno keyword here\n// a comment is fine\nBoneActive 0\n";
    writeFile(dir / "garbage.lws", garbage);
    ToolRun run = tool({"activate", dir / "garbage.lws", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json report = parseJson(run.out);
    EXPECT_EQ(report["scene"]["skippedLines"], 4);
    EXPECT_EQ(report["scene"]["firstSkippedLine"], 4);
    EXPECT_EQ(report["scene"]["bones"], 1);
    run = tool({"activate", dir / "garbage.lws"});
    EXPECT_TRUE(has(run.out, "\nSkipped     4 lines that are not statements (the first: line 4)\n")) << run.out;
    // --strict: no run and no write.
    run = tool({"activate", dir / "garbage.lws", "--strict", "--in-place"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(dir / "garbage.lws"), garbage);
    // Real scenes have none.
    for (const char *scene : bundledScenes) {
        SCOPED_TRACE(scene);
        run = tool({"activate", scenesDir() + "/" + scene, "--strict", "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(parseJson(run.out)["scene"]["skippedLines"], 0);
    }
}

}  // namespace
