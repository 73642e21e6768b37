# Thin wrapper around CMake. `make run` and `make test` do everything on a fresh Debian machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build run gui test test-windows install package bench screenshots fuzz clean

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

# The platform layer, settings, strings, option parsing, output naming, the folder walk, the
# drop-files parser and the command-line runner built for Windows with MinGW-w64 and tested
# under Wine (private prefix in build-windows/wineprefix).
WINDOWS_BUILD_DIR ?= build-windows
test-windows: setup
	cmake -S tests/windows -B $(WINDOWS_BUILD_DIR) --toolchain $(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure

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
