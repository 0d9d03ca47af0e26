# Fresh machine: `make run` starts the app, `make test` runs the tests.
JOBS ?= $(shell nproc)
BUILD := build/default
SAN := build/sanitize
ARGS ?=

.PHONY: setup build run test sanitize test-sanitize bench clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake --preset default

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kidsapp $(ARGS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

$(SAN)/build.ninja:
	cmake --preset sanitize

sanitize: setup $(SAN)/build.ninja
	cmake --build $(SAN) -j $(JOBS)

test-sanitize: sanitize
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN) -j $(JOBS) --output-on-failure --timeout 600

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
