# linkseg -- thin driver over CMake.
#   make         install what is missing, build every module into $(BUILD_DIR)/octave
#   make test    build, then run every test through ctest
# BUILD_DIR (default build) lets several trees live side by side.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
B := $(abspath $(BUILD_DIR))
CMAKE_ARGS ?=

.PHONY: all deps build x86 test clean
all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(B)/cmake -DLINKSEG_OUTPUT_DIR=$(B) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(B)/cmake -j $(JOBS)

test: build
	@cd $(B)/cmake && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(B)
