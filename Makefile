# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: run test bench install deps build deb

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Creates the program folder on first use (setup changes nothing when it exists), then starts the audit.
run: build
	$(BUILD)/bin/quernal-setup
	$(BUILD)/bin/quernal

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

bench: build
	@set -e; found=0; for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] || continue; found=1; echo "== $$b"; "$$b"; done; \
	[ $$found = 1 ] || echo "no benchmarks built"

install: build
	cmake --install $(BUILD)

# quernal_VERSION_ARCH.deb in $(BUILD)/deb/, built by dpkg-buildpackage from a copy of the source.
deb: deps
	scripts/build-deb $(BUILD)/deb

# The version-resource fuzzer: clang's libFuzzer in a build folder of its own, run for
# FUZZ_SECONDS from seeds of well-formed images; the corpus it grows is kept between runs.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: fuzz
fuzz:
	@scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTQX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzz_version_resource fuzz_version_resource_seeds
	$(FUZZ_BUILD)/bin/fuzz_version_resource_seeds $(FUZZ_BUILD)/fuzz/seeds
	mkdir -p $(FUZZ_BUILD)/fuzz/corpus
	$(FUZZ_BUILD)/bin/fuzz_version_resource -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
	  -print_final_stats=1 $(FUZZ_BUILD)/fuzz/corpus $(FUZZ_BUILD)/fuzz/seeds
