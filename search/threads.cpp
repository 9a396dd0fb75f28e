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
};

// The team's shared part: the root, the stop signal and the helpers. Only the main search's
// thread starts and stops them, so only one team runs at a time.
struct Team {
    PositionCopy root;
    HashTables tables;  // the main search's tables and evaluation cache, which the helpers share
    EvalCache cache;
    std::atomic<bool> stop;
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
    helper_search(*h.state);
    return nullptr;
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

// ~HelperTeam: signals the helpers to stop, joins them and adds their final counts to the main
// search's.
HelperTeam::~HelperTeam() {
    if (!team || team->started == 0) return;
    team->stop.store(true);
    for (int i = 0; i < team->started; i++) {
        pthread_join(team->helpers[i].thread, nullptr);
        team->helpers[i].running = false;
    }
    collect_helper_counts(main_);
    team->started = 0;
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
