# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CONFIGURE = cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

.PHONY: all build programs run test bench fuzz clean

all: build

# Everything the configuration holds: the programs, and the tests where
# GoogleTest is installed.
build:
	$(CONFIGURE) -DKARVENT_TESTS_REQUIRED=OFF
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: karvent and karvent-cmd, no test and no GoogleTest.
programs:
	$(CONFIGURE) -DKARVENT_TESTS_REQUIRED=OFF
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Starts the catalogue in sample/, an untracked directory prepared on first use.
run: programs
	@scripts/prepare-sample $(BUILD) sample
	cd sample && exec ../$(BUILD)/karvent

# Every test; a machine without GoogleTest is told so at the configure step.
test:
	$(CONFIGURE) -DKARVENT_TESTS_REQUIRED=ON -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Measures the catalogue; bench/run prints every figure beside its limit.
bench:
	$(CONFIGURE) -DKARVENT_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/run $(BUILD)

# Runs every fuzz target for FUZZ_SECONDS each (clang and libFuzzer needed).
FUZZ_SECONDS ?= 30
fuzz:
	tests/fuzz/run build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
