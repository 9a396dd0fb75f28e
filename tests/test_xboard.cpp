// Scripted xboard sessions through pipes: games, move now, ping during a search, analysis, pondering.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

TEST(Xboard, MoveNowAndPingDuringASearch) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\nst 30\ngo");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto start = Clock::now();
    engine.send("?");
    ASSERT_FALSE(next_move(engine, 10).empty());
    EXPECT_LT(seconds_since(start), 5.0);
    // A ping during the next search is answered after the move, as xboard expects.
    engine.send("force\nst 30\ngo");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("ping 7");
    ASSERT_FALSE(next_move(engine, 10).empty());
    EXPECT_TRUE(engine.wait_for("pong 7\n", 10));
}

TEST(Xboard, FixedTimePerMoveIsKept) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nforce\nst 1\ngo");
    auto start = Clock::now();
    ASSERT_FALSE(next_move(engine, 10).empty());
    EXPECT_LT(seconds_since(start), 1.05);
}

TEST(Xboard, DropVariantsFinishTheirMoveDespiteArrivingLines) {
    e2e::Engine engine;
    start_protocol(engine);
    engine.send("new\nvariant crazyhouse\nforce\nst 2\ngo");
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.send("time 1000");
    ASSERT_FALSE(next_move(engine, 10).empty());
    EXPECT_GT(seconds_since(start), 1.0);  // the "time" line did not cut the search short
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
    // The engine now ponders on White's time; White's reply ends it and gets an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("time 5800\notim 5800\nd2d4");
    auto start = Clock::now();
    ASSERT_FALSE(next_move(engine, 30).empty());
    EXPECT_LT(seconds_since(start), 20.0);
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

}  // namespace
