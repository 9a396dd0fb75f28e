// search: the alpha-beta node procedure below the root, with the time check, killers and history.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "search.h"


namespace {

// History: a cutoff earns its quiet move HISTORY_SCALE * depth^2 (at most HISTORY_BONUS_CAP), and
// the quiet moves tried before it lose as much; every update pulls toward 0 in proportion, so that
// the credit stays within HISTORY_MAX. QUIETS_KEPT quiet moves of a node are remembered for that.
constexpr int HISTORY_SCALE = 8, HISTORY_BONUS_CAP = 1200, QUIETS_KEPT = 64;
// A late move with history beyond HISTORY_MAX / LMR_HISTORY_SHARE either way is reduced a ply
// less or more.
constexpr int LMR_HISTORY_SHARE = 2;

// Null move: its reply is searched this many plies shallower than the node; in the drop variants
// less, and less again below NULL_DROP_DEEP. In the endgame (zugzwang) no null move is tried
// deeper than NULL_ENDGAME_DEPTH.
constexpr int NULL_REDUCTION = 4;
constexpr int NULL_REDUCTION_DROPS = 3, NULL_REDUCTION_DROPS_SHALLOW = 2, NULL_DROP_DEEP = 4;
constexpr int NULL_ENDGAME_DEPTH = 6;
// The null move's reduction grows by a ply every NULL_GROWTH plies of depth (NULL_GROWTH_DROPS in
// the drop variants).
constexpr int NULL_GROWTH = 6, NULL_GROWTH_DROPS = 8;

// Internal iterative reduction: a node this deep without a table move is searched a ply shallower.
constexpr int IIR_MIN_DEPTH = 4;

// Razoring and futility: material this far below alpha takes a ply off at depth 3, and leaves out
// the quiet moves at depth 2 and at depth 1 (a narrower margin in normal chess).
constexpr int RAZOR_MARGIN = 900;
constexpr int FUTILITY_MARGIN_2 = 500;
constexpr int FUTILITY_MARGIN_1 = 150, FUTILITY_MARGIN_1_OTHER = 200;

// Late-move reductions: a late quiet move (or losing capture) is first searched LMR_TABLE[depth][n]
// plies shallower, n its number in the node, growing with the logarithms of both; a check, a
// killer and a node on the variation take one ply less. A move that beats alpha is searched again.
constexpr int LMR_MIN_DEPTH = 3, LMR_MIN_MOVE = 2, LMR_SIZE = 64;
constexpr double LMR_BASE = 0.75, LMR_DIVISOR = 2.25;

// constexpr_ln: the natural logarithm of x >= 1 by the atanh series, worked out by the compiler
// (so that every build, with or without SSE2, gets the same table).
constexpr double constexpr_ln(double x) {
    double y = (x - 1) / (x + 1), y2 = y * y, term = y, sum = 0;
    for (int k = 1; k < 200; k += 2) {
        sum += term / k;
        term *= y2;
    }
    return 2 * sum;
}

inline constexpr auto LMR_TABLE = [] {
    struct { int8_t v[LMR_SIZE][LMR_SIZE]; } t{};
    for (int d = 1; d < LMR_SIZE; d++)
        for (int n = 1; n < LMR_SIZE; n++)
            t.v[d][n] = static_cast<int8_t>(LMR_BASE + constexpr_ln(d) * constexpr_ln(n) / LMR_DIVISOR);
    return t;
}();

// Late-move pruning: near the horizon, away from the variation and out of check, quiet moves after
// the first LMP_BASE + depth * depth quiet ones are not searched (in the variants without forced
// captures).
constexpr int LMP_MAX_DEPTH = 3, LMP_BASE = 3;

// capture_kind: pawn 1, knight and bishop 2, rook 3, queen 4, king 5; 0 for EMPTY.
inline int capture_kind(int code) {
    static constexpr int KIND[14] = {0, 1, 1, 2, 2, 5, 5, 3, 3, 4, 4, 2, 2, 0};
    return KIND[code];
}

// losers_result: a bare-king evaluation turned into a win or loss at this ply.
inline int losers_result(int v) { return v > 0 ? MATE - ply : ply - MATE; }

// only_pawns: the side to move has nothing but its king and pawns on the board.
bool only_pawns() {
    bool pieces = false;
    for_each_piece([&](int code, int) {
        if (is_white(code) == (white_to_move != 0) && code != W_PAWN && code != B_PAWN && code != W_KING &&
            code != B_KING)
            pieces = true;
    });
    return !pieces;
}

// null_move_in_phase: a null move may be tried at this depth in this phase and variant: never in
// suicide, where a move is often a burden, nor in a pawn ending of normal chess; in the endgame,
// where zugzwang is common, only near the horizon.
inline bool null_move_in_phase(int depth) {
    if (variant == SUICIDE) return false;
    if (phase != ENDGAME) return true;
    return depth <= NULL_ENDGAME_DEPTH && !(variant == NORMAL && only_pawns());
}

// hanging_drop_check: the check on the side to move comes from a piece just dropped on a square
// that the side to move attacks and the dropper does not defend: it is taken at once, and the
// check is not worth a ply.
inline bool hanging_drop_check(const SearchState& s) {
    const Move& m = s.current_path[ply];
    if (m.from != 0 || !game_rules->drops) return false;
    int checked = white_to_move ? 1 : 0, dropper = !checked;  // colour arguments of the attack tests
    return is_attacked(m.target, checked) && !is_attacked(m.target, dropper);
}

// is_repeated: a repetition that the search scores as a draw (see is_repetition).
inline bool is_repeated() { return fifty >= 4 && is_repetition(); }

}  // namespace

// poll_clock_and_input: the check that time_is_up makes every POLL_INTERVAL nodes; 1 when the
// search must stop (abort_search is then set). The budget is extended once while the root fails low.
int poll_clock_and_input(SearchState& s) {
    // 1. A helper thread publishes its counts and looks only at the stop signal; the main search
    //    gathers the helpers' counts, and stops when a helper completed the last depth.
    if (s.stop_signal) {
        s.published_nodes->store(s.nodes, std::memory_order_relaxed);
        s.published_qnodes->store(s.qnodes, std::memory_order_relaxed);
        if (!s.stop_signal->load(std::memory_order_relaxed)) return 0;
        s.abort_search = 1;
        return 1;
    }
    collect_helper_counts(s);
    if (helper_reached_the_end()) {
        s.abort_search = 1;
        return 1;
    }
    // 2. Waiting input.
    if (input_is_waiting()) {
        s.abort_search = 1;
        return 1;
    }
    // 3. The clock.
    long elapsed = elapsed_centis(get_stamp(), s.search_start);
    if (elapsed < s.time_hard - s.time_margin || s.iteration_depth <= 1) return 0;
    // 4. One extension for a failing root, when the clock can afford it; a scaled budget's hard
    //    limit moves by as much, within a third of the clock.
    long four_budgets = 4L * s.time_for_move > 1000 ? 4L * s.time_for_move : 1000;
    if (s.root_fail_low && !s.time_extended && !fixed_time && !search_mode.fast && variant != BUGHOUSE &&
        four_budgets < time_left) {
        s.time_extended = 1;
        int old_limit = s.time_hard;
        int extra = allocate_time();
        s.time_for_move += extra;
        if (s.time_scaled) {
            int64_t most = time_left / 3 > old_limit ? time_left / 3 : old_limit;
            int64_t limit = static_cast<int64_t>(old_limit) + extra;
            s.time_hard = static_cast<int>(limit < most ? limit : most);
        } else {
            s.time_hard = s.time_for_move;
        }
        s.out->budget_extended(old_limit, s.time_hard, static_cast<int>(time_left));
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

namespace {

// history_bonus: the history credit of a cutoff at `depth`.
int history_bonus(int depth) {
    int b = HISTORY_SCALE * depth * depth;
    return b < HISTORY_BONUS_CAP ? b : HISTORY_BONUS_CAP;
}

// update_history: moves a quiet move's credit by delta, pulled toward 0 so that it stays within
// +-HISTORY_MAX.
void update_history(SearchState& s, const Move& move, int delta) {
    int& h = s.history[history_from(move)][move.target];
    h += delta - h * (delta < 0 ? -delta : delta) / HISTORY_MAX;
}

}  // namespace

// add_history: credits a quiet cutoff move at `depth` and makes it the counter to the move before.
void add_history(SearchState& s, const Move& move, int depth) {
    if (move.captured != EMPTY) return;
    update_history(s, move, history_bonus(depth));
    const Move& before = s.current_path[ply];
    s.counter_move[history_from(before)][before.target] = move;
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
    // 2. Entry state: no score here lies beyond a game decided at this ply.
    if (variant != LOSERS) {
        if (alpha < ply - MATE) alpha = ply - MATE;
        if (beta > MATE - ply) beta = MATE - ply;
        if (alpha >= beta) return alpha;
    }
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
        if (node_in_check && (ply <= 2 * s.iteration_depth || depth == 0) && !hanging_drop_check(s)) {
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
    int null_depth = depth - NULL_REDUCTION - (variant == NORMAL ? depth / NULL_GROWTH : 0);
    if (game_rules->drops)
        null_depth = depth >= NULL_DROP_DEEP ? depth - NULL_REDUCTION_DROPS - depth / NULL_GROWTH_DROPS
                                             : depth - NULL_REDUCTION_DROPS_SHALLOW;
    bool null_possible = !node_in_check && !s.follow_pv && null_move_in_phase(depth);
    if (null_possible)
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
    if (null_possible && null_ok && !threat && !(variant == LOSERS && count > 0 && list[0].captured != EMPTY) &&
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
    // Without a table move the node is likely new to the search: it goes a ply less deep.
    if (hash_move < 0 && depth >= IIR_MIN_DEPTH && !node_in_check && variant != LOSERS) depth--;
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
    MovePicker picker(list, scores, ex, count);
    order_moves(s, list, scores, ex, count, hash_move < count ? hash_move : -1, picker.unscored());
    // 13. Move loop.
    int capture_factor = game_rules->drops ? 2 : 1;
    int best_index = -1, tried = 0, legal_found = 0, first = 1, quiets = 0, quiets_kept = 0;
    Move quiet_tried[QUIETS_KEPT];
    bool pv_node = beta - alpha > 1;
    bool may_prune_late = !pv_node && !node_in_check && depth <= LMP_MAX_DEPTH &&
                          game_rules->captures == CAPTURES_FREE;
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
        bool quiet = m.captured == EMPTY && !(m.from != 0 && m.promoted != 0);
        bool killer = quiet && (same_move(m, s.killer1[ply]) || same_move(m, s.killer2[ply]));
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
        if (quiet && !checks) quiets++;
        // Late quiet moves near the horizon are not searched once the node has a move that is
        // not being mated.
        if (!pruned && may_prune_late && quiet && !checks && !killer && !first && best > MATE_THREAT &&
            quiets > LMP_BASE + depth * depth)
            pruned = true;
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
        } else {
            // Late-move reduction of a late quiet move or a losing capture (captures that are
            // compulsory are not reduced), undone when the move beats alpha.
            int r = 0;
            bool forced_capture = m.captured != EMPTY && game_rules->captures != CAPTURES_FREE;
            if (depth >= LMR_MIN_DEPTH && tried >= LMR_MIN_MOVE && !node_in_check && !threat && !promotes &&
                !forced_capture && (quiet || ex[i] < 0)) {
                r = LMR_TABLE.v[depth < LMR_SIZE ? depth : LMR_SIZE - 1][tried < LMR_SIZE ? tried : LMR_SIZE - 1];
                if (checks || killer || pv_node) r--;
                if (quiet) {
                    int h = s.history[history_from(m)][m.target];
                    if (h > HISTORY_MAX / LMR_HISTORY_SHARE) r--;
                    if (h < -HISTORY_MAX / LMR_HISTORY_SHARE) r++;
                }
                if (r > cd - 1) r = cd - 1;
                if (r < 0) r = 0;
            }
            score = -search(s, -alpha - 1, -alpha, cd - r);
            if (r > 0 && !s.abort_search && score != -ILLEGAL_SCORE && score > alpha)
                score = -search(s, -alpha - 1, -alpha, cd);
            if (!s.abort_search && score != -ILLEGAL_SCORE && alpha < score && score < beta)
                score = -search(s, -beta, -score, cd);
        }
        if (score > best) best = score;
        tried++;
        legal_found = 1;
        unmake_move(list, i);
        if (s.abort_search) return 0;
        if (score > alpha) {
            if (score >= beta) {
                if (quiet) {
                    add_history(s, m, depth);
                    update_killers(s, m, ply);
                    int malus = history_bonus(depth);
                    for (int q = 0; q < quiets_kept; q++) update_history(s, quiet_tried[q], -malus);
                }
                s.all_cutoffs++;
                if (first) s.first_move_cutoffs++;
                tt_store(score, orig_alpha, beta, i, threat, depth);
                return score;
            }
            alpha = score;
            best_index = i;
            update_pv(s, ply, m);
        }
        if (quiet && quiets_kept < QUIETS_KEPT) quiet_tried[quiets_kept++] = m;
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
