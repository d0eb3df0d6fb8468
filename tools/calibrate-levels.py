#!/usr/bin/env python3
"""Calibrates Korvan's strength levels: plays each level against reference
engines with fastchess (which must be on the PATH, as for tools/sprt.sh)
and prints each level's Elo with its 95% error bar.

A pairing is LEVEL:REFERENCE. LEVEL is a UCI_Elo (Korvan with
UCI_LimitStrength on) or "full". REFERENCE is "sfELO" (Debian's Stockfish
with UCI_LimitStrength on and that UCI_Elo: an anchor), or "kELO" / "kfull"
(Korvan at another level: a chain). An anchored level's Elo is the anchor's
plus the measured difference; a chained level's is the reference level's
measured Elo plus the difference, the two error bars added in quadrature.
A level with several pairings takes their mean, weighted by the inverse
squares of their error bars.

The openings come from an EPD or PGN set (--openings), in a random order
that each match draws afresh, every opening played with both colours. Both
engines of a game share one processor (neither thinks on the other's time),
one game per processor of --cpus; with a --concurrency above their number,
all the games share all of them (for levels only: a level counts nodes,
and Stockfish's levels fix their move at a set depth, in milliseconds).

Each match's summary is kept in --dir (one file per match), and the table
is built from every file there at the same control and opening set: run
again to add games, or with --report to print the table only.

    tools/calibrate-levels.py --dir /tmp/levels --games 100 --time 10+0.1 \\
        --openings 8moves_v3.pgn --cpus 4-9 1500:sf1500 1100:k1500

A benchmark tool: never run by the tests.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def parse_side(text):
    """('sf', elo) / ('k', elo or None for full) for a pairing's side."""
    if text.startswith('sf'):
        return 'sf', int(text[2:])
    body = text[1:] if text.startswith('k') else text
    return 'k', None if body == 'full' else int(body)


def side_name(kind, elo):
    if kind == 'sf':
        return 'sf%d' % elo
    return 'k%s' % ('full' if elo is None else elo)


def engine_arguments(args, kind, elo):
    """fastchess's -engine arguments for one side of a pairing."""
    words = (args.stockfish if kind == 'sf' else args.engine).split()
    result = ['-engine', 'cmd=' + words[0], 'name=' + side_name(kind, elo)]
    if len(words) > 1:
        result.append('args=' + ' '.join(words[1:]))
    if kind == 'sf' or elo is not None:
        result += ['option.UCI_LimitStrength=true', 'option.UCI_Elo=%d' % elo]
    return result


def count_cpus(text):
    count = 0
    for part in text.split(','):
        first, _, last = part.partition('-')
        count += int(last or first) - int(first) + 1
    return count


def run_match(args, pairing):
    level_text, ref_text = pairing.split(':')
    level = parse_side('k' + level_text if not level_text.startswith('k') else level_text)
    ref = parse_side(ref_text)
    stamp = time.strftime('%Y%m%d-%H%M%S')
    book = os.path.basename(args.openings)
    base = os.path.join(args.dir, '%s_vs_%s_%s_%s_%s' % (side_name(*level), side_name(*ref), args.time,
                                                          os.path.splitext(book)[0], stamp))
    concurrency = args.concurrency or (count_cpus(args.cpus) if args.cpus else 1)
    # Korvan reads book.bin from its working directory: a folder without one.
    command = (['fastchess'] + engine_arguments(args, *level) + engine_arguments(args, *ref) +
               ['-each', 'tc=' + args.time, 'option.Hash=16', 'option.Threads=1', 'dir=' + args.dir,
                '-openings', 'file=' + args.openings, 'format=' + ('epd' if book.endswith('.epd') else 'pgn'),
                'order=random', '-srand', str(int(time.time()) % 1000000007),
                '-rounds', str(args.games // 2), '-repeat', '-concurrency', str(concurrency),
                '-pgnout', 'file=' + base + '.pgn'])
    if args.cpus and concurrency <= count_cpus(args.cpus):
        command += ['-use-affinity', args.cpus]
    elif args.cpus:
        # More games than processors: all of them share the processors.
        command = ['taskset', '-c', args.cpus] + command
    print('running', ' '.join(command), flush=True)
    output = subprocess.run(command, cwd=args.dir, capture_output=True, text=True).stdout
    counts = FASTCHESS_COUNTS.findall(output)
    if not counts:
        print(output, flush=True)
        return
    wins, losses, draws = (int(x) for x in counts[-1])
    with open(base + '.txt', 'w') as f:
        f.write('calibrate: %s (engine1) vs %s (engine2), %s openings %s\n' %
                (side_name(*level), side_name(*ref), args.time, book))
        f.write('games %d   engine1 wins %d, draws %d, losses %d   forfeits %d\n' %
                (wins + draws + losses, wins, draws, losses, forfeits(base + '.pgn')))
        f.write(output)
    print('%s vs %s: +%d =%d -%d' % (side_name(*level), side_name(*ref), wins, draws, losses), flush=True)


FASTCHESS_COUNTS = re.compile(r'Games: \d+, Wins: (\d+), Losses: (\d+), Draws: (\d+)')


def forfeits(pgn):
    """Games lost on time, by an illegal move, a crash or a hang."""
    try:
        text = open(pgn).read()
    except OSError:
        return 0
    return len(re.findall(r'\[Termination "(?:time forfeit|illegal move|abandoned|stalled connection)"\]', text))


SUMMARY = re.compile(r'(?:uci-match|calibrate): (\S+) \(engine1\) vs (\S+) \(engine2\), (\S+) (?:openings (\S+))?')
COUNTS = re.compile(r'engine1 wins (\d+), draws (\d+), losses (\d+)')


def read_results(directory, control, book):
    """{(level, reference): [wins, draws, losses]} summed over the summaries
    at control with the opening set book (None: any)."""
    results = {}
    for name in sorted(os.listdir(directory)):
        if not name.endswith('.txt'):
            continue
        text = open(os.path.join(directory, name)).read()
        head, counts = SUMMARY.search(text), COUNTS.search(text)
        if not head or not counts or (control and head.group(3) != control):
            continue
        if book and head.group(4) and head.group(4) != book:
            continue
        key = (head.group(1), head.group(2))
        total = results.setdefault(key, [0, 0, 0])
        for i in range(3):
            total[i] += int(counts.group(i + 1))
    return results


def elo_difference(w, d, l):
    """The Elo difference of a result and the half-width of its 95% interval
    (trinomial standard error, as the match runner gives it); a score of all
    or nothing is taken as a hair from it, so that both stay finite."""
    n = w + d + l
    s = (w + 0.5 * d) / n
    elo = lambda p: -400 * math.log10(1 / min(max(p, 1e-6), 1 - 1e-6) - 1)
    variance = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    se = math.sqrt(variance / n)
    return elo(s), (elo(s + 1.96 * se) - elo(s - 1.96 * se)) / 2


def combine(items):
    """The mean of (elo, error, games, how) estimates weighted by their inverse
    squared errors, with its error."""
    weights = [1 / max(e, 1e-6) ** 2 for _, e, _, _ in items]
    mean = sum(x * wt for (x, _, _, _), wt in zip(items, weights)) / sum(weights)
    return (mean, 1 / math.sqrt(sum(weights)), sum(g for _, _, g, _ in items), ', '.join(sorted({h for *_, h in items})))


def estimate(results, level, ref, base, base_err, how):
    w, d, l = results[(level, ref)]
    diff, err = elo_difference(w, d, l)
    return (base + diff, math.hypot(err, base_err), w + d + l, how)


def solve(results):
    """{level: (elo, error, games, how)}: a level measured against an anchor
    from its anchored matches only; any other from its matches against
    levels solved already, as far as the chains reach. Also the cross-checks:
    [(level, chained estimate)] for anchored levels measured against other
    levels too."""
    solved, chained = {}, {}
    for (level, ref) in results:
        if ref.startswith('sf'):
            solved.setdefault(level, []).append(estimate(results, level, ref, int(ref[2:]), 0.0, 'anchor ' + ref))
    solved = {level: combine(items) for level, items in solved.items()}
    for _ in range(len(results)):
        found = {}
        for (level, ref) in results:
            if ref in solved and not ref.startswith('sf'):
                found.setdefault(level, []).append(
                    estimate(results, level, ref, solved[ref][0], solved[ref][1], 'chained from ' + ref))
        for level, items in found.items():
            if level in solved and not solved[level][3].startswith('chained'):
                chained[level] = combine(items)
            else:
                solved[level] = combine(items)
    return solved, sorted(chained.items())


def level_order(item):
    level = item[0]
    return (1, 0) if level == 'kfull' else (0, int(level[1:]))


def full_strength_label():
    """FULL_STRENGTH_ELO as src/engine/level.h sets it (None if not found)."""
    try:
        found = re.search(r'FULL_STRENGTH_ELO = (\d+);', open(os.path.join(ROOT, 'src/engine/level.h')).read())
    except OSError:
        return None
    return int(found.group(1)) if found else None


def against(how):
    """'anchor sf1350, chained from k1100' as the README's table says it."""
    anchors = sorted(int(h.split('sf')[1]) for h in how.split(', ') if h.startswith('anchor sf'))
    chains = [h.split('from k')[1] for h in how.split(', ') if h.startswith('chained from k')]
    parts = []
    if anchors:
        parts.append('Stockfish `UCI_Elo` ' + ' and '.join(str(a) for a in anchors))
    parts += ['level %s (chained)' % c for c in chains]
    return ', '.join(parts)


def print_markdown(results, control):
    full = full_strength_label()
    print('| level | measured Elo (95%) | games | measured against |')
    print('| --- | --- | --- | --- |')
    solved = solve(results)[0]
    for level, (elo, err, games, how) in sorted(solved.items(), key=level_order):
        if level == 'kfull':
            label = 'full strength (`UCI_Elo` %s, `Skill Level` 20)' % full
        else:
            label = '`UCI_Elo` %s%s' % (level[1:], ' (`Skill Level` 0)' if level == 'k800' else '')
        print('| %s | %.0f ± %.0f | %d | %s |' % (label, elo, err, games, against(how)))
    if 'kfull' in solved:
        measured = solved['kfull'][0]
        print('\nfull strength measures %.0f: FULL_STRENGTH_ELO (src/engine/level.h, now %s) rounded down '
              'to a multiple of 20 is %d' % (measured, full, int(measured) // 20 * 20))


def print_table(results, control):
    print('\nmatches (%s):' % (control or 'all controls'))
    print('%-8s %-8s %6s %5s %5s %5s %8s %7s' % ('level', 'versus', 'games', 'wins', 'draws', 'losses', 'diff', '+/-'))
    for (level, ref), (w, d, l) in sorted(results.items()):
        diff, err = elo_difference(w, d, l)
        print('%-8s %-8s %6d %5d %5d %5d %+8.0f %7.0f' % (level, ref, w + d + l, w, d, l, diff, err))
    print('\nlevels:')
    print('%-8s %8s %7s %6s  %s' % ('level', 'Elo', '+/-', 'games', 'how'))
    solved, cross_checks = solve(results)
    for level, (elo, err, games, how) in sorted(solved.items(), key=level_order):
        print('%-8s %8.0f %7.0f %6d  %s' % (level, elo, err, games, how))
    if cross_checks:
        print('\ncross-checks (anchored levels measured through another level too):')
        for level, (elo, err, games, how) in cross_checks:
            print('%-8s %8.0f %7.0f %6d  %s (anchored: %.0f)' % (level, elo, err, games, how, solved[level][0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('pairings', nargs='*', help='LEVEL:REFERENCE, e.g. 1500:sf1500 1100:k1500 full:sf1900')
    parser.add_argument('--dir', required=True, help='where the match summaries and games are kept')
    parser.add_argument('--engine', default=os.path.join(ROOT, 'build/64/korvan64') + ' --uci')
    parser.add_argument('--stockfish', default='/usr/games/stockfish')
    parser.add_argument('--time', default='10+0.1')
    parser.add_argument('--games', type=int, default=100)
    parser.add_argument('--openings', default=os.environ.get('KORVAN_OPENINGS', ''),
                        help='EPD or PGN opening set (default $KORVAN_OPENINGS)')
    parser.add_argument('--concurrency', type=int, default=0,
                        help='games at once (default: one per processor of --cpus)')
    parser.add_argument('--cpus', default='', help='processors for the games (e.g. 4-9)')
    parser.add_argument('--report', action='store_true', help='only print the table of what --dir holds')
    parser.add_argument('--markdown', action='store_true', help='print the levels as a Markdown table')
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    args.dir = os.path.abspath(args.dir)
    if not args.report:
        if not os.path.isfile(args.openings):
            parser.error('no opening set: give --openings FILE or set KORVAN_OPENINGS')
        args.openings = os.path.abspath(args.openings)
        for pairing in args.pairings:
            run_match(args, pairing)
    control = None if args.report else args.time
    book = os.path.basename(args.openings) if args.openings else None
    (print_markdown if args.markdown else print_table)(read_results(args.dir, control, book), control)


if __name__ == '__main__':
    sys.exit(main())
