// Opening books and learning: the text books, the binary book and the position learning files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../board/board.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// A learn file: a header of two little-endian 32-bit words (records written so far, capped at
// LEARN_CAPACITY, and the slot written last, 1..LEARN_SLOTS), then LEARN_SLOTS records of
// LEARN_RECORD_BYTES used as a ring.
constexpr int LEARN_CAPACITY = 50000;
constexpr int LEARN_SLOTS = LEARN_CAPACITY - 1;
constexpr int LEARN_HEADER_BYTES = 8;
constexpr int LEARN_RECORD_BYTES = 20;
constexpr int LEARN_MAX_DEPTH = 63;   // the deepest depth a record holds; deeper ones store this
constexpr int LEARN_NO_MOVE = 255;    // the best-move byte of a record without a usable move

// Text books: lines of four-character moves, with a mark per move.
constexpr int BOOK_LINES = 4000;       // lines a text book holds; later ones are ignored
constexpr int BOOK_LINE_CHARS = 160;   // move characters a line holds (40 moves)
constexpr int BOOK_MARKS = 41;         // mark slots a line holds; slot 0 is never used
constexpr int BOOK_MARK_PREFERRED = 1, BOOK_MARK_NEVER = 2, BOOK_MARK_PLAIN = 3, BOOK_MARK_EQUAL = 4,
              BOOK_MARK_NEVER_TOO = 5;  // "!", "?", "??" or "!?", "=", "!!" or "?!"
constexpr int BOOK_MAX_LINE_MOVES = 40;  // the books are asked only while the game is shorter

// Binary books: a position's record and the learning from results.
constexpr int BOOK_PLIES = 40;          // the builder counts the positions of these half-moves
constexpr int BOOK_MIN_WEIGHT = 3;      // a move's position must weigh this much to be played
constexpr int BOOK_GAME_MOVES = 400;    // binary-book moves of one game that learning remembers
constexpr int BOOK_BLOCK_SIZE = 16384;  // block size of the book files
constexpr int LEARN_DEPTH = 7;          // book positions of a game that a result adjusts
inline constexpr double LEARN_FACTORS[LEARN_DEPTH] = {1.0, 0.5, 0.25, 0.12, 0.08, 0.05, 0.03};
// Outcomes of a game for learn_from_result.
constexpr int OUTCOME_LOST = 0, OUTCOME_WON = 1, OUTCOME_DRAWN = 2;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// The value stored under a position's key: 8 bytes, little-endian. Its weight is played + learned.
struct BookRecord {
    uint32_t played;  // times the position occurred in the source games
    int32_t learned;  // adjustment learned from results, 0 when built
};

// The key-value file under a binary book, and how it is opened.
struct BookStore;
enum StoreMode { STORE_READ, STORE_WRITE, STORE_NEW };
enum StoreStatus { STORE_OK, STORE_MISSING, STORE_BUSY, STORE_BAD };

// What replay_pgn_games counted.
struct PgnCounts {
    long games;           // games started
    long used;            // games whose positions went to the sink
    long bad_moves;       // games skipped for a move that could not be read or played
    long other_games;     // games skipped as another variant or a set-up position
    long positions;       // positions handed to the sink
};

// Where replay_pgn_games sends the positions of each good game, and news of each game read.
struct PgnSink {
    void (*position)(uint32_t key, void* context);
    void (*game_read)(const PgnCounts& counts, void* context);  // may be null
    void* context;
    // A reader of whole games (the evaluation tuner) sets `played`: then every half-move of a game
    // is replayed, up to MAX_GAME_LENGTH, from its set-up position when it has one ([FEN]), and
    // `played` sees the position after each; `game_over` then hears the game's result (RESULT_WHITE_WINS,
    // RESULT_BLACK_WINS, RESULT_DRAW, or RESULT_NONE when the game gives none). `position` is not called.
    void (*played)(void* context) = nullptr;
    void (*game_over)(int result, void* context) = nullptr;
};

// What the book builder needs from the command loop: the user's answers and the memory of the
// search tables, which make room for the KeyCache while the book is built.
struct BookBuilderHooks {
    int (*read_answer)(char* line);  // one line of at most 255 characters; 0 at the end of input
    void (*release_tables)();
    void (*restore_tables)();
};

// A learned position as a learn file keeps it.
struct LearnRecord {
    int depth;           // of the search that stored it, at most LEARN_MAX_DEPTH
    int black_to_move;
    int best;            // list index of its best move, LEARN_NO_MOVE for none: an index in the
                         // generated list, so a new generation order makes old files wrong
    uint32_t key, hold;  // its board and hold keys
    int32_t score;       // for its side to move
};

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

extern int learning_on;  // the binary book learns from the "result" of a game

// text_book.cpp: the text book of the variant loaded last.
extern char book_lines[BOOK_LINES][BOOK_LINE_CHARS + 1];
extern unsigned char book_marks[BOOK_LINES][BOOK_MARKS];
extern int book_line_count;

// bin_book.cpp: the positions after the engine's binary-book moves in this game (book_learn_count
// of them, board.h), with the side to move in each.
extern uint32_t book_hashes[BOOK_GAME_MOVES];
extern int book_sides[BOOK_GAME_MOVES];

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// book_key: the binary-book key of a position: its board key, with bit 0 flipped for Black to move.
inline uint32_t book_key(uint32_t board_key, int black_to_move) { return board_key ^ (black_to_move ? 1u : 0u); }

// book_store.cpp: the book files (none in a build without gdbm).
BookStore* open_store(const char* name, StoreMode mode, StoreStatus* status);
bool close_store(BookStore* store);
const char* store_error_text();
bool fetch_record(BookStore* store, uint32_t key, BookRecord* record);
bool replace_record(BookStore* store, uint32_t key, const BookRecord& record);
int insert_record(BookStore* store, uint32_t key, const BookRecord& record);
bool delete_record(BookStore* store, uint32_t key);
bool first_key(BookStore* store, uint32_t* key);
bool next_key(BookStore* store, uint32_t key, uint32_t* next);
bool reorganize_store(BookStore* store);

// text_book.cpp
int load_text_book(Reporter& out);
// choose_text_book_move: a legal book move of the current position, or the empty move.
Move choose_text_book_move(Reporter& out);
// seed_book_random: starts the book's random choices from `seed` (0: from the clock and the process).
void seed_book_random(uint32_t seed);
// book_random: a number from 0 to bound - 1, each equally likely.
uint32_t book_random(uint32_t bound);

// bin_book.cpp
// choose_binary_book_move: a legal move from the binary book, or the empty move.
// binary_book_name: the file of a variant's binary book.
inline const char* binary_book_name(int which_variant) { return rules_for(which_variant, 0).binary_book; }
Move choose_binary_book_move(Reporter& out);
// start_book_game: a new game (or a new position or variant): a missing binary book is reported
// at its first look-up, and not again until the next game.
void start_book_game();
void learn_from_result(int outcome, int my_rating, int opp_rating, Reporter& out);

// book_builder.cpp
PgnCounts replay_pgn_games(FILE* pgn, const PgnSink& sink, Reporter& out);
void build_book(const BookBuilderHooks& hooks, Reporter& out);

// learn.cpp
// open_learn_files: opens (creating where missing) the learn file of every variant in the
// working folder, reporting those it cannot use.
void open_learn_files(Reporter& out);
void close_learn_files();
// for_each_learned_position: visit(r) for every readable record of the variant's learn file.
void for_each_learned_position(void (*visit)(const LearnRecord& r));
// store_learned_position: remembers the current position's score, from the point of view of its
// side to move, the list index of its best move (anything outside 0..254 for none) and the depth
// of the search. A decided result passes a depth of LEARN_MAX_DEPTH or more: after a root move
// that the proof search refuted, the opponent to move has won, so the position is stored as
// store_learned_position(MATE_BOUND, LEARN_NO_MOVE, LEARN_MAX_DEPTH).
void store_learned_position(int score, int best_index, int depth, Reporter& out);
