// vekna_bench: "perft" measures leaves per second, "search" prints the fixed-depth signature, "stb"
// times the suicide table generation and the probe, "proof" measures the proof search, "threads"
// the parallel search's time to depth.
#include <cstdio>
#include <cstring>

#include "bench.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "perft") == 0) return perft_bench(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "stb") == 0) return stb_bench(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "proof") == 0) return proof_bench(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "threads") == 0) return threads_bench(argc - 1, argv + 1);
    if (argc < 2 || std::strcmp(argv[1], "search") == 0) return search_bench(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: vekna_bench [search|perft|stb|proof|threads] [options]\n");
    return 2;
}
