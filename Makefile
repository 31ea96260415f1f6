# Front door of the build. `make test` is what CI runs; `make demo` shows the
# survey on the household lab.
SAN     ?= 0
JOBS    ?= $(shell nproc)
LABEL   ?=
ifeq ($(SAN),1)
BUILD   ?= build-san
CMAKE_FLAGS += -DVELA_SANITIZE=ON -DVELA_BUILD_GUI=OFF
else ifeq ($(SAN),thread)
BUILD   ?= build-tsan
CMAKE_FLAGS += -DVELA_SANITIZE_THREAD=ON -DVELA_BUILD_GUI=OFF
else
BUILD   ?= build
# The default build is the hardened one, warnings as errors included.
CMAKE_FLAGS += -DVELA_HARDENED=ON
endif
# make fuzz: a separate clang build with libFuzzer; each target runs FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
CTEST_LABEL := $(if $(LABEL),-L '$(LABEL)',)

.PHONY: all deps configure build test demo bench screenshots clean fuzz package

all: build

deps:
	@if [ "$$(id -u)" -eq 0 ]; then ./scripts/install-deps.sh; \
	else ./scripts/install-deps.sh || echo "make: continuing without installing (not root)"; fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Unit and gui tests run in parallel; lab tests share one lab and run one at a time.
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_LABEL)

# The .deb (vela-survey_VERSION_ARCH.deb) in the build directory.
package: deps build
	cd $(BUILD) && cpack -G DEB

# Quiet until the survey starts: the script builds (deps and build) with its
# output in $(BUILD)/demo-build.log, shown when that fails. VELA_DEMO_LAB names the lab.
demo:
	@MAKE="$(MAKE)" ./scripts/demo.sh $(BUILD)

# Micro benchmarks, then the lab ones (root): BENCH_HOUSEHOLDS="default busy" runs
# a subset of the discovery households (about 35 minutes for all five).
bench: deps build
	@if [ -x $(BUILD)/bench/vela_bench ]; then $(BUILD)/bench/vela_bench --benchmark_filter=-BM_Lab; fi
	@if [ -x ./scripts/lab-bench.sh ]; then ./scripts/lab-bench.sh $(BUILD); fi
	@if [ -x ./scripts/discover-bench.sh ]; then ./scripts/discover-bench.sh $(BUILD); fi
	@if [ -x ./scripts/classify-bench.sh ]; then ./scripts/classify-bench.sh $(BUILD); fi

screenshots: deps build
	./scripts/screenshots.sh $(BUILD)

# Builds every fuzz target and runs each for FUZZ_SECONDS on its seed corpus,
# printing executions and coverage per target; fails when one crashes.
fuzz: deps
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DVELA_FUZZ=ON -DVELA_BUILD_GUI=OFF; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vela_fuzz_targets
	./fuzz/run-fuzz.sh --seconds $(FUZZ_SECONDS) --artifacts $(FUZZ_BUILD)/fuzz-artifacts $(FUZZ_BUILD)/fuzz/*_fuzz

clean:
	rm -rf build build-san build-tsan $(FUZZ_BUILD)
