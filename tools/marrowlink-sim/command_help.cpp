// The help of each command: what it does in Layout, the options it takes and
// examples that run from the repository's folder.
#include "command_help.h"

#include "options.h"

namespace {

// The selection and output options every module command takes.
const char *const commonOptions = R"(
Selection (without one: the scene's current object, or its first):
  -s, --select NAME    select an item (a name, Object/Bone, object:2, id:NNNNNNNN);
                       repeat for several
  --all-objects        select every object
Output and files:
  --json | --quiet     the report as JSON, or one line a scene
  --write OUT.lws      save the changed scene ("-": standard output)
  --in-place           write the changes back into each scene
  --diff               print what --write would change, write nothing
  --force              replace a read-only output file
  --module PATH        load another build of the module

marrowlink-sim --help shows every option and the exit statuses.
)";

// One command's help entry; text begins with the usage line itself, so prefixing "Usage: " makes
// the help's first line, and text ends with a line end.
struct CommandHelp {
    const char *name;    // the short name
    const char *server;  // the module's server name, lowercase
    const char *text;    // what it does, the options of its own, examples
    bool moduleCommand;  // takes the selection and output options
};

// The table that commandHelp searches. Each name and server is compared with a lowercased word, so
// server names must be stored in lowercase to be found. "check" is both the name and the server of
// its own entry. It is the only entry with moduleCommand false: it runs no module and lists its
// own --content, --json and --quiet in its text.
const CommandHelp helps[] = {
    {"weightmap", "ozrin_marrowlink", R"(marrowlink-sim weightmap [SCENE.lws ...] [options]

Sets each selected object's bones' weight-map name to the bone's name, through
the options form of Ozrin_Marrowlink. On a scene file it reads the scene's
object files and reports which bones now name a weight map their mesh lacks.

The options form:
  --adjust             tick "Adjust Bone Settings"; the two boxes below take
                       effect only with it
  --only               tick "Use Weight Map Only" (needs --adjust)
  --normalize          tick "Weight Normalization" (needs --adjust)
  --cancel             dismiss the form instead of confirming it
  --about              press the form's About button first
  --about-png FILE, --form-png FILE
                       save the About panel or the form as a PNG picture
  --allow-missing-maps write even where a bone would name a missing map
  --content DIR        where the scene's object files are

Examples (from the repository's folder):
  marrowlink-sim weightmap --select Body --adjust --only
  marrowlink-sim weightmap tests/scenes/lightwave3D-MCP/WeightTest_rig.lws --all-objects --diff
)",
     true},
    {"activate", "ozrin_activatebones", R"(marrowlink-sim activate [SCENE.lws ...] [options]

Switches on the bones of the selected objects (Ozrin_ActivateBones).

Examples (from the repository's folder):
  marrowlink-sim activate --select Body
  marrowlink-sim activate tests/scenes/lightwave3D-MCP/WeightTest_rig.lws --all-objects --diff
)",
     true},
    {"deactivate", "ozrin_deactivatebones", R"(marrowlink-sim deactivate [SCENE.lws ...] [options]

Switches off the bones of the selected objects (Ozrin_DeactivateBones).

Examples (from the repository's folder):
  marrowlink-sim deactivate --select Body
  marrowlink-sim deactivate tests/scenes/*/*.lws --all-objects --quiet
)",
     true},
    {"pivots", "ozrin_recordbonepivots", R"(marrowlink-sim pivots [SCENE.lws ...] [options]

Records the selected bones' pivot rotations (Ozrin_RecordBonePivots), after
asking. A written value needs the bone's pose at the scene's current frame to
be given by its channels (a key at that frame, or one key); otherwise the
write is refused.

The confirmation:
  --yes, --no          the answer (default --yes)

Examples (from the repository's folder):
  marrowlink-sim pivots --select Body/Hips --yes
)",
     true},
    {"rest", "ozrin_restbones", R"(marrowlink-sim rest [SCENE.lws ...] [options]

Records the selected bones' rest positions and rotations (Ozrin_RestBones),
after asking. A written value needs the bone's pose at the scene's current
frame to be given by its channels (a key at that frame, or one key);
otherwise the write is refused.

The confirmation:
  --yes, --no          the answer (default --yes)

Examples (from the repository's folder):
  marrowlink-sim rest --select Body/Hips --select Body/Spine --yes
  marrowlink-sim rest tests/scenes/lightwave3D-MCP/WeightTest_rig.lws --select WeightTest --write rested.lws
)",
     true},
    {"check", "check", R"(marrowlink-sim check SCENE.lws... [--content DIR] [--json | --quiet]

Checks every bone against its mesh's weight maps, with no module: each bone's
weight-map name and whether its layer has that map, bones with weight-map-only
on whose map is missing, maps no bone names, object files not found.

  --content DIR        LightWave's content directory, looked in first
  --json | --quiet     the report as JSON, or one line a scene

Examples (from the repository's folder):
  marrowlink-sim check tests/scenes/*/*.lws --content tests/scenes --quiet
  marrowlink-sim check tests/scenes/*/*.lws --content tests/scenes --json
)",
     false},
};

}  // namespace

// Matching is by the whole word after lowercasing: "Ozrin_RestBones" and "REST" both find the rest
// entry, while a prefix such as "piv" finds nothing.
std::string commandHelp(const std::string &command) {
    std::string wanted = lower(command);
    // No two entries share a word, so the first match is the only one, and the order of the table
    // does not change the result.
    for (const CommandHelp &help : helps)
        if (wanted == help.name || wanted == help.server)
            return std::string("Usage: ") + help.text + (help.moduleCommand ? commonOptions : "");
    // Empty tells the caller that the word names no command; no near name is suggested here.
    return "";
}
