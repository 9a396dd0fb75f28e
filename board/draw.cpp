// Placeholder until the draw rules land.
#include "board.h"

int is_repetition() { return 0; }
void game_draw_check() {}
