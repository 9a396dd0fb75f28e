// Thinking output: the per-iteration line, the root's one-move lines and the variation text.
#include <cstdio>
#include <cstring>

#include "../movegen/movegen.h"
#include "search.h"

int protocol_mate_scores;            // mates shown as the protocol's 100000 + N moves

namespace {

constexpr int TEXT_SIZE = 256;       // the variation text and the table continuation
constexpr int HASH_LINE_MOVES = 6;   // moves of the continuation read from the table
constexpr int PROTOCOL_MATE = 100000;  // interfaces show 100000 + N as mate in N, the negative as mated
constexpr int PROTOCOL_DECIDED = PROTOCOL_MATE - 1;  // a win or loss at a distance nobody knows

// mate_moves: the moves to a mate that a mate score means, counted for the side that mates (the
// side mated stands at ply MATE - |score|: an even ply is the opponent's, after N moves of ours;
// an odd one ours, after N moves of the opponent).
int mate_moves(int score) {
    int mated_at = MATE - (score > 0 ? score : -score);
    return score > 0 ? (mated_at + 1) / 2 : mated_at / 2;
}

// score_text: the score as a thinking line writes it. With protocol_mate_scores a mate becomes
// 100000 + N for a mate in N moves and -100000 - N for mated in N; the bound of a mate at an
// unknown distance, MATE_BOUND (a move the proof search refuted, a learned loss), is no mate in
// any number of moves and is shown as the largest score short of a mate, 99999 or -99999. At the
// console a mate reads "#N" or "-#N"; the bound gives no distance, so it stays a plain number there.
void score_text(int score, char* text, size_t size) {
    int size_of_score = score > 0 ? score : -score;
    if (protocol_mate_scores && size_of_score == MATE_BOUND) {
        std::snprintf(text, size, "%d", score > 0 ? PROTOCOL_DECIDED : -PROTOCOL_DECIDED);
    } else if (protocol_mate_scores && size_of_score > MATE_BOUND) {
        long n = mate_moves(score);
        std::snprintf(text, size, "%ld", score > 0 ? PROTOCOL_MATE + n : -PROTOCOL_MATE - n);
    } else if (!protocol_mate_scores && size_of_score > MATE_BOUND && size_of_score <= MATE) {
        std::snprintf(text, size, "%s#%d", score > 0 ? "" : "-", mate_moves(score));
    } else {
        std::snprintf(text, size, "%d", score);
    }
}

// append: adds `piece` to `text` as far as the TEXT_SIZE characters allow.
void append(char* text, const char* piece) {
    size_t used = std::strlen(text), room = TEXT_SIZE - 1 - used;
    size_t n = std::strlen(piece);
    if (n > room) n = room;
    std::memcpy(text + used, piece, n);
    text[used + n] = '\0';
}

// print_head: depth, score, elapsed centiseconds and nodes.
void print_head(int score) {
    char shown[24];
    score_text(score, shown, sizeof(shown));
    std::printf("%2d %7s %5ld %8ld  ", iteration_depth, shown, elapsed_centis(get_stamp(), search_start),
                static_cast<long>(nodes));
}

// root_move_is_made: the first variation move stands on the board (its from square is empty, or
// for a drop its target is occupied).
bool root_move_is_made() {
    const Move& m = pv[1][1];
    if (m.from == 0 && m.target == 0) return false;
    return m.from != 0 ? board[m.from] == EMPTY : board[m.target] != EMPTY;
}

// table_step: appends the table's move for the current position when it is legal here, then the
// rest of the continuation (count - 1 further moves at most).
void table_step(int count, char* text) {
    int score, move = -1, threat, null_ok;
    if (tt_probe(&score, -MATE, MATE, &move, &threat, &null_ok, 0) == PROBE_MISS) return;
    Move list[MOVE_LIST_SIZE];
    int n = gen_search_moves(list, in_check());
    if (move < 0 || move >= n) return;
    char san[16];
    move_to_san(list[move], san);
    make_move(list, move);
    if (check_legal(list, move, 1)) {
        append(text, "<");
        append(text, san);
        append(text, "> ");
        append_hash_line(count, text);
    }
    unmake_move(list, move);
}

// variation_text: makes the variation's moves, appending their text, then the table continuation,
// and takes the moves back. When print is set the moves are printed as well.
void variation_text(char* text, char* continuation, bool print) {
    int made = 0;
    for (int j = 1; j < pv_length[1]; j++) {
        char san[16];
        move_to_san(pv[1][j], san);
        if (print) std::printf("%s ", san);
        append(text, san);
        append(text, " ");
        make_move(&pv[1][j], 0);
        made++;
    }
    table_step(HASH_LINE_MOVES, continuation);
    while (made > 0) unmake_move(&pv[1][made--], 0);
}

// print_one_move: a root line naming one move, which is made on the board when called.
void print_one_move(int score, const Move* move, const char* mark) {
    print_head(score);
    char san[16];
    unmake_move(move, 0);
    move_to_san(*move, san);
    make_move(move, 0);
    std::printf("%s %s\n", san, mark);
}

}  // namespace

// append_hash_line: the table continuation below the current position, count - 1 moves at most.
void append_hash_line(int count, char* text) {
    if (count - 1 <= 0) return;
    table_step(count - 1, text);
}

// print_thinking: the line of an adopted iteration or a new root best, with the variation.
void print_thinking(int score) {
    print_head(score);
    bool was_made = root_move_is_made();
    if (was_made) unmake_move(&pv[1][1], 0);
    char text[TEXT_SIZE] = "", continuation[TEXT_SIZE] = "";
    variation_text(text, continuation, true);
    std::printf("%s", continuation);
    if (was_made) make_move(&pv[1][1], 0);
    std::printf("\n");
}

// build_pv_text: the variation and its continuation as text, nothing printed.
void build_pv_text(char* text) {
    text[0] = '\0';
    char continuation[TEXT_SIZE] = "";
    variation_text(text, continuation, false);
    append(text, continuation);
}

void print_new_best(int score, const Move* move) { print_one_move(score, move, "!"); }
void print_fail_low(int score, const Move* move) { print_one_move(score, move, "??"); }
void print_fail_high(int score, const Move* move) { print_one_move(score, move, "!!"); }
