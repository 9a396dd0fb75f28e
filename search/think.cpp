// Placeholder until the search lands: no move.
#include "search.h"

long time_left = 30000, opp_time = 0;
long moves_per_tc = 40, tc_minutes = 5, tc_seconds = 0, tc_increment = 0;
long fixed_time = 0;
int max_depth = 40;
int my_rating = 2000, opp_rating = 2000;
int time_bank, time_for_move;
Stamp search_start;
int razoring = 1, razor_drops = 1, drop_pruning = 0, recapture_extension = 0, single_reply_flag = 0;
int hash_entries = 300000;
uint32_t nodes, qnodes, tt_stores, tt_probes, tt_hits, null_tries, null_cuts, threat_extensions;
uint32_t check_extensions, razor_drop_count, razor_material_count, first_move_cutoffs, all_cutoffs;
long search_millis;
int iteration_depth, root_moves_left, root_moves_total;
char root_move_text[16];
int abort_search;

void think(Move* best) { *best = Move{}; }
int allocate_time() { return 100; }
bool allocate_hash_tables() { return true; }
void clear_hash_tables() {}
void free_hash_tables() {}
