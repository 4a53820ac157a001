# Thin wrapper around CMake: `make`, `make play`, `make check`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure play check sanitize bench install package package-test clean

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
	./scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE on_demand

# On demand, outside check: the asan preset's build (build-asan) and the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer.
sanitize: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	./scripts/sanitize/run-suite.sh build-asan $(JOBS) -LE on_demand

bench: deps
	$(MAKE) all
	./scripts/with-xvfb.sh ./bench/run.sh $(BUILD)

# PREFIX and DESTDIR as usual: make install PREFIX=/usr DESTDIR=/tmp/stage
PREFIX ?= /usr/local
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

package: deps
	$(MAKE) all
	cd $(BUILD) && cpack -G DEB

# Installs the packages on this machine, checks them and removes them again.
package-test: deps
	$(MAKE) all
	./scripts/with-xvfb.sh ./packaging/tests/package-test.sh $(BUILD) $(BUILD)/tests/close_window

clean:
	rm -rf $(BUILD)
