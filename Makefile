# Two commands for users:  `make demo`  and  `make test`.
SHELL := /bin/bash
ROOT := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
BUILD ?= $(ROOT)/build
JOBS ?= $(shell nproc)

export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := true
export CCACHE_DIR ?= $(HOME)/.cache/sorvel/ccache
export CCACHE_MAXSIZE ?= 8G
# Also for the framework's helper tool, which its configure step builds with a
# plain `cmake --build` of its own.
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
# The link-time optimised links run as many jobs as the build.
LTO_FLAGS := -DSORVEL_LTO_JOBS=$(JOBS)
# The demo builds the plug-in alone; every other target builds everything.
DEMO_FLAGS := -DSORVEL_BUILD_TESTS=OFF -DSORVEL_BUILD_BENCHMARKS=OFF
ALL_FLAGS := -DSORVEL_BUILD_TESTS=ON -DSORVEL_BUILD_BENCHMARKS=ON

# New build folders use Ninja; a folder configured earlier keeps its generator.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

# What the demo and `make install` need: the modules and the offline host.
PRODUCT_TARGETS := Sorvel_VST3 Sorvel_LV2 sorvel-render
# The release package: every format, sorvel-render, the papers and the installer.
DIST_DIR := $(ROOT)/dist
# What `make test` builds: every test program, tool and benchmark and the VST3
# and LV2 modules they load (the LV2 tests drive the bundle as Ardour does; the
# ardour. and jalv. tests load them into the real hosts).
# The release package (with the Standalone format, whose link-time
# optimisation costs a few minutes) is built and tested as a user installs it.
TEST_TARGETS := sorvel_dsp_tests sorvel_plugin_tests sorvel_host_tests sorvel_lv2_tests sorvel_ardour_tests sorvel_jalv_tests Sorvel_VST3 Sorvel_LV2 \
	sorvel-render sorvel-render-components sorvel-editor-snapshot sorvel_dsp_bench sorvel_plugin_bench sorvel_render_bench sorvel_dist

# Sanitizer builds: the test suite again under ASan+UBSan and under TSan,
# each in its own build folder. The ASan build also loads its own module in
# the host tests. Both keep the framework's assertions and leak reports
# switched on. SANITIZE_PLUGIN=0 limits them to the framework-free DSP core
# (shape model, engine, filters), which builds in seconds.
SANITIZE_PLUGIN ?= 1
SANITIZER_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVEL_BUILD_BENCHMARKS=OFF -DSORVEL_JUCE_CHECKS=ON
ifeq ($(SANITIZE_PLUGIN),1)
SANITIZER_FLAGS += -DSORVEL_DSP_ONLY=OFF
ASAN_TARGETS := sorvel_dsp_tests sorvel_plugin_tests sorvel_host_tests
ASAN_TESTS := '^(dsp|plugin|host)\.'
TSAN_TARGETS := sorvel_dsp_tests sorvel_plugin_tests
TSAN_TESTS := '^(dsp|plugin)\.'
else
SANITIZER_FLAGS += -DSORVEL_DSP_ONLY=ON
ASAN_TARGETS := sorvel_dsp_tests
ASAN_TESTS := '^dsp\.'
TSAN_TARGETS := $(ASAN_TARGETS)
TSAN_TESTS := $(ASAN_TESTS)
endif

.PHONY: setup configure build build-product install demo dist test test-main test-asan test-tsan bench clean

setup:
	@bash $(ROOT)/scripts/setup.sh

configure: setup
	@cmake -S $(ROOT) -B $(BUILD) $(call generator,$(BUILD)) $(CMAKE_FLAGS) $(LTO_FLAGS) $(ALL_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

build-product: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(PRODUCT_TARGETS)

install: build-product
	@bash $(ROOT)/scripts/install-plugin.sh $(BUILD)

# dist/Sorvel-VERSION-linux-x86_64.tar.gz and its .sha256 file.
dist: configure
	@cmake --build $(BUILD) -j$(JOBS) --target sorvel_dist
	@mkdir -p $(DIST_DIR)
	@cp $(BUILD)/dist/Sorvel-*-linux-x86_64.tar.gz $(BUILD)/dist/Sorvel-*-linux-x86_64.tar.gz.sha256 $(DIST_DIR)/
	@ls -l $(DIST_DIR)

demo:
	@bash $(ROOT)/scripts/make-demo.sh $(BUILD) $(JOBS) $(call generator,$(BUILD)) $(CMAKE_FLAGS) $(LTO_FLAGS) $(DEMO_FLAGS)

test: test-main test-asan test-tsan

test-main: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(TEST_TARGETS)
	@bash $(ROOT)/scripts/run-tests.sh $(BUILD)

test-asan: setup
	@cmake -S $(ROOT) -B $(BUILD)-asan $(call generator,$(BUILD)-asan) $(SANITIZER_FLAGS) -DSORVEL_SANITIZE=address >/dev/null
	@cmake --build $(BUILD)-asan -j$(JOBS) --target $(ASAN_TARGETS)
	@bash $(ROOT)/scripts/run-tests.sh $(BUILD)-asan $(ASAN_TESTS)

test-tsan: setup
	@cmake -S $(ROOT) -B $(BUILD)-tsan $(call generator,$(BUILD)-tsan) $(SANITIZER_FLAGS) -DSORVEL_SANITIZE=thread >/dev/null
	@cmake --build $(BUILD)-tsan -j$(JOBS) --target $(TSAN_TARGETS)
	@bash $(ROOT)/scripts/run-tests.sh $(BUILD)-tsan $(TSAN_TESTS)

bench: build
	@bash $(ROOT)/scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan
