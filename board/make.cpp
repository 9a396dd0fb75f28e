// Placeholder until make and unmake land.
#include "board.h"

void make_move(const Move*, int) { ply++; white_to_move ^= 1; }
void unmake_move(const Move*, int) { ply--; white_to_move ^= 1; }
