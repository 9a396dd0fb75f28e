// The EPD test-suite runner ("test") and the speed test of generation, make, legality and evaluation.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "front.h"
#include "loop.h"

namespace {

constexpr int EPD_LINE_SIZE = 2001;     // 2000 characters of an EPD line and the terminator
constexpr int EPD_TOKEN_SIZE = 256;     // one field, opcode or operand (longer ones are cut)
constexpr int EPD_MOVES = 64;           // moves kept from one "bm" or "am" operation
constexpr int EPD_ID_SIZE = 128;        // characters of an "id" kept for the report
constexpr int EPD_TEXT_SIZE = 256;      // the moves of "bm" and "am" as written, for the report
constexpr int UNSOLVED_LISTED = 1000;   // positions named in the closing list
constexpr long MAX_SECONDS = 1000000;   // the longest time per position accepted

constexpr const char* SPEED_TEST_FEN = "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq -";
constexpr int MOVEGEN_ROUNDS = 5000000;
constexpr int MAKE_ROUNDS = 50000000;
constexpr int EVAL_ROUNDS = 10000000;

// The moves of one "bm" or "am" operation.
struct EpdMoves {
    bool given;                // the operation is on the line
    int count;
    Move moves[EPD_MOVES];
    char text[EPD_TEXT_SIZE];  // the operation as written ("bm Qd1+ Rxb2")
};

// What the runner takes from the operations of a line.
struct EpdOperations {
    EpdMoves best, avoid;
    char id[EPD_ID_SIZE];
    int halfmove;              // "hmvc", -1 when absent
};

// The position fields of a line.
struct EpdPosition {
    char fen[4 * EPD_TOKEN_SIZE];  // placement, side, castling and en passant, one blank apart
    int halfmove;                  // a fifth FEN field, -1 when absent
    const char* operations;        // the rest of the line
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) p++;
    return p;
}

// copy_cut: copies [begin, end) into a buffer of `size`, cut to fit.
void copy_cut(char* out, size_t size, const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    if (length >= size) length = size - 1;
    std::memcpy(out, begin, length);
    out[length] = '\0';
}

// next_field: the next blank-separated field into `field`; false when the line has no more.
bool next_field(const char*& p, char* field, size_t size) {
    p = skip_blanks(p);
    const char* begin = p;
    while (*p && !is_blank(*p)) p++;
    copy_cut(field, size, begin, p);
    return p != begin;
}

bool is_number(const char* text) {
    if (!*text) return false;
    for (; *text; text++)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

// read_count: a field of digits as a half-move count, bounded to what the rules can use.
int read_count(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    return value < 0 ? 0 : value > 100 ? 100 : static_cast<int>(value);
}

// split_position: the four position fields of a line, with a half-move clock and a move number
// when the line gives a six-field FEN. False, with the reason, when the fields are not shaped so.
bool split_position(const char* line, EpdPosition& out, const char** why) {
    char fields[4][EPD_TOKEN_SIZE];
    const char* p = line;
    for (auto& field : fields)
        if (!next_field(p, field, sizeof(field))) {
            *why = "it holds no position of four fields";
            return false;
        }
    int rows = 1;
    for (const char* c = fields[0]; *c; c++) rows += *c == '/';
    if (rows < 8) {
        *why = "it does not begin with the eight rows of a FEN placement";
        return false;
    }
    if (std::strcmp(fields[1], "w") != 0 && std::strcmp(fields[1], "b") != 0) {
        *why = "the side to move is neither \"w\" nor \"b\"";
        return false;
    }
    if (std::strcmp(fields[2], "-") != 0 && std::strspn(fields[2], "KQkq") != std::strlen(fields[2])) {
        *why = "the castling field is not \"-\" or made of KQkq";
        return false;
    }
    const char* ep = fields[3];
    if (std::strcmp(ep, "-") != 0 && !(std::strlen(ep) == 2 && ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8')) {
        *why = "the en-passant field is not \"-\" or a square";
        return false;
    }
    std::snprintf(out.fen, sizeof(out.fen), "%s %s %s %s", fields[0], fields[1], fields[2], fields[3]);
    // A full FEN goes on with the half-move clock and the move number; operations start with a letter.
    out.halfmove = -1;
    char number[EPD_TOKEN_SIZE];
    const char* after = p;
    if (next_field(after, number, sizeof(number)) && is_number(number)) {
        out.halfmove = read_count(number);
        p = after;
        if (next_field(after, number, sizeof(number)) && is_number(number)) p = after;
    }
    out.operations = p;
    return true;
}

// read_opcode: the next opcode of the operations; false at the end of the line.
bool read_opcode(const char*& p, char* token, size_t size) {
    for (;;) {
        while (is_blank(*p) || *p == ';') p++;
        if (*p != '"') break;
        // A stray string where an opcode belongs: pass over it.
        const char* close = std::strchr(p + 1, '"');
        p = close ? close + 1 : p + std::strlen(p);
    }
    const char* begin = p;
    while (*p && !is_blank(*p) && *p != ';' && *p != '"') p++;
    copy_cut(token, size, begin, p);
    return p != begin;
}

// read_operand: the next operand of the current operation (a string without its quotes); false at
// the ";" that ends the operation (passed over) or at the end of the line.
bool read_operand(const char*& p, char* token, size_t size) {
    p = skip_blanks(p);
    if (!*p) return false;
    if (*p == ';') {
        p++;
        return false;
    }
    const char* begin = p;
    if (*p == '"') {
        begin = ++p;
        while (*p && *p != '"') p++;
        copy_cut(token, size, begin, p);
        if (*p) p++;
        return true;
    }
    while (*p && !is_blank(*p) && *p != ';') p++;
    copy_cut(token, size, begin, p);
    return true;
}

// read_epd_move: the legal move that an EPD move names: SAN with upper-case piece letters, else
// with lower-case ones, else coordinates; marks such as "+", "#", "!" and "?" may follow.
bool read_epd_move(const char* text, Move& move) {
    if (read_san(text, move, false) == SAN_ONE || read_san(text, move, true) == SAN_ONE) return true;
    char bare[EPD_TOKEN_SIZE];
    std::snprintf(bare, sizeof(bare), "%s", text);
    for (size_t n = std::strlen(bare); n > 0 && std::strchr("+#!?", bare[n - 1]); n--) bare[n - 1] = '\0';
    return parse_move(bare, move) == 1;
}

// read_moves: the operands of a "bm" or "am" as legal moves; with `line_number` > 0 a move that
// names none is reported.
void read_moves(const char*& p, const char* opcode, EpdMoves& out, int line_number) {
    out.given = true;
    size_t used = std::strlen(out.text);
    std::snprintf(out.text + used, sizeof(out.text) - used, "%s%s", used ? "; " : "", opcode);
    char token[EPD_TOKEN_SIZE];
    while (read_operand(p, token, sizeof(token))) {
        used = std::strlen(out.text);
        std::snprintf(out.text + used, sizeof(out.text) - used, " %s", token);
        Move move{};
        if (!read_epd_move(token, move)) {
            if (line_number > 0)
                std::printf("Line %d: \"%s\" is no legal move in this position; it is left out.\n", line_number,
                            token);
            continue;
        }
        if (out.count == EPD_MOVES) {
            if (line_number > 0)
                std::printf("Line %d: more than %d moves in \"%s\"; the rest are left out.\n", line_number,
                            EPD_MOVES, opcode);
            continue;
        }
        out.moves[out.count++] = move;
    }
}

// read_operations: the "bm", "am", "id" and "hmvc" operations of the current position's line;
// every other operation is passed over.
void read_operations(const char* p, EpdOperations& out, int line_number) {
    out = EpdOperations{};
    out.halfmove = -1;
    char opcode[EPD_TOKEN_SIZE], operand[EPD_TOKEN_SIZE];
    while (read_opcode(p, opcode, sizeof(opcode))) {
        if (std::strcmp(opcode, "bm") == 0 || std::strcmp(opcode, "am") == 0) {
            read_moves(p, opcode, opcode[0] == 'b' ? out.best : out.avoid, line_number);
            continue;
        }
        bool first = true;
        while (read_operand(p, operand, sizeof(operand))) {
            if (first && std::strcmp(opcode, "id") == 0) copy_cut(out.id, sizeof(out.id), operand, operand + std::strlen(operand));
            if (first && std::strcmp(opcode, "hmvc") == 0 && is_number(operand)) out.halfmove = read_count(operand);
            first = false;
        }
    }
}

bool holds(const EpdMoves& list, const Move& move) {
    for (int i = 0; i < list.count; i++)
        if (same_move(list.moves[i], move)) return true;
    return false;
}

// solves: 1 when the move is one of "bm" (when given) and none of "am" (when given); with neither
// operation the line asks nothing and nothing solves it.
int solves(const EpdOperations& ops, const Move& move) {
    if (!ops.best.given && !ops.avoid.given) {
        std::printf("No best-move or avoid-move found!\n");
        return 0;
    }
    if (move.from == 0 && move.target == 0) return 0;
    if (ops.best.given && !holds(ops.best, move)) return 0;
    return !holds(ops.avoid, move);
}

// sound_position: false for what the rules cannot reach and the search must not meet: a pawn on
// its first or last rank, or (where kings matter) the side that just moved left in check.
bool sound_position() {
    for (int file = 0; file < 8; file++)
        for (int rank : {0, 7}) {
            int code = board[square_of(file, rank)];
            if (code == W_PAWN || code == B_PAWN) return false;
        }
    if (!game_rules->royal_king) return true;
    return white_to_move ? !is_attacked(black_king_sq, 1) : !is_attacked(white_king_sq, 0);
}

// read_file_line: one line of the file without its end (LF, CRLF or CR); false at the end of the
// file. A line longer than the buffer is read to its end and marked `too_long`.
bool read_file_line(FILE* file, char* line, size_t size, bool& too_long) {
    size_t length = 0;
    too_long = false;
    int c = std::fgetc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n' && c != '\r'; c = std::fgetc(file)) {
        if (length + 1 < size)
            line[length++] = static_cast<char>(c);
        else
            too_long = true;
    }
    if (c == '\r') {
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
    }
    line[length] = '\0';
    return true;
}

// trim: the text without blanks and line ends around it, in place.
char* trim(char* text) {
    while (is_blank(*text)) text++;
    size_t n = std::strlen(text);
    while (n > 0 && (is_blank(text[n - 1]) || text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
    return text;
}

// pgn_san: the move in SAN with PGN's upper-case piece letters, as test suites write it.
void pgn_san(const Move& move, char* text) {
    if (move.from == 0 && move.target == 0) {
        std::snprintf(text, 16, "(none)");
        return;
    }
    int code = board[move.from];
    move_to_san(move, text);
    if (move.from == 0 || (code != W_PAWN && code != B_PAWN))
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (char* equals = std::strchr(text, '='))
        equals[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(equals[1])));
}

long process_millis() { return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC); }

long millis_between(const Stamp& later, const Stamp& earlier) {
    return static_cast<long>((later.seconds - earlier.seconds) * 1000 + (later.millis - earlier.millis));
}

// print_rate: a speed figure, rounds per second of process time.
void print_rate(const char* label, long rounds, long start_millis) {
    long millis = process_millis() - start_millis;
    if (millis < 1) millis = 1;
    std::printf("%s: %ld/s\n", label, static_cast<long>(rounds / (millis / 1000.0)));
}

// hand_board_to_user: the position now on the board becomes the game's, with the user to move.
void hand_board_to_user() {
    start_game_record();
    game_result = RESULT_NONE;
    computer_side = !white_to_move;
}

// An unsolved position as the closing list shows it.
struct Unsolved {
    std::string name, played, expected;
};

// ask: prints a prompt and reads the answer; false at the end of input.
bool ask(const char* prompt, char* answer) {
    std::printf("%s", prompt);
    return read_line(answer) == 1;
}

}  // namespace

// check_epd_solution: 1 when `move` solves the EPD line whose position is on the board: it is one
// of the "bm" moves and none of the "am" moves, compared as moves of the position.
int check_epd_solution(const char* line, const Move& move) {
    EpdPosition position;
    const char* why = nullptr;
    if (!split_position(line, position, &why)) return 0;
    EpdOperations ops;
    read_operations(position.operations, ops, 0);
    return solves(ops, move);
}

// run_epd_suite: the "test" command: searches every position of an EPD file for a fixed time
// and counts the ones whose "bm" move (or a move other than its "am" move) the engine chooses.
void run_epd_suite() {
    // 1. The file and the time per position.
    char name_line[INPUT_LINE_SIZE], time_line[INPUT_LINE_SIZE];
    if (!ask("\nName of EPD testsuite:", name_line)) return;
    if (!ask("\nTime per move (s):", time_line)) return;
    std::printf("\n");
    char* name = trim(name_line);
    long seconds = std::atol(time_line);
    if (seconds < 1 || seconds > MAX_SECONDS) {
        std::printf("The time per position must be a whole number of seconds from 1 to %ld.\n", MAX_SECONDS);
        return;
    }
    FILE* file = std::fopen(name, "r");
    if (!file) {
        std::printf("Cannot open the EPD file \"%s\".\n", name);
        return;
    }
    // The suite's searches are timed ones, whatever the engine was doing.
    int64_t saved_fixed_time = fixed_time;
    int saved_pondering = search_mode.pondering, saved_analyzing = search_mode.analyzing;
    search_mode.pondering = search_mode.analyzing = 0;
    Stamp suite_start = get_stamp();
    int positions = 0, solved = 0, skipped = 0, line_number = 0;
    long last_millis = 0;
    std::vector<Unsolved> unsolved;
    char raw[EPD_LINE_SIZE];
    bool too_long = false;
    // 2. One position per line.
    while (read_file_line(file, raw, sizeof(raw), too_long)) {
        line_number++;
        char* line = raw;
        if (line_number == 1 && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;  // a UTF-8 mark
        line = trim(line);
        if (!*line || *line == '#' || *line == ';' || *line == '%') continue;
        // 2.1 The position, refused lines reported and passed over.
        const char* why = nullptr;
        EpdPosition position;
        if (too_long)
            why = "it is longer than 2000 characters";
        else if (!split_position(line, position, &why))
            ;
        else if (!set_board_fen(position.fen, front_reporter()))
            why = "its placement is not a position of this variant";
        else if (!sound_position())
            why = "its position cannot arise in a game";
        EpdOperations ops{};
        if (!why) {
            read_operations(position.operations, ops, line_number);
            if (ops.best.given && ops.best.count == 0)
                why = "no move of its \"bm\" is legal here";
            else if (!ops.best.given && ops.avoid.given && ops.avoid.count == 0)
                why = "no move of its \"am\" is legal here";
        }
        if (why) {
            std::printf("Line %d is left out: %s.\n", line_number, why);
            skipped++;
            continue;
        }
        positions++;
        fifty = position.halfmove >= 0 ? position.halfmove : ops.halfmove >= 0 ? ops.halfmove : 0;
        hand_board_to_user();
        clear_hash_tables();
        compute_hash();
        start_game_record();
        std::printf("\nPosition %d (line %d)%s%s\n", positions, line_number, ops.id[0] ? ": " : "", ops.id);
        print_board(stdout, 1);
        // 2.2 The time of the previous search.
        std::printf("Time: %f\n", last_millis / 1000.0);
        // 2.3 A line that came in meanwhile would end the search at once.
        if (input_pending()) {
            char discarded[INPUT_LINE_SIZE];
            read_line(discarded);
        }
        // 2.4 The search.
        fixed_time = seconds * 100;
        Stamp start = get_stamp();
        Decision decision = search_position();
        Move best = decision.move;
        Stamp end = get_stamp();
        ply = 0;
        last_millis = millis_between(end, start);
        // 2.5 Statistics, with true node counts.
        std::printf("\nNodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(game_search.total_nodes()), game_search.total_nodes() ? 100.0 * game_search.total_qnodes() / game_search.total_nodes() : 0.0);
        if (last_millis > 0)
            std::printf("NPS: %ld\n", static_cast<long>(game_search.total_nodes() / (last_millis / 1000.0)));
        else
            std::printf("NPS: N/A\n");
        print_search_counters();
        std::printf("Material score: %d   Eval : %d\n", material, evaluate());
        std::printf("\n");
        // 2.6 A forced win proved by the proof search counts as it stands.
        bool found = decision.forced;
        if (!found) {
            found = solves(ops, best);
            std::printf(found ? "Solution found.\n" : "Solution not found.\n");
        }
        if (found) {
            solved++;
        } else if (unsolved.size() < UNSOLVED_LISTED) {
            char played[16];
            pgn_san(best, played);
            std::string expected = ops.best.given || ops.avoid.given
                                       ? std::string(ops.best.text) + (ops.best.given && ops.avoid.given ? "; " : "") +
                                             ops.avoid.text
                                       : "no bm or am";
            unsolved.push_back({ops.id[0] ? ops.id : "line " + std::to_string(line_number), played, expected});
        }
        // 2.7 Progress.
        std::printf("Solved: %d/%d\n", solved, positions);
        game_result = RESULT_NONE;
    }
    if (std::ferror(file)) std::printf("Reading \"%s\" failed after line %d.\n", name, line_number);
    std::fclose(file);
    fixed_time = saved_fixed_time;
    search_mode.pondering = saved_pondering;
    search_mode.analyzing = saved_analyzing;
    // 3. The summary: what was solved, what was left out, and which positions to look at.
    std::printf("\n");
    if (positions == 0 && skipped == 0) return;
    long millis = millis_between(get_stamp(), suite_start);
    std::printf("EPD suite %s: %d of %d positions solved at %ld s a position", name, solved, positions, seconds);
    if (positions > 0) std::printf(" (%.1f%%)", 100.0 * solved / positions);
    std::printf(", %.1f s in all.\n", millis / 1000.0);
    if (skipped > 0) std::printf("%d line%s left out.\n", skipped, skipped == 1 ? "" : "s");
    if (unsolved.empty()) return;
    std::printf("Not solved:\n");
    for (const Unsolved& u : unsolved)
        std::printf("  %s: played %s, %s\n", u.name.c_str(), u.played.c_str(), u.expected.c_str());
    if (positions - solved > static_cast<int>(unsolved.size()))
        std::printf("  and %d more\n", positions - solved - static_cast<int>(unsolved.size()));
}

// run_speed_test: the "speed" command: generation, make and unmake, the legality test and the
// evaluation, each timed on a fixed position, which stays on the board.
void run_speed_test() {
    // 1. The fixed position.
    set_board_fen(SPEED_TEST_FEN, front_reporter());
    fifty = 0;
    hand_board_to_user();
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES);
    // 2. Move generation.
    long start = process_millis();
    for (int n = 0; n < MOVEGEN_ROUNDS; n++) gen_moves(moves, ALL_MOVES);
    print_rate("Movegen speed", MOVEGEN_ROUNDS, start);
    // 3. Make and unmake, cycling through the list.
    start = process_millis();
    for (int n = 0, i = 0; n < MAKE_ROUNDS; n++, i = i + 1 < count ? i + 1 : 0) {
        make_move(moves, i);
        unmake_move(moves, i);
    }
    print_rate("Make+unmake speed", MAKE_ROUNDS, start);
    // 4. Make, the legality test and unmake.
    int checked = in_check();
    volatile int legal = 0;
    start = process_millis();
    for (int n = 0, i = 0; n < MAKE_ROUNDS; n++, i = i + 1 < count ? i + 1 : 0) {
        make_move(moves, i);
        legal = legal + check_legal(moves, i, checked);
        unmake_move(moves, i);
    }
    print_rate("Movecycle speed", MAKE_ROUNDS, start);
    // 5. Evaluation, with a new key each time so that the cache never answers.
    clear_eval_cache();
    compute_phase();
    volatile int score = 0;
    start = process_millis();
    for (int n = 0; n < EVAL_ROUNDS; n++) {
        score = score + evaluate();
        hash_key = static_cast<uint32_t>((static_cast<uint64_t>(hash_key) + 1) % 4294967295u);
    }
    print_rate("Eval speed", EVAL_ROUNDS, start);
    // 6. The position's own key again.
    compute_hash();
    clear_eval_cache();
    start_game_record();
}
