# Front door: `make run` and `make test`. CMake and Ninja do the building.
# The program's own build needs only the build packages; the tests are built in
# a directory of their own, with warnings as errors.
BUILD      ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
RUN_ARGS   ?= --simulate

.PHONY: all build run package test unit asan fuzz bench bench-model format clean deps deps-test \
  deps-bench

all: build

deps:
	@tools/deps.sh build

deps-test:
	@tools/deps.sh test

deps-bench:
	@tools/deps.sh bench

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ppiterm

run: build
	$(BUILD)/ppiterm $(RUN_ARGS)

# The Debian package, build/ppiterm_<version>_<arch>.deb, checked by lintian
# where it is installed. PPITERM_MAINTAINER="Name <address>" sets its
# Maintainer field (kept in the build directory for later runs).
package: build
	$(if $(PPITERM_MAINTAINER),cmake -S . -B $(BUILD) -DPPITERM_MAINTAINER='$(PPITERM_MAINTAINER)')
	cd $(BUILD) && cpack

# Every test: the normal build, the same tests under ASan/UBSan, then short fuzz runs.
# Each stage runs even when one before it failed; the last line names the result of
# each, and `make test` fails when any of them failed.
TEST_STAGES := unit asan fuzz

test: deps-test
	@results=; failed=no; \
	for stage in $(TEST_STAGES); do \
	  if $(MAKE) --no-print-directory $$stage; then \
	    results="$$results, $$stage passed"; \
	  else \
	    results="$$results, $$stage FAILED"; failed=yes; \
	  fi; \
	done; \
	echo "make test: $${results#, }"; \
	[ $$failed = no ]

$(TEST_BUILD)/build.ninja: | deps-test
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DPPITERM_WERROR=ON

unit: $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPPITERM_WERROR=ON \
	  -DPPITERM_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPPITERM_WERROR=ON -DPPITERM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

# What an operator feels of the program as `make` builds it, on a
# pseudo-terminal beside the floor programs (not part of `make test`);
# BENCH_ARGS=--help lists its settings. bench-model: the screens drawn on the
# console model alone.
# Then the time of the kernel bench (tests/kernel): the boot and each of the
# plain port's scenarios that need only the program. The kernel bench runs even
# when the first part failed (an instruction count over its guard); make bench
# then fails at the end.
KERNEL_BENCH_SCENARIOS ?= status_lines direct_trace status_loops three_sessions watch_beside_calls

bench: build-bench/build.ninja
	cmake --build build-bench -j $(JOBS) --target ppiterm_bench
	@status=0; \
	build-bench/bench/ppiterm_bench $(BENCH_ARGS) || status=$$?; \
	tests/kernel/vm_bench.py run --rig plain --program build-bench/ppiterm \
	  --results build-bench/kernel/plain.json $(addprefix --scenario ,$(KERNEL_BENCH_SCENARIOS)) \
	  || status=$$?; \
	if [ $$status -ne 0 ]; then \
	  echo "make bench: FAILED (an instruction guard over, or a part that did not run; see above)" >&2; \
	fi; \
	exit $$status

bench-model: build-bench/build.ninja
	cmake --build build-bench -j $(JOBS) --target ppiterm_model_bench
	build-bench/bench/ppiterm_model_bench

build-bench/build.ninja: deps-bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DPPITERM_BENCH=ON

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' '*.c')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-bench
