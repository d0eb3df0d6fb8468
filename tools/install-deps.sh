#!/usr/bin/env bash
# Installs what building and testing Korvan needs, when it is missing:
# the compiler with its 32-bit libraries, CMake, GoogleTest's sources and
# Python 3 (the stream tests' pipe driver).
set -eu
missing=()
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
