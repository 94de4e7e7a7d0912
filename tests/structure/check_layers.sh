#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
#
# The three layers of the sources, by folder:
#   core/        host-neutral views, conversion rules and the instruction-set
#                dispatch; includes nothing of the project outside core/
#   kernels      every source of a module folder (the folders of modules.txt) other
#                than its gateways (<folder>/<module>.cpp) and *_gateway.h: they
#                include core/ and kernels, never host/, mex.h or a gateway file
#   gateways     the rest of the module folders, over host/ (host/gateway.h)
# host/ includes only core/ and its own files. Prints each offending include;
# fails when there is one.
set -euo pipefail
root="${1:?usage: check_layers.sh <source root>}"
cd "$root"
paths=$(sed -e 's/#.*//' modules.txt | awk 'NF { print $1 }')
folders=$(printf '%s\n' $paths | sed 's#/.*##' | sort -u)
[ -n "$folders" ] || { echo "no module folders found under $root"; exit 1; }

# The quoted and bracketed includes of a file, one "file:line:header" a line
# (comments dropped).
includes() {
    sed -e 's://.*$::' "$1" | grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' \
        | sed -E "s|^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*)[\">].*|$1:\1:\2|" || true
}

bad=""
note() { bad="$bad$1"$'\n'; }

for f in core/*; do
    [ -f "$f" ] || continue
    while IFS=: read -r file line header; do
        [ -n "$header" ] || continue
        case "$header" in
            core/*) ;;
            */*|mex.h|matrix.h) note "$file:$line: core/ includes $header (core/ includes only core/)" ;;
        esac
    done < <(includes "$f")
done

for f in host/*.h host/*.cpp; do
    [ -f "$f" ] || continue
    while IFS=: read -r file line header; do
        [ -n "$header" ] || continue
        for d in $folders; do
            case "$header" in "$d"/*) note "$file:$line: host/ includes the module folder file $header" ;; esac
        done
    done < <(includes "$f")
done

kernels=0
for d in $folders; do
    for f in "$d"/*.h "$d"/*.cpp; do
        [ -f "$f" ] || continue
        case "$f" in *_gateway.h) continue ;; esac
        if printf '%s\n' $paths | grep -qxF "${f%.cpp}"; then continue; fi
        kernels=$((kernels + 1))
        while IFS=: read -r file line header; do
            [ -n "$header" ] || continue
            case "$header" in
                host/*|mex.h|matrix.h|*_gateway.h) note "$file:$line: a kernel includes $header" ;;
            esac
            if printf '%s\n' $paths | grep -qxF "${header%.cpp}"; then note "$file:$line: a kernel includes the gateway $header"; fi
        done < <(includes "$f")
    done
done

if [ -n "$bad" ]; then
    echo "the layers run core/ <- kernels <- gateways (over host/); these includes break that:"
    printf '%s' "$bad"
    exit 1
fi
echo "$kernels kernel files checked: none includes host/, mex.h or a gateway; core/ and host/ include no module folder"
