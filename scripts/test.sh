#!/usr/bin/env bash
# Does all set-up, builds and runs every test suite: native, sanitizers and,
# where the cross toolchain is installed, the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in native sanitize; do
  echo "== $preset"
  cmake --workflow --preset "$preset"
done

if command -v i686-w64-mingw32-g++-posix >/dev/null && command -v i686-w64-mingw32-g++-win32 >/dev/null &&
   command -v wine >/dev/null; then
  echo "== windows"
  cmake --preset windows
  cmake --build --preset windows
  # Wine needs a machine that runs 32-bit x86 programs. Where it cannot start
  # one, only the checks of the DLL's tables run (MARROWLINK_REQUIRE_WINE=1
  # makes that an error), and the 32-bit code is tested as a 32-bit Linux
  # build under qemu-i386 instead.
  if timeout "${MARROWLINK_WINE_PROBE_TIMEOUT:-600}" scripts/wine-run.sh build/windows/tests/loader_test.exe \
       --gtest_list_tests >/dev/null 2>&1; then
    started=$SECONDS
    ctest --preset windows
    echo "windows: the suite took $((SECONDS - started)) s under Wine"
    # marrowlink-sim.exe with the shipped module against the Linux tool and module.
    scripts/windows-cross-check.py build/native build/windows
  else
    scripts/wine-run.sh --kill
    echo "windows: Wine cannot run a 32-bit program on this machine; running only the table checks" \
         "(not run: the Windows test programs, the cross-check of marrowlink-sim.exe against the Linux tool," \
         "and the unpacked archive's marrowlink-sim.exe)"
    [ "${MARROWLINK_REQUIRE_WINE:-0}" != 1 ] || exit 1
    ctest --preset windows --label-exclude emulated
    echo "== linux32"
    cmake --workflow --preset linux32
  fi
  # The release archive, made here so that CI proves it can be.
  cmake --build --preset windows --target package
  archive=$(ls -t build/windows/Marrowlink-*-win32.zip | head -n 1)
  listing=$(cmake -E tar tf "$archive")
  for name in Marrowlink.p marrowlink-sim.exe INSTALL.txt LICENSE.txt; do
    grep -q "/$name\$" <<<"$listing" || { echo "windows: $archive lacks $name"; exit 1; }
  done
  echo "windows: made $archive"
  # The tool from the unpacked archive finds the module beside it.
  unpacked=build/windows/unpacked
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "../$(basename "$archive")")
  if [ -n "${started:-}" ]; then
    version=$(scripts/wine-run.sh "$unpacked"/*/marrowlink-sim.exe --version | tr -d '\r')
    echo "$version"
    grep -q "^marrowlink-sim $(sed -n 's/^project(Marrowlink VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)\$" <<<"$version" &&
      grep -q "^module .*unpacked.*Marrowlink\.p" <<<"$version" ||
      { echo "windows: the unpacked marrowlink-sim.exe does not name its version and the Marrowlink.p beside it"; exit 1; }
    # An animator's first run: a scene with a name Windows' ANSI code page may lack, previewed.
    cp tests/fixtures/borrowed_rig.lws "$unpacked/Szene Ä.lws"
    LC_ALL=C.UTF-8 scripts/wine-run.sh "$unpacked"/*/marrowlink-sim.exe weightmap "$unpacked/Szene Ä.lws" \
      --all-objects --diff | tee "$unpacked/diff.txt"
    grep -q '^+BoneWeightMapName' "$unpacked/diff.txt" ||
      { echo "windows: the unpacked marrowlink-sim.exe printed no diff for 'Szene Ä.lws'"; exit 1; }
  fi
  scripts/wine-run.sh --kill
else
  echo "== windows: skipped (no i686-w64-mingw32 toolchain or Wine; scripts/setup.sh installs them)"
fi
# The fuzz tests replay the corpora, then try a fixed number of inputs from a
# fixed seed per target, so a run gives the same answer twice; open-ended
# fuzzing is scripts/fuzz.sh.
cmake --workflow --preset fuzz
