# Thin wrapper over CMake: `make` builds both widths (build/64, build/32),
# `make run` starts the 64-bit engine, `make test` builds and runs every test
# (64-bit, 32-bit and a 64-bit AddressSanitizer + UBSan build, then the
# searches with several threads under ThreadSanitizer), `make fuzz`
# runs the libFuzzer harnesses for FUZZ_SECONDS seconds each (default 60).
# `make dev` is the quick loop while working on the code: a 64-bit release
# tree without the profile (build/dev), built and its tests run; `make
# devbuild` only builds it. The release trees, the packages and `make test`
# stay profile-guided.
# `make install` / `make uninstall` (PREFIX, default /usr/local; DESTDIR) and
# `make package` (Debian packages in build/packages/) are described in README.md.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all openbench deps build64 build32 buildsan buildtsan buildfuzz devbuild dev run test test64 test32 testsan testtsan fuzz bench perft clean install uninstall package

# OpenBench builds an engine itself with `make EXE=NAME CXX=COMPILER`: then
# the 64-bit engine alone, with that compiler and without the tests or the
# package installer, copied to NAME.
ifdef EXE
all: openbench
else
all: build64 build32
endif

openbench:
	cmake -S . -B build/openbench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) -DKORVAN_TESTS=OFF
	cmake --build build/openbench -j $(JOBS) --target korvan64
	cp build/openbench/korvan64 $(EXE)

deps:
	@./tools/install-deps.sh

build64: deps
	cmake -S . -B build/64 -DCMAKE_BUILD_TYPE=Release
	cmake --build build/64 -j $(JOBS)

build32: deps
	cmake -S . -B build/32 -DCMAKE_BUILD_TYPE=Release -DKORVAN_M32=ON
	cmake --build build/32 -j $(JOBS)

buildsan: deps
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)

buildtsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_TSAN=ON
	cmake --build build/tsan -j $(JOBS)

# One touched file recompiles only itself here; in a profile-guided tree it
# recompiles the whole core.
devbuild: deps
	cmake -S . -B build/dev -DCMAKE_BUILD_TYPE=Release -DKORVAN_PGO=OFF
	cmake --build build/dev -j $(JOBS)

dev: devbuild
	ctest --test-dir build/dev --output-on-failure -j $(JOBS)

# libFuzzer harnesses (clang, ASan + UBSan), each run for FUZZ_SECONDS seconds.
buildfuzz:
	@./tools/install-deps.sh --fuzz
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKORVAN_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)

fuzz: buildfuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./tools/fuzz.sh build/fuzz

run: build64
	./build/64/korvan64

test64: build64
	ctest --test-dir build/64 --output-on-failure -j $(JOBS)

test32: build32
	ctest --test-dir build/32 --output-on-failure -j $(JOBS)

testsan: buildsan
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

testtsan: buildtsan
	ctest --test-dir build/tsan --output-on-failure -j $(JOBS)

test: test64 test32 testsan testtsan

# Installs every width that has been configured (the 64-bit one is built
# first when neither is); the 64-bit install comes last, so the shared files
# (tools, the xboard registration) are its own.
install:
	@[ -f build/64/CMakeCache.txt ] || [ -f build/32/CMakeCache.txt ] || $(MAKE) build64
	@for w in 32 64; do \
	    [ -f build/$$w/CMakeCache.txt ] || continue; \
	    cmake --build build/$$w -j $(JOBS) && \
	    DESTDIR="$(DESTDIR)" ./packaging/install.sh install build/$$w "$(PREFIX)" || exit 1; \
	done

uninstall:
	@for w in 32 64; do DESTDIR="$(DESTDIR)" ./packaging/install.sh uninstall build/$$w || exit 1; done

# korvan_VERSION_amd64.deb (korvan64) and korvan_VERSION_i386.deb (korvan32).
package: build64 build32
	cd build/64 && cpack -G DEB -B ../packages
	cd build/32 && cpack -G DEB -B ../packages
	@ls build/packages/*.deb

clean:
	rm -rf build
