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

// What gen_moves is asked for.
enum GenMode {
    ALL_MOVES,      // every pseudo-legal move
    CAPTURES_ONLY,  // the captures and, outside losers, the promotions; suicide ignores the mode,
                    // its capture rule decides (see capture_found)
};

// What the last call of gen_moves found besides its moves.
extern thread_local int king_capture;   // the side to move could capture the opponent's king (the move before
                           // was illegal); never set in suicide, where kings are plain pieces
extern thread_local int capture_found;  // a capture was written; in suicide the capture rule then applied, and
                           // the list holds the captures alone

// gen_moves: writes the pseudo-legal moves of the side to move into moves[0 .. n-1] (room for
// MOVE_LIST_SIZE) and returns n. In losers the capture obligation is the caller's: generate
// CAPTURES_ONLY first, and ALL_MOVES when none of them is legal.
int gen_moves(Move* moves, GenMode mode);

// KingWatch: what the king of the side to move allows, for judging moves before they are made:
// the checks on it (two stands for two or more; for one, the checker's square and, for a slider,
// the step from the king toward it, else 0) and the pieces pinned to it, each with the step of
// its line.
struct KingWatch {
    int king;
    int checks, check_square, check_step;
    int pins, pin_square[8], pin_step[8];
    int zone_known;           // the next field has been filled
    uint32_t zone_contacts;   // squares near the king that enemy pawns, knights and kings attack
};

// watched_move_legal: whether a move other than a king move, castling or en passant leaves the
// king unattacked. In check it must take the only checker or step (or drop) between it and the
// king; a pinned piece may only move along its line, and never in check.
inline bool watched_move_legal(const KingWatch& w, const Move& m) {
    if (w.checks) {
        if (w.checks > 1) return false;
        if (m.target != w.check_square) {
            int distance = m.target - w.king, reach = w.check_square - w.king;
            if (!w.check_step || LINE_STEPS.v[w.king][m.target] != w.check_step ||
                (w.check_step > 0 ? distance >= reach : distance <= reach))
                return false;
        }
    }
    for (int p = 0; p < w.pins; p++)
        if (m.from == w.pin_square[p]) {
            int along = LINE_STEPS.v[m.from][m.target];
            return !w.checks && (along == w.pin_step[p] || along == -w.pin_step[p]);
        }
    return true;
}

int is_attacked(int square, int colour);
int is_attacked_no_king(int square, int colour);
int in_check();
int check_legal(const Move* moves, int i, int was_in_check);
int is_legal(const Move* moves, int i, int was_in_check);
int count_legal(const Move* moves, int count, int was_in_check);
int first_legal(const Move* moves, int count, int was_in_check);
int gives_check(const Move* moves, int i);
int count_attackers(int square, int colour);
void watch_king(KingWatch& w, int checked);
int king_step_safe(KingWatch& w, int target);
int castling_path_safe(KingWatch& w, int castled);
int no_move_score();

// gen_search_moves: the moves a search node plays, returning their number. In losers these are the
// captures while one of them is legal, else all moves.
inline int gen_search_moves(Move* list, int was_in_check) {
    if (game_rules->captures != CAPTURES_LEGAL) return gen_moves(list, ALL_MOVES);
    int count = gen_moves(list, CAPTURES_ONLY);
    if (first_legal(list, count, was_in_check) >= 0) return count;
    return gen_moves(list, ALL_MOVES);
}

// for_each_legal: visit(i) for every legal move of a generated list, in list order.
template <class Visit>
void for_each_legal(const Move* list, int count, int was_in_check, Visit visit) {
    for (int i = 0; i < count; i++)
        if (is_legal(list, i, was_in_check)) visit(i);
}

// same_move: moves are equal when from, target and promoted are.
constexpr bool same_move(const Move& a, const Move& b) {
    return a.from == b.from && a.target == b.target && a.promoted == b.promoted;
}
