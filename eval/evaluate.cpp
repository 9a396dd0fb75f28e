// Placeholder until the evaluation lands: material only.
#include "eval.h"

int zh_hand_scaling = 1, zh_king_patterns = 1, zh_king_safety = 0;
int ZH_TROPISM[5][8];
int ZH_KING_SAFETY[15][9];
uint32_t ecache_probes, ecache_hits;

int evaluate() { return white_to_move ? material : -material; }
void build_tropism_tables() {}
bool allocate_eval_cache(int) { return true; }
void clear_eval_cache() {}
void free_eval_cache() {}
