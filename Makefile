# The two entry points: `make run` plays the built-in demo, `make test` runs the tests.
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
RUN_ARGS      ?=

.PHONY: run test deps build build-test bench clean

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

bench: build
	for b in $(BUILD_RELEASE)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
