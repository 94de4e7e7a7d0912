#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# install-deps asks each command only for what it needs: on a machine with
# nothing installed, as a user who is not root, `install-deps build` prints the
# one apt-get line for Octave, its headers, CMake and g++, `install-deps test`
# adds the test packages, and both stop with status 1 without installing.
# The machine is faked: a PATH with only the tools the script uses, an id that
# is not root and a dpkg-query that knows no package.
set -euo pipefail
script=$1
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
check test "octave liboctave-dev cmake g++ libgtest-dev g++-multilib clang libclang-rt-14-dev"
echo "install-deps: build and test ask for what they need"
