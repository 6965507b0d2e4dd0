# Front door: `make run` and `make test` set everything up on a fresh Debian 12 machine.
BUILD_TYPE ?= RelWithDebInfo
SANITIZE   ?= 0
# Warnings are errors in CI (CI=true in the environment) and whenever WERROR=ON is given.
WERROR     ?= $(if $(CI),ON,OFF)
JOBS       ?= $(shell nproc)

ifeq ($(SANITIZE),1)
BUILD ?= build-asan
SAN_FLAG := ON
else
BUILD ?= build
SAN_FLAG := OFF
endif

RIELES := $(BUILD)/src/app/rieles
SERVER := $(BUILD)/src/server/rieles-server
SERVER_DATA ?= $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)/rieles-server
SERVER_LISTEN ?= 127.0.0.1:8088

# `make test` checks the includes of src/ against the layers first (a fraction of a second); LAYERS=0 skips it.
LAYERS     ?= 1

.PHONY: all deps configure build layers test run run-server bench fuzz clean install

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DRIELES_WERROR=$(WERROR) -DRIELES_SANITIZE=$(SAN_FLAG) >$(BUILD).configure.log 2>&1 \
	  || { cat $(BUILD).configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

layers:
	@$(if $(filter 1,$(LAYERS)),bash scripts/check-layers,true)

# The layer check before the build, so a wrong include fails at once.
test: layers build
	@cd $(BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Adds the game to the desktop launcher and makes rieles: links open it.
install: build
	@$(RIELES) install-desktop

run: build
	@bash scripts/run-game $(RIELES) $(ARGS)

# The back-end server on its embedded store (SQLite in SERVER_DATA); `$(SERVER) --help` lists its options.
run-server: build
	@$(SERVER) --data-dir "$(SERVER_DATA)" --listen $(SERVER_LISTEN) $(SERVER_ARGS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b" $(BENCH_ARGS); done; true

# libFuzzer targets, built with clang, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRIELES_FUZZ=ON >build-fuzz.configure.log 2>&1 || { cat build-fuzz.configure.log; exit 1; }
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all

clean:
	rm -rf build build-asan build-fuzz *.configure.log
