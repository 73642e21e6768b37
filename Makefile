# Thin wrapper around CMake. `make run` and `make test` do everything on a fresh Debian machine.
# Each target installs the packages of its purpose (scripts/install-deps GROUP; --list shows them).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build run gui test windows-deps configure-windows build-windows test-windows windows-dist \
        install package bench screenshots fuzz clean

# BUILD_DIR is configured with the program alone (run, gui, install, package, screenshots), with
# its micro-benchmarks (bench), or with the tests and micro-benchmarks (build, test). Every
# configure names both options, so no choice left in the cache by one target reaches the next;
# the program's objects serve all three, and switching costs a configure, not a rebuild.
PROGRAM_ONLY = -DFACETRY_BUILD_TESTS=OFF -DFACETRY_BUILD_BENCH=OFF
PROGRAM_AND_BENCH = -DFACETRY_BUILD_TESTS=OFF -DFACETRY_BUILD_BENCH=ON
EVERYTHING = -DFACETRY_BUILD_TESTS=ON -DFACETRY_BUILD_BENCH=ON
# BUILD_DIR is built with Ninja, the generator Qt's build rules for the window are made for. With
# Makefiles, Qt 6.4 writes its list of the window's moc files anew on every build and the
# metatypes file after it is touched, so the QML type registration, the QML cache and the window's
# module were made again by every build, a minute even when nothing had changed. A folder that
# another generator configured is started afresh (a full build, once).
GENERATOR = Ninja
# $(call configure_with,PARTS): configures BUILD_DIR with those parts.
define configure_with
@if [ -f $(BUILD_DIR)/CMakeCache.txt ] && \
    ! grep -qx 'CMAKE_GENERATOR:INTERNAL=$(GENERATOR)' $(BUILD_DIR)/CMakeCache.txt; then \
  rm -rf $(BUILD_DIR)/CMakeCache.txt $(BUILD_DIR)/CMakeFiles; fi
cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(1) $(CMAKE_FLAGS)
endef
# $(call build_with,GROUP,PARTS): installs the group's packages, configures BUILD_DIR with those
# parts and builds it.
define build_with
./scripts/install-deps $(1)
$(call configure_with,$(2))
cmake --build $(BUILD_DIR) -j $(JOBS)
endef

# Every package of every group (scripts/install-deps with no group).
setup:
	./scripts/install-deps all

configure:
	./scripts/install-deps test
	$(call configure_with,$(EVERYTHING))

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	$(call build_with,run,$(PROGRAM_ONLY))
	./scripts/convert-samples $(BUILD_DIR)/bin/FacetryICO

gui:
	$(call build_with,run,$(PROGRAM_ONLY))
	$(BUILD_DIR)/bin/FacetryICO

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The program for 64-bit Windows (the command line; no window), built with MinGW-w64 against
# ImageMagick and its libraries built from Debian's sources (scripts/windows-deps, cached outside
# the work tree), and its tests under Wine (private prefix in build-windows/wineprefix): the
# engine's, the pipeline's, and the Windows side of the platform layer, settings and command line;
# and that it makes the same icons as the Linux program (tests/windows/same-icons-as-linux, which
# uses the Linux build's FacetryICO and icon_parity: test-windows builds those two first).
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_DEPS = $(shell ./scripts/windows-deps --print-prefix)
windows-deps:
	./scripts/install-deps windows
	JOBS=$(JOBS) ./scripts/windows-deps

configure-windows: windows-deps
	@# A cache from another source folder or another build of the libraries is started afresh.
	@if [ -f $(WINDOWS_BUILD_DIR)/CMakeCache.txt ] && \
	    ! { grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(WINDOWS_BUILD_DIR)/CMakeCache.txt && \
	        grep -qx 'FACETRY_WINDOWS_DEPS:[A-Z]*=$(WINDOWS_DEPS)' $(WINDOWS_BUILD_DIR)/CMakeCache.txt; }; then \
	  rm -rf $(WINDOWS_BUILD_DIR)/CMakeCache.txt $(WINDOWS_BUILD_DIR)/CMakeFiles; fi
	cmake -S . -B $(WINDOWS_BUILD_DIR) --toolchain $(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DFACETRY_WINDOWS_DEPS=$(WINDOWS_DEPS) -DFACETRY_LINUX_BUILD=$(abspath $(BUILD_DIR)) \
	  -DFACETRY_BUILD_GUI=OFF -DFACETRY_BUILD_BENCH=OFF $(CMAKE_FLAGS)

build-windows: configure-windows
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

test-windows: build-windows configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target FacetryICO icon_parity
	cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# $(WINDOWS_BUILD_DIR)/FacetryICO-<version>-win64.zip: the program, its Windows notes and the
# licences of everything linked into it.
windows-dist: build-windows
	./scripts/windows-dist $(WINDOWS_BUILD_DIR) $(WINDOWS_DEPS)

bench:
	$(call build_with,bench,$(PROGRAM_AND_BENCH))
	./scripts/bench $(BUILD_DIR)

# libFuzzer targets under ASan/UBSan, FUZZ_SECONDS each (corpus kept in build-fuzz/corpus).
FUZZ_SECONDS ?= 60
fuzz:
	./scripts/install-deps fuzz
	./scripts/fuzz $(FUZZ_SECONDS)

# Installs the program, its desktop entry, icon, AppStream metadata and manual page under
# CMAKE_INSTALL_PREFIX (/usr/local unless given), below DESTDIR when that is set:
#   make install CMAKE_INSTALL_PREFIX=/usr DESTDIR=/tmp/stage
install:
	$(call build_with,run,$(PROGRAM_ONLY))
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) $(if $(CMAKE_INSTALL_PREFIX),--prefix "$(CMAKE_INSTALL_PREFIX)")

# The Debian package, $(BUILD_DIR)/facetry-ico_<version>_<arch>.deb (installs under /usr).
package:
	$(call build_with,package,$(PROGRAM_ONLY))
	cd $(BUILD_DIR) && cpack -G DEB

screenshots:
	$(call build_with,test,$(PROGRAM_ONLY))
	./scripts/screenshots $(BUILD_DIR)/bin/FacetryICO

clean:
	rm -rf $(BUILD_DIR)
