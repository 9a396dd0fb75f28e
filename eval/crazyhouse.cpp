// eval_crazyhouse: the evaluation of the drop variants, and its per-square tropism tables.
#include <cstdint>
#include <type_traits>

#include "../movegen/movegen.h"
#include "eval.h"

int zh_hand_scaling = 1;   // shrink a side's attack terms while its hand is small
int zh_king_patterns = 1;  // score the king-shield and attack patterns
int zh_king_safety = 0;    // score the attacked neighbours of each king

namespace {

// Tropism by kind, indexed by king square x 144 + piece square: one row per king square.
int16_t tropism_table[ZH_TROPISM_KINDS][BOARD_SIZE * BOARD_SIZE];

// TABLE_INDEX: the entry of a weights table that a piece of side s (0 White) reads on each square.
inline constexpr auto TABLE_INDEX = [] {
    struct { uint8_t v[2][BOARD_SIZE]; } t{};
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        t.v[0][sq] = WEIGHT_INDEX.v[sq];
        t.v[1][sq] = WEIGHT_INDEX.v[FLIP.v[sq]];
    }
    return t;
}();

// By piece code: the table of weights and the kind (-1 for the kings).
const int* const ZH_TABLE[14] = {nullptr,       ZH_PAWN_PST,   ZH_PAWN_PST,   ZH_KNIGHT_PST, ZH_KNIGHT_PST,
                                 nullptr,       nullptr,       ZH_ROOK_PST,   ZH_ROOK_PST,   ZH_QUEEN_PST,
                                 ZH_QUEEN_PST,  ZH_BISHOP_PST, ZH_BISHOP_PST, nullptr};
constexpr int ZH_KIND[14] = {-1, ZH_PAWN, ZH_PAWN, ZH_KNIGHT, ZH_KNIGHT, -1, -1,
                             ZH_ROOK, ZH_ROOK, ZH_QUEEN, ZH_QUEEN, ZH_BISHOP, ZH_BISHOP, -1};
constexpr int A2 = square_of(0, 1);
// By kind: the code of a white piece of that kind in hand (the black one is the next code).
constexpr int ZH_HAND_CODE[ZH_TROPISM_KINDS] = {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN};

// table_weight: the weight that the table of a piece of the given code holds for its square.
inline const int& table_weight(int code, int sq) {
    int side = !is_white(code);
    if (code == B_PAWN && sq == A2) return ZH_BLACK_PAWN_A2;
    return ZH_TABLE[code][TABLE_INDEX.v[side][sq]];
}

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

// NoTrace: the evaluation as the engine runs it, recording nothing; TunerTrace hands every
// weight that a term reads, with the factor it enters the White-relative score by, to the tuner.
struct NoTrace {
    void add(const int*, int, int) {}
};
struct TunerTrace {
    EvalTrace* out;
    void add(const int* weight, int sign, int shift) { out->add(out->context, weight, sign / double(1 << shift)); }
};

// use: a weight as a term reads it, recorded with its sign (and the shift that the term applies).
template <class Trace>
inline int use(Trace& trace, const int& weight, int sign, int shift = 0) {
    trace.add(&weight, sign, shift);
    return weight;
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
template <int S, class Trace>
int castle_and_centre(Trace& t) {
    using P = Side<S>;
    constexpr int SIGN = S ? -1 : 1;
    int v = 0;
    if (!(S ? black_castled : white_castled) && moved_count[P::rel(E1)]) v += use(t, ZH_KING_LEFT_HOME, SIGN);
    for (int home : {D2, E2}) {
        int sq = P::rel(home);
        if (!moved_count[sq] && board[sq + P::FORWARD] != EMPTY) v += use(t, ZH_BLOCKED_CENTRE, SIGN);
    }
    return v;
}

// king_patterns: side S's king shield, development and the attack patterns around its king,
// in S's favour.
template <int S, class Trace>
int king_patterns(const int shift[2], Trace& t) {
    using P = Side<S>;
    constexpr int SIGN = S ? -1 : 1;
    int king = S ? black_king_sq : white_king_sq;
    int v = 0;
    // 1. The pawns before a king that left the centre, and after castling the second row.
    if (king && king != P::rel(E1) && king != P::rel(D1)) {
        int front = king + P::FORWARD;
        if (board[front - 1] != P::PAWN) v += use(t, ZH_SHIELD_MISSING[0], SIGN);
        if (board[front] != P::PAWN) v += use(t, ZH_SHIELD_MISSING[1], SIGN);
        if (board[front + 1] != P::PAWN) v += use(t, ZH_SHIELD_MISSING[2], SIGN);
        if (S ? black_castled : white_castled) {
            int second = front + P::FORWARD;
            if (board[second - 1] == P::PAWN) v += use(t, ZH_SHIELD_SECOND[0], SIGN);
            if (board[second] == P::PAWN) v += use(t, ZH_SHIELD_SECOND[1], SIGN);
            if (board[second + 1] == P::PAWN) v += use(t, ZH_SHIELD_SECOND[2], SIGN);
        }
    }
    // 2. Development.
    if (moved_count[P::rel(E2)]) {
        if (moved_count[P::rel(D2)]) {
            v += use(t, ZH_DEVELOP_CENTRE, SIGN);
            if (moved_count[P::rel(G1)]) v += use(t, ZH_DEVELOP_G1, SIGN);
            if (moved_count[P::rel(B1)]) v += use(t, ZH_DEVELOP_B1, SIGN);
            if (moved_count[P::rel(C1)]) v += use(t, ZH_DEVELOP_C1, SIGN);
        } else {
            v += use(t, ZH_DEVELOP_E_PAWN, SIGN);
        }
    }
    // 3. Enemy pawns wedged before a missing g-pawn.
    if (board[P::rel(G2)] != P::PAWN &&
        (board[P::rel(F3)] == P::ENEMY_PAWN || board[P::rel(E4)] == P::ENEMY_PAWN))
        v += use(t, ZH_WEDGED_PAWN, SIGN);
    // 4. An enemy pawn or bishop right before the king.
    if (king) {
        int front = king + P::FORWARD;
        if (board[front] == P::ENEMY_PAWN || board[front] == P::ENEMY_BISHOP) {
            v += use(t, ZH_BEFORE_KING, SIGN);
            if (is_attacked(front, P::ENEMY_COLOUR)) v -= use(t, ZH_BEFORE_KING_HELD, -SIGN, shift[P::E]) >> shift[P::E];
        }
    }
    // 5. The e3 square under fire.
    int e3 = P::rel(E3);
    bool f2_pawn = board[P::rel(F2)] == P::PAWN;
    if ((f2_pawn || board[e3] == W_PAWN || board[e3] == B_PAWN) && is_attacked(e3, P::ENEMY_COLOUR)) {
        if (f2_pawn) v += use(t, ZH_E3_F2_PAWN, SIGN);
        if (board[e3] == P::PAWN) v += use(t, ZH_E3_OWN_PAWN, SIGN);
        if (board[e3] == P::ENEMY_PAWN) v += use(t, ZH_E3_ENEMY_PAWN, SIGN);
    }
    // 6. An enemy knight on g2.
    int g2 = P::rel(G2);
    if (board[g2] == P::ENEMY_KNIGHT) {
        v += is_attacked(g2, P::ENEMY_COLOUR) ? use(t, ZH_KNIGHT_G2_HELD, SIGN) : use(t, ZH_KNIGHT_G2, SIGN);
        if (board[P::rel(G1)] == P::ROOK) v += use(t, ZH_G2_ROOK_G1, SIGN);
        if (board[P::rel(F1)] == P::BISHOP) v += use(t, ZH_G2_BISHOP_F1, SIGN);
    }
    // 7. An enemy bishop on h3 before a missing g-pawn.
    if (board[P::rel(H3)] == P::ENEMY_BISHOP && board[g2] != P::PAWN) {
        if (board[g2] != P::ENEMY_KNIGHT)
            v += use(t, ZH_BISHOP_H3, SIGN);
        else if (board[P::rel(F1)] == P::KING || board[P::rel(G1)] == P::KING ||
                 board[P::rel(H1)] == P::KING)
            v += use(t, ZH_BISHOP_H3_MATE, SIGN);
        else
            v += use(t, ZH_BISHOP_H3_KNIGHT, SIGN);
    }
    return v;
}

// real_in_hand: side s's pieces of a kind in hand, without one that a bughouse partner's hand
// is only assumed to give.
inline int real_in_hand(int s, int kind) {
    int code = ZH_HAND_CODE[kind] + s;
    return holdings[s][code] - static_cast<int>((assumed_in_hand[s] >> code) & 1);
}

// hand_bucket: the row of ZH_DROP_DANGER for side s's hand, by the standard values of the pieces
// it really holds (a bughouse partner's value requests move the hand's worth, not its danger).
int hand_bucket(int s) {
    int hand = 0;
    for (int kind = 0; kind < ZH_TROPISM_KINDS; kind++)
        hand += real_in_hand(s, kind) * DEFAULT_HAND_VALUE[ZH_HAND_CODE[kind]];
    return hand == 0 ? 0 : hand < ZH_SMALL_HAND ? 1 : hand < ZH_BIG_HAND ? 2 : 3;
}

// drop_danger: what the attacker of side S's king gains from the squares next to that king that
// it attacks and S does not defend (its king aside), by what the attacker holds to drop there.
template <int S, class Trace>
int drop_danger(Trace& t) {
    int king = S ? black_king_sq : white_king_sq;
    if (!king) return 0;
    int open = 0;
    for (int step : KING_STEPS) {
        int sq = king + step;
        if (board[sq] == OFF_BOARD || !is_attacked_no_king(sq, S)) continue;
        open += !is_attacked_no_king(sq, 1 - S);
    }
    int bucket = hand_bucket(S ? 0 : 1);
    return use(t, ZH_DROP_DANGER[bucket][open], S ? 1 : -1);
}

// crazyhouse_score: the White-relative score of a crazyhouse or bughouse position.
template <class Trace>
int crazyhouse_score(Trace& t) {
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
        int sign = side ? -1 : 1;
        int v = use(t, ZH_BOARD_VALUE[kind], sign) + (use(t, table_weight(code, sq), sign, shift[side]) >> shift[side]) +
                tropism_table[kind][(side ? toward_white : toward_black) + sq];
        if constexpr (!std::is_same_v<Trace, NoTrace>) {
            int d = king_distance(side ? white_king_sq : black_king_sq, sq);
            if (d < FAR_AWAY) use(t, ZH_TROPISM[kind][d], sign);
        }
        score += side ? -v : v;
    });

    // 3. Kings, their table shrinking with the enemy's attack.
    if (white_king_sq) score += use(t, ZH_KING_PST[TABLE_INDEX.v[0][white_king_sq]], 1, shift[1]) >> shift[1];
    if (black_king_sq) score -= use(t, ZH_KING_PST[TABLE_INDEX.v[1][black_king_sq]], -1, shift[0]) >> shift[0];

    // 4. Kings that left home without castling; blocked centre pawns.
    score += castle_and_centre<0>(t) - castle_and_centre<1>(t);

    // 5. Patterns, and a check (Black's king looked at first).
    if (zh_king_patterns) {
        score += king_patterns<0>(shift, t) - king_patterns<1>(shift, t);
        if (black_king_sq && is_attacked(black_king_sq, 1))
            score += use(t, ZH_CHECK, 1, shift[0]) >> shift[0];
        else if (white_king_sq && is_attacked(white_king_sq, 0))
            score -= use(t, ZH_CHECK, -1, shift[1]) >> shift[1];
    }

    // 6. King safety by the enemy hand and the attacked squares around each king.
    if (zh_king_safety) {
        score += use(t, ZH_KING_SAFETY[safety_row(white_hand_value)][attacked_neighbours(black_king_sq, 1)], 1);
        score -= use(t, ZH_KING_SAFETY[safety_row(-black_hand_value)][attacked_neighbours(white_king_sq, 0)], -1);
    }

    // 7. Drops against each king, and the hands beyond the value they count with.
    score += drop_danger<1>(t) - drop_danger<0>(t);
    for (int kind = 0; kind < ZH_TROPISM_KINDS; kind++) {
        int extra = real_in_hand(0, kind) - real_in_hand(1, kind);
        if (extra) score += extra * use(t, ZH_HAND_BONUS[kind], extra);
    }
    return score + white_hand_value + black_hand_value;
}

// engine_score: the score as the engine computes it, with nothing recorded.
int engine_score() {
    NoTrace none;
    return crazyhouse_score(none);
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
int eval_crazyhouse() { return cached(engine_score); }

// crazyhouse_traced: the White-relative score, every weight read handed to the trace.
int crazyhouse_traced(EvalTrace& trace) {
    TunerTrace t{&trace};
    return crazyhouse_score(t);
}
