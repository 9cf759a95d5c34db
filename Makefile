# Convenience wrapper around CMake and CTest.
BUILD ?= build
JOBS ?= 2

.PHONY: build demo test clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# Runs the shipped demo project; its results go to build/scenarios/demo/.
demo: build
	cd $(BUILD)/bin && ./tavo -d demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD)
