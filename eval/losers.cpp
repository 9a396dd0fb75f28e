// eval_losers: the evaluation of losers, where the side left with a bare king has won.
#include "eval.h"

namespace {

// table_weight: LOSERS_PST for side S's piece on sq (Black reads the mirrored square).
template <int S>
inline int table_weight(int sq) { return LOSERS_PST[WEIGHT_INDEX.v[S ? FLIP.v[sq] : sq]]; }

constexpr int BIG_LEAD = 900;       // a material lead beyond it is capped for the engine
constexpr int LEAD_CAP = 1800;      // the capped lead scores LEAD_CAP minus the lead
constexpr int CROWDED_BOARD = 11;   // pieces besides the kings from which king tables count

// What the piece walk counts for one side.
struct Tally {
    int pieces;      // pieces other than the king, pawns included
    int pawns, passed;
    int king_value;  // twice the table value of the king's square
};

// pawn_terms: side S's pawn on sq, in S's favour.
template <int S>
int pawn_terms(int sq, const PawnFiles& pf, Tally& tally) {
    PawnShape p = pawn_shape<S>(pf, sq);
    const uint8_t* own = pf.count[S];
    int v = table_weight<S>(sq) + LOSERS_PAWN_RANK * p.rank +
            (p.isolated ? LOSERS_ISOLATED_PAWN : p.weak ? LOSERS_WEAK_PAWN : LOSERS_PAWN);
    if (board[sq + (S ? -12 : 12)] == EMPTY) v += LOSERS_PAWN_FREE;
    if (p.half_open) v += p.isolated ? LOSERS_ISOLATED_OPEN_FILE : p.weak ? LOSERS_WEAK_OPEN_FILE : 0;
    if (own[p.file] >= 2) v += LOSERS_DOUBLED_PAWN * (own[p.file] - 1);
    tally.pawns++;
    if (p.passed) {
        tally.passed++;
        v += LOSERS_PASSED_RANK * p.rank + LOSERS_PASSED_PAWN;
        if (p.rank == 7) v += LOSERS_PASSED_SEVENTH;
        if (p.file == 1 || p.file == 8) v += LOSERS_PASSED_ROOK_FILE_RANK * p.rank;
        if (!p.isolated) v += LOSERS_PASSED_NOT_ISOLATED;
        if (!own[p.file - 1]) v += LOSERS_PASSED_LEFT_FILE_EMPTY;
    }
    return v;
}

// piece_terms: side S's piece on sq, in S's favour.
template <int S>
int piece_terms(int code, int sq, const PawnFiles& pf, Tally& tally) {
    int pst = table_weight<S>(sq);
    if (code - S != W_KING) tally.pieces++;
    switch (code - S) {  // the white code of the piece
        case W_PAWN: return pawn_terms<S>(sq, pf, tally);
        case W_KNIGHT: return 2 * pst + LOSERS_KNIGHT_MOBILITY * step_mobility(sq, KNIGHT_STEPS);
        case W_KING:
            tally.king_value = 2 * pst;
            return LOSERS_KING_MOBILITY * step_mobility(sq, KING_STEPS);
        case W_ROOK: return pst + LOSERS_ROOK_MOBILITY * ray_mobility(sq, ORTHOGONAL_STEPS);
        case W_QUEEN:
            return pst + LOSERS_QUEEN_MOBILITY * (ray_mobility(sq, ORTHOGONAL_STEPS) + ray_mobility(sq, DIAGONAL_STEPS));
        default: return pst + LOSERS_BISHOP_MOBILITY * ray_mobility(sq, DIAGONAL_STEPS);  // bishop
    }
}

}  // namespace

// eval_losers: the score of a losers position for the side to move.
int eval_losers() {
    return cached([] {
        // 1. Pawn files.
        PawnFiles pf;
        scan_pawns(pf);

        // 2. Every piece, White adding and Black subtracting.
        int score = 0;
        Tally white{}, black{};
        for_each_piece([&](int code, int sq) {
            if (is_white(code))
                score += piece_terms<0>(code, sq, pf, white);
            else
                score -= piece_terms<1>(code, sq, pf, black);
        });

        // 3. On a crowded board a king wants to stay out of the centre.
        if (white.pieces + black.pieces >= CROWDED_BOARD) score -= white.king_value - black.king_value;

        // 4. Material, a big lead of the engine's without a passed pawn capped.
        bool white_capped = material > BIG_LEAD && computer_side == 1 && !white.passed;
        bool black_capped = material < -BIG_LEAD && computer_side == 0 && !black.passed;
        if (white_capped)
            score += LEAD_CAP - material;
        else if (black_capped)
            score -= LEAD_CAP + material;
        else
            score += material;

        // 5. A side whose pawns are all gone.
        if (!white.pawns) score += LOSERS_NO_PAWNS;
        if (!black.pawns) score -= LOSERS_NO_PAWNS;

        // 6. A side left with its bare king has won (White looked at first).
        if (!white.pieces) return MATE;
        if (!black.pieces) return -MATE;
        return score;
    });
}
