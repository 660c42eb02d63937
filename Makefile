# A front for the CMake presets: each target installs what is missing, configures, builds and runs.
PRESET ?= release
BUILD := build/$(PRESET)
SOURCES = $(shell find include src platform tests examples bench -name '*.[ch]pp' -o -name '*.[ch]' 2>/dev/null)

.PHONY: test example format check-format lint configure packages clean

test: configure
	cmake --build $(BUILD)
	ctest --preset $(PRESET) -j $(shell nproc)

example: configure
	cmake --build $(BUILD) --target rc_circuit transistor_amplifier
	$(BUILD)/examples/rc_circuit
	$(BUILD)/examples/transistor_amplifier

format: packages
	@clang-format -i $(SOURCES)

check-format: packages
	@clang-format --dry-run --Werror $(SOURCES)

lint: check-format configure
	run-clang-tidy -quiet -p $(BUILD) -extra-arg=-Wno-unknown-warning-option '$(CURDIR)/(platform|src)/'

configure: packages
	cmake --preset $(PRESET)

packages:
	@scripts/install-packages

clean:
	rm -rf build
