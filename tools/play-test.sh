#!/usr/bin/env bash
# Play test: Korvan plays a short match against another xboard engine through
# the real xboard program, running headless under Xvfb.  It reports the score,
# how each game ended, and any illegal move, crash or hang.  Not part of CI:
# a match takes minutes and the opponent's play is not reproducible.
#
# Needs xboard, xvfb (xvfb-run) and the opponent (fairymax, or phalanx):
#   apt-get install xboard xvfb fairymax phalanx
#
# Exit status: 0 when every game ended normally (losses on time included,
# unless --fail-on-time), 1 when a game ended by an illegal move, a crash or
# a hang, or the match did not complete, 2 on a usage or setup error.

set -u

usage() {
    cat <<'EOF'
usage: tools/play-test.sh [options]

  -k, --korvan PATH     Korvan binary (default: build/64/korvan64 in the source tree)
  -o, --opponent NAME   fairymax (default), phalanx, or any xboard engine command
  -g, --games N         number of games (default 4); colours alternate, Korvan
                        has white in odd games
  -t, --tc MINUTES      base time per side in whole minutes (default 1); with
                        --uci also M:SS
  -i, --inc SECONDS     increment per move in whole seconds (default 1); with
                        --uci also fractions (0.1)
  -u, --uci             Korvan plays in UCI mode through the polyglot adapter
                        (apt-get install polyglot), which keeps the clock in
                        milliseconds; its log goes to polyglot.log
      --keep-clock      Korvan plays xboard with --keep-clock (its searches
                        stop before they overrun the clock)
  -b, --book FILE       copy FILE into Korvan's working folder as book.bin
                        (default: empty folder, no book)
  -T, --timeout SECONDS time limit for the whole match (default: from the
                        clock: games x (2 x (base + 200 x inc) + 60 s) + 60 s)
  -G, --grace SECONDS   after the match, how long Korvan may still be busy
                        with a search before that counts as a hang
                        (default: from the clock, at least 60)
  -d, --dir DIR         folder for the logs and games (default: new folder
                        under /tmp); must be empty or absent
  -r, --report DIR      play nothing; report again on the logs of an earlier
                        run kept in DIR
      --fail-on-time    also fail when Korvan lost a game on time
  -h, --help            this text

The time control goes to xboard as -tc MINUTES -inc SECONDS, which xboard
sends as "level 0 MINUTES SECONDS"; Korvan reads whole numbers only there.
Logs kept in the folder: games.pgn, xboard-debug.log, xboard-stderr.log.

Example:
  tools/play-test.sh -g 4
  tools/play-test.sh -k build/32/korvan32 -g 2 -o phalanx
EOF
}

die() { echo "play-test: $*" >&2; exit 2; }

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$script_dir/.." && pwd)

korvan="$source_root/build/64/korvan64"
opponent=fairymax
opponent_filter=""
games=4
base_min=1
inc_s=1
book=""
match_timeout=""
grace=""
out_dir=""
report_dir=""
fail_on_time=0
uci=0
keep_clock=0

while [ $# -gt 0 ]; do
    case "$1" in
        -k|--korvan)   [ $# -ge 2 ] || die "$1 needs a value"; korvan=$2; shift 2 ;;
        -o|--opponent) [ $# -ge 2 ] || die "$1 needs a value"; opponent=$2; shift 2 ;;
        -g|--games)    [ $# -ge 2 ] || die "$1 needs a value"; games=$2; shift 2 ;;
        -t|--tc)       [ $# -ge 2 ] || die "$1 needs a value"; base_min=$2; shift 2 ;;
        -i|--inc)      [ $# -ge 2 ] || die "$1 needs a value"; inc_s=$2; shift 2 ;;
        -b|--book)     [ $# -ge 2 ] || die "$1 needs a value"; book=$2; shift 2 ;;
        -T|--timeout)  [ $# -ge 2 ] || die "$1 needs a value"; match_timeout=$2; shift 2 ;;
        -G|--grace)    [ $# -ge 2 ] || die "$1 needs a value"; grace=$2; shift 2 ;;
        -d|--dir)      [ $# -ge 2 ] || die "$1 needs a value"; out_dir=$2; shift 2 ;;
        -r|--report)   [ $# -ge 2 ] || die "$1 needs a value"; report_dir=$2; shift 2 ;;
        --fail-on-time) fail_on_time=1; shift ;;
        -u|--uci)      uci=1; shift ;;
        --keep-clock)  keep_clock=1; shift ;;
        -h|--help)     usage; exit 0 ;;
        *) usage >&2; die "unknown option: $1" ;;
    esac
done

is_count() { [[ $1 =~ ^[0-9]+$ ]]; }
is_count "$games" && [ "$games" -ge 1 ] || die "--games must be a whole number >= 1"
if [ "$uci" -eq 1 ]; then
    # polyglot turns any xboard control into milliseconds for Korvan.
    [[ $base_min =~ ^[0-9]+(:[0-5][0-9])?$ ]] || die "--tc must be whole minutes or M:SS"
    [[ $inc_s =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--inc must be seconds"
    [ "$keep_clock" -eq 0 ] || die "--keep-clock is for the xboard mode, not --uci"
else
    is_count "$base_min" && [ "$base_min" -ge 1 ] || die "--tc must be whole minutes >= 1 (Korvan reads whole numbers from \"level\")"
    is_count "$inc_s" || die "--inc must be whole seconds"
fi
# Whole seconds, rounded up, for the limits below.
base_secs=$(awk -v t="$base_min" 'BEGIN { n = split(t, p, ":"); print p[1] * 60 + (n > 1 ? p[2] : 0) }')
inc_secs=$(awk -v i="$inc_s" 'BEGIN { c = int(i); if (c < i) c++; print c }')
[ -z "$match_timeout" ] || is_count "$match_timeout" || die "--timeout must be whole seconds"
[ -z "$grace" ] || is_count "$grace" || die "--grace must be whole seconds"

anomalies=()
late_notes=()

if [ -n "$report_dir" ]; then
    [ -f "$report_dir/run.info" ] || die "no run.info in $report_dir (not a folder of this script's logs)"
    work=$(cd "$report_dir" && pwd)
    # shellcheck disable=SC1091
    . "$work/run.info"
    pgn="$work/games.pgn"
    debug_log="$work/xboard-debug.log"
    stderr_log="$work/xboard-stderr.log"
    echo "Korvan play test (report on $work): $korvan_name, $games game(s)"
else

# Korvan binary: relative paths are taken from the source tree.
case "$korvan" in /*) ;; *) [ -e "$korvan" ] || korvan="$source_root/$korvan" ;; esac
[ -x "$korvan" ] || die "no Korvan binary at $korvan (build it first, or give -k)"
korvan=$(cd "$(dirname "$korvan")" && pwd)/$(basename "$korvan")
case "$korvan" in *' '*) die "the Korvan path must not contain blanks (xboard splits engine commands at blanks)" ;; esac

find_program() {  # name: prints its path, also looking in /usr/games
    command -v "$1" 2>/dev/null && return 0
    [ -x "/usr/games/$1" ] && { echo "/usr/games/$1"; return 0; }
    return 1
}

xboard=$(find_program xboard) || die "xboard is not installed (apt-get install xboard)"
command -v xvfb-run >/dev/null 2>&1 || die "xvfb-run is not installed (apt-get install xvfb)"

case "$opponent" in
    fairymax)
        p=$(find_program fairymax) || die "fairymax is not installed (apt-get install fairymax)"
        # Fairy-Max 5.0b (Debian) crashes about every other time it reads
        # "computer", which xboard sends it at the start of each game; the
        # launcher keeps that line from it.
        opponent_cmd=$p; opponent_filter=--drop-computer ;;
    phalanx)
        p=$(find_program phalanx) || die "phalanx is not installed (apt-get install phalanx)"
        opponent_cmd="$p -l-" ;;   # no learning file
    *)
        # Any other engine command; its first word is looked up like the above.
        first=${opponent%% *}
        p=$(find_program "$first") || die "opponent program not found: $first"
        opponent_cmd="$p${opponent#"$first"}" ;;
esac

if [ -n "$book" ]; then
    [ -f "$book" ] || die "no book file at $book"
fi

# Clock-derived limits.  The longest a game can last is both clocks running
# out, each after its base time and the increments of a long game.
game_bound=$(( 2 * (base_secs + 200 * inc_secs) + 60 ))
[ -n "$match_timeout" ] || match_timeout=$(( games * game_bound + 60 ))
if [ -z "$grace" ]; then
    # Korvan tests its deadline only between iterations, and its budget is at
    # most a hundredth of its clock plus the increment; allow an iteration
    # twenty times that long to finish after the match.
    grace=$(( 20 * (base_secs / 100 + inc_secs) ))
    [ "$grace" -ge 60 ] || grace=60
fi

if [ -n "$out_dir" ]; then
    mkdir -p "$out_dir" || die "cannot create $out_dir"
    [ -z "$(ls -A "$out_dir")" ] || die "$out_dir is not empty"
    work=$(cd "$out_dir" && pwd)
else
    work=$(mktemp -d /tmp/korvan-play.XXXXXX) || die "mktemp failed"
fi
case "$work" in *' '*) die "the log folder must not contain blanks" ;; esac
mkdir -p "$work/korvan" "$work/opponent"
[ -z "$book" ] || cp "$book" "$work/korvan/book.bin" || die "cannot copy the book"

pgn="$work/games.pgn"
debug_log="$work/xboard-debug.log"
stderr_log="$work/xboard-stderr.log"

# Each engine runs under a small launcher that passes xboard's signals on and
# records the engine's process id and how it ended (exit status or signal,
# with the time), so that a crash is seen even when xboard says little.
launcher="$work/run-engine.sh"
cat > "$launcher" <<'EOF'
#!/usr/bin/env bash
# run-engine.sh TAG [--drop-computer] PROGRAM [ARGS...]
tag=$1; shift
dir=$(dirname "$0")
if [ "$1" = --drop-computer ]; then
    shift
    sed -u '/^computer[[:space:]]*$/d' <&0 | "$@" &
else
    "$@" <&0 &
fi
child=$!
# The start time (in clock ticks since boot) tells this process from a later one with the same id.
started=$(sed 's/^.*) //' "/proc/$child/stat" 2>/dev/null | cut -d' ' -f20)
echo "$child $(date +%s) ${started:-0}" >> "$dir/$tag.pid"
trap 'kill -INT $child 2>/dev/null' INT
trap 'kill -TERM $child 2>/dev/null' TERM
while :; do
    wait "$child"; rc=$?
    kill -0 "$child" 2>/dev/null || break
done
wait "$child" 2>/dev/null; again=$?
[ "$again" -eq 127 ] || rc=$again
echo "$child $rc $(date +%s)" >> "$dir/$tag.status"
exit "$rc"
EOF
chmod +x "$launcher"

korvan_name=$(basename "$korvan")
korvan_cmd=$korvan
if [ "$uci" -eq 1 ]; then
    polyglot=$(find_program polyglot) || die "polyglot is not installed (apt-get install polyglot)"
    korvan_cmd="$polyglot -noini -ec $korvan -ed $work/korvan -log true -lf $work/polyglot.log"
    korvan_name="$korvan_name (UCI through polyglot)"
elif [ "$keep_clock" -eq 1 ]; then
    korvan_cmd="$korvan --keep-clock"
    korvan_name="$korvan_name --keep-clock"
fi
echo "Korvan play test: $korvan_name vs $opponent, $games game(s), $base_min min + $inc_s s${book:+, book $book}"
echo "  korvan:   $korvan"
echo "  opponent: $opponent_cmd${opponent_filter:+ (launched with $opponent_filter)}"
echo "  logs:     $work"
echo "  limits:   match ${match_timeout}s, after-match grace ${grace}s"

# Own settings file: xboard neither reads nor rewrites the user's ~/.xboardrc.
: > "$work/xboardrc"

xvfb-run -a -s "-screen 0 1024x768x24" \
    "$xboard" \
    -settingsFile "$work/xboardrc" -saveSettingsFile "$work/xboardrc" -saveSettingsOnExit false \
    -mg "$games" \
    -fcp "$launcher korvan $korvan_cmd" -fd "$work/korvan" \
    -scp "$launcher opponent ${opponent_filter:+$opponent_filter }$opponent_cmd" -sd "$work/opponent" \
    -tc "$base_min" -inc "$inc_s" -autoCallFlag true \
    -sgf "$pgn" \
    -debug -nameOfDebugFile "$debug_log" \
    -animateMoving false -soundProgram "" \
    > "$work/xboard-stdout.log" 2> "$stderr_log" &
runner=$!

xboard_pid=""
find_xboard() {
    local c
    for c in $(cat "/proc/$runner/task/$runner/children" 2>/dev/null); do
        if [ "$(cat "/proc/$c/comm" 2>/dev/null)" = xboard ]; then xboard_pid=$c; return 0; fi
    done
    return 1
}

proc_state() { [ -r "/proc/$1/stat" ] && sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f1; }
proc_started() { [ -r "/proc/$1/stat" ] && sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f20; }

# Ends the engines this run started, by the ids their launcher recorded.
end_engines() {
    local tag pid started
    for tag in korvan opponent; do
        [ -f "$work/$tag.pid" ] || continue
        while read -r pid _ started; do
            [ -n "$pid" ] || continue
            if kill -0 "$pid" 2>/dev/null && [ "$(proc_started "$pid")" = "$started" ]; then
                kill "$pid" 2>/dev/null; sleep 0.5
                kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
            fi
        done < "$work/$tag.pid"
    done
}

interrupted() {
    echo "play-test: interrupted; ending xboard and the engines (logs in $work)" >&2
    [ -n "$xboard_pid" ] || find_xboard
    [ -z "$xboard_pid" ] || kill "$xboard_pid" 2>/dev/null
    sleep 2
    kill "$runner" 2>/dev/null
    end_engines
    exit 2
}
trap interrupted INT TERM

start=$(date +%s)
score_line=""
timed_out=0
harness_died=0
while :; do
    [ -n "$xboard_pid" ] || find_xboard
    score_line=$(grep -m1 'final score' "$stderr_log" 2>/dev/null)
    [ -z "$score_line" ] || break
    if ! kill -0 "$runner" 2>/dev/null; then harness_died=1; break; fi
    if [ $(( $(date +%s) - start )) -ge "$match_timeout" ]; then timed_out=1; break; fi
    sleep 1
done
match_end=$(date +%s)
echo "  match ran $(( match_end - start ))s"

# The last process id a launcher recorded.
last_pid() { [ -f "$work/$1.pid" ] && tail -n1 "$work/$1.pid" | cut -d' ' -f1; }

# After the score line, Korvan should be waiting for input (state S).  A
# search that overran the flag may still be running; give it the grace time.
korvan_pid=$(last_pid korvan)
busy_note=""
if [ "$timed_out" -eq 0 ] && [ "$harness_died" -eq 0 ] && [ -n "$korvan_pid" ] && kill -0 "$korvan_pid" 2>/dev/null; then
    waited=0; stuck=0
    while st=$(proc_state "$korvan_pid") && [ -n "$st" ] && [ "$st" != S ]; do
        if [ "$waited" -ge "$grace" ]; then
            anomalies+=("HANG: Korvan (pid $korvan_pid) still busy ${waited}s after the match ended (process state $st)")
            stuck=1
            break
        fi
        sleep 1; waited=$((waited + 1))
    done
    if [ "$stuck" -eq 0 ] && [ "$waited" -gt 0 ]; then
        busy_note="Korvan was still searching when the match ended; it went idle after ${waited}s"
    fi
fi

# End xboard (it waits behind its end-of-match popup), then anything of ours left.
[ -n "$xboard_pid" ] || find_xboard
if [ -n "$xboard_pid" ]; then
    kill "$xboard_pid" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$xboard_pid" 2>/dev/null || break; sleep 0.5; done
    kill -0 "$xboard_pid" 2>/dev/null && kill -KILL "$xboard_pid" 2>/dev/null
fi
for _ in $(seq 20); do kill -0 "$runner" 2>/dev/null || break; sleep 0.5; done
kill -0 "$runner" 2>/dev/null && kill "$runner" 2>/dev/null
wait "$runner" 2>/dev/null
end_engines
trap - INT TERM

# What the report needs, for a later --report on this folder.
{
    for v in games korvan_name uci score_line timed_out harness_died match_timeout start match_end busy_note; do
        printf '%s=%q\n' "$v" "${!v}"
    done
    declare -p anomalies
} > "$work/run.info"

fi  # end of the match; the report follows

echo
if [ -n "$score_line" ]; then
    echo "xboard: ${score_line#xboard: }"
else
    echo "xboard: no final score"
fi

# ---------------------------------------------------------------------------
# Games from the PGN: one tab-separated line per game:
# index, round, white, black, result, reason (the result comment), full moves.
parse_pgn() {
    awk '
    function val(s) { sub(/^\[[A-Za-z]+ "/, "", s); sub(/"\][ \t\r]*$/, "", s); return s }
    function flush(   mt, reason, moves, n, i, tok) {
        mt = movetext
        reason = ""
        if (match(mt, /\{[^}]*\}[ \t]*(1-0|0-1|1\/2-1\/2|\*)[ \t]*$/)) {
            reason = substr(mt, RSTART, RLENGTH)
            sub(/^\{/, "", reason); sub(/\}[ \t]*(1-0|0-1|1\/2-1\/2|\*)[ \t]*$/, "", reason)
            gsub(/[ \t]+/, " ", reason)
        }
        gsub(/\{[^}]*\}/, " ", mt)
        moves = 0
        n = split(mt, tok, /[ \t]+/)
        for (i = 1; i <= n; i++) if (tok[i] ~ /^[0-9]+\.+/) { sub(/\..*/, "", tok[i]); moves = tok[i] + 0 }
        printf "%d\t%s\t%s\t%s\t%s\t%s\t%d\n", count, round, white, black, result, reason, moves
    }
    /^\[Event /  { if (count) flush(); count++; movetext = ""; round = white = black = result = ""; next }
    /^\[Round /  { round = val($0); next }
    /^\[White /  { white = val($0); next }
    /^\[Black /  { black = val($0); next }
    /^\[Result / { result = val($0); next }
    /^\[/        { next }
    { sub(/\r$/, ""); movetext = movetext " " $0 }
    END { if (count) flush() }
    ' "$1"
}

# What the debug log shows of illegal moves and of engines that ended: xboard's
# verdicts and engines' complaints about a move (a complaint that names no
# square, such as phalanx's "Illegal move: computer" for a command it does not
# know, is left out), and the launcher's report, through the engine's pipe, of
# a program that a signal ended.
illegal_pattern='(illegal|invalid) move.*[a-h][1-8]'
crash_pattern='exited unexpectedly|run-engine\.sh: line [0-9]+: +[0-9]+ (Segmentation fault|Aborted|Bus error|Illegal instruction|Floating point exception|Trace/breakpoint trap|Bad system call)'

games_tsv="$work/games.tsv"
if [ -f "$pgn" ]; then parse_pgn "$pgn" > "$games_tsv"; else : > "$games_tsv"; fi

wins=0; draws=0; losses=0; time_losses=0; finished=0; dropped=0
printf '\n%-5s %-7s %-8s %-6s %s\n' game Korvan result moves "reason"
while IFS=$'\t' read -r idx round white black result reason moves; do
    if [ "$result" = "*" ] || [ -z "$result" ]; then
        # xboard may add an unfinished copy of the last game when it quits.
        if [ "$idx" -gt "$games" ] || [ "$finished" -ge "$games" ]; then dropped=$((dropped + 1)); continue; fi
        anomalies+=("UNFINISHED: game $idx ($white - $black) has no result${reason:+: $reason}")
        printf '%-5s %-7s %-8s %-6s %s\n' "$idx" "?" "*" "$moves" "${reason:-(unfinished)}"
        continue
    fi
    finished=$((finished + 1))
    if [[ $white == *Korvan* && $black != *Korvan* ]]; then colour=white
    elif [[ $black == *Korvan* && $white != *Korvan* ]]; then colour=black
    elif [ $(( ${round:-$idx} % 2 )) -eq 1 ]; then colour=white
    else colour=black
    fi
    case "$result" in
        1/2-1/2) outcome=draw; draws=$((draws + 1)) ;;
        1-0) if [ "$colour" = white ]; then outcome=win; else outcome=loss; fi ;;
        0-1) if [ "$colour" = black ]; then outcome=win; else outcome=loss; fi ;;
        *) outcome=unknown ;;
    esac
    case "$outcome" in win) wins=$((wins + 1)) ;; loss) losses=$((losses + 1)) ;; esac
    note=""
    lreason=$(printf '%s' "$reason" | tr '[:upper:]' '[:lower:]')
    case "$lreason" in
        *illegal*|*"invalid move"*)
            anomalies+=("ILLEGAL MOVE: game $idx ($white - $black, $result): $reason") ;;
        *"exited unexpectedly"*|*crash*|*"died"*|*"xboard exit"*|*"engine"*"exit"*)
            anomalies+=("CRASH: game $idx ($white - $black, $result): $reason") ;;
        *forfeit*)
            case "$lreason" in *time*) ;; *) anomalies+=("FORFEIT: game $idx ($white - $black, $result): $reason") ;; esac ;;
    esac
    case "$lreason" in
        *"on time"*|*"time forfeit"*|*flag*)
            if [ "$outcome" = loss ]; then
                time_losses=$((time_losses + 1)); note="  [Korvan lost on time]"
            fi ;;
    esac
    printf '%-5s %-7s %-8s %-6s %s%s\n' "$idx" "$colour" "$result" "$moves" "$reason" "$note"
done < "$games_tsv"

echo
echo "Korvan ($korvan_name): $finished game(s) finished of $games: $wins win(s), $draws draw(s), $losses loss(es)" \
     "($time_losses on time)"
[ "$dropped" -eq 0 ] || echo "  (ignored $dropped unfinished copy of a game that xboard appended on quitting)"
[ -z "$busy_note" ] || echo "  note: $busy_note"

# ---------------------------------------------------------------------------
# Checks on the xboard debug log and the engines' processes.

if [ "$timed_out" -eq 1 ]; then
    anomalies+=("HANG: the match did not finish within ${match_timeout}s")
fi
if [ "$harness_died" -eq 1 ]; then
    anomalies+=("ABORTED: xboard ended without a final score")
fi
if [ "$finished" -lt "$games" ] && [ "$timed_out" -eq 0 ]; then
    anomalies+=("INCOMPLETE: only $finished of $games game(s) have a result in the PGN")
fi

if [ -f "$debug_log" ]; then
    # Illegal moves as xboard or an engine reported them.
    n=$(grep -av '^StartChildProcess' "$debug_log" | grep -aciE "$illegal_pattern")
    [ "$n" -eq 0 ] || anomalies+=("ILLEGAL: the xboard debug log reports an illegal move $n time(s) (excerpt below)")
    # An engine that went away during the match, as xboard or the launcher saw it.
    n=$(grep -acE "$crash_pattern" "$debug_log")
    [ "$n" -eq 0 ] || anomalies+=("CRASH: the xboard debug log shows an engine ending during the match (excerpt below)")
    # Every request for a move must get a move line back, in order: "go"
    # (unless Korvan has already replied in this game, when it does nothing)
    # and a received move outside force mode.  Korvan answers in the order
    # it reads, so count the requests as sent and the move lines received.
    # A move that answers a request of an earlier game is late: Korvan was
    # still searching when that game ended.  xboard drops it while the next
    # game waits for its first request to Korvan; once that request is out,
    # xboard takes the late move for the answer (Korvan has no "ping" that
    # would let xboard tell the two apart).
    # Through polyglot (--uci) a request still open when the game ends is
    # withdrawn: polyglot stops the search and keeps its move to itself.
    requests=$(awk -v uci="$uci" '
        / >first : result/         { if (uci) answered = asked; next }
        # A side with no legal move gets Korvan'"'"'s result claim instead of a move.
        /<first : (1-0|0-1|1\/2-1\/2) \{/ { answered++; next }
        / >first : (new|setboard)/ { force = 0; replied = 0; game++; next }
        / >first : force/          { force = 1; next }
        / >first : go/             { force = 0; if (!replied) { t[++asked] = $1; g[asked] = game }; next }
        / >first : usermove/       { if (!force) { t[++asked] = $1; g[asked] = game; replied = 1 }; next }
        /<first : move / {
            answered++
            if (answered <= asked && g[answered] < game)
                printf "%s %s %s %s\n", (asked > answered && g[asked] == game) ? "STALE" : "LATE", $1, $5, t[answered]
            next
        }
        END { if (asked > answered) printf "UNANSWERED %d %d %s\n", asked - answered, asked, t[answered + 1] }
    ' "$debug_log")
    while read -r kind a b c; do
        case "$kind" in
            STALE)
                anomalies+=("STALE MOVE: Korvan's move $b at $a ms answers the request sent at $c ms, in the game before; xboard took it as Korvan's move in the next game") ;;
            LATE)
                late_notes+=("Korvan's move $b at $a ms answers the request sent at $c ms, in the game before; it came before the next game's first request and xboard dropped it") ;;
            UNANSWERED)
                first_t=$c
                anomalies+=("HANG: Korvan left $a of $b request(s) for a move unanswered; the first unanswered was sent at $c ms of the debug log's clock (excerpt below)") ;;
        esac
    done <<< "$requests"
fi

for tag in korvan opponent; do
    [ -f "$work/$tag.pid" ] || continue
    starts=$(grep -c . "$work/$tag.pid")
    [ "$starts" -le 1 ] || anomalies+=("RESTART: the $tag engine was started $starts times (it should serve the whole match)")
    [ -f "$work/$tag.status" ] || continue
    while read -r pid rc when; do
        # Status 0 is a clean "quit"; 143 and 137 are xboard (or this script)
        # ending the engine after the match.  Anything else, or any end
        # before the final score, is a crash.
        desc="exit status $rc"
        [ "$rc" -le 128 ] || desc="killed by signal $(kill -l $((rc - 128)) 2>/dev/null || echo $((rc - 128)))"
        if [ "$when" -lt "$match_end" ] && [ "$timed_out" -eq 0 ]; then
            [ "$rc" -eq 0 ] && [ -n "$score_line" ] && [ "$when" -ge "$((match_end - 1))" ] && continue
            anomalies+=("CRASH: the $tag engine (pid $pid) ended during the match, $desc, $(( when - start ))s into it")
        elif [ "$rc" -ne 0 ] && [ "$rc" -ne 143 ] && [ "$rc" -ne 137 ]; then
            anomalies+=("CRASH: the $tag engine (pid $pid) ended with $desc")
        fi
    done < "$work/$tag.status"
done

if [ "$fail_on_time" -eq 1 ] && [ "$time_losses" -gt 0 ]; then
    anomalies+=("TIME: Korvan lost $time_losses game(s) on time")
fi

# Excerpts of the debug log around each game that ended badly or on time.
excerpt_around() {  # pattern, lines before, [-s: match case]; overlapping excerpts are merged
    local last=0 line from case=-i
    [ "${3:-}" != -s ] || case=""
    grep -a -n $case -E "$1" "$debug_log" | grep -av '^[0-9]*:StartChildProcess' | cut -d: -f1 | {
        shown=0
        while read -r line; do
            [ "$line" -gt "$last" ] || continue
            [ "$shown" -lt 3 ] || { echo "  (further matches left out)"; break; }
            from=$(( line > $2 ? line - $2 : 1 ))
            [ "$from" -gt "$last" ] || from=$(( last + 1 ))
            last=$(( line + 3 ))
            echo "  --- xboard-debug.log lines $from-$last ---"
            sed -n "${from},${last}p" "$debug_log" | sed 's/^/  | /'
            shown=$((shown + 1))
        done
    }
}

if [ -f "$debug_log" ]; then
    if grep -av '^StartChildProcess' "$debug_log" | grep -aqiE "$illegal_pattern"; then
        echo; echo "Debug log around the illegal move(s):"; excerpt_around "$illegal_pattern" 25
    fi
    if grep -aqE "$crash_pattern" "$debug_log"; then
        echo; echo "Debug log around the engine's end:"; excerpt_around "$crash_pattern" 25 -s
    fi
    if [ -n "${first_t:-}" ]; then
        echo; echo "Debug log from the first unanswered request on:"
        line=$(grep -an "^$first_t >first : \(usermove\|go\)" "$debug_log" | head -n1 | cut -d: -f1)
        [ -z "$line" ] || sed -n "$(( line > 5 ? line - 5 : 1 )),$(( line + 25 ))p" "$debug_log" | sed 's/^/  | /'
    fi
    if [ "$time_losses" -gt 0 ]; then
        echo
        echo "Korvan's last search before each game that ended on time (its requests and output only):"
        awk '
            / >first : (time|otim|usermove|go)/ || /<first : [0-9]+ -?[0-9]+ [0-9]+ [0-9]+ / || /<first : move / { keep[++n] = $0 }
            /^GameEnds\(.*on time.*, [013-9]\)$/ {
                printf "  --- %s ---\n", $0
                for (i = (n > 14 ? n - 14 : 1); i <= n; i++) printf "  | %s\n", keep[i]
                n = 0
            }
        ' "$debug_log"
    fi
    if [ "$timed_out" -eq 1 ] || [ "$harness_died" -eq 1 ]; then
        echo; echo "Last lines of the debug log:"; tail -n 30 "$debug_log" | sed 's/^/  | /'
    fi
fi
if [ "$harness_died" -eq 1 ] || [ "$timed_out" -eq 1 ]; then
    echo; echo "xboard's standard error (ALSA noise left out):"
    grep -av -e '^ALSA' -e 'aplay' "$stderr_log" | tail -n 20 | sed 's/^/  | /'
fi

if [ ${#late_notes[@]} -gt 0 ]; then
    echo; echo "Notes:"
    for a in "${late_notes[@]}"; do echo "  $a"; done
fi

echo
if [ ${#anomalies[@]} -eq 0 ]; then
    echo "No illegal move, crash or hang."
    echo "Logs: $work"
    exit 0
fi
echo "Problems:"
for a in "${anomalies[@]}"; do echo "  $a"; done
echo "Logs: $work"
exit 1
