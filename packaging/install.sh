#!/usr/bin/env bash
# Installs one build of Korvan, or removes what its last install put in place.
#
#   install.sh install BUILD_DIR PREFIX
#   install.sh uninstall BUILD_DIR
#
# DESTDIR, when set, is put in front of every path, at install and at uninstall
# alike. The list of installed files is kept as BUILD_DIR/installed-files.txt,
# written by the install itself (CMake's own install_manifest.txt is rewritten
# by every install from the build, a package build's too, even one that runs
# while this one does, so it cannot say what `make install` put in place).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action="$1"
build="$2"
list="$build/installed-files.txt"
case "$action" in
    install)
        cmake -DBUILD_DIR="$build" -DCMAKE_INSTALL_PREFIX="$3" -DLIST="$list" -P "$here/install-listed.cmake"
        ;;
    uninstall)
        [ -f "$list" ] || exit 0
        cmake -DMANIFEST="$list" -P "$here/uninstall.cmake"
        rm -f "$list"
        ;;
    *)
        echo "usage: $0 install BUILD_DIR PREFIX | uninstall BUILD_DIR" >&2
        exit 2
        ;;
esac
