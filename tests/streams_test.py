#!/usr/bin/env python3
"""Standard streams and the book file as a parent may hand them to the engine.

    streams_test.py ENGINE

Non-blocking pipes: the engine's whole output must equal that of a run over
ordinary pipes, whether the non-blocking flag was set before the start or set
again while the engine runs (the flag belongs to the open pipe, which the parent
shares), with input that arrives in pieces and a reader that lags far behind.
A book.bin that is a named pipe or a folder counts as no book at all, and so
does such a file named by UCI's BookFile option, which says so at once.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

ENGINE = os.path.realpath(sys.argv[1])
# Enough output to fill a pipe several times over, then a small search.
COMMANDS = b"xboard\n" + b"protover 2\n" * 800 + b"new\nsd 3\ngo\nquit\n"
TIMEOUT = 60
failures = []


def masked(output):
    """The output with the progress lines' time column blanked."""
    return re.sub(rb"(?m)^(-?\d+ -?\d+ )-?\d+( \d+ [a-h][1-8][a-h][1-8][nbrq]?)$", rb"\1T\2", output)


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print(f"FAIL: {name} {detail}")


def reference(cwd):
    run = subprocess.run([ENGINE], input=COMMANDS, capture_output=True, cwd=cwd, timeout=TIMEOUT)
    return masked(run.stdout)


def run_non_blocking(cwd, set_again):
    """Runs the engine on pipes whose ends it gets are non-blocking; with set_again
    the flag is set (again) once the engine has started, through the parent's
    copies of those very pipe ends. Input comes in pieces, and the output is
    read late and slowly."""
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    if not set_again:
        os.set_blocking(in_read, False)
        os.set_blocking(out_write, False)
    engine = subprocess.Popen([ENGINE], stdin=in_read, stdout=out_write, cwd=cwd)
    chunks = []

    def reader():
        time.sleep(1.0)  # let the pipe fill up first
        while True:
            data = os.read(out_read, 4096)
            if not data:
                return
            chunks.append(data)
            time.sleep(0.002)

    thread = threading.Thread(target=reader)
    thread.start()
    time.sleep(0.3)
    if set_again:
        os.set_blocking(in_read, False)
        os.set_blocking(out_write, False)
    os.close(out_write)
    # Every pause leaves the engine with nothing to read; some fall inside a line.
    pieces = [COMMANDS[:10], COMMANDS[10:5000], COMMANDS[5000:-14], COMMANDS[-14:-5], COMMANDS[-5:]]
    for piece in pieces:
        time.sleep(0.3)
        os.write(in_write, piece)
    os.close(in_write)
    try:
        status = engine.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        engine.kill()
        status = "timeout"
    os.close(in_read)
    thread.join()
    os.close(out_read)
    return status, masked(b"".join(chunks))


def first_difference(a, b):
    lines_a, lines_b = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(lines_a, lines_b)):
        if x != y:
            return f"line {i + 1}: expected {x!r}, got {y!r}"
    return f"{len(lines_a)} lines expected, {len(lines_b)} written"


with tempfile.TemporaryDirectory() as cwd:
    expected = reference(cwd)
    check("reference run", b"move " in expected and expected.count(b"feature done=1") == 800)
    for set_again in (False, True):
        name = "non-blocking pipes, flag set " + ("while running" if set_again else "before the start")
        status, output = run_non_blocking(cwd, set_again)
        check(name + ": exit status", status == 0, str(status))
        check(name + ": output", output == expected, first_difference(expected, output))

# A book.bin that is not a regular file is no book; a named pipe must not stop the start.
for kind in ("named pipe", "folder"):
    with tempfile.TemporaryDirectory() as cwd:
        book = os.path.join(cwd, "book.bin")
        os.mkfifo(book) if kind == "named pipe" else os.mkdir(book)
        try:
            run = subprocess.run([ENGINE], input=b"xboard\nnew\nsd 1\ngo\nquit\n", capture_output=True, cwd=cwd,
                                 timeout=10)
            lines = run.stdout.split(b"\n")
            check(f"book.bin a {kind}: reported as missing", b"# no book.bin found" in lines, repr(run.stdout[-300:]))
            check(f"book.bin a {kind}: exit status", run.returncode == 0, str(run.returncode))
        except subprocess.TimeoutExpired:
            check(f"book.bin a {kind}: the engine hangs", False)

# UCI's BookFile: a file that is no book is named in an info string and the
# engine goes on without a book (the one open before is closed); a named pipe
# must not hold up the answer to isready. A regular file of any size is a book
# (asked by a go under a clock: analysis never plays from the book).
SAMPLE_BOOK = os.path.join(os.path.dirname(os.path.realpath(__file__)), "data", "book-sample.bin")


def make_book_file(cwd, kind):
    path = os.path.join(cwd, kind.replace(" ", "-"))
    if kind == "named pipe":
        os.mkfifo(path)
    elif kind == "folder":
        os.mkdir(path)
    elif kind == "device":
        return "/dev/zero"
    elif kind != "missing file":
        with open(SAMPLE_BOOK, "rb") as sample:
            data = sample.read()
        with open(path, "wb") as out:
            out.write({"unreadable file": data, "10-byte file": data[:10], "book": data}[kind])
        if kind == "unreadable file":
            os.chmod(path, 0)
    return path


BOOK_FILE_CASES = [  # kind, what the info string says after the name (None: nothing), whether e2e4 is a book move
    ("named pipe", " is not a regular file; playing without a book", False),
    ("folder", " is a folder; playing without a book", False),
    ("device", " is not a regular file; playing without a book", False),
    ("missing file", " cannot be opened; playing without a book", False),
    ("unreadable file", " cannot be opened; playing without a book", False),
    ("10-byte file", None, False),
    ("book", None, True),
]
for kind, complaint, book_move in BOOK_FILE_CASES:
    if kind == "unreadable file" and os.geteuid() == 0:
        continue  # root reads it all the same
    with tempfile.TemporaryDirectory() as cwd:
        path = make_book_file(cwd, kind)
        commands = (f"uci\nsetoption name BookFile value {SAMPLE_BOOK}\nsetoption name BookFile value {path}\n"
                    "isready\nposition startpos\ngo wtime 60000 btime 60000 depth 1\nquit\n")
        try:
            run = subprocess.run([ENGINE, "--uci"], input=commands.encode(), capture_output=True, cwd=cwd, timeout=10)
        except subprocess.TimeoutExpired:
            check(f"BookFile a {kind}: the engine hangs", False)
            continue
        lines = run.stdout.decode(errors="replace").split("\n")
        said = [line for line in lines if line.startswith("info string BookFile")]
        expected = [] if complaint is None else [f"info string BookFile {path}{complaint}"]
        check(f"BookFile a {kind}: info string", said == expected, repr(said))
        check(f"BookFile a {kind}: readyok", "readyok" in lines)
        check(f"BookFile a {kind}: book move", ("info string book move e2e4" in lines) == book_move, repr(lines[-4:]))
        check(f"BookFile a {kind}: bestmove", any(line.startswith("bestmove ") for line in lines), repr(lines[-4:]))
        check(f"BookFile a {kind}: exit status", run.returncode == 0, str(run.returncode))

print("ok" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
