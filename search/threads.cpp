// The parallel search: helper threads that search the main search's root on their own copies.
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "search.h"

int search_threads = 1;  // threads a decision searches with, the main one included

namespace {

// The stack of a helper thread: room for the deepest tree the per-ply arrays allow, whatever
// default the system gives threads.
constexpr size_t HELPER_STACK_BYTES = size_t{32} << 20;

// One helper: its thread, its search state (kept from pass to pass, as it is large) and the
// counts it publishes.
struct Helper {
    pthread_t thread;
    bool running;
    std::unique_ptr<SearchState> state;
    std::atomic<uint32_t> nodes, qnodes;
    Move chosen;  // its last adopted move and score, read after the join
    int score;
};

// The team's shared part: the root, the stop signal and the helpers. Only the main search's
// thread starts and stops them, so only one team runs at a time.
struct Team {
    PositionCopy root;
    HashTables tables;  // the main search's tables and evaluation cache, which the helpers share
    EvalCache cache;
    std::atomic<bool> stop;
    std::atomic<bool> reached_end;  // a helper completed the search's last depth (or found its mate)
    Helper helpers[MAX_SEARCH_THREADS - 1];
    int started;  // helpers running in the current pass
    NullReporter silent;  // what a helper says goes nowhere; the main search reports the decision
};
Team* team;  // made with the first team of more than one thread, kept until exit

// helper_main: a helper thread: the root copy becomes its position and the main search's tables
// and evaluation cache its own, then its search runs.
void* helper_main(void* arg) {
    Helper& h = *static_cast<Helper*>(arg);
    put_position(team->root);
    use_hash_tables(team->tables);
    use_eval_cache(team->cache);
    helper_search(*h.state, h.chosen, h.score);
    if (h.state->reached_end) team->reached_end.store(true, std::memory_order_relaxed);
    return nullptr;
}

// root_index_of: the index of m in the root's generated list (-1 when it is not there).
int root_index_of(const Move& m) {
    Move list[MOVE_LIST_SIZE];
    int count = gen_search_moves(list, in_check());
    for (int i = 0; i < count; i++)
        if (same_move(list[i], m)) return i;
    return -1;
}

}  // namespace

// HelperTeam: starts search_threads - 1 helpers on the main search's current root, each with the
// main search's verdicts on the root moves (the proof search's refutations); none when the search
// has one thread or the threads cannot be had (the main search then searches alone).
HelperTeam::HelperTeam(SearchState& main, bool wanted) : main_(main) {
    main.helper_nodes = main.helper_qnodes = 0;
    int count = wanted ? search_threads - 1 : 0;
    if (count <= 0) return;
    if (count > MAX_SEARCH_THREADS - 1) count = MAX_SEARCH_THREADS - 1;
    // 1. The root and the helpers' states.
    if (!team) team = new Team();
    Team& t = *team;
    take_position(t.root);
    t.tables = hash_tables_in_use();
    t.cache = eval_cache_in_use();
    t.stop.store(false);
    t.reached_end.store(false);
    t.started = 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    pthread_attr_setstacksize(&attr, HELPER_STACK_BYTES);
    for (int i = 0; i < count; i++) {
        Helper& h = t.helpers[i];
        if (!h.state) h.state = std::make_unique<SearchState>();
        SearchState& s = *h.state;
        s.out = &t.silent;
        s.stop_signal = &t.stop;
        s.published_nodes = &h.nodes;
        s.published_qnodes = &h.qnodes;
        s.helper_index = i + 1;
        s.poll_mask = POLL_INTERVAL / HELPER_POLL_SHARE - 1;
        std::memcpy(s.root_refuted, main.root_refuted, sizeof s.root_refuted);
        s.all_moves_lose = main.all_moves_lose;
        h.nodes.store(0);
        h.qnodes.store(0);
        // 2. The thread; without one the helpers stop where they are.
        h.running = pthread_create(&h.thread, &attr, helper_main, &h) == 0;
        if (!h.running) break;
        t.started++;
    }
    pthread_attr_destroy(&attr);
}

// ~HelperTeam: stops and joins the helpers, as finish does.
HelperTeam::~HelperTeam() { stop(); }

// stop: signals the helpers to stop, joins them and adds their final counts to the main search's.
void HelperTeam::stop() {
    if (!team || team->started == 0) return;
    team->stop.store(true);
    for (int i = 0; i < team->started; i++) {
        pthread_join(team->helpers[i].thread, nullptr);
        team->helpers[i].running = false;
    }
    collect_helper_counts(main_);
    last_started_ = team->started;
    team->started = 0;
}

// finish: stops the helpers; the deepest of those that completed a deeper iteration than the main
// search gives the decision its move, score, depth and variation.
bool HelperTeam::finish(Move& chosen, int& score) {
    stop();
    const Helper* best = nullptr;
    for (int i = 0; i < last_started_; i++) {
        const Helper& h = team->helpers[i];
        int depth = h.state->completed_depth;
        if (depth > (best ? best->state->completed_depth : main_.completed_depth) && h.chosen.target != 0) best = &h;
    }
    if (!best) return false;
    const SearchState& h = *best->state;
    chosen = best->chosen;
    score = best->score;
    main_.completed_depth = main_.iteration_depth = h.completed_depth;
    main_.pv_length[1] = h.adopted_length;
    for (int j = 1; j < h.adopted_length; j++) main_.pv[1][j] = h.adopted_line[j];
    main_.root_best_index = root_index_of(chosen);
    main_.root_best_score = score;
    build_pv_text(main_, main_.pv_text);
    return true;
}

// helper_reached_the_end: whether a helper of the running pass completed its last depth, so that
// the main search has nothing left to add.
bool helper_reached_the_end() {
    return team && team->started > 0 && team->reached_end.load(std::memory_order_relaxed);
}

// collect_helper_counts: the counts that the helpers of the running pass (or of the last one)
// published become the main search's helper_nodes and helper_qnodes.
void collect_helper_counts(SearchState& main) {
    if (main.helper_index != 0 || !team || team->started == 0) return;
    uint32_t nodes = 0, qnodes = 0;
    for (int i = 0; i < team->started; i++) {
        nodes += team->helpers[i].nodes.load(std::memory_order_relaxed);
        qnodes += team->helpers[i].qnodes.load(std::memory_order_relaxed);
    }
    main.helper_nodes = nodes;
    main.helper_qnodes = qnodes;
}
