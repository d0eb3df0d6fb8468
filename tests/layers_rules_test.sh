#!/bin/bash
# The floor check itself: a tree with only the includes the floors allow
# passes, and each include across the floors' walls fails it (a face
# including another face or main, UCI including cecp/, cecp/ including a
# face, a floor below including one above, a tool including cecp/).
# Usage: layers_rules_test.sh
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
check=$(dirname "${BASH_SOURCE[0]}")/layers_test.sh
absolute_path check "$check"
make_scratch
status=0

# tree FOLDER/FILE:INCLUDE...: a tree whose files each include the one named.
tree() {
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree/src" "$tmp/tree/tools"
    local entry file include
    for entry in "$@"; do
        file=${entry%%:*}
        include=${entry#*:}
        mkdir -p "$tmp/tree/$(dirname "$file")"
        [ -z "$include" ] || echo "#include \"$include\"" >>"$tmp/tree/$file"
        touch "$tmp/tree/$file"
    done
}

allowed=(src/main/main.cpp:xboard/xboard.h src/main/main.cpp:player/player.h src/main/main.cpp:uci/uci.h
         src/main/main.cpp:cecp/cecp.h src/xboard/a.cpp:cecp/cecp.h src/player/a.cpp:cecp/takeback.h
         src/player/b.cpp:player/player.h src/uci/a.cpp:engine/engine.h src/cecp/a.cpp:engine/engine.h
         src/engine/a.cpp:search/search.h src/search/a.cpp:book/book.h src/book/a.cpp:game/state.h
         src/game/a.cpp:eval/eval.h src/eval/a.cpp:board/types.h src/board/a.cpp: tools/a.cpp:engine/engine.h)
tree "${allowed[@]}"
if ! out=$(bash "$check" "$tmp/tree"); then
    echo "a tree of allowed includes fails: $out"
    status=1
fi

for bad in src/xboard/a.cpp:player/player.h src/player/a.cpp:xboard/xboard.h src/uci/a.cpp:xboard/xboard.h \
           src/xboard/a.cpp:uci/uci.h src/uci/a.cpp:cecp/cecp.h src/cecp/a.cpp:xboard/xboard.h \
           src/cecp/a.cpp:uci/uci.h src/player/a.cpp:main/x.h src/engine/a.cpp:cecp/cecp.h \
           tools/a.cpp:cecp/cecp.h tools/a.cpp:player/player.h src/frontend/a.cpp:engine/engine.h \
           src/engine/a.cpp:frontend/frontend.h; do
    tree "${allowed[@]}" "$bad"
    if bash "$check" "$tmp/tree" >/dev/null; then
        echo "the include ${bad#*:} in ${bad%%:*} passes the floor check"
        status=1
    fi
done
exit $status
