# The two everyday commands: `make demo` converts the bundled example, `make test` runs the tests.
# `make bench` runs the speed suite; every build compiles it, so that CI does too.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup build demo test sanitize fuzz fuzz-long bench example windows windows-test clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVEX_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)/morvex

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole test suite again, built by clang with AddressSanitizer (leak checks
# included) and UndefinedBehaviorSanitizer.
sanitize:
	@bash scripts/setup.sh clang libclang-rt-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)
	bash scripts/demo.sh $(BUILD)-sanitize/morvex

# Figures next to their references, measured side by side in one run; they are
# for reading (BENCHMARKS.md), not for judging: nothing fails on a slow machine.
bench: build
	$(BUILD)/bench/bench

# Regenerates the bundled example's palette and images.
example: build
	$(BUILD)/make_example example

# The Windows program, cross-built with mingw-w64 against image libraries built
# from Debian's source packages (cached in $(WINDOWS_BUILD)/deps):
# $(WINDOWS_BUILD)/morvex.exe and the zip for Windows users. `make windows-test`
# runs the test suite and the example under wine, the example checked against
# the Linux build's.
WINDOWS_BUILD ?= build-windows

windows:
	JOBS=$(JOBS) bash scripts/windows-deps.sh $(WINDOWS_BUILD)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMORVEX_WINDOWS_DEPS=$(abspath $(WINDOWS_BUILD))/deps
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target morvex
	bash scripts/windows-package.sh $(WINDOWS_BUILD)

windows-test: windows demo
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	bash scripts/windows-test.sh $(WINDOWS_BUILD) $(BUILD)

# Every fuzz target from its seed corpus, built with the sanitizers: 20 seconds
# each for CI, or FUZZ_SECONDS each (make fuzz-long FUZZ_SECONDS=3600).
FUZZ_SECONDS ?= 600

fuzz:
	bash scripts/fuzz.sh 20

fuzz-long:
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize build-fuzz $(WINDOWS_BUILD)
