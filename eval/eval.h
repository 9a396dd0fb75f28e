// Static evaluation of every variant, and the evaluation cache.
#pragma once

#include "../board/board.h"

// Evaluation switches and tables the configuration may change.
extern int zh_hand_scaling;
extern int zh_king_patterns;
extern int zh_king_safety;
extern int ZH_TROPISM[5][8];
extern int ZH_KING_SAFETY[15][9];

// Evaluation-cache statistics.
extern uint32_t ecache_probes, ecache_hits;

// evaluate: the static score of the position from the side to move's view.
int evaluate();

void build_tropism_tables();
bool allocate_eval_cache(int entries);
void clear_eval_cache();
void free_eval_cache();
