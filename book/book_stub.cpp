// Learning files before they exist: nothing learned or remembered.
#include "book.h"

void load_learned_positions() {}
void store_learned_position(int, int, int) {}
