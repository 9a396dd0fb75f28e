// The text opening books: loading the variant's ".opn" file, and choosing a book move for the game.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "book.h"

// The book of the variant loaded last.
char book_lines[BOOK_LINES][BOOK_LINE_CHARS + 1];  // move texts, four characters a move
unsigned char book_marks[BOOK_LINES][BOOK_MARKS];  // mark of move k of line n in book_marks[n][k + 1]
int book_line_count;                               // lines loaded

// load_text_book: reads the current variant's text book into the tables; 0 when the file cannot
// be opened (the tables are then empty).
int load_text_book(Reporter& out) {
    // 1. Empty tables.
    std::memset(book_lines, 0, sizeof book_lines);
    std::memset(book_marks, 0, sizeof book_marks);
    book_line_count = 0;
    // 2. The file.
    const char* name = game_rules->text_book;
    char path[DATA_PATH_SIZE];
    FILE* file = std::fopen(data_file(name, path, sizeof(path)), "r");
    if (!file) return 0;
    // 3. Moves, marks and comments, character by character.
    int n = 0, c = 0, dropped_lines = 0, long_lines = 0;
    bool comment = false, after_mark = false, cut = false;
    for (int ch; (ch = std::fgetc(file)) != EOF;) {
        unsigned char* marks = n < BOOK_LINES ? book_marks[n] : nullptr;
        int slot = (c + 1) / 4;
        if (comment) {
            comment = ch != '/';
        } else if (ch == '/') {
            comment = true;
        } else if (ch == '\n') {
            if (c > 0) {
                if (n < BOOK_LINES) book_lines[n][c] = '\0'; else dropped_lines++;
                long_lines += cut;
                n++;
                c = 0;
                cut = false;
            }
            after_mark = false;
        } else if (ch == ' ' || ch == '\t') {
            after_mark = false;
        } else if (ch == '!') {
            if (marks) marks[slot] = after_mark ? BOOK_MARK_NEVER_TOO : BOOK_MARK_PREFERRED;
            after_mark = true;
        } else if (ch == '?') {
            if (marks) marks[slot] = after_mark ? BOOK_MARK_PLAIN : BOOK_MARK_NEVER;
            after_mark = true;
        } else if (ch == '=') {
            if (marks) marks[slot] = BOOK_MARK_EQUAL;
            after_mark = true;
        } else {
            // A move character; a line too long for the table keeps its first characters.
            if (c < BOOK_LINE_CHARS) {
                if (n < BOOK_LINES) book_lines[n][c] = static_cast<char>(ch);
                c++;
            } else {
                cut = true;
            }
            after_mark = false;
        }
    }
    // 4. A last line without its newline is not counted.
    std::fclose(file);
    book_line_count = n < BOOK_LINES ? n : BOOK_LINES;
    if (n < BOOK_LINES) book_lines[n][0] = '\0';
    if (long_lines)
        out.notef("%s: %d %s longer than %d move characters %s cut.\n", name, long_lines,
                    long_lines == 1 ? "line" : "lines", BOOK_LINE_CHARS, long_lines == 1 ? "was" : "were");
    if (dropped_lines)
        out.notef("%s: %d %s beyond the first %d %s ignored.\n", name, dropped_lines,
                    dropped_lines == 1 ? "line" : "lines", BOOK_LINES, dropped_lines == 1 ? "was" : "were");
    return 1;
}

// choose_text_book_move: a legal move of the current position that the book gives after the
// game's moves so far, chosen at random with the weight of the lines that give it; the empty
// move when there is none.
Move choose_text_book_move(Reporter& out) {
    static Move candidates[BOOK_LINES];
    int m = book_line_moves, count = 0;
    if (m < 0 || m >= BOOK_MARKS - 1) return Move{};
    size_t played = static_cast<size_t>(4 * m);
    bool preferred_only = false;
    // 1. Every line that begins with the game's moves offers its next move.
    for (int n = 0; n < book_line_count; n++) {
        const char* line = book_lines[n];
        // The comparison ignores case: an interface may send a drop as "N@f3".
        if (m > 0 && strncasecmp(line, book_line, played) != 0) continue;
        if (std::strlen(line) < played + 4) continue;
        int mark = book_marks[n][m + 1];
        if (mark == BOOK_MARK_NEVER || mark == BOOK_MARK_NEVER_TOO) continue;
        if (mark == BOOK_MARK_PREFERRED && !preferred_only) {
            preferred_only = true;
            count = 0;
        }
        if (preferred_only && mark != BOOK_MARK_PREFERRED) continue;
        // 2. The move, if the position allows it; once per line that gives it.
        char text[5];
        std::memcpy(text, line + played, 4);
        text[4] = '\0';
        Move move{};
        if (parse_move(text, move)) candidates[count++] = move;
    }
    // 3. One of them.
    if (count == 0) return Move{};
    out.notef("Book moves: %d\n", count);
    return candidates[book_random(static_cast<uint32_t>(count))];
}

namespace {

uint64_t random_state;  // the book's generator; 0 until seeded

}  // namespace

// seed_book_random: starts the generator from `seed`, or from the clock and the process id, so that
// two engines started in the same second choose differently.
void seed_book_random(uint32_t seed) {
    Stamp now = get_stamp();
    random_state = seed ? seed : static_cast<uint64_t>(now.seconds) * 1000 + now.millis + (static_cast<uint64_t>(getpid()) << 32);
    random_state |= 1;
}

// book_random: a number below bound by xorshift64*, without the bias of a plain modulo.
uint32_t book_random(uint32_t bound) {
    if (bound <= 1) return 0;
    if (!random_state) seed_book_random(0);
    uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        random_state ^= random_state >> 12;
        random_state ^= random_state << 25;
        random_state ^= random_state >> 27;
        uint32_t r = static_cast<uint32_t>((random_state * 0x2545F4914F6CDD1DULL) >> 32);
        if (r < limit) return r % bound;
    }
}
