// eval_crazyhouse: the evaluation of the drop variants, and its per-square tropism tables.
#include <cstdint>

#include "../movegen/movegen.h"
#include "eval.h"

int zh_hand_scaling = 1;   // shrink a side's attack terms while its hand is small
int zh_king_patterns = 1;  // score the king-shield and attack patterns
int zh_king_safety = 0;    // score the attacked neighbours of each king

// Closeness to the enemy king by kind and king distance (distance 0 is never met on the board).
int ZH_TROPISM[5][8] = {
    {0, 40, 20, 10, 3, 1, 1, 0},     // pawn
    {0, 50, 70, 35, 10, 2, 1, 0},    // knight
    {0, 50, 25, 15, 5, 2, 2, 2},     // bishop
    {0, 50, 40, 15, 5, 1, 1, 0},     // rook
    {0, 100, 60, 20, 5, 2, 0, 0},    // queen
};

// King safety by the enemy's hand in hundreds (row) and the attacked neighbours of the king.
int ZH_KING_SAFETY[15][9] = {
    {-5, 5, 10, 15, 50, 80, 150, 150, 150},
    {-5, 15, 20, 25, 70, 150, 200, 200, 200},
    {-5, 15, 30, 30, 100, 200, 300, 300, 300},
    {-10, 20, 40, 40, 100, 200, 300, 300, 400},
    {-10, 30, 50, 80, 150, 300, 400, 400, 500},
    {-10, 35, 60, 100, 200, 250, 400, 400, 500},
    {-10, 40, 70, 110, 210, 300, 500, 500, 600},
    {-10, 45, 75, 125, 215, 300, 500, 600, 700},
    {-10, 60, 90, 130, 240, 350, 500, 600, 700},
    {-15, 60, 95, 145, 260, 350, 500, 600, 700},
    {-15, 60, 100, 150, 270, 350, 500, 600, 700},
    {-15, 60, 110, 160, 280, 400, 600, 700, 800},
    {-20, 70, 115, 165, 290, 400, 600, 700, 800},
    {-20, 80, 120, 170, 300, 450, 700, 800, 900},
    {-20, 80, 125, 175, 310, 450, 700, 800, 900},
};

namespace {

// Tropism by kind, indexed by king square x 144 + piece square: one row per king square.
int16_t tropism_table[ZH_TROPISM_KINDS][BOARD_SIZE * BOARD_SIZE];

// Piece-square tables for White, rank 8 first.
constexpr PieceSquareTable ZH_PAWN_PST = make_table({
    0,  0,  0,  0,  0,  0,  0,  0,
    25, 30, 30, 35, 35, 35, 30, 25,
    12, 18, 18, 27, 27, 18, 18, 18,
    0,  0,  10, 20, 20, 10, 5,  5,
    0,  0,  0,  14, 14, 0,  0,  0,
    0,  0,  0,  7,  7,  5,  5,  0,
    25, 25, 35, 5,  5,  50, 45, 30,
    0,  0,  0,  0,  0,  0,  0,  0,
});
constexpr PieceSquareTable ZH_KNIGHT_PST = make_table({
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 15,  25,  25,  25,  25,  15,  -10,
    -10, 15,  25,  35,  35,  35,  15,  -10,
    -10, 10,  25,  20,  25,  25,  10,  -10,
    -10, 0,   20,  20,  20,  20,  0,   -10,
    -10, 0,   15,  15,  15,  15,  0,   -10,
    -10, 0,   0,   3,   3,   0,   0,   -10,
    -20, -35, -10, -10, -10, -10, -35, -20,
});
constexpr PieceSquareTable ZH_BISHOP_PST = make_table({
    -5, -5, -10, -5, -5, -10, -5, -5,
    -5, 10, 5,   10, 10, 5,   10, -5,
    -5, 5,  6,   15, 15, 6,   5,  -5,
    -5, 3,  15,  10, 10, 15,  3,  -5,
    -5, 3,  15,  10, 10, 15,  3,  -5,
    -5, 5,  6,   15, 15, 6,   5,  -5,
    -5, 10, 5,   10, 10, 5,   10, -5,
    -5, -5, -10, -5, -5, -10, -5, -5,
});
constexpr PieceSquareTable ZH_ROOK_PST = make_table({
    10,  15,  20,  25,  25,  20,  15,  10,
    0,   10,  15,  20,  20,  15,  10,  0,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -30, -30, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0,   0,   0,   7,   10,  0,   0,   0,
    2,   2,   2,   2,   2,   2,   2,   2,
});
constexpr PieceSquareTable ZH_QUEEN_PST = make_table({
    5,   5,   5,   10,  10,  5,   5,   5,
    0,   0,   3,   3,   3,   3,   3,   0,
    -30, -30, -30, -30, -30, -30, -30, -30,
    -60, -40, -40, -60, -60, -40, -40, -60,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0,   0,   0,   7,   10,  5,   0,   0,
    0,   0,   0,   5,   0,   0,   0,   0,
});
constexpr PieceSquareTable ZH_KING_PST = make_table({
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -450, -450, -450, -450, -450, -450, -450, -450,
    -400, -400, -400, -350, -350, -400, -400, -400,
    -350, -300, -300, -250, -250, -300, -300, -350,
    -250, -200, -150, -100, -100, -150, -200, -250,
    -100, 7,    4,    0,    10,   4,    7,    -100,
});

// flipped: a White table as Black reads it.
constexpr PieceSquareTable flipped(const PieceSquareTable& white) {
    PieceSquareTable t{};
    for (int sq = 0; sq < BOARD_SIZE; sq++) t.v[sq] = white.v[FLIP.v[sq]];
    return t;
}
// Black's pawns value a2 a little more than White's value a7.
constexpr PieceSquareTable ZH_PAWN_PST_BLACK = [] {
    PieceSquareTable t = flipped(ZH_PAWN_PST);
    t.v[square_of(0, 1)] = 30;
    return t;
}();
constexpr PieceSquareTable ZH_KNIGHT_PST_BLACK = flipped(ZH_KNIGHT_PST);
constexpr PieceSquareTable ZH_ROOK_PST_BLACK = flipped(ZH_ROOK_PST);
constexpr PieceSquareTable ZH_QUEEN_PST_BLACK = flipped(ZH_QUEEN_PST);
constexpr PieceSquareTable ZH_KING_PST_BLACK = flipped(ZH_KING_PST);

// By piece code: the value on the board, the table, and the tropism kind (-1 for the kings).
constexpr int ZH_BASE[14] = {0, 100, 100, 210, 210, 0, 0, 250, 250, 450, 450, 230, 230, 0};
constexpr const PieceSquareTable* ZH_TABLE[14] = {
    nullptr,        &ZH_PAWN_PST,  &ZH_PAWN_PST_BLACK,  &ZH_KNIGHT_PST, &ZH_KNIGHT_PST_BLACK,
    nullptr,        nullptr,       &ZH_ROOK_PST,        &ZH_ROOK_PST_BLACK,
    &ZH_QUEEN_PST,  &ZH_QUEEN_PST_BLACK, &ZH_BISHOP_PST, &ZH_BISHOP_PST, nullptr};
constexpr int ZH_KIND[14] = {-1, ZH_PAWN, ZH_PAWN, ZH_KNIGHT, ZH_KNIGHT, -1, -1,
                             ZH_ROOK, ZH_ROOK, ZH_QUEEN, ZH_QUEEN, ZH_BISHOP, ZH_BISHOP, -1};

// hand_shift: how far the attack terms of a side shrink for the value of its hand.
int hand_shift(int hand) {
    hand = std::abs(hand);
    if (hand <= 200) return variant == CRAZYHOUSE ? 2 : 1;
    return hand < 700 ? 1 : 0;
}

// safety_row: the king-safety row of a hand value (hundreds, 0..14).
int safety_row(int hand) {
    int row = hand / 100;
    return row > 14 ? 14 : row < 1 ? 0 : row;
}

// attacked_neighbours: the squares next to a king that the enemy attacks, kings not counted.
int attacked_neighbours(int king, int enemy_colour) {
    if (!king) return 0;
    int count = 0;
    for (int step : KING_STEPS)
        if (board[king + step] != OFF_BOARD) count += is_attacked_no_king(king + step, enemy_colour);
    return count;
}

// The squares and pieces of side S (0 White) as its own terms see them.
template <int S>
struct Side {
    static constexpr int E = 1 - S;
    static constexpr int FORWARD = S ? -12 : 12;
    static constexpr int PAWN = W_PAWN + S, KNIGHT = W_KNIGHT + S, ROOK = W_ROOK + S;
    static constexpr int BISHOP = W_BISHOP + S, KING = W_KING + S;
    static constexpr int ENEMY_PAWN = B_PAWN - S, ENEMY_KNIGHT = B_KNIGHT - S;
    static constexpr int ENEMY_BISHOP = B_BISHOP - S;
    static constexpr int ENEMY_COLOUR = S ? 1 : 0;  // the colour argument of the attack tests
    static int rel(int sq) { return S ? FLIP.v[sq] : sq; }
};

// castle_and_centre: side S's king that left home without castling and its blocked centre
// pawns, in S's favour.
template <int S>
int castle_and_centre() {
    using P = Side<S>;
    int v = 0;
    if (!(S ? black_castled : white_castled) && moved_count[P::rel(E1)]) v -= 30;
    for (int home : {D2, E2}) {
        int sq = P::rel(home);
        if (!moved_count[sq] && board[sq + P::FORWARD] != EMPTY) v -= 15;
    }
    return v;
}

// king_patterns: side S's king shield, development and the attack patterns around its king,
// in S's favour.
template <int S>
int king_patterns(const int shift[2]) {
    using P = Side<S>;
    int king = S ? black_king_sq : white_king_sq;
    int v = 0;
    // 1. The pawns before a king that left the centre, and after castling the second row.
    if (king && king != P::rel(E1) && king != P::rel(D1)) {
        int front = king + P::FORWARD;
        if (board[front - 1] != P::PAWN) v -= 24;
        if (board[front] != P::PAWN) v -= 35;
        if (board[front + 1] != P::PAWN) v -= 24;
        if (S ? black_castled : white_castled) {
            int second = front + P::FORWARD;
            if (board[second - 1] == P::PAWN) v += 31;
            if (board[second] == P::PAWN) v += 35;
            if (board[second + 1] == P::PAWN) v += 31;
        }
    }
    // 2. Development.
    if (moved_count[P::rel(E2)]) {
        if (moved_count[P::rel(D2)]) {
            v += 75;
            if (moved_count[P::rel(G1)]) v += 40;
            if (moved_count[P::rel(B1)]) v += 35;
            if (moved_count[P::rel(C1)]) v += 30;
        } else {
            v += 30;
        }
    }
    // 3. Enemy pawns wedged before a missing g-pawn.
    if (board[P::rel(G2)] != P::PAWN &&
        (board[P::rel(F3)] == P::ENEMY_PAWN || board[P::rel(E4)] == P::ENEMY_PAWN))
        v -= 30;
    // 4. An enemy pawn or bishop right before the king.
    if (king) {
        int front = king + P::FORWARD;
        if (board[front] == P::ENEMY_PAWN || board[front] == P::ENEMY_BISHOP) {
            v -= 35;
            if (is_attacked(front, P::ENEMY_COLOUR)) v -= 150 >> shift[P::E];
        }
    }
    // 5. The e3 square under fire.
    int e3 = P::rel(E3);
    bool f2_pawn = board[P::rel(F2)] == P::PAWN;
    if ((f2_pawn || board[e3] == W_PAWN || board[e3] == B_PAWN) && is_attacked(e3, P::ENEMY_COLOUR)) {
        if (f2_pawn) v += 10;
        if (board[e3] == P::PAWN) v += 20;
        if (board[e3] == P::ENEMY_PAWN) v -= 15;
    }
    // 6. An enemy knight on g2.
    int g2 = P::rel(G2);
    if (board[g2] == P::ENEMY_KNIGHT) {
        v -= is_attacked(g2, P::ENEMY_COLOUR) ? 60 : 20;
        if (board[P::rel(G1)] == P::ROOK) v += 10;
        if (board[P::rel(F1)] == P::BISHOP) v += 10;
    }
    // 7. An enemy bishop on h3 before a missing g-pawn.
    if (board[P::rel(H3)] == P::ENEMY_BISHOP && board[g2] != P::PAWN) {
        if (board[g2] != P::ENEMY_KNIGHT)
            v -= 20;
        else if (board[P::rel(F1)] == P::KING || board[P::rel(G1)] == P::KING ||
                 board[P::rel(H1)] == P::KING)
            v -= 140;
        else
            v -= 60;
    }
    return v;
}

// crazyhouse_score: the White-relative score of a crazyhouse or bughouse position.
int crazyhouse_score() {
    // 1. Shifts: the attack terms of the side not to move shrink, the more the smaller its
    //    hand (while the engine is to move, its opponent's; otherwise the engine's own).
    int shift[2] = {0, 0};
    if (zh_hand_scaling) {
        if (white_to_move)
            shift[1] = hand_shift(black_hand_value);
        else
            shift[0] = hand_shift(white_hand_value);
    }

    // 2. Pieces other than the kings: base value, shifted table, closeness to the enemy king.
    int score = 0;
    int toward_black = black_king_sq * BOARD_SIZE, toward_white = white_king_sq * BOARD_SIZE;
    for_each_piece([&](int code, int sq) {
        int kind = ZH_KIND[code];
        if (kind < 0) return;
        int side = !is_white(code);
        int v = ZH_BASE[code] + (ZH_TABLE[code]->v[sq] >> shift[side]) +
                tropism_table[kind][(side ? toward_white : toward_black) + sq];
        score += side ? -v : v;
    });

    // 3. Kings, their table shrinking with the enemy's attack.
    if (white_king_sq) score += ZH_KING_PST.v[white_king_sq] >> shift[1];
    if (black_king_sq) score -= ZH_KING_PST_BLACK.v[black_king_sq] >> shift[0];

    // 4. Kings that left home without castling; blocked centre pawns.
    score += castle_and_centre<0>() - castle_and_centre<1>();

    // 5. Patterns, and a check (Black's king looked at first).
    if (zh_king_patterns) {
        score += king_patterns<0>(shift) - king_patterns<1>(shift);
        if (black_king_sq && is_attacked(black_king_sq, 1))
            score += 50 >> shift[0];
        else if (white_king_sq && is_attacked(white_king_sq, 0))
            score -= 50 >> shift[1];
    }

    // 6. King safety by the enemy hand and the attacked squares around each king.
    if (zh_king_safety)
        score += ZH_KING_SAFETY[safety_row(white_hand_value)][attacked_neighbours(black_king_sq, 1)] -
                 ZH_KING_SAFETY[safety_row(-black_hand_value)][attacked_neighbours(white_king_sq, 0)];

    // 7. The hands.
    return score + white_hand_value + black_hand_value;
}

}  // namespace

// build_tropism_tables: spreads ZH_TROPISM over every pair of squares (king, piece).
void build_tropism_tables() {
    for (int kind = 0; kind < ZH_TROPISM_KINDS; kind++)
        for (int king = 0; king < BOARD_SIZE; king++)
            for (int sq = 0; sq < BOARD_SIZE; sq++) {
                int d = king_distance(king, sq);
                int value = d < FAR_AWAY ? ZH_TROPISM[kind][d] : 0;  // nothing toward a missing king
                if (value > INT16_MAX) value = INT16_MAX;
                if (value < INT16_MIN) value = INT16_MIN;
                tropism_table[kind][king * BOARD_SIZE + sq] = static_cast<int16_t>(value);
            }
}

// eval_crazyhouse: the score of a crazyhouse or bughouse position for the side to move.
int eval_crazyhouse() { return cached(crazyhouse_score); }
