# The two commands of the README: `make demo` and `make test` (add SAN=1 for the
# sanitizer build). Missing tools are installed with apt-get when run as root.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS  ?= $(shell nproc 2>/dev/null || echo 4)
ifeq ($(SAN),1)
TREE  := out/san
CMAKE_FLAGS := -DKX_SAN=ON -DCMAKE_BUILD_TYPE=Debug
else
TREE  := out/main
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DKX_WERROR=ON
endif


.PHONY: all test demo deps programs clean fuzz

# The fuzz targets (fuzz/, clang): each runs FUZZ_SECONDS, FUZZ_PARALLEL at a time.
# FUZZ_SEED set (not 0) starts every target afresh from its seeds with that seed;
# FUZZ_TARGETS names some of them (decode_input kxcmd ...), else all run.
FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 6
FUZZ_SEED     ?= 0
FUZZ_TARGETS  ?=

all: programs

# Each tool a build, a test or a benchmark needs, as "how to find it:Debian package".
DEPS := cmd:cmake:cmake cmd:g++:g++ file:/usr/include/gtest/gtest.h:libgtest-dev \
        cmd:tmux:tmux cmd:taskset:util-linux cmd:prlimit:util-linux cmd:sqlite3:sqlite3 file:/usr/include/sqlite3.h:libsqlite3-dev \
        cmd:clang++:clang file:/usr/lib/python3/dist-packages/dbfread/__init__.py:python3-dbfread \
        file:/usr/lib/python3/dist-packages/dbf/__init__.py:python3-dbf file:/usr/bin/time:time \
        cmd:ogr2ogr:gdal-bin cmd:strace:strace

deps:
	@missing=""; \
	for d in $(DEPS); do \
	  kind=$${d%%:*}; rest=$${d#*:}; what=$${rest%:*}; pkg=$${rest##*:}; \
	  if [ "$$kind" = cmd ]; then command -v "$$what" >/dev/null || missing="$$missing $$pkg"; \
	  else test -e "$$what" || missing="$$missing $$pkg"; fi; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq$$missing >/dev/null || exit 1; \
	  else \
	    echo "missing:$$missing"; \
	    echo "run: sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

$(TREE)/CMakeCache.txt: | deps
	cmake -S . -B $(TREE) $(CMAKE_FLAGS) >/dev/null

programs: deps $(TREE)/CMakeCache.txt
	cmake -S . -B $(TREE) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TREE) -j $(JOBS)

test: programs
	cd $(TREE) && ctest -j $(JOBS) --output-on-failure --timeout 900

# The demo builds the programs and the help files, none of the tests.
demo: deps $(TREE)/CMakeCache.txt
	cmake -S . -B $(TREE) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TREE) -j $(JOBS) --target kx_programs
	@./samples/demo.sh $(TREE)/bin

fuzz: deps
	cmake -S . -B out/fuzz -DKX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build out/fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run.sh out/fuzz/bin $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_SEED) $(FUZZ_TARGETS)

clean:
	rm -rf out
