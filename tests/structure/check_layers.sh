#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
#
# The layers of the sources, one folder each:
#   core/        host-neutral views, conversion rules and the instruction-set
#                dispatch; includes nothing of the project outside core/
#   kernels      every source of a module folder (the folders of modules.txt):
#                they include core/ and kernels, never host/, gateways/ or mex.h
#   host/        the frame every gateway runs in; includes only core/ and itself
#   gateways/    the gateways and their readers, over host/ and the kernels
# Prints each offending include; fails when there is one.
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
        case "$header" in gateways/*) note "$file:$line: host/ includes the gateway file $header" ;; esac
        for d in $folders; do
            case "$header" in "$d"/*) note "$file:$line: host/ includes the module folder file $header" ;; esac
        done
    done < <(includes "$f")
done

kernels=0
for d in $folders; do
    for f in "$d"/*; do
        [ -f "$f" ] || continue
        kernels=$((kernels + 1))
        while IFS=: read -r file line header; do
            [ -n "$header" ] || continue
            case "$header" in
                host/*|mex.h|matrix.h) note "$file:$line: a kernel includes $header" ;;
                gateways/*) note "$file:$line: a kernel includes the gateway file $header" ;;
            esac
        done < <(includes "$f")
    done
done

if [ -n "$bad" ]; then
    echo "the layers run core/ <- kernels <- gateways (over host/); these includes break that:"
    printf '%s' "$bad"
    exit 1
fi
echo "$kernels kernel files checked: none includes host/, mex.h or gateways/; core/ and host/ include no module folder or gateways/"
