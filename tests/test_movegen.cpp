// The generator's moves and their order in every variant, and the attack, check and legality tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "perft_suite.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// texts: the coordinate texts of the generated list, in order.
std::vector<std::string> texts(GenMode mode = ALL_MOVES) {
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, mode);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        char t[16];
        move_to_coord(moves[i], t);
        out.emplace_back(t);
    }
    return out;
}

std::string joined(const std::vector<std::string>& list) {
    std::string s;
    for (const auto& t : list) s += (s.empty() ? "" : " ") + t;
    return s;
}

int find(const std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == text) return static_cast<int>(i);
    return -1;
}

// The order is part of the hash-table and book formats: pieces by number (a1 .. h8 after a
// set-up), each piece's directions in a fixed order, pawns' pushes before captures.
TEST(Generation, StartPositionOrder) {
    perft_suite::set_up("normal", START, "-");
    EXPECT_EQ(joined(texts()),
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
              "h2h3 h2h4");
    EXPECT_TRUE(texts(CAPTURES_ONLY).empty());
}

struct ListCase {
    const char* variant_name;
    const char* fen;
    const char* holding;
    GenMode mode;         // what is asked for
    const char* expected; // the whole list
};

const ListCase LISTS[] = {
    // Quiet promotions come even in captures-only mode, except in losers; suicide adds the king.
    {"normal", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "-", CAPTURES_ONLY, "a7a8q a7a8r a7a8b a7a8n"},
    {"losers", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "-", CAPTURES_ONLY, ""},
    {"suicide", "8/P7/8/8/8/8/8/8 w - - 0 1", "-", ALL_MOVES, "a7a8q a7a8r a7a8b a7a8n a7a8k"},
    // Captures toward +13 before +11, then en passant.
    {"normal", "4k3/8/8/2ppPp2/8/8/8/4K3 w - d6 0 1", "-", CAPTURES_ONLY, "e5d6"},
    {"normal", "4k3/8/3p1p2/4P3/8/8/8/4K3 w - - 0 1", "-", CAPTURES_ONLY, "e5f6 e5d6"},
    {"suicide", "8/8/5p2/3pP3/8/8/8/8 w - d6 0 1", "-", ALL_MOVES, "e5f6 e5d6"},
    // Suicide: only captures when one exists, from any piece.
    {"suicide", "8/8/8/8/8/1p6/P7/R7 w - - 0 1", "-", ALL_MOVES, "a2b3"},
    // Castling: giveaway only, whatever attacks the squares; normal chess generates it under attack.
    {"suicide", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "-", ALL_MOVES,
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1d1 e1f1 e1d2 e1e2 e1f2 h1g1 h1f1 h1h2 h1h3 h1h4 "
     "h1h5 h1h6 h1h7 h1h8"},
    {"giveaway", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "-", ALL_MOVES,
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1 h1g1 h1f1 h1h2 "
     "h1h3 h1h4 h1h5 h1h6 h1h7 h1h8"},
    // Drops: square by square from a1; on one square pawn, knight, bishop, rook, queen.
    {"bughouse", "8/8/8/8/k7/8/8/K7 w - - 0 1", "[NQ] []", ALL_MOVES, nullptr},
    {"crazyhouse", "k7/8/8/8/8/8/8/K7 w - - 0 1", "[P] []", CAPTURES_ONLY, ""},
};

TEST(Generation, ListsAndOrderByVariant) {
    for (const ListCase& c : LISTS) {
        ASSERT_TRUE(perft_suite::set_up(c.variant_name, c.fen, c.holding)) << c.fen;
        std::vector<std::string> list = texts(c.mode);
        if (c.expected) {
            EXPECT_EQ(joined(list), c.expected) << c.variant_name << " " << c.fen;
        }
    }
    // Knight then queen drop on each square, d4 before e4.
    perft_suite::set_up("bughouse", "8/8/8/8/k7/8/8/K7 w - - 0 1", "[NQ] []");
    std::vector<std::string> list = texts();
    int nd4 = find(list, "N@d4"), qd4 = find(list, "Q@d4"), ne4 = find(list, "N@e4"), qe4 = find(list, "Q@e4");
    EXPECT_TRUE(nd4 >= 0 && nd4 + 1 == qd4 && qd4 + 1 == ne4 && ne4 + 1 == qe4) << joined(list);
    EXPECT_EQ(find(list, "N@a4"), -1);  // occupied
}

// Suicide's own capture rule decides its list, whatever the mode; a capture written is reported.
TEST(Generation, SuicideReportsItsCaptureRule) {
    struct Case {
        const char* variant_name;
        const char* fen;
        GenMode mode;
        const char* expected;
        int capture;  // capture_found after the call
    };
    const Case CASES[] = {
        {"suicide", "8/8/8/8/8/1p6/P7/R7 w - - 0 1", ALL_MOVES, "a2b3", 1},
        {"suicide", "8/8/8/8/8/1p6/P7/R7 w - - 0 1", CAPTURES_ONLY, "a2b3", 1},
        {"suicide", "8/P7/8/8/8/8/8/8 w - - 0 1", CAPTURES_ONLY, "a7a8q a7a8r a7a8b a7a8n a7a8k", 0},
        {"giveaway", "8/8/8/8/8/1p6/P7/R7 w - - 0 1", ALL_MOVES, "a2b3", 1},
        {"normal", "4k3/8/8/8/8/1p6/P7/R3K3 w - - 0 1", CAPTURES_ONLY, "a2b3", 1},
        {"normal", "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", CAPTURES_ONLY, "", 0},
    };
    for (const Case& c : CASES) {
        ASSERT_TRUE(perft_suite::set_up(c.variant_name, c.fen, "-")) << c.fen;
        EXPECT_EQ(joined(texts(c.mode)), c.expected) << c.variant_name << " " << c.fen;
        EXPECT_EQ(capture_found, c.capture) << c.variant_name << " " << c.fen;
    }
}

TEST(Generation, PawnDropsAvoidTheLastRanks) {
    perft_suite::set_up("crazyhouse", "k7/8/8/8/8/8/8/K7 w - - 0 1", "[P] []");
    std::vector<std::string> list = texts();
    int drops = 0;
    for (const auto& t : list)
        if (t[1] == '@') {
            drops++;
            EXPECT_TRUE(t[3] >= '2' && t[3] <= '7') << t;
        }
    EXPECT_EQ(drops, 48);
}

// A capture of the king (the last move was illegal) is never written and is reported.
TEST(Generation, KingCaptureIsReportedNotWritten) {
    perft_suite::set_up("normal", "3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "-");
    std::vector<std::string> list = texts();
    EXPECT_EQ(king_capture, 1);
    for (const auto& t : list) EXPECT_NE(t.substr(2, 2), "d8") << t;
    perft_suite::set_up("suicide", "3k4/4P3/8/8/8/8/8/8 w - - 0 1", "-");
    list = texts();
    EXPECT_EQ(king_capture, 0);
    EXPECT_EQ(joined(list), "e7d8q e7d8r e7d8b e7d8n e7d8k");
}

// Attack tests on hand-made positions.
TEST(Attacks, CountsAndFrame) {
    perft_suite::set_up("normal", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "-");
    EXPECT_EQ(is_attacked(0, 1), 0);
    EXPECT_EQ(is_attacked(1, 0), 0);
    EXPECT_EQ(count_attackers(0, 1), 0);
    EXPECT_EQ(count_attackers(143, 0), 0);
    // King above d4 and a rook below: the king contact ends the orthogonal scan.
    perft_suite::set_up("normal", "4k3/8/8/3K4/8/8/8/3R4 w - - 0 1", "-");
    int d4 = text_square('d', '4');
    EXPECT_EQ(count_attackers(d4, 1), 1);
    EXPECT_EQ(is_attacked_no_king(d4, 1), 1);  // the rook
    // Two knights and a bishop.
    perft_suite::set_up("normal", "4k3/8/8/8/8/1N6/2N5/4K1B1 w - - 0 1", "-");
    EXPECT_EQ(count_attackers(d4, 1), 3);
    int d3 = text_square('d', '3');
    // Only the king attacks: is_attacked sees it, is_attacked_no_king does not.
    perft_suite::set_up("normal", "4k3/8/8/8/8/8/3K4/8 w - - 0 1", "-");
    EXPECT_EQ(is_attacked(d3, 1), 1);
    EXPECT_EQ(is_attacked_no_king(d3, 1), 0);
    // Pawns attack forward only.
    perft_suite::set_up("normal", "4k3/8/8/8/8/8/2P5/4K3 w - - 0 1", "-");
    EXPECT_EQ(is_attacked(d3, 1), 1);
    EXPECT_EQ(is_attacked(text_square('d', '1'), 1), 1);  // the king on e1
    EXPECT_EQ(is_attacked(text_square('b', '1'), 1), 0);
}

// legal: plays one generated move given by its text and reports check_legal (and gives_check).
struct Verdict {
    bool found, legal, check;
};

Verdict try_text(const char* text) {
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES), checked = in_check();
    for (int i = 0; i < count; i++) {
        char t[16];
        move_to_coord(moves[i], t);
        if (text != std::string(t)) continue;
        make_move(moves, i);
        Verdict v{true, check_legal(moves, i, checked) != 0, gives_check(moves, i) != 0};
        unmake_move(moves, i);
        return v;
    }
    return Verdict{false, false, false};
}

struct LegalCase {
    const char* variant_name;
    const char* fen;
    const char* holding;
    const char* move;
    bool legal, check;
};

const LegalCase LEGALITY[] = {
    // Castling out of, through and into check; b1 attacked does not matter.
    {"normal", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "-", "e1g1", true, false},
    {"normal", "4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "-", "e1g1", false, false},
    {"normal", "4k3/5r2/8/8/8/8/8/R3K2R w KQ - 0 1", "-", "e1g1", false, false},
    {"normal", "4k3/6r1/8/8/8/8/8/R3K2R w KQ - 0 1", "-", "e1g1", false, false},
    {"normal", "4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", "-", "e1c1", true, false},
    {"normal", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "-", "e1g1", true, true},  // the rook checks on f1
    // Pins along a file: the knight may not leave, unless a friend stands between.
    {"normal", "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "-", "e2c3", false, false},
    {"normal", "4r1k1/8/8/8/4P3/8/4N3/4K3 w - - 0 1", "-", "e2c3", true, false},
    {"normal", "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "-", "e2e5", true, false},
    {"normal", "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "-", "e2d2", false, false},
    // Pins along a diagonal: only a move along it stays legal.
    {"normal", "6k1/8/8/b7/8/8/3R4/4K3 w - - 0 1", "-", "d2d3", false, false},
    {"normal", "6k1/8/8/b7/8/8/3B4/4K3 w - - 0 1", "-", "d2c3", true, false},
    {"normal", "6k1/8/8/b7/8/8/3B4/4K3 w - - 0 1", "-", "d2e3", false, false},
    {"normal", "6k1/8/8/b7/8/8/3Q4/4K3 w - - 0 1", "-", "d2a5", true, false},
    {"normal", "6k1/8/8/b7/8/8/3Q4/4K3 w - - 0 1", "-", "d2d5", false, false},
    {"normal", "6k1/8/8/b7/8/8/3P4/4K3 w - - 0 1", "-", "d2d3", false, false},
    // En passant lifts a second pawn: rank and diagonal exposures, and a discovered check.
    {"normal", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "-", "b5c6", false, false},
    {"normal", "8/3b4/8/1pP5/K7/8/8/4k3 w - b6 0 1", "-", "c5b6", false, false},
    {"normal", "8/8/8/KpP4k/8/8/8/8 w - b6 0 1", "-", "c5b6", true, false},
    {"normal", "8/8/8/k1pP3R/8/8/8/4K3 w - c6 0 1", "-", "d5c6", true, true},
    {"normal", "8/k7/8/2pP4/8/4B3/8/4K3 w - c6 0 1", "-", "d5c6", true, true},  // through c5 only
    {"normal", "8/8/8/q2pP2K/8/8/8/4k3 w - d6 0 1", "-", "e5d6", false, false},
    // Drops: accepted without a scan unless in check; in check only when they block.
    {"crazyhouse", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "[N] []", "N@c1", true, false},
    {"crazyhouse", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "[N] []", "N@c3", false, false},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[N] []", "N@d6", true, true},
    // Suicide: every move legal, never check.
    {"suicide", "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1", "-", "e8e7", true, false},
    {"suicide", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "-", "a1a8", true, false},
};

TEST(Attacks, LegalityAndCheckTable) {
    for (const LegalCase& c : LEGALITY) {
        ASSERT_TRUE(perft_suite::set_up(c.variant_name, c.fen, c.holding)) << c.fen;
        Verdict v = try_text(c.move);
        ASSERT_TRUE(v.found) << c.fen << " " << c.move;
        EXPECT_EQ(v.legal, c.legal) << c.fen << " " << c.move;
        if (v.legal) {
            EXPECT_EQ(v.check, c.check) << c.fen << " " << c.move;
        }
    }
}

// On the reference trees the line shortcut of check_legal agrees with the full test, and
// gives_check agrees with in_check after every legal move.
void cross_check(int depth, const std::string& where) {
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES), checked = in_check();
    for (int i = 0; i < count; i++) {
        make_move(moves, i);
        int legal = check_legal(moves, i, checked);
        EXPECT_EQ(legal, check_legal(moves, i, 1)) << where << " move " << i;
        if (legal) {
            EXPECT_EQ(gives_check(moves, i), in_check()) << where << " move " << i;
            if (depth > 1) cross_check(depth - 1, where);
        }
        unmake_move(moves, i);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(Attacks, ShortcutsMatchFullTests) {
    for (const char* name : perft_suite::VARIANT_NAMES) {
        if (std::string(name) == "suicide" || std::string(name) == "giveaway" || std::string(name) == "antichess") continue;
        perft_suite::Suite suite = perft_suite::load(name);
        ASSERT_FALSE(suite.cases.empty()) << name;
        for (const auto& c : suite.cases) {
            ASSERT_TRUE(perft_suite::set_up(name, c.fen, c.holding));
            cross_check(perft_suite::LEAF_CAP == UINT64_MAX ? 3 : 2, std::string(name) + " " + c.fen);
            if (HasFailure()) return;
        }
    }
}

TEST(Attacks, SuicideHasNoCheck) {
    perft_suite::set_up("suicide", "4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1", "-");
    EXPECT_EQ(in_check(), 0);
    EXPECT_EQ(is_attacked(E8, 1), 1);  // the attack test itself still answers
}

}  // namespace
