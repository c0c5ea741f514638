# The two commands a new user needs: `make run` and `make test`. Each installs what is missing
# (scripts/bootstrap), configures with a CMake preset and builds with Ninja.

JOBS ?= $(shell nproc)
# In a window the demo runs until the window is closed; without a display (a terminal, CI) it
# stops after five seconds.
ifneq ($(DISPLAY)$(WAYLAND_DISPLAY),)
RUN_ARGS ?=
else
RUN_ARGS ?= --seconds 5
endif
# The demo server's port: the demo's setting demo_server_port, which the login connects to.
DEMO_PORT := $(shell sed -n 's/^demo_server_port *= *//p' demo/orvex.settings)

.PHONY: run demo-server screenshots soak test bootstrap format-check build-dev build-release test-dev test-asan test-tsan test-luajit test-arm64 bench bench-peer lint format clean

# Packs the demo game (only when its sources or the packer changed, so that the second run finds
# its extracted scripts and goes straight to them) and runs the client on it.
DEMO_PACKAGE := build/demo-package
run: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@if [ ! -f $(DEMO_PACKAGE)/files.dat ] || \
	    [ -n "$$(find demo build/release/bin/orvex-pack -newer $(DEMO_PACKAGE)/files.dat -print -quit)" ]; then \
	  echo "packing demo/ into $(DEMO_PACKAGE)"; \
	  build/release/bin/orvex-pack demo $(DEMO_PACKAGE); \
	fi
	build/release/bin/orvex run --package $(DEMO_PACKAGE) --data build/demo-data $(RUN_ARGS)

# The demo server on the demo's fixed loopback port, for `make run` in another terminal.
demo-server: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target orvex-demo-server
	build/release/bin/orvex-demo-server --port $(DEMO_PORT)

# The README's pictures: the demo played off-screen with its scripted input (demo/input), once
# without a server (the login's offline answer) and once against a demo server on a free port.
SHOTS_DATA := build/screenshots-data
screenshots: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target orvex orvex-pack orvex-demo-server
	rm -rf $(DEMO_PACKAGE)
	build/release/bin/orvex-pack demo $(DEMO_PACKAGE)
	scripts/demo-screenshots $(DEMO_PACKAGE) $(SHOTS_DATA) docs/screenshots

# The soak: the release client for SOAK_MINUTES against a loopback game server (soak/main.cpp).
SOAK_MINUTES ?= 10
SOAK_PACKAGE := build/soak-package
soak: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target orvex orvex-pack orvex-soak
	rm -rf $(SOAK_PACKAGE)
	build/release/bin/orvex-pack soak/game $(SOAK_PACKAGE)
	build/release/bin/orvex-soak --client build/release/bin/orvex --package $(SOAK_PACKAGE) \
	  --data build/soak-data --log build/soak-client.log --minutes $(SOAK_MINUTES)

# The unsanitised dev build is left out: every one of its tests runs in the ASan+UBSan build,
# benchmark smoke runs included, and a fourth full build would cost CI a quarter of its time.
# The arm64 run is a target of its own: it would add about 17 minutes on 2 cores (docs/arm64.md).
test: bootstrap format-check test-asan test-tsan test-luajit test-fuzz

bootstrap:
	@scripts/bootstrap

build-dev:
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test-dev: build-dev
	ctest --preset dev -j $(JOBS)

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

test-luajit:
	cmake --preset luajit >/dev/null
	cmake --build --preset luajit -j $(JOBS)
	ctest --preset luajit -j $(JOBS)

# The arm64 build under user-mode emulation: scripts/bootstrap-arm64 prepares the machine (see
# the README), then every program, test and benchmark is cross-built and the whole suite, and the
# script tests on LuaJIT, run under qemu-aarch64. The sanitizer builds stay on the host.
test-arm64:
	@scripts/bootstrap-arm64
	cmake --preset arm64 >/dev/null
	cmake --build --preset arm64 -j $(JOBS)
	ctest --preset arm64 -j $(JOBS)
	cmake --preset arm64-luajit >/dev/null
	cmake --build --preset arm64-luajit -j $(JOBS)
	ctest --preset arm64-luajit -j $(JOBS)

# Every benchmark program (the list CMake writes), the peer comparison among them: without the
# peer installed that one measures Orvex's side only.
bench: bootstrap
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@while read -r b; do echo "== $$b"; $$b || exit 1; done < build/bench/bench-programs.txt

# The peer comparison with the peer: installs it (the bootstrap's extra list) and runs both sides
# on two cores.
PEER_CORES ?= 0,1
bench-peer:
	@scripts/bootstrap $(shell cat scripts/bootstrap-peer.packages)
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target bench_peer
	taskset -c $(PEER_CORES) build/bench/bin/bench_peer

# clang-tidy with .clang-tidy's checks over the product code; any finding fails. The dev build
# comes first: it writes the compile commands and the generated sources the checks read.
lint: bootstrap build-dev
	run-clang-tidy -p build/dev -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/(src|platform|apps)/'

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Fails on the first file that differs from the checked-in style, before anything is built.
format-check:
	@git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build

# Each fuzz target runs for FUZZ_SECONDS (CI: 60) and fails on any crash, leak or sanitizer report.
FUZZ_SECONDS ?= 60
test-fuzz:
	cmake --preset fuzz -DORVEX_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j 2
