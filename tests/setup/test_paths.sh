#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Paths and file names are data, never code, in the Makefile and the scripts:
#  1. make demo-only IMAGE=<name>: names with quotes, spaces, semicolons, $,
#     backquotes and a line feed reach linkseg_demo whole (its message about
#     a missing file repeats the name) and nothing of them runs; a real image
#     under such a name is segmented, into a build folder with spaces and a
#     quote in its name.
#  2. a source tree and a build folder with spaces (a quote, a $) in their
#     names: make build, make package and the Makefile's own paths (a copy of
#     the tree with one module, so that it builds in seconds), and the MATLAB
#     tree built against the stand-in MATLAB in such a folder.
#  3. a build folder whose name holds shell code in backquotes: the files the
#     build generates for the tests land inside it and nothing runs; a "$("
#     in BUILD_DIR, which CMake's makefiles would expand, is refused by name.
# Injected code would print INJECTED; the names hold only the lower case word.
# Usage: test_paths.sh <source tree> <build tree with octave/ built>
set -euo pipefail
root=$1
built=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 1. File names that the demo must take as they are.
bdir="$work/build dir 'q'"
mkdir -p "$bdir"
ln -s "$built/octave" "$bdir/octave"
names=(
  "$work/it's.png"
  "$work/a \"b\" c.png"
  "$work/x'); disp(upper('injected')); %.png"
  "' , 'quiet', true); disp(upper('injected')); %"
  "$work/semi;colon \$(echo injected | tr a-z A-Z) \`echo injected | tr a-z A-Z\` \$HOME.png"
  "$work/two
lines.png"
)
for name in "${names[@]}"; do
  status=0
  out=$(make -s -C "$root" demo-only BUILD_DIR="$bdir" IMAGE="$name" 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "the demo ran on a missing file [$name]"
  case $out in
    *INJECTED*) fail "code from the file name ran: [$name]: $out" ;;
  esac
  case $out in
    *"linkseg_demo: cannot read the image $name: "*) ;;
    *) fail "the name did not arrive whole: [$name]:
$out" ;;
  esac
done
echo "demo: ${#names[@]} hostile file names arrive whole, none runs"

# A real picture under such a name: two halves, segmented at its own size.
picture="$work/my pictures;
it's \"here\" \$(x).png"
LINKSEG_PICTURE=$picture octave-cli --no-gui --norc --no-history --quiet --no-window-system --eval \
  "img = zeros (24, 32, 'uint8'); img(:, 17:end) = 200; imwrite (img, getenv ('LINKSEG_PICTURE'));"
out=$(make -s -C "$root" demo-only BUILD_DIR="$bdir" IMAGE="$picture" 2>&1) || fail "the demo failed on [$picture]: $out"
[ -f "$bdir/demo/segments.png" ] && [ -f "$bdir/demo/clusters.png" ] || fail "no pictures in [$bdir/demo]: $out"
case $out in
  *"24 x 32 pixels"*) ;;
  *) fail "the picture was not segmented at its own size: $out" ;;
esac
echo "demo: a picture named with quotes, a semicolon and a line feed is segmented into [$bdir/demo]"

# The numbers of make demo reach linkseg_demo as numbers, and a value that is
# not one is refused by the option's message, none of it run.
out=$(make -s -C "$root" demo-only BUILD_DIR="$bdir" IMAGE="$picture" SEGMENTS=3 SCALE=0.05 AREA_WEIGHT=0 2>&1) \
  || fail "make demo-only SEGMENTS=3: $out"
case $out in
  *"24 x 32 pixels, 3 segments"*"(scale 0.05, "*) ;;
  *) fail "SEGMENTS=3 SCALE=0.05 did not reach the demo: $out" ;;
esac
for value in "3); disp(upper('injected')); %" '$(echo injected | tr a-z A-Z)' 'many'; do
  status=0
  out=$(make -s -C "$root" demo-only BUILD_DIR="$bdir" IMAGE="$picture" SEGMENTS="$value" 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "make demo-only SEGMENTS=[$value] ran"
  case $out in
    *INJECTED*) fail "code from SEGMENTS=[$value] ran: $out" ;;
    *"linkseg_demo: segments must be a whole number of at least 2"*) ;;
    *) fail "SEGMENTS=[$value]: $out" ;;
  esac
done
echo "demo: SEGMENTS, SCALE and AREA_WEIGHT arrive as numbers; other values are refused, none runs"

# 2. A source tree and a build folder with spaces: one module's tree.
src="$work/source tree 'x'"
mkdir -p "$src"
for entry in CMakeLists.txt Makefile modules.txt flags.txt cmake host core toolbox package scripts elementwise gateways doc LICENSE; do
  [ -e "$root/$entry" ] && cp -R "$root/$entry" "$src/"
done
mkdir -p "$src/tests/fuzz"
cp -R "$root/tests/CMakeLists.txt" "$root/tests/support" "$src/tests/"
cp "$root/tests/fuzz/decode.h" "$src/tests/fuzz/"
printf 'elementwise/linewise_apply\n' > "$src/modules.txt"
tree_build="$work/build tree \$HOME \${x}"
make -s -C "$src" build BUILD_DIR="$tree_build" JOBS=2 \
  CMAKE_ARGS="-DLINKSEG_TESTS=OFF -DLINKSEG_STANDALONE=OFF" > "$work/build.log" 2>&1 \
  || { cat "$work/build.log"; fail "make build in [$src] into [$tree_build]"; }
for f in linewise_apply.mex linewise_apply.m Contents.m linkseg_version.m private/linkseg_options.m; do
  [ -f "$tree_build/octave/$f" ] || fail "no $f in [$tree_build/octave]"
done
[ ! -e "$work/build" ] || fail "a build tree appeared at the first word of the name"
LINKSEG_OCTAVE_DIR="$tree_build/octave" octave-cli --no-gui --norc --no-history --quiet --no-window-system --eval \
  "addpath (getenv ('LINKSEG_OCTAVE_DIR')); assert (isequal (linewise_apply ([1 2; 3 4], [10 20], [1; 2], 1), [12 23; 15 26]));" \
  || fail "the module built in [$tree_build] does not answer"
make -s -C "$src" package > "$work/package.log" 2>&1 || { cat "$work/package.log"; fail "make package in [$src]"; }
ls "$src"/dist/linkseg-*.tar.gz > /dev/null || fail "no package in [$src/dist]"
echo "build and package: a source tree and a build folder with spaces, a quote and \$ in their names"
status=0
out=$(make -s -C "$src" build BUILD_DIR="$work/b \$(x)" 2>&1) || status=$?
[ "$status" -ne 0 ] && [ ! -e "$work/b \$(x)" ] || fail "make build into [$work/b \$(x)] was not refused: $out"
case $out in
  *"linkseg: BUILD_DIR may not hold \"\$(\" (CMake's makefiles would expand it): $work/b \$(x)"*) ;;
  *) fail "the refusal of [$work/b \$(x)] says: $out" ;;
esac

# The stand-in MATLAB lives in the build folder; FindMatlab's link flags name
# its linker version script, which must survive the space and the $ in the
# folder's name (the makefiles double a $ in a link option).
matlab_build="$work/matlab build 'm' \$x"
cmake -S "$src" -B "$matlab_build/cmake" -DLINKSEG_OUTPUT_DIR="$matlab_build" -DLINKSEG_TESTS=ON > "$work/matlab.log" 2>&1 \
  && cmake --build "$matlab_build/cmake" -j 2 --target linkseg_matlab_tree -- --no-print-directory > "$work/matlab-build.log" 2>&1 \
  || { cat "$work/matlab.log" "$work/matlab-build.log"; fail "the MATLAB tree against the stand-in in [$matlab_build]"; }
[ -f "$matlab_build/matlab/linewise_apply.mexa64" ] \
  || fail "no linewise_apply.mexa64 in [$matlab_build/matlab]"
# make's quiet output (cmake/quiet.awk) shows none of that: the stand-in's
# libraries and the MATLAB tree's steps are no Octave user's business.
shown=$(awk -f "$root/cmake/quiet.awk" "$work/matlab-build.log")
[ -z "$shown" ] || fail "the quiet build shows the stand-in MATLAB's steps:
$shown"
echo "the MATLAB tree: built against the stand-in MATLAB in a folder with a space and a quote"

# 3. Shell code in a build folder's name (GoogleTest present): the valid calls
# the build writes for the Octave tests go into that folder, and neither the
# backquotes run.
if [ -f /usr/include/gtest/gtest.h ]; then
  hostile="$work/out \`id\` \`touch injected\` w"
  { cmake -S "$root" -B "$hostile/cmake" -DLINKSEG_OUTPUT_DIR="$hostile" -DLINKSEG_TESTS=ON -DLINKSEG_MATLAB_STANDIN=OFF \
      && cmake --build "$hostile/cmake" -j 2 --target linkseg_valid_call_files; } > "$work/hostile.log" 2>&1 \
    || { cat "$work/hostile.log"; fail "the valid calls into [$hostile]"; }
  [ -f "$hostile/cmake/tests/octave/valid_calls.m" ] || fail "no valid_calls.m in [$hostile/cmake/tests/octave]"
  [ -z "$(find "$work" -name injected)" ] || fail "the \`touch injected\` in the folder's name ran"
  echo "build folder [$hostile]: the generated files land in it, nothing of its name runs"
fi
