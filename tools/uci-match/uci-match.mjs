#!/usr/bin/env node
// uci-match: plays two UCI engines against each other under a strict clock,
// the way python-chess-based clients and cutechess keep it, with chess.js as
// the referee. A benchmark tool: it prints figures (score, Elo, time losses,
// illegal moves, the clock profile) and is never run by the test suite.
//
// The clock: a move's time runs from writing its "go" line to reading its
// "bestmove" line (monotonic clock). It is taken off the mover's clock; a
// clock below zero after the move loses on time, by that many ms; otherwise
// the increment is added. No slack of any kind is given.
//
// Pondering (--ponder1, --ponder2): when an engine's bestmove names a ponder
// move, the engine at once gets that line and "go ponder" with the clocks as
// they stand after its move; if the opponent then plays the expected move it
// gets "ponderhit", and its clock runs from the ponderhit to its bestmove; if
// not, "stop", its ponder bestmove is read and dropped, and the move goes on
// as usual with "position" and "go".

import { spawn } from 'node:child_process';
import { createWriteStream, readFileSync } from 'node:fs';
import { hostname } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chess.js';

const TOOL_DIR = path.dirname(fileURLToPath(import.meta.url));
const now = () => process.hrtime.bigint();
const msBetween = (a, b) => Number(b - a) / 1e6;

// ---------------------------------------------------------------- arguments

const USAGE = `usage: uci-match.sh --engine1 CMD --engine2 CMD [options]

  --engine1 CMD, --engine2 CMD   engine command lines (run through /bin/sh)
  --option1 'NAME=VALUE'         setoption for engine 1 (repeatable; NAME alone
  --option2 'NAME=VALUE'           for a button); likewise for engine 2
  --name1 NAME, --name2 NAME     names in the PGN and the table (default: the
                                   engine's "id name")
  --dir1 DIR, --dir2 DIR         working directory of each engine (default: .)
  --time B+I                     base and increment in seconds (default 10+0.1)
  --games N                      number of games (default 100; pairs of games
                                   share an opening, colours swapped)
  --concurrency K                games played at once (default 1)
  --pgn FILE                     write all games to FILE
  --openings FILE                opening lines (default: openings.txt here)
  --max-plies P                  adjudicate a draw after P plies (default 300)
  --margin MS                    an engine silent for its clock plus MS hangs
                                   (default 5000); also the limit for uciok and
                                   readyok
  --log FILE                     write all engine traffic, with times, to FILE
  --ponder1, --ponder2           set the engine's Ponder option to true and
                                   play the pondering protocol with it
  --pin LIST                     pin each engine process to a processor of
                                   LIST (4-11 or 4,5,8-9): game slot s gets
                                   the 2s-th for engine 1, the next for engine 2
  --cpus1 LIST, --cpus2 LIST     pin engine 1 (or 2) of slot s to the s-th
                                   processor of LIST
  --cpus-per-game1 N, --cpus-per-game2 N
                                 with --cpus1 (--cpus2): engine 1 (2) of slot
                                   s gets N processors of LIST, the s-th group
                                   of N, for an engine that searches with
                                   several threads (default 1)
  --quiet                        no line per finished game
`;

function die(msg) {
    process.stderr.write(`uci-match: ${msg}\n`);
    process.exit(2);
}

function parseArgs(argv) {
    const a = {
        engines: [{ cmd: null, options: [], name: null, dir: '.', ponder: false, cpus: null, perGame: 1 },
                  { cmd: null, options: [], name: null, dir: '.', ponder: false, cpus: null, perGame: 1 }],
        pin: null,
        baseMs: 10000, incMs: 100, timeText: '10+0.1',
        games: 100, concurrency: 1, pgn: null,
        openings: path.join(TOOL_DIR, 'openings.txt'),
        maxPlies: 300, marginMs: 5000, log: null, quiet: false,
    };
    const int = (v, name, min) => {
        if (!/^\d+$/.test(v) || Number(v) < min) die(`${name} wants a whole number of at least ${min}, not '${v}'`);
        return Number(v);
    };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        if (arg === '-h' || arg === '--help') { process.stdout.write(USAGE); process.exit(0); }
        const m = /^--([a-z-]+?)([12])?(?:=(.*))?$/s.exec(arg);
        if (!m) die(`unknown argument '${arg}'\n${USAGE}`);
        const [, key, which] = m;
        if (key === 'quiet' && !which) { a.quiet = true; continue; }
        if (key === 'ponder' && which && m[3] === undefined) { a.engines[Number(which) - 1].ponder = true; continue; }
        let val = m[3];
        if (val === undefined) {
            if (i + 1 >= argv.length) die(`${arg} needs a value`);
            val = argv[++i];
        }
        const e = which ? a.engines[Number(which) - 1] : null;
        if (e && key === 'engine') e.cmd = val;
        else if (e && key === 'option') {
            const eq = val.indexOf('=');
            e.options.push(eq < 0 ? [val.trim(), null] : [val.slice(0, eq).trim(), val.slice(eq + 1).trim()]);
        } else if (e && key === 'name') e.name = val;
        else if (e && key === 'dir') e.dir = val;
        else if (!e && key === 'time') {
            const t = /^(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$/.exec(val);
            if (!t) die(`--time wants BASE+INC in seconds (1+0.01), not '${val}'`);
            a.baseMs = Math.round(Number(t[1]) * 1000);
            a.incMs = Math.round(Number(t[2] ?? 0) * 1000);
            if (a.baseMs <= 0) die('--time needs a base above 0');
            a.timeText = val;
        } else if (!e && key === 'games') a.games = int(val, '--games', 1);
        else if (!e && key === 'concurrency') a.concurrency = int(val, '--concurrency', 1);
        else if (!e && key === 'pgn') a.pgn = val;
        else if (!e && key === 'openings') a.openings = val;
        else if (!e && key === 'max-plies') a.maxPlies = int(val, '--max-plies', 1);
        else if (!e && key === 'margin') a.marginMs = int(val, '--margin', 0);
        else if (!e && key === 'log') a.log = val;
        else if (!e && key === 'pin') a.pin = cpuList(val, '--pin');
        else if (e && key === 'cpus') e.cpus = cpuList(val, arg.split('=')[0]);
        else if (e && key === 'cpus-per-game') e.perGame = int(val, arg.split('=')[0], 1);
        else die(`unknown argument '${arg}'\n${USAGE}`);
    }
    for (const [k, e] of a.engines.entries()) if (!e.cmd) die(`--engine${k + 1} is missing\n${USAGE}`);
    const slots = Math.min(a.concurrency, a.games);
    if (a.pin) {
        if (a.engines.some((e) => e.cpus)) die('--pin and --cpus1/--cpus2 do not go together');
        if (a.pin.length < 2 * slots)
            die(`--pin needs two processors for each game at once: ${2 * slots} for ${slots}, not ${a.pin.length}`);
        a.engines[0].cpus = a.pin.filter((_, i) => i % 2 === 0);
        a.engines[1].cpus = a.pin.filter((_, i) => i % 2 === 1);
    }
    for (const [k, e] of a.engines.entries()) {
        if (e.perGame > 1 && (!e.cpus || a.pin)) die(`--cpus-per-game${k + 1} goes with --cpus${k + 1} only`);
        if (e.cpus && e.cpus.length < slots * e.perGame)
            die(`engine${k + 1} has ${e.cpus.length} processor(s) to pin to, for ${slots} games at once ` +
                `with ${e.perGame} each`);
        // One entry per slot: the processors of that slot's engine, as taskset takes them.
        if (e.cpus) e.cpus = Array.from({ length: slots }, (_, s) => e.cpus.slice(s * e.perGame, (s + 1) * e.perGame).join(','));
    }
    for (const e of a.engines) if (e.ponder && !e.options.some(([n]) => n.toLowerCase() === 'ponder')) e.options.push(['Ponder', 'true']);
    return a;
}

// "4-7,9" -> [4, 5, 6, 7, 9]
function cpuList(text, name) {
    const out = [];
    for (const part of text.split(',')) {
        const r = /^(\d+)(?:-(\d+))?$/.exec(part.trim());
        if (!r) die(`${name} wants processors like 4-11 or 4,6,8, not '${text}'`);
        const lo = Number(r[1]), hi = Number(r[2] ?? r[1]);
        if (hi < lo) die(`${name}: '${part}' runs backwards`);
        for (let c = lo; c <= hi; ++c) out.push(c);
    }
    return out;
}

// ----------------------------------------------------------------- openings

function loadOpenings(file) {
    let text;
    try { text = readFileSync(file, 'utf8'); } catch (err) { die(`cannot read ${file}: ${err.message}`); }
    const lines = [];
    for (const [n, raw] of text.split('\n').entries()) {
        const hash = raw.indexOf('#');
        const movesText = (hash < 0 ? raw : raw.slice(0, hash)).trim();
        if (!movesText) continue;
        const name = hash < 0 ? movesText : raw.slice(hash + 1).trim();
        const moves = movesText.split(/\s+/);
        const board = new Chess();
        for (const mv of moves)
            if (!playUci(board, mv)) die(`${file}:${n + 1}: '${mv}' is not legal in ${board.fen()}`);
        if (board.isGameOver()) die(`${file}:${n + 1}: the line ends the game`);
        lines.push({ name, moves });
    }
    if (lines.length === 0) die(`${file} holds no opening line`);
    return lines;
}

// Plays a move given in UCI coordinates if it is exactly one of the legal
// moves (promotion piece included and lower case, nothing extra); returns
// chess.js's move object, or null for anything else.
function playUci(board, text) {
    if (!/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(text)) return null;
    const legal = board.moves({ verbose: true, square: text.slice(0, 2) });
    const found = legal.find((m) => m.lan === text);
    if (!found) return null;
    return board.move({ from: found.from, to: found.to, promotion: found.promotion });
}

// ------------------------------------------------------------------ engines

let logStream = null;
const t0Run = now();
function logLine(tag, dir, line) {
    if (logStream) logStream.write(`${msBetween(t0Run, now()).toFixed(3)} ${tag} ${dir} ${line}\n`);
}

const liveEngines = new Set();

class Engine {
    constructor(setup, tag, cpu = null) {
        this.setup = setup;      // { cmd, options, name, dir, ponder, cpus }
        this.cpu = cpu;         // the processors its process is pinned to ("10" or "10,11,12,13"), or null
        this.pondering = null;  // { move, early } while a ponder search runs
        this.tag = tag;         // e.g. "e1#0": engine 1 in slot 0, for the log
        this.proc = null;
        this.idName = null;
        this.optionNames = new Set();
        this.waiter = null;
        this.buffer = '';
        this.exited = null;
        this.ready = false;     // true once uciok and the first readyok came
    }

    get alive() { return this.proc !== null && this.exited === null; }

    spawnProcess() {
        this.exited = null;
        this.buffer = '';
        this.optionNames.clear();
        // exec, so that the shell becomes the engine; its own process group,
        // so that a kill reaches whatever the command line started.
        this.pondering = null;
        const argv = ['/bin/sh', '-c', `exec ${this.setup.cmd}`];
        if (this.cpu !== null) argv.unshift('taskset', '-c', String(this.cpu));
        const proc = spawn(argv[0], argv.slice(1), {
            cwd: this.setup.dir, stdio: ['pipe', 'pipe', 'ignore'], detached: true,
        });
        this.proc = proc;
        liveEngines.add(this);
        proc.stdout.setEncoding('utf8');
        proc.stdout.on('data', (chunk) => this.onData(chunk));
        proc.stdin.on('error', () => {});   // EPIPE after a crash: the exit event tells
        proc.on('error', (err) => this.onExit(`spawn error ${err.message}`, proc));
        proc.on('exit', (code, signal) => this.onExit(signal ? `killed by ${signal}` : `exit status ${code}`, proc));
    }

    onData(chunk) {
        const t = now();
        this.buffer += chunk;
        let nl;
        while ((nl = this.buffer.indexOf('\n')) >= 0) {
            let line = this.buffer.slice(0, nl);
            this.buffer = this.buffer.slice(nl + 1);
            logLine(this.tag, '>', line);
            line = line.trim();
            if (line.startsWith('id name ')) this.idName = line.slice(8).trim();
            else if (line.startsWith('option name ')) {
                const m = /^option name (.*?) type /.exec(line);
                if (m) this.optionNames.add(m[1].toLowerCase());
            }
            const w = this.waiter;
            if (w && w.match(line)) this.finish({ status: 'ok', line, t });
            else if (!w && this.pondering && !this.pondering.early && /^bestmove(\s|$)/.test(line))
                this.pondering.early = { line, t };   // against the protocol: before ponderhit or stop
        }
    }

    onExit(how, proc) {
        if (proc !== this.proc || this.exited !== null) return;
        this.exited = how;
        liveEngines.delete(this);
        logLine(this.tag, '!', how);
        this.finish({ status: 'exit', how, t: now() });
    }

    finish(result) {
        const w = this.waiter;
        if (!w) return;
        this.waiter = null;
        clearTimeout(w.timer);
        w.resolve(result);
    }

    // Writes one or more lines at once; returns the time just before the write.
    send(text) {
        for (const line of text.split('\n')) logLine(this.tag, '<', line);
        const t = now();
        if (this.alive) this.proc.stdin.write(text + '\n');
        return t;
    }

    // Resolves with { status: 'ok', line, t } for the first line that matches,
    // { status: 'timeout' } after timeoutMs, or { status: 'exit', how }.
    expect(match, timeoutMs) {
        return new Promise((resolve) => {
            if (!this.alive) { resolve({ status: 'exit', how: this.exited ?? 'not running', t: now() }); return; }
            const w = { match, resolve, timer: null };
            w.timer = setTimeout(() => { if (this.waiter === w) { this.waiter = null; resolve({ status: 'timeout', t: now() }); } },
                                 Math.max(1, Math.ceil(timeoutMs)));
            this.waiter = w;
        });
    }

    // Starts the engine if needed: uci/uciok, the setoptions, isready/readyok.
    // Returns null, or the reason it failed.
    async ensureStarted(limitMs, warn) {
        if (this.alive) return null;
        this.ready = false;
        this.spawnProcess();
        this.send('uci');
        let r = await this.expect((l) => l === 'uciok' || l.startsWith('uciok '), limitMs);
        if (r.status !== 'ok') return r.status === 'exit' ? `crashed before uciok (${r.how})` : `no uciok within ${limitMs} ms`;
        for (const [name, value] of this.setup.options) {
            if (!this.optionNames.has(name.toLowerCase())) warn(`${this.label()} does not list option '${name}'`);
            this.send(value === null ? `setoption name ${name}` : `setoption name ${name} value ${value}`);
        }
        this.send('isready');
        r = await this.expect((l) => l === 'readyok', limitMs);
        if (r.status !== 'ok') return r.status === 'exit' ? `crashed before readyok (${r.how})` : `no readyok within ${limitMs} ms after the options`;
        this.ready = true;
        return null;
    }

    async newGame(limitMs) {
        this.send('ucinewgame\nisready');
        const r = await this.expect((l) => l === 'readyok', limitMs);
        if (r.status !== 'ok') return r.status === 'exit' ? `crashed at ucinewgame (${r.how})` : `no readyok within ${limitMs} ms after ucinewgame`;
        return null;
    }

    label() { return this.setup.name ?? this.idName ?? path.basename(this.setup.cmd.split(/\s+/)[0]); }

    kill() {
        if (!this.proc) return;
        if (this.exited === null) {
            try { process.kill(-this.proc.pid, 'SIGKILL'); } catch { /* already gone */ }
        }
        this.finish({ status: 'exit', how: 'killed', t: now() });
        liveEngines.delete(this);
        this.proc = null;
    }

    // quit, then a kill for whatever has not left within graceMs.
    async shutdown(graceMs) {
        if (!this.proc) return;
        if (this.alive) {
            const proc = this.proc;
            const gone = new Promise((resolve) => {
                if (proc.exitCode !== null || proc.signalCode !== null) resolve();
                else proc.once('exit', resolve);
            });
            this.send('quit');
            await Promise.race([gone, new Promise((resolve) => setTimeout(resolve, graceMs))]);
        }
        // Also reaches children the engine may have left in its group.
        try { process.kill(-this.proc.pid, 'SIGKILL'); } catch { /* already gone */ }
        liveEngines.delete(this);
        this.proc = null;
    }
}

function killAllNow() {
    for (const e of liveEngines) {
        try { process.kill(-e.proc.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    liveEngines.clear();
}

// -------------------------------------------------------------------- games

const CLOCK_MARKS = [10, 20, 30, 40];

function fmtClock(ms) {
    const s = Math.max(0, ms) / 1000;
    const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
    return `${h}:${String(m).padStart(2, '0')}:${sec.toFixed(3).padStart(6, '0')}`;
}

const isBestmove = (l) => l === 'bestmove' || l.startsWith('bestmove ');

// Ends a ponder search that is no longer wanted: "stop", and its bestmove read
// and dropped. Returns null, or why the engine failed (it is then killed).
async function dropPonder(eng, marginMs) {
    const p = eng.pondering;
    if (!p) return null;
    if (p.early) { eng.pondering = null; return null; }   // it has answered already
    eng.send('stop');
    const r = await eng.expect(isBestmove, marginMs);
    eng.pondering = null;
    if (r.status === 'ok') return null;
    eng.kill();
    return r.status === 'exit' ? `crashed while pondering (${r.how})` : `gave no bestmove within ${marginMs} ms of stop`;
}

// Plays one game; then stops whatever ponder search is still running, so that
// both engines are idle for the next one.
async function playGame(cfg, gameNo, opening, white, black, warn) {
    const game = await playOneGame(cfg, gameNo, opening, white, black, warn);
    for (const { engine } of [white, black]) await dropPonder(engine, cfg.marginMs);
    return game;
}

// Plays one game. white and black are { engine, idx } with idx 0 for engine 1.
async function playOneGame(cfg, gameNo, opening, white, black, warn) {
    const game = {
        no: gameNo, opening, white: white.idx, black: black.idx,
        whiteName: white.engine.label(), blackName: black.engine.label(),
        sans: [], comments: [], result: '*', reason: '', kind: '', loser: null,
        clockAfter: [[], []],     // per engine: clock after its k-th move, increment added
        lowClock: [Infinity, Infinity],  // per engine: lowest clock after a move, before the increment
        timeLoss: null, illegal: null, failure: null,
        // per engine: ponder hits and misses, bestmoves without a ponder move,
        // ponder moves that are not legal, bestmoves sent before ponderhit/stop
        ponder: [0, 1].map(() => ({ hits: 0, misses: 0, none: 0, bad: 0, early: 0 })),
    };
    const side = { w: white, b: black };
    const colourName = { w: 'White', b: 'Black' };
    const end = (result, kind, reason, loserColour = null) => {
        game.result = result; game.kind = kind; game.reason = reason;
        game.loser = loserColour ? side[loserColour].idx : null;
        return game;
    };

    // Start and prepare both engines; a failure here loses the game.
    for (const c of ['w', 'b']) {
        const eng = side[c].engine;
        const why = (await eng.ensureStarted(cfg.marginMs, warn)) ?? (await eng.newGame(cfg.marginMs));
        if (why) {
            eng.kill();
            game.failure = { idx: side[c].idx, kind: /crash/.test(why) ? 'crash' : 'hang', why,
                             startup: !eng.ready };
            game.whiteName = white.engine.label(); game.blackName = black.engine.label();
            return end(c === 'w' ? '0-1' : '1-0', game.failure.kind, `${colourName[c]} ${why}`, c);
        }
    }
    game.whiteName = white.engine.label(); game.blackName = black.engine.label();

    const board = new Chess();
    const uciMoves = [];
    for (const mv of opening.moves) {
        const m = playUci(board, mv);
        game.sans.push(m.san); game.comments.push(null);
        uciMoves.push(mv);
    }
    game.bookPlies = opening.moves.length;
    const clock = { w: cfg.baseMs, b: cfg.baseMs };
    const moveCount = [0, 0];

    for (;;) {
        // The rules first: the side that just moved may have ended the game.
        if (board.isCheckmate()) {
            const winner = board.turn() === 'w' ? 'b' : 'w';
            return end(winner === 'w' ? '1-0' : '0-1', 'mate', `${colourName[winner]} mates`, board.turn());
        }
        if (board.isStalemate()) return end('1/2-1/2', 'stalemate', 'stalemate');
        if (board.isInsufficientMaterial()) return end('1/2-1/2', 'material', 'insufficient material');
        if (board.isThreefoldRepetition()) return end('1/2-1/2', 'repetition', 'threefold repetition');
        if (board.isDrawByFiftyMoves()) return end('1/2-1/2', 'fifty', '50-move rule');
        if (uciMoves.length >= cfg.maxPlies) return end('1/2-1/2', 'maxplies', `adjudicated draw after ${cfg.maxPlies} plies`);

        const c = board.turn();
        const { engine: eng, idx } = side[c];
        let tGo = null, r = null;
        const pon = eng.pondering;
        if (pon && pon.move === uciMoves[uciMoves.length - 1]) {
            // A ponder hit: the clock runs from the ponderhit.
            game.ponder[idx].hits += 1;
            eng.pondering = null;
            if (pon.early) {
                game.ponder[idx].early += 1;
                tGo = now();
                r = { status: 'ok', line: pon.early.line, t: tGo };
            } else {
                tGo = eng.send('ponderhit');
                r = await eng.expect(isBestmove, clock[c] + cfg.marginMs);
            }
        } else if (pon) {
            game.ponder[idx].misses += 1;
            if (pon.early) game.ponder[idx].early += 1;
            const why = await dropPonder(eng, cfg.marginMs);
            if (why) {
                game.failure = { idx, kind: /crash/.test(why) ? 'crash' : 'hang', why, ply: uciMoves.length };
                return end(c === 'w' ? '0-1' : '1-0', game.failure.kind, `${colourName[c]} ${why}`, c);
            }
        }
        if (!r) {
            const pos = uciMoves.length ? `position startpos moves ${uciMoves.join(' ')}` : 'position startpos';
            const wt = Math.floor(clock.w), bt = Math.floor(clock.b);
            tGo = eng.send(`${pos}\ngo wtime ${wt} btime ${bt} winc ${cfg.incMs} binc ${cfg.incMs}`);
            r = await eng.expect(isBestmove, clock[c] + cfg.marginMs);
        }
        if (r.status !== 'ok') {
            const kind = r.status === 'exit' ? 'crash' : 'hang';
            const why = kind === 'crash' ? `crashed while thinking (${r.how})`
                                         : `gave no bestmove within its clock plus ${cfg.marginMs} ms`;
            eng.kill();
            game.failure = { idx, kind, why, ply: uciMoves.length };
            return end(c === 'w' ? '0-1' : '1-0', kind, `${colourName[c]} ${why}`, c);
        }
        const used = msBetween(tGo, r.t);
        const before = clock[c];
        clock[c] -= used;
        moveCount[idx] += 1;
        const text = r.line.split(/\s+/)[1] ?? '';

        if (clock[c] < 0) {
            // The flag fell before the move was seen; its legality is still noted.
            const legal = playUci(new Chess(board.fen()), text) !== null;
            game.timeLoss = { idx, ply: uciMoves.length + 1, overrun: -clock[c], used, before, move: text, legal };
            if (!legal) game.illegal = { idx, fen: board.fen(), move: text || '(nothing)', ply: uciMoves.length + 1, afterFlag: true };
            return end(c === 'w' ? '0-1' : '1-0', 'time',
                       `${colourName[c]} loses on time by ${(-clock[c]).toFixed(1)} ms`, c);
        }
        game.lowClock[idx] = Math.min(game.lowClock[idx], clock[c]);
        const fenBefore = board.fen();
        const m = playUci(board, text);
        if (!m) {
            game.illegal = { idx, fen: fenBefore, move: text || '(nothing)', ply: uciMoves.length + 1, afterFlag: false };
            return end(c === 'w' ? '0-1' : '1-0', 'illegal', `${colourName[c]} plays an illegal move: ${text || '(nothing)'}`, c);
        }
        clock[c] += cfg.incMs;
        game.clockAfter[idx].push(clock[c]);
        uciMoves.push(text);
        game.sans.push(m.san);
        game.comments.push(`[%clk ${fmtClock(clock[c])}] [%emt ${(used / 1000).toFixed(3)}]`);

        // The engine ponders on the reply it names, unless the game is over.
        if (eng.setup.ponder && !board.isGameOver() && uciMoves.length < cfg.maxPlies) {
            const words = r.line.split(/\s+/);
            const at = words.indexOf('ponder');
            const reply = at > 0 ? words[at + 1] : undefined;
            if (!reply) game.ponder[idx].none += 1;
            else if (!playUci(new Chess(board.fen()), reply)) game.ponder[idx].bad += 1;
            else {
                eng.pondering = { move: reply, early: null };
                eng.send(`position startpos moves ${uciMoves.join(' ')} ${reply}\n` +
                         `go ponder wtime ${Math.floor(clock.w)} btime ${Math.floor(clock.b)} winc ${cfg.incMs} binc ${cfg.incMs}`);
            }
        }
    }
}

// ---------------------------------------------------------------------- PGN

function pgnText(cfg, game, date) {
    const tc = `${cfg.baseMs / 1000}+${cfg.incMs / 1000}`;
    const termination = { time: 'time forfeit', illegal: 'illegal move', crash: 'abandoned', hang: 'abandoned',
                          maxplies: 'adjudication' }[game.kind] ?? 'normal';
    const esc = (s) => String(s).replace(/\\/g, '\\\\').replace(/"/g, '\\"');
    const tags = [
        ['Event', 'uci-match'], ['Site', hostname()], ['Date', date], ['Round', String(game.no)],
        ['White', game.whiteName], ['Black', game.blackName], ['Result', game.result],
        ['TimeControl', tc], ['Opening', game.opening.name], ['Termination', termination],
        ['PlyCount', String(game.sans.length)],
    ];
    let out = tags.map(([k, v]) => `[${k} "${esc(v)}"]`).join('\n') + '\n\n';
    const tokens = [];
    // One comment at most after each move (some readers take no more): the
    // opening's end, the clock, and after the last move how the game ended.
    let afterComment = false;
    const last = game.sans.length - 1;
    for (const [i, san] of game.sans.entries()) {
        if (i % 2 === 0) tokens.push(`${i / 2 + 1}. ${san}`);
        else if (afterComment) tokens.push(`${(i + 1) / 2}... ${san}`);
        else tokens.push(san);
        const parts = [];
        if (i === game.bookPlies - 1) parts.push('opening');
        if (game.comments[i]) parts.push(game.comments[i]);
        if (i === last) parts.push(game.reason);
        afterComment = parts.length > 0;
        if (afterComment) tokens.push(`{${parts.join('; ')}}`);
    }
    if (last < 0) tokens.push(`{${game.reason}}`);
    tokens.push(game.result);
    let line = '';
    for (const tok of tokens) {
        if (line && line.length + 1 + tok.length > 79) { out += line + '\n'; line = tok; }
        else line = line ? `${line} ${tok}` : tok;
    }
    return out + line + '\n\n';
}

// ------------------------------------------------------------------ figures

function median(values) {
    if (values.length === 0) return null;
    const v = [...values].sort((x, y) => x - y);
    const h = v.length >> 1;
    return v.length % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Elo difference of a score fraction, with the half-width of its 95% interval
// from the trinomial standard error of the per-game score.
function eloFigures(w, d, l) {
    const n = w + d + l;
    const s = (w + 0.5 * d) / n;
    const elo = (p) => (p <= 0 ? -Infinity : p >= 1 ? Infinity : -400 * Math.log10(1 / p - 1));
    const variance = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * (0 - s) ** 2) / n;
    const se = Math.sqrt(variance / n);
    const lo = elo(s - 1.96 * se), hi = elo(s + 1.96 * se);
    return { score: s, elo: elo(s), err: (hi - lo) / 2, lo, hi };
}

const fmtElo = (x) => (Number.isFinite(x) ? (x >= 0 ? '+' : '') + x.toFixed(1) : (x > 0 ? '+inf' : '-inf'));

function summary(cfg, unsorted, names, wallMs, aborted) {
    const games = [...unsorted].sort((a, b) => a.no - b.no);
    const out = [];
    const p = (s = '') => out.push(s);
    const n = games.length;
    let w = 0, d = 0, l = 0;
    for (const g of games) {
        if (g.result === '1/2-1/2') d++;
        else if ((g.result === '1-0') === (g.white === 0)) w++;
        else l++;
    }
    p();
    p(`uci-match: ${names[0]} (engine1) vs ${names[1]} (engine2), ${cfg.timeText} (${cfg.baseMs} ms + ${cfg.incMs} ms), ` +
      `concurrency ${cfg.concurrency}, ${(wallMs / 1000).toFixed(0)} s${aborted ? `, ABORTED: ${aborted}` : ''}`);
    const extras = [];
    for (const [k, e] of cfg.engines.entries()) {
        if (e.ponder) extras.push(`engine${k + 1} ponders`);
        if (e.cpus) extras.push(`engine${k + 1} pinned to ${e.cpus.slice(0, Math.min(cfg.concurrency, cfg.games)).join(e.perGame > 1 ? ' / ' : ',')}`);
    }
    if (extras.length) p(extras.join(', '));
    if (n === 0) { p('no game finished'); return out.join('\n'); }
    const e = eloFigures(w, d, l);
    p(`games ${n}   engine1 wins ${w}, draws ${d}, losses ${l}   score ${(w + d / 2).toFixed(1)}/${n} = ${(100 * e.score).toFixed(1)}%`);
    p(`Elo difference (engine1 - engine2) ${fmtElo(e.elo)} +/- ${Number.isFinite(e.err) ? e.err.toFixed(1) : 'inf'} (95%: ${fmtElo(e.lo)} to ${fmtElo(e.hi)})`);
    const kinds = {};
    for (const g of games) kinds[g.kind] = (kinds[g.kind] ?? 0) + 1;
    const kindNames = { mate: 'mate', stalemate: 'stalemate', repetition: 'threefold', fifty: '50-move',
                        material: 'insufficient material', maxplies: `${cfg.maxPlies}-ply cap`,
                        time: 'on time', illegal: 'illegal move', crash: 'crash', hang: 'hang' };
    p('endings: ' + Object.keys(kindNames).filter((k) => kinds[k]).map((k) => `${kindNames[k]} ${kinds[k]}`).join(', '));
    const plies = games.map((g) => g.sans.length);
    p(`game length: median ${median(plies)} plies, longest ${Math.max(...plies)}`);

    const per = [0, 1].map((idx) => {
        const tl = games.filter((g) => g.timeLoss?.idx === idx);
        const lows = games.map((g) => g.lowClock[idx]).filter(Number.isFinite);
        return {
            timeLosses: tl.length,
            worst: tl.length ? Math.max(...tl.map((g) => g.timeLoss.overrun)) : null,
            illegal: games.filter((g) => g.illegal?.idx === idx).length,
            crashes: games.filter((g) => g.failure?.idx === idx && g.failure.kind === 'crash').length,
            hangs: games.filter((g) => g.failure?.idx === idx && g.failure.kind === 'hang').length,
            lowest: lows.length ? Math.min(...lows) : null,
            lowMedian: median(lows),
            ponders: cfg.engines[idx].ponder,
            p: ['hits', 'misses', 'none', 'bad', 'early'].reduce((acc, k) => {
                acc[k] = games.reduce((sum, g) => sum + g.ponder[idx][k], 0);
                return acc;
            }, {}),
            marks: CLOCK_MARKS.map((k) => {
                const v = games.map((g) => g.clockAfter[idx][k - 1]).filter((x) => x !== undefined);
                return { k, median: median(v), count: v.length };
            }),
        };
    });
    const rows = [
        ['time losses', (x) => String(x.timeLosses)],
        ['worst overrun (ms)', (x) => (x.worst === null ? '-' : x.worst.toFixed(1))],
        ['illegal moves', (x) => String(x.illegal)],
        ['crashes', (x) => String(x.crashes)],
        ['hangs', (x) => String(x.hangs)],
        ['lowest clock after a move (ms)', (x) => (x.lowest === null ? '-' : x.lowest.toFixed(1))],
        ['  median of the games\' lowest', (x) => (x.lowMedian === null ? '-' : x.lowMedian.toFixed(1))],
        ...CLOCK_MARKS.map((k, i) => [`clock after move ${k} (ms, median)`,
            (x) => (x.marks[i].median === null ? '-' : `${x.marks[i].median.toFixed(0)} (${x.marks[i].count} games)`)]),
    ];
    if (cfg.engines.some((e) => e.ponder)) {
        const rate = (x) => (x.p.hits + x.p.misses ? `${(100 * x.p.hits / (x.p.hits + x.p.misses)).toFixed(1)}%` : '-');
        rows.push(['pondering', (x) => (x.ponders ? 'on' : 'off')],
                  ['ponder hits', (x) => (x.ponders ? String(x.p.hits) : '-')],
                  ['ponder misses', (x) => (x.ponders ? String(x.p.misses) : '-')],
                  ['ponder hit rate', (x) => (x.ponders ? rate(x) : '-')],
                  ['bestmoves without a ponder move', (x) => (x.ponders ? String(x.p.none) : '-')],
                  ['illegal ponder moves', (x) => (x.ponders ? String(x.p.bad) : '-')],
                  ['bestmoves before ponderhit/stop', (x) => (x.ponders ? String(x.p.early) : '-')]);
    }
    const head = ['', 'engine1', 'engine2'];
    const cells = rows.map(([label, f]) => [label, f(per[0]), f(per[1])]);
    const wid = [0, 1, 2].map((c) => Math.max(head[c].length, ...cells.map((r) => r[c].length)));
    const fmtRow = (r) => `${r[0].padEnd(wid[0])}  ${r[1].padStart(wid[1])}  ${r[2].padStart(wid[2])}`;
    p();
    p(fmtRow(head));
    for (const r of cells) p(fmtRow(r));
    p('(clock: what is left after the engine\'s k-th move of its own, increment added; ' +
      'lowest: before the increment)');

    const tls = games.filter((g) => g.timeLoss);
    if (tls.length) {
        p();
        p('time losses:');
        for (const g of tls) {
            const t = g.timeLoss;
            p(`  game ${g.no}: engine${t.idx + 1} at ply ${t.ply}, over by ${t.overrun.toFixed(1)} ms ` +
              `(clock ${t.before.toFixed(1)} ms, took ${t.used.toFixed(1)} ms, move ${t.move || '(nothing)'}${t.legal ? '' : ', illegal'})`);
        }
    }
    const ills = games.filter((g) => g.illegal);
    if (ills.length) {
        p();
        p('illegal moves:');
        for (const g of ills) {
            const i = g.illegal;
            p(`  game ${g.no}: engine${i.idx + 1} at ply ${i.ply} played '${i.move}' in ${i.fen}${i.afterFlag ? ' (after its flag fell)' : ''}`);
        }
    }
    const fails = games.filter((g) => g.failure);
    if (fails.length) {
        p();
        p('crashes and hangs:');
        for (const g of fails) p(`  game ${g.no}: engine${g.failure.idx + 1} ${g.failure.why}`);
    }
    return out.join('\n');
}

// --------------------------------------------------------------------- main

async function main() {
    const cfg = parseArgs(process.argv.slice(2));
    const openings = loadOpenings(cfg.openings);
    if (cfg.log) logStream = createWriteStream(cfg.log);
    const pgn = cfg.pgn ? createWriteStream(cfg.pgn) : null;
    const date = new Date().toISOString().slice(0, 10).replace(/-/g, '.');
    const warned = new Set();
    const warn = (msg) => { if (!warned.has(msg)) { warned.add(msg); process.stderr.write(`uci-match: warning: ${msg}\n`); } };

    const slots = Array.from({ length: Math.min(cfg.concurrency, cfg.games) }, (_, s) =>
        [0, 1].map((k) => new Engine(cfg.engines[k], `e${k + 1}#${s}`, cfg.engines[k].cpus ? cfg.engines[k].cpus[s] : null)));
    const names = [null, null];
    const games = [];
    let next = 0;
    let aborted = null;
    const failStreak = [0, 0];
    const tStart = now();
    let w = 0, d = 0, l = 0;

    const stop = (sig) => {
        aborted = `stopped by ${sig}`;
        killAllNow();
        process.stdout.write(summary(cfg, games, names.map((x, i) => x ?? `engine${i + 1}`), msBetween(tStart, now()), aborted) + '\n');
        process.exit(130);
    };
    process.on('SIGINT', () => stop('SIGINT'));
    process.on('SIGTERM', () => stop('SIGTERM'));
    process.on('exit', killAllNow);

    async function worker(pair) {
        while (!aborted && next < cfg.games) {
            const g = next++;
            const opening = openings[Math.floor(g / 2) % openings.length];
            const e1White = g % 2 === 0;
            const white = e1White ? { engine: pair[0], idx: 0 } : { engine: pair[1], idx: 1 };
            const black = e1White ? { engine: pair[1], idx: 1 } : { engine: pair[0], idx: 0 };
            const game = await playGame(cfg, g + 1, opening, white, black, warn);
            games.push(game);
            for (const idx of [0, 1]) {
                if (pair[idx].idName || pair[idx].setup.name) names[idx] ??= pair[idx].label();
                // An engine that cannot even start several games running ends the match.
                const startFail = game.failure?.idx === idx && game.failure.startup;
                failStreak[idx] = startFail ? failStreak[idx] + 1 : 0;
                if (failStreak[idx] >= 3) aborted = `engine${idx + 1} failed to start 3 times running (${game.failure.why})`;
            }
            if (pgn) pgn.write(pgnText(cfg, game, date));
            if (game.result === '1/2-1/2') d++;
            else if ((game.result === '1-0') === (game.white === 0)) w++;
            else l++;
            if (!cfg.quiet) {
                process.stdout.write(`game ${game.no}/${cfg.games} ${game.whiteName} - ${game.blackName} ` +
                    `(${game.opening.name}): ${game.result} ${game.reason}, ${game.sans.length} plies; ` +
                    `engine1 +${w} =${d} -${l}\n`);
            }
        }
    }

    await Promise.all(slots.map((pair) => worker(pair)));
    await Promise.all(slots.flat().map((e) => e.shutdown(1000)));
    killAllNow();
    const wallMs = msBetween(tStart, now());
    process.stdout.write(summary(cfg, games, names.map((x, i) => x ?? slots[0][i].label()), wallMs, aborted) + '\n');
    const closing = [];
    if (pgn) closing.push(new Promise((resolve) => pgn.end(resolve)));
    if (logStream) closing.push(new Promise((resolve) => logStream.end(resolve)));
    await Promise.all(closing);
    process.exitCode = aborted ? 1 : 0;
}

main().catch((err) => {
    killAllNow();
    process.stderr.write(`uci-match: ${err.stack ?? err}\n`);
    process.exit(2);
});
