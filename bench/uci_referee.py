#!/usr/bin/env python3
"""uci_referee.py: games of Vekna (UCI) against another UCI engine under a clock, in every variant.

A third engine process, the referee, checks every move: after "position ... moves ..." its
"go perft 1" lists the legal moves, and "d" tells whether the side to move is in check and what
stands on the board. The referee judges the end of a game by the variant's rules (mate or
stalemate, the suicide family's and losers' wins, repetition, the fifty-move rule, bare kings) and
counts for Vekna: wins, losses, draws, illegal moves, crashes, time losses and false results (a
"bestmove (none)" while a legal move exists, or a move that never came).

  python3 bench/uci_referee.py --vekna build/vekna --games 10 --variants chess,suicide
    --opponent /usr/games/fairy-stockfish  (the default; the referee is the same program)
    --base 10 --inc 0.1                    (seconds; each side's clock)
    --skill 0                              (the opponent's "Skill Level", when it has one)
    --jobs 3                               (games played at once)
"""
import argparse
import concurrent.futures
import os
import random
import re
import select
import subprocess
import sys
import tempfile
import time

VARIANTS = ["chess", "crazyhouse", "bughouse", "suicide", "giveaway", "antichess", "losers"]
MAX_PLIES = 400        # a longer game is adjudicated a draw (and counted apart)
GRACE = 1.0            # seconds past the clock that a move may take before it counts as lost on time
OPENING_PLIES = (0, 4) # random legal plies before the engines take over (none: the books are met)


class Engine:
    """A UCI engine in a subprocess, read line by line."""

    def __init__(self, path, cwd=None, name=""):
        self.name = name or os.path.basename(path)
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=cwd)
        self.log = []
        self.pending = ""

    def send(self, line):
        self.log.append("> " + line)
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_until(self, prefix, timeout):
        """The lines up to and including the first one starting with prefix; None on time-out or end."""
        lines = []
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            while "\n" in self.pending:
                line, self.pending = self.pending.split("\n", 1)
                self.log.append("< " + line)
                lines.append(line)
                if line.startswith(prefix):
                    return lines
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return None
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            self.pending += chunk.decode("utf-8", "replace")

    def start(self, variant, options=()):
        self.send("uci")
        if self.read_until("uciok", 30) is None:
            raise RuntimeError(self.name + ": no uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("setoption name UCI_Variant value " + variant)
        self.send("isready")
        if self.read_until("readyok", 30) is None:
            raise RuntimeError(self.name + ": no readyok")

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class Referee(Engine):
    """The rules: legal moves, check and the board of a position."""

    def legal_moves(self, moves):
        self.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.send("go perft 1")
        lines = self.read_until("Nodes searched", 30)
        if lines is None:
            raise RuntimeError("referee: no perft")
        return [l.split(":")[0] for l in lines if re.match(r"^\S+: \d+$", l)]

    def board(self):
        self.send("d")
        lines = self.read_until("Checkers:", 30)
        if lines is None:
            raise RuntimeError("referee: no board")
        fen = next(l[5:] for l in lines if l.startswith("Fen: "))
        checkers = lines[-1][len("Checkers:"):].strip()
        return fen, checkers != ""


def pieces_of(fen, white):
    placement = fen.split()[0].split("[")[0]
    return sum(1 for c in placement if c.isalpha() and c.isupper() == white)


def bare_king(fen, white):
    placement = fen.split()[0].split("[")[0]
    return [c for c in placement if c.isalpha() and c.isupper() == white] == ["K" if white else "k"]


def no_mating_material(fen):
    placement = fen.split()[0]
    if "[" in placement:
        return False
    rest = sorted(c for c in placement if c.isalpha() and c not in "Kk")
    return rest in ([], ["B"], ["N"], ["b"], ["n"])


def judge(variant, legal, fen, in_check, seen):
    """The result for White ("1-0", "0-1", "1/2-1/2") with a reason, or None while the game goes on."""
    white = fen.split()[1] == "w"
    mover_wins = "1-0" if white else "0-1"
    mover_loses = "0-1" if white else "1-0"
    if variant == "losers" and bare_king(fen, white):
        return mover_wins, "the side to move has lost every piece but its king"
    if not legal:
        if variant in ("chess", "crazyhouse", "bughouse"):
            return (mover_loses, "mate") if in_check else ("1/2-1/2", "stalemate")
        if variant == "suicide":
            mine, theirs = pieces_of(fen, white), pieces_of(fen, not white)
            if mine == theirs:
                return "1/2-1/2", "no move, equal pieces"
            return (mover_wins if mine < theirs else mover_loses), "no move: fewer pieces win"
        return mover_wins, "no move"
    key = " ".join(fen.split()[:4])
    seen[key] = seen.get(key, 0) + 1
    if seen[key] >= 3:
        return "1/2-1/2", "threefold repetition"
    if int(fen.split()[4]) >= 100:
        return "1/2-1/2", "fifty-move rule"
    if variant == "chess" and no_mating_material(fen):
        return "1/2-1/2", "no mating material"
    return None


def play_game(args, variant, number):
    """One game; returns a dict of what happened."""
    rng = random.Random(args.seed * 1000 + number * 7 + VARIANTS.index(variant))
    vekna_white = number % 2 == 0
    work = tempfile.mkdtemp(prefix="vekna-referee-")
    vekna = Engine(os.path.abspath(args.vekna), cwd=args.vekna_dir or work, name="vekna")
    opponent = Engine(args.opponent, name="opponent")
    referee = Referee(args.opponent, name="referee")
    outcome = {"variant": variant, "number": number, "vekna_white": vekna_white, "result": None,
               "reason": "", "fault": None, "moves": [], "ponderhits": 0}
    try:
        vekna.start(variant, [("Hash", args.hash), ("Move Overhead", args.overhead)] +
                    ([("Ponder", "true")] if args.ponder else []))
        opponent_options = [("Skill Level", args.skill)] if args.skill is not None else []
        opponent.start(variant, opponent_options)
        referee.start(variant)
        for e in (vekna, opponent):
            e.send("ucinewgame")
            e.send("isready")
            e.read_until("readyok", 30)
        moves, seen = [], {}
        pondered = None  # the move Vekna ponders on
        clock = {True: args.base, False: args.base}  # by "is White"
        played = {True: 0, False: 0}                 # moves each side made under the clock
        # 1. A few random plies, so that the games differ.
        for _ in range(rng.randint(*OPENING_PLIES)):
            legal = referee.legal_moves(moves)
            fen, check = referee.board()
            if judge(variant, legal, fen, check, seen):
                break
            moves.append(rng.choice(legal))
        # 2. The engines play.
        while True:
            legal = referee.legal_moves(moves)
            fen, check = referee.board()
            verdict = judge(variant, legal, fen, check, seen)
            if verdict:
                outcome["result"], outcome["reason"] = verdict
                break
            if len(moves) >= MAX_PLIES:
                outcome["result"], outcome["reason"] = "1/2-1/2", "adjudicated: too long"
                break
            white = fen.split()[1] == "w"
            engine = vekna if white == vekna_white else opponent
            go = "wtime %d btime %d winc %d binc %d" % (clock[True] * 1000, clock[False] * 1000,
                                                        args.inc * 1000, args.inc * 1000)
            if args.moves:
                go += " movestogo %d" % (args.moves - played[white] % args.moves)
            lines = None
            if engine is vekna and pondered:
                # The ponder search ends: a hit goes on on Vekna's clock, a miss is stopped first.
                if moves[-1] == pondered:
                    outcome["ponderhits"] += 1
                    vekna.send("ponderhit")
                    start = time.monotonic()
                    lines = vekna.read_until("bestmove", clock[white] + GRACE + 5)
                else:
                    vekna.send("stop")
                    if vekna.read_until("bestmove", 10) is None:
                        outcome["result"], outcome["reason"] = "0-1" if white else "1-0", "vekna: no move after stop"
                        outcome["fault"] = "crash" if not vekna.alive() else "time"
                        break
                pondered = None
            if lines is None:
                engine.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
                engine.send("go " + go)
                start = time.monotonic()
                lines = engine.read_until("bestmove", clock[white] + GRACE + 5)
            spent = time.monotonic() - start
            loser = "0-1" if white else "1-0"
            if lines is None:
                outcome["result"] = loser
                outcome["reason"] = "%s: no move (%s)" % (engine.name, "crash" if not engine.alive() else "hang")
                if engine is vekna:
                    outcome["fault"] = "crash" if not vekna.alive() else "time"
                break
            clock[white] -= spent
            if clock[white] < 0:
                outcome["result"], outcome["reason"] = loser, "%s lost on time" % engine.name
                if engine is vekna:
                    outcome["fault"] = "time"
                break
            clock[white] += args.inc
            played[white] += 1
            if args.moves and played[white] % args.moves == 0:
                clock[white] += args.base  # the next control
            move = lines[-1].split()[1] if len(lines[-1].split()) > 1 else "(none)"
            if move not in legal:
                outcome["result"], outcome["reason"] = loser, "%s: illegal move %s" % (engine.name, move)
                if engine is vekna:
                    outcome["fault"] = "false result" if move in ("(none)", "0000") else "illegal"
                break
            moves.append(move)
            # Vekna ponders on the move it expects.
            words = lines[-1].split()
            if engine is vekna and args.ponder and len(words) == 4 and words[2] == "ponder":
                pondered = words[3]
                vekna.send("position startpos moves " + " ".join(moves + [pondered]))
                ponder_go = "go ponder wtime %d btime %d winc %d binc %d" % (
                    clock[True] * 1000, clock[False] * 1000, args.inc * 1000, args.inc * 1000)
                if args.moves:
                    ponder_go += " movestogo %d" % (args.moves - played[vekna_white] % args.moves)
                vekna.send(ponder_go)
        outcome["moves"] = moves
    except Exception as error:  # a broken pipe is a crash of whoever died
        outcome["result"] = None
        outcome["reason"] = "error: %s" % error
        outcome["fault"] = "crash" if not vekna.alive() else "referee"
    finally:
        outcome["vekna_log"] = vekna.log[-40:]
        for e in (vekna, opponent, referee):
            e.close()
    return outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vekna", default="build/vekna")
    parser.add_argument("--vekna-dir", default=None, help="Vekna's working folder (books, tables); a fresh one by default")
    parser.add_argument("--opponent", default="/usr/games/fairy-stockfish")
    parser.add_argument("--variants", default=",".join(VARIANTS))
    parser.add_argument("--games", type=int, default=10)
    parser.add_argument("--base", type=float, default=10)
    parser.add_argument("--inc", type=float, default=0.1)
    parser.add_argument("--moves", type=int, default=0, help="moves per control (movestogo); 0: the whole game")
    parser.add_argument("--skill", type=int, default=0)
    parser.add_argument("--hash", type=int, default=16)
    parser.add_argument("--overhead", type=int, default=30)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--ponder", action="store_true", help="Vekna ponders on its expected reply")
    parser.add_argument("--pgn", default=None, help="append every game's moves and result here")
    args = parser.parse_args()
    variants = args.variants.split(",")
    jobs = [(v, n) for v in variants for n in range(args.games)]
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for outcome in pool.map(lambda job: play_game(args, *job), jobs):
            results.append(outcome)
            side = "White" if outcome["vekna_white"] else "Black"
            print("%-10s game %2d  Vekna %s  %-7s %s%s" % (outcome["variant"], outcome["number"], side,
                                                           outcome["result"], outcome["reason"],
                                                           ", %d ponder hits" % outcome["ponderhits"] if args.ponder else ""),
                  flush=True)
            if outcome["fault"]:
                print("    fault: %s; Vekna's last lines:\n      %s" % (outcome["fault"], "\n      ".join(outcome["vekna_log"])))
            if args.pgn:
                with open(args.pgn, "a") as f:
                    f.write("%s %d %s %s {%s} %s\n" % (outcome["variant"], outcome["number"], side, outcome["result"],
                                                       outcome["reason"], " ".join(outcome["moves"])))
    print("\nvariant     games  W-L-D (Vekna)   illegal crash time false-result adjudicated")
    faults_total = 0
    for v in variants:
        rows = [r for r in results if r["variant"] == v]
        w = l = d = 0
        for r in rows:
            if r["result"] == "1/2-1/2":
                d += 1
            elif r["result"] in ("1-0", "0-1"):
                if (r["result"] == "1-0") == r["vekna_white"]:
                    w += 1
                else:
                    l += 1
        count = {k: sum(1 for r in rows if r["fault"] == k) for k in ("illegal", "crash", "time", "false result", "referee")}
        adjudicated = sum(1 for r in rows if r["reason"].startswith("adjudicated"))
        faults_total += sum(count.values())
        print("%-10s  %5d  %3d-%d-%d %11d %5d %4d %12d %11d" % (v, len(rows), w, l, d, count["illegal"], count["crash"],
                                                               count["time"], count["false result"], adjudicated))
    return 1 if faults_total else 0


if __name__ == "__main__":
    sys.exit(main())
