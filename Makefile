# SPDX-License-Identifier: BSD-3-Clause
# linkseg -- thin driver over CMake.
#   make         install what is missing (Octave, its headers, CMake, g++); build
#                every module into $(BUILD_DIR)/octave, and the 32-bit x86
#                deliverable into $(BUILD_DIR)/x86 when g++-multilib is there
#   make bench   benchmarks: kernels against literal references, modules against Octave
#   make test    build, then run every test through ctest: the main tree (C++ and
#                Octave tests), the 32-bit tree, and the C++ tests again under
#                AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-module M=zelSeedGrid  build, then every test of one module in the
#                main tree (the ctest label of the module: the tests that name it,
#                and those that run over every module)
#   make demo    both workflows (image segmentation, graph clustering), pictures into
#                $(BUILD_DIR)/demo; make demo IMAGE=file segments your image
#                (SEGMENTS=k segments, default 12 for a file; SCALE=s and
#                AREA_WEIGHT=w, linkseg_segment's 'scale' and 'areaWeight')
#   make package the Octave package dist/linkseg-<version>.tar.gz
# BUILD_DIR (default build) lets several trees live side by side.
# The build is quiet: a line per module linked, warnings and errors; VERBOSE=1
# shows everything (every command line).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Paths may hold spaces, quotes and $: $(B) is the absolute build folder as
# text, taken with $(value ...) so that make expands no $ in it (abspath would
# split it at spaces), and every recipe hands a path to the shell through
# $(call q,...), which single-quotes it.
build_dir := $(value BUILD_DIR)
B := $(if $(filter /%,$(firstword $(build_dir))),$(build_dir),$(CURDIR)/$(build_dir))
# CMake's generated makefiles would read a "$(" in the folder's name as a make
# variable (a "$" alone or "${" is fine): such a name is refused.
paren := (
ifneq ($(findstring $$$(paren),$(build_dir)),)
  $(error linkseg: BUILD_DIR may not hold "$$$(paren)" (CMake's makefiles would expand it): $(build_dir))
endif
q = '$(subst ','\'',$(1))'
CMAKE_ARGS ?=
CTEST := ctest --output-on-failure -j $(JOBS)
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
ifeq ($(VERBOSE),1)
  BUILD_FLAGS := --verbose
  QUIET :=
else
  BUILD_FLAGS := -- --no-print-directory
  # Keep the module links, the compiler's warnings and errors (cmake/quiet.awk).
  QUIET := 2>&1 | awk -f $(call q,$(CURDIR)/cmake/quiet.awk)
endif
# Test trees are configured with the GoogleTest programs only when GoogleTest is
# installed (make test installs it first); a plain make needs no test packages.
TESTS_IF_THERE = $$(if [ -f /usr/include/gtest/gtest.h ]; then echo ON; else echo OFF; fi)

.PHONY: all deps deps-test build build-x86 build-x86-if-there build-asan build-fuzz test test-main test-module test-x86 test-asan test-fuzz fuzz bench memcheck clean
all: build build-x86-if-there

deps:
	@bash scripts/install-deps build

deps-test:
	@bash scripts/install-deps test

build: deps
	@cmake -S . -B $(call q,$(B)/cmake) -DLINKSEG_OUTPUT_DIR=$(call q,$(B)) -DLINKSEG_TESTS=$(TESTS_IF_THERE) $(CMAKE_ARGS) >/dev/null
	@set -o pipefail; cmake --build $(call q,$(B)/cmake) -j $(JOBS) $(BUILD_FLAGS) $(QUIET)

build-x86: deps
	@cmake -S . -B $(call q,$(B)/cmake-x86) -DLINKSEG_X86=ON -DLINKSEG_OUTPUT_DIR=$(call q,$(B)) -DLINKSEG_TESTS=$(TESTS_IF_THERE) \
	  $(CMAKE_ARGS) >/dev/null
	@set -o pipefail; cmake --build $(call q,$(B)/cmake-x86) -j $(JOBS) $(BUILD_FLAGS) $(QUIET)

# The 32-bit deliverable needs g++-multilib, which only make test installs.
build-x86-if-there: deps
	@if ls -d /usr/lib/gcc/x86_64-linux-gnu/*/32 >/dev/null 2>&1; then \
	  $(MAKE) build-x86; \
	else \
	  echo "linkseg: the 32-bit module is not built (it needs g++-multilib; make test installs it)"; \
	fi

build-asan: deps-test
	@cmake -S . -B $(call q,$(B)/cmake-asan) -DLINKSEG_SANITIZE=ON -DLINKSEG_OCTAVE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLINKSEG_OUTPUT_DIR=$(call q,$(B)/asan) $(CMAKE_ARGS) >/dev/null
	@set -o pipefail; cmake --build $(call q,$(B)/cmake-asan) -j $(JOBS) $(BUILD_FLAGS) $(QUIET)

build-fuzz: deps-test
	@CC=clang CXX=clang++ cmake -S . -B $(call q,$(B)/cmake-fuzz) -DLINKSEG_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLINKSEG_OUTPUT_DIR=$(call q,$(B)/fuzz) $(CMAKE_ARGS) >/dev/null
	@set -o pipefail; cmake --build $(call q,$(B)/cmake-fuzz) -j $(JOBS) $(BUILD_FLAGS) $(QUIET)

test: test-main test-x86 test-asan test-fuzz

test-main: deps-test build
	@cd $(call q,$(B)/cmake) && $(CTEST)

test-module: deps-test build
	@[ -n "$(M)" ] || { echo "make test-module M=<module>: name one module of modules.txt"; exit 1; }
	@grep -qE '^[^#]*/$(M)([[:space:]]|$$)' modules.txt || { echo "make test-module: $(M) is no module of modules.txt"; exit 1; }
	@cd $(call q,$(B)/cmake) && $(CTEST) -L '^$(M)$$'

test-x86: deps-test build-x86
	@cd $(call q,$(B)/cmake-x86) && $(CTEST) --no-tests=ignore

test-asan: build-asan
	@cd $(call q,$(B)/cmake-asan) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(CTEST)

# Benchmarks: single thread, ratios in one run (needs Google Benchmark; the
# clustering peers need the statistics package and scikit-learn).
bench: build
	@LINKSEG_EXTRA_PACKAGES="libbenchmark-dev octave-statistics python3-sklearn" bash scripts/install-deps test
	@cmake -S . -B $(call q,$(B)/cmake) >/dev/null
	@cmake --build $(call q,$(B)/cmake) -j $(JOBS) --target linkseg_bench
	@bash scripts/run-bench $(call q,$(B))

# Quality (not part of make test): how well linkseg_cluster and linkseg_segment
# find known structure, beside the peers a user has (the statistics package's
# kmeans and linkage; scikit-learn and scikit-image from Debian, installed here
# by install-deps quality). Tables on the terminal, pictures in $(BUILD_DIR)/quality/.
.PHONY: quality quality-cluster quality-segment
quality: quality-cluster quality-segment

quality-cluster: build
	@bash scripts/install-deps quality
	@bash scripts/run-quality $(call q,$(B)) cluster

quality-segment: build
	@bash scripts/install-deps quality
	@bash scripts/run-quality $(call q,$(B)) segment

test-fuzz: build-fuzz
	@cd $(call q,$(B)/cmake-fuzz) && $(CTEST) --no-tests=ignore

# Each module's fuzz target for FUZZ_SECONDS (default 30), all in parallel; any
# crash, sanitizer report, leak or finding fails the run.
FUZZ_SECONDS ?= 30
fuzz: build-fuzz
	@bash scripts/run-fuzz $(call q,$(B)/cmake-fuzz) $(FUZZ_SECONDS) $(JOBS)

# The Octave tests inside valgrind (slow: about 20 s a test; not part of make test).
memcheck: build
	@LINKSEG_EXTRA_PACKAGES=valgrind bash scripts/install-deps test
	@bash scripts/run-memcheck $(call q,$(B)) $(JOBS)

# The Octave package dist/linkseg-<version>.tar.gz (pkg install it, then pkg load linkseg).
# It needs bash, octave-cli (for the contents page), tar, gzip, sed, awk and grep
# (no compiler or CMake: the package builds its modules where it is installed),
# and says which are missing.
.PHONY: package demo
package:
	@bash scripts/make-package $(call q,$(CURDIR)/dist)

# Both workflows end to end, each stage printed with its time; the pictures go to
# $(BUILD_DIR)/demo/. IMAGE=file segments that image instead of the synthetic one,
# into SEGMENTS segments (default 5, 12 for a file), with linkseg_segment's
# 'scale' SCALE and 'areaWeight' AREA_WEIGHT when given (default for a file:
# 0.5). The paths and numbers reach Octave through the environment, read there
# with getenv (numbers by str2double), so no character of them is ever part of
# the code Octave runs ($(value ...) keeps make from expanding a $ in a name,
# too). demo-only runs it on a tree built before. One BLAS thread: the demo's
# dense products are small, and more threads only contend.
.PHONY: demo-only
IMAGE ?=
SEGMENTS ?=
SCALE ?=
AREA_WEIGHT ?=
define run_demo
@OPENBLAS_NUM_THREADS=1 octave-cli --no-gui --norc --no-history --quiet --no-window-system \
  --eval "addpath(getenv('LINKSEG_OCTAVE_DIR')); a = {'outdir', getenv('LINKSEG_DEMO_OUTDIR'), 'image', getenv('LINKSEG_DEMO_IMAGE')}; \
          n = {'segments', 'LINKSEG_DEMO_SEGMENTS'; 'scale', 'LINKSEG_DEMO_SCALE'; 'areaWeight', 'LINKSEG_DEMO_AREA_WEIGHT'}; \
          for i = 1:3, v = getenv(n{i, 2}); if ~isempty(v), a(end+1:end+2) = {n{i, 1}, str2double(v)}; end, end; linkseg_demo(a{:});"
endef
demo demo-only: export LINKSEG_DEMO_IMAGE = $(value IMAGE)
demo demo-only: export LINKSEG_DEMO_SEGMENTS = $(value SEGMENTS)
demo demo-only: export LINKSEG_DEMO_SCALE = $(value SCALE)
demo demo-only: export LINKSEG_DEMO_AREA_WEIGHT = $(value AREA_WEIGHT)
demo demo-only: export LINKSEG_DEMO_OUTDIR = $(B)/demo
demo demo-only: export LINKSEG_OCTAVE_DIR = $(B)/octave
demo: build
	$(run_demo)
demo-only:
	$(run_demo)

clean:
	rm -rf $(call q,$(B))
