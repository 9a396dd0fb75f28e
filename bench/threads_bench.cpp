// The parallel search's speed: time to a fixed depth on middlegame positions at several thread counts.
//   vekna_bench threads [depth [count...]]   default depth 10, counts 1 2 4 8
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../board/board.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../search/search.h"
#include "bench.h"

namespace {

// Middlegames of normal chess from common openings, both sides to move.
constexpr const char* MIDDLEGAMES[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
    "r2r2k1/pp1qbppp/2n1pn2/3p4/3P4/2NBPN2/PPQ2PPP/R4RK1 w - - 0 12",
    "rnbq1rk1/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQ1RK1 w - - 4 6",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP1b1/2N1BP2/PPPQ2PP/R3KB1R w KQ - 1 9",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
};
constexpr int DEFAULT_DEPTH = 10;
constexpr int DEFAULT_COUNTS[] = {1, 2, 4, 8};

SearchState threads_search;  // large: static storage


}  // namespace

int threads_bench(int argc, char** argv) {
    // 1. Depth and thread counts from the command line.
    int depth = argc >= 2 ? std::atoi(argv[1]) : DEFAULT_DEPTH;
    if (depth < 1) depth = 1;
    std::vector<int> counts;
    for (int i = 2; i < argc; i++) {
        int n = std::atoi(argv[i]);
        if (n >= 1 && n <= MAX_SEARCH_THREADS) counts.push_back(n);
    }
    if (counts.empty()) counts.assign(std::begin(DEFAULT_COUNTS), std::end(DEFAULT_COUNTS));
    if (!quiet_start_up()) return 1;
    fixed_time = 100000000;
    max_depth = depth;
    // 2. Every position at every count, in that order, so that a change of the machine's load
    //    touches every count alike.
    size_t c = counts.size();
    std::vector<double> seconds(c, 0.0);
    std::vector<uint64_t> nodes(c, 0);
    std::printf("%-3s", "#");
    for (int n : counts) std::printf(" %8s%-2d %10s", "ms@", n, "nodes");
    std::printf("\n");
    int row = 0;
    for (const char* fen : MIDDLEGAMES) {
        std::printf("%-3d", ++row);
        for (size_t k = 0; k < c; k++) {
            if (!fresh_game(NORMAL, 0, fen, "")) {
                std::printf(" bad position %s\n", fen);
                return 1;
            }
            search_threads = counts[k];
            int saved = silence();
            auto start = std::chrono::steady_clock::now();
            Decision d = think(threads_search, console_reporter());
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ply = 0;
            restore(saved);
            seconds[k] += s;
            nodes[k] += d.nodes;
            std::printf(" %10.0f %10lu", s * 1000, static_cast<unsigned long>(d.nodes));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    // 3. Totals: time to depth, its speed-up over the first count, and the nodes a second.
    std::printf("\n%-8s %10s %8s %14s %12s\n", "threads", "seconds", "speed-up", "nodes", "nodes/s");
    for (size_t k = 0; k < c; k++)
        std::printf("%-8d %10.2f %8.2f %14lu %12.0f\n", counts[k], seconds[k], seconds[0] / seconds[k],
                    static_cast<unsigned long>(nodes[k]), nodes[k] / seconds[k]);
    search_threads = 1;
    return 0;
}
