#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# One linkseg_segment call of the segmentation evaluation in an Octave
# process of its own (bench/quality/segq_run.m), so that its time and peak
# memory are its own and a failure cannot end the evaluation. The caller
# sets SEGQ_IN, SEGQ_OUT, SEGQ_VMEM_KB (address-space limit) and
# SEGQ_TIMEOUT (seconds), and LINKSEG_OCTAVE_DIR, LINKSEG_QUALITY_DIR.
set -u
ulimit -v "$SEGQ_VMEM_KB"
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
exec timeout "$SEGQ_TIMEOUT" octave-cli --no-gui --norc --no-history --quiet --no-window-system \
  --eval 'addpath(getenv("LINKSEG_OCTAVE_DIR")); addpath(getenv("LINKSEG_QUALITY_DIR")); segq_run(getenv("SEGQ_IN"), getenv("SEGQ_OUT"))'
