// Move ordering: scores for a fresh move list, best-remaining selection, static exchange evaluation.
#include <bit>
#include <cstdlib>

#include "../movegen/movegen.h"
#include "search.h"

namespace {

constexpr int PV_SCORE = 1000000;        // the previous variation's move and the hash move
constexpr int GOOD_CAPTURE = 50000;      // added to captures that do not lose material
constexpr int LOSING_CAPTURE = -50;      // exchange values below it stay below quiet moves
constexpr int KILLER_BONUS[3] = {10000, 5000, 2500};
constexpr int COUNTER_BONUS = 3000;      // the quiet move that refuted the move before
constexpr int ATTACKER_ROOM = 24;        // more than the attackers one side can have on a square

// Attacker lists of see, by side (0 White, 1 Black): the values of the pieces, as only their
// values decide the exchange.
thread_local int attacker_value[2][ATTACKER_ROOM];
thread_local int attacker_count[2];

// What a piece code is to an attacked square: SEE_CLASS[code].
constexpr uint8_t SEE_ORTHOGONAL = 1, SEE_DIAGONAL = 2, SEE_KING = 4, SEE_KNIGHT = 8,
                  SEE_WHITE_PAWN = 16, SEE_BLACK_PAWN = 32, SEE_PAWN_OR_FRAME = 64;
inline constexpr auto SEE_CLASS = [] {
    struct { uint8_t v[16]; } t{};
    t.v[OFF_BOARD] = SEE_PAWN_OR_FRAME;
    t.v[W_PAWN] = SEE_WHITE_PAWN | SEE_PAWN_OR_FRAME;
    t.v[B_PAWN] = SEE_BLACK_PAWN | SEE_PAWN_OR_FRAME;
    t.v[W_KNIGHT] = t.v[B_KNIGHT] = SEE_KNIGHT;
    t.v[W_KING] = t.v[B_KING] = SEE_KING;
    t.v[W_ROOK] = t.v[B_ROOK] = SEE_ORTHOGONAL;
    t.v[W_QUEEN] = t.v[B_QUEEN] = SEE_ORTHOGONAL | SEE_DIAGONAL;
    t.v[W_BISHOP] = t.v[B_BISHOP] = SEE_DIAGONAL;
    return t;
}();

inline int value_of(int code) { return std::abs(piece_value[code]); }

inline void add_attacker(int code) {
    int side = is_white(code) ? 0 : 1;
    if (attacker_count[side] < ATTACKER_ROOM) attacker_value[side][attacker_count[side]++] = value_of(code);
}

// collect_attackers: appends the attackers of `square` to the side lists; the capturing piece is
// off the board meanwhile. A king or pawn next to the square hides the other attackers of its
// group of directions from the directions scanned after it (the orthogonals 12, -12, 1, -1 and the
// diagonals 11, -11, 13, -13, in that order); there is no x-ray.
void collect_attackers(int square) {
    // 1. Contacts: the first king next to the square orthogonally, and the first king or attacking
    // pawn next to it diagonally (a White pawn attacks from below, a Black one from above), end
    // the scans of their groups: each cut is the number of its group's lines still looked along.
    int orthogonal_cut = 4, diagonal_cut = 4;
    for (int k = 0; k < 4; k++) {
        int code = board[square + ORTHOGONAL_STEPS[k]];
        if (SEE_CLASS.v[code] & SEE_KING) {
            add_attacker(code);
            orthogonal_cut = k;
            break;
        }
    }
    for (int k = 0; k < 4; k++) {
        int step = DIAGONAL_STEPS[k], code = board[square + step];
        unsigned contact = SEE_KING | (step < 0 ? SEE_WHITE_PAWN : SEE_BLACK_PAWN);
        if (SEE_CLASS.v[code] & contact) {
            add_attacker(code);
            diagonal_cut = k;
            break;
        }
    }
    // 2. Sliders: the first piece met along each line still scanned counts when it moves along
    // that line (the lifted piece is off the board, so the walk sees past it).
    for (int k = 0; k < orthogonal_cut; k++) {
        int code = board[first_piece(square, ORTHOGONAL_STEPS[k])];
        if (SEE_CLASS.v[code] & SEE_ORTHOGONAL) add_attacker(code);
    }
    for (int k = 0; k < diagonal_cut; k++) {
        int code = board[first_piece(square, DIAGONAL_STEPS[k])];
        if (SEE_CLASS.v[code] & SEE_DIAGONAL) add_attacker(code);
    }
    // 3. Knights: one test for all eight squares first, as most squares have none.
    unsigned knights = 0;
    for (int step : KNIGHT_STEPS) knights |= SEE_CLASS.v[board[square + step]];
    if (!(knights & SEE_KNIGHT)) return;
    for (int step : KNIGHT_STEPS) {
        int code = board[square + step];
        if (SEE_CLASS.v[code] & SEE_KNIGHT) add_attacker(code);
    }
}

// exchange_score: the ordering score of a capture with exchange value v; it never falls as v rises.
inline int exchange_score(int v) { return v < LOSING_CAPTURE ? v : v + GOOD_CAPTURE; }

// capture_part: the ordering score a capture earns from its exchange value.
inline int capture_part(const Move& m, int* ex, int i) {
    if (m.captured == EMPTY) {
        ex[i] = 0;
        return 0;
    }
    int v = see(white_to_move ? 0 : 1, m.target, m.from);
    ex[i] = v;
    return exchange_score(v);
}

// best_index: the index of the highest score above -MATE (lowest index on ties), -1 when none is
// left. A short list takes one pass whose choices are conditional moves; a long one is first
// searched for the highest score, in a loop without branches that the compiler vectorises, then
// for the first move that has it.
inline int best_index(const int* scores, int count) {
    constexpr int SHORT_LIST = 16;
    if (count < SHORT_LIST) {
        int best = -1, best_score = -MATE;
        for (int i = 0; i < count; i++) {
            bool higher = scores[i] > best_score;
            best = higher ? i : best;
            best_score = higher ? scores[i] : best_score;
        }
        return best;
    }
    int best_score = -MATE;
    for (int i = 0; i < count; i++) best_score = scores[i] > best_score ? scores[i] : best_score;
    if (best_score == -MATE) return -1;
    int best = 0;
    while (scores[best] != best_score) best++;
    return best;
}

// move_key: from, target and promoted in one word, so that moves compare as same_move does.
inline uint32_t move_key(const Move& m) {
    return static_cast<uint32_t>(m.from) | static_cast<uint32_t>(m.target) << 8 |
           static_cast<uint32_t>(m.promoted) << 16;
}

// QuietScore: the history credit of a quiet move, plus the killer bonus of the ply or the bonus
// of the counter to the move before.
struct QuietScore {
    const int (&history)[BOARD_SIZE][BOARD_SIZE];
    uint32_t killers[3], counter;
    explicit QuietScore(const SearchState& s)
        : history(s.history),
          killers{move_key(s.killer1[ply]), move_key(s.killer2[ply]), move_key(s.killer3[ply])},
          counter(move_key(s.counter_move[history_from(s.current_path[ply])][s.current_path[ply].target])) {}
    int operator()(const Move& m) const {
        if (m.captured != EMPTY) return 0;
        int v = history[history_from(m)][m.target];
        uint32_t key = move_key(m);
        if (key == killers[0])
            v += KILLER_BONUS[0];
        else if (key == killers[1])
            v += KILLER_BONUS[1];
        else if (key == killers[2])
            v += KILLER_BONUS[2];
        else if (key == counter)
            v += COUNTER_BONUS;
        return v;
    }
};

}  // namespace

// see: the material result of the capture from `from` to `target` by `side` (0 White), by a
// swap-off of the cheapest attackers; the board is unchanged on return.
int see(int side, int target, int from) {
    // 1. Lift the moving piece; it is the first entry of its side's list.
    int mover = board[from];
    board[from] = EMPTY;
    attacker_count[0] = attacker_count[1] = 0;
    attacker_value[side][0] = value_of(mover);
    attacker_count[side] = 1;
    collect_attackers(target);
    board[from] = mover;
    int gain = value_of(board[target]);
    int other = side ^ 1;
    if (attacker_count[other] == 0) return gain;
    // 2. Swap off, the other side first, keeping the bounds of what each side can force.
    int r = gain, upper = gain, lower = NO_SCORE;
    int next[2];
    next[side] = 1;
    next[other] = 0;
    int on_target = attacker_value[side][0];
    for (int c = other; next[c] < attacker_count[c]; c ^= 1) {
        int* list = attacker_value[c];
        int cheapest = next[c];
        for (int j = cheapest + 1; j < attacker_count[c]; j++)
            if (list[j] < list[cheapest]) cheapest = j;
        int taken = list[cheapest];
        list[cheapest] = list[next[c]];
        list[next[c]] = taken;
        if (c == other) {
            r -= on_target;
            if (r > lower) lower = r;
            if (next[side] >= attacker_count[side] && r < upper) upper = r;
        } else {
            r += on_target;
            if (r < upper) upper = r;
            if (next[other] >= attacker_count[other] && r > lower) lower = r;
        }
        on_target = taken;
        next[c]++;
    }
    return upper < lower ? upper : lower;
}

// order_moves: ordering scores for every move of a fresh list, exchange values for captures, and
// follow_pv kept true only while the list holds the previous variation's move of this ply. Off the
// variation, with `unscored` given, a capture other than the hash move gets for now the score of
// the best exchange it can be, its victim won outright, and its bit in `unscored` (bit i of word
// i / 64); the MovePicker works the exchange out only when that bound would be picked, and a node
// that ends at its first moves never pays for the others.
void order_moves(SearchState& s, const Move* list, int* scores, int* ex, int count, int hash_index,
                 uint64_t* unscored) {
    assert(count >= 0 && count <= MOVE_LIST_SIZE && hash_index >= -1 && hash_index < count);
    const QuietScore quiet_part(s);
    if (s.follow_pv) {
        s.follow_pv = 0;
        const Move& pv_move = s.pv[1][ply];
        bool by_subtree = ply == 1 && s.iteration_depth >= 2;
        uint32_t divisor = s.nodes / 100 > 1000000 ? 1000 : 100;
        for (int i = 0; i < count; i++) {
            const Move& m = list[i];
            scores[i] = capture_part(m, ex, i);
            if (same_move(m, pv_move)) {
                scores[i] = PV_SCORE;
                s.follow_pv = 1;
            } else if (hash_index == i) {
                scores[i] = PV_SCORE;
            } else if (by_subtree) {
                scores[i] = static_cast<int>(s.root_node_counts[i] / divisor);
            } else {
                scores[i] += quiet_part(m);
            }
        }
        return;
    }
    if (!unscored) {
        for (int i = 0; i < count; i++) {
            const Move& m = list[i];
            int e = capture_part(m, ex, i);
            if (hash_index == i) e = PV_SCORE;
            scores[i] = e + quiet_part(m);
        }
        return;
    }
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        if (hash_index == i) {
            capture_part(m, ex, i);
            scores[i] = PV_SCORE + quiet_part(m);
        } else if (m.captured == EMPTY) {
            ex[i] = 0;
            scores[i] = quiet_part(m);
        } else {
            scores[i] = exchange_score(value_of(board[m.target]));
            unscored[i / 64] |= uint64_t{1} << (i % 64);
        }
    }
}

// pick_move: the index of the highest score above -MATE (lowest index on ties), marked as taken;
// -1 when none is left.
int pick_move(int* scores, int count) {
    int best = best_index(scores, count);
    if (best >= 0) scores[best] = -MATE;
    return best;
}

// MovePicker::pick: pick_move over the scores as they would be with every exchange worked out. A
// bound on top is replaced by its capture's own score until a score of a worked out move is on
// top, lowest index among its equals: no bound, and so no capture behind it, beats that score or
// ties it from a lower index. A bound that holds is at once such a score.
int MovePicker::pick() {
    for (;;) {
        int best = best_index(scores_, count_);
        if (best < 0) return -1;
        uint64_t bit = uint64_t{1} << (best % 64);
        if (unscored_[best / 64] & bit) {
            unscored_[best / 64] &= ~bit;
            int bound = scores_[best];
            scores_[best] = capture_part(list_[best], ex_, best);
            if (scores_[best] < bound) continue;
        }
        scores_[best] = -MATE;
        return best;
    }
}

// MovePicker::score_all: every exchange still unscored worked out.
void MovePicker::score_all() {
    for (int w = 0; w < UNSCORED_WORDS; w++) {
        for (uint64_t left = unscored_[w]; left; left &= left - 1) {
            int i = 64 * w + std::countr_zero(left);
            scores_[i] = capture_part(list_[i], ex_, i);
        }
        unscored_[w] = 0;
    }
}

// sort_rest: the moves not taken yet, by falling score and, among equal scores, by index; an
// insertion sort, stable, over the few dozen moves a node usually has.
void MovePicker::sort_rest() {
    int key[MOVE_LIST_SIZE];
    int n = 0;
    for (int i = 0; i < count_; i++) {
        int s = scores_[i];
        if (s <= -MATE) continue;
        int j = n++;
        for (; j > 0 && key[j - 1] < s; j--) {
            key[j] = key[j - 1];
            order_[j] = order_[j - 1];
        }
        key[j] = s;
        order_[j] = i;
    }
    sorted_ = n;
}
