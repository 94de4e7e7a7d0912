#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Every file of gateways/ (the gateways gateways/<folder>/<module>.cpp of
# modules.txt and their readers) goes through the frame of host/gateway.h:
# none creates, allocates or frees anything itself. Prints each offending line;
# fails when there is one.
set -euo pipefail
root="${1:?usage: check_gateways.sh <source root>}"
cd "$root"
paths=$(sed -e 's/#.*//' modules.txt | awk 'NF { print $1 }')
files=$( (for p in $paths; do echo "gateways/$p.cpp"; done; ls gateways/*/* 2>/dev/null || true) | sort -u)
[ -n "$files" ] || { echo "no gateways found under $root"; exit 1; }
pattern='\bmx(Create[A-Za-z]*|Calloc|Malloc|Realloc|Free|DestroyArray)[[:space:]]*\(|\bnew[[:space:]]+[A-Za-z_:]|\b(malloc|calloc|realloc|free)[[:space:]]*\(|\bdelete\b'
# Comments may name these operations; only code counts.
bad=$(for f in $files; do sed -e 's://.*$::' "$f" | grep -nE "$pattern" | sed -e "s|^|$f:|" || true; done)
if [ -n "$bad" ]; then
    echo "gateways must create, allocate and free only through host/gateway.h:"
    echo "$bad"
    exit 1
fi
echo "$(echo "$files" | wc -w) gateway files checked: none allocates or frees by itself"
