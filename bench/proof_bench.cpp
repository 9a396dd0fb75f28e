// Proof search speed: suicide, giveaway and losers positions proved with a fixed pool, in tree nodes
// and expansion moves per second of processor time, next to the alpha-beta search's time to the
// same verdict.
//   vekna_bench proof [pool-nodes] [alpha-beta-seconds]   defaults: 2000000 nodes, 3 seconds
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../front/front.h"
#include "../search/search.h"
#define VEKNA_TEST_DATA VEKNA_SOURCE_DIR "/tests/data"
#include "../tests/forced_wins.h"
#include "../tests/perft_suite.h"
#include "bench.h"

namespace {

struct BenchRow {
    std::string variant, fen, holding;
};

// Openings of suicide (Black to move after White's first move) and of losers, beside the forced
// wins of the test data.
const char* const OPENINGS[][2] = {
    {"suicide", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b - - 0 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/8/3P4/PPP1PPPP/RNBQKBNR b - - 0 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/5P2/8/PPPPP1PP/RNBQKBNR b - - 0 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQKBNR b - - 0 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b - - 1 1"},
    {"suicide", "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR b - - 1 1"},
    {"losers", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    {"losers", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
};

// set_position: a fresh game of the row's position with empty tables.
bool set_position(const BenchRow& row) {
    if (!perft_suite::set_up(row.variant, row.fen, row.holding)) return false;
    start_game_record();
    game_result = RESULT_NONE;
    clear_hash_tables();
    clear_eval_cache();
    compute_phase();
    return true;
}

const char* verdict_of(int proof, int disproof) { return proof == 0 ? "won" : disproof == 0 ? "lost" : "open"; }

}  // namespace

int proof_bench(int argc, char** argv) {
    int pool = argc >= 2 ? std::atoi(argv[1]) : 2000000;
    double ab_seconds = argc >= 3 ? std::atof(argv[2]) : 3;
    // 1. The positions: the forced wins of the variants the proof search plays, then the openings.
    int lines_read = 0;
    std::vector<BenchRow> rows;
    for (const forced_wins::WinLine& w : forced_wins::read(lines_read))
        if (w.variant == "suicide" || w.variant == "giveaway" || w.variant == "losers")
            rows.push_back({w.variant, w.fen, w.holding});
    for (const auto& o : OPENINGS) rows.push_back({o[0], o[1], "-"});
    // 2. The engine's start-up, quietly.
    if (!quiet_start_up()) return 1;
    std::printf("%-3s %-9s %-5s %10s %11s %9s %10s %10s   %-5s %9s\n", "#", "variant", "proof", "nodes",
                "moves", "ms", "nodes/s", "moves/s", "a-b", "a-b ms");
    long total_nodes = 0, total_moves = 0;
    double total_seconds = 0;
    int row_number = 0;
    for (const BenchRow& row : rows) {
        row_number++;
        if (!set_position(row)) {
            std::printf("%-3d bad position %s\n", row_number, row.fen.c_str());
            continue;
        }
        // 3. The proof search: cycles from a fresh root until it is decided or the pool is full.
        ProofSearch proof_search{};
        ply = 1;
        proof_search.root_side = !white_to_move;
        pn_pool_nodes = pool;
        if (!pn_pool_open(proof_search, ProofIO{nullptr, 0, tt_store_decided}, console_reporter())) return 1;
        proof_search.expansion_moves = proof_search.total_moves = 0;
        proof_search.iterations = proof_search.max_ply = proof_search.table_stores = 0;
        uint32_t r = pn_new_root(proof_search);
        PNNode& root = proof_search.pool[r];
        double start = cpu_seconds();
        pn_evaluate(proof_search, root);
        pn_set_numbers(proof_search, root);
        while (root.proof != 0 && root.disproof != 0 && pn_pool_has_room(proof_search)) {
            pn_path_start(proof_search, r);
            uint32_t leaf = pn_select(proof_search);
            int grew = pn_expand(proof_search, leaf);
            pn_update(proof_search);
            proof_search.iterations++;
            if (!grew) break;
        }
        double seconds = cpu_seconds() - start;
        const char* verdict = verdict_of(root.proof, root.disproof);
        long tree_nodes = proof_search.used, moves = proof_search.expansion_moves;
        pn_pool_close(proof_search);
        total_nodes += tree_nodes;
        total_moves += moves;
        total_seconds += seconds;
        // 4. The alpha-beta search alone (no proof search inside it) until it scores a decided result.
        set_position(row);
        pn_pool_nodes = 0;
        fixed_time = static_cast<int64_t>(ab_seconds * 100);
        max_depth = MAX_SEARCH_DEPTH;
        int saved = silence();
        static SearchState search;  // large: static storage
        long search_millis = think(search, console_reporter()).millis;
        ply = 0;
        restore(saved);
        int s = search.root_best_score;
        const char* ab = s > MATE_BOUND ? "won" : (s < -MATE_BOUND && s != NO_SCORE) ? "lost" : "-";
        char ab_ms[16] = "-";
        if (ab[0] != '-') std::snprintf(ab_ms, sizeof ab_ms, "%ld", search_millis);
        std::printf("%-3d %-9s %-5s %10ld %11ld %9.0f %10.0f %10.0f   %-5s %9s\n", row_number, row.variant.c_str(),
                    verdict, tree_nodes, moves, seconds * 1000, seconds > 0 ? tree_nodes / seconds : 0.0,
                    seconds > 0 ? moves / seconds : 0.0, ab, ab_ms);
    }
    // 5. The totals.
    pn_pool_nodes = PN_DEFAULT_POOL;
    std::printf("Bytes per node: %d\n", static_cast<int>(sizeof(PNNode)));
    std::printf("Proof time (ms): %.0f\n", total_seconds * 1000);
    std::printf("Tree nodes/second: %.0f\n", total_seconds > 0 ? total_nodes / total_seconds : 0.0);
    std::printf("Expansion moves/second: %.0f\n", total_seconds > 0 ? total_moves / total_seconds : 0.0);
    free_hash_tables();
    free_eval_cache();
    return 0;
}
