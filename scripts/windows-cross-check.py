#!/usr/bin/env python3
"""marrowlink-sim.exe with the shipped Marrowlink.p, under Wine, against the
Linux tool with the Linux module: every scene of tests/scenes and
tests/fixtures, every command with --all-objects, must give the same exit
status, the same written scene bytes, the same --diff and the same JSON;
`check --json` the same. Then the cases where Windows differs: names in any
language, wildcards, folders, backslashes, drive letters, a read-only scene,
a file held open by another program, "-" with CRLF, the form picture.

JSON fields that may differ, because they name a path as each system spells
it or the build that ran: "module" (the module file loaded), "file" of
"scene" and "written" (the paths given), and in check's report "tried",
"file" and "contentDir" (paths of the object search) and "readError" (the
system's own message). Run-time IDs ("runtimeId", and the items the
command lines name) are pointer-sized: the simulator's high word 7fed that
64-bit Linux adds is taken off, and the rest must be equal. The diff headers' times are the file's time (which
each system keeps at its own resolution) and the time of the run; they are
compared without them.

Run from the repository's folder, after both builds:
  scripts/windows-cross-check.py [NATIVE_BUILD] [WINDOWS_BUILD]
"""
import glob
import json
import os
import re
import shutil
import stat
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.chdir(root)
native_build = sys.argv[1] if len(sys.argv) > 1 else "build/native"
windows_build = sys.argv[2] if len(sys.argv) > 2 else "build/windows"
linux_tool = os.path.join(native_build, "tools", "marrowlink-sim")
linux_module = os.path.join(native_build, "Marrowlink.p")
windows_tool = os.path.join(windows_build, "marrowlink-sim.exe")
work = os.path.join(windows_build, "cross-check")
wine_env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")

failures = []


def run_linux(args, stdin=None):
    module = [] if args[0] == "check" else ["--module", linux_module]  # check loads no module
    done = subprocess.run([linux_tool, *args, *module], input=stdin, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


def run_windows(args, stdin=None, extra_env=None):
    # The default module: the shipped Marrowlink.p beside the .exe.
    done = subprocess.run(["scripts/wine-run.sh", windows_tool, *args], input=stdin, capture_output=True,
                          timeout=300, env=dict(wine_env, **(extra_env or {})))
    return done.returncode, done.stdout, done.stderr


def fail(what):
    failures.append(what)
    print("DIFFERENT: " + what)


PATH_FIELDS = {"module", "tried", "readError"}


def comparable(document, parent=""):
    """The JSON without the fields that name paths or the module file, and
    its run-time IDs without their high word."""
    if isinstance(document, str):
        return re.sub(r"\b7fed([0-9a-f]{8})\b", r"\1", document)
    if isinstance(document, dict):
        kept = {}
        for key, value in document.items():
            if key in PATH_FIELDS:
                continue
            if key == "file" and parent in ("scene", "written", "object"):
                continue
            if key in ("file", "contentDir") and parent == "objects":
                continue
            kept[key] = comparable(value, key)
        return kept
    if isinstance(document, list):
        return [comparable(value, parent) for value in document]
    return document


def diff_body(text):
    """The diff without its header lines' times."""
    return re.sub(rb"^(---|\+\+\+) (.*?)\t[^\n]*$", rb"\1 \2", text, flags=re.M)


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def remove(path):
    if os.path.exists(path):
        os.chmod(path, stat.S_IWUSR | stat.S_IRUSR)
        os.remove(path)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
scenes = sorted(glob.glob("tests/scenes/**/*.lws", recursive=True) + glob.glob("tests/fixtures/**/*.lws",
                                                                                   recursive=True))
commands = [["weightmap"], ["weightmap", "--adjust", "--only", "--normalize"], ["activate"], ["deactivate"],
            ["pivots", "--yes"], ["rest", "--yes"]]

# ---- every scene x command: the written scene, the JSON, the diff ----
pairs = writes = diffs = 0
for scene in scenes:
    for command in commands:
        name = scene + " " + " ".join(command)
        pairs += 1
        outputs = {}
        for side, runner in (("linux", run_linux), ("windows", run_windows)):
            written = os.path.join(work, "written.lws")  # one name: messages name it
            remove(written)
            status, out, err = runner([command[0], scene, "--all-objects", *command[1:], "--write", written, "--json"])
            try:
                document = comparable(json.loads(out))
            except ValueError:
                document = "not JSON: %r / %r" % (out[:200], err[:200])
            dstatus, dout, derr = runner([command[0], scene, "--all-objects", *command[1:], "--diff"])
            outputs[side] = (status, read(written), document, dstatus, diff_body(dout))
        linux, windows = outputs["linux"], outputs["windows"]
        writes += 1 if linux[1] is not None else 0
        diffs += 1 if linux[4] else 0
        for index, what in enumerate(("exit status", "written scene bytes", "JSON", "--diff exit status", "--diff")):
            if linux[index] != windows[index]:
                fail("%s: %s" % (name, what))
                if what == "JSON":
                    print(json.dumps(linux[index], indent=1)[:2000])
                    print(json.dumps(windows[index], indent=1)[:2000])
checks = 0
for scene in scenes:
    checks += 1
    done = subprocess.run([linux_tool, "check", scene, "--json"], capture_output=True, timeout=300)
    wstatus, wout, werr = run_windows(["check", scene, "--json"])
    if done.returncode != wstatus or comparable(json.loads(done.stdout)) != comparable(json.loads(wout or b"null")):
        fail("check %s" % scene)
print("windows cross-check: %d scene x command pairs (%d scenes, %d commands; %d wrote a scene, %d printed a diff) "
      "and %d check reports compared, %s" % (pairs, len(scenes), len(commands), writes, diffs, checks,
                                             "all equal" if not failures else "%d different" % len(failures)))

# ---- where Windows differs ----
cases = 0


def expect(condition, what):
    global cases
    cases += 1
    if not condition:
        fail("windows case: " + what)


rig = "tests/fixtures/borrowed_rig.lws"
rig_bytes = read(rig)
expected = os.path.join(work, "expected.lws")
remove(expected)
run_linux(["weightmap", rig, "--all-objects", "--write", expected])
expected_bytes = read(expected)
_, linux_diff, _ = run_linux(["weightmap", rig, "--all-objects", "--diff"])

# A scene and a folder named in other languages.
folder = os.path.join(work, "日本語のシーン")
os.makedirs(folder)
named = os.path.join(folder, "Szene Ä.lws")
with open(named, "wb") as file:
    file.write(rig_bytes)
status, out, err = run_windows(["weightmap", named, "--all-objects", "--diff"])
# The headers quote the name as GNU diff does.
expect(status == 0 and diff_body(out).split(b"\n")[2:] == diff_body(linux_diff).split(b"\n")[2:] and
       b"Szene \\303\\204.lws" in out, "--diff of '%s' (status %d: %r)" % (named, status, err[:300]))
status, out, err = run_windows(["weightmap", named, "--all-objects", "--in-place"])
expect(status == 0 and read(named) == expected_bytes, "--in-place on '%s' (status %d: %r)" % (named, status, err))

# Object files read through names in other languages: the scenes' folder copied
# below a Japanese folder, and check on its QuickDraw scene, which loads eleven.
copied = os.path.join(folder, "Ünterordner")
shutil.copytree("tests/scenes", copied)
quickdraw = os.path.join(copied, "assimp", "QuickDraw v.2.2.lws")
lstatus, lout, _ = run_linux(["check", quickdraw, "--json"])
wstatus, wout, werr = run_windows(["check", quickdraw, "--json"])
read_files = [o for s in json.loads(wout or b"{}").get("scenes", []) for o in s.get("objects", []) if o.get("file")]
expect(lstatus == wstatus and comparable(json.loads(lout)) == comparable(json.loads(wout or b"null")) and
       len(read_files) == 11, "check through '%s' (status %d/%d, %d object files read: %r)" %
       (quickdraw, lstatus, wstatus, len(read_files), werr[:300]))

# A wildcard (cmd.exe passes it on as typed), one that matches nothing, and a folder.
batch = os.path.join(work, "batch")
os.makedirs(os.path.join(batch, "deeper"))
for where in ("b.lws", "a.LWS", "deeper/c.lws", "notes.txt"):
    with open(os.path.join(batch, where), "wb") as file:
        file.write(rig_bytes)
status, out, err = run_windows(["activate", batch + "/*.lws", "--all-objects", "--json"])
entries = [entry["scene"]["file"] for entry in json.loads(out).get("scenes", [])] if status == 0 else []
expect(entries == [batch + "/a.LWS", batch + "/b.lws"], "a wildcard: %r (status %d: %r)" % (entries, status, err))
status, out, err = run_windows(["activate", batch + "/*.nothing", "--all-objects"])
expect(status == 3 and b"matches no file" in err, "a wildcard matching nothing (status %d: %r)" % (status, err))
for side, runner in (("linux", run_linux), ("windows", run_windows)):
    status, out, err = runner(["activate", batch, "--all-objects", "--json"])
    entries = [os.path.basename(entry["scene"]["file"].replace("\\", "/")) for entry in json.loads(out).get("scenes", [])] \
        if status == 0 else []
    expect(entries == ["a.LWS", "b.lws", "c.lws"], "%s: a folder as the scene argument: %r (status %d: %r)" %
           (side, entries, status, err))

# Backslashes in the scene's path and the output's.
backslashed = os.path.join(work, "backslash.lws")
remove(backslashed)
status, out, err = run_windows(["weightmap", rig.replace("/", "\\"), "--all-objects", "--write",
                                backslashed.replace("/", "\\")])
expect(status == 0 and read(backslashed) == expected_bytes, "backslash paths (status %d: %r)" % (status, err))

# A drive letter (Wine's Z: is the Linux root) and the \\?\ prefix of long paths,
# with --in-place replacing the scene through such a path.
for prefix in ("Z:", "\\\\?\\Z:"):
    placed = os.path.join(work, "drive.lws")
    with open(placed, "wb") as file:
        file.write(rig_bytes)
    spelt = prefix + os.path.abspath(placed).replace("/", "\\")
    status, out, err = run_windows(["weightmap", spelt, "--all-objects", "--in-place"])
    expect(status == 0 and read(placed) == expected_bytes, "--in-place on %s (status %d: %r)" % (spelt, status, err))
    remove(placed)

# A read-only scene: refused with 5 and left whole, replaced with --force.
protected = os.path.join(work, "protected.lws")
with open(protected, "wb") as file:
    file.write(rig_bytes)
os.chmod(protected, stat.S_IRUSR)
status, out, err = run_windows(["weightmap", protected, "--all-objects", "--in-place"])
expect(status == 5 and read(protected) == rig_bytes and b"read-only" in err,
       "a read-only scene with --in-place (status %d: %r)" % (status, err))
status, out, err = run_windows(["weightmap", protected, "--all-objects", "--in-place", "--force"])
expect(status == 0 and read(protected) == expected_bytes, "--force on a read-only scene (status %d: %r)" % (status, err))
remove(protected)

# A file another program holds open without sharing its replacement (an
# editor, a virus scanner): the stand-in module holds the --write target open
# while the command runs. The write is refused with 5, the file keeps its
# bytes, and no temporary file is left (checked at the end).
holder = os.path.join(windows_build, "tests", "file_holding_module.dll")
held = os.path.join(work, "held.lws")
with open(held, "wb") as file:
    file.write(b"held\n")
status, out, err = run_windows(["activate", rig, "--module", holder, "--write", held],
                               extra_env={"MARROWLINK_TEST_HOLD_FILE": held})
expect(status == 5 and read(held) == b"held\n" and b"another program may have it open" in err,
       "a --write target held open by another program (status %d: %r)" % (status, err))
remove(held)

# "-" in and out: CRLF line ends are bytes like any other.
crlf = rig_bytes.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
lstatus, lout, lerr = run_linux(["weightmap", "-", "--all-objects", "--write", "-"], stdin=crlf)
wstatus, wout, werr = run_windows(["weightmap", "-", "--all-objects", "--write", "-"], stdin=crlf)
expect(lstatus == 0 and wstatus == 0 and wout == lout and wout.count(b"\r\n") == wout.count(b"\n") > 0,
       "'-' in and out with CRLF (status %d/%d: %r)" % (lstatus, wstatus, werr[:300]))
# Pictures: a PNG of the form on both. The Windows build has no font renderer
# and draws its text as fixed cells, which sizes the form a little otherwise:
# the format and the height are compared, not the width.
sizes = {}
for side, runner in (("linux", run_linux), ("windows", run_windows)):
    picture = os.path.join(work, "form.png")
    remove(picture)
    status, out, err = runner(["weightmap", rig, "--all-objects", "--form-png", picture, "--quiet"])
    data = read(picture) or b""
    sizes[side] = (status, data[:8], data[20:24]) if data[12:16] == b"IHDR" else (status, data[:8], None)
expect(sizes["windows"] == sizes["linux"] and sizes["linux"][1] == b"\x89PNG\r\n\x1a\n",
       "--form-png: %r" % sizes)
print("windows cross-check: %d Windows cases" % cases)

leftovers = [name for name in glob.glob(os.path.join(work, "**", ".*"), recursive=True)]
if leftovers:
    fail("temporary files left: %r" % leftovers)
if failures:
    print("windows cross-check: %d differences" % len(failures))
    sys.exit(1)
shutil.rmtree(work, ignore_errors=True)
print("windows cross-check: all equal")
