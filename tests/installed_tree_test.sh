#!/usr/bin/env bash
# Checks Korvan as a player gets it: the tree that `make install` writes, or
# the Debian package that `make package` builds.
#
#   installed_tree_test.sh install SOURCE_DIR BUILD_DIR ENGINE
#   installed_tree_test.sh package SOURCE_DIR BUILD_DIR ENGINE ARCH VERSION
#
# install: installs the build with prefix /usr/local below a temporary DESTDIR
#   (through packaging/install.sh, as `make install` does), checks the tree and
#   plays the installed engine, then uninstalls and checks that no file is left.
# package: builds the build's package with CPack into a temporary folder,
#   checks its name and control fields, unpacks it with dpkg-deb -x, checks the
#   tree, plays the engine from it and runs lintian on it when lintian is there.
#
# The tree must hold exactly the engine, the link `korvan` to it and the tools
# in PREFIX/games, the compressed manual page with a link for every program name, the xboard
# registration file, the copyright file and the change log. Playing means the handshake, a
# game with searched replies and a book reply from book.bin in the working
# directory, each matching the engine's transcript byte for byte, and the
# player mode's handshake through `korvan`.
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
fail_output=2

expect_arguments 4 6 "install|package SOURCE_DIR BUILD_DIR ENGINE [ARCH VERSION]" "$@"
mode="$1"
absolute_path src "$2"
absolute_path build "$3"
engine="$4"
make_scratch

# check_tree ROOT PREFIX: the files below ROOT are Korvan's, at their places.
check_tree() {
    local root="$1" prefix="$2"
    local expected actual
    expected=$(sort <<EOF
$prefix/games/$engine
$prefix/games/korvan
$prefix/games/korvan-bench
$prefix/games/korvan-perft
$prefix/share/doc/korvan/changelog.gz
$prefix/share/doc/korvan/copyright
$prefix/share/games/plugins/xboard/korvan.eng
$prefix/share/man/man6/$engine.6.gz
$prefix/share/man/man6/korvan-bench.6.gz
$prefix/share/man/man6/korvan-perft.6.gz
$prefix/share/man/man6/korvan.6.gz
EOF
)
    actual=$(cd "$root" && find . -not -type d | sed 's|^\.||' | sort)
    [ "$actual" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
    local man="$root$prefix/share/man/man6"
    zcat "$man/korvan.6.gz" | cmp -s - "$src/man/korvan.6" || fail "korvan.6.gz is not the manual page"
    for name in "$engine" korvan-bench korvan-perft; do
        [ "$(readlink "$man/$name.6.gz")" = korvan.6.gz ] || fail "$name.6.gz does not link to korvan.6.gz"
        [ -x "$root$prefix/games/$name" ] || fail "$name is not executable"
    done
    [ "$(readlink "$root$prefix/games/korvan")" = "$engine" ] || fail "korvan does not link to $engine beside it"
    [ "$(cat "$root$prefix/share/games/plugins/xboard/korvan.eng")" = "plugin spec 0.0"$'\n'"korvan --player"$'\n'"chess" ] ||
        fail "korvan.eng is not the three lines of an xboard plugin for korvan in the player mode"
    cmp -s "$root$prefix/share/doc/korvan/copyright" "$src/packaging/copyright" || fail "copyright file differs"
}

# play BIN_DIR: the installed engine and tools work.
play() {
    local bin="$1" t
    for t in handshake game_reply book_reply player_thinking; do
        bash "$src/tests/run_transcript.sh" "$bin/$engine" "$src/tests/transcripts/$t.in" "$src/tests/transcripts/$t.out" ||
            fail "installed $engine does not match transcript $t"
    done
    (cd "$tmp" && "$bin/korvan" --player <"$src/tests/transcripts/player_handshake.in" >"$tmp/korvan.out" 2>&1) &&
        grep -qx 'feature ping=1' "$tmp/korvan.out" || fail "installed korvan does not start $engine in the player mode"
    "$bin/korvan-perft" "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 3 | grep -qw 8902 ||
        fail "installed korvan-perft does not count 8902 leaves at depth 3"
}

case "$mode" in
install)
    # The test's install must not take the place of a real one in the build's list.
    list="$build/installed-files.txt"
    [ -f "$list" ] && cp "$list" "$tmp/saved-list"
    restore() { if [ -f "$tmp/saved-list" ]; then cp "$tmp/saved-list" "$list"; else rm -f "$list"; fi; }
    export DESTDIR="$tmp/root"
    "$src/packaging/install.sh" install "$build" /usr/local >/dev/null || { restore; fail "install failed"; }
    (check_tree "$tmp/root" /usr/local && play "$tmp/root/usr/local/games") || { restore; exit 1; }
    "$src/packaging/install.sh" uninstall "$build" >/dev/null || { restore; fail "uninstall failed"; }
    restore
    left=$(find "$tmp/root" -not -type d)
    [ -z "$left" ] || fail "files left after uninstall:"$'\n'"$left"
    ;;
package)
    arch="$5"
    version="$6"
    deb="$tmp/korvan_${version}_${arch}.deb"
    (cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
    [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$tmp")"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = korvan ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
    [ "$(field Section)" = games ] || fail "Section: $(field Section)"
    [ "$(field Suggests)" = "xboard | gnome-chess | pychess, gnuchess-book" ] || fail "Suggests: $(field Suggests)"
    # Depends as dpkg-shlibdeps works it out: the C library, maybe the C++
    # runtime, by the names the package's own architecture gives them.
    depends=$(field Depends)
    grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends lacks a versioned libc6: $depends"
    for dep in $(sed 's/ ([^)]*)//g; s/,/ /g' <<<"$depends"); do
        case "$dep" in
            libc6 | libstdc++6 | libgcc-s1) ;;
            *) fail "Depends names $dep: $depends" ;;
        esac
    done
    description=$(field Description)
    [ "$(head -1 <<<"$description")" = "chess engine for xboard and UCI front ends" ] || fail "Description summary: $description"
    [ "$(wc -l <<<"$description")" -gt 3 ] && ! grep -q '^ \.$' <<<"$description" ||
        fail "Description is not one paragraph: $description"
    owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
    [ -z "$owners" ] || fail "files not owned by root:"$'\n'"$owners"
    dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x failed"
    check_tree "$tmp/root" /usr
    play "$tmp/root/usr/games"
    if command -v lintian >/dev/null 2>&1; then
        # What lintian still says is shown; an error fails the test.
        lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
        cat "$tmp/lintian.log"
        ! grep -q '^E:' "$tmp/lintian.log" || fail "lintian reports errors"
    fi
    ;;
*)
    echo "usage: $0 install|package SOURCE_DIR BUILD_DIR ENGINE [ARCH VERSION]" >&2
    exit 2
    ;;
esac
exit 0
