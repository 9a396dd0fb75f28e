// Suicide endgame tables: loading and probing.
#pragma once

#include "../board/board.h"

extern int tables_loaded;             // the two-piece tables are in memory
extern uint32_t egtb_hits, egtb_probes;

int load_two_piece_tables();
// suicide_table_probe: the table value of the position for the given side to move; -128 for none.
int suicide_table_probe(int white_to_move_now);
