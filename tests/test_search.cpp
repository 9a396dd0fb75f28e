// The search: forced wins through the engine's own commands, whole games, time use, the hash
// tables, exchange values, draw rules and the end of a game at the root.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../board/board.h"
#include "../book/book.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "e2e.h"
#include "engine_setup.h"
#include "forced_wins.h"

namespace {

SearchState search_state;  // the tests' own search (large: static storage)

// ---------------------------------------------------------------------------
// In-process helpers
// ---------------------------------------------------------------------------

// set_up: a fresh engine state on the given position of a variant.
void set_up(int which_variant, const char* fen, int giveaway = 0) {
    ASSERT_TRUE(engine_setup::fresh_game(which_variant, fen, giveaway)) << fen;
    clear_eval_cache();
}

// play: plays a coordinate move on the game record as the command loop does.
void play(const char* text) {
    Move m{};
    ASSERT_TRUE(parse_move(text, m)) << text;
    hash_history[game_length] = hash_key;
    game_moves[game_length] = m;
    make_move(&m, 0);
    ply = 0;
    game_length++;
    rebuild_piece_list();
}

// think_fixed: an in-process think at a fixed depth with the output of an interactive session.
Move think_fixed(int depth) {
    max_depth = depth;
    fixed_time = 1000;
    search_mode.xboard = search_mode.pondering = search_mode.analyzing = 0;
    Move best = think(search_state, console_reporter()).move;
    ply = 0;
    return best;
}

// ---------------------------------------------------------------------------
// Forced wins through the engine's own commands
// ---------------------------------------------------------------------------

using forced_wins::WinLine;

// move_after_statistics: the move an interactive session prints after its statistics block.
std::string move_after_statistics(const std::string& out, size_t from = 0) {
    size_t at = out.find("HoldHash : ", from);
    if (at == std::string::npos) return "";
    at = out.find("\n\n", at);
    if (at == std::string::npos) return "";
    size_t end = out.find('\n', at + 2);
    return out.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
}

// The depth limit decides each search; the time per move only bounds it, far beyond what the
// slowest build on a busy machine needs (a search ends once it has seen its mate).
constexpr int WIN_SECONDS = 600;
constexpr double WAIT_SECONDS = 300;
constexpr int PARALLEL_ENGINES = 4;

// The engine plays a winning first move in every listed position, all variants included.
TEST(Search, FindsEveryForcedWin) {
    int lines_read = 0;
    std::vector<WinLine> rows = forced_wins::read(lines_read);
    ASSERT_GE(lines_read, 64);  // the file lists 64 positions
    std::vector<std::string> failures;
    for (size_t batch = 0; batch < rows.size(); batch += PARALLEL_ENGINES) {
        std::vector<std::unique_ptr<e2e::Engine>> engines;
        size_t end = std::min(rows.size(), batch + PARALLEL_ENGINES);
        for (size_t i = batch; i < end; i++) {
            const WinLine& row = rows[i];
            auto engine = std::make_unique<e2e::Engine>();
            std::string input = "new\nforce\nvariant " + row.variant + "\nsetboard " + row.fen + "\n";
            if (row.holding != "-") input += "holding " + row.holding + "\n";
            input += "sd " + std::to_string(2 * row.moves + 2) + "\nst " + std::to_string(WIN_SECONDS) + "\ngo\n";
            engine->send(input);
            engines.push_back(std::move(engine));
        }
        for (size_t i = batch; i < end; i++) {
            e2e::Engine& engine = *engines[i - batch];
            bool moved = engine.wait_for("HoldHash : ", WAIT_SECONDS) && engine.wait_for("\n\n", 5) &&
                         engine.wait_for("\n", 5);
            engine.send("quit");
            engine.finish(20);
            std::string move = move_after_statistics(engine.output);
            const WinLine& row = rows[i];
            if (!moved || !forced_wins::is_solution(row, move)) failures.push_back(row.variant + " " + row.fen + ": played '" + move + "'");
        }
    }
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows.size() << " lines failed:\n" << all;
}

// ---------------------------------------------------------------------------
// Whole games and time use
// ---------------------------------------------------------------------------

// A game of the engine against itself at a small depth ends in a result, every move legal.
TEST(Search, AutoGameEndsWithLegalMoves) {
    std::string out = e2e::run("sd 3\nauto\n", nullptr, 600);
    set_up(NORMAL, nullptr);
    int moves = 0;
    for (size_t at = 0;;) {
        size_t stats = out.find("HoldHash : ", at);
        if (stats == std::string::npos) break;
        std::string move = move_after_statistics(out, at);
        at = stats + 1;
        if (move.empty() || move.find(' ') != std::string::npos) break;  // a result line ended the game
        Move m{};
        ASSERT_TRUE(parse_move(move.c_str(), m)) << "move " << moves + 1 << ": " << move;
        play(move.c_str());
        moves++;
    }
    EXPECT_GT(moves, 4);
    bool result = out.find("1-0 {") != std::string::npos || out.find("0-1 {") != std::string::npos ||
                  out.find("1/2-1/2 {") != std::string::npos;
    EXPECT_TRUE(result) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

// decision: the output of an xboard session that sets up `setup`, says "go" and quits after the move.
std::string decision(const std::string& setup) {
    e2e::Engine engine;
    engine.send("xboard\nprotover 2\neasy\nnew\nforce\npost\n" + setup + "go\n");
    engine.wait_for("\nmove ", 120);
    engine.send("quit");
    engine.finish(20);
    return engine.output;
}

// The move arrives within the fixed time, and within a nearly empty clock. What the engine decides
// is tested, not the wall clock: the budget fits the time, and the engine's own clock says the
// decision kept to it (with the slack that a slow build on a busy machine needs to see its clock).
// A clock of a fraction of a second gets so small a budget that only the first iteration is searched.
TEST(Search, MoveArrivesInTime) {
    const char* middle_game = "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8\n";
    std::string out = decision(std::string(middle_game) + "st 1\n");
    ASSERT_NE(out.find("\nmove "), std::string::npos) << out;
    EXPECT_EQ(e2e::last_figure(out, "Time for move : "), 100);
    EXPECT_LE(e2e::last_figure(out, "Used time : "), 150);
    for (int centis : {50, 200, 20}) {  // the engine's clock under a one-minute game
        std::string clock = std::to_string(centis);
        out = decision(std::string(middle_game) + "level 0 1 0\ntime " + clock + "\notim " + clock + "\n");
        ASSERT_NE(out.find("\nmove "), std::string::npos) << centis << " centiseconds left";
        long budget = e2e::last_figure(out, "Time for move : ");
        EXPECT_GE(budget, 1) << centis;
        EXPECT_LE(budget, centis / 4) << centis << " centiseconds left";
        EXPECT_LT(e2e::last_figure(out, "Used time : "), centis) << centis << " centiseconds left";
        // Thinking lines begin with the second iteration.
        for (const std::string& line : e2e::lines_of(out)) {
            int depth = 0;
            long score = 0, time = 0, nodes = 0;
            EXPECT_FALSE(std::sscanf(line.c_str(), "%d %ld %ld %ld", &depth, &score, &time, &nodes) == 4 && depth >= 2)
                << centis << ": " << line;
        }
    }
}

// start_one_minute_game: a fresh whole-game control of one minute with this increment in variant v,
// both clocks full.
void start_one_minute_game(int v, int64_t increment_cs) {
    set_variant(v, giveaway_mode);
    moves_per_tc = 0;
    tc_minutes = 1;
    tc_seconds = 0;
    tc_increment_cs = increment_cs;
    time_left = opp_time = 6000;
}

// A one-minute game without increment lasts 300 moves, whatever the variant, even when every
// search overruns its budget by a tenth and the interface adds 5 ms to every move.
TEST(Search, WholeGameBudgetsLeaveTheClock) {
    search_mode.xboard = 1;
    for (int v : {NORMAL, CRAZYHOUSE, BUGHOUSE, SUICIDE, LOSERS}) {
        start_one_minute_game(v, 0);
        for (int move = 0; move < 300; move++) {
            int budget = allocate_time();
            ASSERT_GE(budget, 1);
            ASSERT_LT(budget, time_left) << "variant " << v << " move " << move;
            int searched = budget > 3 ? budget + budget / 10 : 0;  // a tiny budget moves at once
            time_left -= searched + move % 2;
            opp_time = time_left;  // even clocks spend fastest
            ASSERT_GT(time_left, 0) << "variant " << v << " flagged at move " << move;
        }
    }
    // The budgets of the conventional and the incremental control.
    set_variant(NORMAL, giveaway_mode);
    moves_per_tc = 40;
    tc_minutes = 5;
    time_bank = 0;
    time_left = opp_time = 30000;
    EXPECT_EQ(allocate_time(), 650);
    moves_per_tc = 0;
    tc_minutes = 2;
    tc_increment_cs = 1200;
    time_left = opp_time = 12000;
    EXPECT_EQ(allocate_time(), 1395);
    tc_increment_cs = 0;
    search_mode.xboard = 0;
}

// An incremental game spreads its clock over the whole game instead of playing on the increment
// from the middlegame: spending every budget in full, a 60+1 game of normal chess or crazyhouse
// still has a third of its base time at move 30, and no variant flags in 200 moves.
TEST(Search, IncrementalBudgetsLastTheGame) {
    search_mode.xboard = 1;
    const int saved_length = game_length;
    for (int v : {NORMAL, CRAZYHOUSE, BUGHOUSE, SUICIDE, LOSERS}) {
        start_one_minute_game(v, 100);
        for (int move = 0; move < 200; move++) {
            game_length = 2 * move;
            int budget = allocate_time();
            ASSERT_LT(budget, time_left) << "variant " << v << " move " << move;
            if (move == 30 && (v == NORMAL || v == CRAZYHOUSE)) {
                EXPECT_GT(time_left, 2000) << "variant " << v;
            }
            time_left += tc_increment_cs - budget - 1;
            opp_time = time_left;
            ASSERT_GT(time_left, 0) << "variant " << v << " flagged at move " << move;
        }
    }
    game_length = saved_length;
    set_variant(NORMAL, giveaway_mode);
    tc_increment_cs = 0;
    search_mode.xboard = 0;
}

// The share of the budget a timed search asks for: more when the best move just changed or the
// score fell, less the longer the move holds, always within half and twice the budget.
TEST(Search, StabilityScalesTheBudget) {
    struct Case {
        int stable, drop;
        double scale;
    };
    const Case cases[] = {
        {0, 0, 1.6},     // the move changed in the last iteration
        {1, 0, 1.3},   {3, 0, 1.0},  {6, 0, 0.7}, {40, 0, 0.7},  // the longer it holds, the less
        {6, 10, 0.7},    // a small drop is noise
        {6, 50, 1.05},   // half a pawn lost asks for half as much again
        {3, 400, 2.0},   // a collapse doubles the budget, no more
        {0, 100, 2.0},   {-2, -300, 1.6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stability_time_scale(c.stable, c.drop), c.scale, 1e-9) << c.stable << " " << c.drop;
}

// The hard limit is three budgets, at most a quarter of the clock it may spend, and never below the
// budget; spending it at every move, a one-minute game with or without increment lasts 300 moves in
// every variant.
TEST(Search, HardLimitsLeaveTheClock) {
    EXPECT_EQ(hard_time_limit(100, 6000), 300);
    EXPECT_EQ(hard_time_limit(1000, 6000), 1500);
    EXPECT_EQ(hard_time_limit(1000, 2000), 1000);
    EXPECT_EQ(hard_time_limit(5, -100), 5);
    search_mode.xboard = 1;
    const int saved_length = game_length;
    for (int64_t increment : {0, 10, 100})
        for (int v : {NORMAL, CRAZYHOUSE, SUICIDE, LOSERS}) {
            start_one_minute_game(v, increment);
            for (int move = 0; move < 300; move++) {
                game_length = 2 * move;
                int budget = allocate_time();
                int hard = hard_time_limit(budget, sparable_clock());
                int searched = budget > 3 ? hard + 1 : 0;  // a tiny budget moves at once
                time_left += tc_increment_cs - searched;
                opp_time = time_left;
                ASSERT_GT(time_left, 0) << "variant " << v << " increment " << increment << " flagged at move " << move;
            }
        }
    game_length = saved_length;
    set_variant(NORMAL, giveaway_mode);
    tc_increment_cs = 0;
    search_mode.xboard = 0;
}

// ---------------------------------------------------------------------------
// Hash tables
// ---------------------------------------------------------------------------

TEST(Search, TableStoresAndProbes) {
    set_up(NORMAL, nullptr);
    int score = 0, move = 0, threat = 0, null_ok = 0;
    // Mate scores count from the node that stores them.
    ply = 4;
    tt_store(MATE - 10, -MATE, MATE, 7, 0, 5);
    ply = 6;
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 5), BOUND_EXACT);
    EXPECT_EQ(score, MATE - 12);
    EXPECT_EQ(move, 7);
    // Bounds keep only the edge of the mate range.
    clear_hash_tables();
    tt_store(MATE - 10, -MATE, 0, 3, 0, 5);
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 5), BOUND_LOWER);
    EXPECT_EQ(score, MATE_BOUND);
    // A store deeper than a slot holds (depth 200, move -1) keeps the deepest depth it can instead
    // of wrapping to a shallow one.
    clear_hash_tables();
    tt_store(0, MATE, -MATE, -1, 0, 200);
    EXPECT_EQ(tt_depth_entry(tt_index()).depth, INT8_MAX);
    EXPECT_NE(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 1), PROBE_SHALLOW);
    EXPECT_EQ(move, 65535);
    // A threat entry needs one ply more.
    clear_hash_tables();
    tt_store(10, -MATE, MATE, 2, 1, 6);
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 6), PROBE_SHALLOW);
    EXPECT_EQ(threat, 1);
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 5), BOUND_EXACT);
    // Replacement: an equal-depth lower bound goes to the always table, a shallower store too.
    clear_hash_tables();
    uint32_t i = tt_index();
    tt_store(10, -MATE, MATE, 1, 0, 5);
    tt_store(20, -MATE, 15, 2, 0, 5);
    EXPECT_EQ(tt_depth_entry(i).move, 1);
    EXPECT_EQ(tt_always_entry(i).move, 2);
    tt_store(30, -MATE, MATE, 3, 0, 4);
    EXPECT_EQ(tt_always_entry(i).move, 3);
    tt_store(40, -MATE, MATE, 4, 0, 5);
    EXPECT_EQ(tt_depth_entry(i).move, 4);
    // While pondering nothing goes to the depth table.
    search_mode.pondering = 1;
    tt_store(50, -MATE, MATE, 5, 0, 9);
    search_mode.pondering = 0;
    EXPECT_EQ(tt_depth_entry(i).move, 4);
    EXPECT_EQ(tt_always_entry(i).move, 5);
    // A new decision keeps what the tables hold, but an old deep entry gives way to a shallower
    // one of the present decision, which then holds the slot against shallower ones.
    clear_hash_tables();
    tt_store(60, -MATE, MATE, 6, 0, 9);
    tt_new_generation();
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 9), BOUND_EXACT);
    EXPECT_EQ(move, 6);
    tt_store(70, -MATE, MATE, 7, 0, 5);
    EXPECT_EQ(tt_depth_entry(i).move, 7);
    tt_store(80, -MATE, MATE, 8, 0, 4);
    EXPECT_EQ(tt_depth_entry(i).move, 7);
    EXPECT_EQ(tt_always_entry(i).move, 8);
    // The other side to move does not match.
    white_to_move ^= 1;
    EXPECT_EQ(tt_probe(&score, 0, 0, &move, &threat, &null_ok, 1), PROBE_MISS);
    white_to_move ^= 1;
    ply = 0;
    // The slot is the key modulo the table size, for any size.
    int entries = hash_entries;
    for (int n : {1, 3, 65536, 300000, 1000003, 2147483647}) {
        set_hash_modulus(n);
        for (uint32_t key : {0u, 1u, 299999u, 300000u, 0x7fffffffu, 0xdeadbeefu, 0xffffffffu})
            EXPECT_EQ(tt_slot_of(key), key % static_cast<uint32_t>(n)) << key << " mod " << n;
    }
    set_hash_modulus(entries);
}

// ---------------------------------------------------------------------------
// Exchange values and ordering
// ---------------------------------------------------------------------------

TEST(Search, ExchangeValues) {
    struct Case {
        const char* fen;
        int from, target;
        int expected;
    };
    const Case cases[] = {
        // A pawn takes a knight defended by a pawn.
        {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", text_square('e', '4'), text_square('d', '5'), 212},
        // An undefended knight.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", text_square('e', '4'), text_square('d', '5'), 312},
        // A queen takes a pawn defended by a pawn.
        {"4k3/8/4p3/3p4/8/8/3Q4/4K3 w - - 0 1", text_square('d', '2'), text_square('d', '5'), -800},
        // The same with a rook behind the queen, which takes back once the queen has gone.
        {"4k3/8/4p3/3p4/8/8/3Q4/3RK3 w - - 0 1", text_square('d', '2'), text_square('d', '5'), -700},
        // A rook takes a knight that the king guards, another rook behind it.
        {"8/8/4k3/r3n3/8/8/4R3/4R1K1 w - - 0 1", text_square('e', '2'), text_square('e', '5'), -188},
        // A pawn takes a rook held by a bishop and a queen behind it, itself backed by a knight,
        // a bishop and a rook.
        {"6k1/2q5/2b5/3r4/4P3/2N2B2/8/3R2K1 w - - 0 1", text_square('e', '4'), text_square('d', '5'), 500},
        // A knight takes a rook that two knights hold, a queen behind the capture.
        {"6k1/4n3/1n6/3r4/2N1P3/8/8/3Q2K1 w - - 0 1", text_square('c', '4'), text_square('d', '5'), 500},
    };
    for (const Case& c : cases) {
        set_up(NORMAL, c.fen);
        EXPECT_EQ(see(0, c.target, c.from), c.expected) << c.fen;
    }
}

// The move picker hands out the moves of a node in the order of pick_move over the full scores,
// with the same exchange values, although it works out the exchanges only as it needs them: with
// and without a hash move, for whole lists and for captures alone.
TEST(Search, PickerOrderIsThatOfTheFullScores) {
    struct Case {
        int variant;
        const char* fen;
        const char* holding;
    };
    const Case cases[] = {
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
        {NORMAL, "6k1/2q5/2b5/3r4/4P3/2N2B2/8/3R2K1 w - - 0 1", ""},
        {NORMAL, "rnbqkb1r/ppp1p1pp/8/3pPp2/8/2n5/PPPP1PPP/R1BQKBNR w KQkq f6 0 5", ""},
        {CRAZYHOUSE, "r2qkb1r/ppp2ppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQK2R w KQkq - 0 6", "[PN] [pb]"},
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.fen);
        if (c.holding[0]) {
            ASSERT_TRUE(set_holdings_text(c.holding, false, console_reporter())) << c.fen;
        }
        ply = 1;
        search_state.follow_pv = 0;
        for (GenMode mode : {ALL_MOVES, CAPTURES_ONLY}) {
            Move list[MOVE_LIST_SIZE];
            int count = gen_moves(list, mode);
            int captures = 0;
            for (int i = 0; i < count; i++) captures += list[i].captured != EMPTY;
            ASSERT_GE(captures, 2) << c.fen;
            for (int hash_index : {-1, 0, count - 1}) {
                int full[MOVE_LIST_SIZE], full_ex[MOVE_LIST_SIZE];
                order_moves(search_state, list, full, full_ex, count, hash_index);
                int scores[MOVE_LIST_SIZE], ex[MOVE_LIST_SIZE];
                MovePicker picker(list, scores, ex, count);
                order_moves(search_state, list, scores, ex, count, hash_index, picker.unscored());
                int handed = 0;
                for (int i; (i = picker.next()) >= 0; handed++) {
                    int expected = pick_move(full, count);
                    ASSERT_EQ(i, expected) << c.fen << " move " << handed << " hash " << hash_index;
                    EXPECT_EQ(ex[i], full_ex[i]) << c.fen << " move " << handed;
                }
                EXPECT_EQ(handed, count) << c.fen;
                EXPECT_EQ(pick_move(full, count), -1) << c.fen;
            }
        }
    }
    ply = 0;
}

// ---------------------------------------------------------------------------
// Draw rules
// ---------------------------------------------------------------------------

// Knights out and back twice: the start position stands a second time after four half-moves and a
// third time after eight.
TEST(Search, ThreefoldRepetitionAndFiftyMoves) {
    set_up(NORMAL, nullptr);
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 8; i++) {
        play(moves[i]);
        ply = 1;
        game_draw_check();
        ply = 0;
        EXPECT_EQ(game_result, i == 7 ? 5 : 0) << "after half-move " << i + 1;
    }
    // Within the search one earlier occurrence on the line is a draw.
    set_up(NORMAL, nullptr);
    play("g1f3");
    play("g8f6");
    play("f3g1");
    ply = 1;
    hash_history[game_length] = hash_key;
    Move m{};
    ASSERT_TRUE(parse_move("f6g8", m));
    make_move(&m, 0);
    hash_history[game_length + 1] = hash_key;
    EXPECT_EQ(is_repetition(), 0);  // the start position stood once, before the root
    unmake_move(&m, 0);
    ply = 0;
    play("f6g8");
    ply = 1;
    hash_history[game_length] = hash_key;
    Move line[4];
    const char* texts[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(parse_move(texts[i], line[i]));
        make_move(line, i);
        hash_history[game_length + ply - 1] = hash_key;
        EXPECT_EQ(is_repetition(), i == 3 ? 1 : 0) << "search ply " << ply;  // the root again
    }
    for (int i = 3; i >= 0; i--) unmake_move(line, i);
    ply = 0;
    // The fifty-move rule: 100 reversible half-moves are not yet a draw, 101 are.
    set_up(NORMAL, "4k3/8/8/8/8/8/8/R3K3 w - - 0 80");
    fifty = 99;
    play("a1a2");
    ply = 1;
    game_draw_check();
    EXPECT_EQ(game_result, 0);
    play("e8d8");
    ply = 1;
    game_draw_check();
    EXPECT_EQ(game_result, 4);
    ply = 0;
}

// ---------------------------------------------------------------------------
// The end of a game at the root
// ---------------------------------------------------------------------------

TEST(Search, RootResults) {
    struct Case {
        int variant, giveaway;
        const char* fen;
        int expected_result;
    };
    const Case cases[] = {
        {NORMAL, 0, "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 3},        // Black is mated
        {NORMAL, 0, "k7/8/1QK5/8/8/8/8/8 b - - 0 1", 1},         // stalemate
        {SUICIDE, 0, "8/8/8/8/8/p7/P7/8 w - - 0 1", 1},          // blocked, equal counts: draw
        {SUICIDE, 0, "7k/8/8/8/8/p7/P7/8 w - - 0 1", 3},         // blocked, White has fewer: White wins
        {SUICIDE, 0, "8/8/8/8/8/p7/P7/K7 b - - 0 1", 2},         // Black blocked with fewer: Black wins
        {SUICIDE, 1, "7k/8/8/8/8/p7/P7/8 w - - 0 1", 3},         // giveaway: no move wins
        {LOSERS, 0, "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2},        // losers: stalemated Black wins
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.fen, c.giveaway);
        Move best = think_fixed(3);
        EXPECT_EQ(best.target, 0) << c.fen;
        EXPECT_EQ(game_result, c.expected_result) << c.fen;
    }
}

// RecordingReporter: counts what a decision tells, and keeps its thinking lines as text.
struct RecordingReporter : Reporter {
    int lines = 0, root_lines = 0, phases = 0, budgets = 0, used = 0, proof_figures = 0, notes = 0, others = 0;
    std::string thinking_moves;
    void thinking(const ThinkingLine& l) override {
        lines++;
        thinking_moves += l.variation;
    }
    void root_move(int, int, long, uint32_t, const char*, RootMark) override { root_lines++; }
    void phase(int) override { phases++; }
    void book_move(const char*) override { others++; }
    void budget(int) override { budgets++; }
    void budget_extended(int, int, int) override { others++; }
    void used_time(int) override { used++; }
    void restarts(int, const char*) override { others++; }
    void mate_ahead(int, bool) override { others++; }
    void search_summary(const SearchSummary&) override { others++; }
    void proof_pool_failed(uint32_t) override { others++; }
    void forced_win(bool) override { others++; }
    void forced_reply() override { others++; }
    void proof_root_figures(const ProofFigures&, int, int, int) override { proof_figures++; }
    void proof_check_figures(const ProofFigures&) override { proof_figures++; }
    void prove_figures(const ProofFigures&, long, bool) override { proof_figures++; }
    void note(const char*) override { notes++; }
    void statistics(const SearchCounters&, int, int, int, int, uint32_t, uint32_t) override { others++; }
    void speed(const SearchCounters&) override { others++; }
    void counters(const SearchCounters&) override { others++; }
    void status(const SearchStatus&) override { others++; }
};

// Everything a decision tells goes to the reporter it is given: nothing reaches standard output,
// in normal chess (thinking lines) and in losers (the proof search and the check of the move).
TEST(Search, ADecisionTellsOnlyItsReporter) {
    struct Case {
        int variant;
        const char* fen;
        bool proof;  // the proof search runs
    };
    const Case cases[] = {
        {NORMAL, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", false},
        {LOSERS, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    };
    int saved_pool = pn_pool_nodes;
    pn_pool_nodes = 3 * PN_POOL_MARGIN;  // the proof searches end when their small pool is full
    for (const Case& c : cases) {
        set_up(c.variant, c.fen);
        book_line_moves = BOOK_MAX_LINE_MOVES;  // no book is asked
        max_depth = 5;
        fixed_time = 1000;
        search_mode.xboard = search_mode.pondering = search_mode.analyzing = 0;
        search_mode.show_thinking = 1;
        RecordingReporter told;
        testing::internal::CaptureStdout();
        Decision d = think(search_state, told);
        std::string printed = testing::internal::GetCapturedStdout();
        ply = 0;
        EXPECT_EQ(printed, "") << c.fen;
        EXPECT_EQ(d.source, FROM_SEARCH) << c.fen;
        EXPECT_EQ(d.depth, 5) << c.fen;
        EXPECT_GT(told.lines, 0) << c.fen;
        EXPECT_NE(told.thinking_moves, "") << c.fen;
        EXPECT_EQ(told.phases, 1) << c.fen;
        EXPECT_EQ(told.budgets, 1) << c.fen;
        EXPECT_EQ(told.used, 1) << c.fen;
        EXPECT_EQ(told.proof_figures > 0, c.proof) << c.fen;
    }
    pn_pool_nodes = saved_pool;
    max_depth = 40;
    fixed_time = 0;
}

// The search stays inside its per-ply arrays whatever the depth limit says.
TEST(Search, DeepLimitsStayInBounds) {
    set_up(CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 1");
    max_depth = 1000;
    fixed_time = 30;
    Move best = think(search_state, console_reporter()).move;
    ply = 0;
    EXPECT_NE(best.target, 0);
    max_depth = 40;
    fixed_time = 0;
}

}  // namespace
