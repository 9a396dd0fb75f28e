// Placeholder until the generator lands: no moves.
#include "movegen.h"

int captures_only, num_moves, capture_found, king_capture;

void gen_moves(Move*) { num_moves = 0; }
