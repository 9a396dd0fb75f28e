// Placeholder until perft lands.
#include "board.h"

uint64_t perft_nodes;
void perft(int) {}
