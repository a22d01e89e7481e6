# The two everyday commands: `make demo` converts the bundled example, `make test` runs the tests.
# `make bench` builds and runs the speed benchmark in a build folder of its own.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup build demo test bench clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)/morvex

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DMORVEX_BUILD_BENCH=ON -DMORVEX_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS) --target bench
	$(BUILD)-bench/bench/bench

clean:
	rm -rf $(BUILD) $(BUILD)-bench
