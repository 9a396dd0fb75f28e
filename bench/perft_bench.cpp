// Perft speed over a list of positions (placeholder).
#include "bench.h"

int perft_bench(int, char**) { return 0; }
