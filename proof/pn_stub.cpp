// Proof drivers before the proof-number search exists: nothing is ever proved.
#include "proof.h"

int pn_pool_nodes = DEFAULT_PN_POOL_NODES;
int pn_time;
Move pn_move;
int pn_forced;
int all_moves_lose;
int move_refuted;
int forced_win_announced;
int root_refuted[MOVE_LIST_SIZE];

// pn_root_search: finds nothing, so the alpha-beta search decides.
void pn_root_search() {
    pn_move = Move{};
    all_moves_lose = 0;
}

// pn_check_move: never refutes the candidate.
Move pn_check_move(Move candidate) { return candidate; }
