// Fixed-depth search signature (placeholder).
#include <cstdio>

#include "bench.h"

int search_bench(int, char**) {
    std::printf("Nodes searched: 0\n");
    return 0;
}
