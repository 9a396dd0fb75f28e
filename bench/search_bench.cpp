// Fixed-depth search signature: every variant's positions searched with cleared tables and no input.
//   vekna_bench search [depth-offset]   rows, nodes per second by variant, "Nodes searched: N"
//   vekna_bench search --list           the normal-chess positions, one FEN a line
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../board/board.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../search/search.h"
#include "bench.h"

namespace {

// One row of the signature run. The variant, giveaway flag, FEN and hands go to fresh_game
// unchanged, while depth is only a base that the command line's offset shifts.
struct BenchPosition {
    int variant;
    int giveaway;
    const char* fen;
    const char* holding;  // "" for none
    int depth;
};

// Changing a FEN, a hand or a depth here changes the final node total, so totals compare only
// between runs with the same rows and the same offset.
constexpr BenchPosition POSITIONS[] = {
    {NORMAL, 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", 11},
    {NORMAL, 0, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", 9},
    {NORMAL, 0, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", "", 10},
    {NORMAL, 0, "2r3k1/pp3ppp/4p3/3pP3/3P1P2/1P2K3/P5PP/2R5 b - - 0 25", "", 12},
    {NORMAL, 0, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 13},
    {NORMAL, 0, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "", 9},
    {CRAZYHOUSE, 0, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "", 7},
    {CRAZYHOUSE, 0, "r2qkb1r/ppp2ppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQK2R w KQkq - 0 6", "[PN] [pb]", 6},
    {BUGHOUSE, 0, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 5", "[P] [n]", 6},
    {SUICIDE, 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "", 8},
    {SUICIDE, 1, "rnbqkbnr/ppp1pppp/8/3p4/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "", 8},
    {LOSERS, 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", 8},
};

// Rows are summed by kind: the five variants, and giveaway apart from suicide.
constexpr int KINDS = 6, GIVEAWAY_KIND = 5;
// Indexed by kind_of, which returns the variant constant itself for all but giveaway, so the first
// five names must stay in the order of those constants' values.
const char* const KIND_NAMES[KINDS] = {"crazyhouse", "bughouse", "normal", "suicide", "losers", "giveaway"};

// {SUICIDE, 1} gives 5, while {SUICIDE, 0} keeps SUICIDE's own value, so the two are summed apart.
inline int kind_of(const BenchPosition& p) { return p.variant == SUICIDE && p.giveaway ? GIVEAWAY_KIND : p.variant; }

// Its node count outlives the call to think: search_bench reads it after quiet_think, which
// returns only the move.
SearchState bench_search;  // the bench's own search (large: static storage)

// quiet_think: a search without its thinking output.
Move quiet_think() {
    int saved = silence();
    Move best = think(bench_search, console_reporter()).move;
    ply = 0;
    restore(saved);
    return best;
}

// set_position: a fresh game of the position's variant, tables and caches emptied.
bool set_position(const BenchPosition& p) { return fresh_game(p.variant, p.giveaway, p.fen, p.holding); }

}  // namespace

// The variant and its piece values are set before the FEN is read. A refused FEN returns early,
// with the tables and caches not yet emptied.
bool fresh_game(int which, int giveaway, const char* fen, const char* holding) {
    set_variant(which, giveaway);
    load_piece_values(which);
    init_game();
    compute_hash();
    if (!set_board_fen(fen, console_reporter())) return false;
    if (holding[0]) set_holdings_text(holding, false, console_reporter());
    start_game_record();
    game_result = RESULT_NONE;
    // Entries left from an earlier position could cut or reorder the next search and so change its
    // node count.
    clear_hash_tables();
    clear_quiescence_table();
    clear_eval_cache();
    return true;
}

// Redirects the descriptor, not the stream, so printf calls need no change. Text already buffered
// is flushed first, or it would be lost to the sink. The caller must pass the returned descriptor
// to restore, which closes it.
int silence() {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int sink = open("/dev/null", O_WRONLY);
    // If the sink cannot be opened, the output simply stays visible.
    if (sink >= 0) {
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    return saved;
}

void restore(int saved) {
    // What was printed during the silence may still be buffered; it has to go to the sink before
    // the descriptor is switched back.
    std::fflush(stdout);
    if (saved < 0) return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

bool quiet_start_up() {
    int saved = silence();
    init_zobrist();
    build_tropism_tables();
    // The cache is tried only if the hash tables were allocated. The result is held in ok so that
    // stdout is restored on failure too.
    bool ok = allocate_hash_tables(console_reporter()) && allocate_eval_cache(200000, console_reporter());
    restore(saved);
    search_mode.xboard = search_mode.pondering = search_mode.analyzing = 0;
    search_mode.input_waiting = nullptr;
    return ok;
}

int search_bench(int argc, char** argv) {
    // Handled before the start-up, so listing allocates no tables.
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const BenchPosition& p : POSITIONS)
            if (p.variant == NORMAL) std::printf("%s\n", p.fen);
        return 0;
    }
    // atoi gives 0 for text that is no number, which leaves the depths as listed.
    int offset = argc >= 2 ? std::atoi(argv[1]) : 0;
    // 1. The engine's start-up, quietly.
    if (!quiet_start_up()) return 1;
    // In hundredths of a second, as proof_bench's conversion shows: a million seconds, so the
    // depth ends each search and not the clock.
    fixed_time = 100000000;
    // 2. Every position to its depth.
    uint64_t total_nodes = 0;
    double total_seconds = 0;
    uint64_t kind_nodes[KINDS] = {}, kind_millis[KINDS] = {};
    std::printf("%-3s %-10s %5s %12s %10s %12s  %s\n", "#", "variant", "depth", "nodes", "ms", "nps", "move");
    int row = 0;
    for (const BenchPosition& p : POSITIONS) {
        row++;
        if (!set_position(p)) {
            std::printf("%-3d bad position %s\n", row, p.fen);
            return 1;
        }
        // Never below 1: an offset of -9 turns depth 11 into 2, and depth 8 into 1 rather than -1.
        max_depth = p.depth + offset > 1 ? p.depth + offset : 1;
        auto start = std::chrono::steady_clock::now();
        Move best = quiet_think();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[16];
        move_to_coord(best, text);
        const char* name = KIND_NAMES[kind_of(p)];
        std::printf("%-3d %-10s %5d %12lu %10.0f %12.0f  %s\n", row, name, max_depth, static_cast<unsigned long>(bench_search.nodes),
                    seconds * 1000, seconds > 0 ? bench_search.nodes / seconds : 0.0, text);
        total_nodes += bench_search.nodes;
        total_seconds += seconds;
        kind_nodes[kind_of(p)] += bench_search.nodes;
        // Cut to whole milliseconds per row: 12.7 ms adds 12, and 0.9 ms adds 0. A kind whose sum
        // stays 0 gets no NPS row, which avoids dividing by zero.
        kind_millis[kind_of(p)] += static_cast<uint64_t>(seconds * 1000);
    }
    // 3. Speed by variant and the signature.
    for (int k = 0; k < KINDS; k++)
        if (kind_millis[k] > 0)
            std::printf("NPS %-10s %12.0f\n", KIND_NAMES[k], kind_nodes[k] * 1000.0 / kind_millis[k]);
    std::printf("Total time (ms): %.0f\n", total_seconds * 1000);
    std::printf("Nodes/second: %.0f\n", total_seconds > 0 ? total_nodes / total_seconds : 0.0);
    std::printf("Nodes searched: %lu\n", static_cast<unsigned long>(total_nodes));
    free_hash_tables();
    free_eval_cache();
    return 0;
}
