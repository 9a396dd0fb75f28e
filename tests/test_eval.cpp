// The evaluations of every variant and the evaluation cache: terms on small positions, colour
// symmetry, odd positions, and the cache's keys, slots and messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include "../front/front.h"

#include "board/board.h"
#include "eval/eval.h"

namespace {

// A position to evaluate: variant, FEN, the two hands, and the side the engine plays.
struct Case {
    int variant;
    const char* fen;
    const char* white_hand = "";
    const char* black_hand = "";
    int computer_side = 0;
};

void prepare_once() {
    static bool done = false;
    if (done) return;
    done = true;
    init_zobrist();
    build_tropism_tables();
    ASSERT_TRUE(allocate_eval_cache(DEFAULT_ECACHE_SIZE, console_reporter()));
}

// set_up: the position of a row with the evaluation switches at their defaults and an empty
// cache. Without kings the FEN is read as suicide and the variant set afterwards.
void set_up(const Case& s) {
    prepare_once();
    zh_hand_scaling = 1, zh_king_patterns = 1, zh_king_safety = 0;
    init_game();
    set_variant(s.variant, giveaway_mode);
    load_piece_values(s.variant);
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
    if (!set_board_fen(s.fen, console_reporter())) {
        set_variant(SUICIDE, giveaway_mode);
        ASSERT_TRUE(set_board_fen(s.fen, console_reporter())) << s.fen;
        set_variant(s.variant, giveaway_mode);
    }
    std::string hands = std::string("[") + s.white_hand + "][" + s.black_hand + "]";
    ASSERT_TRUE(set_holdings_text(hands.c_str(), false, console_reporter()));
    white_hand_value = black_hand_value = 0;
    for (int code = W_PAWN; code <= B_BISHOP; code++) {
        white_hand_value += holdings[0][code] * hand_value[code];
        black_hand_value += holdings[1][code] * hand_value[code];
    }
    computer_side = s.computer_side;
    compute_phase();
    clear_eval_cache();
}

// mirrored: the FEN with the board turned over, the colours and the side to move swapped.
std::string mirrored(const std::string& fen) {
    std::string placement = fen.substr(0, fen.find(' '));
    std::string rest = fen.substr(placement.size());
    std::string flipped;
    for (size_t end = placement.size(); end != std::string::npos;) {
        size_t begin = placement.rfind('/', end - 1);
        size_t from = begin == std::string::npos ? 0 : begin + 1;
        if (!flipped.empty()) flipped += '/';
        flipped += placement.substr(from, end - from);
        end = begin;
    }
    for (char& c : flipped) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
    // Side to move, castling rights and the en-passant square.
    size_t field = 0;
    for (size_t i = 0; i < rest.size(); i++) {
        if (rest[i] == ' ') {
            field++;
            continue;
        }
        char& c = rest[i];
        if (field == 1) c = c == 'w' ? 'b' : 'w';
        if (field == 2 && c != '-') c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
        if (field == 3 && c >= '1' && c <= '8') c = static_cast<char>('9' - c + '0');
    }
    return flipped + rest;
}

Case mirror_of(const Case& s, const std::string& fen) {
    return Case{s.variant, fen.c_str(), s.black_hand, s.white_hand, 1 - s.computer_side};
}

// ---------------------------------------------------------------------------
// Normal chess
// ---------------------------------------------------------------------------

TEST(NormalEval, StartPositionIsLevelInTheOpening) {
    set_up({NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"});
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(evaluate(), 0);
    white_to_move = 0;
    clear_eval_cache();
    EXPECT_EQ(evaluate(), 0);
}

// Small positions whose score is one side's extra piece or pawns; the kings and the pawns
// in front of them cancel. Scores for the side to move in the opening, middlegame, endgame.
TEST(NormalEval, TermsOfSmallPositionsInEachPhase) {
    constexpr int ANY = INT32_MIN;  // not looked at
    struct Row {
        const char* fen;
        int white_castled;
        int opening, middlegame, endgame;
        const char* what;
    } rows[] = {
        // Knight d4: 310 + table 10 + tropism 1 (not in the endgame); 7 safe squares (e6 is
        // under the f7 pawn) at 3 in the opening, at 4 later with +120 imbalance.
        {"6k1/5ppp/8/8/3N4/8/5PPP/6K1 w - - 0 1", 0, 342, 469, 468, "knight and imbalance"},
        {"6k1/5ppp/8/8/3N4/8/5PPP/6K1 b - - 0 1", 0, -342, -469, -468, "the same for Black to move"},
        // Rook b7: seventh rank, open file; 512 on the seventh in the endgame; 12 squares (f7
        // taken) at 1, 2 and 4.
        {"6k1/1R3ppp/8/8/8/8/5PPP/6K1 w - - 0 1", 0, 528, 540, 568, "rook on the seventh"},
        // Rooks a1 and a2 on an open file: the second on the first one's file earns more; 16
        // squares between them.
        {"4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", 0, 1042, 1060, 1090, "doubled rooks"},
        // The queen left d1 while the pieces beside it have not moved, in the opening only.
        {"3qk3/8/8/8/8/8/8/Q3K3 w - - 0 1", 0, -10, 0, 0, "early queen"},
        // a2: isolated passed pawn on a half-open file; a starting-rank pawn is never weak in
        // the opening; the endgame adds the edge-file terms.
        {"6k1/8/8/8/8/8/P7/6K1 w - - 0 1", 0, 97, 99, 114, "isolated passed a-pawn"},
        // d5 and e5: connected passed pawns, each with its fifth-rank bonus and free path.
        {"6k1/8/8/3PP3/8/8/8/6K1 w - - 0 1", 0, ANY, 459, ANY, "connected passers"},
        // White castled short against a king that moved: +20 or +25 instead of -15 or -10 (in
        // the middlegame with enough material that the king terms count in full).
        {"rnbq1rk1/5ppp/8/8/8/8/5PPP/RNBQ1RK1 w - - 0 1", 1, 35, 35, 0, "castled"},
    };
    for (const Row& row : rows) {
        // Each phase's evaluation, and evaluate choosing it by the phase (the cache does not
        // tell the phases apart, so it is emptied in between).
        set_up({NORMAL, row.fen});
        white_castled = row.white_castled;
        int (*const evals[3])() = {eval_opening, eval_middlegame, eval_endgame};
        for (int p : {0, 1, 2}) {
            int expected = p == 0 ? row.opening : p == 1 ? row.middlegame : row.endgame;
            if (expected == ANY) continue;
            clear_eval_cache();
            EXPECT_EQ(evals[p](), expected) << row.what << " in phase " << p;
            clear_eval_cache();
            phase = p;
            EXPECT_EQ(evaluate(), expected) << row.what << " in phase " << p;
        }
    }
}

TEST(NormalEval, EndgameRacesAndPawnlessDraws) {
    // b5 against the king on f6: with White to move the pawn runs home, with Black to move the
    // king catches it; only the race bonus differs.
    set_up({NORMAL, "8/8/5k2/1P6/8/8/8/K7 w - - 0 1"});
    int white_moves = eval_endgame();
    set_up({NORMAL, "8/8/5k2/1P6/8/8/8/K7 b - - 0 1"});
    int black_moves = -eval_endgame();
    EXPECT_EQ(white_moves - black_moves, 800);

    // Pawnless balances that cannot be won score the king tables only (e1 0, e5 30).
    struct Row {
        const char* fen;
        int expected;
    } rows[] = {
        {"8/8/8/4k3/8/8/8/NN2K3 w - - 0 1", -30},         // two knights
        {"8/8/8/4k3/8/8/8/B3K3 w - - 0 1", -30},          // one bishop
        {"8/8/8/3nk3/8/8/8/N3K3 b - - 0 1", 30},          // knight against knight
        {"r7/8/8/4k3/8/8/8/R2NK3 w - - 0 1", -30},        // rook and minor against rook
        {"8/8/8/3nk3/8/8/8/R3K3 w - - 0 1", -30},         // rook against a minor
        {"8/8/8/3bk3/8/8/8/BB2K3 w - - 0 1", -30},        // bishops differing by one
    };
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        EXPECT_EQ(eval_endgame(), row.expected) << row.fen;
    }
    // Rook and knight against a bare king are not drawn: the knight and rook count.
    set_up({NORMAL, "8/8/8/4k3/8/8/8/R2NK3 w - - 0 1"});
    EXPECT_GT(eval_endgame(), 700);
}

// Material that no one can mate with scores a draw in every phase of normal chess; the drop
// variants and suicide still count it, and so does mating material.
TEST(NormalEval, DeadDrawsScoreZero) {
    struct Row {
        int variant;
        const char* fen;
        bool drawn;
    } rows[] = {
        {NORMAL, "8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},          // bare kings
        {NORMAL, "8/8/8/4k3/8/8/8/4K1N1 b - - 0 1", true},        // one knight
        {NORMAL, "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true},        // one bishop
        {NORMAL, "1b2k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", true},     // three bishops on dark squares
        {NORMAL, "4k3/8/8/8/8/8/8/B3KB2 w - - 0 1", false},       // bishops on both colours
        {NORMAL, "8/8/8/4k3/8/8/8/2BNK3 w - - 0 1", false},       // bishop and knight
        {NORMAL, "8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", false},      // two knights
        {NORMAL, "8/8/8/4k3/8/8/P7/4K3 w - - 0 1", false},        // a pawn
        {CRAZYHOUSE, "1b2k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", false},
        {SUICIDE, "1b2k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", false},
    };
    for (const Row& row : rows)
        for (int p : {0, 1, 2}) {
            set_up({row.variant, row.fen});
            phase = p;
            EXPECT_EQ(evaluate() == 0, row.drawn) << row.fen << " in phase " << p << ": " << evaluate();
        }
}

// score_gain: how much White's score (as eval scores it) rises when `weight` rises by one.
int score_gain(int (*eval)(), int& weight) {
    clear_eval_cache();
    int before = sign_for_mover(eval());
    weight++;
    clear_eval_cache();
    int after = sign_for_mover(eval());
    weight--;
    return after - before;
}

// Mobility: the squares a piece attacks that no own piece holds and no enemy
// pawn attacks, captures included; the gain of a weight is White's squares less Black's.
TEST(NormalEval, MobilityCountsSafeSquares) {
    struct Row {
        const char* fen;
        int* weight;
        int squares;
        const char* what;
    } rows[] = {
        {"6k1/5ppp/8/8/3N4/8/5PPP/6K1 w - - 0 1", &KNIGHT_MOBILITY[0], 7, "knight d4, e6 under the f7 pawn"},
        {"6k1/5ppp/8/8/8/8/5PPP/6KN b - - 0 1", &KNIGHT_MOBILITY[0], 1, "knight h1, f2 held by its own pawn"},
        {"6k1/5ppp/8/8/8/8/1B3PPP/6K1 w - - 0 1", &BISHOP_MOBILITY[0], 7, "bishop b2 takes on g7, f6 unsafe"},
        {"6k1/1R3ppp/8/8/8/8/5PPP/6K1 w - - 0 1", &ROOK_MOBILITY[0], 12, "rook b7 takes on f7"},
        {"6k1/5ppp/8/8/8/8/5PPP/Q5K1 w - - 0 1", &QUEEN_MOBILITY[0], 17, "queen a1 stopped by its king"},
        {"r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", &ROOK_MOBILITY[0], 0, "rooks facing each other"},
        {"1n4k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", &KNIGHT_MOBILITY[0], -3, "Black's knight b8"},
    };
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        EXPECT_EQ(score_gain(eval_opening, row.weight[OPENING]), row.squares) << row.what;
        EXPECT_EQ(score_gain(eval_middlegame, row.weight[MIDDLEGAME]), row.squares) << row.what;
        EXPECT_EQ(score_gain(eval_endgame, row.weight[ENDGAME]), row.squares) << row.what;
    }
}

// Attacks on the king before the endgame: the KING_ATTACK cell that each side's attack reads
// (its attackers' units and the squares of the zone about the enemy king it hits), or none
// with fewer than two attackers. The endgame reads none.
TEST(NormalEval, KingAttackReadsUnitsOfTwoAttackersOrMore) {
    constexpr int NONE = -1;
    struct Row {
        const char* fen;
        int white_cell, black_cell;
        const char* what;
    } rows[] = {
        // Knight g5 and queen h5 both hit f7 and h7: 2 + 5 + 2 squares.
        {"6k1/5ppp/8/6NQ/8/8/5PPP/6K1 w - - 0 1", 9, NONE, "knight and queen"},
        {"6k1/5ppp/8/7Q/8/8/5PPP/6K1 w - - 0 1", NONE, NONE, "the queen alone"},
        // Rook b8 hits f8 and the king's square, bishop a1 hits g7: 3 + 2 + 3 squares.
        {"1R4k1/5ppp/8/8/8/8/5PPP/B5K1 b - - 0 1", 8, NONE, "rook and bishop"},
        // Black's bishop d4 and knight h3 hit f2 (the knight g1 too), the rook e1 hits f1 and
        // g1: 2 + 2 + 3 and three squares.
        {"6k1/5ppp/8/8/3b4/7n/5PPP/4r1K1 w - - 0 1", NONE, 10, "bishop, knight and rook"},
    };
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        for (int cell = 0; cell < 16; cell++) {
            int expected = (cell == row.white_cell) - (cell == row.black_cell);
            EXPECT_EQ(score_gain(eval_opening, KING_ATTACK[cell]), expected) << row.what << ", cell " << cell;
            EXPECT_EQ(score_gain(eval_middlegame, KING_ATTACK[cell]), expected) << row.what << ", cell " << cell;
            EXPECT_EQ(score_gain(eval_endgame, KING_ATTACK[cell]), 0) << row.what << ", cell " << cell;
        }
    }
}

// Passed pawns past the opening: the weights each passer reads by its rank, the pieces before it
// and (in the endgame) the king steps to the square before it, as the gains of White's score.
TEST(NormalEval, PassedPawnsByRankPathAndKings) {
    struct Row {
        const char* fen;
        int rank, rank_gain;       // a PASSED_RANK column read, and its gain
        int blocked, free_path;    // ranks beyond the second, when taken before it or free
        int enemy_king, own_king;  // in the endgame, those ranks times the king steps
        const char* what;
    } rows[] = {
        // d5: three ranks beyond the second; g8 is 3 steps from d6, g1 is 5.
        {"6k1/8/8/3P4/8/8/8/6K1 w - - 0 1", 5, 1, 0, 3, 9, 15, "free d5"},
        {"6k1/8/3n4/3P4/8/8/8/6K1 w - - 0 1", 5, 1, 3, 0, 9, 15, "d5 blocked by a knight"},
        {"3r2k1/8/8/3P4/8/8/8/6K1 w - - 0 1", 5, 1, 0, 0, 9, 15, "a rook further on its way"},
        // Black's c4 (its fifth rank): c3 is 4 steps from g1 and 5 from g8.
        {"6k1/8/8/8/2p5/8/8/6K1 b - - 0 1", 5, -1, 0, -3, -12, -15, "Black's free c4"},
        // b7 (5 ranks; b8 is 5 steps from g8 and 7 from g1) against d4 (3 ranks; d3 is 3 steps
        // from g1 and 5 from g8).
        {"6k1/1P6/8/8/3p4/8/8/6K1 w - - 0 1", 7, 1, 0, 5 - 3, 25 - 9, 35 - 15, "passers on both sides"},
    };
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        for (int p : {MIDDLEGAME, ENDGAME}) {
            int (*eval)() = p == MIDDLEGAME ? eval_middlegame : eval_endgame;
            EXPECT_EQ(score_gain(eval, PASSED_RANK[p][row.rank - 1]), row.rank_gain) << row.what << " in phase " << p;
            EXPECT_EQ(score_gain(eval, PASSED_BLOCKED[p]), row.blocked) << row.what << " in phase " << p;
            EXPECT_EQ(score_gain(eval, PASSED_FREE_PATH[p]), row.free_path) << row.what << " in phase " << p;
        }
        EXPECT_EQ(score_gain(eval_endgame, PASSER_ENEMY_KING), row.enemy_king) << row.what;
        EXPECT_EQ(score_gain(eval_endgame, PASSER_OWN_KING), row.own_king) << row.what;
        // With this little material the middlegame counts the king steps as the endgame does.
        EXPECT_EQ(score_gain(eval_middlegame, PASSER_ENEMY_KING), row.enemy_king) << row.what;
        EXPECT_EQ(score_gain(eval_opening, PASSED_FREE_PATH[OPENING]), 0) << row.what;
    }
}

// The kings in the middlegame: with material for KING_TAPER_FULL their middlegame table counts
// and the endgame's not; with none left, the other way round. White's king stands on e4 (entry
// 36 of the tables), Black's on g8.
TEST(NormalEval, MiddlegameKingsGiveWayToTheEndgameTable) {
    struct Row {
        const char* fen;
        int middlegame_gain, endgame_gain;
    } rows[] = {
        {"rnbq1rk1/5ppp/8/8/4K3/8/5PPP/RNBQ1R2 w - - 0 1", 1, 0},
        {"6k1/5ppp/8/8/4K3/8/5PPP/8 w - - 0 1", 0, 1},
    };
    constexpr int E4_ENTRY = 36;
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        EXPECT_EQ(score_gain(eval_middlegame, KING_PST_MG[E4_ENTRY]), row.middlegame_gain) << row.fen;
        EXPECT_EQ(score_gain(eval_middlegame, KING_PST_EG[E4_ENTRY]), row.endgame_gain) << row.fen;
    }
}

// The bishop pair: bishops on both colours, in every phase; two on one colour are none.
TEST(NormalEval, BishopPairNeedsBothColours) {
    struct Row {
        const char* fen;
        int gain;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", 0},
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 b - - 0 1", 0},
        {"2b1kb2/8/8/8/8/8/8/4K3 b - - 0 1", -1},
    };
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        EXPECT_EQ(score_gain(eval_opening, BISHOP_PAIR[OPENING]), row.gain) << row.fen;
        EXPECT_EQ(score_gain(eval_middlegame, BISHOP_PAIR[MIDDLEGAME]), row.gain) << row.fen;
        EXPECT_EQ(score_gain(eval_endgame, BISHOP_PAIR[ENDGAME]), row.gain) << row.fen;
    }
}

// Piece sets that ordinary games seldom have, where the evaluation cannot take every kind of
// piece as a whole set: two bishops of one side on one colour, three or four rooks of a side
// (whose terms depend on the order of the pieces), doubled rooks on the seventh and on open
// files, pawns on the far ranks. The scores (opening, middlegame, endgame, for the side to move)
// are those of the earlier evaluation that walked the piece list one piece at a time, with the
// mobility of every piece, the king attacks and the bishop pair added, and the passed pawns'
// ranks, paths and king distances past the opening; the middlegame kings blend into the
// endgame's as the material falls.
TEST(NormalEval, ScoresOfRarePieceSets) {
    struct Row {
        const char* fen;
        int opening, middlegame, endgame;
    } rows[] = {
        {"rn1qk1nr/pppppppp/8/8/8/4B3/PPPPPPPP/RNBQK1NR w KQkq - 0 1", 661, 787, 756},
        {"r3k2r/pppppppp/8/8/3R4/8/PPPPPPPP/R3K2R w KQkq - 0 1", 510, 522, 540},
        {"6k1/RR3ppp/8/8/8/8/5PPP/6K1 w - - 0 1", 1050, 1078, 1122},
        {"r5k1/r4ppp/8/8/8/8/5PPP/R1R3K1 b - - 0 1", 7, 6, -2},
        {"2r3k1/1P3ppp/8/3p4/8/8/p4PPP/2R3K1 w - - 0 1", -114, -161, -206},
        {"4k3/8/2b5/8/4b3/8/8/4K3 b - - 0 1", 710, 845, 691},
        {"1rr1r1k1/1r3ppp/8/3b4/4b3/8/1B3PPP/1R1R2K1 w - - 0 1", -1382, -1403, -1408},
        {"4k3/pP6/8/8/8/8/Pp6/4K3 w - - 0 1", 0, 0, 0},
        {"r1bqkb1r/pp1n1ppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQkq - 0 1", 21, 32, 33},
        {"8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1", -14, 11, 10},
    };
    int (*const evals[3])() = {eval_opening, eval_middlegame, eval_endgame};
    for (const Row& row : rows) {
        set_up({NORMAL, row.fen});
        const int expected[3] = {row.opening, row.middlegame, row.endgame};
        for (int p : {0, 1, 2}) {
            clear_eval_cache();
            EXPECT_EQ(evals[p](), expected[p]) << row.fen << " in phase " << p;
        }
    }
}

// ---------------------------------------------------------------------------
// Crazyhouse and bughouse
// ---------------------------------------------------------------------------

// Bare kings on e1 and e8 with a pawn in White's hand: the king tables (k on e1, shifted) and
// the hand. The attack terms of the side not to move shrink: a hand of one pawn (or none) by 2
// in crazyhouse and 1 in bughouse, a hand of 201..699 by 1, from 700 not at all.
TEST(CrazyhouseEval, HandScalingShiftsTheAttackTerms) {
    struct Row {
        int variant;
        const char* fen;
        const char* white_hand;
        int scaling, expected;  // White's view
    };
    const int k = ZH_KING_PST[WEIGHT_INDEX.v[E1]];
    // The hand's own terms: its pieces beyond their hand value, and the safe kings by the hands
    // (White's hand against the black king, Black's empty one against the white king).
    const int safe = ZH_DROP_DANGER[0][0];
    const int pawn = 100 + ZH_HAND_BONUS[ZH_PAWN] + ZH_DROP_DANGER[1][0] - safe;
    const int queen = 450 + ZH_HAND_BONUS[ZH_QUEEN] + ZH_DROP_DANGER[2][0] - safe;
    const int queen_rook = 700 + ZH_HAND_BONUS[ZH_QUEEN] + ZH_HAND_BONUS[ZH_ROOK] + ZH_DROP_DANGER[3][0] - safe;
    const Row rows[] = {
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "P", 1, pawn + (k >> 2) - k},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "P", 1, pawn + k - (k >> 2)},
        {BUGHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "P", 1, pawn + k - (k >> 1)},
        {BUGHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "P", 1, pawn + (k >> 1) - k},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "P", 0, pawn},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "QR", 1, queen_rook},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "Q", 1, queen + k - (k >> 1)},
    };
    for (const Row& row : rows)
        for (int engine : {0, 1}) {  // the same whichever side the engine plays
            set_up({row.variant, row.fen, row.white_hand, "", engine});
            zh_hand_scaling = row.scaling;
            EXPECT_EQ(white_to_move ? evaluate() : -evaluate(), row.expected)
                << row.fen << " " << row.white_hand;
        }
}

// The rook on a7 attacks d7, e7 and f7 next to the black king; no black piece attacks squares
// next to the white king (kings do not count). The row is White's hand in hundreds.
TEST(CrazyhouseEval, KingSafetyRowsFollowTheEnemyHand) {
    struct Row {
        const char* white_hand;
        int expected;  // ZH_KING_SAFETY[row][3] - ZH_KING_SAFETY[0][0]
    } rows[] = {
        {"", 15 + 5},          // row 0
        {"Q", 80 + 5},         // 450: row 4
        {"QQQQ", 175 + 5},     // 1800: row 14, the last
    };
    for (const Row& row : rows) {
        set_up({CRAZYHOUSE, "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", row.white_hand, "", 1});
        int without = evaluate();
        clear_eval_cache();
        zh_king_safety = 1;
        EXPECT_EQ(evaluate() - without, row.expected) << row.white_hand;
    }
}

// Drops against the king: the cell of ZH_DROP_DANGER that each position reads for the black
// king, by White's hand (none, below 300, below 700, more) and the squares next to the king that
// White attacks and no black piece but the king defends. Raising that cell raises White's score
// by as much.
TEST(CrazyhouseEval, DropDangerReadsTheAttackersHandAndTheOpenSquares) {
    struct Row {
        const char* fen;
        const char* white_hand;
        int bucket, open;
        const char* what;
    } rows[] = {
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", "", 0, 3, "rook on a7: d7, e7, f7"},
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", "N", 1, 3, "and a knight in hand"},
        {"4k3/R7/8/8/8/8/8/4K3 b - - 0 1", "QR", 3, 3, "and a queen and rook in hand"},
        {"4k1n1/R7/8/8/8/8/8/4K3 w - - 0 1", "B", 1, 2, "the g8 knight defends e7"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Q", 2, 0, "nothing near the king"},
    };
    for (const Row& row : rows) {
        set_up({CRAZYHOUSE, row.fen, row.white_hand, ""});
        int before = sign_for_mover(evaluate());
        ZH_DROP_DANGER[row.bucket][row.open] += 1000;
        clear_eval_cache();
        int after = sign_for_mover(evaluate());
        ZH_DROP_DANGER[row.bucket][row.open] -= 1000;
        EXPECT_EQ(after - before, 1000) << row.what;
    }
}

// What the king patterns add (White's view, hands empty): the difference between the score
// with patterns and without.
TEST(CrazyhouseEval, KingPatterns) {
    struct Row {
        const char* fen;
        int expected;
        const char* what;
    };
    const int no_shield = ZH_SHIELD_MISSING[0] + ZH_SHIELD_MISSING[1] + ZH_SHIELD_MISSING[2];
    const Row rows[] = {
        {"4k3/8/8/8/8/5p2/8/4K3 w - - 0 1", ZH_WEDGED_PAWN, "black pawn on f3 before a missing g-pawn"},
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", ZH_BEFORE_KING, "black pawn before the king"},
        {"4k3/8/8/7b/8/8/4p3/4K3 w - - 0 1", ZH_BEFORE_KING - (ZH_BEFORE_KING_HELD >> 2),
         "...and guarded by a bishop"},
        {"4k3/8/8/3n4/8/4P3/5P2/4K3 w - - 0 1", ZH_E3_F2_PAWN + ZH_E3_OWN_PAWN, "pawns on f2 and e3, e3 attacked"},
        {"4k3/8/8/8/8/7b/8/4K3 w - - 0 1", ZH_BISHOP_H3, "black bishop on h3"},
        {"4k3/8/8/8/8/8/6n1/3K2R1 w - - 0 1", ZH_KNIGHT_G2 + ZH_G2_ROOK_G1, "black knight on g2, rook on g1"},
        // Bishop h3, guarded knight g2, king g1 without a pawn before it.
        {"4k3/8/8/8/8/7b/6n1/6K1 w - - 0 1", ZH_BISHOP_H3_MATE + ZH_KNIGHT_G2_HELD + no_shield,
         "attack on the castled king"},
        {"4k3/8/8/8/8/8/4R3/4K3 b - - 0 1", ZH_CHECK >> 2, "check on the black king"},
        {"3k4/4p3/8/8/8/8/8/4K3 w - - 0 1", 0, "a king on d8 keeps its shield"},
    };
    for (const Row& row : rows) {
        set_up({CRAZYHOUSE, row.fen});
        int with_patterns = sign_for_mover(evaluate());
        clear_eval_cache();
        zh_king_patterns = 0;
        EXPECT_EQ(with_patterns - sign_for_mover(evaluate()), row.expected) << row.what;
    }
    // Development: e2 and d2 moved, then the g1 knight.
    set_up({CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"});
    int before = evaluate();
    moved_count[E2] = moved_count[D2] = moved_count[G1] = 1;
    clear_eval_cache();
    EXPECT_EQ(evaluate() - before, ZH_DEVELOP_CENTRE + ZH_DEVELOP_G1);
    moved_count[D2] = 0;
    clear_eval_cache();
    EXPECT_EQ(evaluate() - before, ZH_DEVELOP_E_PAWN);
}

TEST(CrazyhouseEval, CastlingAndCentreCountWithoutPatterns) {
    // A king that left e1 without castling costs ZH_KING_LEFT_HOME; Black's has not moved. With
    // Black's hand empty, White's king table is shifted by 2.
    set_up({CRAZYHOUSE, "4k3/8/8/8/8/8/8/3K4 w k - 0 1"});
    zh_king_patterns = 0;
    EXPECT_EQ(evaluate(), (ZH_KING_PST[WEIGHT_INDEX.v[D1]] >> 2) - ZH_KING_PST[WEIGHT_INDEX.v[E1]] + ZH_KING_LEFT_HOME);
    // A blocked d-pawn that never moved costs ZH_BLOCKED_CENTRE.
    set_up({CRAZYHOUSE, "4k3/8/8/8/8/3n4/3P4/4K3 w - - 0 1"});
    zh_king_patterns = 0;
    int blocked = evaluate();
    moved_count[D2] = 1;
    clear_eval_cache();
    EXPECT_EQ(evaluate() - blocked, -ZH_BLOCKED_CENTRE);
}

// ---------------------------------------------------------------------------
// Suicide
// ---------------------------------------------------------------------------

TEST(SuicideEval, OppositeBishopColoursScaleTowardZero) {
    // Bishop c1 (dark) against a lone king h1: material -500, bishop -10 + 4 x 7, king on the
    // corner -10 + 4 x 3 empty neighbours: -484, scaled by 2/32 and truncated toward zero.
    set_up({SUICIDE, "8/8/8/8/8/8/8/2B4k w - - 0 1"});
    EXPECT_EQ(evaluate(), -30);
    // The same on f1 (light) is not scaled: a side without bishops counts as light.
    set_up({SUICIDE, "8/8/8/8/8/8/8/5B1k w - - 0 1"});
    EXPECT_EQ(evaluate(), -484);
    // Bishops of both colours on one side: no scaling.
    set_up({SUICIDE, "8/8/8/8/8/8/8/2B2B1k w - - 0 1"});
    EXPECT_EQ(evaluate(), -500 + 18 + 18 - 2);
}

TEST(SuicideEval, PawnAndKingTerms) {
    // a2 against the corner king: material 15 - 500; the pawn -10 + 8 (free square) - 20
    // (isolated) - 13 (half-open) + 30 (passed on rank 2) + 4 (edge file) - 20 (no pawn to its
    // left); the king -10 + 4 x 3.
    set_up({SUICIDE, "8/8/8/8/8/8/P7/7k w - - 0 1"});
    EXPECT_EQ(evaluate(), -485 - 21 - 2);
}

TEST(SuicideEval, PawnExposure) {
    struct Row {
        const char* fen;
        const char* square;
        int expected;
    } rows[] = {
        {"3r3k/8/8/8/4P3/8/8/K7 w - - 0 1", "e4", 30},      // d5 attacked by the rook alone
        {"3r3k/2n5/8/8/4P3/8/8/K7 w - - 0 1", "e4", 0},     // ...and by the knight too
        {"3r3k/8/4p3/8/4P3/8/8/K7 w - - 0 1", "e4", 0},     // a pawn on e6 shields it
        {"3r3k/8/3p4/8/4P3/8/8/K7 w - - 0 1", "e4", 30},    // the d6 pawn will come to d5
        {"7k/8/8/8/4P3/8/8/K7 w - - 0 1", "e4", 0},         // nothing attacks d5 or f5
        {"k7/8/8/4p3/8/8/8/5R1K w - - 0 1", "e5", 30},      // Black: f4 attacked by the rook
        {"4P3/8/8/8/8/8/8/4p3 w - - 0 1", "e8", 0},         // pawns on their last rank
        {"4P3/8/8/8/8/8/8/4p3 w - - 0 1", "e1", 0},
    };
    for (const Row& row : rows) {
        set_up({SUICIDE, row.fen});
        EXPECT_EQ(pawn_exposure(text_square(row.square[0], row.square[1])), row.expected) << row.fen;
    }
}

// ---------------------------------------------------------------------------
// Losers
// ---------------------------------------------------------------------------

TEST(LosersEval, BareKingsHaveWon) {
    struct Row {
        const char* fen;
        int expected;
    } rows[] = {
        {"4k3/pppp4/8/8/8/8/8/4K3 w - - 0 1", MATE},
        {"4k3/pppp4/8/8/8/8/8/4K3 b - - 0 1", -MATE},
        {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", -MATE},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", MATE},  // White looked at first
    };
    for (const Row& row : rows) {
        set_up({LOSERS, row.fen});
        EXPECT_EQ(evaluate(), row.expected) << row.fen;
    }
}

TEST(LosersEval, EnginesBigLeadIsCappedUnlessItHasAPassedPawn) {
    // White is 1020 ahead (two rooks and a knight); the engine playing White sees
    // 1800 - 1020 = 780 of it, unless a passed pawn is there to run.
    set_up({LOSERS, "4k3/8/8/3pp3/3PP3/8/8/RN2K2R w - - 0 1", "", "", 0});
    int opponent_ahead = evaluate();
    set_up({LOSERS, "4k3/8/8/3pp3/3PP3/8/8/RN2K2R w - - 0 1", "", "", 1});
    EXPECT_EQ(opponent_ahead - evaluate(), 1020 - 780);
    set_up({LOSERS, "4k3/8/8/3pp3/3PP3/8/7P/RN2K2R w - - 0 1", "", "", 0});
    opponent_ahead = evaluate();
    set_up({LOSERS, "4k3/8/8/3pp3/3PP3/8/7P/RN2K2R w - - 0 1", "", "", 1});
    EXPECT_EQ(opponent_ahead, evaluate());
    // Black's lead is capped the same way for an engine playing Black.
    set_up({LOSERS, "rn2k2r/8/8/3pp3/3PP3/8/8/4K3 b - - 0 1", "", "", 1});
    opponent_ahead = evaluate();
    set_up({LOSERS, "rn2k2r/8/8/3pp3/3PP3/8/8/4K3 b - - 0 1", "", "", 0});
    EXPECT_EQ(opponent_ahead - evaluate(), 1020 - 780);
}

TEST(LosersEval, PawnTerms) {
    // a2: table -15, free square +4, 8 x 2 - 36 (isolated), -13 (half-open), not passed past the
    // b7 pawn; b7: table 0 + 4 + 16 - 36 - 13. The kings cancel.
    set_up({LOSERS, "4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1"});
    EXPECT_EQ(evaluate(), -44 - -29);
}

TEST(LosersEval, PawnlessMirrorPositionIsLevel) {
    // Both sides without pawns: each gets the no-pawn bonus, so a mirror position scores 0.
    set_up({LOSERS, "4k3/3n4/8/8/8/8/3N4/4K3 w - - 0 1"});
    EXPECT_EQ(evaluate(), 0);
}

// ---------------------------------------------------------------------------
// Every variant: colour symmetry and odd positions
// ---------------------------------------------------------------------------

// A position and its mirror (board turned over, colours, hands, side to move and the engine's
// side swapped) score the same for the side to move; normal chess in all three phases.
TEST(AllEvals, MirrorPositionsScoreTheSame) {
    const Case rows[] = {
        {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"},
        {NORMAL, "2kr3r/ppp2ppp/2n1b3/4p3/4P3/2N1B3/PPP2PPP/R4RK1 b - - 3 12"},
        {NORMAL, "r3k2r/1pp2ppp/p1n5/3Pp3/1b6/2N2Q2/PP3PPP/R3K2R w KQkq e6 0 11"},
        {NORMAL, "6k1/R4p2/3p2p1/1P5p/8/2r3P1/5PKP/8 w - - 0 40"},
        {NORMAL, "8/5k2/3p4/1P6/8/2K5/6P1/8 b - - 0 50"},
        {NORMAL, "1R4k1/1R6/8/8/8/8/5PPP/6K1 w - - 0 1"},
        {NORMAL, "8/8/3k4/8/8/2NB4/8/4K3 w - - 0 1"},
        {CRAZYHOUSE, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "P", "N", 1},
        {CRAZYHOUSE, "r4rk1/ppp2p1p/2n3pB/3p4/8/2N2NPb/PPP1PPnP/R2Q1RK1 b - - 0 12", "BP", "", 0},
        {CRAZYHOUSE, "r1b1k2r/ppp2ppp/2n5/3pP3/1b1Pn3/2N1bN2/PP3PPP/R2QKB1R w KQkq - 0 9", "QRRB", "PPP", 1},
        {BUGHOUSE, "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/4PN2/PPP2PPP/RNBQKB1R b KQkq - 0 3", "PP", "Q", 0},
        {SUICIDE, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1"},
        {SUICIDE, "8/p1p5/1p6/8/3P4/2P5/P7/8 w - - 0 1"},
        {SUICIDE, "2b5/8/3k4/8/8/3N4/8/2B5 w - - 0 1"},
        {SUICIDE, "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
        {LOSERS, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {LOSERS, "r1bqk2r/pppp1ppp/2n2n2/4p3/1b2P3/2NP1N2/PPP2PPP/R1BQKB1R b KQkq - 0 5", "", "", 1},
        {LOSERS, "4k3/1p6/8/8/8/8/8/RNB1K3 w - - 0 1", "", "", 0},
        {LOSERS, "4k3/8/8/3n4/8/8/3N4/4K3 b - - 0 1"},
    };
    for (const Case& row : rows) {
        std::string mirror_fen = mirrored(row.fen);
        for (int p = 0; p < 3; p++) {
            if (row.variant != NORMAL && p > 0) break;
            for (int safety = 0; safety < 2; safety++) {
                if (safety && row.variant > BUGHOUSE) break;
                set_up(row);
                zh_king_safety = safety;
                if (row.variant == NORMAL) phase = p;
                int original = evaluate();
                set_up(mirror_of(row, mirror_fen));
                zh_king_safety = safety;
                if (row.variant == NORMAL) phase = p;
                EXPECT_EQ(evaluate(), original) << row.fen << " / " << mirror_fen << " phase " << p;
            }
        }
    }
}

// Positions no game reaches but a FEN can hold: pawns on the first and last ranks, missing or
// several kings. Every variant scores them without reading outside the board (the sanitizer
// build watches), and the mirror scores the same in the variants listed. (Several kings of a
// side make the king squares differ in the mirror; in losers an empty board is White's win;
// the suicide pawn exposure looks to the other side for each colour.)
TEST(AllEvals, OddPositionsAreScoredSafely) {
    constexpr int ZH = 1 << CRAZYHOUSE | 1 << BUGHOUSE, CHESS = 1 << NORMAL;
    struct Row {
        const char* fen;
        int symmetric_in;  // variants by bit
    } rows[] = {
        {"P6P/8/8/8/8/8/8/p6p w - - 0 1", ZH | CHESS | 1 << SUICIDE | 1 << LOSERS},
        {"pppppppp/8/8/8/8/8/8/PPPPPPPP b - - 0 1", ZH | CHESS | 1 << LOSERS},
        {"8/8/8/8/8/8/8/8 w - - 0 1", ZH | CHESS | 1 << SUICIDE},
        {"Q6q/1P4p1/8/8/8/8/1p4P1/q6Q w - - 0 1", ZH | CHESS | 1 << LOSERS},
        {"KkKk4/8/8/8/8/8/8/4kKkK w - - 0 1", 0},
    };
    for (const Row& row : rows)
        for (int v : {CRAZYHOUSE, BUGHOUSE, NORMAL, SUICIDE, LOSERS})
            for (int p = 0; p < 3; p++) {
                set_up({v, row.fen});
                phase = p;
                int original = evaluate();
                set_up({v, mirrored(row.fen).c_str()});
                phase = p;
                int mirror = evaluate();
                if (row.symmetric_in & 1 << v) {
                    EXPECT_EQ(mirror, original) << row.fen << " variant " << v;
                }
            }
}

// ---------------------------------------------------------------------------
// The evaluation cache
// ---------------------------------------------------------------------------

TEST(ECache, SecondEvaluationIsAHit) {
    set_up({NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"});
    uint32_t probes = ecache_probes, hits = ecache_hits;
    int first = evaluate();
    EXPECT_EQ(ecache_hits, hits);
    EXPECT_EQ(evaluate(), first);
    EXPECT_EQ(ecache_probes, probes + 2);
    EXPECT_EQ(ecache_hits, hits + 1);
}

TEST(ECache, KeysSlotsAndSideToMove) {
    set_up({NORMAL, "6k1/8/8/8/8/8/P7/6K1 w - - 0 1"});
    uint32_t key = hash_key, hold = hold_hash;
    // A key one table size further lands in the same slot and evicts the first.
    evaluate();
    hash_key = key + static_cast<uint32_t>(ecache_size);
    evaluate();
    hash_key = key;
    uint32_t hits = ecache_hits;
    evaluate();
    EXPECT_EQ(ecache_hits, hits);
    // Now it is back.
    // The same board key with another hold key is another position.
    evaluate();
    EXPECT_EQ(ecache_hits, hits + 1);
    hold_hash = hold ^ 1;
    evaluate();
    EXPECT_EQ(ecache_hits, hits + 1);
    hold_hash = hold;
    // After clearing, nothing hits.
    clear_eval_cache();
    evaluate();
    EXPECT_EQ(ecache_hits, hits + 1);
    // The race of a passed pawn depends on the side to move: a score cached for one side to
    // move is not handed to the other.
    set_up({NORMAL, "8/8/5k2/1P6/8/8/8/K7 b - - 0 1"});
    int black_moves = -eval_endgame();
    white_to_move = 1;
    EXPECT_EQ(eval_endgame() - black_moves, 800);
}

TEST(ECache, AllocationReportsItsSize) {
    prepare_once();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(allocate_eval_cache(1000, console_reporter()));
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "Allocated 1000 eval cache entries, totalling 12000 bytes.\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(allocate_eval_cache(DEFAULT_ECACHE_SIZE, console_reporter()));
    text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "Allocated 200000 eval cache entries, totalling 2400000 bytes.\n");
    EXPECT_EQ(ecache_size, DEFAULT_ECACHE_SIZE);
}

}  // namespace
