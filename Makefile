# The README's two commands, and the variants CI runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test sanitize format format-check clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and the sample generator, writes a fresh sample
# configuration of old-format files into sample-cfg/ and runs the program
# on it interactively (TOLVEN points there).
run:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target tolupd tolupd_mksample
	rm -rf sample-cfg
	$(BUILD)/tolupd_mksample sample-cfg
	TOLVEN=$(CURDIR)/sample-cfg/ $(BUILD)/tolupd

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DTOLUPD_SANITIZE=ON -DTOLUPD_WERROR=ON -DCMAKE_BUILD_TYPE=Debug"

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build build-asan sample-cfg
