# Lorvin — build, run, test, benchmark.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_BENCH?= build-bench
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: run test test-sanitize bench bench-deps fuzz deps build clean language-files check-format

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/Lorvin/lorvin

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

test-sanitize: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVIN_SANITIZE=ON $(LAUNCHER)
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench-deps:
	@bash scripts/install-bench-deps.sh

bench: deps bench-deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVIN_BENCH=ON $(LAUNCHER)
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash bench/run-all.sh $(BUILD_BENCH)

# The readers of outside data under libFuzzer (clang, ASan + UBSan), each for FUZZ_SECONDS.
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DLORVIN_FUZZ=ON $(LAUNCHER)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target lorvin_fuzz
	bash fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# After a change of the command tables: rewrite the command sections of data/Language from them.
language-files: build
	cmake --build $(BUILD) --target language_files

# The tracked C++ files against .clang-format (CHANGED=1: only those changed against main).
check-format:
	bash scripts/check-format.sh $(if $(CHANGED),--changed)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH) $(BUILD_FUZZ)
