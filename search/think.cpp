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
SearchMode search_mode = {0, 0, 0, 1, 0, nullptr};

// Time control, set by the clock commands (centiseconds unless noted).
int64_t time_left = 30000, opp_time = 0;   // the engine's and the opponent's clock
int64_t moves_per_tc = 40, tc_minutes = 5, tc_seconds = 0, tc_increment = 0;  // increment in seconds
int64_t fixed_time = 0;                   // "st", 0 = off
int max_depth = 40;                     // "sd": iterations and the ply of the tree
int my_rating = 2000, opp_rating = 2000;
int64_t time_bank;                       // saved time of conventional controls
int time_for_move;                      // budget of the current move
int time_margin;                        // kept back from the budget so that the move arrives in time
int time_extended;                      // the budget was extended once during this move
Stamp search_start;                     // wall clock at the start of think

// Search switches the configuration may change.
int razoring = 1, razor_drops = 1, drop_pruning = 0, recapture_extension = 0, single_reply_flag = 0;
int hash_entries = DEFAULT_HASH_ENTRIES;  // slots of each of the three hash tables

// Statistics of the last search.
uint32_t nodes, qnodes;
uint32_t tt_stores, tt_probes, tt_hits;
uint32_t null_tries, null_cuts, threat_extensions;
uint32_t check_extensions, recapture_extensions, razor_drop_count, razor_material_count;
uint32_t first_move_cutoffs, all_cutoffs;
long search_millis;                     // elapsed milliseconds of the last think
double search_seconds;                  // seconds of the alpha-beta search that counted `nodes`

int completed_depth;                    // depth of the last adopted iteration
int decision_searched;                  // the last decision came from a search
int decision_score;                     // its score for the engine
char pv_text[256];                      // principal variation text for the whisper

namespace {

constexpr int ASPIRATION_NORMAL = 35, ASPIRATION_OTHER = 100;
constexpr int WIDENING_NORMAL = 350, WIDENING_OTHER = 600;
constexpr double ITERATION_SHARE = 2.1 / 3;  // no new iteration once this share of the budget is gone
constexpr int FAST_MODE_CAP = 40;
constexpr int LEARN_MIN_BUDGET = 50;          // shorter searches do not load the learn file
constexpr int MIN_DIVISOR = 5;                // whole-game budgets never take more than a fifth
constexpr int CLOCK_RESERVE = 30;             // centiseconds a budget always leaves on the clock
constexpr double MAX_BUDGET = 1e8;            // keeps budget sums far from overflowing an int
constexpr int SUDDEN_DEATH_FLOOR = 20;        // 1/20 of the base time is kept for a long game
constexpr int QUICK_MOVE = 3;                 // a budget this small plays the first iteration only

using Clock = std::chrono::steady_clock;

enum PassResult { DECIDED, SEARCHED };  // the move needs no end-of-move step / it does

inline bool is_empty(const Move& m) { return m.from == 0 && m.target == 0; }

// reset_statistics: every counter of the last search back to 0.
void reset_statistics() {
    nodes = qnodes = 0;
    tt_stores = tt_probes = tt_hits = 0;
    null_tries = null_cuts = threat_extensions = 0;
    check_extensions = recapture_extensions = razor_drop_count = razor_material_count = 0;
    first_move_cutoffs = all_cutoffs = 0;
    ecache_probes = ecache_hits = 0;
    egtb_probes = egtb_hits = 0;
}

// clear_search_tables: variation, history and killers are fresh for every decision.
void clear_search_tables() {
    std::memset(pv, 0, sizeof pv);
    std::memset(history, 0, sizeof history);
    for (int p = 0; p < MAX_PLY + 2; p++) {
        killer1[p] = killer2[p] = killer3[p] = Move{};
        killer1_count[p] = killer2_count[p] = killer3_count[p] = 0;
    }
    std::memset(root_node_counts, 0, sizeof root_node_counts);
}

// fixed_time_margin: what a fixed time per move keeps back for unwinding and the reply.
int fixed_time_margin(int64_t t) {
    int64_t margin = t / 10;
    if (margin > 20) margin = 20;
    if (margin < 2) margin = t > 2 ? 2 : 0;
    return static_cast<int>(margin);
}

// print_phase: the game phase of the coming search.
void print_phase() {
    static const char* const NAMES[ENDGAME + 1] = {"Opening phase.\n", "Middlegame phase.\n", "Endgame phase.\n"};
    std::printf("%s", NAMES[phase >= OPENING && phase <= ENDGAME ? phase : MIDDLEGAME]);
}

// mark_refuted: marks the root move equal to m as losing; 1 when every legal root move is marked.
int mark_refuted(const Move& m) {
    Move list[MOVE_LIST_SIZE];
    int check = in_check();
    int count = gen_search_moves(list, check), unmarked = 0;
    for (int i = 0; i < count; i++) {
        if (same_move(list[i], m)) root_refuted[i] = 1;
        if (is_legal(list, i, check) && !root_refuted[i]) unmarked++;
    }
    return unmarked == 0;
}

// iterate: the iteration loop over the root search; the adopted move goes into chosen and the
// aspiration centre into centre. Returns false when think must return the empty move at once.
bool iterate(Move& chosen, int& centre) {
    Move result{};
    int c = 0;
    int w = variant == NORMAL ? ASPIRATION_NORMAL : ASPIRATION_OTHER;
    int widen = variant == NORMAL ? WIDENING_NORMAL : WIDENING_OTHER;
    int cap = search_ply_cap();
    for (iteration_depth = 1; iteration_depth <= max_depth && iteration_depth <= cap;) {
        // 1. No new iteration once most of the budget is gone; a clock nearly run out moves at once.
        if (elapsed_centis(get_stamp(), search_start) > time_for_move * ITERATION_SHARE && iteration_depth > 2) break;
        if (iteration_depth > 1 && time_for_move <= QUICK_MOVE && !fixed_time && !search_mode.pondering) break;
        // 2. Aspiration window around the last score.
        root_fail_low = 0;
        search_root(c - w, c + w, iteration_depth, &result);
        if (game_result) break;
        int s = root_best_score;
        // 3. Fail low: widen downward, then open the window.
        if (s <= c - w) {
            root_fail_low = 1;
            if (!abort_search) {
                search_root(s - widen, s, iteration_depth, &result);
                int s2 = root_best_score;
                if (s2 <= s - widen) {
                    if (!abort_search) {
                        search_root(-MATE - 1, s2, iteration_depth, &result);
                        if (root_best_score > -MATE - 1 && !abort_search) root_fail_low = 0;
                    }
                } else if (!abort_search) {
                    root_fail_low = 0;
                    if (s2 >= s) {
                        search_root(-MATE, MATE, iteration_depth, &result);
                        if (!abort_search) root_fail_low = 0;
                    }
                }
            }
        }
        // 4. Fail high: the move is adopted at once, then the window widens upward.
        if (s >= c + w && !abort_search) {
            chosen = result;
            c = s;
            search_root(s - 1, s + widen, iteration_depth, &result);
            int s2 = root_best_score;
            if (s2 >= s + widen) {
                if (!abort_search) {
                    chosen = result;
                    c = s2;
                    search_root(s2 - 1, MATE + 1, iteration_depth, &result);
                }
            } else if (s2 <= s - 1 && !abort_search) {
                root_fail_low = 1;
            }
        }
        // 5. Waiting input ends pondering at once and a normal search after this iteration.
        if (iteration_depth > 1 && input_is_waiting()) {
            if (search_mode.pondering) return false;
            if (!search_mode.fast) break;
        }
        // 6. Adopt the iteration.
        if (!root_incomplete && !root_fail_low) {
            c = root_best_score;
            if (c == NO_SCORE) return false;
            chosen = result;
            build_pv_text(pv_text);
            if (!abort_search) completed_depth = iteration_depth;
            if (iteration_depth >= 2 && search_mode.show_thinking) print_thinking(c);
            if (c > MATE_BOUND && MATE - c < iteration_depth) break;
        }
        if (abort_search) break;
        // 7. Next iteration: killer counts start afresh, the moves stay.
        for (int p = 0; p < MAX_PLY + 2; p++) killer1_count[p] = killer2_count[p] = killer3_count[p] = 0;
        iteration_depth++;
    }
    centre = c;
    return true;
}

// decide: steps up to the proof check, restarting while the proof search refutes the choice.
// DECIDED: chosen is final and needs no end-of-move step; SEARCHED: it does, with `score`.
PassResult decide(Move& chosen, int& score, double& speed_seconds) {
    Stamp decision_start{};   // restarts share one budget with the first pass, so that the clock lasts
    int64_t decision_budget = 0;
    for (int restarts = 0;;) {
        // 1. Fresh counters.
        ply = 1;
        reset_statistics();
        time_extended = 0;
        pn_forced = 0;
        completed_depth = 0;
        root_best_index = -1;
        chosen = Move{};
        score = 0;
        // 2. Pondering or analysis ends at once when input waits; a game drawn by the rules or won
        // by a losers bare king ends before the engine moves (the search on the opponent's time
        // decides nothing).
        if ((search_mode.analyzing || search_mode.pondering) && input_is_waiting()) return DECIDED;
        if (!search_mode.pondering && !game_result && (game_result = draw_by_rule()) != RESULT_NONE) return DECIDED;
        if (!search_mode.pondering && !game_result && (game_result = material_result()) != RESULT_NONE) return DECIDED;
        search_start = get_stamp();
        // 3. Count the legal root moves.
        Move list[MOVE_LIST_SIZE];
        int check = in_check();
        int count = gen_search_moves(list, check), legal = 0;
        Move last_legal{};
        for (int i = 0; i < count; i++)
            if (is_legal(list, i, check)) {
                legal++;
                last_legal = list[i];
            }
        // 4. A single legal move needs no search.
        if (legal == 1 && !search_mode.pondering && variant != BUGHOUSE) {
            time_bank = clamp_clock(time_bank + tc_increment * 100);
            chosen = last_legal;
            return DECIDED;
        }
        // 5. Books, on the first pass only.
        if (restarts == 0 && book_line_moves < 40 && !search_mode.analyzing && !search_mode.pondering) {
            Move book = choose_text_book_move();
            if (is_empty(book)) book = choose_binary_book_move();
            if (!is_empty(book)) {
                char san[16];
                move_to_san(book, san);
                std::printf("0 0 0 0 %s (Book Move)\n", san);
                time_bank = clamp_clock(time_bank + tc_increment * 100);
                chosen = book;
                return DECIDED;
            }
        }
        // 6. Phase and budget.
        compute_phase();
        print_phase();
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
            int64_t left = decision_budget - elapsed_centis(search_start, decision_start);
            if (t > left) t = left > 1 ? static_cast<int>(left) : 1;
        } else {
            // A fixed time per move holds for the whole decision; otherwise the restarts may spend
            // as much again, though not more than a third of the clock.
            decision_start = search_start;
            decision_budget = t;
            if (!fixed_time) {
                int64_t third = time_left / 3;
                decision_budget = third > 2L * t ? 2L * t : third > t ? third : t;
            }
        }
        time_for_move = t;
        time_margin = fixed_time && !search_mode.pondering ? fixed_time_margin(fixed_time) : 0;
        std::printf("Time for move : %d\n", t);
        if (t > LEARN_MIN_BUDGET) load_learned_positions();
        // 7. First pass: fresh depth table and the proof search of suicide and losers.
        if (restarts == 0) {
            clear_depth_table();
            std::memset(root_refuted, 0, sizeof root_refuted);
            if (!search_mode.pondering && (variant == LOSERS || (variant == SUICIDE && piece_count > 3))) {
                pn_time = time_for_move / 3;
                pn_root_search(ProofIO{search_mode.input_waiting, search_mode.xboard, search_mode.show_thinking});
            } else {
                pn_move = Move{};
            }
        }
        // 8. A result of the proof search may need no alpha-beta search.
        if (game_result) {
            if (pn_move.target == 0) {
                chosen = pn_move;
                return DECIDED;
            }
            if (!search_mode.analyzing) {
                chosen = pn_move;
                return SEARCHED;
            }
        } else if (pn_forced && pn_move.target != 0 && !search_mode.analyzing) {
            chosen = pn_move;
            return SEARCHED;
        }
        // 9. Iterative deepening.
        clear_search_tables();
        auto speed_start = Clock::now();
        root_best_score = 0;
        iteration_depth = 1;
        if (max_depth > 0 && !iterate(chosen, score)) {
            chosen = Move{};
            return DECIDED;
        }
        speed_seconds = std::chrono::duration<double>(Clock::now() - speed_start).count();
        // 10. Proof check of the choice in suicide and losers.
        if ((variant == SUICIDE || variant == LOSERS) && !game_result && !all_moves_lose && !search_mode.pondering &&
            !is_empty(chosen)) {
            move_refuted = 0;
            pn_check_move(chosen);
            if (move_refuted && restarts < MAX_RESTARTS &&
                elapsed_centis(get_stamp(), decision_start) < decision_budget) {
                restarts++;
                if (mark_refuted(chosen)) all_moves_lose = 1;
                continue;
            }
        }
        if (restarts > 0 && search_mode.xboard) {
            char san[16];
            move_to_san(chosen, san);
            std::printf("tellics whisper %d restart(s), ended up with %s\n", restarts, san);
            game_result = RESULT_NONE;
        }
        return SEARCHED;
    }
}

// end_of_move: time bookkeeping, decided games, server lines and learning.
void end_of_move(int score, double speed_seconds) {
    // 1. Time used.
    long used = elapsed_centis(get_stamp(), search_start);
    std::printf("Used time : %d\n", static_cast<int>(used));
    if (moves_per_tc && !search_mode.pondering) time_bank = clamp_clock(time_bank + time_for_move + tc_increment * 100 - used);
    // 2. A mate with this move, or a move that loses at once, decides the game.
    if (!search_mode.pondering) {
        if (score == MATE - 2) game_result = win_result(white_to_move);
        if (score == -(MATE - 2)) game_result = win_result(!white_to_move);
    }
    // 3. Lines for the chess server, with true node counts.
    if (search_mode.show_thinking && search_mode.xboard && !search_mode.pondering && !game_result && !pn_forced) {
        if (score > ANNOUNCED_MATE) {
            if (variant == BUGHOUSE)
                std::printf("tellics ptell Mate in %d, give him no more pieces.\n", (MATE - score) / 2);
            else
                std::printf("tellics kibitz Mate in %d\n", (MATE - score) / 2);
        }
        if (speed_seconds > 0 && variant != BUGHOUSE)
            std::printf("tellics whisper d%d %+.2f %sn: %ld qp: %.0f%% fh: %.0f%% c-x: %d r-x: %d 1-x: %d "
                        "egtb: %d time: %.2f nps: %ld\n",
                        completed_depth, score / 100.0, pv_text, static_cast<long>(nodes),
                        nodes ? 100.0 * qnodes / nodes : 0.0, 100.0 * first_move_cutoffs / (all_cutoffs + 1.0),
                        static_cast<int>(check_extensions), static_cast<int>(recapture_extensions),
                        static_cast<int>(threat_extensions), static_cast<int>(egtb_hits), used / 100.0,
                        static_cast<long>(nodes / speed_seconds));
    }
    // 4. Learning.
    if (!game_result && completed_depth >= 3 && pn_move.target == 0 && !search_mode.pondering && variant != BUGHOUSE &&
        root_best_index >= 0)
        store_learned_position(score, root_best_index, completed_depth);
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
        // 2. Whole game: a share of the clock that grows when the engine is ahead on time.
        int h = 10;
        if (!((tc_minutes >= 6 || tc_increment != 0) && base * 4 / 5 <= time_left) && search_mode.xboard) {
            int64_t d = opp_time - time_left;
            if (d > opp_time / 5)
                h = 40;
            else if (d > opp_time / 10)
                h = 30;
            else if (d > opp_time / 20)
                h = 25;
        }
        int l = h;
        if (variant == SUICIDE) {
            l = h - 10;
        } else if (variant == LOSERS) {
            l = h - 5;
        } else if (search_mode.xboard) {
            int64_t e = time_left - opp_time;
            if (e > time_left / 5)
                l = h - 10;
            else if (e > time_left / 10)
                l = h - 5;
        }
        if (l < MIN_DIVISOR) l = MIN_DIVISOR;
        // Without increment a part of the base time is never budgeted: the moves of a long game
        // are then played at once from it.
        int64_t usable = time_left;
        int64_t kept = base / SUDDEN_DEATH_FLOOR > CLOCK_RESERVE ? base / SUDDEN_DEATH_FLOOR : CLOCK_RESERVE;
        if (tc_increment == 0) usable -= kept;
        r = usable > 0 ? static_cast<double>(usable) / l : 1;
        int64_t inc = tc_increment * 100;
        if (inc != 0) {
            if (time_left - inc - r > 500)
                r += inc;
            else if (time_left - r - 2.0 * inc / 3 > 100)
                r += 2.0 * inc / 3;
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

// think: chooses the engine's move for the current position; the empty move when it has none.
void think(Move* best) {
    auto start = Clock::now();
    Move chosen{};
    int score = 0;
    double speed_seconds = 0;
    decision_searched = decide(chosen, score, speed_seconds) == SEARCHED;
    decision_score = score;
    search_seconds = speed_seconds;
    if (decision_searched) end_of_move(score, speed_seconds);
    *best = chosen;
    search_millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
