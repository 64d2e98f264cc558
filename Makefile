# Two commands for users:  `make demo`  and  `make test`.
SHELL := /bin/bash
ROOT := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
BUILD ?= $(ROOT)/build
JOBS ?= $(shell nproc)

export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := true
export CCACHE_DIR ?= $(HOME)/.cache/sorvel/ccache
export CCACHE_MAXSIZE ?= 8G

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: setup configure build install demo test bench clean

setup:
	@bash $(ROOT)/scripts/setup.sh

configure: setup
	@cmake -S $(ROOT) -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

install: build
	@bash $(ROOT)/scripts/install-plugin.sh $(BUILD)

demo: install
	@bash $(ROOT)/scripts/demo.sh $(BUILD)

test: build
	@bash $(ROOT)/scripts/run-tests.sh $(BUILD)

bench: build
	@bash $(ROOT)/scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
