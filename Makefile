# The commands a developer types. Each one first installs what is missing (scripts/install-deps).
PRESET ?= dev

.PHONY: deps configure build test bench fuzz clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

bench: deps
	cmake --preset release
	cmake --build --preset release
	scripts/bench build/release

clean:
	rm -rf build
