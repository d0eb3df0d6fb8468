#!/usr/bin/env python3
"""The share of its clock an engine's moves take after "ponderhit" and after a
plain "go", read from the traffic log of tools/uci-match.sh (--log FILE):
each move's time (from the runner's "go" or "ponderhit" to the engine's
"bestmove") over the clock the engine had left for it, in per cent.

    ponder-clock.py [--engine N] LOG...

N (default 1) is the engine of the match that ponders (--ponder1). A ponder
search the runner stops (the move was another one) and its bestmove are not
counted; the move after it is a plain "go".
"""
import argparse
import statistics


def shares_of(paths, engine):
    shares = {"ponderhit": [], "go": []}
    state = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as log:
            for raw in log:
                parts = raw.rstrip("\n").split(" ", 3)
                if len(parts) < 4 or not parts[1].startswith(f"e{engine}#"):
                    continue
                t, tag, line = float(parts[0]), parts[1], parts[3].strip()
                s = state.setdefault(tag, {"plies": 0, "pending": None, "drop": False, "ponder_clock": None})
                words = line.split()
                if not words:
                    continue
                if words[0] == "position":
                    s["plies"] = len(words) - 3 if "moves" in words else 0
                elif words[0] == "go":
                    key = "wtime" if s["plies"] % 2 == 0 else "btime"
                    clock = float(words[words.index(key) + 1]) if key in words else None
                    if "ponder" in words:
                        s["ponder_clock"], s["pending"] = clock, None
                    else:
                        s["pending"] = ("go", t, clock)
                elif words[0] == "ponderhit":
                    s["pending"] = ("ponderhit", t, s["ponder_clock"])
                elif words[0] == "stop":
                    s["drop"] = True
                elif words[0] == "bestmove":
                    if s["drop"]:
                        s["drop"] = False
                    elif s["pending"] and s["pending"][2]:
                        kind, start, clock = s["pending"]
                        shares[kind].append(100.0 * (t - start) / clock)
                    s["pending"] = None
    return shares


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", type=int, default=1)
    parser.add_argument("logs", nargs="+")
    args = parser.parse_args()
    shares = shares_of(args.logs, args.engine)
    print("| after | moves | median % | mean % | 90th % | most % |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for kind in ("ponderhit", "go"):
        values = sorted(shares[kind])
        if not values:
            print(f"| {kind} | 0 | | | | |")
            continue
        p90 = values[min(len(values) - 1, int(0.9 * len(values)))]
        print(f"| {kind} | {len(values)} | {statistics.median(values):.1f} | {statistics.fmean(values):.1f} "
              f"| {p90:.1f} | {values[-1]:.1f} |")


if __name__ == "__main__":
    main()
