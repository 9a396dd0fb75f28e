// The in-process engine state of the search, proof and book tests: tables once, then a fresh game.
#pragma once

#include "../board/board.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../search/search.h"

namespace engine_setup {

// fresh_game: small tables (allocated at the first call) and a new game of the variant on the
// position (the start position for null); false when the FEN is refused.
inline bool fresh_game(int which_variant, const char* fen, int giveaway = 0) {
    static bool ready = [] {
        init_zobrist();
        hash_entries = 1 << 16;
        allocate_hash_tables(console_reporter());
        allocate_eval_cache(1 << 14, console_reporter());
        return true;
    }();
    (void)ready;
    set_variant(which_variant, giveaway);
    load_piece_values(which_variant);
    init_game();
    compute_hash();
    bool ok = !fen || set_board_fen(fen, console_reporter());
    start_game_record();
    game_result = 0;
    ply = 0;
    clear_hash_tables();
    return ok;
}

}  // namespace engine_setup
