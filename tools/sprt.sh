#!/usr/bin/env bash
# Plays two engines against each other with fastchess (which must be on the
# PATH) and logs the result as one row of tools/strength-log.md. An engine
# that speaks xboard (--proto2 xboard) needs cutechess-cli instead, which
# plays fixed-length matches only here.
#
# By default it runs a sequential test (SPRT, pentanomial: the LLR is taken
# over game pairs), which stops as soon as H1 (engine1 is at least elo1
# stronger) or H0 (at most elo0) is accepted; with --games N it plays N games
# and reports the Elo only. Every opening is played twice, engines swapping
# colours. Both engines get Hash, Threads 1, Ponder off and OwnBook off (those
# of these that they list), and with --cpus each engine runs on a processor
# of its own (tools/pin-engine.sh).
#
#   sprt.sh --engine1 CMD [--name1 N] [--option1 NAME=VALUE]... [--proto1 P]
#           --engine2 CMD [--name2 N] [--option2 NAME=VALUE]... [--proto2 P]
#           [--openings FILE] [--cpus LIST] [more options, see usage]
#   sprt.sh --resume DIR     goes on with a test that was stopped (Ctrl-C)
#
# Each run keeps its games, the runner's output and its state in a folder of
# its own (--dir, default build/matches/DATE-NAME1-NAME2 in this tree).
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

usage() {
    cat >&2 <<EOF
usage: $0 --engine1 CMD --engine2 CMD [options]
       $0 --resume DIR
  --engine1 CMD, --engine2 CMD   engine command (a path, then any arguments)
  --name1 N, --name2 N           names in the output and the log (default: file name)
  --option1 NAME=VALUE, --option2 NAME=VALUE
                                 a UCI option for that engine (repeatable)
  --proto1 P, --proto2 P         uci (default) or xboard (with cutechess-cli and --games;
                                 give an xboard engine its settings in CMD)
  --tc B+I            time control in seconds (default 10+0.1)
  --elo0 E, --elo1 E  SPRT bounds (default 0 and 10)
  --alpha A, --beta B error rates (default 0.05 each)
  --model M           normalized (default: bounds in normalized Elo) or logistic
  --max-games N       SPRT: stop undecided after N games (default 40000)
  --games N           play N games (even) without a sequential test
  --openings FILE     EPD or PGN opening set (default \$KORVAN_OPENINGS)
  --order O           random (default, with --seed) or sequential
  --seed S            seed for the opening order (default 1)
  --concurrency K     games at once (default 1)
  --cpus LIST         pin each engine to a processor of LIST (like 0-3 or 2,4-6);
                      it needs two processors per game at once
  --hash MB           Hash for both engines (default 16)
  --dir DIR           folder for this run's games and state
  --log FILE          the log to append to (default tools/strength-log.md)
  --note TEXT         a note for the log row
EOF
    exit 2
}

die() {
    echo "sprt.sh: $*" >&2
    exit 1
}

# Stops unless RUNNER is on the PATH.
need() {
    command -v "$1" >/dev/null 2>&1 ||
        die "$1 is not on the PATH. Build it from its public source ($2)" \
            "outside this tree and put the binary on the PATH; this script only calls it."
}

engine1='' engine2='' name1='' name2='' options1=() options2=() proto1=uci proto2=uci
tc=10+0.1 elo0=0 elo1=10 alpha=0.05 beta=0.05 model=normalized
max_games=40000 games='' openings=${KORVAN_OPENINGS:-} order=random seed=1
concurrency=1 cpus='' hash=16 dir='' log=$here/strength-log.md note='' resume=''

while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    --engine1) engine1=$2 ;;
    --engine2) engine2=$2 ;;
    --name1) name1=$2 ;;
    --name2) name2=$2 ;;
    --option1) options1+=("$2") ;;
    --option2) options2+=("$2") ;;
    --proto1) proto1=$2 ;;
    --proto2) proto2=$2 ;;
    --tc) tc=$2 ;;
    --elo0) elo0=$2 ;;
    --elo1) elo1=$2 ;;
    --alpha) alpha=$2 ;;
    --beta) beta=$2 ;;
    --model) model=$2 ;;
    --max-games) max_games=$2 ;;
    --games) games=$2 ;;
    --openings) openings=$2 ;;
    --order) order=$2 ;;
    --seed) seed=$2 ;;
    --concurrency) concurrency=$2 ;;
    --cpus) cpus=$2 ;;
    --hash) hash=$2 ;;
    --dir) dir=$2 ;;
    --log) log=$2 ;;
    --note) note=$2 ;;
    --resume) resume=$2 ;;
    *) usage ;;
    esac
    shift 2
done

# Prints how many processors a list like 0-3,6 names.
count_cpus() {
    local part n=0
    for part in ${1//,/ }; do
        if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
            n=$((n + BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
        elif [[ $part =~ ^[0-9]+$ ]]; then
            n=$((n + 1))
        else
            die "bad processor list '$1'"
        fi
    done
    echo "$n"
}

# Writes DIR/engineN: a launcher that starts the engine command, pinned when
# a processor list is given.
write_launcher() {
    local file=$1 cmd=$2 words
    read -r -a words <<<"$cmd"
    words[0]=$(command -v "${words[0]}") || die "no engine '${words[0]}'"
    words[0]=$(realpath "${words[0]}")
    {
        echo '#!/bin/sh'
        if [ -n "$cpus" ]; then
            printf 'exec %q %q %q' "$here/pin-engine.sh" "$cpus" "$dir/locks"
        else
            printf 'exec'
        fi
        printf ' %q' "${words[@]}"
        echo
    } >"$file"
    chmod +x "$file"
}

# Prints the names of the UCI options an engine lists, one a line.
listed_options() {
    local line
    coproc probe { timeout 20 "$1"; } 2>/dev/null
    local in=${probe[1]} out=${probe[0]}
    echo uci >&"$in"
    while IFS= read -r -u "$out" line; do
        case $line in
        'option name '*) line=${line#option name } && echo "${line%% type *}" ;;
        uciok*) echo isready >&"$in" ;;
        readyok*) break ;;
        esac
    done 2>/dev/null
    { echo quit >&"$in"; } 2>/dev/null
    # shellcheck disable=SC2154 # set by coproc
    wait "$probe_PID" 2>/dev/null
}

# Prints the runner's -engine arguments for one engine: its launcher, name,
# protocol and options. A UCI engine gets the settings common to both (those
# it lists) and then its own; an xboard engine takes its settings in CMD.
engine_args() {
    local launcher=$1 name=$2 proto=$3 opt listed
    shift 3
    printf '%s\n' -engine "cmd=$launcher" "name=$name" "proto=$proto" "dir=$dir"
    [ "$proto" = uci ] || return 0
    listed=$(listed_options "$launcher")
    for opt in Hash="$hash" Threads=1 Ponder=false OwnBook=false; do
        if grep -qxF "${opt%%=*}" <<<"$listed"; then printf '%s\n' "option.$opt"; fi
    done
    for opt in "$@"; do printf '%s\n' "option.$opt"; done
}

if [ -n "$resume" ]; then
    dir=$(realpath "$resume") || exit 1
    [ -f "$dir/config.json" ] && [ -f "$dir/run.env" ] || die "$dir holds no stopped test"
    # shellcheck source=/dev/null
    . "$dir/run.env"
    [ "$runner" = fastchess ] || die "only a fastchess test goes on from where it stopped"
    need fastchess https://github.com/Disservin/fastchess
    command=(fastchess -config "file=$dir/config.json")
else
    [ -n "$engine1" ] && [ -n "$engine2" ] || usage
    for proto in "$proto1" "$proto2"; do
        [ "$proto" = uci ] || [ "$proto" = xboard ] || die "no protocol '$proto': uci or xboard"
    done
    runner=fastchess
    if [ "$proto1" = xboard ] || [ "$proto2" = xboard ]; then
        runner=cutechess-cli
        [ -n "$games" ] || die "an xboard engine plays --games N matches only (through cutechess-cli)"
        need cutechess-cli https://github.com/cutechess/cutechess
    else
        need fastchess https://github.com/Disservin/fastchess
    fi
    [ -n "$openings" ] || die "no opening set: give --openings FILE or set KORVAN_OPENINGS" \
        "(a balanced set such as 8moves_v3.pgn from official-stockfish/books)"
    [ -f "$openings" ] || die "no opening set at $openings"
    openings=$(realpath "$openings")
    case $openings in
    *.epd) format=epd ;;
    *.pgn) format=pgn ;;
    *) die "openings must be a .epd or .pgn file" ;;
    esac
    [ -n "$name1" ] || name1=$(basename "${engine1%% *}")
    [ -n "$name2" ] || name2=$(basename "${engine2%% *}")
    [ "$name1" != "$name2" ] || die "both engines are named '$name1': give --name1 and --name2"
    if [ -n "$games" ]; then
        [[ $games =~ ^[0-9]*[02468]$ ]] && [ "$games" -gt 0 ] || die "--games needs an even number"
        rounds=$((games / 2))
    else
        rounds=$((max_games / 2))
    fi
    if [ -n "$cpus" ] && [ "$(count_cpus "$cpus")" -lt $((2 * concurrency)) ]; then
        die "--cpus $cpus has fewer than two processors per game for --concurrency $concurrency"
    fi
    [ -n "$dir" ] || dir=$root/build/matches/$(date +%Y%m%d-%H%M%S)-$name1-$name2
    mkdir -p "$dir" || exit 1
    dir=$(realpath "$dir")
    [ ! -e "$dir/config.json" ] || die "$dir already holds a test: --resume it or pick another --dir"
    write_launcher "$dir/engine1" "$engine1"
    write_launcher "$dir/engine2" "$engine2"

    mapfile -t e1 < <(engine_args "$dir/engine1" "$name1" "$proto1" "${options1[@]}")
    mapfile -t e2 < <(engine_args "$dir/engine2" "$name2" "$proto2" "${options2[@]}")
    games_args=(-openings "file=$openings" "format=$format" "order=$order" -srand "$seed"
        -rounds "$rounds" -repeat -concurrency "$concurrency")
    if [ $runner = fastchess ]; then
        command=(fastchess "${e1[@]}" "${e2[@]}" -each "tc=$tc" "${games_args[@]}"
            -pgnout "file=$dir/games.pgn" -config "outname=$dir/config.json" -ratinginterval 1)
        if [ -z "$games" ]; then
            command+=(-sprt "elo0=$elo0" "elo1=$elo1" "alpha=$alpha" "beta=$beta" "model=$model")
        fi
    else
        command=(cutechess-cli "${e1[@]}" "${e2[@]}" -each "tc=$tc" "${games_args[@]}"
            -games 2 -pgnout "$dir/games.pgn" -ratinginterval 20)
    fi
    # What the log row needs, for a later --resume.
    declare -p name1 name2 options1 options2 runner tc openings order seed games elo0 elo1 \
        alpha beta model concurrency cpus hash log note >"$dir/run.env"
    "$runner" --version >"$dir/runner.version" 2>&1
fi

# Shows the runner's output without fastchess's warnings about principal
# variations (one that runs on past a draw by rule, with the whole game's
# moves, or does not start with the move played: counted at the end), and
# with one summary in ten: fastchess prints one after each game pair, so
# that the last one is always at hand for the log, also after a stop.
show() {
    local awk=(awk)
    # mawk reads a pipe in blocks unless told otherwise
    if awk -W version 2>/dev/null | grep -q mawk; then awk+=(-W interactive); fi
    "${awk[@]}" '
        /^(Warning; PV continues|Warning; Bestmove does not match|Info; |Position; |Moves; )/ { next }
        /^-----+$/ && !inside { inside = 1; block = $0 "\n"; shown = 0; next }
        inside && block !~ /\n.+\n/ && !/^Results of / { inside = 0; printf "%s", block }
        inside {
            block = block $0 "\n"
            if (/^Games: /) { split($2, n, ","); shown = n[1] % 20 == 0 }
            if (/^-----+$/) { inside = 0; if (shown) printf "%s", block; fflush() }
            next
        }
        { print; fflush() }'
}

echo "sprt.sh: games, output and state in $dir"
trap 'stopped=1' INT
stopped=0
(cd "$dir" && "${command[@]}") 2>&1 | tee -i -a "$dir/runner.out" | (trap "" INT && show)
status=${PIPESTATUS[0]}

out=$dir/runner.out
field() { # field REGEX: the first group of REGEX (a whole line) in the summary
    sed -n -E "s/^$1\$/\\1/p" <<<"$summary" | head -1
}
if [ "$runner" = fastchess ]; then
    # The last summary fastchess printed.
    summary=$(awk '/^Results of /{block=""} {block=block $0 "\n"} END{printf "%s", block}' \
        "$out" | sed -n '/^Results of /,/^-----/p')
    [ -n "$summary" ] || die "fastchess printed no result (exit status $status); see $out"
    n_games=$(field 'Games: ([0-9]+),.*')
    wins=$(field 'Games: .*Wins: ([0-9]+),.*')
    losses=$(field 'Games: .*Losses: ([0-9]+),.*')
    draws=$(field 'Games: .*Draws: ([0-9]+),.*')
    elo=$(field 'Elo: ([^,]+), nElo: .*' | sed 's|+/-|±|')
    nelo=$(field 'Elo: .*, nElo: (.*)' | sed 's|+/-|±|')
    penta=$(field 'Ptnml\(0-2\): (\[[0-9, ]+\]).*')
    llr=$(field 'LLR: ([-0-9.]+) .*')
else
    # cutechess-cli's last score and Elo lines; the pairs from the games file.
    summary=$(grep -E '^(Score of|Elo difference:) ' "$out" | tail -n 2)
    [ -n "$summary" ] || die "cutechess-cli printed no result (exit status $status); see $out"
    read -r wins losses draws n_games < <(sed -n -E \
        's/^Score of .*: ([0-9]+) - ([0-9]+) - ([0-9]+) +\[[0-9.]+\] ([0-9]+)$/\1 \2 \3 \4/p' <<<"$summary")
    elo=$(field 'Elo difference: ([^,]+), .*' | sed 's|+/-|±|')
    nelo='—'
    penta=$(awk -v name="$name1" '
        /^\[Round "/ { round = $2 }
        /^\[White "/ { white = index($0, "\"" name "\"") > 0 }
        /^\[Result "/ {
            r = $2; s = r ~ /^"1-0/ ? 2 : r ~ /^"0-1/ ? 0 : r ~ /^"1\/2/ ? 1 : -1
            if (s < 0) next
            points[round] += white ? s : 2 - s; played[round]++
        }
        END {
            for (r in played) if (played[r] == 2) n[points[r]]++
            printf "[%d, %d, %d, %d, %d]", n[0], n[1], n[2], n[3], n[4]
        }' "$dir/games.pgn")
    llr='—'
fi

# Losses on time, illegal moves and crashes or hangs, from the games file.
forfeits=$(awk '
    /^\[White "/ { sub(/^\[White "/, ""); sub(/"\]$/, ""); white = $0 }
    /^\[Black "/ { sub(/^\[Black "/, ""); sub(/"\]$/, ""); black = $0 }
    /^\[Result "/ { result = $2 }
    /^\[Termination "(time forfeit|illegal move|abandoned|stalled connection|rules infraction)"\]/ {
        why = $0; sub(/^\[Termination "/, "", why); sub(/"\]$/, "", why)
        loser = result ~ /^"1-0/ ? black : white
        count[loser ": " why]++
    }
    END { for (k in count) { printf "%s%s %d", sep, k, count[k]; sep = "; " } }
' "$dir/games.pgn" 2>/dev/null)

pv_warning='^Warning; (PV continues|Bestmove does not match)'

if [ -z "$games" ]; then
    bounds="[$elo0, $elo1] $model"
    if grep -q 'H1 was accepted' "$out"; then
        result='H1 accepted'
    elif grep -q 'H0 was accepted' "$out"; then
        result='H0 accepted'
    elif [ "$stopped" = 1 ] || [ "$status" != 0 ]; then
        result="stopped: \`tools/sprt.sh --resume ${dir#"$root"/}\`"
    else
        result='undecided'
    fi
else
    bounds='—' llr='—'
    if [ "$n_games" = "$games" ]; then result='done'; else result="stopped at $n_games of $games"; fi
fi

describe() { # describe NAME OPTION...: the name with its options, if any
    local name=$1
    shift
    if [ $# -gt 0 ]; then printf '%s (%s)' "$name" "$*"; else printf '%s' "$name"; fi
}
test_name="$(describe "$name1" "${options1[@]}") vs $(describe "$name2" "${options2[@]}")"
pinning=${cpus:+"pinned $cpus"}
via=''
[ "$runner" = fastchess ] || via=", $runner"
row="| $(date +%Y-%m-%d) | $test_name | $tc, $(basename "$openings"), Hash $hash, \
${concurrency}× ${pinning:-unpinned}$via | $n_games | $wins-$draws-$losses | $penta | $elo \
| $nelo | $bounds | $llr | $result | ${forfeits:-0} | $note |"

[ -f "$log" ] || die "no log at $log (tools/strength-log.md starts with the table's header)"
echo "$row" >>"$log"
cat <<EOF

$name1 vs $name2: $n_games games, +$wins =$draws -$losses
pentanomial (0-2) $penta
Elo $elo, nElo $nelo; LLR $llr, bounds $bounds: $result
losses on time, illegal moves, crashes: ${forfeits:-none}
warnings about principal variations: $(grep -c -E "$pv_warning" "$out") (in $out)
logged in $log
EOF
