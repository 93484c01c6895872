# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Starts the catalogue in sample/, an untracked directory prepared on first use.
run: build
	@scripts/prepare-sample $(BUILD) sample
	cd sample && exec ../$(BUILD)/karvent

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Measures the catalogue; bench/run prints every figure beside its limit.
bench:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DKARVENT_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/run $(BUILD)

# Runs every fuzz target for FUZZ_SECONDS each (clang and libFuzzer needed).
FUZZ_SECONDS ?= 30
fuzz:
	tests/fuzz/run build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
