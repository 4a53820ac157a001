# Thin wrapper around CMake: `make`, `make play`, `make check`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure play check bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake --preset default

deps:
	./scripts/install-deps.sh

play: deps
	$(MAKE) all
	./scripts/play.sh $(BUILD)/game

check: deps
	$(MAKE) all
	./scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	$(MAKE) all
	./scripts/with-xvfb.sh ./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
