#!/usr/bin/env bash
# Installs what building, testing and packaging Korvan needs, when it is
# missing: the compiler with its 32-bit libraries, CMake and GoogleTest's
# sources; Python 3, the stream tests' pipe driver; groff for the manual page
# test; dpkg-dev and file, with which CPack works out the packages'
# dependencies; and the i386 C and C++ runtime as i386 packages (multiarch),
# so that the i386 package depends on libc6 and libstdc++6 rather than on the
# amd64 system's 32-bit compatibility copies; valgrind, for the test of the
# threads joined at exit, with the i386 C library's symbols, without which it
# cannot run korvan32. With --fuzz, also clang with its libFuzzer runtime, for
# `make fuzz`.
#   install-deps.sh [--fuzz]
set -eu
missing=()
if [ "${1:-}" = --fuzz ]; then
    command -v clang++ >/dev/null 2>&1 || missing+=(clang)
    runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
    [ -f "$runtime" ] || missing+=(libclang-rt-dev)
fi
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
dpkg -s g++-multilib >/dev/null 2>&1 || missing+=(g++-multilib)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
command -v file >/dev/null 2>&1 || missing+=(file)
command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
add_i386=no
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    for p in libc6:i386 libstdc++6:i386 libc6-dbg:i386; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    dpkg --print-foreign-architectures | grep -qx i386 || add_i386=yes
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# sudo resets the environment (env_reset), so the switch that keeps debconf
# from asking is handed to apt-get on its command line, through env.
apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get)
echo "installing: ${missing[*]}"
[ "$add_i386" = no ] || $sudo dpkg --add-architecture i386
$sudo "${apt_get[@]}" update
$sudo "${apt_get[@]}" install -y "${missing[@]}"
