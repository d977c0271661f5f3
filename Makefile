# Thin wrapper: every target installs what is missing, configures and builds first.
PRESET ?= default
BUILD := build/$(PRESET)
ARGS ?=

.PHONY: deps configure build play test test-reliability bench fuzz format clean web test-web

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD)

play: build
	$(BUILD)/lapida $(ARGS)

test: build
	ctest --preset $(PRESET)

# The long reliability run: 60 kill -9 rounds, 2,000 idle + 200 slowloris connections for a minute.
test-reliability: build
	LAPIDA_RELIABILITY=full $(BUILD)/reliability_tests

# libFuzzer targets under clang with address + undefined sanitizers; FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b $(ARGS) || exit 1; done

# The browser build (build/web/) and its test in headless Chromium.
web:
	@scripts/install-web-deps
	@scripts/build-web

test-web: web build
	@python3 tests/web/web_test.py --server $(BUILD)/lapida-server --web build/web

format:
	@find src server tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
