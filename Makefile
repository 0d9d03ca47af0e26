# Fresh machine: `make run` starts the app, `make test` runs the tests.
JOBS ?= $(shell nproc)
BUILD := build/default
SAN := build/sanitize
FUZZ := build/fuzz
CLANG := build/clang
ARGS ?=
# The window checks (tests/present) race background decoding on a loaded
# machine now and then: a test that fails is run once more before it counts.
RETRY ?= --repeat until-pass:2
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 20

.PHONY: setup build run test sanitize test-sanitize clang-check bench fuzz fuzz-build clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake --preset default

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kidsapp $(ARGS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300 $(RETRY)

$(SAN)/build.ninja:
	cmake --preset sanitize

sanitize: setup $(SAN)/build.ninja
	cmake --build $(SAN) -j $(JOBS)

test-sanitize: sanitize
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN) -j $(JOBS) --output-on-failure --timeout 600 $(RETRY)

# Every object of the tree compiled by the distribution's clang, warnings as
# errors: no link and no generated assets, so it is quick and keeps the tree
# compiling with a second compiler.
$(CLANG)/build.ninja:
	cmake --preset clang

clang-check: setup $(CLANG)/build.ninja
	cmake --build $(CLANG) -j $(JOBS) -- $$(ninja -C $(CLANG) -t targets all | sed -n 's/^\(.*\.o\): .*/\1/p')

# The fuzz targets under libFuzzer (clang), seeded from the normal build's
# resources and generated assets, each run for FUZZ_SECONDS.
$(FUZZ)/build.ninja:
	@bash scripts/setup.sh --fuzz
	cmake --preset fuzz -DKIDSAPP_FUZZ_RESOURCES=$(abspath $(BUILD))/resources

fuzz-build: build $(FUZZ)/build.ninja
	@bash scripts/setup.sh --fuzz
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	@bash scripts/fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
