#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# install-deps asks each command only for what it needs: on a machine with
# nothing installed, as a user who is not root, `install-deps build` prints the
# one apt-get line for Octave, its headers, CMake and g++, `install-deps test`
# adds the test packages, and both stop with status 1 without installing.
# The machine is faked: a PATH with only the tools the script uses, an id that
# is not root and a dpkg-query that knows no package.
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in bash grep; do ln -s "$(command -v "$tool")" "$fake/$tool"; done
printf '#!%s\necho 1000\n' "$(command -v bash)" > "$fake/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" > "$fake/dpkg-query"
chmod +x "$fake/id" "$fake/dpkg-query"

check() {  # <target> <expected packages>
  local out status=0
  out=$(PATH=$fake "$fake/bash" "$script" "$1" 2>&1) || status=$?
  if [ "$status" -ne 1 ]; then echo "install-deps $1: status $status, expected 1"; exit 1; fi
  if ! printf '%s\n' "$out" | grep -qxF "  sudo apt-get install -y $2"; then
    echo "install-deps $1 printed:"; printf '%s\n' "$out"; echo "expected the line: sudo apt-get install -y $2"; exit 1
  fi
  if [ "$(printf '%s\n' "$out" | grep -c 'apt-get')" -ne 1 ]; then echo "install-deps $1: more than one apt-get line"; exit 1; fi
}
check build "octave liboctave-dev cmake g++"
check test "octave liboctave-dev cmake g++ libgtest-dev g++-multilib clang libclang-rt-14-dev octave-statistics"
echo "install-deps: build and test ask for what they need"

# LINKSEG_EXTRA_PACKAGES: names only, split at blanks and line feeds, each
# whole. An option, a pattern or shell characters are refused (status 2, the
# entry named) before anything is asked of dpkg or apt-get; a pattern that
# matches a file here must not turn into that file's name.
LINKSEG_EXTRA_PACKAGES="libbenchmark-dev
  valgrind	g++-12" check build "octave liboctave-dev cmake g++ libbenchmark-dev valgrind g++-12"
touch "$fake/valgrind-glob"
hostile=('-o' '--allow-unauthenticated' '-oAPT::Get::Trivial-Only=1' 'valgrind*' 'valgrind?glob' '[v]algrind'
         'foo;id' '$(id)' '`id`' 'a/../b' 'Capital' 'x' 'é')
for entry in "${hostile[@]}"; do
  status=0
  out=$(cd "$fake" && LINKSEG_EXTRA_PACKAGES="valgrind $entry" PATH=$fake "$fake/bash" "$script" build 2>&1) || status=$?
  if [ "$status" -ne 2 ] || [ "$out" != "install-deps: LINKSEG_EXTRA_PACKAGES holds \"$entry\", which is not a Debian package name" ]; then
    echo "install-deps with the extra entry [$entry]: status $status:"; printf '%s\n' "$out"; exit 1
  fi
done
echo "install-deps: ${#hostile[@]} entries of LINKSEG_EXTRA_PACKAGES that are no package names are refused"
