# Front end of the CMake build. `make test` checks for what it needs (and
# installs it when run as root), builds the Octave modules and the standalone
# tests, and runs every test. `make demo` builds the Octave modules and runs
# examples/match_shapes.m; `make package` writes the Octave package.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
OCTAVE_CLI ?= octave-cli --norc --no-history --no-window-system
OCTAVE_MODULES := ringalign_octave absdiff_octave tentdiff_octave

.PHONY: all deps build test demo package clean

all: build

deps:
	@scripts/ensure-deps.sh build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

demo:
	@scripts/ensure-deps.sh build demo
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(OCTAVE_MODULES)
	$(OCTAVE_CLI) --eval "addpath('$(BUILD_DIR)/octave', 'examples'); match_shapes('$(BUILD_DIR)/match_shapes.png');"

package:
	@scripts/make-package.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
