// Make and unmake restore everything and keep every incremental quantity; move notation both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "movegen/movegen.h"
#include "perft_suite.h"

namespace {

// Snapshot: every field that make and unmake touch.
struct Snapshot {
    // These copies must have the same dimensions as the engine arrays they mirror, because take()
    // copies by the size of the source. Every member is an int or a uint32_t, so on platforms
    // where both take four bytes the struct has no padding and can be compared as raw memory.
    int board_[BOARD_SIZE], piece_list_[PIECE_SLOTS], piece_number_[BOARD_SIZE], was_promoted_[PIECE_SLOTS], moved_count_[BOARD_SIZE];
    // Filled from piece_list and was_promoted together, so it ties each mark to a square and not
    // just to a piece number. Squares without a piece stay 0.
    int promoted_on_[BOARD_SIZE];  // the promoted marks by the squares of their pieces
    int holdings_[2][16], hand_count_[2];
    int piece_count_, white_to_move_, white_king_sq_, black_king_sq_, white_castled_, black_castled_;
    int ep_square_, fifty_, ply_, material_, white_hand_value_, black_hand_value_;
    uint32_t hash_key_, hold_hash_;
};

// Starts from an uninitialised struct, so every member must be assigned here. A field added to
// Snapshot but not filled would hold indeterminate bytes and make the memcmp in check_restored
// fail at random.
Snapshot take() {
    Snapshot s;
    std::memcpy(s.board_, board, sizeof(board));
    std::memcpy(s.piece_list_, piece_list, sizeof(piece_list));
    std::memcpy(s.piece_number_, piece_number, sizeof(piece_number));
    std::memcpy(s.was_promoted_, was_promoted, sizeof(was_promoted));
    std::memset(s.promoted_on_, 0, sizeof(s.promoted_on_));
    // Piece numbers 1 to 61 are scanned. A zero in piece_list marks a slot without a piece, which
    // works because square 0 lies outside the board (a1 is 26).
    for (int n = 1; n < 62; n++)
        if (piece_list[n]) s.promoted_on_[piece_list[n]] = was_promoted[n];
    std::memcpy(s.moved_count_, moved_count, sizeof(moved_count));
    std::memcpy(s.holdings_, holdings, sizeof(holdings));
    std::memcpy(s.hand_count_, hand_count, sizeof(hand_count));
    s.piece_count_ = piece_count, s.white_to_move_ = white_to_move;
    s.white_king_sq_ = white_king_sq, s.black_king_sq_ = black_king_sq;
    s.white_castled_ = white_castled, s.black_castled_ = black_castled;
    s.ep_square_ = ep_square, s.fifty_ = fifty, s.ply_ = ply, s.material_ = material;
    s.white_hand_value_ = white_hand_value, s.black_hand_value_ = black_hand_value;
    s.hash_key_ = hash_key, s.hold_hash_ = hold_hash;
    return s;
}

// What the hands should add up to: sums that make and unmake must keep in step with the counts.
struct HandSums {
    // Each offset is the engine's running total minus the same total counted afresh from board and
    // hands. The absolute value does not matter, only that it stays the same from one position to
    // the next.
    int material_offset, white_value_offset, black_value_offset, count_offset[2];
};

// Reads the globals of the current position and changes nothing, so it can be called between make
// and unmake.
HandSums hand_sums() {
    HandSums h{material, white_hand_value, black_hand_value, {hand_count[0], hand_count[1]}};
    // Going from a1 (26) to h8 (117) in steps of one also crosses the border squares between the
    // ranks, for example 34 to 37 after h1. The OFF_BOARD test keeps them from being used as an
    // index into piece_value.
    for (int sq = A1; sq <= H8; sq++)
        if (board[sq] != OFF_BOARD && board[sq] != EMPTY) h.material_offset -= piece_value[board[sq]];
    // Side 0 is White's hand and side 1 Black's. Both hands are scanned over the codes of both
    // colours, so a piece filed under the wrong colour still enters the sums.
    for (int side = 0; side < 2; side++)
        for (int code = W_PAWN; code <= B_BISHOP; code++) {
            int n = holdings[side][code];
            // Pieces in hand count towards material at their piece_value, while the per-side hand
            // totals use the separate hand_value table.
            h.material_offset -= n * piece_value[code];
            (side ? h.black_value_offset : h.white_value_offset) -= n * hand_value[code];
            h.count_offset[side] -= n;
        }
    return h;
}

// The checks after each make and unmake: the invariants of the position and its incremental sums.
class Walker {
public:
    // The reference sums are taken here, so the position must already be set up when a Walker is
    // constructed, and a new position needs a new Walker.
    explicit Walker(const std::string& where) : where_(where), sums_(hand_sums()) {}
    // Counts made moves over the whole recursion, illegal ones included, and is what the budget is
    // compared with.
    long visited = 0;

    // Depth-first walk over the generated moves. It leaves the position as it found it, since each
    // make_move is paired with an unmake_move before the loop goes on, even when the budget runs
    // out deeper down.
    void walk(int depth, long budget) {
        if (depth == 0 || visited >= budget) return;
        Move moves[MOVE_LIST_SIZE];
        // Whether the side to move is in check has to be found before the move is made, because
        // check_legal is called after make_move and takes this earlier state as an argument.
        int count = gen_moves(moves, ALL_MOVES), checked = in_check();
        for (int i = 0; i < count && visited < budget; i++) {
            // Each move gets its own snapshot, so a fault in unmaking is pinned to the move that
            // caused it and not to a later one.
            Snapshot before = take();
            make_move(moves, i);
            visited++;
            // Runs before the legality test on purpose: a move that leaves the king attacked must
            // still keep the lists, keys and sums consistent, as the engine has to make it in
            // order to reject it.
            check_position(moves[i]);
            // Only legal moves are followed further. Illegal ones are still unmade and compared
            // below.
            if (check_legal(moves, i, checked)) walk(depth - 1, budget);
            unmake_move(moves, i);
            check_restored(before, moves[i]);
            // A failed ASSERT only returns from the helper it stands in, so the walk has to ask
            // for failures itself. Without this, one broken unmake would be reported again for
            // every later move.
            if (::testing::Test::HasFailure()) return;
        }
    }

private:
    std::string where_;
    HandSums sums_;

    // Expects the position right after make_move, with the side to move already switched. It
    // returns void because the ASSERT macros need that.
    void check_position(const Move& m) {
        ASSERT_TRUE(board_is_ok()) << where_ << " after " << text(m);
        // hold_hash is updated move by move, so it is compared with a key computed from nothing
        // but the current hands.
        ASSERT_EQ(hold_hash, compute_hold_hash()) << where_ << " after " << text(m);
        HandSums now = hand_sums();
        if (variant == CRAZYHOUSE) {  // in bughouse captures leave the board without entering a hand
            // Example: when a promoted queen is taken, the board scan loses a queen and the hand
            // gains a pawn. If material changed by exactly those two values, the offset is the
            // same as at the start.
            ASSERT_EQ(now.material_offset, sums_.material_offset) << where_ << " after " << text(m);
            ASSERT_EQ(now.white_value_offset, sums_.white_value_offset) << where_ << " after " << text(m);
            ASSERT_EQ(now.black_value_offset, sums_.black_value_offset) << where_ << " after " << text(m);
        }
        // Unlike the value sums, hand_count must agree with the holdings in every variant, so this
        // is checked without a condition.
        ASSERT_EQ(now.count_offset[0], sums_.count_offset[0]) << where_ << " after " << text(m);
        ASSERT_EQ(now.count_offset[1], sums_.count_offset[1]) << where_ << " after " << text(m);
        // The turn has passed to the opponent, so the mover is the side not to move: after a White
        // move white_to_move is 0 and White's king square is looked up.
        int mover_king = white_to_move ? black_king_sq : white_king_sq;
        if (variant != SUICIDE) {
            ASSERT_EQ(board[mover_king], white_to_move ? B_KING : W_KING) << where_;
        }
    }

    // Call it after unmake_move with the snapshot taken before make_move. The two king squares are
    // the only fields exempted, and only in suicide.
    void check_restored(Snapshot before, const Move& m) {
        Snapshot after = take();
        // Suicide may have several kings or none; there the king squares mean nothing.
        if (variant == SUICIDE) after.white_king_sq_ = before.white_king_sq_, after.black_king_sq_ = before.black_king_sq_;
        // A byte comparison covers all fields at once but does not say which one differs. The
        // message gives the position and the move to replay.
        ASSERT_EQ(std::memcmp(&before, &after, sizeof(Snapshot)), 0) << where_ << " unmaking " << text(m);
    }

    // Returns a std::string, so the text is copied out before the local buffer goes away.
    static std::string text(const Move& m) {
        char t[16];
        move_to_coord(m, t);
        return t;
    }
};

// Walk the first rows of every suite a few plies deep, checking after each make and unmake.
TEST(MakeUnmake, RestoresEverythingOnReferenceTrees) {
    // An unlimited LEAF_CAP means an optimised build without the address sanitizer. The budget
    // applies to each position separately, as every case below gets its own Walker.
    const long budget = perft_suite::LEAF_CAP == UINT64_MAX ? 60000 : 8000;
    for (const char* name : perft_suite::VARIANT_NAMES) {
        perft_suite::Suite suite = perft_suite::load(name);
        // A missing or unreadable data file yields no cases, and the loop below would then pass
        // without having tested anything.
        ASSERT_FALSE(suite.cases.empty()) << name;
        for (const auto& c : suite.cases) {
            ASSERT_TRUE(perft_suite::set_up(name, c.fen, c.holding)) << c.fen;
            Walker walker(std::string(name) + " " + c.fen);
            // Three plies are enough for a move, a reply and a second move by the same side, so
            // captured pieces can come back as drops in crazyhouse.
            walker.walk(3, budget);
            if (::testing::Test::HasFailure()) return;
            // Guards against a case whose position generates no moves, which would otherwise count
            // as passed.
            EXPECT_GT(walker.visited, 0) << name << " " << c.fen;
        }
    }
}

// The incremental quantities of single moves, as the rules describe them.
TEST(MakeUnmake, SingleMoveEffects) {
    perft_suite::set_up("normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-");
    // The initialisers run in this order: from, to, captured piece, promotion or dropped piece,
    // castling code, en passant flag. The moves below are written by hand in the same layout.
    Move m[1] = {{text_square('e', '2'), text_square('e', '4'), EMPTY, 0, 0, 0}};
    make_move(m, 0);
    // Square 54 is e3, the square passed over: 26 + 12 x 2 + 4. It is set although no black pawn
    // stands ready to capture there.
    EXPECT_EQ(ep_square, 54);
    EXPECT_EQ(fifty, 0);
    unmake_move(m, 0);

    // O-O moves the rook's number with it and records the castled code.
    perft_suite::set_up("normal", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "-");
    // The number is read before the move, since it identifies the rook while its square changes.
    // After castling, the same number must lead to f1.
    int rook_number = piece_number[H1];
    // Castling is given as the king's own step from e1 to g1 with code 1. The rook's part is left
    // to make_move.
    m[0] = {E1, G1, EMPTY, 0, 1, 0};
    make_move(m, 0);
    EXPECT_EQ(piece_list[rook_number], F1);
    EXPECT_EQ(white_castled, 1);
    EXPECT_EQ(white_king_sq, G1);
    unmake_move(m, 0);
    EXPECT_EQ(white_castled, 0);

    // Crazyhouse: capturing a promoted queen gives a pawn; a drop counts towards the fifty moves
    // and leaves the castling squares' counts alone.
    perft_suite::set_up("crazyhouse", "r3k3/8/8/8/8/8/8/Q~3K2R w Kq - 0 1", "[R] []");
    // In the FEN, "~" marks the queen on a1 as promoted. The a-file is open, so the rook on a8 can
    // take it.
    Move capture[1] = {{A8, A1, W_QUEEN, 0, 0, 0}};
    // The FEN gives White the move, so the turn is switched by hand for Black's capture and
    // switched back before White's drop.
    white_to_move = 0;
    int before = material;
    make_move(capture, 0);
    // Index 1 is Black's hand. The captured piece changes colour as well as type: a white queen
    // leaves and a black pawn arrives.
    EXPECT_EQ(holdings[1][B_PAWN], 1);
    EXPECT_EQ(holdings[1][B_QUEEN], 0);
    EXPECT_EQ(material, before - PIECE_VALUES_DROP[W_QUEEN] + PIECE_VALUES_DROP[B_PAWN]);
    unmake_move(capture, 0);
    white_to_move = 1;
    // A drop has no origin, so from is 0, and the piece code sits in the field used for
    // promotions. H1 - 1 is g1, as neighbouring files differ by one.
    Move drop[1] = {{0, H1 - 1, EMPTY, W_ROOK, 0, 0}};
    // A value other than zero is needed to tell a counter that goes on (7 to 8) from one that is
    // reset.
    fifty = 7;
    make_move(drop, 0);
    EXPECT_EQ(fifty, 8);
    EXPECT_EQ(moved_count[G1], 0);
    unmake_move(drop, 0);

    // En passant outside the drop variants changes material by the pawn only.
    perft_suite::set_up("losers", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "-");
    before = material;
    // The destination d6 is empty and the captured pawn stands on d5, so the final 1 is what tells
    // make_move to remove a piece from another square than the one moved to.
    Move ep[1] = {{text_square('e', '5'), text_square('d', '6'), B_PAWN, 0, 0, 1}};
    make_move(ep, 0);
    EXPECT_EQ(material, before - PIECE_VALUES_LOSERS[B_PAWN]);
    // The losers variant has no hands, so a captured pawn must leave no trace in the hand totals.
    EXPECT_EQ(white_hand_value, 0);
    EXPECT_EQ(board[text_square('d', '5')], EMPTY);
    unmake_move(ep, 0);
}

// Drops and captures of counts that a "holding" line can give stay inside the key table.
TEST(MakeUnmake, FullHandsStayInBounds) {
    // Thirty queens a side is only the start. If White drops one on d1 and the queen on a1 takes
    // it, the hands hold 29 and 31, so the keys must cover counts above those in the holding text.
    std::string thirty(30, 'Q');
    ASSERT_TRUE(perft_suite::set_up("crazyhouse", "4k3/8/8/8/8/8/8/q3K3 w - - 0 1", "[" + thirty + "] [" + thirty + "]"));
    EXPECT_EQ(holdings[0][W_QUEEN], 30);
    Walker walker("full hands");
    walker.walk(2, 3000);
}

// Notation: coordinate text, SAN, and parsing.
struct NotationCase {
    const char* variant_name;
    const char* fen;
    const char* holding;
    const char* coord;  // the move as typed
    const char* san;    // its SAN, or nullptr when parse_move must refuse it
};

// Rows often come in pairs that differ in one respect. With a rook on e7 the knight on e2 is
// pinned and b1c3 is "nc3"; without that rook both knights can reach c3 and it becomes "nbc3". The
// refused rows include a trailing space, a carriage return and a promotion without its letter.
const NotationCase NOTATION[] = {
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "g1f3", "nf3"},
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "E2E4", "e4"},
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "e2e4 ", nullptr},
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "e2e4\r", nullptr},
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "e2e", nullptr},
    {"normal", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "-", "e2e5", nullptr},
    {"normal", "4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "-", "e5d6", "exd6"},
    {"normal", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "-", "e5d6", "exd6"},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "e7d8q", "exd8=q+"},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "e7d8", nullptr},
    {"normal", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "-", "a1d1", "rad1"},
    {"normal", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "-", "a1a3", "r1a3"},
    {"normal", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "-", "a5a3", "r5a3"},
    {"normal", "4k3/8/8/8/8/8/8/N3K2N w - - 0 1", "-", "a1b3", "nb3"},        // one knight reaches b3
    {"normal", "4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1", "-", "b1c3", "nc3"},    // the rival is pinned
    {"normal", "4k3/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "-", "b1c3", "nbc3"},
    {"normal", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "-", "e1g1", "O-O"},
    {"normal", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "-", "e8c8", "O-O-O"},
    {"normal", "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "-", "a1a8", "ra8#"},
    {"normal", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "-", "a1a8", "ra8+"},
    {"normal", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "-", "e2d2", nullptr},    // pinned rook
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[N] []", "n@f3", "n@f3"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[N] []", "N@F3", "n@f3"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[P] []", "p@e8", nullptr},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[] []", "q@e2", nullptr},
    {"suicide", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "-", "a1a8", "ra8"},           // no check in suicide
    {"suicide", "8/8/8/8/8/8/1p6/8 b - - 0 1", "-", "b2b1k", "b1=k"},
    {"suicide", "8/8/8/8/8/8/1p5P/8 b - - 0 1", "-", "b2b1q", "b1=q"},
    {"suicide", "8/8/8/8/8/1p6/P7/8 w - - 0 1", "-", "a2a3", nullptr},          // capture obligation
    {"losers", "4k3/8/8/8/8/1p6/P7/4K3 w - - 0 1", "-", "a2a3", nullptr},       // capture obligation
    {"losers", "4k3/8/8/8/8/1p6/P7/4K3 w - - 0 1", "-", "a2b3", "axb3"},
};

TEST(Notation, TextAndSanTable) {
    for (const NotationCase& n : NOTATION) {
        ASSERT_TRUE(perft_suite::set_up(n.variant_name, n.fen, n.holding)) << n.fen;
        uint32_t key = hash_key;
        Move move{};
        int ok = parse_move(n.coord, move);
        EXPECT_EQ(hash_key, key);
        if (!n.san) {
            EXPECT_EQ(ok, 0) << n.fen << " " << n.coord;
            continue;
        }
        ASSERT_EQ(ok, 1) << n.fen << " " << n.coord;
        char coord[16], san[16];
        move_to_coord(move, coord);
        move_to_san(move, san);
        // The written text is the typed one in lower case, except a dropped piece's letter.
        std::string lower = n.coord;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.size() > 1 && lower[1] == '@') lower[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(lower[0])));
        EXPECT_EQ(coord, lower) << n.fen;
        EXPECT_STREQ(san, n.san) << n.fen << " " << n.coord;
        EXPECT_EQ(hash_key, key);
        EXPECT_TRUE(board_is_ok());
    }
}

TEST(Notation, IllegalMoveAndShapes) {
    // A pseudo-legal move that leaves the king attacked is written "illg".
    perft_suite::set_up("normal", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "-");
    // The move is built directly because parse_move refuses it, as the same position in the table
    // above shows. The rook on e2 shields the king on e1 from the rook on e7.
    Move pinned{text_square('e', '2'), text_square('d', '2'), EMPTY, 0, 0, 0};
    char san[16];
    move_to_san(pinned, san);
    EXPECT_STREQ(san, "illg");
    // Promotion letters in coordinates.
    char coord[16];
    // No pawn stands on a7 in the current position, so these texts must come from the fields of
    // the move alone. The king is included because suicide allows promotion to it.
    const std::pair<int, const char*> promotions[] = {
        {W_KNIGHT, "a7a8n"}, {W_BISHOP, "a7a8b"}, {W_ROOK, "a7a8r"}, {W_QUEEN, "a7a8q"}, {W_KING, "a7a8k"}};
    for (const auto& [code, text] : promotions) {
        move_to_coord(Move{text_square('a', '7'), A8, EMPTY, code, 0, 0}, coord);
        EXPECT_STREQ(coord, text);
    }
    // Only the shape of the text counts here: "a7a8q" is accepted although the position has no
    // such move, while "new" and "perft 3" must not be taken for moves.
    for (const char* yes : {"e2e4", "N@f3", "a7a8q", "e1g1"}) EXPECT_EQ(looks_like_move(yes), 1) << yes;
    for (const char* no : {"", "e2", "new", "2e4e", "e2-e4", "perft 3"}) EXPECT_EQ(looks_like_move(no), 0) << no;
}

// SAN input: the one legal move that a text names, or why there is none.
struct SanCase {
    // The coord field is left empty when no single move is expected. The test reads it only for
    // SAN_ONE.
    const char* variant_name;
    const char* fen;
    const char* holding;
    const char* text;
    bool lower_case;     // lower-case piece letters allowed
    SanResult expected;
    const char* coord;   // the move found, for SAN_ONE
};

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White's f1 and g1 are empty while b1, c1 and d1 are occupied, so the one position serves both
// the accepted and the refused castling. The knight on f3 can also take on e5.
constexpr const char* ITALIAN = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

const SanCase SAN_CASES[] = {
    {"normal", START, "-", "e4", false, SAN_ONE, "e2e4"},
    {"normal", START, "-", "e3", false, SAN_ONE, "e2e3"},
    {"normal", START, "-", "e5", false, SAN_NO_MOVE, ""},
    {"normal", START, "-", "Nf3", false, SAN_ONE, "g1f3"},
    {"normal", START, "-", "Nf3!?", false, SAN_ONE, "g1f3"},
    {"normal", START, "-", "Ng1f3", false, SAN_ONE, "g1f3"},
    {"normal", START, "-", "Ng1-f3", false, SAN_ONE, "g1f3"},
    {"normal", START, "-", "Nxf3", false, SAN_NO_MOVE, ""},     // "x" must name a capture
    {"normal", START, "-", "nf3", false, SAN_NOT_SAN, ""},      // PGN letters are upper case
    {"normal", START, "-", "nf3", true, SAN_ONE, "g1f3"},
    {"normal", START, "-", "Nf3 ", false, SAN_NOT_SAN, ""},     // nothing may follow the move
    {"normal", START, "-", "Nf3\r", false, SAN_NOT_SAN, ""},
    {"normal", START, "-", "Bb5", false, SAN_NO_MOVE, ""},
    {"normal", START, "-", "b4", true, SAN_ONE, "b2b4"},
    {"normal", START, "-", "Ke2", false, SAN_NO_MOVE, ""},
    {"normal", START, "-", "", true, SAN_NOT_SAN, ""},
    {"normal", START, "-", "new", true, SAN_NOT_SAN, ""},
    {"normal", START, "-", "Zf3", true, SAN_NOT_SAN, ""},
    {"normal", START, "-", "e9", true, SAN_NOT_SAN, ""},
    {"normal", START, "-", "xe4", true, SAN_NOT_SAN, ""},      // a pawn capture names its file
    {"normal", ITALIAN, "-", "O-O", false, SAN_ONE, "e1g1"},
    {"normal", ITALIAN, "-", "0-0+", false, SAN_ONE, "e1g1"},
    {"normal", ITALIAN, "-", "o-o", false, SAN_NOT_SAN, ""},
    {"normal", ITALIAN, "-", "o-o", true, SAN_ONE, "e1g1"},
    {"normal", ITALIAN, "-", "O-O-O", false, SAN_NO_MOVE, ""},
    {"normal", ITALIAN, "-", "Kg1", false, SAN_NO_MOVE, ""},     // castling is not a king step
    {"normal", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "-", "O-O-O", false, SAN_ONE, "e8c8"},
    {"normal", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "-", "0-0-0#", false, SAN_ONE, "e8c8"},
    // Captures, with and without the "x"; en passant.
    {"normal", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "-", "exd5", false, SAN_ONE, "e4d5"},
    {"normal", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "-", "ed5", false, SAN_ONE, "e4d5"},
    {"normal", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "-", "d5", false, SAN_NO_MOVE, ""},
    {"normal", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "-", "exd6", false, SAN_ONE, "e5d6"},
    {"normal", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "-", "exd6e.p.", false, SAN_ONE, "e5d6"},
    {"normal", ITALIAN, "-", "Nxe5", false, SAN_ONE, "f3e5"},
    {"normal", ITALIAN, "-", "Ne5", false, SAN_ONE, "f3e5"},
    // Disambiguation by file, by rank, by both, or none where one is needed.
    {"normal", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "-", "Rad1", false, SAN_ONE, "a1d1"},
    {"normal", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "-", "Rhd1", false, SAN_ONE, "h1d1"},
    {"normal", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "-", "Rd1", false, SAN_AMBIGUOUS, ""},
    {"normal", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "-", "rd1", true, SAN_AMBIGUOUS, ""},
    {"normal", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "-", "R1a3", false, SAN_ONE, "a1a3"},
    {"normal", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "-", "R5a3", false, SAN_ONE, "a5a3"},
    {"normal", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "-", "Raa3", false, SAN_AMBIGUOUS, ""},
    {"normal", "4k3/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "-", "Nbc3", false, SAN_ONE, "b1c3"},
    {"normal", "4k3/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "-", "Nc3", false, SAN_AMBIGUOUS, ""},
    {"normal", "4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1", "-", "Nc3", false, SAN_ONE, "b1c3"},  // the rival is pinned
    {"normal", "4k3/8/8/8/8/2Q1Q3/8/2Q1K3 w - - 0 1", "-", "Qc3d2", false, SAN_ONE, "c3d2"},
    {"normal", "4k3/8/8/8/8/2Q1Q3/8/2Q1K3 w - - 0 1", "-", "Qcd2", false, SAN_AMBIGUOUS, ""},
    // Promotions, with and without "=", letters of either case.
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "exd8=Q+", false, SAN_ONE, "e7d8q"},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "exd8=q", true, SAN_ONE, "e7d8q"},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "exd8N", false, SAN_ONE, "e7d8n"},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "exd8", false, SAN_NO_MOVE, ""},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "exd8=K", false, SAN_NO_MOVE, ""},
    {"normal", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "-", "Rxd8=Q", false, SAN_NOT_SAN, ""},
    {"normal", "3rk3/8/8/8/8/8/4p3/1K6 b - - 0 1", "-", "e1=Q", false, SAN_ONE, "e2e1q"},
    {"suicide", "8/8/8/8/8/8/1p6/8 b - - 0 1", "-", "b1=K", false, SAN_ONE, "b2b1k"},
    // A lower-case "b" is the bishop and the b-file at once.
    {"normal", "4k3/8/8/B7/8/2n5/1P6/4K3 w - - 0 1", "-", "bxc3", true, SAN_AMBIGUOUS, ""},
    {"normal", "4k3/8/8/B7/8/2n5/1P6/4K3 w - - 0 1", "-", "bxc3", false, SAN_ONE, "b2c3"},
    {"normal", "4k3/8/8/B7/8/2n5/1P6/4K3 w - - 0 1", "-", "Bxc3", true, SAN_ONE, "a5c3"},
    {"normal", "4k3/8/8/8/8/2n5/8/B3K3 w - - 0 1", "-", "bxc3", true, SAN_ONE, "a1c3"},
    // Drops.
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "N@f3", false, SAN_ONE, "N@f3"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "N@e7+", false, SAN_ONE, "N@e7"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "P@e4", false, SAN_ONE, "P@e4"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "p@e4", true, SAN_ONE, "P@e4"},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "p@e4", false, SAN_NOT_SAN, ""},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "P@e8", false, SAN_NO_MOVE, ""},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "Q@e4", false, SAN_NO_MOVE, ""},
    {"crazyhouse", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[NP] []", "N@e1", false, SAN_NO_MOVE, ""},
    // Compulsory captures: losers by the candidate list, suicide by the generator.
    {"losers", "4k3/8/8/8/8/1p6/P7/4K3 w - - 0 1", "-", "a3", false, SAN_NO_MOVE, ""},
    {"losers", "4k3/8/8/8/8/1p6/P7/4K3 w - - 0 1", "-", "axb3", false, SAN_ONE, "a2b3"},
    {"suicide", "8/8/8/8/8/1p6/P7/8 w - - 0 1", "-", "a3", false, SAN_NO_MOVE, ""},
    {"suicide", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "-", "O-O", false, SAN_NO_MOVE, ""},
    // A move that would leave the king attacked names nothing.
    {"normal", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "-", "Rd2", false, SAN_NO_MOVE, ""},
};

TEST(Notation, SanInput) {
    for (const SanCase& c : SAN_CASES) {
        ASSERT_TRUE(perft_suite::set_up(c.variant_name, c.fen, c.holding)) << c.fen;
        // Both keys are kept, because the table includes drops and trying one would touch the
        // hands as well as the board.
        uint32_t key = hash_key, holds = hold_hash;
        Move move{};
        SanResult result = read_san(c.text, move, c.lower_case);
        EXPECT_EQ(result, c.expected) << c.fen << " " << c.text;
        EXPECT_EQ(hash_key, key);
        EXPECT_EQ(hold_hash, holds);
        EXPECT_TRUE(board_is_ok());
        // The move is compared only if one was both found and expected. Any disagreement between
        // the two results has been reported above already.
        if (result != SAN_ONE || c.expected != SAN_ONE) continue;
        char coord[16];
        move_to_coord(move, coord);
        EXPECT_STREQ(coord, c.coord) << c.fen << " " << c.text;
    }
}

// Every move that the engine writes in SAN, upper or lower case, reads back as that move.
TEST(Notation, SanOfEveryMoveReadsBack) {
    for (const char* name : perft_suite::VARIANT_NAMES) {
        perft_suite::Suite suite = perft_suite::load(name);
        for (const auto& c : suite.cases) {
            ASSERT_TRUE(perft_suite::set_up(name, c.fen, c.holding)) << c.fen;
            Move moves[MOVE_LIST_SIZE];
            // The generator may return moves that leave the king attacked, so the list has to be
            // filtered before each move is written and read back.
            int count = gen_moves(moves, ALL_MOVES);
            for (int i = 0; i < count; i++) {
                Move legal{};
                char coord[16], san[16];
                move_to_coord(moves[i], coord);
                // Here parse_move serves only as a legality filter; the move it fills in is not
                // used further.
                if (!parse_move(coord, legal)) continue;  // illegal, or not a candidate in losers
                move_to_san(moves[i], san);
                // PGN's letters: pieces, drops and promotions upper case.
                std::string upper = san;
                // For a drop, from is 0, a square off the board and so not a pawn. That is why a
                // pawn drop also gets its capital, "p@e4" becoming "P@e4", while an ordinary pawn
                // move keeps its lower-case file letter.
                int code = board[moves[i].from];
                if (!moves[i].castled && code != W_PAWN && code != B_PAWN)
                    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
                // A promotion is a pawn move, so its first letter stays as it is and only the
                // letter after "=" is raised.
                size_t eq = upper.find('=');
                if (eq != std::string::npos) upper[eq + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[eq + 1])));
                // Each move is read twice: the engine's own text with lower-case pieces allowed,
                // then the upper-case form under the strict rule.
                for (const auto& [text, lower] : {std::pair<std::string, bool>{san, true}, {upper, false}}) {
                    Move read{};
                    SanResult result = read_san(text.c_str(), read, lower);
                    // The engine's lower-case "b" may also read as a pawn of the b-file.
                    if (lower && result == SAN_AMBIGUOUS && san[0] == 'b') continue;
                    ASSERT_EQ(result, SAN_ONE) << name << " " << c.fen << " " << text;
                    char back[16];
                    // The moves are compared through their coordinate text, which holds the
                    // squares and any promotion or dropped piece.
                    move_to_coord(read, back);
                    ASSERT_STREQ(back, coord) << name << " " << c.fen << " " << text;
                }
            }
        }
    }
}

}  // namespace
