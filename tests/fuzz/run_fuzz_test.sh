#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Runs one fuzz target as a test. LeakSanitizer's own tracer thread can crash
# while it stops the process for the final leak check on a heavily loaded
# machine ("LeakSanitizer has encountered a fatal error" after "Tracer caught
# signal"): that is a failure of the tool, not a finding, and it leaves an empty
# test unit. Such a run is repeated once; any other failure stands.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" >"$log" 2>&1
  rc=$?
  cat "$log"
  [ "$rc" -eq 0 ] && exit 0
  if ! grep -q 'LeakSanitizer has encountered a fatal error' "$log" || ! grep -q 'Tracer caught signal' "$log"; then
    exit "$rc"
  fi
  echo "run_fuzz_test: LeakSanitizer's tracer failed (not a finding); running once more"
done
exit "$rc"
