// The configuration: built-in defaults and the table allocation at start-up.
#include <cstdio>
#include <cstdlib>

#include "../eval/eval.h"
#include "../search/search.h"
#include "front.h"
#include "loop.h"

char config_signature[16] = "110";
int learning_on;

// read_config: settings from the defaults, the derived tables, then the table allocation.
void read_config() {
    std::printf("No configuration file!\n");
    build_tropism_tables();
    if (!allocate_hash_tables() || !allocate_eval_cache(200000)) std::exit(1);
}
