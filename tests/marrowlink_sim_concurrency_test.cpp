// marrowlink-sim, run as a person or a script runs it, under races and
// faults: two runs on one scene at once, a signal in the middle of a write,
// and the memory running out after the scene is written. Runs are stopped at
// the moment that matters by MARROWLINK_TEST_STOP_BEFORE_REPLACE (the run
// stops itself just before it replaces that scene) and made to run out of
// memory by MARROWLINK_TEST_REPORT_OUT_OF_MEMORY.
#include "marrowlink_sim_support.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include "formats/lws_scene.h"

namespace {

std::string sampleRig() { return readFile(scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws"); }

// Starts the tool and returns at once: standard output to the file out,
// standard error beside it (out + ".err"), every signal acting by default.
pid_t startTool(const std::vector<std::string> &args, const std::string &out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    ToolArguments arguments(args);
    pid_t child = -1;
    if (posix_spawn(&child, MARROWLINK_SIM_TOOL, &actions, &attributes, arguments.argv.data(), environ) != 0)
        child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for the child to stop or end; true when it stopped.
bool stopped(pid_t child, int &wstatus) {
    return ::waitpid(child, &wstatus, WUNTRACED) == child && WIFSTOPPED(wstatus);
}

// Starts weightmap --in-place on the rig, stopped by the tool itself just
// before it replaces the scene; the process, or -1 when it did not stop there
// (wstatus then says how it ended).
pid_t weightmapStoppedBeforeReplace(const std::string &rig, const std::string &out, int &wstatus) {
    ::setenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE", rig.c_str(), 1);
    pid_t run = startTool({"weightmap", rig, "--all-objects", "--in-place"}, out);
    ::unsetenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE");
    return run > 0 && stopped(run, wstatus) ? run : -1;
}

// Lets a stopped child go on and returns its exit status.
int finish(pid_t child) {
    int wstatus = 0;
    ::kill(child, SIGCONT);
    ::waitpid(child, &wstatus, 0);
    return exitStatusOf(wstatus);
}

// Runs the tool to its end with at most limit bytes of address space
// (ulimit -v), standard output and error as tool() gives them.
ToolRun toolWithin(const std::vector<std::string> &args, rlim_t limit, const std::string &logs) {
    ToolArguments arguments(args);
    std::string out = logs + "/limited.out", err = logs + "/limited.err";
    ToolRun run;
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit space = {limit, limit};
        int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || error < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0 ||
            ::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(126);
        ::execve(MARROWLINK_SIM_TOOL, arguments.argv.data(), environ);
        ::_exit(127);
    }
    int wstatus = 0;
    if (child > 0 && ::waitpid(child, &wstatus, 0) == child)
        run.status = exitStatusOf(wstatus);
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

std::vector<std::string> entries(const TempFolder &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// True when every bone of the scene file has the change of the command:
// weightmap names its map after it, deactivate turns it off.
bool everyBone(const std::string &path, const std::string &command) {
    LwsScene scene;
    std::string error;
    if (!loadLwsFile(path, scene, error))
        return false;
    int bones = 0;
    for (const LwsItem &bone : scene.items) {
        if (bone.type != lwsBone)
            continue;
        ++bones;
        if (command == "weightmap" ? bone.weightMapName != bone.name : bone.active)
            return false;
    }
    return bones > 0;
}

// Two runs rewrite one scene at once: whichever gets there first, the scene
// ends with both changes and both say so. The first run to reach its
// replacement is held there a moment, so that the other has read the scene
// by then unless something makes it wait; then each goes on in turn.
TEST(MarrowlinkSimConcurrency, TwoRunsInPlaceOnOneSceneKeepBothChanges) {
    REQUIRE_SCENES();
    TempFolder dir, logs;
    const std::string rig = dir / "rig.lws";
    ::setenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE", rig.c_str(), 1);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(rig, sampleRig());
        pid_t runs[2] = {startTool({"weightmap", rig, "--all-objects", "--in-place"}, logs / "weightmap.out"),
                         startTool({"deactivate", rig, "--all-objects", "--in-place"}, logs / "deactivate.out")};
        ASSERT_GT(runs[0], 0);
        ASSERT_GT(runs[1], 0);
        int wstatus = 0, status[2] = {-1, -1};
        pid_t first = ::waitpid(-1, &wstatus, WUNTRACED);
        int one = first == runs[0] ? 0 : 1;
        if (WIFSTOPPED(wstatus)) {
            ::usleep(20000);
            status[one] = finish(first);
        } else {
            status[one] = exitStatusOf(wstatus);
        }
        status[1 - one] = stopped(runs[1 - one], wstatus) ? finish(runs[1 - one]) : exitStatusOf(wstatus);
        EXPECT_EQ(status[0], 0) << readFile(logs / "weightmap.out.err");
        EXPECT_EQ(status[1], 0) << readFile(logs / "deactivate.out.err");
        EXPECT_TRUE(everyBone(rig, "weightmap")) << "the weight maps are lost";
        EXPECT_TRUE(everyBone(rig, "deactivate")) << "the deactivation is lost";
        EXPECT_EQ(entries(dir), std::vector<std::string>{"rig.lws"});
        if (HasFailure())
            break;
    }
    ::unsetenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE");
}

// Another program, one that takes no lock, saves the scene at the last
// moment before the run replaces it, by a rename (as editors save) or by
// writing to the file: the run sees it, puts the file back and says so (5);
// the other program's save is the scene.
TEST(MarrowlinkSimConcurrency, ASaveByAnotherProgramJustBeforeTheReplacementIsKept) {
    REQUIRE_SCENES();
    const std::string original = sampleRig(), saved = original + "; saved by another program\n";
    struct Case {
        const char *name;
        bool rename;
    };
    for (const Case &row : {Case{"saved by a rename", true}, Case{"written to the file", false}}) {
        SCOPED_TRACE(row.name);
        TempFolder dir, logs;
        const std::string rig = dir / "rig.lws";
        writeFile(rig, original);
        int wstatus = 0;
        pid_t run = weightmapStoppedBeforeReplace(rig, logs / "run.out", wstatus);
        ASSERT_GT(run, 0) << exitStatusOf(wstatus) << readFile(logs / "run.out.err");
        if (row.rename) {
            writeFile(logs / "saved.lws", saved);
            fs::rename(logs / "saved.lws", rig);
        } else {
            std::ofstream(rig, std::ios::binary | std::ios::app) << "; saved by another program\n";
        }
        EXPECT_EQ(finish(run), 5);
        EXPECT_TRUE(has(readFile(logs / "run.out.err"), "while the command ran: nothing written"))
            << readFile(logs / "run.out.err");
        EXPECT_TRUE(readFile(rig) == saved) << "the save is lost";
        EXPECT_EQ(entries(dir), std::vector<std::string>{"rig.lws"});
    }
}

// A signal that ends the process, sent while the new scene waits beside the
// old one: the process ends by that signal, no file is left beside the scene
// (neither the new scene nor the lock) and the scene is as it was.
TEST(MarrowlinkSimConcurrency, EverySignalThatEndsARunLeavesNoFileBesideTheScene) {
    REQUIRE_SCENES();
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT, SIGXFSZ and SIGXCPU dump core by default
    TempFolder logs;
    const std::string original = sampleRig();
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                           SIGUSR2, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN};
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder dir;
        const std::string rig = dir / "rig.lws";
        writeFile(rig, original);
        int wstatus = 0;
        pid_t run = weightmapStoppedBeforeReplace(rig, logs / "run.out", wstatus);
        ASSERT_GT(run, 0) << exitStatusOf(wstatus) << readFile(logs / "run.out.err");
        EXPECT_GT(entries(dir).size(), 1u);  // the new scene is there beside the old one
        ::kill(run, signal);
        ::kill(run, SIGCONT);
        ASSERT_EQ(::waitpid(run, &wstatus, 0), run);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal) << exitStatusOf(wstatus);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"rig.lws"});
        EXPECT_TRUE(readFile(rig) == original) << "the scene changed";
    }
}

// A run over three scenes, its report going to a file, is interrupted while
// it writes the second: the first scene's summary line is in the file, the
// first scene written, the others as they were.
TEST(MarrowlinkSimConcurrency, AnInterruptedRunOverSeveralScenesKeepsTheLinesOfTheScenesDone) {
    REQUIRE_SCENES();
    TempFolder dir, logs;
    const std::string original = sampleRig();
    for (const char *name : {"a.lws", "b.lws", "c.lws"})
        writeFile(dir / name, original);
    ::setenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE", (dir / "b.lws").c_str(), 1);
    pid_t run = startTool({"weightmap", dir / "a.lws", dir / "b.lws", dir / "c.lws", "--all-objects", "--in-place"},
                          logs / "run.out");
    ::unsetenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE");
    ASSERT_GT(run, 0);
    int wstatus = 0;
    ASSERT_TRUE(stopped(run, wstatus)) << exitStatusOf(wstatus) << readFile(logs / "run.out.err");
    ::kill(run, SIGINT);
    ::kill(run, SIGCONT);
    ASSERT_EQ(::waitpid(run, &wstatus, 0), run);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGINT) << exitStatusOf(wstatus);
    std::string report = readFile(logs / "run.out");
    EXPECT_TRUE(has(report, (dir / "a.lws") + ": done, ")) << report;
    EXPECT_FALSE(has(report, "b.lws")) << report;
    EXPECT_TRUE(everyBone(dir / "a.lws", "weightmap"));
    EXPECT_TRUE(readFile(dir / "b.lws") == original);
    EXPECT_TRUE(readFile(dir / "c.lws") == original);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.lws", "b.lws", "c.lws"}));
}

// The memory runs out making the report after the scene is written: the
// status and the message say that the scene was written and the report is
// lost, never that the scene could not be read; JSON stays one document.
TEST(MarrowlinkSimConcurrency, MemoryRunningOutAfterTheWriteSaysTheSceneWasWritten) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string a = dir / "a.lws", b = dir / "b.lws";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> scenes;
        bool json;
    };
    const Case cases[] = {
        {"one scene, JSON", {"weightmap", a, "--all-objects", "--in-place", "--json"}, {a}, true},
        {"two scenes, JSON", {"weightmap", a, b, "--all-objects", "--in-place", "--json"}, {a, b}, true},
        {"two scenes, summary lines", {"weightmap", a, b, "--all-objects", "--in-place"}, {a, b}, false},
        {"one scene, text", {"weightmap", a, "--all-objects", "--in-place"}, {a}, false},
    };
    ::setenv("MARROWLINK_TEST_REPORT_OUT_OF_MEMORY", "1", 1);
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        writeFile(a, sampleRig());
        writeFile(b, sampleRig());
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, 7) << run.err;
        for (const std::string &scene : row.scenes) {
            EXPECT_TRUE(everyBone(scene, "weightmap"));
            EXPECT_TRUE(has(run.err, scene + " written; then the memory ran out and the report is lost")) << run.err;
        }
        EXPECT_FALSE(has(run.err, "too large")) << run.err;
        if (row.json) {
            EXPECT_EQ(parseJson(run.out)["exitStatus"], 7) << run.out;
        }
    }
    ::unsetenv("MARROWLINK_TEST_REPORT_OUT_OF_MEMORY");
}

// The same with a real limit on memory, from too little to read the scene to
// enough for everything: whatever the limit, the status tells what happened
// to the scene (3: not read and untouched; 7: written, the report lost; 0:
// written and reported), the JSON is one document, and the process never
// ends in an abort.
TEST(MarrowlinkSimConcurrency, UnderAnyMemoryLimitTheStatusSaysWhetherTheSceneWasWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
    // 10 objects of 1,000 bones: a 1.2 MB scene whose JSON report is far larger.
    std::string original = "LWSC\n3\n\n";
    for (int object = 0; object < 10; ++object) {
        original += "LoadObjectLayer 1 Body" + std::to_string(object) + ".lwo\n";
        for (int bone = 0; bone < 1000; ++bone)
            original += "AddBone\nBoneName B" + std::to_string(bone) +
                        "\nBoneActive 1\nBoneRestPosition 0 0 0\nBoneRestDirection 0 0 0\nBoneRestLength 1\n"
                        "ParentItem 1000000" +
                        std::to_string(object) + "\n";
    }
    TempFolder dir, logs;
    const std::string rig = dir / "rig.lws";
    for (rlim_t megabytes = 36; megabytes <= 120; megabytes += 12) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        writeFile(rig, original);
        ToolRun run = toolWithin({"weightmap", rig, "--all-objects", "--in-place", "--json"}, megabytes << 20,
                                 logs.path.string());
        bool written = readFile(rig) != original;
        if (run.status == 3)
            EXPECT_FALSE(written) << "status 3 says the scene was not read, but it was written";
        else if (run.status == 0 || run.status == 7)
            EXPECT_TRUE(written && everyBone(rig, "weightmap"));
        else
            ADD_FAILURE() << "status " << run.status << "\n" << run.err;
        nlohmann::json report = parseJson(run.out);
        EXPECT_EQ(report["exitStatus"], run.status);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"rig.lws"});
    }
}

}  // namespace
