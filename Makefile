# Thin front end over the CMake presets.
.PHONY: all build test asan fuzz bench clean packages

all: build

packages:
	@bash scripts/install-packages.sh

build: packages
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default

asan: packages
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

fuzz: packages
	bash scripts/run-fuzzers.sh

clean:
	rm -rf build
