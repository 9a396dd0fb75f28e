// Suicide endgame tables: nothing is loaded yet, so every probe misses.
#include "suicide_tables.h"

int tables_loaded;
uint32_t egtb_hits, egtb_probes;

// load_two_piece_tables: 1 when the two-piece tables were read.
int load_two_piece_tables() { return 0; }

// suicide_table_probe: no table is loaded, so there is never a value.
int suicide_table_probe(int) { return -128; }
