// search_root: one pass over the root moves for one iteration, with end-of-game detection.
#include "../movegen/movegen.h"
#include "search.h"


namespace {

// thinking_output_on: the root's lines are shown ("post").
inline bool thinking_output_on() { return search_mode.show_thinking; }

// root_game_over: sets game_result for a root without legal moves.
void root_game_over() {
    if (!search_mode.pondering) game_result = no_move_result();
}

}  // namespace

// no_move_result: the result of a position whose side to move has no legal move, as the rules'
// without_moves says: the side with fewer pieces wins (equal counts draw), the side to move wins,
// or a side in check is mated and one out of check stalemated, a draw.
int no_move_result() {
    switch (game_rules->without_moves) {
        case NO_MOVES_FEWER_WIN: {
            int score = no_move_score();
            if (score == 0) return RESULT_DRAW;
            return win_result((score > 0) == (white_to_move != 0));
        }
        case NO_MOVES_WIN: return win_result(white_to_move);
        default: return in_check() ? win_result(!white_to_move) : RESULT_DRAW;
    }
}

// search_root: searches every root move once within (alpha, beta) at `depth`; the best move goes
// into result, its score into root_best_score.
void search_root(SearchState& s, int alpha, int beta, int depth, Move* result) {
    // 1. Fresh pass.
    *result = Move{};
    ply = 1;
    s.follow_pv = 1;
    s.abort_search = 0;
    s.root_incomplete = 0;
    s.root_best_score = NO_SCORE;
    s.pv_length[1] = 1;
    hash_history[game_length] = hash_key;
    // 2. Check extension at the root.
    s.in_check_at[1] = in_check();
    if (s.in_check_at[1]) {
        s.check_extensions++;
        depth++;
    }
    // 3. Root moves; losers plays captures while one is legal.
    Move list[MOVE_LIST_SIZE];
    int count = gen_search_moves(list, s.in_check_at[1]);
    int legal = count_legal(list, count, s.in_check_at[1]);
    s.root_moves_total = legal;
    int scores[MOVE_LIST_SIZE], ex[MOVE_LIST_SIZE];
    order_moves(s, list, scores, ex, count, -1);
    // 4. Moves, best first.
    bool first = true, any_legal = false;
    int taken = 0;
    for (int i; (i = pick_move(scores, count)) >= 0;) {
        const Move& m = list[i];
        if (game_rules->proof_search && !s.all_moves_lose && s.root_refuted[i]) continue;
        make_move(list, i);
        store_key_history();
        s.current_path[ply] = m;
        uint32_t nodes_before = s.nodes;
        if (!check_legal(list, i, s.in_check_at[1])) {
            unmake_move(list, i);
            s.root_node_counts[i] = 0;
            continue;
        }
        // The status line names the move being searched.
        unmake_move(list, i);
        taken++;
        s.root_moves_left = s.root_moves_total - taken;
        move_to_san(m, s.root_move_text);
        make_move(list, i);
        s.nodes++;
        s.in_check_at[2] = gives_check(list, i);
        any_legal = true;
        int score;
        bool record = false;
        if (first || s.iteration_depth < 2) {
            score = -search(s, -beta, -alpha, depth - 1);
            if (!s.abort_search) {
                // A failing first move may earn more time, whether or not the lines are shown.
                if (s.iteration_depth >= 2 && score <= alpha) s.root_fail_low = 1;
                // An exact score is reported by the iteration's line.
                if (thinking_output_on() && s.iteration_depth >= 2) {
                    if (score >= beta) {
                        update_pv(s, 1, m);
                        print_fail_high(s, score, &m);
                    } else if (score <= alpha) {
                        print_fail_low(s, score, &m);
                    }
                }
                record = score > s.root_best_score;
            }
        } else {
            score = -search(s, -alpha - 1, -alpha, depth - 1);
            if (score >= beta) {
                if (!s.abort_search) {
                    if (thinking_output_on()) print_fail_high(s, score, &m);
                    record = score > s.root_best_score;
                }
            } else if (score > alpha) {
                if (!s.abort_search) {
                    if (thinking_output_on()) print_new_best(s, score, &m);
                    Move saved_move = *result;
                    int saved_index = s.root_best_index;
                    if (score > s.root_best_score) {
                        s.root_best_score = score;
                        s.root_best_index = i;
                    }
                    score = -search(s, -beta, -score, depth - 1);
                    if (score > alpha && !s.abort_search) {
                        s.root_fail_low = 0;
                        record = true;
                        update_pv(s, 1, m);
                        if (score >= beta && thinking_output_on()) print_fail_high(s, score, &m);
                    } else {
                        *result = saved_move;
                        s.root_best_index = saved_index;
                    }
                }
            } else if (!s.abort_search) {
                record = score > s.root_best_score;
            }
        }
        if (record) {
            s.root_best_score = score;
            s.root_best_index = i;
            *result = m;
        }
        unmake_move(list, i);
        s.root_node_counts[i] = s.nodes - nodes_before;
        if (s.abort_search) {
            if (s.root_best_score == NO_SCORE && first) s.root_incomplete = 1;
            return;
        }
        if (score > alpha) {
            update_killers(s, m, 1);
            add_history(s, m, depth);
            alpha = score;
            s.root_best_score = score;
            s.root_best_index = i;
            *result = m;
            update_pv(s, 1, m);
            if (score >= beta) return;
        }
        first = false;
    }
    // 5. No move left: the game may be over.
    if (!any_legal && legal == 0) {
        root_game_over();
        *result = Move{};
        return;
    }
    if (!search_mode.pondering && fifty > 100) {
        game_result = RESULT_FIFTY_MOVES;
        s.root_best_score = 0;
        s.pv_length[1] = 0;
        *result = Move{};
    }
}
