# The README's commands: each installs what the machine lacks (tools/setup/install), builds
# with CMake and runs. Builds use every core unless JOBS says otherwise.
BUILD ?= build
JOBS ?= $(shell nproc)

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: setup-demo setup-test setup-check configure programs build demo test sanitize fuzz clean

setup-demo:
	tools/setup/install demo
setup-test:
	tools/setup/install demo test
setup-check:
	tools/setup/install demo test check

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
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
