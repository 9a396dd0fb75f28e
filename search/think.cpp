// think: the move decision, with iterative deepening, aspiration windows and the time budget.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "../book/book.h"
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../suicide_tables/suicide_tables.h"
#include "search.h"

// The modes of the search, filled in by the front end; the console shows the thinking until "nopost".
SearchMode search_mode = {0, 0, 0, 1, 0, nullptr, 0};

// Time control, set by the clock commands (centiseconds unless noted).
int64_t time_left = 30000, opp_time = 0;   // the engine's and the opponent's clock
int64_t moves_per_tc = 40, tc_minutes = 5, tc_seconds = 0, tc_increment_cs = 0;  // increment in centiseconds
int64_t fixed_time = 0;                   // "st", 0 = off
int max_depth = 40;                     // "sd": iterations and the ply of the tree
int my_rating = 2000, opp_rating = 2000;
int64_t time_bank;                       // saved time of conventional controls

// Search switches the configuration may change.
int razoring = 1, razor_drops = 0, drop_pruning = 0, recapture_extension = 0, single_reply_flag = 0;
int hash_entries = DEFAULT_HASH_ENTRIES;  // slots of each of the three hash tables

// The hash tables' counters since the last decision began.
thread_local uint32_t tt_stores, tt_probes, tt_hits;


namespace {

constexpr int ASPIRATION_NORMAL = 35, ASPIRATION_OTHER = 100;
constexpr int WIDENING_NORMAL = 350, WIDENING_OTHER = 600;
constexpr double ITERATION_SHARE = 2.1 / 3;  // no new iteration once this share of the budget is gone
constexpr int FAST_MODE_CAP = 40;
constexpr int LEARN_MIN_BUDGET = 50;          // shorter searches do not load the learn file
constexpr int MIN_DIVISOR = 5;                // whole-game budgets never take more than a fifth
// Whole-game controls: the moves the clock must still last (see moves_to_go), and their scale by
// variant and by the clocks' difference.
constexpr double MOVES_TO_GO_START = 32, MOVES_TO_GO_FALL = 4, MOVES_TO_GO_FLOOR = 18;
constexpr double SUICIDE_TO_GO_SHARE = 0.5, LOSERS_TO_GO_SHARE = 0.7;
constexpr double BUGHOUSE_TO_GO = 10;  // a steady figure: bughouse's budget is cut again below
constexpr double FAR_BEHIND_SCALE = 1.5, BEHIND_SCALE = 1.25, AHEAD_SCALE = 0.8;
// The share of the increment a budget takes, and the lesser share once the clock holds less than
// INCREMENT_ROOM centiseconds beyond the budget and the increment.
constexpr double INCREMENT_SHARE = 0.85, LOW_INCREMENT_SHARE = 0.5;
constexpr int INCREMENT_ROOM = 300;
constexpr int CLOCK_RESERVE = 30;             // centiseconds a budget always leaves on the clock
constexpr double MAX_BUDGET = 1e8;            // keeps budget sums far from overflowing an int
constexpr int SUDDEN_DEATH_FLOOR = 20;        // 1/20 of the base time is kept for a long game
constexpr int QUICK_MOVE = 3;                 // a budget this small plays the first iteration only
constexpr int HELPER_MIN_BUDGET = 10;         // a timed move of less is searched by the main thread alone
// A timed move of a game stretches and shrinks its budget with the stability of its best move:
// after an iteration of at least STABILITY_MIN_DEPTH the scale is STABILITY_SCALE by the iterations
// in a row that kept the move (0: it changed), raised by a falling score (as much again for a drop
// of SCORE_DROP_UNIT), within MIN_TIME_SCALE and MAX_TIME_SCALE. No iteration starts past
// ITERATION_SHARE of the scaled budget; the search itself runs on to HARD_BUDGETS budgets, at most a
// HARD_CLOCK_DIVISOR-th of the clock, so that the last iteration it starts mostly ends.
constexpr int STABILITY_MIN_DEPTH = 4;
constexpr double STABILITY_SCALE[] = {1.6, 1.3, 1.1, 1.0, 0.9, 0.8, 0.7};
constexpr int STABILITY_STEPS = sizeof STABILITY_SCALE / sizeof STABILITY_SCALE[0];
constexpr int SCORE_DROP_MIN = 15, SCORE_DROP_UNIT = 100;
constexpr double MIN_TIME_SCALE = 0.5, MAX_TIME_SCALE = 2.0;
constexpr int HARD_BUDGETS = 3, HARD_CLOCK_DIVISOR = 4;

using Clock = std::chrono::steady_clock;

// proof_io: what the proof search of this decision uses: the input poll, "post", the main table.
ProofIO proof_io() { return ProofIO{search_mode.input_waiting, search_mode.show_thinking, tt_store_decided}; }

inline bool is_empty(const Move& m) { return m.from == 0 && m.target == 0; }

// reset_statistics: every counter of the last search back to 0.
void reset_statistics(SearchState& s) {
    s.nodes = s.qnodes = 0;
    tt_stores = tt_probes = tt_hits = 0;
    s.null_tries = s.null_cuts = s.threat_extensions = 0;
    s.check_extensions = s.recapture_extensions = s.razor_drop_count = s.razor_material_count = 0;
    s.first_move_cutoffs = s.all_cutoffs = 0;
    s.deepest_ply = 0;
    s.helper_nodes = s.helper_qnodes = 0;
    ecache_probes = ecache_hits = 0;
    egtb_probes = egtb_hits = 0;
}

// clear_search_tables: variation, history and killers are fresh for every decision.
void clear_search_tables(SearchState& s) {
    std::memset(s.pv, 0, sizeof s.pv);
    std::memset(s.history, 0, sizeof s.history);
    std::memset(s.counter_move, 0, sizeof s.counter_move);
    for (int p = 0; p < MAX_PLY + 2; p++) {
        s.killer1[p] = s.killer2[p] = s.killer3[p] = Move{};
        s.killer1_count[p] = s.killer2_count[p] = s.killer3_count[p] = 0;
    }
    std::memset(s.root_node_counts, 0, sizeof s.root_node_counts);
}

// fixed_time_margin: what a fixed time per move keeps back for unwinding and the reply.
int fixed_time_margin(int64_t t) {
    int64_t margin = t / 10;
    if (margin > 20) margin = 20;
    if (margin < 2) margin = t > 2 ? 2 : 0;
    return static_cast<int>(margin);
}

// moves_to_go: how many more moves the clock of a whole-game control must last: MOVES_TO_GO_START
// at the start, one less every MOVES_TO_GO_FALL moves played, never below MOVES_TO_GO_FLOOR.
// Suicide and losers games end sooner and spend their clock faster; bughouse, which plays fast,
// cuts its budgets from a steady BUGHOUSE_TO_GO. A side behind the opponent on time spreads its
// clock over more moves, one ahead over fewer.
double moves_to_go() {
    double to_go = MOVES_TO_GO_START - static_cast<double>(game_length / 2) / MOVES_TO_GO_FALL;
    if (to_go < MOVES_TO_GO_FLOOR) to_go = MOVES_TO_GO_FLOOR;
    if (variant == SUICIDE)
        to_go *= SUICIDE_TO_GO_SHARE;
    else if (variant == LOSERS)
        to_go *= LOSERS_TO_GO_SHARE;
    else if (variant == BUGHOUSE)
        to_go = BUGHOUSE_TO_GO;
    if (search_mode.xboard && opp_time > 0) {
        int64_t behind = opp_time - time_left;
        if (behind > opp_time / 5)
            to_go *= FAR_BEHIND_SCALE;
        else if (behind > opp_time / 10)
            to_go *= BEHIND_SCALE;
        else if (-behind > time_left / 5)
            to_go *= AHEAD_SCALE;
    }
    return to_go < MIN_DIVISOR ? MIN_DIVISOR : to_go;
}

// whole_game_share: the clock's share of this move in a whole-game control, before the increment.
// Without increment a part of the base time is never shared out: the moves of a long game are then
// played at once from it.
int64_t whole_game_share() {
    int64_t usable = sparable_clock();
    double share = usable > 0 ? usable / moves_to_go() : 1;
    return share < MAX_BUDGET ? static_cast<int64_t>(share) : static_cast<int64_t>(MAX_BUDGET);
}

}  // namespace

// sparable_clock: the clock that budgets share out: all of it, but in a whole-game control without
// increment the part kept for the moves of a long game.
int64_t sparable_clock() {
    if (moves_per_tc != 0 || tc_increment_cs != 0) return time_left;
    int64_t base = tc_minutes * 6000 + tc_seconds * 100;
    int64_t kept = base / SUDDEN_DEATH_FLOOR > CLOCK_RESERVE ? base / SUDDEN_DEATH_FLOOR : CLOCK_RESERVE;
    return time_left - kept;
}

namespace {

// mark_refuted: marks the root move equal to m as losing; 1 when every legal root move is marked.
int mark_refuted(SearchState& s, const Move& m) {
    Move list[MOVE_LIST_SIZE];
    int check = in_check();
    int count = gen_search_moves(list, check), unmarked = 0;
    for (int i = 0; i < count; i++)
        if (same_move(list[i], m)) s.root_refuted[i] = 1;
    for_each_legal(list, count, check, [&](int i) { unmarked += !s.root_refuted[i]; });
    return unmarked == 0;
}

// helper_skips: whether helper thread `helper` leaves out iteration `depth`. Helpers leave out
// depths in blocks of different sizes and phases, so that at any time the threads of a search
// spread over the next few depths instead of all searching the same one.
bool helper_skips(int helper, int depth) {
    constexpr int PATTERNS = 20;
    static constexpr int SKIP_SIZE[PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int SKIP_PHASE[PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    int k = (helper - 1) % PATTERNS;
    return depth > 1 && ((depth + SKIP_PHASE[k]) / SKIP_SIZE[k]) % 2 != 0;
}

// keep_adopted_line: a helper keeps the variation of its adopted iteration, which the main search
// shows when it takes the helper's result.
void keep_adopted_line(SearchState& s) {
    s.adopted_length = s.pv_length[1];
    for (int j = 1; j < s.adopted_length; j++) s.adopted_line[j] = s.pv[1][j];
}

// iterate: the iteration loop over the root search; the adopted move goes into chosen and the
// aspiration centre into centre. Returns false when think must return the empty move at once. A
// helper thread's loop leaves out some depths, looks at no input and shows nothing.
bool iterate(SearchState& s, Move& chosen, int& centre) {
    Move result{};
    int c = 0;
    int w = variant == NORMAL ? ASPIRATION_NORMAL : ASPIRATION_OTHER;
    int widen = variant == NORMAL ? WIDENING_NORMAL : WIDENING_OTHER;
    int cap = search_ply_cap();
    bool helper = s.helper_index > 0;
    int stable = 0;  // iterations in a row that kept the best move, whose score was adopted_score
    Move adopted{};
    int adopted_score = 0;
    for (s.iteration_depth = 1; s.iteration_depth <= max_depth && s.iteration_depth <= cap;) {
        if (helper && helper_skips(s.helper_index, s.iteration_depth)) {
            s.iteration_depth++;
            continue;
        }
        // 1. No new iteration once most of the scaled budget is gone; a clock nearly run out moves at once.
        if (elapsed_centis(get_stamp(), s.search_start) > s.time_for_move * s.time_scale * ITERATION_SHARE &&
            s.iteration_depth > 2)
            break;
        if (s.iteration_depth > 1 && s.time_for_move <= QUICK_MOVE && !fixed_time && !search_mode.pondering) break;
        // 2. Aspiration window around the last score.
        s.root_fail_low = 0;
        search_root(s, c - w, c + w, s.iteration_depth, &result);
        if (game_result) break;
        int got = s.root_best_score;
        // 3. Fail low: widen downward, then open the window.
        if (got <= c - w) {
            s.root_fail_low = 1;
            if (!s.abort_search) {
                search_root(s, got - widen, got, s.iteration_depth, &result);
                int got2 = s.root_best_score;
                if (got2 <= got - widen) {
                    if (!s.abort_search) {
                        search_root(s, -MATE - 1, got2, s.iteration_depth, &result);
                        if (s.root_best_score > -MATE - 1 && !s.abort_search) s.root_fail_low = 0;
                    }
                } else if (!s.abort_search) {
                    s.root_fail_low = 0;
                    if (got2 >= got) {
                        search_root(s, -MATE, MATE, s.iteration_depth, &result);
                        if (!s.abort_search) s.root_fail_low = 0;
                    }
                }
            }
        }
        // 4. Fail high: the move is adopted at once, then the window widens upward.
        if (got >= c + w && !s.abort_search) {
            chosen = result;
            c = got;
            search_root(s, got - 1, got + widen, s.iteration_depth, &result);
            int got2 = s.root_best_score;
            if (got2 >= got + widen) {
                if (!s.abort_search) {
                    chosen = result;
                    c = got2;
                    search_root(s, got2 - 1, MATE + 1, s.iteration_depth, &result);
                }
            } else if (got2 <= got - 1 && !s.abort_search) {
                s.root_fail_low = 1;
            }
        }
        // 5. Waiting input ends pondering at once and a normal search after this iteration.
        if (s.iteration_depth > 1 && !helper && input_is_waiting()) {
            if (search_mode.pondering) return false;
            if (!search_mode.fast) break;
        }
        // 6. Adopt the iteration; the stability of the move scales the budget.
        if (!s.root_incomplete && !s.root_fail_low) {
            if (s.time_scaled && !helper && !s.abort_search && s.root_best_score != NO_SCORE) {
                stable = s.iteration_depth > 1 && same_move(result, adopted) ? stable + 1 : 0;
                if (s.iteration_depth >= STABILITY_MIN_DEPTH)
                    s.time_scale = stability_time_scale(stable, adopted_score - s.root_best_score);
            }
            c = s.root_best_score;
            if (c == NO_SCORE) return false;
            chosen = adopted = result;
            adopted_score = c;
            if (!helper)
                build_pv_text(s, s.pv_text);
            else
                keep_adopted_line(s);
            if (!s.abort_search) s.completed_depth = s.iteration_depth;
            if (s.iteration_depth >= 2 && search_mode.show_thinking && !helper) print_thinking(s, c);
            if (c > MATE_BOUND && MATE - c < s.iteration_depth) break;
        }
        if (s.abort_search) break;
        // 7. Next iteration: killer counts start afresh, the moves stay.
        for (int p = 0; p < MAX_PLY + 2; p++) s.killer1_count[p] = s.killer2_count[p] = s.killer3_count[p] = 0;
        s.iteration_depth++;
    }
    centre = c;
    return true;
}

// decide: steps up to the proof check, restarting while the proof search refutes the choice.
// Returns where the move came from; a move of the proof search or the alpha-beta search needs the
// end-of-move step, with `score`. The proof search's verdict of the first pass stays in `proof`.
DecisionSource decide(SearchState& s, Move& chosen, int& score, double& speed_seconds, RootVerdict& proof) {
    Stamp decision_start{};   // restarts share one budget with the first pass, so that the clock lasts
    int64_t decision_budget = 0;
    for (int restarts = 0;;) {
        // 1. Fresh counters.
        ply = 1;
        reset_statistics(s);
        s.time_extended = 0;
        proof.forced = false;
        s.completed_depth = 0;
        s.root_best_index = -1;
        chosen = Move{};
        score = 0;
        // 2. Pondering or analysis ends at once when input waits; a game drawn by the rules or won
        // by a losers bare king ends before the engine moves (the search on the opponent's time
        // decides nothing).
        if ((search_mode.analyzing || search_mode.pondering) && input_is_waiting()) return FROM_NOTHING;
        if (!search_mode.pondering && !search_mode.interface_judges && !game_result &&
            (game_result = draw_by_rule()) != RESULT_NONE)
            return FROM_NOTHING;
        if (!search_mode.pondering && !search_mode.interface_judges && !game_result &&
            (game_result = material_result()) != RESULT_NONE)
            return FROM_NOTHING;
        s.search_start = get_stamp();
        // 3. Count the legal root moves.
        Move list[MOVE_LIST_SIZE];
        int check = in_check();
        int count = gen_search_moves(list, check), legal = 0;
        Move last_legal{};
        for_each_legal(list, count, check, [&](int i) {
            legal++;
            last_legal = list[i];
        });
        // 4. A single legal move needs no search.
        if (legal == 1 && !search_mode.pondering && variant != BUGHOUSE) {
            time_bank = clamp_clock(time_bank + tc_increment_cs);
            chosen = last_legal;
            return FROM_ONLY_MOVE;
        }
        // 5. Books, on the first pass only.
        if (restarts == 0 && book_line_moves < BOOK_MAX_LINE_MOVES && !search_mode.analyzing && !search_mode.pondering) {
            Move book = choose_text_book_move(*s.out);
            if (is_empty(book)) book = choose_binary_book_move(*s.out);
            if (!is_empty(book)) {
                char san[16];
                move_to_san(book, san);
                s.out->book_move(san);
                time_bank = clamp_clock(time_bank + tc_increment_cs);
                chosen = book;
                return FROM_BOOK;
            }
        }
        // 6. Phase and budget.
        compute_phase();
        s.out->phase(phase);
        int t;
        if (search_mode.pondering)
            t = PONDER_BUDGET;
        else if (fixed_time)
            t = static_cast<int>(fixed_time < MAX_BUDGET ? fixed_time : MAX_BUDGET);
        else
            t = allocate_time();
        if (search_mode.fast && !search_mode.pondering && !fixed_time && t > FAST_MODE_CAP) t = FAST_MODE_CAP;
        if (restarts >= 1) {
            t = static_cast<int>(2.0 * t / (1 + restarts));
            int64_t left = decision_budget - elapsed_centis(s.search_start, decision_start);
            if (t > left) t = left > 1 ? static_cast<int>(left) : 1;
        } else {
            // A fixed time per move holds for the whole decision; otherwise the restarts may spend
            // as much again, though not more than a third of the clock.
            decision_start = s.search_start;
            decision_budget = t;
            if (!fixed_time) {
                int64_t third = time_left / 3;
                decision_budget = third > 2L * t ? 2L * t : third > t ? third : t;
            }
        }
        s.time_for_move = t;
        // A budget from the clock follows the move's stability and may run on to a hard limit (not
        // a fixed time per move, pondering, the partner's fast moves, bughouse or the restarts,
        // which share what is left).
        s.time_scaled = !search_mode.pondering && !fixed_time && !search_mode.fast && variant != BUGHOUSE && restarts == 0;
        s.time_scale = 1.0;
        s.time_hard = s.time_scaled ? hard_time_limit(t, sparable_clock()) : t;
        s.time_margin = fixed_time && !search_mode.pondering ? fixed_time_margin(fixed_time) : 0;
        s.out->budget(t);
        // A new decision ages what the tables hold (the restarts belong to the same one).
        if (restarts == 0) tt_new_generation();
        if (t > LEARN_MIN_BUDGET) load_learned_positions();
        // 7. First pass: the proof search of suicide and losers.
        if (restarts == 0) {
            std::memset(s.root_refuted, 0, sizeof s.root_refuted);
            if (!search_mode.pondering && game_rules->proof_search && (variant != SUICIDE || piece_count > 3)) {
                pn_time = s.time_for_move / 3;
                proof = pn_root_search(proof_io(), *s.out, s.root_refuted);
                s.all_moves_lose = proof.all_lose;
            } else {
                proof.move = Move{};
            }
        }
        // 8. A result of the proof search may need no alpha-beta search.
        if (game_result) {
            if (proof.move.target == 0) {
                chosen = proof.move;
                return FROM_NOTHING;
            }
            if (!search_mode.analyzing) {
                chosen = proof.move;
                return FROM_PROOF;
            }
        } else if (proof.forced && proof.move.target != 0 && !search_mode.analyzing) {
            chosen = proof.move;
            return FROM_PROOF;
        }
        // 9. Iterative deepening.
        clear_search_tables(s);
        auto speed_start = Clock::now();
        s.root_best_score = 0;
        s.iteration_depth = 1;
        bool searched = true;
        if (max_depth > 0) {
            // Helper threads pay for their start only in a search of some length.
            bool brief = s.time_for_move < HELPER_MIN_BUDGET && !search_mode.pondering && !search_mode.analyzing;
            HelperTeam helpers(s, !brief);
            searched = iterate(s, chosen, score);
            if (searched && helpers.finish(chosen, score) && search_mode.show_thinking) print_thinking(s, score);
        }
        if (!searched) {
            chosen = Move{};
            return FROM_NOTHING;
        }
        speed_seconds = std::chrono::duration<double>(Clock::now() - speed_start).count();
        // 10. Proof check of the choice in suicide and losers.
        if (game_rules->proof_search && !game_result && !s.all_moves_lose && !search_mode.pondering &&
            !is_empty(chosen)) {
            bool refuted = pn_check_move(chosen, proof_io(), *s.out);
            if (refuted && restarts < MAX_RESTARTS &&
                elapsed_centis(get_stamp(), decision_start) < decision_budget) {
                restarts++;
                if (mark_refuted(s, chosen)) s.all_moves_lose = 1;
                continue;
            }
        }
        if (restarts > 0 && search_mode.xboard) {
            char san[16];
            move_to_san(chosen, san);
            s.out->restarts(restarts, san);
            game_result = RESULT_NONE;
        }
        return FROM_SEARCH;
    }
}

// end_of_move: time bookkeeping, decided games, server lines and learning.
void end_of_move(SearchState& s, int score, double speed_seconds, const RootVerdict& proof) {
    // 1. Time used.
    long used = elapsed_centis(get_stamp(), s.search_start);
    s.out->used_time(static_cast<int>(used));
    if (moves_per_tc && !search_mode.pondering) time_bank = clamp_clock(time_bank + s.time_for_move + tc_increment_cs - used);
    // 2. A mate with this move, or a move that loses at once, decides the game.
    if (!search_mode.pondering) {
        if (score == MATE - 2) game_result = win_result(white_to_move);
        if (score == -(MATE - 2)) game_result = win_result(!white_to_move);
    }
    // 3. Lines for the chess server (the xboard form shows them), with true node counts.
    if (search_mode.show_thinking && !search_mode.pondering && !game_result && !proof.forced) {
        if (score > ANNOUNCED_MATE) s.out->mate_ahead((MATE - score) / 2, variant == BUGHOUSE);
        if (speed_seconds > 0 && variant != BUGHOUSE)
            s.out->search_summary(SearchSummary{
                s.completed_depth, score, s.pv_text, static_cast<long>(s.total_nodes()),
                s.total_nodes() ? 100.0 * s.total_qnodes() / s.total_nodes() : 0.0,
                100.0 * s.first_move_cutoffs / (s.all_cutoffs + 1.0), static_cast<int>(s.check_extensions),
                static_cast<int>(s.recapture_extensions), static_cast<int>(s.threat_extensions),
                static_cast<int>(egtb_hits), used / 100.0, static_cast<long>(s.total_nodes() / speed_seconds)});
    }
    // 4. Learning.
    if (!game_result && s.completed_depth >= 3 && proof.move.target == 0 && !search_mode.pondering && variant != BUGHOUSE &&
        s.root_best_index >= 0)
        store_learned_position(score, s.root_best_index, s.completed_depth, *s.out);
}

}  // namespace

// allocate_time: the budget of one move from the clocks, never more than the clock can spare and
// never zero.
int allocate_time() {
    double r;
    int64_t base = tc_minutes * 6000 + tc_seconds * 100;
    if (moves_per_tc != 0) {
        // 1. Conventional control: an even share of the control plus 70 % of the bank.
        r = static_cast<double>(base) / moves_per_tc - 100;
        if (time_bank != 0) {
            double f = 2.1 * time_bank / 3;
            time_bank = static_cast<int64_t>(time_bank - f);
            r += f;
        }
        // The clock must also last the moves left to the next control.
        int64_t to_go = moves_per_tc - (game_length / 2) % moves_per_tc;
        if (to_go < 1) to_go = 1;
        double share = static_cast<double>(time_left) / to_go;
        if (r > share) r = share;
    } else {
        // 2. Whole game: the clock shared over the moves it must still last, plus most of the increment.
        r = static_cast<double>(whole_game_share());
        int64_t inc = tc_increment_cs;
        if (inc != 0) {
            if (time_left - inc - r > INCREMENT_ROOM)
                r += INCREMENT_SHARE * inc;
            else if (time_left - r - LOW_INCREMENT_SHARE * inc > CLOCK_RESERVE)
                r += LOW_INCREMENT_SHARE * inc;
        }
    }
    // 3. Bughouse plays fast.
    if (variant == BUGHOUSE) {
        r *= 0.25;
        if (opp_time > time_left || opp_time < 1500) r *= 0.5;
    }
    // 4. Leave a reserve on the clock.
    int64_t reserve = time_left / 10 > CLOCK_RESERVE ? time_left / 10 : CLOCK_RESERVE;
    double most = static_cast<double>(time_left - reserve);
    if (r > most) r = most;
    if (r > MAX_BUDGET) r = MAX_BUDGET;
    if (r < 1) r = 1;
    return static_cast<int>(r);
}

// stability_time_scale: the share of the budget a search asks for after `stable_iterations` in a
// row that kept its best move, when the score of the last one fell by `score_drop`.
double stability_time_scale(int stable_iterations, int score_drop) {
    if (stable_iterations < 0) stable_iterations = 0;
    if (stable_iterations >= STABILITY_STEPS) stable_iterations = STABILITY_STEPS - 1;
    double scale = STABILITY_SCALE[stable_iterations];
    if (score_drop >= SCORE_DROP_MIN) {
        int drop = score_drop < SCORE_DROP_UNIT ? score_drop : SCORE_DROP_UNIT;
        scale *= 1.0 + static_cast<double>(drop) / SCORE_DROP_UNIT;
    }
    return scale < MIN_TIME_SCALE ? MIN_TIME_SCALE : scale > MAX_TIME_SCALE ? MAX_TIME_SCALE : scale;
}

// hard_time_limit: where a scaled search of `budget` stops: HARD_BUDGETS budgets, at most a
// HARD_CLOCK_DIVISOR-th of the clock, never below the budget.
int hard_time_limit(int budget, int64_t clock) {
    int64_t limit = static_cast<int64_t>(budget) * HARD_BUDGETS, most = clock / HARD_CLOCK_DIVISOR;
    if (limit > most) limit = most;
    return static_cast<int>(limit > budget ? limit : budget);
}

// think: chooses the engine's move for the current position (the empty move when it has none) with
// the search state s, telling `out` what it does.
Decision think(SearchState& s, Reporter& out) {
    auto start = Clock::now();
    s.out = &out;
    Decision d{};
    int score = 0;
    double speed_seconds = 0;
    RootVerdict proof;
    d.source = decide(s, d.move, score, speed_seconds, proof);
    if (d.searched()) end_of_move(s, score, speed_seconds, proof);
    d.score = score;
    d.forced = proof.forced;
    d.depth = s.completed_depth;
    d.nodes = s.total_nodes();
    d.search_seconds = speed_seconds;
    d.millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return d;
}

// helper_search: a helper thread's part of a decision: the iteration loop over the root that the
// main search has set up, from fresh tables and counters, until the stop signal or the last depth.
// What it finds reaches the main search through the hash tables, and its move is taken when it
// completed a deeper iteration than the main search.
void helper_search(SearchState& h, Move& chosen, int& score) {
    reset_statistics(h);
    clear_search_tables(h);
    h.time_extended = 0;
    h.time_margin = 0;
    h.time_for_move = h.time_hard = PONDER_BUDGET;
    h.time_scaled = 0;
    h.time_scale = 1.0;
    h.search_start = get_stamp();
    h.completed_depth = 0;
    h.root_best_index = -1;
    h.root_best_score = 0;
    chosen = Move{};
    score = 0;
    if (!iterate(h, chosen, score)) h.completed_depth = 0;
    // It reached the end when it completed the last depth, or found a mate there is no use going
    // beyond; a helper that left out the last depth did not.
    int cap = search_ply_cap(), last = max_depth < cap ? max_depth : cap;
    bool mate = score > MATE_BOUND && MATE - score < h.completed_depth;
    h.reached_end = !h.abort_search && h.completed_depth > 0 && (h.completed_depth >= last || mate);
    h.published_nodes->store(h.nodes, std::memory_order_relaxed);
    h.published_qnodes->store(h.qnodes, std::memory_order_relaxed);
}
