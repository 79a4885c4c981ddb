// marrowlink-sim, run as a person or a script runs it: the built tool as a
// child process with the built module, its standard output and error and exit
// status, and folders for the files it writes. Shared by the tool's tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene_files.h"
#include "temp_folder.h"

extern char **environ;

namespace fs = std::filesystem;

inline void writeFile(const fs::path &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// The tool's argument vector: the program, then args; argv points into all,
// so the record is neither copied nor moved.
struct ToolArguments {
    std::vector<std::string> all;
    std::vector<char *> argv;
    explicit ToolArguments(const std::vector<std::string> &args) : all{MARROWLINK_SIM_TOOL} {
        all.insert(all.end(), args.begin(), args.end());
        for (std::string &arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
    }
    ToolArguments(const ToolArguments &) = delete;
    ToolArguments &operator=(const ToolArguments &) = delete;
};

// A child's exit status as the shell reports it: 128 + the signal that ended it.
inline int exitStatusOf(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// Runs the tool with these arguments, standard input read from the file
// input (or empty), in the folder cwd when given; stdout and stderr go
// through files so that neither pipe can fill up.
inline ToolRun tool(const std::vector<std::string> &args, const std::string &input = "/dev/null",
                    const std::string &cwd = "") {
    static int counter = 0;
    fs::path base = fs::temp_directory_path() /
                    ("marrowlink_sim_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::string outPath = base.string() + ".out", errPath = base.string() + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    ToolArguments arguments(args);
    ToolRun run;
    pid_t child;
    if (posix_spawn(&child, MARROWLINK_SIM_TOOL, &actions, nullptr, arguments.argv.data(), environ) == 0) {
        int wstatus = 0;
        waitpid(child, &wstatus, 0);
        run.status = exitStatusOf(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A run the tool must refuse: its arguments, exit status and a part of its message.
struct BadRun {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

inline const char *const bundledScenes[] = {
    "lightwave3D-MCP/WeightTest_rig.lws", "assimp/move_x.lws",          "assimp/move_x_oldformat_6.lws",
    "assimp/move_x_oldformat_56.lws",     "assimp/QuickDraw v.2.2.lws", "blender-import-lwo/colors0.lws",
    "java3d-examples/ballcone.lws",
};
inline const char *const commands[] = {"weightmap", "activate", "deactivate", "pivots", "rest"};

// The tool's JSON, parsed; a failed test (and a null document) when it is
// not JSON.
inline nlohmann::json parseJson(const std::string &text) {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << "not JSON:\n" << text;
    return document.is_discarded() ? nlohmann::json() : document;
}

// Scene files written for the cases the bundled ones lack: names that repeat,
// a pose between keys.
inline std::string twoPropsScene() {
    return "LWSC\n3\n\nCurrentFrame 5\nLoadObjectLayer 1 Sword.lwo\nAddBone\nBoneName Grip\nBoneActive 0\n"
           "ParentItem 10000000\nLoadObjectLayer 1 Lantern.lwo\nAddBone\nBoneName Grip\nBoneActive 0\n"
           "BoneMotion\nNumChannels 9\nChannel 0\n{ Envelope\n  2\n  Key 0 0 0 0 0 0 0 0 0\n"
           "  Key 1 1 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\nParentItem 10000001\nAddLight\nLightName Light\n";
}
