# The two entry points: `make run` plays the built-in demo, `make test` runs the tests.
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_LUAJIT  ?= build/release-luajit
BUILD_TEST_LUAJIT ?= build/test-luajit
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
RUN_ARGS      ?=

.PHONY: run test test-luajit test-arm deps build build-test bench bench-peers bench-counts build-luajit clean check-warnings fuzz fuzz-build web test-web

deps:
	./scripts/install-deps

$(BUILD_RELEASE)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF

$(BUILD_TEST)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF

build: deps $(BUILD_RELEASE)/CMakeCache.txt
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-test: deps $(BUILD_TEST)/CMakeCache.txt
	cmake --build $(BUILD_TEST) -j $(JOBS)

run: build
	./scripts/run-demo $(BUILD_RELEASE) $(RUN_ARGS)

test: build-test
	# llvmpipe rasterises on the calling thread: pictures stay reproducible and the
	# leak checker never has to stop a pool of driver threads at exit.
	cd $(BUILD_TEST) && LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=use_tls=0:suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The same suite on the LuaJIT build of the engine.
$(BUILD_TEST_LUAJIT)/CMakeCache.txt: | deps
	./scripts/install-deps luajit
	cmake -S . -B $(BUILD_TEST_LUAJIT) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF \
	  -DVELMORA_LUA=luajit

test-luajit: deps $(BUILD_TEST_LUAJIT)/CMakeCache.txt
	cmake --build $(BUILD_TEST_LUAJIT) -j $(JOBS)
	cd $(BUILD_TEST_LUAJIT) && LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=use_tls=0:suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Release (-O2) builds with gcc and clang, warnings as errors: some warnings
# only appear once the optimiser has inlined across functions. gcc 12 reports
# false overflows inside libstdc++'s vector insert at -O2 (its bug 107852 and
# relatives), which the tests' byte-building helpers trip, so its build covers
# the engine, the tools and the programs; clang's build covers the tests too.
check-warnings: deps
	cmake -S . -B build/werror-gcc -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF -DVELMORA_TESTS=OFF \
	  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
	cmake --build build/werror-gcc -j $(JOBS)
	cmake -S . -B build/werror-clang -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/werror-clang -j $(JOBS)

# Fuzz targets with the whole engine instrumented (clang). `make fuzz` runs each
# target for FUZZ_SECONDS (default 600), FUZZ_JOBS at a time; CI runs them for
# 20 s each through .ci/run.
BUILD_FUZZ    ?= build/fuzz
FUZZ_SECONDS  ?= 600
FUZZ_JOBS     ?= 2

fuzz-build: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
	  -DVELMORA_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	./scripts/fuzz-run $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The WebAssembly runtime in build/web (dependencies from Debian source
# packages, cached in build/web-deps), and its tests: the unit tests that need
# no GL under Node, then games in headless Chromium against the native player
# of the test build.
web: deps
	JOBS=$(JOBS) VELMORA_NATIVE_BUILD=$(CURDIR)/$(BUILD_RELEASE) ./scripts/build-web

test-web: build-test
	JOBS=$(JOBS) VELMORA_NATIVE_BUILD=$(CURDIR)/$(BUILD_TEST) ./scripts/build-web
	./tests/web/run-node-tests
	./tests/web/run-web-tests --web build/web --native $(BUILD_TEST)

# The suites of the armhf and arm64 cross builds under qemu-user (build/armhf,
# build/arm64); scripts/test-arm armhf runs one of them.
test-arm:
	JOBS=$(JOBS) ./scripts/test-arm

bench: build
	for b in $(BUILD_RELEASE)/bench/bench_*; do echo "== $$b"; $$b; done

# The same scenes in LOVE and velmora (Lua 5.1 and LuaJIT) under one Xvfb;
# writes bench/peers/RESULTS.md.
PEER_RUNS ?= 3
bench-peers: build build-luajit
	./scripts/install-deps peers
	python3 bench/peers/run.py --runs $(PEER_RUNS) --velmora $(BUILD_RELEASE)/velmora \
	  --luajit $(BUILD_LUAJIT)/velmora --out bench/peers/RESULTS.md

# Instructions per frame of the same scenes under callgrind, which a busy
# machine does not move; writes bench/peers/COUNTS.md.
bench-counts: build build-luajit
	./scripts/install-deps peers
	python3 bench/peers/count.py --velmora $(BUILD_RELEASE)/velmora \
	  --luajit $(BUILD_LUAJIT)/velmora --out bench/peers/COUNTS.md

$(BUILD_LUAJIT)/CMakeCache.txt: | deps
	./scripts/install-deps luajit
	cmake -S . -B $(BUILD_LUAJIT) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_LUA=luajit

build-luajit: deps $(BUILD_LUAJIT)/CMakeCache.txt
	cmake --build $(BUILD_LUAJIT) -j $(JOBS)

clean:
	rm -rf build
