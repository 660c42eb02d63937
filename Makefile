# A front for the CMake presets: each target installs what is missing, configures, builds and runs.
PRESET ?= release
BUILD = build/$(PRESET)
SOURCES = $(shell find include src platform tests examples bench -name '*.[ch]pp' -o -name '*.[ch]')

.PHONY: test example bench check-install format check-format lint configure packages clean

test: configure
	cmake --build $(BUILD)
	ctest --preset $(PRESET) -j $(shell nproc)

example: configure
	cmake --build $(BUILD) --target rc_circuit relay transistor_amplifier
	$(BUILD)/examples/rc_circuit
	$(BUILD)/examples/relay
	$(BUILD)/examples/transistor_amplifier

bench: override PRESET = release
bench: configure
	cmake --build $(BUILD) --target bench
	@$(BUILD)/bench/bench

# Installs under the build folder, and builds the first example against that copy as an outside project.
check-install: configure
	cmake --build $(BUILD) --target corvanta_ds
	rm -rf $(BUILD)/installed $(BUILD)/package
	cmake --install $(BUILD) --prefix $(BUILD)/installed >/dev/null
	cmake -S tests/package -B $(BUILD)/package -G Ninja -DCMAKE_PREFIX_PATH=$(abspath $(BUILD)/installed)
	cmake --build $(BUILD)/package
	ctest --test-dir $(BUILD)/package --output-on-failure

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
