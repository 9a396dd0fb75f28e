// Books before they exist: no book move.
#include "book.h"

Move choose_text_book_move() { return Move{}; }
Move choose_binary_book_move() { return Move{}; }
