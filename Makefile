# The two commands of the README: `make run` and `make test`. Both install what is
# missing first (scripts/install-deps.sh), so they work on a fresh Debian 12 machine.
SHELL := /bin/bash
ROOT := $(CURDIR)
DESKTOP := $(ROOT)/apps/desktop
JOBS ?= $(shell nproc)
# A compiler cache, where one is installed, makes rebuilds in a fresh checkout cheap; paths
# are taken relative to the checkout so that every checkout shares the cached objects.
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(ROOT)

.PHONY: deps build build-asan build-tsan run test test-native test-web bench clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S $(DESKTOP) -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
	cmake --build build/release -j $(JOBS)

build-asan: deps
	cmake -S $(DESKTOP) -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON -DVELMOR_UPDATE_TEST_OVERRIDES=ON $(LAUNCHER)
	cmake --build build/asan -j $(JOBS)

# The suites whose code runs on several threads, under ThreadSanitizer (a build of its own:
# the two sanitizers cannot share one).
build-tsan: deps
	cmake -S $(DESKTOP) -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE_THREADS=ON $(LAUNCHER)
	cmake --build build/tsan -j $(JOBS) --target velmor_thread_tests

# Builds and starts the application; without a configured backend, also the local one.
run: deps
	JOBS=$(JOBS) scripts/run.sh

test: build-asan build-tsan
	scripts/run-tests.sh

bench: build
	scripts/run-benchmarks.sh

clean:
	rm -rf build apps/desktop/web/dist
