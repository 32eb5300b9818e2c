# The two commands of the README: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (scripts/setup.sh installs only what is missing).
JOBS ?= 2
BUILD := build
TEST_BUILD := build/asan
FUZZ_BUILD := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test configure build build-test bench fuzz setup fixtures screenshots install clean

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_TESTS=OFF >/dev/null

# The player and its two command-line companions (the benchmarks build with `make bench`).
build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvanta orvanta-tool tarnel-dump

run: build
	@scripts/run_player.sh $(BUILD)/bin/orvanta

# The player, orvanta-tool, the desktop entry, icons and metainfo under PREFIX.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The start-up test drives the real program on a display of its own: Xvfb and xdotool.
build-test:
	@scripts/setup.sh display
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	@scripts/run_tests.sh $(TEST_BUILD) $(JOBS)

# Benchmarks need the ffmpeg CLI (long audio inputs), Xvfb (UI timings) and the peers
# they measure against (the bench extra).
# The peers are installed before configuring, so the build finds them.
bench:
	@scripts/setup.sh fixtures display bench
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS)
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

screenshots: build-test
	@scripts/screenshots.sh $(TEST_BUILD)

clean:
	rm -rf $(BUILD)
