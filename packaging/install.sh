#!/usr/bin/env bash
# Installs one build of Korvan, or removes what its last install put in place.
#
#   install.sh install BUILD_DIR PREFIX
#   install.sh uninstall BUILD_DIR
#
# DESTDIR, when set, is put in front of every path, at install and at uninstall
# alike. The list of installed files is kept as BUILD_DIR/installed-files.txt
# (CMake's own install_manifest.txt is also rewritten by every package build,
# so it cannot say what `make install` put in place).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action="$1"
build="$2"
list="$build/installed-files.txt"
case "$action" in
    install)
        cmake --install "$build" --prefix "$3"
        cp "$build/install_manifest.txt" "$list"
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
