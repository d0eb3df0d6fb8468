#!/usr/bin/env node
// A misbehaving UCI engine for trying uci-match's referee and clock: it plays
// random legal moves at once, and on its N-th search (counted over the whole
// process) does what one option asks:
//   --crash-at N     exits without a move
//   --hang-at N      never answers
//   --illegal-at N   answers with a move that is not legal
//   --null-at N      answers "bestmove 0000"
//   --slow-at N      answers 30 ms after its clock has run out
//   --slow-by MS     how late --slow-at answers (default 30)
//   --early-at N     answers a "go ponder" at once, before ponderhit or stop
// With "setoption name Ponder value true" its bestmove names a ponder move (a
// random reply), and a "go ponder" waits for "ponderhit" or "stop".
// Only a tool for the runner; it plays no chess worth the name.
import { createInterface } from 'node:readline';
import { Chess } from 'chess.js';

const args = process.argv.slice(2);
const at = {};
let slowBy = 30;
for (let i = 0; i + 1 < args.length; i += 2) {
    if (args[i] === '--slow-by') slowBy = Number(args[i + 1]);
    else at[args[i].replace(/^--|-at$/g, '')] = Number(args[i + 1]);
}
let board = new Chess();
let searches = 0;
let ponder = false;        // the Ponder option
let waiting = null;        // the bestmove line of a ponder search, until ponderhit or stop
let seed = 12345;
const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
const out = (line) => process.stdout.write(line + '\n');

createInterface({ input: process.stdin }).on('line', (line) => {
    const words = line.trim().split(/\s+/);
    if (words[0] === 'uci') {
        out('id name fake-engine');
        out('option name Hash type spin default 1 min 1 max 16');
        out('option name Ponder type check default false');
        out('uciok');
    }
    else if (words[0] === 'isready') out('readyok');
    else if (words[0] === 'setoption' && /^setoption name ponder value true$/i.test(line.trim())) ponder = true;
    else if ((words[0] === 'ponderhit' || words[0] === 'stop') && waiting) { out(waiting); waiting = null; }
    else if (words[0] === 'quit') process.exit(0);
    else if (words[0] === 'position') {
        board = new Chess();
        const m = words.indexOf('moves');
        if (m > 0) for (const mv of words.slice(m + 1)) board.move({ from: mv.slice(0, 2), to: mv.slice(2, 4), promotion: mv[4] });
    } else if (words[0] === 'go') {
        searches += 1;
        const clock = Number(words[words.indexOf(board.turn() === 'w' ? 'wtime' : 'btime') + 1]);
        const legal = board.moves({ verbose: true });
        const chosen = legal[random(legal.length)];
        const move = chosen.lan;
        let tail = '';
        if (ponder) {
            const after = new Chess(board.fen());
            after.move(chosen);
            const replies = after.moves({ verbose: true });
            if (replies.length) tail = ` ponder ${replies[random(replies.length)].lan}`;
        }
        if (words[1] === 'ponder' && searches !== at.early) { waiting = `bestmove ${move}${tail}`; return; }
        if (searches === at.crash) process.exit(3);
        else if (searches === at.hang) { /* silence */ }
        else if (searches === at.illegal) out('bestmove a1a1');
        else if (searches === at.null) out('bestmove 0000');
        else if (searches === at.slow) setTimeout(() => out(`bestmove ${move}`), clock + slowBy);
        else out(`bestmove ${move}${tail}`);
    }
});
