// perft: counts the legal move sequences of a given length, making and unmaking every one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../movegen/movegen.h"
#include "board.h"

thread_local uint64_t perft_nodes;  // positions reached at depth 0

namespace {

constexpr int MAX_PERFT_DEPTH = 20;

// The rules a count follows: suicide (every generated move is legal), the kings of normal chess
// and the drop variants, and those of losers, where a side with a legal capture must capture.
enum Rules { ANY_MOVE, KING_SAFE, CAPTURES_FIRST };

inline bool is_capture(const Move& m) { return m.captured != EMPTY || m.ep; }

template <int RULES>
uint64_t count_tree(int depth, int checked);

// try_move: the leaves below move i, or -1 when the move is not legal. The king's watch judges
// every move before it is made (a king step and castling by the attacks on their squares), except
// en passant, which lifts two pawns off their lines: that one, and every move of a side whose king
// is not where its square says, is made and judged by check_legal.
template <int RULES>
inline int64_t try_move(Move* moves, int i, KingWatch& w, int checked, int depth) {
    const Move& m = moves[i];
    if (RULES == ANY_MOVE) {
        make_move(moves, i);
    } else if (!w.king || m.ep) {
        make_move(moves, i);
        if (!check_legal(moves, i, checked)) {
            unmake_move(moves, i);
            return -1;
        }
    } else if (m.castled) {
        if (checked || !castling_path_safe(w, m.castled)) return -1;
        make_move(moves, i);
    } else if (m.from == w.king) {
        if (!king_step_safe(w, m.target)) return -1;
        make_move(moves, i);
    } else {
        if (!watched_move_legal(w, m)) return -1;
        make_move(moves, i);
    }
    int64_t leaves = depth == 1 ? 1 : count_tree<RULES>(depth - 1, RULES != ANY_MOVE && gives_check(moves, i));
    unmake_move(moves, i);
    return leaves;
}

// count_tree: the leaves `depth` (at least 1) plies down; `checked` says whether the side to move is
// in check. In losers a side with a legal capture must capture; suicide's generator enforces its own
// capture rule.
template <int RULES>
uint64_t count_tree(int depth, int checked) {
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES);
    KingWatch w;
    w.king = 0;
    if (RULES != ANY_MOVE) {
        int king = white_to_move ? white_king_sq : black_king_sq;
        if (board[king] == (white_to_move ? W_KING : B_KING))
            watch_king(w, checked);
        else
            checked = in_check();  // w.king stays 0: every move is made and tested
    }
    uint64_t leaves = 0;
    if (RULES == CAPTURES_FIRST && capture_found) {
        bool captured = false;
        for (int i = 0; i < count; i++) {
            if (!is_capture(moves[i])) continue;
            int64_t below = try_move<RULES>(moves, i, w, checked, depth);
            if (below >= 0) leaves += below, captured = true;
        }
        if (captured) return leaves;
        for (int i = 0; i < count; i++)
            if (!is_capture(moves[i])) leaves += std::max<int64_t>(try_move<RULES>(moves, i, w, checked, depth), 0);
        return leaves;
    }
    for (int i = 0; i < count; i++) leaves += std::max<int64_t>(try_move<RULES>(moves, i, w, checked, depth), 0);
    return leaves;
}

}  // namespace

// perft: adds to perft_nodes the legal move sequences of length `depth` from the current position.
void perft(int depth) {
    int room = UNDO_STACK_SIZE - 1 - ply;  // the undo stack bounds the depth
    if (depth > room) depth = room;
    if (depth < 0) return;
    if (depth == 0) {
        perft_nodes++;
        return;
    }
    if (game_rules->captures == CAPTURES_GENERATED)
        perft_nodes += count_tree<ANY_MOVE>(depth, 0);
    else if (game_rules->captures == CAPTURES_LEGAL)
        perft_nodes += count_tree<CAPTURES_FIRST>(depth, in_check());
    else
        perft_nodes += count_tree<KING_SAFE>(depth, in_check());
}

// perft_command: "perft N" counts to depth N (a missing number keeps the last depth) and prints the
// true count with the time it took.
void perft_command(const char* line, int* perft_depth, Reporter& out) {
    long depth = *perft_depth;
    if (std::strlen(line) > 6) {
        char* end = nullptr;
        long read = std::strtol(line + 6, &end, 10);
        if (end != line + 6) depth = read;
    }
    long room = UNDO_STACK_SIZE - 1 - ply;  // the undo stack bounds the depth
    if (depth > MAX_PERFT_DEPTH) depth = MAX_PERFT_DEPTH;
    if (depth > room) depth = room;
    if (depth < 0) depth = 0;
    *perft_depth = static_cast<int>(depth);

    perft_nodes = 0;
    Stamp start = get_stamp();
    perft(*perft_depth);
    out.notef("Raw nodes for depth %d: %ld\n", *perft_depth, static_cast<long>(perft_nodes));
    Stamp end = get_stamp();
    out.notef("Time : %.2f\n", elapsed_centis(end, start) / 100.0);
}
