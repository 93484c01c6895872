# SPDX-License-Identifier: MIT
# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CONFIGURE = cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

.PHONY: all build programs run test bench fuzz install uninstall deb release clean

# The installed programs are a Release build of their own (hardened,
# optimised, stripped as installed), apart from the build the tests use.
RELEASE_BUILD ?= build-release
DEB_BUILD ?= build-deb
PREFIX ?= /usr/local
RELEASE_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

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

# A Release build of the two programs and their documents.
release:
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_OPTIONS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# Installs under PREFIX (default /usr/local), below DESTDIR where it is
# given (as packagers stage an install); the build notes what it wrote.
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --strip

# Removes exactly the files the last `make install` wrote (give it the same
# DESTDIR).
uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(RELEASE_BUILD) --target uninstall

# A Debian package in $(DEB_BUILD)/package/, of the programs installed under
# /usr; karvent-cmd is linked dynamically there, as the distribution's
# libraries are updated with it.
deb:
	cmake -S . -B $(DEB_BUILD) $(RELEASE_OPTIONS) -DCMAKE_INSTALL_PREFIX=/usr -DKARVENT_STATIC_CMD=OFF $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) $(DEB_BUILD)
