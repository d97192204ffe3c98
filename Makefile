# Front door: make (the program), make build (everything), make test, make demo, make bench,
# make fuzz.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD ?= build-clang
# WERROR=ON makes every warning an error (CI builds that way).
WERROR     ?= OFF
FUZZ_SECONDS ?= 60
# Parallelism of the build and of the tests: the N of `make -jN`, else JOBS=N, else one job per
# processor. The cmake and ctest calls take it themselves, not through make's job server (the
# build's own make runs without this make's flags).
MAKE_JOBS   = $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS)))
JOBS       ?= $(or $(MAKE_JOBS),$(shell nproc))
CMAKE_BUILD = MAKEFLAGS= cmake --build

.PHONY: all build configure test test-whole test-sanitize test-tsan test-clang format-check demo bench fuzz deps clean

# The program alone (no tool, no test is built).
all: configure
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target vordelmax

deps:
	@./.ci/deps

# Configures $(BUILD) when it has no cache yet or when its cache holds another WERROR than this
# call's, so that `make test WERROR=ON` builds with warnings as errors in a tree configured
# before without them (and the other way round).
configure:
	@grep -qx 'VORDELMAX_WERROR:BOOL=$(WERROR)' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORDELMAX_WERROR=$(WERROR)

build: configure
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

# Fails when no test is configured (GoogleTest missing: `make deps` installs it). ctest runs
# every test in a process of its own; then each test program runs whole (test-whole below).
test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@$(call run_whole,$(BUILD))

# Every test program run whole, in one process on the default threads, as a developer runs it
# by hand: a test that passes only on a process of its own (on values that no earlier test of
# the process has left) fails here. Each runs in its own folder, where ctest runs its tests.
run_whole = for t in $$(find $(1)/tests -name 'test_*' -type f -perm -u+x | sort); do \
	  echo "== $$t"; (cd "$$(dirname "$$t")" && "./$$(basename "$$t")" --gtest_brief=1) || exit 1; done

test-whole: build
	@$(call run_whole,$(BUILD))

test-sanitize:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORDELMAX_SANITIZE=ON -DVORDELMAX_WERROR=$(WERROR)
	$(CMAKE_BUILD) $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test under ThreadSanitizer, on four threads whatever the machine has (the model runs
# use the solver's worker threads).
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORDELMAX_TSAN=ON -DVORDELMAX_WERROR=$(WERROR)
	$(CMAKE_BUILD) $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && VORDELMAX_THREADS=4 TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Every test built with clang instead of g++.
test-clang:
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DVORDELMAX_WERROR=$(WERROR)
	$(CMAKE_BUILD) $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every tracked C++ file follows .clang-format.
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp')

# The program and the weights map tool, run on the example in $(BUILD)/demo.
demo: $(BUILD)/CMakeCache.txt
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target vordelmax weights_map
	@./examples/run-demo $(BUILD)/vordelmax $(BUILD)/demo $(BUILD)/tools/weights_map

bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORDELMAX_BENCH=ON
	$(CMAKE_BUILD) $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do echo "== $$b"; (cd "$(BENCH_BUILD)/bench" && "./$$(basename "$$b")") || exit 1; done

# Every fuzz target for FUZZ_SECONDS seconds from the seed corpus in fuzz/corpus.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDELMAX_FUZZ=ON -DVORDELMAX_WERROR=$(WERROR)
	$(CMAKE_BUILD) $(FUZZ_BUILD) -j $(JOBS)
	@./fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD)
