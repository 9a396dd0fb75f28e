// The position: keys, the start position, FEN set-up with its refusals, hands in FEN, and the diagram.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include "../front/front.h"

#include "board/board.h"

namespace {

// Checks the engine's global position state after it has been set up from the start position, from
// FEN text or from holding text, and checks the diagram printed from it. The tests share one
// board, key, piece list, hands, variant and piece-value table, so what one test leaves behind is
// still there for the next. The helper here therefore puts the normal game back in a fixed order:
// rules, piece values, pieces, then the key computed from those pieces. Tests that switch variant
// do so after calling it. Refusal tests call it before each bad input, so that an untouched
// position can be recognised by its key and its 32 pieces.
void start_position() {
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
    init_game();
    compute_hash();
}

// start_position_of: the start position under the rules of another variant.
void start_position_of(int which) {
    // The pieces and the key come from the normal set-up; only the rules and the piece values are
    // swapped afterwards, so callers can still expect 32 pieces and the start key.
    start_position();
    set_variant(which, giveaway_mode);
    load_piece_values(which);
}

std::string diagram(int white_at_bottom) {
    // The buffer starts zeroed and the stream is given one byte less than its size, so the text
    // stays terminated even if the output fills it.
    char buffer[4096] = {};
    FILE* stream = fmemopen(buffer, sizeof(buffer) - 1, "w");
    print_board(stream, white_at_bottom);
    // Closing flushes the stream; until then the printed text may not have reached the buffer.
    std::fclose(stream);
    return buffer;
}

TEST(Keys, MatchAnIndependentTwisterSeededTheOldWay) {
    // The library's twister, loaded with the 1998 seeding of 31657, must draw the same keys.
    std::ostringstream state;
    // Each state word is the previous one times 69069, wrapping modulo 2^32 through uint32_t. The
    // seed is forced odd, so every word in the chain stays odd.
    uint32_t word = 31657U | 1U;
    for (int i = 0; i < 624; i++) {
        state << word << ' ';
        word *= 69069U;
    }
    // The position after the 624 words says that all of them are used up, so the first draw
    // regenerates the whole state before it returns a number.
    state << 624;
    std::mt19937 reference;
    std::istringstream(state.str()) >> reference;
    // Both generators must start fresh here: the comparison below pairs the nth key with the nth
    // draw, row by row and square by square, so a single extra draw would shift all later keys.
    init_zobrist();
    for (int row = 0; row < 17; row++)
        for (int sq = 0; sq < BOARD_SIZE; sq++) ASSERT_EQ(zobrist[row][sq], reference()) << row << " " << sq;
    // With no piece hashed in, the position key is just its starting constant; the tests below
    // build their expected keys from the same constant.
    EXPECT_EQ(hash_key, 0xdeadbeefU);
}

TEST(StartPosition, NumbersMaterialAndKey) {
    init_zobrist();
    // Whatever the variant's values, the two armies are equal, so the material balance must cancel
    // to zero. The table is copied in before init_game so that the set-up works with those values.
    for (const int* table : {PIECE_VALUES_NORMAL, PIECE_VALUES_DROP, PIECE_VALUES_SUICIDE, PIECE_VALUES_LOSERS}) {
        std::memcpy(piece_value, table, sizeof(piece_value));
        init_game();
        EXPECT_EQ(material, 0);
    }
    start_position();
    EXPECT_EQ(piece_count, 32);
    uint32_t key = 0xdeadbeef;
    for (int n = 1; n <= 32; n++) {
        // Numbers 1 to 16 fill ranks 1 and 2, and 17 to 32 fill ranks 7 and 8, each from the
        // a-file. Ranks lie 12 squares apart, so a7 is A1 + 72. For n = 9 this gives A1 + 12,
        // which is a2; for n = 32 it gives A1 + 72 + 7 + 12 = A1 + 91, which is h8.
        int sq = n <= 16 ? A1 + (n - 1) % 8 + 12 * ((n - 1) / 8) : A1 + 72 + (n - 17) % 8 + 12 * ((n - 17) / 8);
        // piece_list maps number to square and piece_number maps square to number; the two must
        // stay inverse to each other.
        EXPECT_EQ(piece_list[n], sq) << n;
        EXPECT_EQ(piece_number[sq], n);
        // The expected key is rebuilt piece by piece with XOR, independently of compute_hash.
        key ^= zobrist[board[sq]][sq];
    }
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(hold_hash, 0xc0ffee00U);
    EXPECT_TRUE(board_is_ok());
    clear_board();
    compute_hash();
    EXPECT_EQ(hash_key, 0xdeadbeefU);
    EXPECT_EQ(piece_count, 0);
}

TEST(Fen, StartPositionEqualsNewGame) {
    start_position();
    int expected_board[BOARD_SIZE];
    std::memcpy(expected_board, board, sizeof(board));
    uint32_t expected_key = hash_key;
    // Emptying the board first makes the comparison meaningful: the pieces found afterwards can
    // only come from the FEN, whose leading spaces must be skipped.
    clear_board();
    ASSERT_TRUE(set_board_fen("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", console_reporter()));
    EXPECT_EQ(std::memcmp(board, expected_board, sizeof(board)), 0);
    EXPECT_EQ(hash_key, expected_key);
    EXPECT_EQ(piece_count, 32);
    EXPECT_EQ(book_line_moves, 50);
    EXPECT_EQ(white_to_move, 1);
    // A moved count of zero on a king's or rook's home square is how a castling right is stored,
    // so KQkq must leave all six at zero.
    for (int sq : {E1, H1, A1, E8, H8, A8}) EXPECT_EQ(moved_count[sq], 0);
    EXPECT_TRUE(board_is_ok());
}

TEST(Fen, CastlingAndEnPassantFields) {
    start_position();
    struct Case {
        const char* fen;
        int rights_open[6];  // e1 h1 a1 e8 h8 a8: 1 when the count is 0
        int side, ep;
    };
    // In the second row "Kq" leaves e1 and h1 open for White and e8 and a8 for Black, while a1 and
    // h8 are closed. In the third, 54 is e3: A1 is 26, plus 4 files and 2 ranks of 12. The order
    // of the last two rows matters, since the d6 set by one must be gone after the other.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {0, 0, 0, 0, 0, 0}, 1, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", {1, 1, 0, 1, 0, 1}, 1, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {1, 1, 1, 1, 1, 1}, 0, 54},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {0, 0, 0, 0, 0, 0}, 1, text_square('d', '6')},
        // A FEN that stops before the field gives no en-passant square, whatever stood before.
        {"4k3/8/8/3pP3/8/8/8/4K3 w -", {0, 0, 0, 0, 0, 0}, 1, 0},
    };
    const int squares[6] = {E1, H1, A1, E8, H8, A8};
    for (const Case& c : cases) {
        ASSERT_TRUE(set_board_fen(c.fen, console_reporter())) << c.fen;
        // Only zero or non-zero is compared, because any non-zero count closes the right.
        for (int k = 0; k < 6; k++) EXPECT_EQ(moved_count[squares[k]] == 0, c.rights_open[k] == 1) << c.fen << k;
        EXPECT_EQ(white_to_move, c.side) << c.fen;
        EXPECT_EQ(ep_square, c.ep) << c.fen;
    }
}

TEST(Fen, MalformedPlacementsAreRefusedAndThePositionStays) {
    const char* bad[] = {
        "99/8/8/8/8/8/8/8 w - - 0 1",
        "ppppppppp/8/8/8/4k3/8/8/4K3 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",            // seven rows
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", // nine rows
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // a short row
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",   // an unknown letter
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // no black king
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "",
        "4k3/8/8/8/8/8/8/4K3[Q w - - 0 1",                             // an unclosed hand group
        "QQQQkQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - - 0 1",  // 64 pieces
    };
    for (const char* fen : bad) {
        // Every bad string meets a fresh start position, so a partial change by one cannot hide
        // behind, or be blamed on, another.
        start_position();
        uint32_t key = hash_key;
        EXPECT_FALSE(set_board_fen(fen, console_reporter())) << fen;
        EXPECT_EQ(hash_key, key) << fen;
        EXPECT_EQ(piece_count, 32) << fen;
        EXPECT_TRUE(board_is_ok()) << fen;
    }
    // Suicide needs no king at all.
    set_variant(SUICIDE, giveaway_mode);
    // Without kings the same kind of placement was refused above under normal rules; here three
    // pieces, a knight and two pawns, are enough.
    load_piece_values(SUICIDE);
    EXPECT_TRUE(set_board_fen("8/8/8/3n4/8/8/2P1P3/8 w - - 0 1", console_reporter()));
    EXPECT_EQ(piece_count, 3);
    set_variant(NORMAL, giveaway_mode);
}

// What no game can reach is refused with its reason, and the position stays: fields that name
// what cannot be always, and with reachable_only (typed or sent positions) also the placements.
TEST(Fen, UnreachablePositionsAreRefusedWithTheirReason) {
    constexpr const char* EDGE_PAWN = "a pawn stands on the first or last rank";
    constexpr const char* CHECK = "the side not to move is in check";
    constexpr const char* SIDE = "the side to move must be w or b";
    constexpr const char* EP = "no pawn has just passed over the en-passant square";
    struct Case {
        int variant;
        const char* fen;
        const char* reason;
        bool odd_placement;  // taken without reachable_only
    };
    const Case cases[] = {
        {NORMAL, "4k3/8/8/8/8/8/8/4K2P w - - 0 1", EDGE_PAWN, true},
        {NORMAL, "4k2p/8/8/8/8/8/8/4K3 b - - 0 1", EDGE_PAWN, true},
        {SUICIDE, "8/8/8/8/8/8/8/p7 w - - 0 1", EDGE_PAWN, true},
        {NORMAL, "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", CHECK, true},
        {LOSERS, "8/8/8/8/8/8/8/4Kk2 b - - 0 1", CHECK, true},  // kings side by side
        {CRAZYHOUSE, "4k3/8/8/8/8/5n2/8/4K2Q[] b - - 0 1", CHECK, true},
        {NORMAL, "4k3/8/8/8/8/8/8/4K3 x - - 0 1", SIDE, false},
        {NORMAL, "4k3/8/8/8/8/8/8/4K3 white - - 0 1", SIDE, false},
        {NORMAL, "4k3/8/8/8/8/8/8/4K3 - - - 0 1", SIDE, false},
        // En passant: no pawn in front of the square, the wrong side's square, the square or the
        // one the pawn came from taken, not a square at all.
        {NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", EP, false},
        {NORMAL, "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", EP, false},
        {NORMAL, "4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", EP, false},
        {NORMAL, "4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1", EP, false},
        {NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1", EP, false},
        {NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6x 0 1", EP, false},
    };
    for (const Case& c : cases) {
        start_position_of(c.variant);
        uint32_t key = hash_key;
        // Starting from null means the comparison below passes only if the refusal really filled
        // in a reason.
        const char* why = nullptr;
        EXPECT_FALSE(set_board_fen(c.fen, console_reporter(), &why, true)) << c.fen;
        EXPECT_STREQ(why, c.reason) << c.fen;
        EXPECT_EQ(hash_key, key) << c.fen;
        EXPECT_EQ(piece_count, 32) << c.fen;
        EXPECT_TRUE(board_is_ok()) << c.fen;
        // This second try leaves out reachable_only and comes last, because where odd_placement is
        // true it succeeds and replaces the position the checks above rely on.
        EXPECT_EQ(set_board_fen(c.fen, console_reporter()), c.odd_placement) << c.fen;
    }
    // A side to move in check, mated even, can be reached; in suicide kings are plain pieces.
    const Case reachable[] = {
        {NORMAL, "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", nullptr, true},
        {NORMAL, "3Rk3/4Q3/8/8/8/8/8/6K1 b - - 0 1", nullptr, true},
        {SUICIDE, "8/8/8/8/8/8/8/4Kk2 b - - 0 1", nullptr, true},
        {CRAZYHOUSE, "4k3/8/8/3pP3/8/8/8/4K3[Qq] w - d6 0 1", nullptr, true},
    };
    for (const Case& c : reachable) {
        start_position_of(c.variant);
        // The reason pointer may be null when the caller does not want the text.
        EXPECT_TRUE(set_board_fen(c.fen, console_reporter(), nullptr, true)) << c.fen;
    }
    start_position();
}

TEST(Fen, HandsAfterThePlacementAndPromotedMarks) {
    start_position();
    set_variant(CRAZYHOUSE, giveaway_mode);
    load_piece_values(CRAZYHOUSE);
    ASSERT_TRUE(set_board_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[PPp] w KQkq - 2 1", console_reporter()));
    // Index 0 holds White's hand and index 1 Black's; in the FEN the letter's case picks the side,
    // so [PPp] is two white pawns and one black.
    EXPECT_EQ(holdings[0][W_PAWN], 2);
    EXPECT_EQ(holdings[1][B_PAWN], 1);
    EXPECT_EQ(hand_count[0], 2);
    EXPECT_EQ(hand_count[1], 1);
    EXPECT_EQ(hold_hash, compute_hold_hash());
    // A hand of n equal pieces contributes the keys for counts 1 to n, not just the one for n. Two
    // white pawns give entries 1 and 2 of the W_PAWN row, so adding or removing one piece changes
    // the key by a single XOR.
    EXPECT_EQ(hold_hash, 0xc0ffee00U ^ zobrist[W_PAWN][1] ^ zobrist[W_PAWN][2] ^ zobrist[B_PAWN][1]);
    EXPECT_EQ(white_to_move, 1);
    EXPECT_EQ(moved_count[E1], 0);

    ASSERT_TRUE(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[-] w KQkq - 0 1", console_reporter()));
    EXPECT_EQ(hand_count[0] + hand_count[1], 0);
    EXPECT_EQ(hold_hash, 0xc0ffee00U);

    // The ~ marks the piece before it as promoted. The mark is kept by piece number, not by
    // square, hence the lookup through piece_number.
    ASSERT_TRUE(set_board_fen("4k3/8/8/8/8/8/8/Q~3K3[] b - - 0 1", console_reporter()));
    EXPECT_EQ(was_promoted[piece_number[A1]], 1);
    EXPECT_EQ(was_promoted[piece_number[E1]], 0);
    EXPECT_EQ(white_to_move, 0);
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
}

TEST(Holding, TwoGroupsCaseInsensitive) {
    start_position();
    // Here the group decides the side, White first and then Black, so a lower-case q and an
    // upper-case Q would both be a black queen in the second group.
    set_holdings_text("holding [PPN] [q]", false, console_reporter());
    EXPECT_EQ(holdings[0][W_PAWN], 2);
    EXPECT_EQ(holdings[0][W_KNIGHT], 1);
    EXPECT_EQ(holdings[1][B_QUEEN], 1);
    EXPECT_EQ(hold_hash,
              0xc0ffee00U ^ zobrist[W_PAWN][1] ^ zobrist[W_PAWN][2] ^ zobrist[W_KNIGHT][1] ^ zobrist[B_QUEEN][1]);
    // Each command replaces the hands instead of adding to them, so two empty groups clear both.
    set_holdings_text("holding [] []", false, console_reporter());
    EXPECT_EQ(hand_count[0] + hand_count[1], 0);
    // A bad letter stops the reading; what came before it stays.
    EXPECT_FALSE(set_holdings_text("holding [PxQ] [q]", false, console_reporter()));
    EXPECT_EQ(holdings[0][W_PAWN], 1);
    EXPECT_EQ(holdings[0][W_QUEEN], 0);
    // The second group is never reached after the bad letter, so Black's hand stays empty.
    EXPECT_EQ(hand_count[1], 0);
}

TEST(Holding, HandsNeverHoldMorePiecesThanTheListNumbers) {
    // Every piece in hand may be dropped: with the 32 of the start position, 29 more fit.
    start_position();
    testing::internal::CaptureStdout();
    // White's group is read first and takes 25 of the 29 free places, which leaves 4 of Black's 25
    // queens before the limit stops the reading.
    set_holdings_text("holding [QQQQQQQQQQQQQQQQQQQQQQQQQ] [qqqqqqqqqqqqqqqqqqqqqqqqq]", false, console_reporter());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Too many pieces"), std::string::npos);
    EXPECT_EQ(holdings[0][W_QUEEN], 25);
    EXPECT_EQ(holdings[1][B_QUEEN], 4);
    EXPECT_EQ(piece_count + hand_count[0] + hand_count[1], MAX_PIECES);
    EXPECT_TRUE(board_is_ok());
}

TEST(Phase, CountsPiecesOtherThanPawns) {
    start_position();
    struct Case {
        const char* fen;
        int phase;
    };
    // Kings count as pieces here, so bare kings make 2. The rows with 12 and 14 pieces show that
    // the count alone does not decide: 12 with both kings at home is still phase 0, while 14 with
    // both kings moved up is already phase 1.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},  // 16 pieces
        {"rnbqkb2/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB2 w - - 0 1", 0},       // 12, kings home
        {"rnbqk3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB2 w - - 0 1", 1},        // 11
        {"rnbq1bn1/ppppkppp/8/8/8/8/PPPPKPPP/RNBQ1BN1 w - - 0 1", 1},     // 14, kings off home
        {"rk6/pppppppp/8/8/8/8/PPPPPPPP/RNBK4 w - - 0 1", 2},             // 6
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_board_fen(c.fen, console_reporter())) << c.fen;
        // The phase is computed explicitly after each set-up, so the check does not depend on the
        // FEN reader having done it.
        compute_phase();
        EXPECT_EQ(phase, c.phase) << c.fen;
    }
}

TEST(Diagram, BothOrientations) {
    start_position();
    const std::string rule = "  +----+----+----+----+----+----+----+----+\n";
    std::string white = diagram(1);
    EXPECT_EQ(white.substr(0, rule.size()), rule);
    // Black pieces carry a star and white ones a space, which keeps the cells equally wide. Rank 8
    // comes first when White is at the bottom.
    EXPECT_NE(white.find(rule + "8 | *R | *N | *B | *Q | *K | *B | *N | *R |\n" + rule), std::string::npos);
    EXPECT_NE(white.find("6 |    |    |    |    |    |    |    |    |\n"), std::string::npos);
    EXPECT_NE(white.find("1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n" + rule +
                         "\n     a    b    c    d    e    f    g    h\n\n"),
              std::string::npos);
    std::string black = diagram(0);
    // Turning the board reverses the files as well as the ranks, so the king is printed before the
    // queen. Position 0 proves that rank 1 is the very first row.
    EXPECT_EQ(black.find(rule + "1 |  R |  N |  B |  K |  Q |  B |  N |  R |\n"), 0u);
    EXPECT_NE(black.find("\n     h    g    f    e    d    c    b    a\n\n"), std::string::npos);
}

}  // namespace
