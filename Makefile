# The commands a developer types. Each one first installs what is missing (scripts/install-deps).
PRESET ?= dev
FUZZ_SECONDS ?= 30

.PHONY: deps configure build test bench fuzz play clean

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

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/fuzz build/fuzz $(FUZZ_SECONDS)

play: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)
	scripts/play build/$(PRESET)

clean:
	rm -rf build
