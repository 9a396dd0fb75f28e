// The parallel search: helpers counted and gone after each decision, the position left as it was, and the thread count set through the protocols.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../board/board.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../movegen/movegen.h"
#include "../search/search.h"
#include "e2e.h"
#include "engine_setup.h"

namespace {

SearchState threads_state;  // large: static storage

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// is_legal_here: m is one of the legal moves of the current position.
bool is_legal_here(const Move& m) {
    Move list[MOVE_LIST_SIZE];
    int check = in_check();
    int count = gen_search_moves(list, check);
    bool found = false;
    for_each_legal(list, count, check, [&](int i) { found = found || same_move(list[i], m); });
    return found;
}

// One position of a variant, searched to a fixed depth.
struct Case {
    int variant;
    const char* fen;
    int depth;
};
const Case CASES[] = {
    {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 7},
    {CRAZYHOUSE, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 5},
    {SUICIDE, "rnbqkbnr/ppp1pppp/8/3p4/8/4P3/PPPP1PPP/RNBQKBNR w - - 0 2", 6},
    {LOSERS, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
};

// A decision on four threads: a legal move of the depth asked for, the nodes of every thread in
// the decision's count and in the main search's total, and the game's position as it was. On one
// thread the main search counts alone.
TEST(Threads, HelpersAreCountedAndLeaveThePositionAlone) {
    for (int threads : {1, 4}) {
        for (const Case& c : CASES) {
            ASSERT_TRUE(engine_setup::fresh_game(c.variant, c.fen));
            uint32_t key = hash_key, hold = hold_hash;
            int mover = white_to_move, pieces = piece_count;
            search_threads = threads;
            max_depth = c.depth;
            fixed_time = 100000;
            search_mode.xboard = search_mode.pondering = search_mode.analyzing = 0;
            testing::internal::CaptureStdout();
            Decision d = think(threads_state, console_reporter());
            testing::internal::GetCapturedStdout();
            ply = 0;
            search_threads = 1;
            EXPECT_TRUE(is_legal_here(d.move)) << c.fen;
            EXPECT_EQ(d.nodes, threads_state.nodes + threads_state.helper_nodes) << c.fen;
            if (threads == 1) {
                EXPECT_EQ(threads_state.helper_nodes, 0u) << c.fen;
            } else if (d.source == FROM_SEARCH) {
                EXPECT_GT(threads_state.helper_nodes, 0u) << c.fen;
            }
            // Whichever thread completed the last depth first, the decision is of that depth.
            if (d.source == FROM_SEARCH) {
                EXPECT_EQ(d.depth, c.depth) << c.fen;
            }
            EXPECT_EQ(hash_key, key);
            EXPECT_EQ(hold_hash, hold);
            EXPECT_EQ(white_to_move, mover);
            EXPECT_EQ(piece_count, pieces);
        }
    }
}

// Two threads, each on its own copy of a position, count perft leaves and evaluate as the
// position does alone: make, unmake, generation and evaluation work on the thread's own position.
TEST(Threads, TwoThreadsOnTheirOwnPositionsCountAsAlone) {
    struct Alone {
        const char* fen;
        int depth;
        uint64_t leaves;
        int eval;
        PositionCopy copy;
    };
    static Alone alone[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 0, 0, {}},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 0, 0, {}},
    };
    for (Alone& a : alone) {
        ASSERT_TRUE(engine_setup::fresh_game(NORMAL, a.fen));
        take_position(a.copy);
        perft_nodes = 0;
        perft(a.depth);
        a.leaves = perft_nodes;
        a.eval = evaluate();
    }
    uint64_t leaves[2] = {};
    int evals[2] = {};
    auto run = [&](int k) {
        put_position(alone[k].copy);
        perft_nodes = 0;
        perft(alone[k].depth);
        leaves[k] = perft_nodes;
        evals[k] = evaluate();
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(leaves[k], alone[k].leaves) << alone[k].fen;
        EXPECT_EQ(evals[k], alone[k].eval) << alone[k].fen;
    }
}

// Two searches at the same time, each on its own thread, position, search state, hash tables and
// evaluation cache, choose the move and count the nodes that each does alone: the seam that the
// parallel search and any search beside the game stand on. (A shared evaluation cache would not
// do: a position's score also hangs on what the key leaves out, such as the phase of the root.)
TEST(Threads, TwoSearchesAtOnceGiveWhatEachGivesAlone) {
    struct Run {
        const char* fen;
        PositionCopy copy;
        Move move;
        uint32_t nodes;
    };
    static Run runs[] = {
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", {}, {}, 0},
        {"r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12", {}, {}, 0},
    };
    for (Run& r : runs) {
        ASSERT_TRUE(engine_setup::fresh_game(NORMAL, r.fen));
        take_position(r.copy);
    }
    search_threads = 1;
    max_depth = 9;
    fixed_time = 100000;
    int64_t saved_moves_per_tc = moves_per_tc;
    moves_per_tc = 0;  // the saved time of a conventional control is the game's, not a search's
    search_mode.xboard = search_mode.pondering = search_mode.analyzing = 0;
    // search: the decision on a run's position from fresh tables of its own.
    auto search = [](Run& r, Move& move, uint32_t& nodes) {
        put_position(r.copy);
        HashTables tables = make_hash_tables(1 << 16);
        EvalCache cache = make_eval_cache(1 << 14);
        ASSERT_NE(tables.buckets, nullptr);
        ASSERT_NE(cache.entries, nullptr);
        use_hash_tables(tables);
        use_eval_cache(cache);
        auto state = std::make_unique<SearchState>();
        Decision d = think(*state, console_reporter());
        move = d.move;
        nodes = d.nodes;
        use_hash_tables(HashTables{});
        use_eval_cache(EvalCache{});
        release_hash_tables(tables);
        release_eval_cache(cache);
    };
    testing::internal::CaptureStdout();
    for (Run& r : runs) std::thread(search, std::ref(r), std::ref(r.move), std::ref(r.nodes)).join();
    Move moves[2];
    uint32_t nodes[2] = {};
    std::thread first(search, std::ref(runs[0]), std::ref(moves[0]), std::ref(nodes[0]));
    std::thread second(search, std::ref(runs[1]), std::ref(moves[1]), std::ref(nodes[1]));
    first.join();
    second.join();
    testing::internal::GetCapturedStdout();
    moves_per_tc = saved_moves_per_tc;
    for (int k = 0; k < 2; k++) {
        EXPECT_GT(runs[k].nodes, 1000u) << runs[k].fen;
        EXPECT_TRUE(same_move(moves[k], runs[k].move)) << runs[k].fen;
        EXPECT_EQ(nodes[k], runs[k].nodes) << runs[k].fen;
    }
}

// "cores N" sets the threads of an xboard game, within 1 and 64; a count that is none is refused
// and the old one stays. The game goes on with legal moves.
TEST(Threads, CoresIsTakenAndBadCountsAreRefused) {
    std::string out = e2e::run("xboard\nprotover 2\ncores 0\ncores -3\ncores four\ncores 4\ncores 1000\nnew\n"
                               "sd 5\npost\ngo\nping 1\nquit\n");
    EXPECT_TRUE(contains(out, "feature smp=1\n"));
    EXPECT_TRUE(contains(out, "Error (bad value): cores 0\nError (bad value): cores -3\nError (bad value): cores four\n"));
    EXPECT_FALSE(contains(out, "cores 4\n"));
    EXPECT_FALSE(contains(out, "cores 1000\n"));
    EXPECT_TRUE(contains(out, "\nmove "));
    EXPECT_TRUE(contains(out, "pong 1\n"));
}

// The UCI Threads option takes 1 to 64, and a search on several threads ends with its best move.
TEST(Threads, UciThreadsOption) {
    e2e::Engine engine;
    engine.send("uci\nsetoption name Threads value 0\nsetoption name Threads value 65\nsetoption name Threads value 4\n"
                "isready");
    ASSERT_TRUE(engine.wait_for("readyok\n"));
    EXPECT_TRUE(contains(engine.output, "info string Threads: \"0\" is not a thread count from 1 to 64; unchanged\n"));
    EXPECT_TRUE(contains(engine.output, "info string Threads: \"65\" is not a thread count from 1 to 64; unchanged\n"));
    engine.send("position startpos moves e2e4\ngo depth 6");
    EXPECT_TRUE(engine.wait_for("bestmove "));
    engine.send("go infinite");
    engine.send("stop");
    EXPECT_TRUE(engine.wait_for("bestmove "));
    engine.send("quit");
    EXPECT_EQ(engine.finish(60), 0);
}

}  // namespace
