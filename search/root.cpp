// search_root: one pass over the root moves for one iteration, with end-of-game detection.
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "search.h"

int root_best_score;                       // NO_SCORE until a root move was scored
int root_best_index;                       // list index of that move, -1 for none
int root_incomplete;                       // the pass ended before its first move had a score
int root_fail_low;                         // this iteration failed low, nothing beat alpha yet
uint32_t root_node_counts[MOVE_LIST_SIZE]; // nodes spent below each root move in the last pass
int iteration_depth, root_moves_left, root_moves_total;
char root_move_text[16];
int abort_search;

namespace {

// thinking_output_on: the root's lines are shown ("post").
inline bool thinking_output_on() { return search_mode.show_thinking; }

// root_game_over: sets game_result for a root without legal moves.
void root_game_over() {
    if (!search_mode.pondering) game_result = no_move_result();
}

}  // namespace

// no_move_result: the result of a position whose side to move has no legal move. In suicide the side
// with fewer pieces wins (equal counts draw); in giveaway and losers the side to move wins; elsewhere
// a side in check is mated and one out of check stalemated, a draw.
int no_move_result() {
    if (variant == SUICIDE && !giveaway_mode) {
        int score = no_move_score();
        if (score == 0) return RESULT_DRAW;
        return win_result((score > 0) == (white_to_move != 0));
    }
    if (variant == SUICIDE || variant == LOSERS) return win_result(white_to_move);
    return in_check() ? win_result(!white_to_move) : RESULT_DRAW;
}

// search_root: searches every root move once within (alpha, beta) at `depth`; the best move goes
// into result, its score into root_best_score.
void search_root(int alpha, int beta, int depth, Move* result) {
    // 1. Fresh pass.
    *result = Move{};
    ply = 1;
    follow_pv = 1;
    abort_search = 0;
    root_incomplete = 0;
    root_best_score = NO_SCORE;
    pv_length[1] = 1;
    hash_history[game_length] = hash_key;
    // 2. Check extension at the root.
    in_check_at[1] = in_check();
    if (in_check_at[1]) {
        check_extensions++;
        depth++;
    }
    // 3. Root moves; losers plays captures while one is legal.
    Move list[MOVE_LIST_SIZE];
    int count = gen_search_moves(list, in_check_at[1]);
    int legal = count_legal(list, count, in_check_at[1]);
    root_moves_total = legal;
    int scores[MOVE_LIST_SIZE], ex[MOVE_LIST_SIZE];
    order_moves(list, scores, ex, count, -1);
    // 4. Moves, best first.
    bool first = true, any_legal = false;
    int taken = 0;
    for (int i; (i = pick_move(scores, count)) >= 0;) {
        const Move& m = list[i];
        if ((variant == SUICIDE || variant == LOSERS) && !all_moves_lose && root_refuted[i]) continue;
        make_move(list, i);
        hash_history[game_length + ply - 1] = hash_key;
        current_path[ply] = m;
        uint32_t nodes_before = nodes;
        if (!check_legal(list, i, in_check_at[1])) {
            unmake_move(list, i);
            root_node_counts[i] = 0;
            continue;
        }
        // The status line names the move being searched.
        unmake_move(list, i);
        taken++;
        root_moves_left = root_moves_total - taken;
        move_to_san(m, root_move_text);
        make_move(list, i);
        nodes++;
        in_check_at[2] = gives_check(list, i);
        any_legal = true;
        int score;
        bool record = false;
        if (first || iteration_depth < 2) {
            score = -search(-beta, -alpha, depth - 1);
            if (!abort_search) {
                // A failing first move may earn more time, whether or not the lines are shown.
                if (iteration_depth >= 2 && score <= alpha) root_fail_low = 1;
                // An exact score is reported by the iteration's line.
                if (thinking_output_on() && iteration_depth >= 2) {
                    if (score >= beta) {
                        update_pv(1, m);
                        print_fail_high(score, &m);
                    } else if (score <= alpha) {
                        print_fail_low(score, &m);
                    }
                }
                record = score > root_best_score;
            }
        } else {
            score = -search(-alpha - 1, -alpha, depth - 1);
            if (score >= beta) {
                if (!abort_search) {
                    if (thinking_output_on()) print_fail_high(score, &m);
                    record = score > root_best_score;
                }
            } else if (score > alpha) {
                if (!abort_search) {
                    if (thinking_output_on()) print_new_best(score, &m);
                    Move saved_move = *result;
                    int saved_index = root_best_index;
                    if (score > root_best_score) {
                        root_best_score = score;
                        root_best_index = i;
                    }
                    score = -search(-beta, -score, depth - 1);
                    if (score > alpha && !abort_search) {
                        root_fail_low = 0;
                        record = true;
                        update_pv(1, m);
                        if (score >= beta && thinking_output_on()) print_fail_high(score, &m);
                    } else {
                        *result = saved_move;
                        root_best_index = saved_index;
                    }
                }
            } else if (!abort_search) {
                record = score > root_best_score;
            }
        }
        if (record) {
            root_best_score = score;
            root_best_index = i;
            *result = m;
        }
        unmake_move(list, i);
        root_node_counts[i] = nodes - nodes_before;
        if (abort_search) {
            if (root_best_score == NO_SCORE && first) root_incomplete = 1;
            return;
        }
        if (score > alpha) {
            update_killers(m, 1);
            add_history(m, depth);
            alpha = score;
            root_best_score = score;
            root_best_index = i;
            *result = m;
            update_pv(1, m);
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
        root_best_score = 0;
        pv_length[1] = 0;
        *result = Move{};
    }
}
