# Front door. `make test` installs what is missing, builds and runs every test.
JOBS     ?= $(shell nproc)
BUILD    ?= build
GENERATOR = -G Ninja
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
# Targets that need longer than FUZZ_SECONDS to reach their deep inputs,
# as name=seconds. image_load: FreeImage's TIFF reader asserted on inputs
# found after 3,000 to 20,000 runs; at the target's 25 or so runs a second
# that is up to some 800 seconds.
FUZZ_LONGER ?= image_load=900

.PHONY: all deps configure build test asan fuzz fuzz-build bench run screenshots clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The per-test bound ends a hang, not a slow test: the slowest cases under the
# sanitizers take about 140 s alone (a search build failed step by step, the
# case database's server suite), so 400 s leaves room for a loaded machine.
asan: deps
	cmake -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
		ctest --output-on-failure -j $(JOBS) --timeout 400

# A finding stops its target at once (UB included: the targets are built
# without sanitizer recovery), keeps its input under build-fuzz/findings/<name>/
# and fails the run once every target has had its turn. An input that takes
# more than a second is kept there too, as slow-unit-<hash>, without failing
# the run (the image readers' time budgets keep every input under that). The targets log and
# keep settings in folders of their own, never the user's.
FUZZ_HOME = $(CURDIR)/build-fuzz/home
FUZZ_ENV = ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
	XDG_STATE_HOME=$(FUZZ_HOME)/state XDG_CONFIG_HOME=$(FUZZ_HOME)/config XDG_DATA_HOME=$(FUZZ_HOME)/data

# The fuzz build with clang, compiled and not run: .ci/run makes it after
# the tests, so that a warning only clang gives stops CI (ccache keeps the
# rebuild short).
fuzz-build: deps
	cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	@failed=""; for t in build-fuzz/fuzz/fuzz_*; do \
		name=$${t##*/fuzz_}; findings=build-fuzz/findings/$$name; \
		mkdir -p build-fuzz/corpus/$$name $$findings $(FUZZ_HOME)/state $(FUZZ_HOME)/config $(FUZZ_HOME)/data; \
		secs=$(FUZZ_SECONDS); for p in $(FUZZ_LONGER); do [ "$${p%%=*}" = "$$name" ] && secs=$${p#*=}; done; \
		echo "== $$name ($${secs}s)"; \
		$(FUZZ_ENV) $$t -max_total_time=$$secs -report_slow_units=1 -artifact_prefix=$$findings/ \
			build-fuzz/corpus/$$name fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz findings in:$$failed (inputs in build-fuzz/findings/)"; exit 1; fi

bench: deps
	cmake -S . -B build-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON -DQV_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do echo "== $${b##*/}"; $$b; done

# The main program on the sample bundle package. Without a display it runs
# inside a virtual one (xvfb-run), where it can be closed with Ctrl+C.
SAMPLE_BUNDLE = $(abspath $(BUILD)/samples/sample-bundle.ptz)
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorant qvsamples_run
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/publisher/quorant "$(SAMPLE_BUNDLE)"; \
	else \
		echo "no display: running quorant under xvfb-run"; \
		xvfb-run -a $(BUILD)/publisher/quorant "$(SAMPLE_BUNDLE)"; \
	fi

# PNGs of the main window on the sample package (the bundle, a transcript
# tab, a selection, zoom 150, the consent screen, a find, an exhibit link at
# zoom 100 and 150, the Documents panel, the PDF exhibit's tab as it opens
# and zoomed, turned and with its picture selected) in
# $(BUILD)/screenshots, drawn in a virtual display on the xcb platform. The
# walk keeps its settings and log below that folder.
SHOTS = $(abspath $(BUILD))/screenshots
screenshots: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorant_screenshots qvsamples_run
	rm -rf $(SHOTS) && mkdir -p $(SHOTS)/home
	cd $(BUILD)/publisher && env QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 \
		XDG_CONFIG_HOME=$(SHOTS)/home/config XDG_DATA_HOME=$(SHOTS)/home/data \
		XDG_STATE_HOME=$(SHOTS)/home/state QUOVELLA_REGISTRY_DIR=$(SHOTS)/home/registry \
		xvfb-run -a -s "-screen 0 1280x1024x24" ./quorant_screenshots "$(SAMPLE_BUNDLE)" $(SHOTS)
	@ls $(SHOTS)/*.png

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
