#!/usr/bin/env bash
# Every gateway (a file that defines mexFunction) and every gateway-side header
# (*_gateway.h) goes through the frame of host/gateway.h: none creates, allocates
# or frees anything itself. Prints each offending line; fails when there is one.
set -euo pipefail
root="${1:?usage: check_gateways.sh <source root>}"
cd "$root"
files=$( (grep -l 'mexFunction' linkage/*.cpp search/*.cpp sparse/*.cpp imagegraph/*.cpp elementwise/*.cpp 2>/dev/null || true;
          ls linkage/*_gateway.h search/*_gateway.h sparse/*_gateway.h imagegraph/*_gateway.h elementwise/*_gateway.h 2>/dev/null || true) | sort -u)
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
