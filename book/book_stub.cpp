// Books and learning files before they exist: no book move, nothing learned or remembered.
#include "book.h"

Move choose_text_book_move() { return Move{}; }
Move choose_binary_book_move() { return Move{}; }
void load_learned_positions() {}
void store_learned_position(int, int, int) {}
