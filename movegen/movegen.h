// Pseudo-legal move generation for every variant, and the attack, check and legality tests.
#pragma once

#include "../board/board.h"

// LINE_STEPS[a][b]: the step from square a toward square b when both are playing squares on one
// file, rank or diagonal, else 0. Indexed by mailbox square, so that a look-up is a single load.
inline constexpr auto LINE_STEPS = [] {
    struct { int8_t v[BOARD_SIZE][BOARD_SIZE]; } t{};
    for (int a = A1; a <= H8; a++)
        for (int b = A1; b <= H8; b++) {
            if (!FILE_OF.v[a] || !FILE_OF.v[b] || a == b) continue;
            int step = 0;
            if (FILE_OF.v[a] == FILE_OF.v[b]) step = 12;
            else if (RANK_OF.v[a] == RANK_OF.v[b]) step = 1;
            else if (DIAG_OF.v[a] == DIAG_OF.v[b]) step = 13;
            else if (ANTIDIAG_OF.v[a] == ANTIDIAG_OF.v[b]) step = 11;
            t.v[a][b] = static_cast<int8_t>(b > a ? step : -step);
        }
    return t;
}();

// first_piece: the first square from sq along a direction that is not EMPTY (the frame stops
// every walk).
inline int first_piece(int sq, int direction) {
    int to = sq + direction;
    while (board[to] == EMPTY) to += direction;
    return to;
}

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
int is_legal(const Move* moves, int i, int was_in_check);
int count_legal(const Move* moves, int count, int was_in_check);
int first_legal(const Move* moves, int count, int was_in_check);
int gives_check(const Move* moves, int i);
int count_attackers(int square, int colour);
