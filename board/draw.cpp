// is_repetition and game_draw_check: draws by repetition and by the fifty-move rule.
#include "board.h"

namespace {

// game_repeats: the current position stood twice before in the game before the search root, with
// the same side to move and no irreversible half-move in between.
bool game_repeats(int low) {
    int seen = 0;
    for (int j = game_length - 1 - (ply % 2); j >= low && j >= 0; j -= 2)
        if (hash_history[j] == hash_key && ++seen >= 2) return true;
    return false;
}

}  // namespace

// is_repetition: 1 when the current position of the search counts as a draw: it stood once before
// on the search line, or twice before in the game.
int is_repetition() {
    // 1. No repetition within four reversible half-moves.
    if (fifty < 4) return 0;
    int low = game_length - fifty + ply - 1;
    // 2. The search line, the root included: one earlier occurrence is enough.
    int floor = low > game_length ? low : game_length;
    for (int i = game_length + ply - 3; i >= floor && i >= 0; i -= 2)
        if (hash_history[i] == hash_key) return 1;
    // 3. The game before the root: two earlier occurrences are needed.
    if (fifty < 6) return 0;
    return game_repeats(low) ? 1 : 0;
}

// game_draw_check: after the engine's move, a threefold repetition or the fifty-move rule ends the
// game (game_result 5 or 4).
void game_draw_check() {
    if (fifty < 4) return;
    int saved_ply = ply;
    ply = 1;
    int low = game_length - fifty;
    if (fifty >= 6 && game_repeats(low))
        game_result = 5;
    else if (fifty > 100)
        game_result = 4;
    ply = saved_ply;
}
