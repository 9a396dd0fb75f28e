// Proof-number search: forced wins in suicide and losers, the check of a chosen move, "prove".
#pragma once

#include "../board/board.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

constexpr int DEFAULT_PN_POOL_NODES = 200000;  // node records of the pool without a configuration

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

extern int pn_pool_nodes;                  // node records the pool of one proof search holds

extern int pn_time;                        // budget of a proof search, centiseconds
extern Move pn_move;                       // the proof search's proposal, the empty move for none
extern int pn_forced;                      // pn_move is a forced win or a forced reply
extern int all_moves_lose;                 // every legal root move loses by force
extern int move_refuted;                   // the checked move loses by force
extern int forced_win_announced;           // a "Forced win" kibitz was printed this game
extern int root_refuted[MOVE_LIST_SIZE];   // by root list index: 1 when the move loses by force

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// pn_root_search: looks for a forced win or a forced reply among the root moves.
void pn_root_search();
// pn_check_move: the candidate, or pn_move with move_refuted set when the opponent wins by force.
Move pn_check_move(Move candidate);
