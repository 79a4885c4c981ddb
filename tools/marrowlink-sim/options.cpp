// marrowlink-sim's command line through getopt_long, and its help text.
//
// Index: the help text; names and the form's boxes; the content folder; the
// long options (their codes and table, misspelt options); the checks of the
// whole line; parseOptions.
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "command_help.h"
#include "edit_distance.h"
#include "file_status.h"
#include "scene_arguments.h"
#include "servers.h"

// ---- the help text ----

const char *const helpText = R"(marrowlink-sim: run a command of the built Marrowlink module on a scene, in the
Layout simulator, and show what it did.

Usage:
  marrowlink-sim COMMAND [SCENE.lws ...] [options]
  marrowlink-sim check SCENE.lws... [--content DIR] [--json | --quiet]
                                              every bone against its mesh's weight maps
  marrowlink-sim --list [--tree] [SCENE.lws ...]
                                              each scene's items, as the simulator holds them
  marrowlink-sim COMMAND --help, marrowlink-sim help COMMAND
                                              that command's options and examples
  marrowlink-sim --servers                    the module's server table
  marrowlink-sim --version                    the tool's and the module's versions

The module (build/<preset>/Marrowlink.p; marrowlink-sim.exe: the Marrowlink.p
beside it) is loaded the way Layout loads it:
the library is opened, `_mod_descrip` is looked up, its startup function is
called and its server table walked; the command runs through its activation
function with the simulator's services. None of the module's code is linked
into this tool.

COMMAND is a short name or a server name of the module:
  weightmap   Ozrin_Marrowlink        weight-map name := bone name (options form)
  activate    Ozrin_ActivateBones     switch the bones on
  deactivate  Ozrin_DeactivateBones   switch the bones off
  pivots      Ozrin_RecordBonePivots  record the bones' pivot rotations (asks first)
  rest        Ozrin_RestBones         record the bones' rest positions (asks first)

check reads the scenes ("-": standard input, within the bounds of SCENE.lws
below) and the object files they load, and needs no module:
for every bone, its weight-map name and whether the layer its object loads has
a weight map (WGHT) of that name; bones with weight-map-only on whose map is
missing (they deform nothing); the maps no bone names; objects whose file was
not found. One table per object, objects with problems first; --quiet gives
one line a scene instead. Each scene with a problem says so on standard error.

SCENE.lws is a LightWave scene file, LWSC version 1, 2, 3, 4, 5 or 8, of at
most 1 GiB; "-" reads the scene from standard input. Without one the bundled
sample rig is used: a body with bone chains, a sword held by a hand bone, a
lantern parented to a light, two lights and a camera. An empty name is an
error, not the sample rig.

A folder given as SCENE.lws stands for every .lws file below it, in the order
of their paths (one without any is an error, exit 3). On Windows, where the
command interpreters pass *.lws on as typed, the tool expands * and ? in scene
names itself, sorted; a pattern that matches nothing is an error (exit 3).

Several scenes: the command runs on each in turn, as if Layout had loaded each
one alone (a new simulator, and the module loaded afresh, so the options form
starts unticked). Each scene gets one summary line, and the run exits with the
highest exit status of its scenes; --json gives one document with an entry
per scene. --write and the pictures take one scene.

Selection (what is selected when the command starts):
  -s, --select NAME    select an item; repeat for several, first selected first.
                       NAME is an item's name, "Object/Bone" for a bone whose
                       name repeats, "object:2" for layer 2 of a file the scene
                       loads several layers of (the object's plain name and
                       "object/Bone" still do where they name one item),
                       id:NNNNNNNN (the item's number in the
                       scene file, as --list and JSON show it) or the run-time
                       ID the report's command lines name the item by
  --all-objects        select every object, in scene order
                       Without either: the scene's current object (CurrentObject),
                       or its first object; the sample rig selects Body.

Answers (the simulator plays the user):
  --yes, --no          the answer to the confirmation of pivots and rest (default
                       --yes); the other commands ask none and refuse them
  The options form of weightmap (the other commands refuse these):
  --adjust, --only, --normalize
                       tick "Adjust Bone Settings", "Use Weight Map Only",
                       "Weight Normalization" on the options form, then confirm it
  --cancel             dismiss the options form instead of confirming it
  --about              press the form's About button before answering
  --about-png FILE     save the About panel as a PNG picture
  --form-png FILE      save the options form as a PNG picture

Output:
  --json               the same report as JSON, for scripts (with --list,
                       --servers and --version too); "schemaVersion" first
  --quiet              one summary line per scene instead of the report
  (default)            the command lines sent (numbered), the messages shown, the
                       result code, the bones in scope before -> after (the
                       settings the command touches) and the selection after;
                       with several scenes, the summary lines
  --list --tree        the scene's hierarchy as an indented tree: objects, their
                       bones, items parented to bones, lights and cameras, each
                       bone with its flags and weight-map name

Reading:
  --strict             refuse a scene (exit 3) with lines the reader skips: lines
                       outside blocks and plug-in data that are no statement.
                       Without it the report counts them ("Skipped")

Names: a scene whose names are all UTF-8 is read as UTF-8, any other as
Windows-1252; both outputs show names in UTF-8. The text report shows a
control character as \xHH and a backslash as \\. --select takes a name as the
text report shows it, as JSON gives it, or as the bytes in the scene file.

Batch (offline) use:
  --write OUT.lws      save the scene with the command's changes; every line the
                       command did not change is copied byte for byte. Rest and
                       pivot values are written only where the bone's pose at the
                       scene's current frame is given exactly by its channels (a
                       key at that frame, or one key); otherwise nothing is written.
                       "--write -" writes the scene to standard output, and the
                       report then goes to standard error
  --in-place           write the changes back into each SCENE.lws itself; if the
                       file changes while the command runs, nothing is written.
                       Runs on one scene take turns (a lock beside it)
  --diff               print the unified diff of what --write would change in the
                       scene file (its own lines, as bytes; headers as GNU diff
                       writes them, so `patch -p0` and `git apply -p0` apply it),
                       and write nothing; no output when nothing would change.
                       A weightmap diff the weight-map guard would refuse as a
                       write is refused the same way (exit 6, no diff)
  --force              replace an output file that is read-only (no write
                       permission); without it such a file is refused (exit 5)

  How files are written (the scene and the pictures alike): each goes to a
  temporary file in its target's folder, which then replaces the target by a
  rename, so an interrupted run (Ctrl-C included) leaves the old file whole and
  no temporary file. A symbolic link is written through to the file it names
  and stays a link; the file keeps its mode (and, for root, its owner and
  group). A target that is not a regular file, or has several hard links, is
  refused. A file that already holds the result is left alone ("Unchanged").
  No output may be the scene read (except with --in-place) or another output;
  "--write -" refuses a standard output redirected to the scene read.
  All outputs are made in full before any replaces its target: when one cannot
  be made, none is written.

  --allow-missing-maps write a weightmap run that points bones at weight maps their
                       meshes do not have; without it such a write is refused.
                       (weightmap on a scene file reads the scene's object files and
                       reports, for the bones it changed, which now name a missing map)

Object files (check, and weightmap on a scene file):
  --content DIR        LightWave's content directory: the scene's object paths are
                       looked for there first. Then (and without it) beside the
                       scene and in each folder above it, nearest first, so a scene
                       in Scenes/Characters finds Objects/Hero.lwo two folders up;
                       check says which folder served. A C:path is tried by its
                       tails under the same folders; \ and / both separate folders.
                       An object file not found is reported once, with every path
                       tried. DIR must be a folder that is there (else exit 2).
  An object file is read only when it is a regular file of at most 1 GiB: a
  larger one, a folder, a device, a FIFO or a socket is refused before it is
  read, and a file the system cannot read is reported with its reason; either
  is that object's problem (its bones go unchecked), and the run goes on.

Other:
  --module PATH        load another build of the module
  --version            the tool's version and the loaded module's
  -h, --help           this text; after a command (or as "help COMMAND"), that
                       command's options and examples

Exit status:
  0  the command ran and the module accepted it (every write asked for is done);
     a confirmation answered --no or a form dismissed with --cancel is still 0
  1  an unexpected error inside the tool
  2  bad options (one the command does not take), unknown command, a selection
     not in the scene, an empty scene name, or an output that is the scene read
     (standard output redirected onto it included) or another output
  3  the scene cannot be read: not there, a folder or device, not a scene, larger
     than 1 GiB (refused before it is read) or than the memory available, or
     lines skipped with --strict
  4  the module cannot be loaded, or has no such server
  5  an output cannot be written, or is read-only and --force is not given:
     nothing was written (in the rare case of a rename refused after others
     were done, the message and the report list exactly the files written)
  6  refused, nothing written: the module refused the command (it showed an
     error, such as the selection message, or returned a result other than 0),
     or the write (or its --diff) would point bones at weight maps their meshes
     do not have, or needs a statement the scene's version lacks (weight-map
     settings or a pivot rotation in an LWSC 1 or 2 scene), or a rest or pivot
     value whose pose at the current frame no key gives
  7  the report is lost: standard output cannot be written (a full disk), or the
     memory ran out making it; what was written stands (named on standard error)
  8  check found a problem
  With several scenes: the highest of the scenes' statuses.
  Every status but 0 comes with its reason on standard error.

Examples (from the repository's folder):
  marrowlink-sim activate --select Body
  marrowlink-sim rest --select Body/Hips --select Body/Spine --yes
  marrowlink-sim --list --tree
  marrowlink-sim weightmap tests/scenes/lightwave3D-MCP/WeightTest_rig.lws --all-objects --diff
  marrowlink-sim deactivate tests/scenes/*/*.lws --all-objects --quiet
  marrowlink-sim rest tests/scenes/lightwave3D-MCP/WeightTest_rig.lws --select WeightTest --write rested.lws
  for f in tests/scenes/*/*.lws; do marrowlink-sim weightmap "$f" --all-objects --write "${f##*/}"; done
  marrowlink-sim activate - --all-objects --write - < tests/scenes/lightwave3D-MCP/WeightTest_rig.lws > activated.lws
  marrowlink-sim check tests/scenes/*/*.lws --content tests/scenes --json
)";

// ---- names and the form's boxes ----

std::string lower(std::string text) {
    // Lowercases byte by byte, each byte passed through unsigned char first, because std::tolower
    // is undefined for negative values and scene or option text may hold bytes at or above 0x80.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Returns a warning when --only or --normalize was given without --adjust, or "" when there is
// nothing to say. For example, --only alone gives "--only changed nothing: ... so --only takes
// effect only with --adjust", and both boxes together switch the verb to "take".
std::string ungatedFormOptions(const Options &options) {
    // No warning when the gating box is ticked, or when neither gated box was asked for.
    if (options.adjust || (!options.only && !options.normalize))
        return "";
    // Names exactly the gated options that were given, so the message repeats what the user typed.
    std::string given = options.only && options.normalize ? "--only and --normalize"
                        : options.only                    ? "--only"
                                                          : "--normalize";
    // The verb agrees with the subject: two options "take", one option "takes".
    return given + " changed nothing: \"Adjust Bone Settings\" gates the form's other two boxes, so " + given +
           (options.only && options.normalize ? " take" : " takes") + " effect only with --adjust";
}

// True for a name factsOfCommand knows, and for "check" in any case. "check" is tested on its own
// because it runs without the module and has no server facts here.
bool isCommandName(const std::string &text) { return factsOfCommand(text) != nullptr || lower(text) == "check"; }

// ---- the content folder ----

namespace {

// True when statusOfPath can stat the path, whatever kind of file it is, folder included. The
// checks below use it so that a scene file really named like a command, such as "rest", is still
// read as a scene.
bool fileExists(const std::string &path) {
    FileStatus status;
    return statusOfPath(path, status);
}

// --content names a folder that is there: a misspelt one would leave every
// object file unfound and the weight-map guard with nothing to judge.
std::string contentProblem(const std::string &folder) {
    // An empty folder name means --content was not given, which is no problem.
    FileStatus status;
    if (folder.empty())
        return "";
    // The path cannot be stat'ed at all, so it is reported as missing.
    if (!statusOfPath(folder, status))
        return "--content " + folder + ": no such folder";
    // The path exists but is a file or another kind of entry, not a folder.
    if (!status.folder)
        return "--content " + folder + " is not a folder: it takes LightWave's content directory";
    return "";
}

// ---- the long options ----

// Option codes past any character, so that getopt_long's optopt tells a long
// option that was given a value it takes none of from an unknown short one.
enum : int {
    // The two options with short forms keep their characters, so getopt_long returns the same code
    // for -s and --select and for -h and --help. Every long-only option is numbered from 256 up in
    // this order, and the '?' case in parseOptions compares optopt with optionAllObjects to tell
    // them apart.
    optionSelect = 's',
    optionHelp = 'h',
    optionAllObjects = 256,
    optionYes,
    optionNo,
    optionAdjust,
    optionOnly,
    optionNormalize,
    optionCancel,
    optionAbout,
    optionAboutPng,
    optionFormPng,
    optionWrite,
    optionInPlace,
    optionJson,
    optionModule,
    optionList,
    optionServers,
    optionQuiet,
    optionStrict,
    optionDiff,
    optionTree,
    optionVersion,
    optionContent,
    optionAllowMissingMaps,
    optionForce,
};

// Every flag pointer is null, so getopt_long returns each row's val as the code. The all-null row
// ends the table; the loops in unknownOption stop at it, and parseOptions reads
// longOptions[index].name for the rows getopt_long matched.
constexpr option longOptions[] = {
    {"select", required_argument, nullptr, optionSelect},
    {"all-objects", no_argument, nullptr, optionAllObjects},
    {"yes", no_argument, nullptr, optionYes},
    {"no", no_argument, nullptr, optionNo},
    {"adjust", no_argument, nullptr, optionAdjust},
    {"only", no_argument, nullptr, optionOnly},
    {"normalize", no_argument, nullptr, optionNormalize},
    {"cancel", no_argument, nullptr, optionCancel},
    {"about", no_argument, nullptr, optionAbout},
    {"about-png", required_argument, nullptr, optionAboutPng},
    {"form-png", required_argument, nullptr, optionFormPng},
    {"write", required_argument, nullptr, optionWrite},
    {"in-place", no_argument, nullptr, optionInPlace},
    {"json", no_argument, nullptr, optionJson},
    {"module", required_argument, nullptr, optionModule},
    {"help", no_argument, nullptr, optionHelp},
    {"list", no_argument, nullptr, optionList},
    {"servers", no_argument, nullptr, optionServers},
    {"quiet", no_argument, nullptr, optionQuiet},
    {"strict", no_argument, nullptr, optionStrict},
    {"diff", no_argument, nullptr, optionDiff},
    {"tree", no_argument, nullptr, optionTree},
    {"version", no_argument, nullptr, optionVersion},
    {"content", required_argument, nullptr, optionContent},
    {"allow-missing-maps", no_argument, nullptr, optionAllowMissingMaps},
    {"force", no_argument, nullptr, optionForce},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it, without any "=value".
std::string typedName(const char *argument) {
    // A null argument gives "". "--write=out.lws" gives "--write", while "-s" and "--json" come
    // back unchanged.
    std::string name = argument != nullptr ? argument : "";
    std::size_t equals = name.find('=');
    return equals == std::string::npos ? name : name.substr(0, equals);
}

// What to say of an option getopt_long does not take: the candidates of an
// ambiguous prefix, the option a near spelling or a like-minded name means.
std::string unknownOption(const std::string &typed) {
    // The plain message, used whenever no better hint is found.
    std::string text = "unknown option '" + typed + "'";
    // Short options and anything under three characters, such as "-x", get no suggestion, since
    // the hints below only search long names.
    if (typed.size() < 3 || typed.compare(0, 2, "--") != 0)
        return text;
    // Drops the leading "--" and any "=value", so "--al=1" is searched as "al".
    std::string name = typedName(typed.c_str()).substr(2);
    std::vector<std::string> prefixed;
    // Collects every long option that starts with the typed name. For "al", this collects
    // --all-objects and --allow-missing-maps.
    for (const option *o = longOptions; o->name != nullptr; ++o)
        if (std::string(o->name).compare(0, name.size(), name) == 0)
            prefixed.push_back(std::string("--") + o->name);
    // More than one candidate means the prefix is ambiguous, and the message lists them all, for
    // example "'--al' is the start of --all-objects or --allow-missing-maps: write one in full".
    // With one or no candidate, the search moves on to the hints below.
    if (prefixed.size() > 1) {
        std::string list;
        // Joins the names as "a, b or c": nothing before the first name, " or " before the last,
        // and ", " before the rest.
        for (std::size_t k = 0; k < prefixed.size(); ++k)
            list += (k == 0 ? "" : k + 1 == prefixed.size() ? " or " : ", ") + prefixed[k];
        return "'" + typedName(typed.c_str()) + "' is the start of " + list + ": write one in full";
    }
    // Names other tools give what marrowlink-sim calls otherwise.
    static const std::pair<const char *, const char *> alike[] = {
        {"dry-run", "diff"}, {"dryrun", "diff"},      {"output", "write"},
        {"out", "write"},    {"inplace", "in-place"}, {"selection", "select"},
    };
    // The names are compared in lowercase, so "--Output" also gets "did you mean --write?".
    for (const auto &[other, meant] : alike)
        if (lower(name) == other)
            return text + "; did you mean --" + meant + "?";
    // Finds the closest long name by editDistance, with a cut-off that grows with the typed
    // length.
    std::string best;
    // The bound is exclusive: for a name of up to 8 characters it is max(2, n/3) + 1 = 3, so only
    // distances of 0 to 2 qualify; for a 9-character name it is 4. Beyond the bound, nothing is
    // suggested.
    std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
    for (const option *o = longOptions; o->name != nullptr; ++o) {
        std::size_t distance = editDistance(name, o->name);
        // The comparison is strict, so on a tie the option earlier in longOptions wins. Each
        // accepted match also lowers the bound for the rows after it.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = o->name;
        }
    }
    // With no option close enough, the plain "unknown option" message stands.
    return best.empty() ? text : text + "; did you mean --" + best + "?";
}

// ---- the checks of the whole line ----

// The checks of the whole line, once every argument is read.
bool checkCombination(const std::vector<std::string> &positional, Options &options, Failure &failure) {
    // Records an exitUsage failure with a pointer to --help, and returns false so that each check
    // can end with "return usage(...)".
    auto usage = [&](const std::string &message) {
        failure = {exitUsage, message + " (see --help)"};
        return false;
    };
    // "help COMMAND" and "COMMAND --help": that command's help alone.
    if (!positional.empty() && lower(positional[0]) == "help") {
        // Setting help here also makes the early return below skip every other check.
        options.help = true;
        if (positional.size() > 1)
            options.helpCommand = positional[1];
    } else if (options.help && !positional.empty() && isCommandName(positional[0])) {
        options.helpCommand = positional[0];
    }
    // commandHelp returns "" for a name it has no text for, and that is reported as no command,
    // before help can return true.
    if (!options.helpCommand.empty() && commandHelp(options.helpCommand).empty())
        return usage("'" + options.helpCommand +
                     "' is no command: help takes one of weightmap, activate, deactivate, pivots, rest, check");
    // Help and --version end the checks at this point, so any other arguments given with them are
    // not judged.
    if (options.help || options.version)
        return true;
    // An empty argument is a mistake in a script (an unset variable), not a
    // request for the bundled rig.
    bool listing = options.listItems || options.listServers;
    for (std::size_t k = listing ? 0 : 1; k < positional.size(); ++k)
        if (positional[k].empty())
            return usage("a scene file name is empty (argument " + std::to_string(k + 1) +
                         "); without one the bundled sample rig is used");
    // --tree only changes how --list draws a scene.
    if (options.tree && !options.listItems)
        return usage("--tree draws the scene for --list");
    // Listing runs no command, so what follows checks that nothing meant for a command run was
    // given.
    if (listing) {
        const char *option = options.listItems ? "--list" : "--servers";
        // A first argument that names a command and no existing file was most likely meant as a
        // command. The message tells the user to drop one of the two, rather than failing to open
        // a scene of that name.
        if (!positional.empty() && isCommandName(positional[0]) && !fileExists(positional[0]))
            return usage(std::string(option) + " shows " +
                         (options.listItems ? "a scene's items" : "the module's servers") +
                         " and runs no command: leave out '" + positional[0] + "' to list, or leave out " + option +
                         " to run the command");
        // --servers accepts at most one positional argument, the scene that --list may use.
        if (positional.size() > 1 && options.listServers)
            return usage("--servers takes at most a scene file (with --list)");
        // What only a command run takes would be dropped without a word.
        const std::pair<bool, const char *> commandOnly[] = {
            {!options.selections.empty(), "--select"},
            {options.allObjects, "--all-objects"},
            {options.answer >= 0, options.answer == 1 ? "--yes" : "--no"},
            {!options.formOptions.empty(), options.formOptions.empty() ? "" : options.formOptions.front().c_str()},
            {!options.writePath.empty(), "--write"},
            {options.inPlace, "--in-place"},
            {options.diff, "--diff"},
            {options.quiet, "--quiet"},
            {options.force, "--force"},
            {options.allowMissingMaps, "--allow-missing-maps"},
            {!options.contentDir.empty(), "--content"},
        };
        for (const auto &[given, name] : commandOnly)
            if (given)
                return usage(std::string(option) + " runs no command, so " + name + " does not apply");
        // Only --list expands folders and patterns; --servers keeps its arguments as they were
        // typed.
        options.scenePaths = positional;
        if (options.listItems && !expandSceneArguments(options.scenePaths, failure))
            return false;
        // Counted after expansion: a second "-" would find standard input already used up.
        if (std::count(options.scenePaths.begin(), options.scenePaths.end(), "-") > 1)
            return usage("standard input (\"-\") can be read once a run");
        // The first scene doubles as the single scene for the code that reads only scenePath.
        if (!options.scenePaths.empty())
            options.scenePath = options.scenePaths.front();
        return true;
    }
    // With no listing and no positional argument, there is no command to run.
    if (positional.empty())
        return usage("no command given: one of weightmap, activate, deactivate, pivots, rest, check");
    // "check" is matched in any case and stored in lowercase. Every argument after it is a scene
    // to check.
    if (lower(positional[0]) == "check") {
        options.command = "check";
        options.checkScenes.assign(positional.begin() + 1, positional.end());
        if (options.checkScenes.empty())
            return usage("check needs at least one scene file");
        // Refuses every option that check does not use. Only --content, --json and --quiet (and
        // help and version, handled earlier) pass.
        if (options.inPlace || !options.writePath.empty() || !options.selections.empty() || options.allObjects ||
            options.allowMissingMaps || !options.formOptions.empty() || options.answer >= 0 ||
            !options.modulePath.empty() || options.strict || options.diff || options.force)
            return usage("check reads scenes and object files only: it takes --content, --json and --quiet");
        // --quiet shortens the text report, and --json prints none, so the two together are
        // refused.
        if (options.quiet && options.json)
            return usage("--quiet shortens the text report; --json prints none");
        if (std::count(options.checkScenes.begin(), options.checkScenes.end(), "-") > 1)
            return usage("standard input (\"-\") can be read once a run");
        // The content folder must exist and be a folder before any scene is read.
        if (std::string problem = contentProblem(options.contentDir); !problem.empty())
            return usage(problem);
        // Folders and patterns are expanded last. expandSceneArguments fills in failure itself
        // when it returns false.
        return expandSceneArguments(options.checkScenes, failure);
    }
    // A second command where a scene goes, wherever it stands among the
    // scenes: say so, rather than that no such file opens.
    for (std::size_t k = 1; k < positional.size(); ++k)
        if (isCommandName(positional[k]) && !fileExists(positional[k]) && !isCommandName(positional[0]))
            return usage("the command comes first: marrowlink-sim " + positional[k] + " " + positional[0] +
                         (positional.size() > 2 ? " ..." : ""));
        else if (isCommandName(positional[k]) && !fileExists(positional[k]))
            return usage("'" + positional[k] + "' is a command, and a run does one command: run marrowlink-sim " +
                         "once for '" + positional[0] + "' and once for '" + positional[k] + "'");
    // The command is kept as typed. An unknown name is not refused here: factsOfCommand returns
    // null for it, and the checks below that need its facts treat it as having none.
    options.command = positional[0];
    options.scenePaths.assign(positional.begin() + 1, positional.end());
    // Expanded before the checks below, so a folder that holds several scenes counts as several
    // scenes for --write and the pictures.
    if (!expandSceneArguments(options.scenePaths, failure))
        return false;
    if (!options.scenePaths.empty())
        options.scenePath = options.scenePaths.front();
    // --write names a single output file, so it cannot take several scenes; --in-place writes each
    // scene back to its own file.
    if (options.severalScenes() && !options.writePath.empty())
        return usage("--write saves one scene; with several scenes use --in-place or one run per scene");
    if (options.severalScenes() && (!options.formPng.empty() || !options.aboutPng.empty()))
        return usage(std::string(!options.formPng.empty() ? "--form-png" : "--about-png") +
                     " saves one picture; with several scenes give one scene a run");
    // --diff only prints, so any option that writes a file conflicts with it.
    if (options.diff &&
        (options.inPlace || !options.writePath.empty() || !options.formPng.empty() || !options.aboutPng.empty()))
        return usage("--diff writes nothing, so it goes with none of --write, --in-place, --form-png, --about-png");
    // scenePath is empty only when no scene was given, which means the bundled rig, and the rig
    // has no file to diff against.
    if (options.diff && options.scenePath.empty())
        return usage("--diff needs a scene file; the bundled sample rig has none");
    // --quiet conflicts with --json and with --diff. The message names --json first when both are
    // given.
    if (options.quiet && (options.json || options.diff))
        return usage(std::string("--quiet shortens the text report; ") + (options.json ? "--json" : "--diff") +
                     " prints none");
    // An explicit selection and --all-objects would contradict each other.
    if (options.allObjects && !options.selections.empty())
        return usage("--all-objects and --select together");
    if (options.inPlace && !options.writePath.empty())
        return usage("--write and --in-place together");
    // --write and --in-place need a scene file, and with no scene argument the bundled rig has
    // none to take its lines from.
    if ((options.inPlace || !options.writePath.empty()) && options.scenePath.empty())
        return usage(std::string(options.inPlace ? "--in-place" : "--write") +
                     " needs a scene file; the bundled sample rig has none");
    // Counted after expansion; one "-" at most, because standard input can be read only once.
    auto fromStandardInput = std::count(options.scenePaths.begin(), options.scenePaths.end(), "-");
    if (fromStandardInput > 1)
        return usage("standard input (\"-\") can be read once a run");
    // Standard input has no file to write back into.
    if (options.inPlace && fromStandardInput > 0)
        return usage("--in-place needs a scene file; standard input cannot be written back (use --write)");
    // facts is null for a name the module table does not know; each use below checks for null.
    const ServerFacts *facts = factsOfCommand(options.command);
    // Form options, the two picture paths included, are refused unless the command's facts say it
    // shows a form. The message names the first form option given.
    if (!options.formOptions.empty() && (facts == nullptr || !facts->form))
        return usage(options.formOptions.front() + " answers the options form of weightmap (Ozrin_Marrowlink) only");
    // Only a guarded command has the weight-map guard, which --allow-missing-maps and --content
    // apply to.
    bool weightMap = facts != nullptr && facts->guarded;
    bool asks = facts != nullptr && facts->asks;
    // For a known command that asks no question, --yes or --no is refused. Unknown names are
    // skipped here, so they are not reported as commands that ask nothing.
    if (options.answer >= 0 && !asks && isCommandName(options.command))
        return usage(std::string(options.answer == 1 ? "--yes" : "--no") +
                     " answers the confirmation of pivots and rest; " + options.command + " asks none");
    // --force only matters when a file is replaced, so it needs something to write: a scene target
    // or one of the two pictures.
    if (options.force && options.target().empty() && options.formPng.empty() && options.aboutPng.empty())
        return usage("--force replaces a read-only file: it goes with --write, --in-place, --form-png or --about-png");
    // --allow-missing-maps needs a guarded command and a run that writes a scene or prints a diff,
    // since those are the cases the guard judges.
    if (options.allowMissingMaps && (!weightMap || (options.target().empty() && !options.diff)))
        return usage(
            "--allow-missing-maps lets a weightmap run with --write, --in-place or --diff through its "
            "weight-map guard");
    // Outside check, only a guarded command on a real scene file reads object files, so only that
    // run can use --content.
    if (!options.contentDir.empty() && (!weightMap || options.scenePath.empty()))
        return usage("--content tells check and weightmap on a scene file where the object files are");
    // Run for command runs too, so a misspelt folder is caught before the module is loaded.
    if (std::string problem = contentProblem(options.contentDir); !problem.empty())
        return usage(problem);
    // A dismissed form passes its boxes to nobody. --about is not refused here, since it presses a
    // button before the answer.
    if (options.cancel && (options.adjust || options.only || options.normalize))
        return usage("--cancel dismisses the form, so --adjust, --only and --normalize would not reach the module");
    return true;
}

}  // namespace

// ---- parseOptions ----

bool parseOptions(int argc, char **argv, Options &options, Failure &failure) {
    // Non-option arguments, kept in the order they appear on the line.
    std::vector<std::string> positional;
    // The first usage error wins: later ones do not overwrite failure. The loop still runs to the
    // end of the line, and failed then stops checkCombination from running.
    bool failed = false;
    auto usage = [&](const std::string &message) {
        if (!failed)
            failure = {exitUsage, message + " (see --help)"};
        failed = true;
    };
    // "-" first: arguments that are no option come back in their place, as 1;
    // ":" next: a missing value comes back as ':'.
    opterr = 0;
    // With GNU getopt, an optind of 0 makes getopt_long start over from scratch, so parseOptions
    // can be called more than once in one process.
    optind = 0;
    for (;;) {
        // getopt_long sets index only when it matched a long option; the form cases below rely on
        // it, because those options have no short form.
        int index = -1;
        int code = getopt_long(argc, argv, "-:s:h", longOptions, &index);
        // -1 comes at the end of the line or at "--". Any arguments after "--" are collected once
        // the loop ends.
        if (code == -1)
            break;
        // The argument that held the option: a value given as the next
        // argument has moved optind past both.
        bool valueApart = code != 1 && optarg != nullptr && optind >= 2 && optarg == argv[optind - 1];
        const char *typed = argv[valueApart ? optind - 2 : optind - 1];
        switch (code) {
        // With the leading "-" in the option string, each non-option argument comes back here in
        // its place, so scenes may be given before or after options.
        case 1: positional.push_back(optarg); continue;
        // Reported by the typed name, so "--write" at the end of the line gives "--write needs a
        // value".
        case ':': usage(typedName(typed) + " needs a value"); continue;
        case '?':
            // For a long option given a value it takes none of, getopt_long sets optopt to that
            // option's code. "--json=yes" is therefore "--json takes no value", while an unknown
            // option leaves optopt below 256 and gets the hints. "--help=x" also falls to the
            // hints, because its code is a character.
            if (optopt >= optionAllObjects)
                usage(typedName(typed) + " takes no value");
            else
                usage(unknownOption(typed));
            continue;
        default: break;
        }
        // The option's name as typed, for the value messages below.
        std::string name = typedName(typed);
        // An option that takes a value refuses an empty one, as in "--write=" or "--write ''", and
        // leaves the field it fills untouched.
        auto value = [&](std::string &into) {
            if (optarg == nullptr || *optarg == '\0')
                usage(name + " needs a value");
            else
                into = optarg;
        };
        switch (code) {
        // Each --select adds to the list in the order given; the first one is selected first.
        case optionSelect: {
            std::string selection;
            value(selection);
            options.selections.push_back(selection);
            break;
        }
        case optionAllObjects: options.allObjects = true; break;
        // answer stays below 0 until --yes or --no is seen. Repeating the same answer is accepted;
        // the opposite answer is an error.
        case optionYes:
        case optionNo: {
            int answer = code == optionYes ? 1 : 0;
            if (options.answer >= 0 && options.answer != answer)
                usage("--yes and --no together");
            options.answer = answer;
            break;
        }
        case optionAdjust:
        case optionOnly:
        case optionNormalize:
        case optionCancel:
        // Points at the one flag this code sets, so the five box and button options share a single
        // path.
        case optionAbout: {
            bool &into = code == optionAdjust      ? options.adjust
                         : code == optionOnly      ? options.only
                         : code == optionNormalize ? options.normalize
                         : code == optionCancel    ? options.cancel
                                                   : options.about;
            into = true;
            // The full long name goes into formOptions whichever prefix was typed, so later
            // messages say "--adjust" even for "--adj".
            options.formOptions.push_back(std::string("--") + longOptions[index].name);
            break;
        }
        // The picture paths count as form options too, so they are refused for commands without a
        // form and named when a listing run is refused.
        case optionAboutPng:
        case optionFormPng:
            value(code == optionAboutPng ? options.aboutPng : options.formPng);
            options.formOptions.push_back(std::string("--") + longOptions[index].name);
            break;
        case optionWrite: value(options.writePath); break;
        case optionInPlace: options.inPlace = true; break;
        case optionJson: options.json = true; break;
        case optionModule: value(options.modulePath); break;
        // Only noted here; checkCombination decides whether it asks for the general help or a
        // command's help.
        case optionHelp: options.help = true; break;
        case optionList: options.listItems = true; break;
        case optionServers: options.listServers = true; break;
        case optionQuiet: options.quiet = true; break;
        case optionStrict: options.strict = true; break;
        case optionDiff: options.diff = true; break;
        case optionTree: options.tree = true; break;
        case optionVersion: options.version = true; break;
        case optionContent: value(options.contentDir); break;
        case optionAllowMissingMaps: options.allowMissingMaps = true; break;
        case optionForce: options.force = true; break;
        // Catches any code that the table and this switch do not pair, reported as typed.
        default: usage("unknown option '" + std::string(typed) + "'"); break;
        }
    }
    // With the leading "-" in the option string, only the arguments after "--" are left here, for
    // example a scene named "-x.lws" given as "-- -x.lws".
    for (int i = optind; i < argc; ++i)
        positional.push_back(argv[i]);
    // The whole-line checks run only when every option parsed, so failure keeps the first usage
    // error.
    return !failed && checkCombination(positional, options, failure);
}
