# The README's commands: each installs what the machine lacks (tools/setup/install), builds
# with CMake and runs. Builds use every core unless JOBS says otherwise.
BUILD ?= build
JOBS ?= $(shell nproc)

PACKAGE_BUILD ?= build-package
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: setup-demo setup-test setup-check setup-package configure programs build demo test install package sanitize \
	fuzz clean

setup-demo:
	tools/setup/install demo
setup-test:
	tools/setup/install demo test
setup-check:
	tools/setup/install demo test check
setup-package:
	tools/setup/install demo package

# The interpreter the Python module is built for: the one CMake finds, or PYTHON=PATH.
PYTHON ?=
configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(PYTHON),-DPython3_EXECUTABLE=$(PYTHON))

# The programs, the phase library and the staged data: what a run needs.
programs: setup-demo configure
	cmake --build $(BUILD) --target programs -j$(JOBS)

# Everything, tests and benchmarks included.
build: setup-test configure
	cmake --build $(BUILD) -j$(JOBS)

# Runs the shipped demo project; its results go to build/scenarios/demo/.
demo: programs
	$(BUILD)/bin/tavo -d $(BUILD)/scenarios/demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The programs, the library, the data, the manual pages and the Python package under
# PREFIX (default /usr/local; sudo for a system folder).
PREFIX ?= /usr/local
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package tavo_VERSION_ARCH.deb in $(PACKAGE_BUILD)/, built for /usr with
# Debian's python3; install it with apt install ./$(PACKAGE_BUILD)/tavo_VERSION_ARCH.deb.
package: setup-package
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DPython3_EXECUTABLE=/usr/bin/python3
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The whole test suite, programs and library built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the test that caused it. MPI is left
# out: its runtime keeps memory until the process ends in plugins it unloads, which
# LeakSanitizer reports as leaks it cannot attribute (the MPI runs are tested by make test).
sanitize: setup-check
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_SANITIZE=ON \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_MPI=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# Every file reader fuzzed for FUZZ_SECONDS seconds with libFuzzer (clang),
# AddressSanitizer and UndefinedBehaviorSanitizer, from the shipped files.
fuzz: setup-check
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_FUZZ=ON \
	  -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
	cmake --build $(FUZZ_BUILD) --target tavo_fuzzers -j$(JOBS)
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
