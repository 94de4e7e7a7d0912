#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Every source, script, CMake, linker-map and .m file of the tree carries the
# line "SPDX-License-Identifier: BSD-3-Clause" in a comment. Prints every
# file that lacks it, so a new file is named when it is missing the line.
# Usage: check_licence.sh <source tree>
set -euo pipefail
root=$1
cd "$root"
missing=()
checked=0
while IFS= read -r -d '' f; do
  f=${f#./}
  case $f in
    # Sources, headers, .m files, CMake, shell and linker scripts, Makefiles.
    *.cpp|*.h|*.hpp|*.c|*.m|*.py|*.sh|*.cmake|*.map|*.in|*/CMakeLists.txt|CMakeLists.txt|Makefile|*/src-Makefile) ;;
    # Scripts without an extension: the ones that start with #!.
    *) head -c 2 "$f" 2>/dev/null | grep -q '^#!' || continue ;;
  esac
  checked=$((checked + 1))
  grep -Eq '^[[:space:]]*(//|#|%|/\*|\*|;)[[:space:]]*SPDX-License-Identifier: BSD-3-Clause' "$f" || missing+=("$f")
done < <(find . \( -path ./.git -o -path './build*' -o -path ./dist -o -path ./tests/fuzz/corpus \) -prune \
           -o -type f -print0 | sort -z)
if [ ${#missing[@]} -gt 0 ]; then
  echo "These ${#missing[@]} files lack the line \"SPDX-License-Identifier: BSD-3-Clause\" in a comment"
  echo "(in the header comment; in a help file, after the help text):"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "licence: all $checked source, script, CMake and .m files carry the SPDX line"
