# The commands a developer types. Each one first installs what is missing (scripts/install-deps).
PRESET ?= dev
FUZZ_SECONDS ?= 30
# make soak: games in all, and games one host process plays before it quits and starts again.
GAMES ?= 200
GAMES_PER_RUN ?= 10

.PHONY: deps configure build test soak bench fuzz play package web play-web clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

# The browser test (tests/web) plays the web build in headless Chromium, so the suite needs it.
test: build web
	ctest --preset $(PRESET)

# Autoplayed games under the sanitizers against the real server; see scripts/soak.
soak: deps
	cmake --preset asan
	cmake --build --preset asan --target tinktink tinktink-server
	scripts/soak --games $(GAMES) --per-run $(GAMES_PER_RUN) --dir build/asan/soak \
	  build/asan/server/tinktink-server build/asan/server/content build/asan/desktop/tinktink

bench: deps
	cmake --preset release
	cmake --build --preset release
	status=0; scripts/bench build/release || status=$$?; \
	  scripts/bench_table.py build/release/bench-results bench/README.md && exit $$status

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# The Debian packages of an optimised build, in build/package/packages/ (packaging/).
package: deps
	cmake --preset package
	cmake --build --preset package
	cpack --preset package

play: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)
	scripts/play build/$(PRESET)

# The browser build in build/web/site; its libraries are built once into a cache outside the
# tree (scripts/web-deps) and reused while their versions stay the same.
web:
	@prefix=$$(scripts/install-deps web | tail -n 1) && TINKTINK_WEB_PREFIX=$$prefix cmake --preset web
	cmake --build --preset web

# Serves the browser build at /play/ from the local server and prints the address to open.
play-web: web
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --target tinktink-server
	scripts/play-web build/$(PRESET) build/web/site

clean:
	rm -rf build
