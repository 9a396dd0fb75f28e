// The proof-number search: leaf values and numbers, expansion limits, the pool, the table stores,
// "prove" on the forced wins, its input, and the proof search in play.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../board/board.h"
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../front/front.h"
#include "../search/search.h"
#include "e2e.h"
#include "engine_setup.h"
#include "forced_wins.h"

namespace {

ProofSearch proof_search;  // the tests' own proof search


// ---------------------------------------------------------------------------
// In-process helpers
// ---------------------------------------------------------------------------

// set_up: a fresh engine state on a position of a variant, the side to move as the attacker, and
// an open pool of `pool` records whose root is evaluated and numbered.
PNNode& set_up(int which_variant, const char* fen, int giveaway = 0, int pool = PN_DEFAULT_POOL) {
    EXPECT_TRUE(engine_setup::fresh_game(which_variant, fen, giveaway)) << fen;
    ply = 1;
    compute_phase();
    pn_pool_nodes = pool;
    EXPECT_TRUE(pn_pool_open(proof_search, ProofIO{nullptr, 0, tt_store_decided}, console_reporter()));
    proof_search.root_side = !white_to_move;
    PNNode& root = proof_search.pool[pn_new_root(proof_search)];
    pn_evaluate(proof_search, root);
    pn_set_numbers(proof_search, root);
    return root;
}

// grow_tree: cycles from the root until it is decided or `limit` cycles ran; the cycles run.
int grow_tree(const PNNode& root, int limit) {
    int cycles = 0;
    while (root.proof != 0 && root.disproof != 0 && pn_pool_has_room(proof_search) && cycles < limit) {
        pn_path_start(proof_search, 0);
        uint32_t leaf = pn_select(proof_search);
        int grew = pn_expand(proof_search, leaf);
        pn_update(proof_search);
        cycles++;
        if (!grew) break;
    }
    return cycles;
}

int legal_move_count() {
    Move list[MOVE_LIST_SIZE];
    int count = gen_search_moves(list, in_check());
    return variant == SUICIDE ? count : count_legal(list, count, in_check());
}

// ---------------------------------------------------------------------------
// The core
// ---------------------------------------------------------------------------

// Leaf values by the rules of each variant, seen from the attacker (the side to move here), and
// the numbers they start with.
TEST(ProofCore, LeafValuesAndNumbers) {
    struct Case {
        int variant, giveaway;
        const char* fen;
        int value, proof, disproof;
    };
    const Case cases[] = {
        // Normal chess: ten legal moves give an attacker's node 1 and 10; mate decides.
        {NORMAL, 0, "k7/8/8/8/4K3/8/P7/8 w - - 0 1", PN_UNKNOWN, 1, 10},
        {NORMAL, 0, "k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1", PN_FALSE, PN_INFINITY, 0},
        // Stalemate is no decision yet: numbers 1 and 1 until an expansion finds no move.
        {NORMAL, 0, "k7/8/1Q6/8/8/8/8/7K b - - 0 1", PN_UNKNOWN, 1, 1},
        // Suicide: a side without pieces has won; a count of moves needs no legality test.
        {SUICIDE, 0, "8/8/8/8/8/8/8/4K3 b - - 0 1", PN_TRUE, 0, PN_INFINITY},
        {SUICIDE, 0, "8/8/8/8/8/8/8/4k3 b - - 0 1", PN_FALSE, PN_INFINITY, 0},
        {SUICIDE, 0, "8/8/8/8/8/8/P7/4k3 b - - 0 1", PN_UNKNOWN, 1, 5},
        // Losers: a side with only its king has won; so has a mated side.
        {LOSERS, 0, "4k3/8/8/8/8/8/P7/4K3 b - - 0 1", PN_TRUE, 0, PN_INFINITY},
        {LOSERS, 0, "4k3/p7/8/8/8/8/8/4K3 b - - 0 1", PN_FALSE, PN_INFINITY, 0},
        {LOSERS, 0, "k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1", PN_TRUE, 0, PN_INFINITY},
    };
    for (const Case& c : cases) {
        PNNode& root = set_up(c.variant, c.fen, c.giveaway);
        EXPECT_EQ(root.value, c.value) << c.fen;
        EXPECT_EQ(root.proof, c.proof) << c.fen;
        EXPECT_EQ(root.disproof, c.disproof) << c.fen;
        pn_pool_close(proof_search);
    }
}

// Deeper leaves start with larger numbers; repeated and over-deep leaves get the draw numbers.
TEST(ProofCore, PlyRepetitionAndHorizon) {
    PNNode& root = set_up(NORMAL, "k7/8/8/8/4K3/8/P7/8 w - - 0 1");
    ply = 100;
    pn_set_numbers(proof_search, root);
    EXPECT_EQ(root.proof, 3);
    EXPECT_EQ(root.disproof, 12);
    ply = PN_MAX_PLY + 1;
    pn_set_numbers(proof_search, root);
    EXPECT_EQ(root.proof, PN_DRAW_NUMBER);
    EXPECT_EQ(root.disproof, PN_DRAW_NUMBER);
    EXPECT_EQ(pn_expand(proof_search, 0), 0);  // nothing grows beyond the horizon
    EXPECT_FALSE(root.expanded);
    // The same position after a king's walk there and back is a repetition.
    ply = 1;
    fifty = 8;
    hash_history[game_length + 2] = hash_key;
    ply = 5;
    pn_set_numbers(proof_search, root);
    EXPECT_EQ(root.proof, PN_DRAW_NUMBER);
    pn_pool_close(proof_search);
}

// Expansion: a side without a legal move wins in suicide (by its piece count) and giveaway and
// losers, and is drawn or mated elsewhere; the numbers follow.
TEST(ProofCore, NoMoveAtExpansion) {
    struct Case {
        int variant, giveaway;
        const char* fen;
        int value, numbers;  // numbers: the proof number (the disproof is its counterpart)
    };
    const Case cases[] = {
        {NORMAL, 0, "k7/8/1Q6/8/8/8/8/7K b - - 0 1", PN_DRAW, PN_DRAW_NUMBER},
        {SUICIDE, 1, "8/8/8/8/p7/P7/8/8 b - - 0 1", PN_TRUE, 0},         // giveaway: no move wins
        {SUICIDE, 0, "8/8/8/8/p7/P7/8/8 b - - 0 1", PN_DRAW, PN_DRAW_NUMBER},  // equal counts draw
        {SUICIDE, 0, "8/8/8/8/p7/P7/8/7B b - - 0 1", PN_TRUE, 0},        // fewer pieces win
        {LOSERS, 0, "k7/p7/P7/8/8/8/8/KR6 b - - 0 1", PN_TRUE, 0},        // stalemated: a win
    };
    for (const Case& c : cases) {
        PNNode& root = set_up(c.variant, c.fen, c.giveaway);
        EXPECT_EQ(pn_expand(proof_search, 0), 1) << c.fen;
        pn_set_numbers(proof_search, root);
        EXPECT_FALSE(root.expanded) << c.fen;
        EXPECT_EQ(root.value, c.value) << c.fen;
        EXPECT_EQ(root.proof, c.numbers) << c.fen;
        EXPECT_EQ(pn_expand(proof_search, 0), 0) << c.fen;  // a final value does not grow again
        pn_pool_close(proof_search);
    }
}

// A drop position with more than 255 legal moves keeps every child, and packed moves of drops,
// promotions, castling and en passant come back whole.
TEST(ProofCore, EveryChildOfABigNodeIsKept) {
    PNNode& root = set_up(CRAZYHOUSE, "4k3/8/8/3pP3/8/8/1p6/R3K2R w KQ d6 0 1");
    set_holdings_text("[QRBNP] [qrbnp]", false, console_reporter());
    compute_hash();
    int legal = legal_move_count();
    ASSERT_GT(legal, 255);
    ASSERT_EQ(pn_expand(proof_search, 0), 1);
    EXPECT_EQ(root.child_count, legal);
    bool castles = false, en_passant = false;
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, ALL_MOVES);
    for (int i = 0; i < count; i++) {
        Move back = pn_unpack_move(pn_pack_move(list[i]));
        EXPECT_EQ(std::memcmp(&back, &list[i], sizeof back), 0) << i;
        castles |= list[i].castled != 0;
        en_passant |= list[i].ep != 0;
    }
    EXPECT_TRUE(castles && en_passant);
    pn_pool_close(proof_search);
}

// However small the pool, no record is handed out past its end: expansion refuses, and the
// drivers' margin stops the cycles.
TEST(ProofCore, PoolNeverOverflows) {
    for (int records : {0, 1, 30, PN_POOL_MARGIN, PN_POOL_MARGIN + 40, PN_POOL_MARGIN + 5000}) {
        PNNode& root = set_up(CRAZYHOUSE, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                              0, records);
        set_holdings_text("[QN] [p]", false, console_reporter());
        grow_tree(root, 1000000);
        EXPECT_LE(proof_search.used, proof_search.capacity) << records;
        EXPECT_EQ(pn_alloc(proof_search, proof_search.capacity - proof_search.used + 1), PN_NO_NODE);
        // A direct expansion into a pool without room for the moves leaves the leaf as it was.
        pn_path_start(proof_search, 0);
        uint32_t leaf = pn_select(proof_search);
        if (!proof_search.pool[leaf].expanded && proof_search.capacity - proof_search.used < 40) {
            EXPECT_EQ(pn_expand(proof_search, leaf), 0);
        }
        pn_update(proof_search);
        EXPECT_TRUE(board_is_ok());
        pn_pool_close(proof_search);
    }
}

// Decided nodes reach the transposition table as results for the side to move there: a proven
// attacker's node as a won lower bound, a proven defender's node as a lost upper bound.
TEST(ProofCore, DecidedNodesAreStoredForTheSideToMove) {
    // Black mates in two, beginning with a rook's check.
    PNNode& root = set_up(NORMAL, "4r1k1/1p1b2p1/1np1rp2/p2p1p2/P2P1Pp1/1PP5/6QP/2qB1K1R b - - 0 32");
    grow_tree(root, 100000);
    ASSERT_EQ(root.proof, 0);
    int score = 0, move = 0, threat = 0, null_ok = 0;
    EXPECT_EQ(tt_probe(&score, -MATE, MATE, &move, &threat, &null_ok, 60), BOUND_LOWER);
    EXPECT_EQ(score, MATE_BOUND);
    // After the first move of the proof the defender is to move and lost.
    uint32_t first = root.children;
    while (proof_search.pool[first].proof != 0) first++;
    Move m = pn_unpack_move(proof_search.pool[first].move);
    ASSERT_TRUE(proof_search.pool[first].expanded);
    make_move(&m, 0);
    EXPECT_EQ(tt_probe(&score, -MATE, MATE, &move, &threat, &null_ok, 60), BOUND_UPPER);
    EXPECT_EQ(score, -MATE_BOUND);
    unmake_move(&m, 0);
    pn_pool_close(proof_search);
}

// ---------------------------------------------------------------------------
// The search at the engine's turn, in process
// ---------------------------------------------------------------------------

// A lost position: every legal root move is refuted and marked, and the proposal is the first of
// them (each has the ratio 0); a won one: the winning move is forced.
TEST(ProofRoot, LostAndWonRoots) {
    int root_refuted[MOVE_LIST_SIZE] = {};
    set_up(SUICIDE, "rnb5/p3n3/2p1k1p1/7p/1P6/7P/8/1N4r1 b - - 0 1", 1);
    pn_pool_close(proof_search);
    pn_time = 100000;
    RootVerdict verdict = pn_root_search(ProofIO{nullptr, 0, tt_store_decided}, console_reporter(), root_refuted);
    EXPECT_EQ(verdict.all_lose, true);
    EXPECT_EQ(verdict.forced, false);
    Move list[MOVE_LIST_SIZE];
    int count = gen_search_moves(list, 0), first = -1;
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(root_refuted[i], 1) << i;
        if (first < 0) first = i;
    }
    ASSERT_GE(first, 0);
    EXPECT_TRUE(same_move(verdict.move, list[first]));
    EXPECT_TRUE(board_is_ok());
    // The winning side of the same line: the move that wins at once.
    set_up(SUICIDE, "rnb5/p3n3/2p1k1p1/7p/1P6/2N4P/8/6r1 w - - 0 1", 1);
    pn_pool_close(proof_search);
    verdict = pn_root_search(ProofIO{nullptr, 0, tt_store_decided}, console_reporter(), root_refuted);
    EXPECT_EQ(verdict.forced, true);
    char text[16];
    move_to_coord(verdict.move, text);
    EXPECT_STREQ(text, "c3b1");
    EXPECT_EQ(verdict.all_lose, false);
}

// ---------------------------------------------------------------------------
// "prove" through the engine's commands
// ---------------------------------------------------------------------------

using forced_wins::WinLine;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// word_after: the first word after `label` in text, "" when the label is missing.
std::string word_after(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    if (at == std::string::npos) return "";
    std::istringstream in(text.substr(at + label.size()));
    std::string word;
    in >> word;
    return word;
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
// The instrumented engine, and the one that checks the whole position after every move, are
// several (up to a dozen) times slower; four of them share a machine that may have two cores.
constexpr const char* PROVE_SECONDS = "60";
#else
constexpr const char* PROVE_SECONDS = "10";
#endif
constexpr int PARALLEL_ENGINES = 4;

// set_up_text: the console lines that set up a forced-win line, the engine held back.
std::string set_up_text(const WinLine& row) {
    std::string input = "d\nforce\nvariant " + row.variant + "\nsetboard " + row.fen + "\n";
    if (row.holding != "-") input += "holding " + row.holding + "\n";
    return input;
}

// Every forced win of the file is proven with a winning first move; after that move the side to
// move has lost (or the game is over and nothing is printed).
TEST(Prove, EveryForcedWin) {
    int lines_read = 0;
    std::vector<WinLine> rows = forced_wins::read(lines_read);
    ASSERT_GE(lines_read, 64);
    std::vector<std::string> failures;
    for (size_t batch = 0; batch < rows.size(); batch += PARALLEL_ENGINES) {
        std::vector<std::unique_ptr<e2e::Engine>> engines;
        size_t end = std::min(rows.size(), batch + PARALLEL_ENGINES);
        for (size_t i = batch; i < end; i++) {
            auto engine = std::make_unique<e2e::Engine>();
            engine->send(set_up_text(rows[i]) + "prove\n" + PROVE_SECONDS + "\nping 1\n");
            engines.push_back(std::move(engine));
        }
        for (size_t i = batch; i < end; i++) {
            e2e::Engine& engine = *engines[i - batch];
            const WinLine& row = rows[i];
            engine.wait_for("pong 1", 200);
            std::string out = engine.output;
            std::string first = word_after(out, "PV: ");
            if (!contains(out, "This position is WON.\n") || !forced_wins::is_solution(row, first)) {
                failures.push_back(row.variant + " " + row.fen + ": PV starts '" + first + "'");
                continue;
            }
            // The defender's turn, in the variants the proof search plays.
            if (row.variant == "normal" || row.variant == "crazyhouse") continue;
            engine.send(first + "\nprove\n" + PROVE_SECONDS + "\nping 2\n");
            engine.wait_for("pong 2", 200);
            std::string after = engine.output.substr(out.size());
            if (contains(after, "Illegal move") || contains(after, "This position is WON") ||
                contains(after, "This position is UNKNOWN"))
                failures.push_back(row.variant + " " + row.fen + " after " + first + ": not lost");
        }
        for (auto& engine : engines) {
            engine->send("quit");
            engine->finish(20);
        }
    }
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows.size() << " lines failed:\n" << all;
}

// Openings of suicide that Black wins by force are proven within the default pool.
TEST(Prove, SuicideOpeningsBlackWins) {
    for (const char* first : {"e2e4", "d2d4", "d2d3"}) {
        std::string out = e2e::run(std::string("d\nvariant suicide\nforce\n") + first + "\nprove\n" + PROVE_SECONDS +
                                   "\nquit\n");
        EXPECT_TRUE(contains(out, "This position is WON.\nPV: ")) << first << "\n" << out;
    }
}

// The time line: anything but a positive number is refused without a search; a huge number is
// capped and searched.
TEST(Prove, TimeLineIsChecked) {
    const char* const refused[] = {"", "abc", "0", "-5", "3x", "nan"};
    for (const char* line : refused) {
        std::string out = e2e::run(std::string("d\nforce\nprove\n") + line + "\nquit\n");
        EXPECT_TRUE(contains(out, "Not a positive number of seconds")) << "'" << line << "'";
        EXPECT_FALSE(contains(out, "P: ")) << "'" << line << "'";
    }
    std::string out = e2e::run("d\nforce\nsetboard 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1\nprove\n1e300\nquit\n");
    EXPECT_TRUE(contains(out, "The time is limited to 1000000 seconds."));
    EXPECT_TRUE(contains(out, "This position is WON.\nPV: a2a1 \n"));
    out = e2e::run("d\nforce\nsetboard 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1\nprove\n 0.5 \nquit\n");
    EXPECT_TRUE(contains(out, "This position is WON."));
}

// Under an interface with thinking shown, a proven win is kibitzed once per game; a position that
// is already won for the side to move prints the result; one already lost says so.
TEST(Prove, AnnouncementsAndFinishedGames) {
    std::string mate = "force\nsetboard 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1\nprove\n5\n";
    std::string out = e2e::run("xboard\nprotover 2\npost\n" + mate + mate + "new\n" + mate + "quit\n");
    size_t first = out.find("tellics kibitz Forced win in 1 moves.");
    ASSERT_NE(first, std::string::npos) << out;
    size_t second = out.find("tellics kibitz Forced win in 1 moves.", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(out.find("tellics set 1", first), std::string::npos);  // "new" came in between
    EXPECT_LT(out.find("tellics set 1", first), second);
    EXPECT_TRUE(contains(out, "tellics whisper proof 0, disproof 100000000,"));
    // Suicide: White has no pieces left and has won; Black, to move, has lost.
    out = e2e::run("d\nvariant suicide\nforce\nsetboard 4k3/8/8/8/8/8/8/8 w - - 0 1\nprove\n5\nquit\n");
    EXPECT_TRUE(contains(out, "This position is WON.\nPV: \n1-0 {White mates}\n")) << out;
}

// A position that the rules have already decided against the side to move is lost, at the console
// and under an interface alike: no side without pieces in suicide, a bare king of the opponent in losers.
TEST(Prove, PositionsAlreadyLostSaySo) {
    struct Case {
        const char* variant;
        const char* fen;
    };
    const Case cases[] = {
        {"suicide", "4k3/8/8/8/8/8/8/8 b - - 0 1"},
        {"giveaway", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"losers", "4k3/p7/8/8/8/8/8/4K3 b - - 0 1"},
        {"losers", "3K4/1k6/8/p7/8/8/8/8 b - - 0 57"},
    };
    for (const Case& c : cases)
        for (const char* mode : {"d\n", "xboard\nprotover 2\npost\n"}) {
            std::string out = e2e::run(std::string(mode) + "variant " + c.variant + "\nforce\nsetboard " + c.fen +
                                       "\nprove\n5\nping 3\nquit\n");
            EXPECT_TRUE(contains(out, "Max time to search (s):\nThis position is LOST.\n")) << c.variant << " " << c.fen << out;
            EXPECT_FALSE(contains(out, "This position is WON")) << c.variant << " " << c.fen;
            EXPECT_TRUE(contains(out, "pong 3")) << c.variant << " " << c.fen;
        }
}

// ---------------------------------------------------------------------------
// The proof search in play
// ---------------------------------------------------------------------------

// In suicide and losers a forced win is announced once and played through to the end. Depth and
// pool decide every move (the proof search ends once it has proven the win or the loss); the time
// per move only bounds them, far beyond what a slow build on a busy machine needs.
TEST(ProofInPlay, ForcedWinsArePlayedOut) {
    struct Case {
        const char* variant;
        const char* fen;
        const char* result;
    };
    const Case cases[] = {
        {"suicide", "1n6/5p2/6pB/8/8/P5PP/2P1P3/4KBNR b - - 0 17", "0-1 {Black Mates}"},
        {"giveaway", "1nbqk3/1pppp3/r7/p5p1/8/N5K1/PbP5/R7 w - - 0 16", "1-0 {White Mates}"},
        {"losers", "r4bnr/p1pp2k1/1p1p3p/8/1q1P4/4P3/4K2P/8 w - - 0 20", "1-0 {White Mates}"},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("d\nvariant ") + c.variant + "\nsetboard " + c.fen +
                                   "\nst 30\nsd 4\nauto\n", nullptr, 600);
        size_t kibitz = out.find("tellics kibitz Forced win!");
        ASSERT_NE(kibitz, std::string::npos) << c.variant;
        EXPECT_EQ(out.find("tellics kibitz Forced win!", kibitz + 1), std::string::npos) << c.variant;
        EXPECT_TRUE(contains(out, c.result)) << c.variant << "\n" << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    }
}

// A losers position where every capture but one loses by force: the reply is forced. The proof
// search shows it before its pool is full, and the time per move (a third of it for the proof search)
// is far more than the pool needs in the slowest build on a busy machine, so that the pool, not the
// clock, decides how far the search gets.
TEST(ProofInPlay, ForcedReply) {
    e2e::Engine engine;
    engine.send("xboard\nprotover 2\nvariant losers\nforce\ng1h3\nd7d6\nh3g1\ng8f6\ne2e4\nf6e4\nb1a3\ne4d2\npost\nst 600\ngo");
    ASSERT_TRUE(engine.wait_for("\nmove ", 300));
    engine.wait_for("\n", 5);
    EXPECT_TRUE(contains(engine.output, "tellics whisper Forced reply\n"));
    EXPECT_TRUE(contains(engine.output, "move d1d2\n"));
    engine.send("quit");
    engine.finish();
}

// Root moves that the proof search refuted lose at a distance nobody knows: an interface reads them
// as the largest loss short of a mate, -99999, never as mated in some number of moves (the bound
// of an unknown distance came out as -100250, "mated in 250", which interfaces show as -1002.50).
// After 1.e3 e5 2.Ba6 Nxa6 3.b4 Nxb4 4.Qf3 both of Black's captures lose; the proof search ends
// as soon as it has shown that, so the time per move is only a bound that slow builds need.
TEST(ProofInPlay, RefutedMovesArePostedAsLosses) {
    e2e::Engine engine;
    engine.send("xboard\nprotover 2\nvariant suicide\nforce\ne2e3\ne7e5\nf1a6\nb8a6\nb2b4\na6b4\nd1f3\npost\nst 90\nsd 3\ngo");
    ASSERT_TRUE(engine.wait_for("\nmove ", 120));
    engine.wait_for("\n", 5);
    engine.send("quit");
    engine.finish();
    ASSERT_TRUE(contains(engine.output, ", 2 losers, ")) << engine.output;
    bool refuted_line = false;
    for (const std::string& line : e2e::lines_of(engine.output)) {
        std::istringstream in(line);
        int depth = 0;
        long score = 0, centis = 0, nodes = 0;
        if (!(in >> depth >> score >> centis >> nodes) || depth < 1) continue;
        EXPECT_LT(std::labs(score), 100000 + 150) << line;  // no mate deeper than a search can see
        refuted_line |= score == -99999 && contains(line, " ??");
    }
    EXPECT_TRUE(refuted_line) << engine.output;
}

// A move that the check after the search refutes is excluded and the position searched again. The
// depth is fixed and the time generous, so that a slow build chooses (and refutes) the same move:
// at five plies the search likes 2.e4, after which Black wins by force.
TEST(ProofInPlay, RefutedMoveIsSearchedAgain) {
    e2e::Engine engine;
    engine.send("xboard\nprotover 2\nvariant suicide\nforce\nd2d3\ng8f6\npost\nst 100\nsd 5\ngo");
    ASSERT_TRUE(engine.wait_for("\nmove ", 60));
    engine.wait_for("\n", 5);
    size_t refuted = engine.output.find("\nP: 0 D: 100000000 ");
    ASSERT_NE(refuted, std::string::npos) << engine.output;
    EXPECT_NE(engine.output.find("restart(s), ended up with ", refuted), std::string::npos);
    EXPECT_EQ(engine.output.find("move e2e4"), std::string::npos);
    // The speed is that of the search that counted the nodes, in the whisper and the statistics alike.
    EXPECT_EQ(word_after(engine.output, " nps: "), word_after(engine.output, "\nNPS: "));
    engine.send("quit");
    engine.finish();
}

}  // namespace
