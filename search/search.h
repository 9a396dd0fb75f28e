// The move-choosing search: time management, root, alpha-beta, quiescence, ordering, tables, output.
#pragma once

#include "../board/board.h"

// Time control (centiseconds unless noted), set by the clock commands.
extern long time_left, opp_time;
extern long moves_per_tc, tc_minutes, tc_seconds, tc_increment;  // increment in seconds
extern long fixed_time;   // "st", 0 = off
extern int max_depth;     // "sd"
extern int my_rating, opp_rating;
extern int time_bank;
extern int time_for_move;
extern Stamp search_start;

// Search switches the configuration may change.
extern int razoring, razor_drops, drop_pruning, recapture_extension, single_reply_flag;
extern int hash_entries;

// Statistics of the last search.
extern uint32_t nodes, qnodes;
extern uint32_t tt_stores, tt_probes, tt_hits;
extern uint32_t null_tries, null_cuts, threat_extensions;
extern uint32_t check_extensions, razor_drop_count, razor_material_count;
extern uint32_t first_move_cutoffs, all_cutoffs;
extern long search_millis;  // elapsed milliseconds of the last think, for NPS

// Root status for the analysis line.
extern int iteration_depth, root_moves_left, root_moves_total;
extern char root_move_text[16];
extern int abort_search;

// think: chooses the engine's move for the current position (the empty move when none).
void think(Move* best);
int allocate_time();

bool allocate_hash_tables();
void clear_hash_tables();
void free_hash_tables();
