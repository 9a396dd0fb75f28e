// Scripted xboard sessions through pipes: games, move now, ping during a search, analysis, pondering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"

namespace {

void start_protocol(e2e::Engine& engine) {
    engine.send("xboard");
    engine.send("protover 2");
    ASSERT_TRUE(engine.wait_for("done=1\n"));
}

// next_move: waits for the engine's next "move X" line and returns X ("" on a time-out).
std::string next_move(e2e::Engine& engine, double timeout_s) {
    if (!engine.wait_for("\nmove ", timeout_s)) return "";
    size_t begin = engine.consumed;
    engine.wait_for("\n", 5);
    size_t end = engine.consumed - 1;
    return engine.output.substr(begin, end - begin);
}

TEST(Xboard, PlaysAGameWithMovesUndoAndSetboard) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nrandom\nlevel 0 1 1\npost\nhard\neasy\nping 1\nforce");
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
    engine.send("time 6000\notim 6000\ne2e4\ngo");
    std::string reply = next_move(engine, 30);
    ASSERT_FALSE(reply.empty());
    // The engine plays Black; a second move of White gets a second answer.
    engine.send("time 5900\notim 5900\nd2d4");
    ASSERT_FALSE(next_move(engine, 30).empty());
    // Take back a whole move; the engine then waits for White's move again.
    engine.send("remove\nping 2");
    ASSERT_TRUE(engine.wait_for("pong 2\n"));
    engine.send("g1f3");
    ASSERT_FALSE(next_move(engine, 30).empty());
    // A new position: Black to move mates at once, and only with the rook to a1.
    engine.send("new\nforce\nsetboard 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1\nst 1\ngo");
    EXPECT_EQ(next_move(engine, 30), "a2a1");
    EXPECT_EQ(engine.finish(), 0);
}

TEST(Xboard, IllegalMovesAreRefused) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\ne2e5\ne7e5\nping 1");
    ASSERT_TRUE(engine.wait_for("Illegal move: e2e5\n"));
    ASSERT_TRUE(engine.wait_for("Illegal move: e7e5\n"));  // White is still to move
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
}

// decision_figure: a figure of the decision before the engine's last move, such as its budget ("Time
// for move : ") or its own clock's "Used time : " in centiseconds (a ponder search may follow the move).
long decision_figure(const e2e::Engine& engine, const char* label) {
    return e2e::last_figure(engine.output, label, engine.output.rfind("\nmove "));
}
// used_time: the engine's own clock of the decision before its last move.
long used_time(const e2e::Engine& engine) { return decision_figure(engine, "Used time : "); }

// "?" ends a search of 30 seconds at once: by the engine's own clock the decision took a fraction of its
// budget (a slow build on a busy machine needs a second or two to see the line).
TEST(Xboard, MoveNowAndPingDuringASearch) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\nst 30\ngo");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("?");
    ASSERT_FALSE(next_move(engine, 30).empty());
    EXPECT_LT(used_time(engine), 1000) << "of a budget of 3000";
    // A ping during the next search is answered after the move, as xboard expects.
    engine.send("force\nst 30\ngo");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("ping 7");
    ASSERT_FALSE(next_move(engine, 10).empty());
    EXPECT_TRUE(engine.wait_for("pong 7\n", 10));
}

// A fixed time per move is the budget of the decision, and the engine stops on its own clock: within
// the budget and the slack that a slow build on a busy machine needs to see its clock (without the
// stop an iteration runs on for many seconds; the whole-game budget would be 650).
TEST(Xboard, FixedTimePerMoveIsKept) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\nst 1\ngo");
    ASSERT_FALSE(next_move(engine, 30).empty());
    EXPECT_EQ(decision_figure(engine, "Time for move : "), 100);
    long used = used_time(engine);
    EXPECT_GE(used, 0);
    EXPECT_LE(used, 150);
}

// A clock line that arrives during a drop-variant search does not cut it short: by the engine's
// own clock it searched most of its two seconds, not the fraction before the line came.
TEST(Xboard, DropVariantsFinishTheirMoveDespiteArrivingLines) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nvariant crazyhouse\nforce\nst 2\ngo");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.send("time 1000");
    ASSERT_FALSE(next_move(engine, 30).empty());
    EXPECT_GT(used_time(engine), 100);
}

TEST(Xboard, AnalysisAnswersStatusAndExits) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\npost\nanalyze");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send(".");
    ASSERT_TRUE(engine.wait_for("stat01: ", 10));
    engine.send("e2e4");  // the position changes; analysis goes on
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.send(".");
    ASSERT_TRUE(engine.wait_for("stat01: ", 10));
    engine.send("exit\nping 4");
    ASSERT_TRUE(engine.wait_for("pong 4\n", 10));
    EXPECT_EQ(engine.output.find("\nmove "), std::string::npos);  // analysis never moves
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

TEST(Xboard, PonderingEndsWithTheOpponentsMove) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nhard\nlevel 0 1 0\ntime 6000\notim 6000\nforce\ne2e4\ngo");
    ASSERT_FALSE(next_move(engine, 30).empty());
    // The engine now ponders on White's time; White's reply ends it and gets an answer, decided
    // within a budget of the clock (not the ponder's) by the engine's own clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("time 5800\notim 5800\nd2d4");
    ASSERT_FALSE(next_move(engine, 60).empty());
    long budget = decision_figure(engine, "Time for move : ");
    EXPECT_GT(budget, 0);
    EXPECT_LE(budget, 5800 / 5);
    EXPECT_LE(used_time(engine), 2 * budget + 150);  // a failing root may extend the budget once
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

TEST(Xboard, EditModeSetsUpAPosition) {
    e2e::Engine engine;
    start_protocol(engine);
    // White: king g1, pawns f2 g2 h2; Black: king g8, rook a2. Black to move mates with the rook.
    engine.send("new\nforce\nedit\n#\nKg1\nPf2\nPg2\nPh2\nc\nKg8\nRa2\n.\nblack\nst 1\ngo");
    EXPECT_EQ(next_move(engine, 30), "a2a1");
}

// A command typed in the middle of an edit reads the board as it stands at that line.
TEST(Xboard, EditModeCommandsSeeTheBoardSoFar) {
    std::string out = e2e::run("new\nedit\n#\nKe1\nc\nKe8\nperft 1\nRa1\nperft 1\n.\nperft 1\nquit\n");
    std::vector<std::string> counts;
    for (size_t at = 0; (at = out.find("Raw nodes for depth 1: ", at)) != std::string::npos; at++)
        counts.push_back(out.substr(at + 23, out.find('\n', at) - at - 23));
    // The lone king has five moves; the black rook on a1 then leaves it three.
    EXPECT_EQ(counts, (std::vector<std::string>{"5", "3", "3"})) << out;
}

// "white" and "black" set the side to move. A change of side leaves no en-passant square behind
// (the pawn that passed belongs to the side now to move) and starts the game record again, so that
// a take-back cannot run the moves against the wrong side; without a change both stay.
TEST(Xboard, SideToMoveCommandsLeaveNoStaleEnPassant) {
    struct Case {
        const char* lines;
        const char* expected;  // lines of the answer
    };
    const Case cases[] = {
        {"e2e4\nwhite\nd2e3\nperft 1\n", "Illegal move: d2e3\nRaw nodes for depth 1: 30\n"},
        {"e2e4\nd7d5\ne4e5\nf7f5\nblack\nperft 1\n", "Raw nodes for depth 1: 24\n"},
        {"e2e4\nd7d5\ne4e5\nf7f5\nwhite\nperft 1\n", "Raw nodes for depth 1: 31\n"},  // e5xf6 stays
        {"e2e4\nwhite\nundo\nperft 1\n", "Move number : 0\nRaw nodes for depth 1: 30\n"},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("xboard\nprotover 2\nnew\nforce\n") + c.lines + "quit\n");
        size_t at = out.find("done=1\n");
        ASSERT_NE(at, std::string::npos) << c.lines;
        std::string answer = out.substr(at + 7);
        EXPECT_NE(answer.find(c.expected), std::string::npos) << c.lines << " -> " << answer;
    }
    // The engine plays White, is told that White is to move again, and plays again: each of its
    // moves is made in a sound position (checked after every move in builds with assertions).
    int status = -1;
    std::string out = e2e::run("xboard\nprotover 2\nnew\neasy\nsd 3\ngo\nwhite\ngo\nquit\n", &status);
    EXPECT_EQ(status, 0);
    size_t first = out.find("\nmove ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("\nmove ", first + 1), std::string::npos);
}

}  // namespace

// Result claims: after the lines of a row (moves in force mode, separated by ";") the engine is
// told "go"; it claims a draw before moving, or moves and then claims, or plays on. A claim needs
// the rules' own repetition (placement, side to move, castling rights, an en-passant capture, the
// hands), also through captures and drops in crazyhouse, or material that cannot mate (normal
// chess only), or the fifty-move rule counted from the FEN's clock.
TEST(Xboard, DrawClaimsFollowTheRules) {
    struct Row {
        const char* variant;
        const char* fen;    // "" for the start position
        std::string lines;  // before "go"
        bool moves;         // the engine plays a move
        const char* claim;  // the result line, or "" for none at all
    };
    const std::string shuffle = "g1f3;g8f6;f3g1;f6g8;";
    // The kings walk out and back; the first time White still has the right to castle.
    const char* castle_fen = "7k/7p/7P/8/8/8/5R2/4K2R b K - 0 1";
    const std::string walk = "h8g8;e1d1;g8h8;d1e1;";
    // A double step that d4 could take en passant, then the kings walk.
    const char* ep_fen = "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1";
    const std::string step = "e2e4;e8d7;e1d1;d7e8;d1e1;", ep_walk = "e8d7;e1d1;d7e8;d1e1;";
    // Knights out, then traded on e4 and dropped back: the position after the set-up comes back.
    const std::string knights = "b1c3;g8f6;a2a3;f6e4;a3a4;b8a6;b2b3;a6c5;", trade = "c3e4;c5e4;N@c3;N@c5;";
    const char* insufficient = "1/2-1/2 {Insufficient material}";
    const char* repetition = "1/2-1/2 {3 fold repetition}";
    const Row rows[] = {
        {"normal", castle_fen, walk + walk, true, ""},
        {"normal", castle_fen, walk + walk + walk, false, repetition},  // before Black's only move
        {"normal", ep_fen, step + ep_walk, true, ""},
        {"normal", ep_fen, step + ep_walk + ep_walk, false, repetition},
        {"normal", "", shuffle + shuffle, false, repetition},
        {"crazyhouse", "", shuffle + shuffle, false, repetition},
        {"crazyhouse", "", shuffle + "holding [P] [];" + shuffle, true, ""},  // the hands differ
        {"crazyhouse", "", knights + trade, true, ""},
        {"crazyhouse", "", knights + trade + trade, false, repetition},
        {"normal", "8/8/8/4k3/8/8/8/4K2B w - - 0 1", "", false, insufficient},
        {"normal", "1b5k/8/8/8/8/8/8/B1B1K3 b - - 0 1", "", false, insufficient},
        {"normal", "1b5k/8/8/8/8/8/8/B3K2B w - - 0 1", "", true, ""},
        {"normal", "8/8/8/4k3/8/8/8/3NK2B w - - 0 1", "", true, ""},
        {"normal", "7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "", true, insufficient},  // after Kxe2
        {"crazyhouse", "7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "", true, ""},
        {"suicide", "8/8/8/4k2b/8/8/8/4K2B w - - 0 1", "", true, ""},
        {"losers", "8/8/8/4k2b/8/8/8/4K2B w - - 0 1", "", true, ""},
        {"normal", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "", true, "1/2-1/2 {Fifty move rule}"},
        {"normal", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "", true, ""},
    };
    for (const Row& row : rows) {
        std::string input = std::string("xboard\nprotover 2\nnew\nvariant ") + row.variant + "\nforce\n";
        if (row.fen[0]) input += std::string("setboard ") + row.fen + "\n";
        for (char c : row.lines) input += c == ';' ? '\n' : c;
        std::string out = e2e::run(input + "sd 3\ngo\n");
        std::string what = std::string(row.variant) + " " + row.fen + " / " + row.lines;
        EXPECT_EQ(out.find("Illegal move"), std::string::npos) << what;
        EXPECT_EQ(out.find("\nmove ") != std::string::npos, row.moves) << what;
        if (row.claim[0])
            EXPECT_NE(out.find(std::string("\n") + row.claim + "\n"), std::string::npos) << what;
        else
            EXPECT_EQ(out.find("1/2-1/2"), std::string::npos) << what;
    }
}

// In losers a side left with its king alone has won, and the game ends with the move, the set-up or
// the "go" that brings the position about, whoever moved: the result once, and no move after it.
TEST(Xboard, LosersBareKingEndsTheGameAtOnce) {
    struct Row {
        std::string lines;    // after "xboard"
        const char* move;     // the engine's move before the result, or "" for none
        const char* result;
    };
    const char* black_bare = "setboard 3k4/1K6/8/P7/8/8/8/8 b - - 0 57\n";
    const char* bishop_left = "setboard 1b1k4/1K6/8/P7/8/8/8/8 w - - 0 57\n";
    const Row rows[] = {
        {std::string("variant losers\n") + black_bare + "go\n", "", "0-1 {Black Mates}"},
        {std::string("variant losers\n") + bishop_left + "go\n", "b7b8", "0-1 {Black Mates}"},
        {"variant losers\nsetboard 3K4/1k6/8/p7/8/8/8/8 w - - 0 57\ngo\n", "", "1-0 {White Mates}"},
        // The opponent's capture, and a board built in edit mode.
        {std::string("variant losers\nforce\n") + bishop_left + "b7b8\ngo\n", "", "0-1 {Black Mates}"},
        {"variant losers\nforce\nedit\n#\nKb7\nPa5\nc\nKd8\n.\ngo\n", "", "0-1 {Black Mates}"},
        // The variant changes to losers after the set-up: "go" finds the result.
        {std::string("variant normal\nforce\n") + black_bare + "variant losers\ngo\n", "", "0-1 {Black Mates}"},
    };
    for (const Row& row : rows) {
        std::string out = e2e::run("xboard\n" + row.lines + "quit\n");
        size_t result = out.find(std::string("\n") + row.result + "\n");
        ASSERT_NE(result, std::string::npos) << row.lines << out;
        EXPECT_EQ(out.find(row.result, result + 2), std::string::npos) << row.lines;  // once
        size_t move = out.find("\nmove ");
        if (row.move[0]) {
            EXPECT_EQ(out.substr(move + 6, std::strlen(row.move) + 1), std::string(row.move) + "\n") << row.lines;
            EXPECT_LT(move, result) << row.lines;
            EXPECT_EQ(out.find("\nmove ", move + 1), std::string::npos) << row.lines;
        } else {
            EXPECT_EQ(move, std::string::npos) << row.lines << out;
        }
    }
}

namespace {

// budgets_of: the "Time for move" figures of a session, in order.
std::vector<long> budgets_of(const std::string& out) {
    std::vector<long> budgets;
    for (size_t at = out.find("Time for move : "); at != std::string::npos; at = out.find("Time for move : ", at + 1))
        budgets.push_back(std::atol(out.c_str() + at + 16));
    return budgets;
}

// Clocks of any size a person or an interface may type give a sound budget (the sanitizer build
// also proves that no step of the arithmetic overflows); real controls keep their budgets.
TEST(Xboard, ClockValuesOfAnySizeGiveSoundBudgets) {
    struct Case {
        const char* lines;
        long least, most;  // bounds of every budget
    };
    const Case cases[] = {
        {"level 40 5 0", 650, 650},
        {"level 0 9223372036854775807 0", 1000000, 100000000},
        {"level 0 0:9223372036854775807 0", 1000000, 100000000},
        {"level 99999999999999999999 99999999999999999999:99999999999999999999 99999999999999999999", 1, 100000000},
        {"level 0 1 9223372036854775807", 1, 5900},
        {"level -5 -3:-2 -1", 1, 100},
        {"time -9223372036854775808\notim 9223372036854775807", 1, 100},
        {"level 0 5 0\notim -9223372036854775808\ntime 9223372036854775807", 1000000, 100000000},
        // The bank that a huge increment fills can only lengthen the next budget.
        {"level 40 1 9223372036854775807\nsd 1\ngo\nforce\ngo", 50, 5900},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string out = e2e::run(std::string("xboard\nnew\n") + c.lines + "\nsd 1\ngo\nquit\n", &status, 60);
        EXPECT_EQ(status, 0) << c.lines;
        EXPECT_NE(out.find("\nmove "), std::string::npos) << c.lines;
        std::vector<long> budgets = budgets_of(out);
        ASSERT_FALSE(budgets.empty()) << c.lines;
        for (long b : budgets) {
            EXPECT_GE(b, c.least) << c.lines;
            EXPECT_LE(b, c.most) << c.lines;
        }
        for (size_t k = 1; k < budgets.size(); k++) EXPECT_GE(budgets[k], budgets[k - 1]) << c.lines;
    }
    // A bank fed by fixed times of a million seconds a move over a whole game.
    int status = -1;
    std::string out = e2e::run("xboard\nnew\nlevel 40 5 0\nst 1000000\nsd 1\nauto\nquit\n", &status, 300);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.find("1/2-1/2 {") != std::string::npos || out.find("-1 {") != std::string::npos ||
                out.find("-0 {") != std::string::npos);  // the game was played out
}

}  // namespace
