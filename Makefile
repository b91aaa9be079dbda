# Thin entry points over the CMake presets; see README.md.

BUILD_PACKAGES := cmake ninja-build g++ make libboost-dev \
                  libgtest-dev libpugixml-dev libcli11-dev nlohmann-json3-dev help2man
FUZZ_PACKAGES  := clang libclang-rt-14-dev
# The comma locale that the number tests run under.
TEST_LOCALES   := de_DE.UTF-8
MONO_PACKAGES  := mono-mcs mono-runtime
# dot, which the test of `check --dot` renders the coupling picture with.
TEST_PACKAGES  := graphviz
PYTHON_PACKAGES := pybind11-dev python3-pybind11 python3-dev python3-venv python3-pytest \
                   python3-setuptools python3-wheel python3-build mypy
# The Windows build: MinGW-w64, GoogleTest's sources for it, Wine to run
# its tests, zip for its package.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix googletest wine wine64 zip

# Debian's interpreter, whatever python3 comes first on PATH (pyenv, conda).
PYTHON := /usr/bin/python3
VENV   := .venv
# The Python module's wheel, as make wheel leaves it.
WHEEL_DIR := build/dist

.PHONY: all deps build ready wheel python demo test fault clang-test assert-test asan-test fuzz-build fuzz bench bench-dotnet clean \
        windows windows-test windows-package windows-identity

all: build

deps:
	@scripts/ensure-packages $(BUILD_PACKAGES) $(PYTHON_PACKAGES)

# Configures and builds; installs nothing (make deps does that).
build:
	cmake --preset default
	cmake --build --preset default

# The packages, then the build: what the targets below start from, so that
# each works on a fresh machine.
ready: deps
	@$(MAKE) --no-print-directory build

# The Python module's wheel (python/pyproject.toml), its extension built in
# the default build tree rather than a second one.
wheel: ready
	rm -f $(WHEEL_DIR)/tandrelxml-*.whl
	TANDREL_CMAKE_BUILD_DIR=$(CURDIR)/build/default $(PYTHON) -m build --wheel --no-isolation --outdir $(WHEEL_DIR) python

# The Python module in $(VENV), installed from its wheel: a virtual
# environment of $(PYTHON) that sees Debian's packages (pytest); one made by
# another interpreter is made anew.
python: wheel
	@if [ "$$(readlink -f $(VENV)/bin/python)" != "$$(readlink -f $(PYTHON))" ]; then \
	  rm -rf $(VENV) && $(PYTHON) -m venv --system-site-packages $(VENV); fi
	$(VENV)/bin/python -m pip install --quiet --no-index --no-deps --force-reinstall $(WHEEL_DIR)/tandrelxml-*.whl
	$(VENV)/bin/python -c 'import tandrelxml; print("tandrelxml", tandrelxml.__version__, "in $(VENV)")'

# The managed assembly is tested under Mono against the shared library, and
# swept with every native allocation failing in turn.
test: ready
	@scripts/ensure-locale $(TEST_LOCALES)
	@scripts/ensure-packages $(TEST_PACKAGES)
	ctest --preset default
	@scripts/ensure-packages $(MONO_PACKAGES)
	dotnet/run test build/default
	dotnet/run fault build/default

# Only the fault sweeps (tests/fault), the large project's through the tool
# too, in the release and the sanitizer builds, and the managed assembly's.
fault: ready
	@scripts/ensure-locale $(TEST_LOCALES)
	ctest --preset fault
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan-fault
	@scripts/ensure-packages $(MONO_PACKAGES)
	dotnet/run fault build/default

# The main job on the example project: its configuration file for a transient
# coupled run, then the goals' initial values.
TOOL := build/default/cli/tandrel-xml
demo: ready
	@mkdir -p build/demo
	$(TOOL) write examples/pump-housing.settings build/demo/pump-housing.xml \
	  --node-map examples/pump-housing.nodemap.json --time-step 0.01 --duration 3600
	@echo "== build/demo/pump-housing.xml"
	@cat build/demo/pump-housing.xml
	@echo "== goals of examples/pump-housing.settings"
	$(TOOL) goals examples/pump-housing.settings

# Configures, builds and tests the preset $(1).
define preset_test
	cmake --preset $(1)
	cmake --build --preset $(1)
	@scripts/ensure-locale $(TEST_LOCALES)
	@scripts/ensure-packages $(TEST_PACKAGES)
	ctest --preset $(1)
endef

# The same suite built with clang, which must build it warning-free too, and
# each layer linked on its own.
clang-test: deps
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	$(call preset_test,clang)

# Assertions (no NDEBUG) without the sanitizers, for a quicker look; CI runs
# them in the sanitizer build.
assert-test: deps
	$(call preset_test,assert)

asan-test: deps
	$(call preset_test,asan)

fuzz-build: deps
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz

# Runs every fuzz target for FUZZ_SECONDS each from its checked-in corpus.
FUZZ_SECONDS ?= 60
fuzz: fuzz-build
	fuzz/run-all build/fuzz $(FUZZ_SECONDS)

bench: ready
	build/default/bench/settings_bench
	build/default/bench/pipeline_bench
	build/default/bench/process_bench

bench-dotnet: ready
	@scripts/ensure-packages $(MONO_PACKAGES)
	dotnet/run bench build/default

# The library (tandrelxml.dll with its import library, the static library)
# and tandrel-xml.exe for 64-bit Windows, cross-built with MinGW-w64.
windows:
	@scripts/ensure-packages $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)
	cmake --preset windows
	cmake --build --preset windows

# The suites of the library, the C interface and the tool under Wine.
windows-test: windows
	scripts/with-wine ctest --preset windows

# The Windows tool's outputs against the Linux tool's (scripts/windows-identity).
windows-identity: build windows
	scripts/with-wine scripts/windows-identity build/default/cli/tandrel-xml build/windows/bin/tandrel-xml.exe

# The zip a Windows host's developers take (CPack): bin/, lib/, include/,
# the managed assembly and README-windows.txt.
windows-package: windows
	@scripts/ensure-packages $(MONO_PACKAGES)
	cmake --build --preset windows --target tandrelxml-managed
	cd build/windows && cpack -G ZIP && unzip -l tandrelxml-*-windows-x86_64.zip

clean:
	rm -rf build
