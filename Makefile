# Thin wrapper around CMake. `make run` and `make test` do everything on a fresh Debian machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build run gui test windows-deps configure-windows build-windows test-windows windows-dist \
        install package bench screenshots fuzz clean

setup:
	./scripts/install-deps

configure: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./scripts/convert-samples $(BUILD_DIR)/bin/FacetryICO

gui: build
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
windows-deps: setup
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

bench: build
	./scripts/bench $(BUILD_DIR)

# libFuzzer targets under ASan/UBSan, FUZZ_SECONDS each (corpus kept in build-fuzz/corpus).
FUZZ_SECONDS ?= 60
fuzz: setup
	./scripts/fuzz $(FUZZ_SECONDS)

# Installs the program, its desktop entry, icon, AppStream metadata and manual page under
# CMAKE_INSTALL_PREFIX (/usr/local unless given), below DESTDIR when that is set:
#   make install CMAKE_INSTALL_PREFIX=/usr DESTDIR=/tmp/stage
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) $(if $(CMAKE_INSTALL_PREFIX),--prefix "$(CMAKE_INSTALL_PREFIX)")

# The Debian package, $(BUILD_DIR)/facetry-ico_<version>_<arch>.deb (installs under /usr).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

screenshots: build
	./scripts/screenshots $(BUILD_DIR)/bin/FacetryICO

clean:
	rm -rf $(BUILD_DIR)
