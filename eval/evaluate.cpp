// evaluate and the normal-chess evaluations of the opening, the middlegame and the endgame.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "eval.h"

// The SSE2 forms of gather_pieces and pawn_sums, where the compiler offers SSE2 and the build does
// not ask for the plain forms (VEKNA_SSE2=OFF defines VEKNA_NO_SSE2). Both forms give the same
// numbers.
#if defined(__SSE2__) && !defined(VEKNA_NO_SSE2)
#define EVAL_SSE2 1
#include <emmintrin.h>
#else
#define EVAL_SSE2 0
#endif

int computer_side;  // the value of white_to_move for which the engine moves

namespace {

constexpr int DEAD_DRAW_PIECES = 6;  // the material test runs on this many pieces or fewer, kings included

// square_weight: the entry of a weights table (rank 8 first, as White sees the board) for a square.
inline int square_weight(const int* table, int sq) { return table[WEIGHT_INDEX.v[sq]]; }

// What the piece walk counts for one side.
struct Tally {
    int pawns, knights, bishops, rooks, queens;
    int first_rook;   // square of the side's first rook met, 0 before
    int unstoppable;  // race bonus of the side's passed pawns
    // In the middlegame, blended by the material left: the king terms, the king's endgame table
    // value, and the king steps of the passed pawns as the endgame counts them.
    int king_middlegame, king_endgame, passer_kings;
};

// The position as one side sees it: its pawns, the enemy's, and the enemy king.
template <int S>
struct View {
    static constexpr int E = 1 - S;
    static constexpr int FORWARD = S ? -12 : 12;
    static int rel(int sq) { return S ? FLIP.v[sq] : sq; }
};

// connected_passer: the bonus of a passed pawn on file f and rank r (own terms) for each
// neighbour file whose own pawns no enemy pawn beyond them holds back.
template <int S>
int connected_passer(const PawnFiles& pf, int f, int r) {
    constexpr int E = View<S>::E;
    int bonus = 0;
    for (int g : {f + 1, f - 1}) {
        int beyond = g == f + 1 ? g + 1 : g - 1;
        if (pf.count[S][g] > 0 && pf.count[E][g] == 0 && 9 - pf.rear[E][beyond] <= pf.rear[S][g]) {
            bonus += CONNECTED_PASSER_RANK * r;
            if (r == 7 && pf.rear[S][g] >= 6) bonus += CONNECTED_PASSERS_SEVENTH;
        }
    }
    return bonus;
}

// PieceSets: the squares of the pieces by code, each a set of the 64 playing squares with bit
// 8 x rank + file (a1 is bit 0); of[EMPTY] holds the empty squares, and code the code of each
// square by bit.
struct PieceSets {
    uint64_t of[EMPTY + 1];
    alignas(16) uint8_t code[64];
};

// square_of_bit: the mailbox square of bit b of a PieceSets set.
constexpr int square_of_bit(int b) { return square_of(0, 0) + b + 4 * (b >> 3); }

// square_set: the set of one playing square.
inline uint64_t square_set(int sq) { return uint64_t{1} << (sq - square_of(0, 0) - 4 * (RANK_OF.v[sq] - 1)); }

// for_each_square: visit(square) for every square of a set, a1 first and rank by rank.
template <class Visit>
inline void for_each_square(uint64_t set, Visit visit) {
    for (; set; set &= set - 1) visit(square_of_bit(__builtin_ctzll(set)));
}

// gather_pieces: fills the sets from the board, and the pawn files, with no branch on what
// stands where. The codes of the 64 squares are packed into bytes, two ranks to a vector; each
// code's set is one comparison per vector, and the pawn files are sums and minima down the
// files of the pawn comparisons.
inline void gather_pieces(PieceSets& sets, PawnFiles& pawns) {
#if EVAL_SSE2
    auto rank_codes = [](int rank) {
        const int* row = board + square_of(0, rank);
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4));
        return _mm_packs_epi32(low, high);
    };
    __m128i ranks[4];
    for (int i = 0; i < 4; i++) {
        ranks[i] = _mm_packus_epi16(rank_codes(2 * i), rank_codes(2 * i + 1));
        _mm_store_si128(reinterpret_cast<__m128i*>(sets.code + 16 * i), ranks[i]);
    }
    // Every code is below 16: the four bits of the codes as sets, the squares by the two low bits
    // and by the two high bits of their codes, and each code's set as one of each.
    uint64_t plane[4];
    for (int k = 0; k < 4; k++) {
        plane[k] = 0;
        for (int i = 0; i < 4; i++)
            plane[k] |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(ranks[i], 7 - k))))
                        << (16 * i);
    }
    const uint64_t low[4] = {~plane[0] & ~plane[1], plane[0] & ~plane[1], ~plane[0] & plane[1], plane[0] & plane[1]};
    const uint64_t high[4] = {~plane[2] & ~plane[3], plane[2] & ~plane[3], ~plane[2] & plane[3], plane[2] & plane[3]};
    for (int code = W_PAWN; code <= EMPTY; code++) sets.of[code] = low[code & 3] & high[code >> 2];
    // The pawn files: a count and a minimum of relative ranks (7 where no pawn stands) per file,
    // first for the even and odd ranks apart, in the two halves of each vector.
    const __m128i none = _mm_set1_epi8(7);
    for (int side = 0; side < 2; side++) {
        __m128i wanted = _mm_set1_epi8(static_cast<char>(W_PAWN + side));
        __m128i count = _mm_setzero_si128(), rear = none;
        for (int i = 0; i < 4; i++) {
            __m128i here = _mm_cmpeq_epi8(ranks[i], wanted);
            int even = side ? 8 - 2 * i : 2 * i + 1, odd = side ? 7 - 2 * i : 2 * i + 2;
            __m128i rank = _mm_set_epi64x(0x0101010101010101LL * odd, 0x0101010101010101LL * even);
            count = _mm_sub_epi8(count, here);
            rear = _mm_min_epu8(rear, _mm_or_si128(_mm_and_si128(here, rank), _mm_andnot_si128(here, none)));
        }
        count = _mm_add_epi8(count, _mm_srli_si128(count, 8));
        rear = _mm_min_epu8(rear, _mm_srli_si128(rear, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&pawns.count[side][1]), count);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&pawns.rear[side][1]), rear);
        pawns.count[side][0] = pawns.count[side][9] = 0;
        pawns.rear[side][0] = pawns.rear[side][9] = 7;
    }
#else
    for (uint64_t& set : sets.of) set = 0;
    for (int side = 0; side < 2; side++)
        for (int file = 0; file < 10; file++) {
            pawns.count[side][file] = 0;
            pawns.rear[side][file] = 7;
        }
    for (int b = 0; b < 64; b++) {
        int sq = square_of_bit(b), code = board[sq];
        sets.of[code] |= uint64_t{1} << b;
        sets.code[b] = static_cast<uint8_t>(code);
        if (code != W_PAWN && code != B_PAWN) continue;
        int side = code == B_PAWN, file = FILE_OF.v[sq], rank = relative_rank(side, sq);
        pawns.count[side][file]++;
        if (rank < pawns.rear[side][file]) pawns.rear[side][file] = rank;
    }
#endif
}

// Sets of squares as PieceSets keeps them: bit 8 x rank + file.
constexpr uint64_t FILE_A_SET = 0x0101010101010101ULL, FILE_H_SET = FILE_A_SET << 7;
constexpr uint64_t rank_set(int rank) { return uint64_t{0xFF} << (8 * (rank - 1)); }

// north_fill, south_fill, file_fill: a set grown up the board, down it, or over whole files.
inline uint64_t north_fill(uint64_t set) {
    set |= set << 8;
    set |= set << 16;
    return set | set << 32;
}
inline uint64_t south_fill(uint64_t set) {
    set |= set >> 8;
    set |= set >> 16;
    return set | set >> 32;
}
inline uint64_t file_fill(uint64_t set) {
    set |= set >> 32;
    set |= set >> 16;
    set |= set >> 8;
    return (set & 0xFF) * FILE_A_SET;
}

// beside: the squares next to a set on the same rank.
inline uint64_t beside(uint64_t set) { return ((set & ~FILE_H_SET) << 1) | ((set & ~FILE_A_SET) >> 1); }

// The squares of a1's colour.
constexpr uint64_t DARK_SET = 0xAA55AA55AA55AA55ULL;

// SetPair: two sets worked on side by side (White's first where they are the sides').
typedef uint64_t SetPair __attribute__((vector_size(16)));

// count_pair: the number of squares of each set of a pair.
inline SetPair count_pair(SetPair sets) {
    sets -= (sets >> 1) & 0x5555555555555555ULL;
    sets = (sets & 0x3333333333333333ULL) + ((sets >> 2) & 0x3333333333333333ULL);
    sets = (sets + (sets >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    sets += sets >> 8;
    sets += sets >> 16;
    sets += sets >> 32;
    return sets & 0x7F;
}

// ray_fill: the sets grown along one direction through the squares of `open`, each square of a
// set walking on while the squares are open; SHIFT moves a set one step, `stay` drops the
// squares that a step would wrap round the board's edge.
template <int SHIFT>
inline SetPair ray_fill(SetPair sets, SetPair open, uint64_t stay) {
    auto step = [](SetPair x, int n) { return SHIFT > 0 ? x << (SHIFT * n) : x >> (-SHIFT * n); };
    open &= stay;
    sets |= open & step(sets, 1);
    open &= step(open, 1);
    sets |= open & step(sets, 2);
    open &= step(open, 2);
    return sets | (open & step(sets, 4));
}

// pair_step: the sets of a pair moved one step (SHIFT bits up the board, or down when negative),
// without the squares that a step wraps round the board's edge (`stay` keeps the others).
template <int SHIFT>
inline SetPair pair_step(SetPair sets, uint64_t stay) {
    return (SHIFT > 0 ? sets << SHIFT : sets >> -SHIFT) & stay;
}

// ray_attacks: the squares that the pieces of each set attack along one direction: the empty
// squares of the ray and the first one that is not.
template <int SHIFT>
inline SetPair ray_attacks(SetPair from, SetPair empty, uint64_t stay) {
    return pair_step<SHIFT>(ray_fill<SHIFT>(from, empty, stay), stay);
}

// diagonal_attacks, straight_attacks, knight_attacks, king_attacks: the squares that a bishop,
// a rook, a knight or a king on the squares of each set attacks.
inline SetPair diagonal_attacks(SetPair from, SetPair empty) {
    return ray_attacks<9>(from, empty, ~FILE_A_SET) | ray_attacks<7>(from, empty, ~FILE_H_SET) |
           ray_attacks<-7>(from, empty, ~FILE_A_SET) | ray_attacks<-9>(from, empty, ~FILE_H_SET);
}
inline SetPair straight_attacks(SetPair from, SetPair empty) {
    return ray_attacks<8>(from, empty, ~uint64_t{0}) | ray_attacks<-8>(from, empty, ~uint64_t{0}) |
           ray_attacks<1>(from, empty, ~FILE_A_SET) | ray_attacks<-1>(from, empty, ~FILE_H_SET);
}
inline SetPair knight_attacks(SetPair from) {
    constexpr uint64_t NOT_AB = ~(FILE_A_SET | FILE_A_SET << 1), NOT_GH = ~(FILE_H_SET | FILE_H_SET >> 1);
    SetPair one = pair_step<1>(from, ~FILE_A_SET) | pair_step<-1>(from, ~FILE_H_SET);
    SetPair two = pair_step<2>(from, NOT_AB) | pair_step<-2>(from, NOT_GH);
    return (one << 16) | (one >> 16) | (two << 8) | (two >> 8);
}
inline SetPair king_attacks(SetPair from) {
    SetPair row = from | pair_step<1>(from, ~FILE_A_SET) | pair_step<-1>(from, ~FILE_H_SET);
    return (row | row << 8 | row >> 8) & ~from;
}

// Activity: what the pieces of each side (White first) attack, as mobility and as attacks on the
// enemy king's zone.
struct Activity {
    int mobility[2] = {0, 0};   // weighted safe squares
    int attackers[2] = {0, 0};  // pieces attacking the enemy king's zone
    int units[2] = {0, 0};      // their attack units
    SetPair zone_attacks = {0, 0};
};

// add_piece_activity: the activity of the pieces of one kind, White's and Black's in pairs, each
// piece counting the squares of its side's area that it attacks.
template <class Attacks>
inline void add_piece_activity(uint64_t white, uint64_t black, SetPair area, SetPair zone, int mobility_weight,
                               int attack_units, Attacks attacks, Activity& a) {
    for (; white | black; white &= white - 1, black &= black - 1) {
        SetPair reach = attacks(SetPair{white & -white, black & -black});
        SetPair safe = count_pair(reach & area);
        SetPair hits = reach & zone;
        a.zone_attacks |= hits;
        for (int side = 0; side < 2; side++) {
            a.mobility[side] += mobility_weight * static_cast<int>(safe[side]);
            bool attacking = hits[side] != 0;
            a.attackers[side] += attacking;
            a.units[side] += attacking * attack_units;
        }
    }
}

// activity_score: the White-relative mobility of the pieces over the squares that no own piece
// holds and no enemy pawn attacks, and before the endgame the attacks on the kings' zones.
template <int PHASE>
int activity_score(const PieceSets& sets) {
    // 1. Each side's pieces, the squares the enemy pawns attack, and the kings' zones (the
    // zone in lane S is the enemy king's).
    uint64_t own[2] = {0, 0};
    for (int code = W_PAWN; code <= B_BISHOP; code++) own[(code - W_PAWN) & 1] |= sets.of[code];
    uint64_t white_pawns = sets.of[W_PAWN], black_pawns = sets.of[B_PAWN];
    uint64_t white_pawn_attacks = ((white_pawns & ~FILE_A_SET) << 7) | ((white_pawns & ~FILE_H_SET) << 9);
    uint64_t black_pawn_attacks = ((black_pawns & ~FILE_A_SET) >> 9) | ((black_pawns & ~FILE_H_SET) >> 7);
    SetPair area = SetPair{~own[0] & ~black_pawn_attacks, ~own[1] & ~white_pawn_attacks};
    SetPair kings = SetPair{sets.of[B_KING], sets.of[W_KING]};
    SetPair zone = PHASE != ENDGAME ? kings | king_attacks(kings) : SetPair{0, 0};
    SetPair empty = SetPair{sets.of[EMPTY], sets.of[EMPTY]};

    // 2. The pieces by kind.
    Activity a;
    auto diagonal = [empty](SetPair from) { return diagonal_attacks(from, empty); };
    auto straight = [empty](SetPair from) { return straight_attacks(from, empty); };
    auto both = [empty](SetPair from) { return diagonal_attacks(from, empty) | straight_attacks(from, empty); };
    add_piece_activity(sets.of[W_KNIGHT], sets.of[B_KNIGHT], area, zone, KNIGHT_MOBILITY[PHASE], KNIGHT_ATTACK_UNITS,
                       knight_attacks, a);
    add_piece_activity(sets.of[W_BISHOP], sets.of[B_BISHOP], area, zone, BISHOP_MOBILITY[PHASE], BISHOP_ATTACK_UNITS,
                       diagonal, a);
    add_piece_activity(sets.of[W_ROOK], sets.of[B_ROOK], area, zone, ROOK_MOBILITY[PHASE], ROOK_ATTACK_UNITS,
                       straight, a);
    add_piece_activity(sets.of[W_QUEEN], sets.of[B_QUEEN], area, zone, QUEEN_MOBILITY[PHASE], QUEEN_ATTACK_UNITS,
                       both, a);
    int score = a.mobility[0] - a.mobility[1];
    if (PHASE == ENDGAME) return score;

    // 3. The attacks on the kings: two attackers or more, their units and the zone squares hit.
    constexpr int MAX_UNITS = static_cast<int>(sizeof(KING_ATTACK) / sizeof(KING_ATTACK[0])) - 1;
    SetPair squares = count_pair(a.zone_attacks);
    for (int side = 0; side < 2; side++) {
        if (a.attackers[side] < 2) continue;
        int units = std::clamp(a.units[side] + static_cast<int>(squares[side]), 0, MAX_UNITS);
        score += side ? -KING_ATTACK[units] : KING_ATTACK[units];
    }
    return score;
}

// PawnSets: side S's pawns by their shape (see PawnShape), all pawns at once.
struct PawnSets {
    uint64_t pawns, weak, isolated, half_open, passed;
};

// pawn_sets: the shapes of side S's pawns. A pawn is weak below its seventh rank when no own pawn
// stands beside or behind it, and passed from its second rank when no enemy pawn stands on its
// file or ahead of it on the neighbour files; these are the rear-rank tests of PawnShape.
template <int S>
[[gnu::always_inline]] inline PawnSets pawn_sets(const PieceSets& sets) {
    uint64_t own = sets.of[W_PAWN + S], enemy = sets.of[B_PAWN - S];
    uint64_t own_beside = beside(own), enemy_beside = beside(enemy);
    PawnSets p;
    p.pawns = own;
    uint64_t supported = S ? south_fill(own_beside) : north_fill(own_beside);
    p.weak = own & ~supported & ~(S ? rank_set(1) | rank_set(2) : rank_set(7) | rank_set(8));
    p.isolated = p.weak & ~beside(file_fill(own));
    p.half_open = own & ~file_fill(enemy);
    uint64_t held = S ? north_fill(enemy_beside) << 8 : south_fill(enemy_beside) >> 8;
    p.passed = p.half_open & ~held & ~rank_set(S ? 8 : 1);
    return p;
}

// PawnTableByBit: PAWN_PST by PieceSets bit, for White and for Black, as bytes (the weights
// are 0..255), made from the weights when they change. Search threads may meet an unmade table
// at once: one makes it under the lock, and the others see it only once it is whole.
struct PawnTableByBit {
    alignas(16) uint8_t v[2][64];
};
PawnTableByBit PAWN_TABLE_BY_BIT;
std::atomic<bool> pawn_table_made{false};
std::mutex pawn_table_lock;

// pawn_table_by_bit: the byte table of the current pawn weights.
inline const PawnTableByBit& pawn_table_by_bit() {
    if (!pawn_table_made.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(pawn_table_lock);
        if (!pawn_table_made.load(std::memory_order_relaxed)) {
            for (int b = 0; b < 64; b++) {
                PAWN_TABLE_BY_BIT.v[0][b] = static_cast<uint8_t>(square_weight(PAWN_PST, square_of_bit(b)));
                PAWN_TABLE_BY_BIT.v[1][b] = static_cast<uint8_t>(square_weight(PAWN_PST, FLIP.v[square_of_bit(b)]));
            }
            pawn_table_made.store(true, std::memory_order_release);
        }
    }
    return PAWN_TABLE_BY_BIT;
}

// PawnSums: over all of a side's pawns, their number, their table values, and the own pawns
// beside each on its file (a file of n pawns gives n x (n - 1)).
struct PawnSums {
    int count, table, doubled;
};

// pawn_sums: the sums of side S's pawns, from the square codes and the file counts.
template <int S>
PawnSums pawn_sums(const PieceSets& sets, const PawnFiles& pf) {
    PawnSums sums;
#if EVAL_SSE2
    const __m128i zero = _mm_setzero_si128(), wanted = _mm_set1_epi8(static_cast<char>(W_PAWN + S));
    __m128i table = zero;
    for (int i = 0; i < 4; i++) {
        __m128i here = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(sets.code + 16 * i)), wanted);
        __m128i values = _mm_load_si128(reinterpret_cast<const __m128i*>(pawn_table_by_bit().v[S] + 16 * i));
        table = _mm_add_epi64(table, _mm_sad_epu8(_mm_and_si128(here, values), zero));
    }
    sums.table = _mm_cvtsi128_si32(table) + _mm_cvtsi128_si32(_mm_srli_si128(table, 8));
    __m128i files = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pf.count[S][1]));
    sums.count = _mm_cvtsi128_si32(_mm_sad_epu8(files, zero));
    __m128i wide = _mm_unpacklo_epi8(files, zero);
    __m128i pairs = _mm_madd_epi16(wide, _mm_sub_epi16(wide, _mm_set1_epi16(1)));
    pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x4E));
    pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
    sums.doubled = _mm_cvtsi128_si32(pairs);
#else
    sums.count = sums.table = sums.doubled = 0;
    for (int b = 0; b < 64; b++)
        if (sets.code[b] == W_PAWN + S) sums.table += pawn_table_by_bit().v[S][b];
    for (int file = 1; file <= 8; file++) {
        int n = pf.count[S][file];
        sums.count += n;
        sums.doubled += n * (n - 1);
    }
#endif
    return sums;
}

// passed_terms: what side S's passed pawn on sq adds beyond the terms of every pawn, in S's
// favour, past the opening.
template <int PHASE, int S>
int passed_terms(int sq, bool isolated, const PawnFiles& pf, Tally& tally, int enemy_king) {
    constexpr int E = View<S>::E;
    const uint8_t* own = pf.count[S];
    int f = FILE_OF.v[sq], r = relative_rank(S, sq);
    int pst = square_weight(PAWN_PST, View<S>::rel(sq));
    int v = PASSED_PST_TIMES[PHASE] * pst + PASSED_PAWN[PHASE];
    if (PHASE == MIDDLEGAME) {
        if (!isolated) v += PASSED_NOT_ISOLATED[PHASE] + connected_passer<S>(pf, f, r);
        return own[f - 1] ? v : v + PASSED_LEFT_FILE_EMPTY[PHASE];
    }
    // The race: the pawn needs 8 - r moves; the enemy king, one tempo less when it is to move.
    int queening = square_of(f - 1, S ? 0 : 7);
    int pawn_moves = 8 - r, king_moves = king_distance(enemy_king, queening);
    bool defender_moves = (white_to_move ? 0 : 1) == E;
    tally.unstoppable += (pawn_moves < king_moves - defender_moves) * UNSTOPPABLE;
    if (f == 1 || f == 8) v += PASSED_ROOK_FILE_PST_TIMES * pst + PASSED_ROOK_FILE;
    if (!isolated) v += PASSED_NOT_ISOLATED[PHASE] + connected_passer<S>(pf, f, r);
    return own[f - 1] ? v : v + PASSED_LEFT_FILE_EMPTY[PHASE];
}

// passer_path: what side S's passed pawn on sq adds past the opening by its rank, by the pieces
// on its way, and in the endgame by the distances of the kings to the square before it, in S's
// favour (in the middlegame those are kept in the tally).
template <int PHASE, int S>
int passer_path(int sq, const PieceSets& sets, Tally& tally) {
    int r = relative_rank(S, sq), beyond_second = r - 2;
    int v = PASSED_RANK[PHASE][r - 1];
    uint64_t pawn = square_set(sq), ahead = S ? south_fill(pawn) >> 8 : north_fill(pawn) << 8;
    int front = sq + View<S>::FORWARD;  // off the board for a pawn on the last rank
    if (board[front] != EMPTY)
        v += PASSED_BLOCKED[PHASE] * beyond_second;
    else if (!(ahead & ~sets.of[EMPTY]))
        v += PASSED_FREE_PATH[PHASE] * beyond_second;
    int own_king = S ? black_king_sq : white_king_sq, enemy_king = S ? white_king_sq : black_king_sq;
    int kings = beyond_second *
                (PASSER_ENEMY_KING * king_distance(enemy_king, front) + PASSER_OWN_KING * king_distance(own_king, front));
    if (PHASE == ENDGAME) return v + kings;
    tally.passer_kings += kings;
    return v;
}

// pawn_terms: the value of side S's pawns, in S's favour. The weak, isolated and half-open
// penalties are counted over the sets; a pawn's own terms come from a walk over them.
template <int PHASE, int S>
int pawn_terms(const PieceSets& sets, const PawnFiles& pf, Tally& tally, int enemy_king) {
    PawnSets p = pawn_sets<S>(sets);
    int v = 0;

    // 1. Material, table and doubled pawns: each pawn loses its weight for every other own pawn
    // on its file.
    PawnSums sums = pawn_sums<S>(sets, pf);
    tally.pawns += sums.count;
    v += PAWN_VALUE * sums.count + sums.table + DOUBLED_PAWN[PHASE] * sums.doubled;
    if (PHASE == MIDDLEGAME)
        for_each_square(p.pawns, [&](int sq) { v += PAWN_TROPISM[king_distance(enemy_king, sq)]; });

    // 2. Weak and isolated pawns, more so on a half-open file (in the opening the weak penalty
    // spares the starting rank). A penalty of "isolated ? I : weak ? W : 0" per pawn is W per
    // weak pawn and I - W more per isolated one: the weights are W, I - W on any file, then the
    // same for a half-open file.
    const int w[4] = {WEAK_PAWN[PHASE], ISOLATED_PAWN[PHASE] - WEAK_PAWN[PHASE], WEAK_PAWN_OPEN_FILE[PHASE],
                      ISOLATED_PAWN_OPEN_FILE[PHASE] - WEAK_PAWN_OPEN_FILE[PHASE]};
    uint64_t weak = PHASE == OPENING ? p.weak & ~rank_set(S ? 7 : 2) : p.weak;
    SetPair any = count_pair(SetPair{weak, weak & p.isolated});
    SetPair open = count_pair(SetPair{p.half_open & p.weak, p.half_open & p.isolated});
    v += static_cast<int>(w[0] * any[0] + w[1] * any[1] + w[2] * open[0] + w[3] * open[1]);

    // 3. Passed pawns.
    for_each_square(p.passed, [&](int sq) {
        bool isolated = p.isolated & square_set(sq);
        if (PHASE == OPENING)
            v += PASSED_PAWN[PHASE] + PASSED_PST_TIMES[PHASE] * square_weight(PAWN_PST, View<S>::rel(sq)) +
                 (isolated ? 0 : PASSED_NOT_ISOLATED[PHASE]);
        else
            v += passed_terms<PHASE, S>(sq, isolated, pf, tally, enemy_king) + passer_path<PHASE, S>(sq, sets, tally);
    });
    return v;
}

// rook_terms: the value of side S's rook on sq, in S's favour.
template <int PHASE, int S>
int rook_terms(int sq, const PawnFiles& pf, Tally& tally, int enemy_king) {
    constexpr int E = View<S>::E;
    int f = FILE_OF.v[sq];
    bool seventh = relative_rank(S, sq) == 7;
    bool second = tally.rooks == 1;
    bool later = tally.rooks >= 1;
    bool first_on_seventh = later && relative_rank(S, tally.first_rook) == 7;
    bool on_first_file = later && FILE_OF.v[tally.first_rook] == f;
    bool no_own_pawn = !pf.count[S][f], no_enemy_pawn = !pf.count[E][f];
    if (!later) tally.first_rook = sq;
    tally.rooks++;

    // In the opening every later rook on the first's file counts, and the seventh rank is no pair.
    bool pair_on_seventh = PHASE != OPENING && second && first_on_seventh;
    bool pair_on_file = PHASE == OPENING ? on_first_file : second && on_first_file;
    int v = ROOK_VALUE;
    if (PHASE == MIDDLEGAME) v += SLIDER_TROPISM[king_distance(enemy_king, sq)];
    if (seventh) v += ROOK_SEVENTH[PHASE] + (pair_on_seventh ? ROOKS_ON_SEVENTH[PHASE] : 0);
    if (no_own_pawn)
        v += ROOK_HALF_OPEN + (no_enemy_pawn ? ROOK_OPEN : 0) + (pair_on_file ? ROOKS_ON_FILE[PHASE] : 0);
    return v;
}

// king_terms: the value of side S's king on sq before the endgame, in S's favour.
template <int PHASE, int S>
int king_terms(int sq, const PawnFiles& pf) {
    const uint8_t* own = pf.count[S];
    const uint8_t* own_rear = pf.rear[S];
    int f = FILE_OF.v[sq], r = relative_rank(S, sq);
    int castled = S ? black_castled : white_castled;
    int v = square_weight(KING_PST_MG, View<S>::rel(sq));

    // 1. Castling, or a king that moved without it.
    if (castled == (S ? 4 : 2))
        v += CASTLED_LONG[PHASE];
    else if (castled == (S ? 3 : 1))
        v += CASTLED_SHORT[PHASE];
    else if (moved_count[View<S>::rel(E1)])
        v += KING_MOVED[PHASE] + (own[f] ? 0 : KING_MOVED_OPEN_FILE[PHASE]);

    // 2. A king in the centre, or the pawn shield of a king on a wing.
    if (f == 4 || f == 5) return v + KING_IN_CENTRE[PHASE];
    int weight = SHIELD_PAWN[PHASE];
    if (own[f] && r < own_rear[f])
        v += weight - weight * (own_rear[f] - r);
    else
        v += SHIELD_MISSING[PHASE];
    weight = SIDE_SHIELD_PAWN[PHASE];
    for (int g : {f + 1, f - 1}) {
        if (own[g] && r < own_rear[g])
            v += weight - weight * (own_rear[g] - r);
        else
            v += SIDE_SHIELD_MISSING[PHASE];
    }
    return v;
}

// rooks_in_list_order: the squares of side S's rooks in piece-list order, and their number.
template <int S>
int rooks_in_list_order(const PieceSets& sets, int (&squares)[64]) {
    int n = 0;
    for_each_square(sets.of[W_ROOK + S], [&](int sq) { squares[n++] = sq; });
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && piece_number[squares[j]] < piece_number[squares[j - 1]]; j--) {
            int t = squares[j];
            squares[j] = squares[j - 1];
            squares[j - 1] = t;
        }
    return n;
}

// all_rook_terms: the values of side S's rooks, in S's favour. The rook terms compare each rook
// with the side's first in piece-list order; with one or two rooks the order does not change
// their sum, and they are counted over sets. Three or more are walked in that order.
template <int PHASE, int S>
int all_rook_terms(const PieceSets& sets, Tally& tally, const PawnFiles& pf, int enemy_king) {
    uint64_t rooks = sets.of[W_ROOK + S], first = rooks & -rooks, second = rooks & ~first;
    if (second & (second - 1)) {
        int v = 0, squares[64];
        for (int i = 0, n = rooks_in_list_order<S>(sets, squares); i < n; i++)
            v += rook_terms<PHASE, S>(squares[i], pf, tally, enemy_king);
        return v;
    }
    auto up_to_two = [](uint64_t set) { return (set != 0) + ((set & (set - 1)) != 0); };
    uint64_t seventh = rooks & rank_set(S ? 2 : 7);
    uint64_t half_open = rooks & ~file_fill(sets.of[W_PAWN + S]), open = half_open & ~file_fill(sets.of[B_PAWN - S]);
    bool pair_on_seventh = second && seventh == rooks;
    bool pair_on_file = second && (file_fill(first) & second) && half_open == rooks;
    int n = up_to_two(rooks);
    tally.rooks += n;
    int v = ROOK_VALUE * n + ROOK_HALF_OPEN * up_to_two(half_open) + ROOK_OPEN * up_to_two(open);
    if (PHASE == MIDDLEGAME)
        for_each_square(rooks, [&](int sq) { v += SLIDER_TROPISM[king_distance(enemy_king, sq)]; });
    return v + ROOK_SEVENTH[PHASE] * up_to_two(seventh) + ROOKS_ON_SEVENTH[PHASE] * pair_on_seventh +
           ROOKS_ON_FILE[PHASE] * pair_on_file;
}

// side_terms: the values of all of side S's pieces, in S's favour. Each kind is walked apart.
template <int PHASE, int S>
int side_terms(const PieceSets& sets, const PawnFiles& pf, Tally& tally, int enemy_king) {
    int v = 0;
    auto each = [&sets](int code, auto terms) { for_each_square(sets.of[code], terms); };
    v += pawn_terms<PHASE, S>(sets, pf, tally, enemy_king);
    each(W_KNIGHT + S, [&](int sq) {
        tally.knights++;
        v += KNIGHT_VALUE + square_weight(KNIGHT_PST, View<S>::rel(sq)) +
             (PHASE == ENDGAME ? 0 : KNIGHT_TROPISM[king_distance(enemy_king, sq)]);
    });
    each(W_BISHOP + S, [&](int sq) {
        tally.bishops++;
        if (PHASE == ENDGAME) {
            v += BISHOP_VALUE[PHASE] + square_weight(BISHOP_PST, View<S>::rel(sq));
            return;
        }
        const int* tropism = PHASE == OPENING ? BISHOP_TROPISM_OPENING : SLIDER_TROPISM;
        v += BISHOP_VALUE[PHASE] + square_weight(BISHOP_PST, View<S>::rel(sq)) + tropism[king_distance(enemy_king, sq)];
    });
    uint64_t bishops = sets.of[W_BISHOP + S];
    if ((bishops & DARK_SET) && (bishops & ~DARK_SET)) v += BISHOP_PAIR[PHASE];
    v += all_rook_terms<PHASE, S>(sets, tally, pf, enemy_king);
    each(W_QUEEN + S, [&](int sq) {
        tally.queens++;
        if (PHASE == ENDGAME) {
            v += QUEEN_VALUE;
            return;
        }
        int q = QUEEN_VALUE + QUEEN_TROPISM[king_distance(enemy_king, sq)];
        if (PHASE == OPENING && sq != View<S>::rel(D1)) {
            for (int home : {B1, C1, F1, G1})
                if (!moved_count[View<S>::rel(home)]) {
                    q += QUEEN_OUT_EARLY;
                    break;
                }
        }
        v += q;
    });
    if (PHASE == OPENING) each(W_KING + S, [&](int sq) { v += king_terms<PHASE, S>(sq, pf); });
    if (PHASE == MIDDLEGAME)
        each(W_KING + S, [&](int sq) {
            tally.king_middlegame += king_terms<PHASE, S>(sq, pf);
            tally.king_endgame += square_weight(KING_PST_EG, View<S>::rel(sq));
        });
    return v;
}

// centre_and_storm: the blocked centre pawns of side S and, with the kings on different
// wings, its pawns storming the enemy king and the open files before its own, in S's favour.
template <int PHASE, int S>
int centre_and_storm(const PawnFiles& pf, int own_king, int enemy_king) {
    constexpr int E = View<S>::E;
    int v = 0;
    for (int home : {D2, E2}) {
        int sq = View<S>::rel(home);
        v += (!moved_count[sq] & (board[sq + View<S>::FORWARD] != EMPTY)) * BLOCKED_CENTRE[PHASE];
    }
    if (!own_king || !enemy_king) return v;
    int kf = FILE_OF.v[own_king], ef = FILE_OF.v[enemy_king];
    if (std::abs(kf - ef) <= 2) return v;
    v += PAWN_STORM[PHASE] * (pf.rear[S][ef - 1] + pf.rear[S][ef] + pf.rear[S][ef + 1]);
    v += !pf.count[E][kf] * KING_FILE_OPEN[PHASE] + (!pf.count[E][kf - 1] + !pf.count[E][kf + 1]) * KING_SIDE_FILE_OPEN[PHASE];
    return v;
}

// imbalance: 120 to the side with more minor pieces where the majors allow it, or to the side
// with the only queen when all else is even.
int imbalance(const Tally& w, const Tally& b) {
    int wm = w.knights + w.bishops, bm = b.knights + b.bishops;
    int wM = w.rooks + w.queens, bM = b.rooks + b.queens;
    if (wm == bm) {
        if (wM != bM) return 0;
        if (w.queens && !b.queens) return IMBALANCE;
        if (b.queens && !w.queens) return -IMBALANCE;
        return 0;
    }
    if (wM == bM) return wm > bm ? IMBALANCE : -IMBALANCE;
    int k = std::abs(wM - bM);
    if (k > 2) return 0;
    if (wm > bm + k) return IMBALANCE;
    if (bm > wm + k) return -IMBALANCE;
    return 0;
}

// drawish_without_pawns: true for the pawnless material balances that cannot be won.
bool drawish_without_pawns(const Tally& w, const Tally& b) {
    int rooks = w.rooks + b.rooks, queens = w.queens + b.queens;
    int wm = w.knights + w.bishops, bm = b.knights + b.bishops;
    if (queens) return false;
    if (rooks) {
        if (w.rooks == 1 && b.rooks == 1) return wm <= 1 && bm <= 1;
        bool w_lone_rook = w.rooks == 1 && wm == 0, b_lone_rook = b.rooks == 1 && bm == 0;
        return (w_lone_rook && b.rooks == 0 && bm >= 1 && bm <= 2) ||
               (b_lone_rook && w.rooks == 0 && wm >= 1 && wm <= 2);
    }
    if (w.bishops + b.bishops == 0) return w.knights <= 2 && b.knights <= 2;
    if (w.knights + b.knights == 0) return std::abs(w.bishops - b.bishops) < 2;
    auto harmless = [](const Tally& t) {
        return (t.knights <= 2 && t.bishops == 0) || (t.bishops == 1 && t.knights == 0);
    };
    return harmless(w) && harmless(b);
}

// blended_kings: the White-relative middlegame king terms, blended into the endgame's king table
// and passed-pawn king steps as the material (knights and bishops 1, rooks 2, queens 4) falls
// from KING_TAPER_FULL to KING_TAPER_EMPTY.
int blended_kings(const Tally& w, const Tally& b) {
    auto material = [](const Tally& t) { return t.knights + t.bishops + 2 * t.rooks + 4 * t.queens; };
    int span = std::max(KING_TAPER_FULL - KING_TAPER_EMPTY, 1);
    int late = std::clamp(KING_TAPER_FULL - material(w) - material(b), 0, span);
    int middlegame = w.king_middlegame - b.king_middlegame;
    int endgame = w.king_endgame - b.king_endgame + w.passer_kings - b.passer_kings;
    return (middlegame * (span - late) + endgame * late) / span;
}

// normal_score: the White-relative normal-chess score of one phase.
template <int PHASE>
int normal_score() {
    // 1. The pieces by kind, and the pawn files.
    PieceSets sets;
    PawnFiles pf;
    gather_pieces(sets, pf);

    // 2. Every piece, White adding and Black subtracting.
    Tally white{}, black{};
    int score = side_terms<PHASE, 0>(sets, pf, white, black_king_sq);
    score -= side_terms<PHASE, 1>(sets, pf, black, white_king_sq);

    // 3. Mobility, and before the endgame the attacks on the kings.
    score += activity_score<PHASE>(sets);

    // 4. Blocked centre and pawn storms.
    score += centre_and_storm<PHASE, 0>(pf, white_king_sq, black_king_sq);
    score -= centre_and_storm<PHASE, 1>(pf, black_king_sq, white_king_sq);

    // 5. Imbalance; in the middlegame the kings, their terms giving way to the endgame's as the
    // material falls; in the endgame the races and the pawnless draws.
    if (PHASE == MIDDLEGAME) score += imbalance(white, black) + blended_kings(white, black);
    if (PHASE == ENDGAME) {
        if (!(white.rooks | white.queens | white.bishops | white.knights)) score -= black.unstoppable;
        if (!(black.rooks | black.queens | black.bishops | black.knights)) score += white.unstoppable;
        if (white.pawns || black.pawns)
            score += imbalance(white, black);
        else if (drawish_without_pawns(white, black))
            score = 0;
        score += square_weight(KING_PST_EG, white_king_sq) - square_weight(KING_PST_EG, FLIP.v[black_king_sq]);
    }
    return score;
}

}  // namespace

// pawn_weights_changed: the pawn table is made again from PAWN_PST before its next use.
void pawn_weights_changed() { pawn_table_made.store(false, std::memory_order_release); }

// eval_opening: the normal-chess score while the kings may still castle.
int eval_opening() { return cached(normal_score<OPENING>); }

// eval_middlegame: the normal-chess score with most pieces on the board.
int eval_middlegame() { return cached(normal_score<MIDDLEGAME>); }

// eval_endgame: the normal-chess score with six pieces or fewer besides the pawns.
int eval_endgame() { return cached(normal_score<ENDGAME>); }

// evaluate: the score for the side to move, by variant and, in normal chess, by phase. A normal-chess
// position that no one can win any more is a draw.
int evaluate() {
    switch (variant) {
        case NORMAL:
            if (piece_count <= DEAD_DRAW_PIECES && insufficient_material()) return 0;
            if (phase == OPENING) return eval_opening();
            if (phase == ENDGAME) return eval_endgame();
            return eval_middlegame();
        case SUICIDE: return eval_suicide();
        case LOSERS: return eval_losers();
        default: return eval_crazyhouse();
    }
}
