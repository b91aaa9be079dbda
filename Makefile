# Thin entry points over the CMake presets; see README.md.

BUILD_PACKAGES := cmake ninja-build g++ make libboost-dev libboost-filesystem-dev \
                  libgtest-dev libbenchmark-dev libpugixml-dev
FUZZ_PACKAGES  := clang libclang-rt-14-dev
LOCALE_PACKAGES := locales

.PHONY: all deps build test asan-test fuzz-build fuzz bench clean

all: build

deps:
	@scripts/ensure-packages $(BUILD_PACKAGES)

build: deps
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

fuzz-build: deps
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz

# Runs every fuzz target for FUZZ_SECONDS each from its checked-in corpus.
FUZZ_SECONDS ?= 60
fuzz: fuzz-build
	fuzz/run-all build/fuzz $(FUZZ_SECONDS)

bench: build
	build/default/bench/settings_bench

clean:
	rm -rf build
