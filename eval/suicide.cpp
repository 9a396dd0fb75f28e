// eval_suicide: the evaluation of suicide and giveaway, where the side that loses every piece wins.
#include "../movegen/movegen.h"
#include "eval.h"

namespace {

// table_weight: SUICIDE_PST for side S's piece on sq (Black reads the mirrored square).
template <int S>
inline int table_weight(int sq) { return SUICIDE_PST[WEIGHT_INDEX.v[S ? FLIP.v[sq] : sq]]; }

// square_colour: 1 on dark squares (a1 is dark), 0 on light ones.
int square_colour(int sq) { return (FILE_OF.v[sq] + RANK_OF.v[sq] + 1) & 1; }

// exposure: pawn_exposure for side S's pawn on sq (offsets as White sees them, negated for Black).
template <int S>
int exposure(int sq) {
    constexpr int DIR = S ? -1 : 1;
    constexpr int ENEMY_PAWN = B_PAWN - S;
    constexpr int ENEMY_COLOUR = S ? 1 : 0;
    int r = relative_rank(S, sq);
    if (r == 8) return 0;  // a pawn on its last rank has nowhere to go
    auto enemy_pawn_at = [sq](int offset) { return board[sq + DIR * offset] == ENEMY_PAWN; };
    // 1. An enemy pawn two ranks ahead shields it.
    if (enemy_pawn_at(22) || enemy_pawn_at(24) || enemy_pawn_at(26)) return 0;
    // 2. Enemy pawns further ahead that will meet it on the left; otherwise an attacked
    //    square before it on the board.
    int target;
    if ((r < 6 && (enemy_pawn_at(25) || enemy_pawn_at(23))) || (r == 4 && enemy_pawn_at(35)) ||
        enemy_pawn_at(37)) {
        target = sq + DIR * 11;
    } else {
        int left = sq + DIR * 11, right = sq + DIR * 13;
        if (board[left] != OFF_BOARD && is_attacked(left, ENEMY_COLOUR))
            target = left;
        else if (board[right] != OFF_BOARD && is_attacked(right, ENEMY_COLOUR))
            target = right;
        else
            return 0;
    }
    // 3. Exposed when at most one enemy piece guards that square.
    return count_attackers(target, ENEMY_COLOUR) <= 1 ? SUICIDE_EXPOSED_PAWN : 0;
}

// Bishop colours of one side met so far.
struct BishopColours {
    int colour;  // colour of the last bishop met; 0 (light) without bishops
    bool seen, both;
};

// pawn_terms: side S's pawn on sq, in S's favour.
template <int S>
int pawn_terms(int sq, const PawnFiles& pf) {
    PawnShape p = pawn_shape<S>(pf, sq);
    const uint8_t* own = pf.count[S];
    int v = table_weight<S>(sq) - exposure<S>(sq);
    if (board[sq + (S ? -12 : 12)] == EMPTY) v += SUICIDE_PAWN_FREE;
    v += p.isolated ? SUICIDE_ISOLATED_PAWN : p.weak ? SUICIDE_WEAK_PAWN : 0;
    if (p.half_open) v += p.isolated ? SUICIDE_ISOLATED_OPEN_FILE : p.weak ? SUICIDE_WEAK_OPEN_FILE : 0;
    if (own[p.file] >= 2) v += SUICIDE_DOUBLED_PAWN * (own[p.file] - 1);
    if (p.passed) {
        v += SUICIDE_PASSED_RANK * p.rank + SUICIDE_PASSED_PAWN;
        if (p.file == 1 || p.file == 8) v += SUICIDE_PASSED_ROOK_FILE_RANK * p.rank;
        if (!p.isolated) v += SUICIDE_PASSED_NOT_ISOLATED;
        if (!own[p.file - 1]) v += SUICIDE_PASSED_LEFT_FILE_EMPTY;
    }
    return v;
}

// piece_terms: side S's piece on sq, in S's favour.
template <int S>
int piece_terms(int code, int sq, const PawnFiles& pf, BishopColours& bishops) {
    int pst = table_weight<S>(sq);
    switch (code - S) {  // the white code of the piece
        case W_PAWN: return pawn_terms<S>(sq, pf);
        case W_KNIGHT: return pst + SUICIDE_KNIGHT_MOBILITY * step_mobility(sq, KNIGHT_STEPS);
        case W_KING: return (pst >> 1) + SUICIDE_KING_MOBILITY * step_mobility(sq, KING_STEPS);
        case W_ROOK: return pst + SUICIDE_ROOK_MOBILITY * ray_mobility(sq, ORTHOGONAL_STEPS);
        case W_QUEEN:
            return pst + SUICIDE_QUEEN_MOBILITY * (ray_mobility(sq, ORTHOGONAL_STEPS) + ray_mobility(sq, DIAGONAL_STEPS));
        default: {  // bishop
            int colour = square_colour(sq);
            if (bishops.seen && colour != bishops.colour) bishops.both = true;
            bishops.colour = colour;
            bishops.seen = true;
            return pst + SUICIDE_BISHOP_MOBILITY * ray_mobility(sq, DIAGONAL_STEPS);
        }
    }
}

}  // namespace

// pawn_exposure: 30 when the pawn on the square can be forced to capture into a square that at
// most one enemy piece guards, else 0.
int pawn_exposure(int square) {
    if (board[square] == W_PAWN) return exposure<0>(square);
    if (board[square] == B_PAWN) return exposure<1>(square);
    return 0;
}

// eval_suicide: the score of a suicide or giveaway position for the side to move.
int eval_suicide() {
    return cached([] {
        // 1. Material and pawn files.
        int score = material;
        PawnFiles pf;
        scan_pawns(pf);

        // 2. Every piece, White adding and Black subtracting; every king counts.
        BishopColours white{}, black{};
        for_each_piece([&](int code, int sq) {
            if (is_white(code))
                score += piece_terms<0>(code, sq, pf, white);
            else
                score -= piece_terms<1>(code, sq, pf, black);
        });

        // 3. Bishops that never meet draw the game toward zero as pieces leave the board.
        if (!white.both && !black.both && white.colour != black.colour && piece_count < 32)
            score = static_cast<int>(score * piece_count * 0.03125);
        return score;
    });
}
