# The two commands of the README: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (scripts/setup.sh installs only what is missing).
JOBS ?= 2
BUILD := build
TEST_BUILD := build/asan
FUZZ_BUILD := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test build build-test bench fuzz setup fixtures screenshots clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run_player.sh $(BUILD)/bin/orvanta

build-test: setup
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	@scripts/run_tests.sh $(TEST_BUILD) $(JOBS)

bench: build
	@scripts/run_benchmarks.sh $(BUILD)

fuzz:
	@scripts/setup.sh fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVANTA_FUZZ=ON -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target orvanta_fuzzers -j $(JOBS)
	@scripts/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fixtures:
	@scripts/setup.sh fixtures
	@scripts/make_fixtures.sh

screenshots: build
	@scripts/setup.sh display
	@scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD)
