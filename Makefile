# Thin front end over the CMake presets.
.PHONY: all build run test package asan fuzz bench format clean packages

all: build

packages:
	@bash scripts/install-packages.sh

build: packages
	cmake --preset default
	cmake --build --preset default

# cvclient against a demo board served by cvserver on a pseudo-terminal (needs a display).
run: build
	bash scripts/run-demo.sh

test: build
	ctest --preset default

# The Debian package, build/default/package/corvane_<version>_<arch>.deb.
package: build
	cmake --build --preset default --target package

asan: packages
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

fuzz: packages
	bash scripts/run-fuzzers.sh

# The benchmarks in bench/ against the default build (timing figures come from here, not tests).
bench: build
	bash scripts/run-benchmarks.sh

# Formats every tracked C++ file with .clang-format (scripts/check-format.sh checks them).
format:
	bash scripts/check-format.sh --fix

clean:
	rm -rf build
