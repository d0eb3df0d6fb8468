#!/usr/bin/env python3
"""Writes tests/data/chess960_perft.txt, the expected move counts of the
Chess960 perft test, from python-chess's Chess960 board (an independent
generator, needed only to make the table, never by the tests):

  PYTHONPATH=/path/to/python-chess tools/chess960-perft-table.py [JOBS] > tests/data/chess960_perft.txt

Each line: a name, the position in Shredder-FEN, the same in X-FEN, then the
leaves at depth 1, 2, ... as far as the position goes: the 960 start
positions to depth 4, then positions with castling's corner cases deeper.
"""
import multiprocessing
import sys

import chess

# Positions where Chess960 castling is easy to get wrong, searched deeper:
# the king that stays on its square, king and rook trading squares, a rook
# that shields a square of the king's path, a castling through an attacked
# square or out of check, an inner rook named by its file in X-FEN, a king
# that moves towards the a-file side's rook, and rights lost by captures.
TRICKY = [
    ("cpw-1", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5),
    ("cpw-2", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 5),
    ("cpw-3", "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 5),
    ("cpw-4", "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 5),
    ("cpw-5", "1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 5),
    ("cpw-6", "qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 5),
    ("king-stays", "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 4),
    ("swap-kingside", "r4kr1/8/8/8/8/8/8/R4KR1 w GAga - 0 1", 4),
    ("swap-queenside", "2rk3r/8/8/8/8/8/8/2RK3R w HChc - 0 1", 4),
    ("king-to-c-from-b", "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 4),
    ("swap-kingside-free", "r4k2/7r/8/8/8/8/8/R4KR1 w GAa - 0 1", 4),
    ("swap-queenside-free", "3k3r/1r6/8/8/8/8/8/2RK3R w HCh - 0 1", 4),
    ("rook-shields-target", "1r2k2r/8/8/8/8/8/8/qR2K2R w HBhb - 0 1", 4),
    ("attacked-path", "r3k1r1/8/8/8/8/8/8/R3K1R1 b GAga - 0 1", 4),
    ("inner-rooks-xfen", "1r1rkr2/8/8/8/8/8/8/1R1RKR2 w FDfd - 0 1", 4),
    ("checked-king", "r3k2r/8/8/8/4q3/8/8/R3K1R1 w GAha - 0 1", 4),
    ("captured-corner", "rn2k1r1/ppp1pp1p/3p2p1/P7/8/8/1PPPPPPP/RN2K1R1 w GAga - 0 1", 4),
]


def perft(board, depth):
    if depth == 1:
        return board.legal_moves.count()
    total = 0
    for move in board.legal_moves:
        board.push(move)
        total += perft(board, depth - 1)
        board.pop()
    return total


def line(job):
    name, fen, depth = job
    board = chess.Board(fen, chess960=True)
    shredder = board.fen(shredder=True)
    xfen = board.fen(shredder=False)
    counts = [perft(board, d) for d in range(1, depth + 1)]
    return "%s;%s;%s;%s" % (name, shredder, xfen, " ".join(map(str, counts)))


def main():
    jobs = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    work = [("start-%d" % n, chess.Board.from_chess960_pos(n).fen(shredder=True), 4) for n in range(960)]
    work += TRICKY
    print("# name;Shredder-FEN;X-FEN;leaves at depth 1 2 ... (python-chess %s, tools/chess960-perft-table.py)"
          % chess.__version__)
    with multiprocessing.Pool(jobs) as pool:
        for text in pool.imap(line, work, chunksize=4):
            print(text, flush=True)


if __name__ == "__main__":
    main()
