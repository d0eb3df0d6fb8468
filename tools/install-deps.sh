#!/usr/bin/env bash
# Installs what building and testing Korvan needs, when it is missing:
# the compiler with its 32-bit libraries, CMake, GoogleTest's sources and
# Python 3 (the stream tests' pipe driver). With --fuzz, also clang with its
# libFuzzer runtime, for `make fuzz`.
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
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
