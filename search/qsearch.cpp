// qsearch: captures and promotions at the horizon, standing pat on the static evaluation.
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "search.h"

namespace {

constexpr int DELTA_MARGIN = 150;  // captures this far short of alpha are not tried

// worth_trying: promotions, and captures whose exchange value reaches both 0 and delta.
inline bool worth_trying(const Move& m, int ex, int delta) {
    return (m.from != 0 && m.promoted != 0) || (ex >= delta && ex >= 0);
}

}  // namespace

// qsearch: the score of the current position once the captures are resolved, from the side to
// move's view; ILLEGAL_SCORE when the side to move could take the opponent's king.
int qsearch(SearchState& s, int alpha, int beta, int qdepth) {
    assert(ply >= 1 && ply < MAX_PLY);
    if (ply > s.deepest_ply) s.deepest_ply = ply;
    // 1. Entry and time check.
    s.pv_length[ply] = ply;
    if (time_is_up(s)) return 0;
    // 2. Depth limit: this node is not counted (the parent counts it on return).
    if (qdepth <= 0 || ply > search_ply_cap()) {
        s.nodes--;
        s.qnodes--;
        return evaluate();
    }
    // 3. Quiescence table: every hit is usable.
    int entry_alpha = alpha, hash_move = -1, stored = 0;
    switch (qtt_probe(&stored, &hash_move)) {
    case BOUND_EXACT:
        return stored;
    case BOUND_LOWER:
        if (stored >= beta) return stored;
        if (stored >= alpha) alpha = stored;
        break;
    case BOUND_UPPER:
        if (stored <= alpha) return stored;
        if (stored < beta) beta = stored;
        break;
    default:
        hash_move = -1;
    }
    if (hash_move == NO_MOVE) hash_move = -1;
    // 4. Stand pat.
    int stand_pat = evaluate();
    if (stand_pat >= beta) {
        qtt_store(stand_pat, entry_alpha, beta, NO_MOVE);
        return stand_pat;
    }
    if (stand_pat > alpha) alpha = stand_pat;
    int delta = alpha - stand_pat - DELTA_MARGIN;
    // 5. Captures; a reply that takes a king means the last move was illegal.
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, CAPTURES_ONLY);
    if (king_capture) return ILLEGAL_SCORE;
    if (count == 0) return stand_pat;
    // 6. Order the captures while their children's slots load.
    for (int i = 0; i < count; i++) prefetch_child(key_after(list[i]), 0);
    int scores[MOVE_LIST_SIZE], ex[MOVE_LIST_SIZE];
    MovePicker picker(list, scores, ex, count);
    order_moves(s, list, scores, ex, count, hash_move < count ? hash_move : -1, picker.unscored());
    // 7. Try the captures that can matter, best first.
    int best_index = -1;
    bool searched = false;
    for (int i; (i = picker.next()) >= 0;) {
        const Move& m = list[i];
        if (!worth_trying(m, ex[i], delta)) continue;
        make_move(list, i);
        int score = -qsearch(s, -beta, -alpha, qdepth - 1);
        bool legal = score != -ILLEGAL_SCORE;
        if (legal) {
            s.nodes++;
            s.qnodes++;
            searched = true;
        }
        unmake_move(list, i);
        if (legal && score > alpha) {
            best_index = i;
            if (score >= beta) {
                qtt_store(score, entry_alpha, beta, i);
                return score;
            }
            alpha = score;
            update_pv(s, ply, m);
        }
    }
    // 8. Store what the captures gave.
    if (!searched) return stand_pat;
    qtt_store(alpha, entry_alpha, beta, best_index >= 0 ? best_index : hash_move);
    return alpha;
}
