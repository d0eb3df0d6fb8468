#!/usr/bin/env bash
# A NUL byte inside a line, in every face. The player mode and UCI name what
# they refuse whole, the NUL shown as \0 (cut at it, "usermove e2e4\0junk"
# would read "Illegal move: e2e4", naming a legal move); the default mode reads
# a line as C does, up to its first NUL, so its output is that of the line cut
# there.
#   nul_bytes_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 "ENGINE" "$@"
absolute_path engine "$1"

# Each case: the engine's option, its input (printf escapes), and the lines
# it must write, joined by "~", in order, once the handshake (feature,
# option and id lines, the banner) and the searches' lines are left out.
cases=(
    # The first line, which the player mode reads before its reader starts.
    '--player|usermove e2e4\0junk\nping 1\n|Illegal move: e2e4\0junk~pong 1'
    '--player|xboard\nprotover 2\nnew\nforce\nusermove e2e4\0junk\ne2e4\0\nping 1\0x\nnew\0x\noption Mu\0ltiPV=2\nping 2\n|Illegal move: e2e4\0junk~Illegal move: e2e4\0~pong 1\0x~Error (unknown command): new\0x~Error (unknown option): Mu\0ltiPV~pong 2'
    '--player|xboard\nprotover 2\nnew\nusermove e2e4\x01\nsetboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\0\nping 1\n|Illegal move: e2e4\x01~tellusererror Illegal position~pong 1'
    '--uci|uci\ngo depth 1\0 nodes 100\nposition startpos moves e2e4\0junk e7e5\n|uciok~info string go: depth needs a number; ignored~info string go: unknown word 1\0 ignored~info string illegal move e2e4\0junk in position; the moves from there on are ignored'
)
make_scratch
cd "$tmp" || exit 2
for c in "${cases[@]}"; do
    IFS='|' read -r options input want <<<"$c"
    # shellcheck disable=SC2059
    printf "$input" >in
    timeout 20 "$engine" "$options" <in >out 2>err || fail "$options: exit status $?"
    [ -s err ] && fail "$options: standard error: $(head -3 err)"
    got=$(grep -av '^feature \|^option name \|^id \|^Korvan \|^single-threaded\|^one search thread \|^> *$\|^$' out | grep -av '^info depth \|^bestmove ' | tr -d '\0')
    [ "$got" = "${want//\~/$'\n'}" ] || fail "$options on $(printf '%q' "$input"): got
$got"
done

# The default mode: a line with a NUL is the line up to it.
printf 'xboard\nnew\nforce\nusermove e2e4\0junk\nusermove e7e5\n' >nul.in
printf 'xboard\nnew\nforce\nusermove e2e4\nusermove e7e5\n' >cut.in
timeout 20 "$engine" <nul.in >nul.out || fail "default mode: exit status $?"
timeout 20 "$engine" <cut.in >cut.out || fail "default mode: exit status $?"
cmp -s nul.out cut.out || fail "default mode: the line with a NUL is not read as the line cut there"
grep -q '^#4 ----P---$' nul.out || fail "default mode: e2e4 not played"
echo "ok"
