// Opening books and learning: the text books, the binary book and the position learning files.
#pragma once

#include "../board/board.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// A learn file: a header of two little-endian 32-bit words (records written so far, capped at
// LEARN_CAPACITY, and the slot written last, 1..LEARN_SLOTS), then LEARN_SLOTS records of
// LEARN_RECORD_BYTES used as a ring.
constexpr int LEARN_CAPACITY = 50000;
constexpr int LEARN_SLOTS = LEARN_CAPACITY - 1;
constexpr int LEARN_HEADER_BYTES = 8;
constexpr int LEARN_RECORD_BYTES = 20;
constexpr int LEARN_MAX_DEPTH = 63;   // the deepest depth a record holds; deeper ones store this
constexpr int LEARN_NO_MOVE = 255;    // the best-move byte of a record without a usable move

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

extern int learning_on;  // the binary book learns from the "result" of a game

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// choose_text_book_move: a legal book move of the current position, or the empty move.
Move choose_text_book_move();
// choose_binary_book_move: a legal move from the binary book, or the empty move.
Move choose_binary_book_move();

// learn.cpp
// open_learn_files: opens (creating where missing) the learn file of every variant in the
// working folder, reporting those it cannot use.
void open_learn_files();
void close_learn_files();
// load_learned_positions: copies the variant's learned positions into the always-replace table.
void load_learned_positions();
// store_learned_position: remembers the current position's score, from the point of view of its
// side to move, the list index of its best move (anything outside 0..254 for none) and the depth
// of the search. A decided result passes a depth of LEARN_MAX_DEPTH or more: after a root move
// that the proof search refuted, the opponent to move has won, so the position is stored as
// store_learned_position(MATE_BOUND, LEARN_NO_MOVE, LEARN_MAX_DEPTH).
void store_learned_position(int score, int best_index, int depth);
