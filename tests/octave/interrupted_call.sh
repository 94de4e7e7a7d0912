#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Starts Octave on interrupted_call.m, waits until its long call is about to
# start (the marker file), and sends it SIGINT, as Ctrl-C does.
#   interrupted_call.sh <octave-cli> <module dir> <test dir>
octave=$1
modules=$2
tests=$3
marker=$(mktemp -u "${TMPDIR:-/tmp}/linkseg-interrupt.XXXXXX")
LINKSEG_MARKER=$marker "$octave" --no-gui --norc --no-history --quiet --no-window-system \
  --eval "addpath('$modules'); addpath('$tests'); interrupted_call; exit(0)" &
pid=$!
waited=0
while [ ! -e "$marker" ] && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
sleep 0.5
kill -INT "$pid" 2>/dev/null
wait "$pid"
status=$?
rm -f "$marker"
exit "$status"
