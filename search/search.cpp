// search: the alpha-beta node procedure below the root, with the time check, killers and history.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "search.h"


namespace {

constexpr int HISTORY_LIMIT = 1 << 29;   // history halves before it could overflow

// Null move: its reply is searched this many plies shallower than the node; in the drop variants
// less, and less again below NULL_DROP_DEEP. In the endgame (zugzwang) no null move is tried
// deeper than NULL_ENDGAME_DEPTH.
constexpr int NULL_REDUCTION = 4;
constexpr int NULL_REDUCTION_DROPS = 3, NULL_REDUCTION_DROPS_SHALLOW = 2, NULL_DROP_DEEP = 4;
constexpr int NULL_ENDGAME_DEPTH = 6;

// Razoring and futility: material this far below alpha takes a ply off at depth 3, and leaves out
// the quiet moves at depth 2 and at depth 1 (a narrower margin in normal chess).
constexpr int RAZOR_MARGIN = 900;
constexpr int FUTILITY_MARGIN_2 = 500;
constexpr int FUTILITY_MARGIN_1 = 150, FUTILITY_MARGIN_1_OTHER = 200;

// capture_kind: pawn 1, knight and bishop 2, rook 3, queen 4, king 5; 0 for EMPTY.
inline int capture_kind(int code) {
    static constexpr int KIND[14] = {0, 1, 1, 2, 2, 5, 5, 3, 3, 4, 4, 2, 2, 0};
    return KIND[code];
}

// losers_result: a bare-king evaluation turned into a win or loss at this ply.
inline int losers_result(int v) { return v > 0 ? MATE - ply : ply - MATE; }

// null_move_in_phase: a null move may be tried at this depth in this phase (in the endgame,
// where zugzwang is common, only near the horizon).
inline bool null_move_in_phase(int depth) { return !(phase == ENDGAME && depth > NULL_ENDGAME_DEPTH); }

// is_repeated: a repetition that the search scores as a draw (see is_repetition).
inline bool is_repeated() { return fifty >= 4 && is_repetition(); }

}  // namespace

// poll_clock_and_input: the check that time_is_up makes every POLL_INTERVAL nodes; 1 when the
// search must stop (abort_search is then set). The budget is extended once while the root fails low.
int poll_clock_and_input(SearchState& s) {
    // 1. A helper thread publishes its counts and looks only at the stop signal; the main search
    //    gathers the helpers' counts.
    if (s.stop_signal) {
        s.published_nodes->store(s.nodes, std::memory_order_relaxed);
        s.published_qnodes->store(s.qnodes, std::memory_order_relaxed);
        if (!s.stop_signal->load(std::memory_order_relaxed)) return 0;
        s.abort_search = 1;
        return 1;
    }
    collect_helper_counts(s);
    // 2. Waiting input.
    if (input_is_waiting()) {
        s.abort_search = 1;
        return 1;
    }
    // 3. The clock.
    long elapsed = elapsed_centis(get_stamp(), s.search_start);
    if (elapsed < s.time_for_move - s.time_margin || s.iteration_depth <= 1) return 0;
    // 4. One extension for a failing root, when the clock can afford it.
    long four_budgets = 4L * s.time_for_move > 1000 ? 4L * s.time_for_move : 1000;
    if (s.root_fail_low && !s.time_extended && !fixed_time && !search_mode.fast && variant != BUGHOUSE &&
        four_budgets < time_left) {
        s.time_extended = 1;
        int old_budget = s.time_for_move;
        s.time_for_move += allocate_time();
        s.out->budget_extended(old_budget, s.time_for_move, static_cast<int>(time_left));
        return 0;
    }
    s.abort_search = 1;
    return 1;
}

// update_killers: credits a quiet cutoff move in the killer slots of a ply.
void update_killers(SearchState& s, const Move& move, int at_ply) {
    if (same_move(move, s.killer1[at_ply])) {
        s.killer1_count[at_ply]++;
    } else if (same_move(move, s.killer2[at_ply])) {
        if (++s.killer2_count[at_ply] > s.killer1_count[at_ply]) {
            std::swap(s.killer1[at_ply], s.killer2[at_ply]);
            std::swap(s.killer1_count[at_ply], s.killer2_count[at_ply]);
        }
    } else if (same_move(move, s.killer3[at_ply])) {
        if (++s.killer3_count[at_ply] > s.killer2_count[at_ply]) {
            std::swap(s.killer2[at_ply], s.killer3[at_ply]);
            std::swap(s.killer2_count[at_ply], s.killer3_count[at_ply]);
        }
    } else {
        s.killer3[at_ply] = move;
        s.killer3_count[at_ply] = 1;
    }
}

// add_history: credits a cutoff by depth squared; the whole table halves before it could overflow.
void add_history(SearchState& s, const Move& move, int depth) {
    int& h = s.history[move.from][move.target];
    h += depth * depth;
    if (h > HISTORY_LIMIT)
        for (auto& row : s.history)
            for (int& cell : row) cell /= 2;
}

namespace {

// has_any_move: the side to move has a move (suicide's moves need no legality test).
[[gnu::noinline]] bool has_any_move() {
    Move list[MOVE_LIST_SIZE];
    return gen_moves(list, ALL_MOVES) > 0;
}

// table_score: a suicide table value as the score of a game that ends so many plies from this one:
// table_plies_to_end, at least one, for a position with a move (so that no table win looks like a
// game already over), and the search's own score for a position without one.
int table_score(int v) {
    if (v == 0) return 0;
    if ((v >= TABLE_ENDED_WIN || v <= TABLE_ENDED_LOSS) && !has_any_move()) return no_move_score();
    int plies = table_plies_to_end(v);
    return v > 0 ? MATE - ply - plies : ply + plies - MATE;
}

}  // namespace

// search: the fail-soft score of the current position within (alpha, beta) at `depth` plies.
int search(SearchState& s, int alpha, int beta, int depth) {
    assert(ply >= 1 && ply < MAX_PLY && game_length + ply < HASH_HISTORY_SIZE);
    if (ply > s.deepest_ply) s.deepest_ply = ply;
    // 1. Time check.
    if (time_is_up(s)) return 0;
    // 2. Entry state.
    int orig_alpha = alpha;
    s.pv_length[ply] = ply;
    // 3. Repetitions score as draws.
    if (is_repeated()) return 0;
    // 4. Suicide tables near the end of the game (not in giveaway, where having no move always wins).
    if ((s.current_path[ply].captured != EMPTY || ply == 2) && piece_count <= 3 && game_rules->suicide_tables &&
        tables_loaded) {
        egtb_probes++;
        int r = suicide_table_probe(white_to_move);
        if (r != TABLE_UNKNOWN) {
            egtb_hits++;
            return table_score(r);
        }
    }
    // 5. Extensions: check, else recapture.
    int ply_cap = search_ply_cap();
    int node_in_check = s.in_check_at[ply];
    int extended = 0;
    if (ply <= ply_cap) {
        if (node_in_check && (ply <= 2 * s.iteration_depth || depth == 0)) {
            depth++;
            s.check_extensions++;
            extended = 1;
        } else if (ply > 2 && ply < 2 * s.iteration_depth && depth <= 2 && recapture_extension &&
                   s.current_path[ply].captured != EMPTY &&
                   capture_kind(s.current_path[ply].captured) == capture_kind(s.current_path[ply - 1].captured)) {
            depth++;
            s.recapture_extensions++;
            extended = 1;
        }
    }
    // 6. Horizon.
    if (depth <= 0 || ply >= ply_cap) {
        if (variant == SUICIDE) return evaluate();
        if (variant == LOSERS) {
            int v = evaluate();
            return std::abs(v) == MATE ? losers_result(v) : v;
        }
        return qsearch(s, alpha, beta, ply_cap);
    }
    // 7. Transposition table. A null move is likely to follow: its child starts loading first.
    int null_depth = depth - NULL_REDUCTION;
    if (game_rules->drops)
        null_depth = depth >= NULL_DROP_DEEP ? depth - NULL_REDUCTION_DROPS : depth - NULL_REDUCTION_DROPS_SHALLOW;
    if (!node_in_check && !s.follow_pv && variant != SUICIDE && null_move_in_phase(depth))
        prefetch_child(hash_key ^ NULL_MOVE_KEY, null_depth + 1);
    int threat = 0, null_ok = 1, hash_move = -1, tt_score = 0;
    int kind = tt_probe(&tt_score, alpha, beta, &hash_move, &threat, &null_ok, depth);
    switch (kind) {
    case BOUND_EXACT:
        return tt_score;
    case BOUND_LOWER:
        if (tt_score >= beta) return tt_score;
        if (tt_score > alpha) alpha = tt_score;
        if (hash_move == NO_MOVE) hash_move = -1;
        break;
    case BOUND_UPPER:
        if (tt_score <= alpha) return tt_score;
        if (tt_score < beta) beta = tt_score;
        hash_move = -1;
        break;
    case PROBE_SHALLOW:
        if (hash_move == NO_MOVE) hash_move = -1;
        break;
    default:
        hash_move = -1;
        threat = 0;
    }
    // 8. Losers: a decided position, and the capture obligation.
    int saved_ep = ep_square;
    Move list[MOVE_LIST_SIZE];
    int count = 0, static_eval = 0;
    bool have_eval = false;
    if (variant == LOSERS) {
        static_eval = evaluate();
        have_eval = true;
        if (std::abs(static_eval) == MATE) return losers_result(static_eval);
        count = gen_search_moves(list, node_in_check);
    }
    // 9. Null move, where a pass could still hold beta.
    if (null_move_in_phase(depth) && !node_in_check && null_ok && !s.follow_pv && !threat &&
        variant != SUICIDE && !(variant == LOSERS && count > 0 && list[0].captured != EMPTY) &&
        (have_eval ? static_eval : evaluate()) >= beta) {
        ep_square = 0;
        white_to_move ^= 1;
        hash_key ^= NULL_MOVE_KEY;
        ply++;
        fifty++;
        store_key_history();
        s.in_check_at[ply] = 0;
        s.current_path[ply] = Move{0, 0, EMPTY, 0, 0, 0};
        int score = -search(s, -beta, -beta + 1, null_depth);
        fifty--;
        hash_key ^= NULL_MOVE_KEY;
        white_to_move ^= 1;
        ply--;
        ep_square = saved_ep;
        if (s.abort_search) return 0;
        s.null_tries++;
        if (score >= beta) {
            s.null_cuts++;
            tt_store(score, alpha, beta, NO_MOVE, 0, depth);
            return score;
        }
        if (score < MATE_THREAT) threat = 1;
    }
    // A mate threat, found now or remembered by the table, searches the node one ply deeper.
    if (threat) {
        depth++;
        s.threat_extensions++;
        extended = 1;
    }
    // 10. Razoring and futility near the horizon.
    int futile = 0, best = -MATE;
    if (phase != ENDGAME && variant != SUICIDE && razoring && !extended) {
        int mat = white_to_move ? material : -material;
        int margin = variant == NORMAL ? FUTILITY_MARGIN_1 : FUTILITY_MARGIN_1_OTHER;
        if (depth == 3 && mat + RAZOR_MARGIN <= alpha) depth = 2;
        if (depth == 2 && mat + FUTILITY_MARGIN_2 <= alpha) {
            futile = 1;
            best = mat + FUTILITY_MARGIN_2;
        } else if (depth == 1 && mat + margin <= alpha) {
            futile = 1;
            best = mat + margin;
        }
    }
    int futility_base = best;
    // 11. Generation.
    if (variant != LOSERS) {
        count = gen_moves(list, ALL_MOVES);
        if (variant == SUICIDE && count == 1) depth++;
    }
    if (count == 0) {
        int score = no_move_score();
        tt_store(score, orig_alpha, beta, 0, threat, depth);
        return score;
    }
    // 12. Ordering.
    int scores[MOVE_LIST_SIZE], ex[MOVE_LIST_SIZE];
    order_moves(s, list, scores, ex, count, hash_move < count ? hash_move : -1);
    // 13. Move loop.
    int capture_factor = game_rules->drops ? 2 : 1;
    int best_index = -1, tried = 0, legal_found = 0, first = 1;
    MovePicker picker(scores, count);
    int loading = -1;  // the move whose child's slots are already on their way
    for (int i; (i = picker.next()) >= 0;) {
        const Move& m = list[i];
        if (i != loading) prefetch_child(key_after(m), depth);
        // After the first move, the node is likely to go on: the next move's child starts
        // loading while this one is searched.
        if (!first) {
            loading = picker.peek();
            if (loading >= 0) prefetch_child(key_after(list[loading]), depth);
        }
        make_move(list, i);
        store_key_history();
        s.current_path[ply] = m;
        if (!check_legal(list, i, node_in_check)) {
            unmake_move(list, i);
            continue;
        }
        int checks = gives_check(list, i);
        s.in_check_at[ply] = checks;
        // Pawn pushes to the last ranks go one ply deeper near the horizon.
        int e = 0;
        if (!checks && (variant == NORMAL || variant == SUICIDE || variant == LOSERS) && depth < 3) {
            int code = board[m.target], rank = RANK_OF.v[m.target];
            if ((code == W_PAWN && (rank == 6 || rank == 7)) || (code == B_PAWN && (rank == 3 || rank == 2))) e = 1;
        }
        // Drops: pruned into a square the opponent holds, or reduced.
        bool pruned = false;
        if (m.from == 0 && game_rules->drops) {
            if (depth == 1 && !node_in_check && drop_pruning) {
                int mover_colour = white_to_move ? 0 : 1;  // the side that dropped
                if (count_attackers(m.target, white_to_move) > count_attackers(m.target, mover_colour))
                    pruned = true;
            } else if (depth >= 2 && !checks && !node_in_check && !s.follow_pv && razor_drops) {
                s.razor_drop_count++;
                e = -1;
            }
        }
        // Futility: quiet moves that cannot reach alpha are not searched.
        bool promotes = m.from != 0 && m.promoted != 0;
        if (!pruned && futile && !checks && !promotes) {
            int gain = std::abs(piece_value[m.captured]) * capture_factor + futility_base;
            if (!(alpha < gain)) pruned = true;
        }
        if (pruned) {
            s.razor_material_count++;
            tried++;
            legal_found = 1;
            unmake_move(list, i);
            continue;
        }
        // Principal variation search.
        s.nodes++;
        int cd = depth + e - 1, score;
        if (first) {
            score = -search(s, -beta, -alpha, cd);
            if (score > best) best = score;
        } else {
            score = -search(s, -alpha - 1, -alpha, cd);
            if (score > best) {
                if (!s.abort_search && score != -ILLEGAL_SCORE && alpha < score && score < beta) {
                    score = -search(s, -beta, -score, cd);
                    if (score > best) best = score;
                } else {
                    best = score;
                }
            }
        }
        tried++;
        legal_found = 1;
        unmake_move(list, i);
        if (s.abort_search) return 0;
        if (score > alpha) {
            if (score >= beta) {
                add_history(s, m, depth);
                if (m.captured == EMPTY) update_killers(s, m, ply);
                s.all_cutoffs++;
                if (first) s.first_move_cutoffs++;
                tt_store(score, orig_alpha, beta, i, threat, depth);
                return score;
            }
            alpha = score;
            best_index = i;
            update_pv(s, ply, m);
        }
        first = 0;
    }
    // 14. End of node.
    if (tried <= 1 && variant != SUICIDE && single_reply_flag) threat = 1;
    if (!legal_found) {
        int score = no_move_score();
        tt_store(score, orig_alpha, beta, 0, threat, depth);
        return score;
    }
    if (fifty > 100) return 0;
    int move_index = best_index >= 0 ? best_index : NO_MOVE;
    if (best <= orig_alpha) {
        if (!futile) tt_store(best, orig_alpha, beta, move_index, threat, depth);
    } else if (futile) {
        tt_store(best, -MATE, -MATE, move_index, threat, depth);
    } else {
        tt_store(best, orig_alpha, beta, move_index, threat, depth);
    }
    return best;
}
