# The two everyday commands: `make demo` converts the bundled example, `make test` runs the tests.
# `make bench` runs the speed suite; `make test` compiles it, so that CI does too.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup configure build demo test sanitize tsan coverage format format-check fuzz fuzz-long agreement bench example package tidy windows windows-test clean

setup:
	@bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVEX_BUILD_BENCH=ON -DMORVEX_BUILD_TOOLS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs the program alone.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target morvex
	bash scripts/demo.sh $(BUILD)/morvex

# Chromium draws the preview page for the one test that needs a browser; where
# it cannot be installed that test says it is skipped.
test: build
	@bash scripts/setup.sh chromium || echo "chromium could not be installed: the browser test will be skipped"
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole test suite again, built by clang with AddressSanitizer (leak checks
# included) and UndefinedBehaviorSanitizer.
sanitize:
	@bash scripts/setup.sh clang libclang-rt-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_SANITIZE=ON -DMORVEX_BUILD_TOOLS=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)
	bash scripts/demo.sh $(BUILD)-sanitize/morvex

# The conversions with several threads, and the example, built by clang with
# ThreadSanitizer: the tests that run the loop threaded, in process and through
# the program, the table check's threads and the file system's own.
tsan:
	@bash scripts/setup.sh clang libclang-rt-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_TSAN=ON
	cmake --build $(BUILD)-tsan -j $(JOBS)
	ctest --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS) -R 'OrderedWork|MemoryBudget|ThreadEquivalence|ConvertImages|EndToEnd|EveryPathAndAnyNumberOfThreads|ReadAndCheckColorTable|NativeFileSystem|BuildPreviewPage'
	MORVEX_THREADS=4 bash scripts/demo.sh $(BUILD)-tsan/morvex

# Line coverage of src/ by the whole suite, forked test children included:
# a summary per file, and $(BUILD)-coverage/coverage.html. The tests run one at
# a time: processes that merge their counts into the same files at once can
# spoil them.
coverage:
	@bash scripts/setup.sh gcovr
	cmake -S . -B $(BUILD)-coverage -DCMAKE_BUILD_TYPE=Debug -DMORVEX_COVERAGE=ON
	cmake --build $(BUILD)-coverage -j $(JOBS)
	find $(BUILD)-coverage -name '*.gcda' -delete
	ctest --test-dir $(BUILD)-coverage --output-on-failure
	gcovr -r . --filter src/ --object-directory $(BUILD)-coverage --print-summary --html-details $(BUILD)-coverage/coverage.html
	gcovr -r . --filter src/ --object-directory $(BUILD)-coverage

# Figures next to their references, measured side by side in one run; they are
# for reading (BENCHMARKS.md), not for judging: nothing fails on a slow machine.
bench: build
	@bash scripts/setup.sh python3-pil
	$(BUILD)/bench/bench

# Regenerates the bundled example's palette and images.
example: build
	$(BUILD)/make_example example

# The Debian package, build-package/morvex_<version>_<arch>.deb, checked by lintian.
package:
	@bash scripts/setup.sh dpkg-dev file lintian
	bash scripts/package.sh build-package

# The committed .clang-format over every C++ source; format-check changes nothing
# and fails on any file the formatter would change.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format:
	@bash scripts/setup.sh clang-format-16
	clang-format-16 -i $(FORMAT_SOURCES)

format-check:
	@bash scripts/setup.sh clang-format-16
	clang-format-16 --dry-run -Werror $(FORMAT_SOURCES)

# clang-tidy over src/ with the committed .clang-tidy; any finding fails.
tidy:
	@bash scripts/setup.sh clang-tidy
	bash scripts/tidy.sh $(BUILD)-tidy

# The Windows program, cross-built with mingw-w64 against image libraries built
# from Debian's source packages (cached in $(WINDOWS_BUILD)/deps):
# $(WINDOWS_BUILD)/morvex.exe and the zip for Windows users. `make windows-test`
# runs the test suite, the example and a generated mixed set of images under
# wine, the example and the set checked against the Linux build's.
WINDOWS_BUILD ?= build-windows

windows:
	JOBS=$(JOBS) bash scripts/windows-deps.sh $(WINDOWS_BUILD)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMORVEX_WINDOWS_DEPS=$(abspath $(WINDOWS_BUILD))/deps
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target morvex
	bash scripts/windows-package.sh $(WINDOWS_BUILD)

windows-test: windows demo
	cmake --build $(BUILD) -j $(JOBS) --target make_mixed_set
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	bash scripts/windows-test.sh $(WINDOWS_BUILD) $(BUILD)

# Every fuzz target from its seed corpus, built with the sanitizers: 20 seconds
# each with fixed mutations for CI, or FUZZ_SECONDS each with new ones every run
# (make fuzz-long FUZZ_SECONDS=3600).
FUZZ_SECONDS ?= 600

fuzz:
	bash scripts/fuzz.sh 20 1

fuzz-long:
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

# The decoders against the independent readers on fuzzed files, AGREEMENT_SECONDS
# a format (default 300), two formats at a time; it keeps the disagreements.
agreement:
	JOBS=$(JOBS) bash scripts/decoder-agreement.sh $(AGREEMENT_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-tsan $(BUILD)-tidy build-fuzz build-package $(WINDOWS_BUILD)
