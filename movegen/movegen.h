// Pseudo-legal move generation for every variant, and the attack, check and legality tests.
#pragma once

#include "../board/board.h"

// Generator state: captures_only is set by the caller; the rest describe the last call.
extern int captures_only;   // 1 asks for captures (and, outside losers, promotions) only
extern int num_moves;       // records written by the last call
extern int capture_found;   // a capture was written (cleared per call in suicide only)
extern int king_capture;    // the side to move could capture the opponent's king

// gen_moves: writes the pseudo-legal moves of the side to move into moves[0 .. num_moves-1].
void gen_moves(Move* moves);

int is_attacked(int square, int colour);
int is_attacked_no_king(int square, int colour);
int in_check();
int check_legal(const Move* moves, int i, int was_in_check);
int gives_check(const Move* moves, int i);
int count_attackers(int square, int colour);
