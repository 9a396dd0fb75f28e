// eval_losers: the evaluation of losers, where the side left with a bare king has won.
#include "eval.h"

namespace {

// One table for every kind and both colours, rank 8 first.
constexpr PieceSquareTable LOSERS_PST = make_table({
    -20, -15, -15, -15, -15, -15, -15, -20,
    -15, 0,   3,   5,   5,   3,   0,   -15,
    -15, 0,   15,  15,  15,  15,  0,   -15,
    -15, 0,   15,  30,  30,  15,  0,   -15,
    -15, 0,   15,  30,  30,  15,  0,   -15,
    -15, 0,   15,  15,  15,  15,  0,   -15,
    -15, 0,   3,   5,   5,   3,   0,   -15,
    -20, -15, -15, -15, -15, -15, -15, -20,
});

constexpr int BIG_LEAD = 900;       // a material lead beyond it is capped for the engine
constexpr int LEAD_CAP = 1800;      // the capped lead scores LEAD_CAP minus the lead
constexpr int NO_PAWNS = 200;       // a side whose pawns are all gone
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
    int v = LOSERS_PST.v[sq] + 8 * p.rank - (p.isolated ? 36 : p.weak ? 24 : 16);
    if (board[sq + (S ? -12 : 12)] == EMPTY) v += 4;
    if (p.half_open) v -= p.isolated ? 13 : p.weak ? 5 : 0;
    if (own[p.file] >= 2) v -= 8 * (own[p.file] - 1);
    tally.pawns++;
    if (p.passed) {
        tally.passed++;
        v += 10 * p.rank + 5;
        if (p.rank == 7) v += 50;
        if (p.file == 1 || p.file == 8) v += 2 * p.rank;
        if (!p.isolated) v += 24;
        if (!own[p.file - 1]) v -= 5;
    }
    return v;
}

// piece_terms: side S's piece on sq, in S's favour.
template <int S>
int piece_terms(int code, int sq, const PawnFiles& pf, Tally& tally) {
    int pst = LOSERS_PST.v[sq];
    if (code - S != W_KING) tally.pieces++;
    switch (code - S) {  // the white code of the piece
        case W_PAWN: return pawn_terms<S>(sq, pf, tally);
        case W_KNIGHT: return 2 * pst + 4 * step_mobility(sq, KNIGHT_STEPS);
        case W_KING:
            tally.king_value = 2 * pst;
            return step_mobility(sq, KING_STEPS);
        case W_ROOK: return pst + 4 * ray_mobility(sq, ORTHOGONAL_STEPS);
        case W_QUEEN:
            return pst + 2 * ray_mobility(sq, ORTHOGONAL_STEPS) + 2 * ray_mobility(sq, DIAGONAL_STEPS);
        default: return pst + 4 * ray_mobility(sq, DIAGONAL_STEPS);  // bishop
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
        if (!white.pawns) score += NO_PAWNS;
        if (!black.pawns) score -= NO_PAWNS;

        // 6. A side left with its bare king has won (White looked at first).
        if (!white.pieces) return MATE;
        if (!black.pieces) return -MATE;
        return score;
    });
}
