// Opening books and learning: the text books, the binary book and the position learning files.
#pragma once

#include "../board/board.h"

// choose_text_book_move: a legal book move of the current position, or the empty move.
Move choose_text_book_move();
// choose_binary_book_move: a legal move from the binary book, or the empty move.
Move choose_binary_book_move();
// load_learned_positions: copies the variant's learned positions into the always-replace table.
void load_learned_positions();
// store_learned_position: remembers the current position's score, best root move and depth.
void store_learned_position(int score, int best_index, int depth);
