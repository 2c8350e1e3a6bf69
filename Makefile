# vexlar: `make test` builds whatever is missing (toolchain, venv, package, wheel) and runs the
# tests; `make wheel` builds the wheel into dist/; `make demo` plays the demo game; `make bench`
# and `make bench-peers` run the benchmarks.
SHELL := /bin/bash
.DEFAULT_GOAL := test

TOOLCHAIN ?= $(or $(VEXLAR_TOOLCHAIN),$(or $(XDG_CACHE_HOME),$(HOME)/.cache)/vexlar-toolchain)
export VEXLAR_TOOLCHAIN := $(TOOLCHAIN)

# PYTHON given by the user must already be a free-threaded 3.14 (bootstrap checks it);
# otherwise the toolchain's own interpreter is built and used.
ifeq ($(origin PYTHON),undefined)
PYTHON := $(TOOLCHAIN)/python/bin/python3.14t
BOOTSTRAP := env -u PYTHON scripts/bootstrap
else
BOOTSTRAP := env PYTHON="$(PYTHON)" scripts/bootstrap
endif

# A system raylib >= 6.0 is found by pkg-config as well; the toolchain's comes first.
export PKG_CONFIG_PATH := $(TOOLCHAIN)/raylib/lib/pkgconfig$(if $(PKG_CONFIG_PATH),:$(PKG_CONFIG_PATH))

VENV := .venv
VPY := $(VENV)/bin/python
STAMPS := .stamps
SOURCES := $(shell find src -type f -not -name '*.pyc' 2>/dev/null) CMakeLists.txt pyproject.toml
PYTEST_ARGS ?=

.PHONY: toolchain venv install wheel test demo bench bench-peers check-asan clean

toolchain:
	@$(BOOTSTRAP)

$(STAMPS)/venv: requirements-dev.txt | toolchain
	@mkdir -p $(STAMPS)
	"$(PYTHON)" -m venv --clear $(VENV)
	$(VPY) -m pip install -q -r requirements-dev.txt
	@echo "$(PYTHON)" > $@

venv: $(STAMPS)/venv

$(STAMPS)/install: $(STAMPS)/venv $(SOURCES) | toolchain
	$(VPY) -m pip install -q --no-build-isolation --no-deps .
	@touch $@

install: toolchain $(STAMPS)/install

# The wheel, from the same incremental build folder as the installed package: pip builds it with
# the platform tag linux_x86_64, auditwheel shows what it links against and repair gives it the
# most compatible manylinux tag the symbols it uses allow (the default --plat auto). raylib is
# already inside, in vexlar.libs/, and the system libraries it links (libX11, libm, libc) are ones
# the manylinux policy lets a wheel take from the system, so repair grafts nothing. The stamp
# lives in dist/, so removing dist/ rebuilds the wheel.
DIST := dist
$(DIST)/.built: $(STAMPS)/venv $(SOURCES) | toolchain
	rm -rf $(DIST)
	$(VPY) -m pip wheel -q --no-build-isolation --no-deps -w $(DIST)/unrepaired .
	$(VENV)/bin/auditwheel show $(DIST)/unrepaired/vexlar-*.whl
	PATH="$(abspath $(VENV))/bin:$$PATH" $(VENV)/bin/auditwheel repair -w $(DIST) $(DIST)/unrepaired/vexlar-*.whl
	rm -rf $(DIST)/unrepaired
	@ls -l $(DIST)/vexlar-*.whl
	@touch $@

wheel: toolchain $(DIST)/.built

test: install wheel
	$(VPY) -m pytest $(PYTEST_ARGS)

# On a display the game is yours to play; without one it plays itself for ten seconds on a
# virtual display and saves its last frame.
DEMO := examples/breakout.py
DEMO_HEADLESS := --autoplay --frames 600 --screenshot build/breakout.png
XVFB := xvfb-run -a -s "-screen 0 1280x800x24"

demo: install
	@if [ -n "$$DISPLAY" ]; then $(VPY) $(DEMO); else mkdir -p build && $(XVFB) $(VPY) $(DEMO) $(DEMO_HEADLESS); fi

bench: install
	@if [ -n "$$DISPLAY" ]; then $(VPY) bench/run.py; else $(XVFB) $(VPY) bench/run.py; fi
	$(VPY) bench/parsers.py
	@if [ -n "$$DISPLAY" ]; then $(VPY) bench/draw.py; else $(XVFB) $(VPY) bench/draw.py; fi

# vexlar against pygame-ce and PyGLM in one process. The peers live in their own venv, built by
# scripts/peers-venv and appended to the interpreter's path only here: they are no dependency of
# the package and stay out of `make test`.
PEERS_VENV := .venv-peers
$(STAMPS)/venv-peers: scripts/peers-venv | toolchain
	@PYTHON="$(PYTHON)" scripts/peers-venv

bench-peers: install $(STAMPS)/venv-peers
	$(VPY) bench/peers.py --peers-site "$$($(PEERS_VENV)/bin/python -c 'import sysconfig; print(sysconfig.get_path("purelib"))')"

# The same package built with AddressSanitizer and UndefinedBehaviorSanitizer into its own build
# folder and venv, and the whole suite (stress tests included) run under it. The interpreter is not
# instrumented, so the runtimes are preloaded, and leak detection is off: the interpreter keeps
# much of what it allocates until exit.
ASAN_VENV := .venv-asan
ASAN_RUNTIMES = $(shell gcc -print-file-name=libasan.so) $(shell gcc -print-file-name=libubsan.so)
$(STAMPS)/venv-asan: requirements-dev.txt | toolchain
	@mkdir -p $(STAMPS)
	"$(PYTHON)" -m venv --clear $(ASAN_VENV)
	$(ASAN_VENV)/bin/python -m pip install -q -r requirements-dev.txt
	@touch $@

check-asan: $(STAMPS)/venv-asan
	$(ASAN_VENV)/bin/python -m pip install -q --no-build-isolation --no-deps \
	  -C build-dir=build/asan -C cmake.define.VEXLAR_SANITIZE=ON -C cmake.build-type=RelWithDebInfo .
	LD_PRELOAD="$(ASAN_RUNTIMES)" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(ASAN_VENV)/bin/python -m pytest $(PYTEST_ARGS)

clean:
	rm -rf build $(DIST) $(STAMPS) $(VENV) $(ASAN_VENV)
