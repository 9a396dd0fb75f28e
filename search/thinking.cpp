// Thinking output: the per-iteration line, the root's one-move lines and the variation text.
#include <cstring>

#include "../movegen/movegen.h"
#include "search.h"

namespace {

constexpr int TEXT_SIZE = 256;       // the variation text and the table continuation
constexpr int HASH_LINE_MOVES = 6;   // moves of the continuation read from the table
constexpr int SAN_SIZE = 16;         // room of one move in SAN
constexpr int SHOWN_SIZE = MAX_PLY * SAN_SIZE + 1;  // a whole variation as a thinking line shows it

// append: adds `piece` to `text` as far as its `size` characters allow (TEXT_SIZE unless told).
void append(char* text, const char* piece, size_t size = TEXT_SIZE) {
    size_t used = std::strlen(text), room = size - 1 - used;
    size_t n = std::strlen(piece);
    if (n > room) n = room;
    std::memcpy(text + used, piece, n);
    text[used + n] = '\0';
}

// elapsed: centiseconds since the decision began, as the thinking lines show them.
long elapsed(const SearchState& s) { return elapsed_centis(get_stamp(), s.search_start); }

// root_move_is_made: the first variation move stands on the board (its from square is empty, or
// for a drop its target is occupied).
bool root_move_is_made(const SearchState& s) {
    const Move& m = s.pv[1][1];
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
// and takes the moves back. When `shown` is given the moves go there too, all of them (it holds
// SHOWN_SIZE characters), and into `coordinates` in coordinate text (SHOWN_SIZE too).
void variation_text(SearchState& s, char* text, char* continuation, char* shown, char* coordinates) {
    int made = 0;
    for (int j = 1; j < s.pv_length[1]; j++) {
        char san[SAN_SIZE];
        move_to_san(s.pv[1][j], san);
        if (shown) {
            append(shown, san, SHOWN_SIZE);
            append(shown, " ", SHOWN_SIZE);
            char coord[SAN_SIZE];
            move_to_coord(s.pv[1][j], coord);
            if (j > 1) append(coordinates, " ", SHOWN_SIZE);
            append(coordinates, coord, SHOWN_SIZE);
        }
        append(text, san);
        append(text, " ");
        make_move(&s.pv[1][j], 0);
        made++;
    }
    table_step(HASH_LINE_MOVES, continuation);
    while (made > 0) unmake_move(&s.pv[1][made--], 0);
}

// print_one_move: a root line naming one move, which is made on the board when called.
void print_one_move(SearchState& s, int score, const Move* move, RootMark mark) {
    long centis = elapsed(s);
    char san[SAN_SIZE];
    unmake_move(move, 0);
    move_to_san(*move, san);
    make_move(move, 0);
    collect_helper_counts(s);
    s.out->root_move(s.iteration_depth, score, centis, s.total_nodes(), san, mark);
}

}  // namespace

// append_hash_line: the table continuation below the current position, count - 1 moves at most.
void append_hash_line(int count, char* text) {
    if (count - 1 <= 0) return;
    table_step(count - 1, text);
}

// print_thinking: the line of an adopted iteration or a new root best, with the variation.
void print_thinking(SearchState& s, int score) {
    long centis = elapsed(s);
    bool was_made = root_move_is_made(s);
    if (was_made) unmake_move(&s.pv[1][1], 0);
    char text[TEXT_SIZE] = "", continuation[TEXT_SIZE] = "";
    char shown[SHOWN_SIZE] = "", coordinates[SHOWN_SIZE] = "";
    variation_text(s, text, continuation, shown, coordinates);
    if (was_made) make_move(&s.pv[1][1], 0);
    collect_helper_counts(s);
    s.out->thinking(ThinkingLine{s.iteration_depth, score, centis, s.total_nodes(), shown, continuation, coordinates,
                                 s.deepest_ply > 1 ? s.deepest_ply - 1 : 1});
}

// build_pv_text: the variation and its continuation as text, nothing printed.
void build_pv_text(SearchState& s, char* text) {
    text[0] = '\0';
    char continuation[TEXT_SIZE] = "";
    variation_text(s, text, continuation, nullptr, nullptr);
    append(text, continuation);
}

void print_new_best(SearchState& s, int score, const Move* move) { print_one_move(s, score, move, ROOT_NEW_BEST); }
void print_fail_low(SearchState& s, int score, const Move* move) { print_one_move(s, score, move, ROOT_FAIL_LOW); }
void print_fail_high(SearchState& s, int score, const Move* move) { print_one_move(s, score, move, ROOT_FAIL_HIGH); }
