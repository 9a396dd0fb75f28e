// perft: counts the legal move sequences of a given length, making and unmaking every one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../movegen/movegen.h"
#include "board.h"

uint64_t perft_nodes;  // positions reached at depth 0

namespace {

constexpr int MAX_PERFT_DEPTH = 20;

inline bool is_capture(const Move& m) { return m.captured != EMPTY || m.ep; }

template <bool LOSERS>
uint64_t count_tree(int depth);

// try_move: plays move i and counts the leaves below it; false when the move was illegal.
template <bool LOSERS>
inline bool try_move(Move* moves, int i, int checked, int depth, uint64_t& leaves) {
    make_move(moves, i);
    bool legal = check_legal(moves, i, checked);
    if (legal) leaves += depth == 1 ? 1 : count_tree<LOSERS>(depth - 1);
    unmake_move(moves, i);
    return legal;
}

// count_tree: the leaves `depth` (at least 1) plies down. In losers a side with a legal capture
// must capture; suicide's generator enforces its own capture rule.
template <bool LOSERS>
uint64_t count_tree(int depth) {
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES), checked = in_check();
    uint64_t leaves = 0;
    if (LOSERS) {
        bool captured = false;
        for (int i = 0; i < count; i++)
            if (is_capture(moves[i])) captured |= try_move<LOSERS>(moves, i, checked, depth, leaves);
        if (captured) return leaves;
    }
    for (int i = 0; i < count; i++)
        if (!LOSERS || !is_capture(moves[i])) try_move<LOSERS>(moves, i, checked, depth, leaves);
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
    perft_nodes += variant == LOSERS ? count_tree<true>(depth) : count_tree<false>(depth);
}

// perft_command: "perft N" counts to depth N (a missing number keeps the last depth) and prints the
// true count with the time it took.
void perft_command(const char* line, int* perft_depth) {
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
    std::printf("Raw nodes for depth %d: %ld\n", *perft_depth, static_cast<long>(perft_nodes));
    Stamp end = get_stamp();
    std::printf("Time : %.2f\n", elapsed_centis(end, start) / 100.0);
}
