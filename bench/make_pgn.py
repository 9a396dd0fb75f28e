#!/usr/bin/env python3
"""make_pgn.py: engine games for book-builder throughput runs.

Fairy-Stockfish plays itself at a small fixed depth, after a few random opening moves for
variety, and the games are written as PGN with moves in coordinates ("e2e4"). pgn-extract turns
them into standard SAN:

    bench/make_pgn.py --games 10000 --jobs 5 > /tmp/raw.pgn
    pgn-extract -Wsan -s -o /tmp/games.pgn /tmp/raw.pgn

Then, in the engine's working folder: "book", the file name, a KeyCache size.
"""
import argparse
import multiprocessing
import random
import re
import subprocess
import sys

ENGINE = "/usr/games/fairy-stockfish"
MOVE_LINE = re.compile(r"^([a-z]\d|[A-Z]@)[a-z]\d+[a-z]?: \d+$")


class Uci:
    def __init__(self, variant):
        self.p = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name UCI_Variant value " + variant)
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def legal_moves(self, moves):
        self.send("position startpos moves " + " ".join(moves))
        self.send("go perft 1")
        lines = self.until("Nodes searched")
        return [l.split(":")[0] for l in lines if MOVE_LINE.match(l)]

    def best(self, moves, depth):
        self.send("position startpos moves " + " ".join(moves))
        self.send("go depth %d" % depth)
        lines = self.until("bestmove")
        mated = any(" score mate 0" in l for l in lines)
        return lines[-1].split()[1], mated

    def close(self):
        self.send("quit")
        self.p.wait()


def play(args):
    seed, count, variant, depth, max_plies = args
    rng = random.Random(seed)
    engine = Uci(variant)
    games = []
    for g in range(count):
        moves, result = [], "*"
        opening = rng.randint(2, 8)
        while len(moves) < max_plies:
            if len(moves) < opening:
                legal = engine.legal_moves(moves)
                move, mated = (rng.choice(legal), False) if legal else ("(none)", False)
                if not legal:
                    _, mated = engine.best(moves, 1)
            else:
                move, mated = engine.best(moves, depth)
            if move == "(none)":
                white_to_move = len(moves) % 2 == 0
                result = ("0-1" if white_to_move else "1-0") if mated else "1/2-1/2"
                break
            moves.append(move)
        body = []
        for i, m in enumerate(moves):
            body.append(("%d. " % (i // 2 + 1) if i % 2 == 0 else "") + m)
        body.append(result)
        games.append('[Event "self-play d%d"]\n[Site "local"]\n[Round "%d.%d"]\n'
                     '[White "Fairy-Stockfish"]\n[Black "Fairy-Stockfish"]\n[Result "%s"]\n\n%s\n\n'
                     % (depth, seed, g + 1, result, " ".join(body)))
    engine.close()
    return "".join(games)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--games", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--variant", default="chess")
    ap.add_argument("--depth", type=int, default=3)
    ap.add_argument("--max-plies", type=int, default=120)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    chunk = 100
    tasks = []
    left, n = a.games, 0
    while left > 0:
        tasks.append((a.seed * 100000 + n, min(chunk, left), a.variant, a.depth, a.max_plies))
        left -= chunk
        n += 1
    with multiprocessing.Pool(a.jobs) as pool:
        for text in pool.imap(play, tasks):
            sys.stdout.write(text)


if __name__ == "__main__":
    main()
