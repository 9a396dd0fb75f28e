// Suicide endgame tables: the file format, loading, probing and generation.
#pragma once

#include "../board/board.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Table squares number a1 = 0, b1 = 1, ..., h8 = 63; table_square_to_board gives the mailbox square.
constexpr int table_square_to_board(int s) { return 26 + 12 * (s / 8) + s % 8; }
static_assert(table_square_to_board(0) == A1 && table_square_to_board(63) == H8);

constexpr int TABLE_BLOCK = 4096;                                // 64 x 64 entries
constexpr int TWO_PIECE_SLOTS = 21;                              // one block per pair of piece types
constexpr int TWO_PIECE_BYTES = TWO_PIECE_SLOTS * TABLE_BLOCK;   // the whole of "stb/2pieces.bin"
constexpr int THREE_PIECE_BYTES = 64 * TABLE_BLOCK;              // one three-piece file
constexpr int CACHE_SLOTS = 8;                                   // three-piece tables held at once
constexpr int THREE_PIECE_IDS = 6 * 8 * 8;                       // (lone x 8 + p1) x 8 + p2, types 0..5
constexpr int TABLE_UNKNOWN = -128;  // not resolved yet; also the probe's "no table value"
// Decided values count plies back from the end of the game: table_distance(v) is
// TABLE_DISTANCE_BASE - |v|, positive values are wins. A game that is over at once (a side without a
// move or without pieces) has TABLE_ENDED_WIN for the side it is won for and TABLE_ENDED_LOSS for
// the other.
constexpr int TABLE_DISTANCE_BASE = 127;
constexpr int TABLE_ENDED_WIN = TABLE_DISTANCE_BASE - 1, TABLE_ENDED_LOSS = -TABLE_DISTANCE_BASE;
constexpr int table_distance(int v) { return TABLE_DISTANCE_BASE - (v < 0 ? -v : v); }
// table_plies_to_end: the plies of play left in a decided position that still has a move.
constexpr int table_plies_to_end(int v) { return table_distance(v) + 1; }
inline constexpr const char* TWO_PIECE_FILE = "stb/2pieces.bin";

// TABLE_TYPE by piece code: pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5 (either colour).
inline constexpr int TABLE_TYPE[14] = {0, 0, 0, 1, 1, 5, 5, 3, 3, 4, 4, 2, 2, 0};
// TYPE_CODE: White's code of each table type.
inline constexpr int TYPE_CODE[6] = {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING};

// FOLD: a square on files a to d to 4 x rank + file, the others to -1.
inline constexpr auto FOLD = [] {
    struct { int v[64]; } t{};
    for (int s = 0; s < 64; s++) t.v[s] = s % 8 < 4 ? 4 * (s / 8) + s % 8 : -1;
    return t;
}();
// unfold: the square of a folded number (the inverse of FOLD on files a to d).
constexpr int unfold(int f) { return 8 * (f / 4) + f % 4; }
constexpr int mirror_square(int s) { return s ^ 7; }   // file f to 7 - f
constexpr int rotate_square(int s) { return 63 - s; }  // the half-turn of the board

// PAIR_SLOT[a][b] for types a <= b: the block of the pair in "stb/2pieces.bin".
inline constexpr auto PAIR_SLOT = [] {
    struct { int v[6][6]; } t{};
    int slot = 0;
    for (int a = 0; a < 6; a++)
        for (int b = a; b < 6; b++) t.v[a][b] = t.v[b][a] = slot++;
    return t;
}();
static_assert(PAIR_SLOT.v[1][1] == 6 && PAIR_SLOT.v[2][5] == 14 && PAIR_SLOT.v[5][5] == 20);

// three_piece_id: the table of a lone piece against two, by types.
constexpr int three_piece_id(int lone, int p1, int p2) { return (lone * 8 + p1) * 8 + p2; }

// Why the last probe gave no value.
enum TableMiss { MISS_NONE, MISS_MEMORY, MISS_MATERIAL, MISS_EN_PASSANT, MISS_TWO_PIECE_FILE, MISS_THREE_PIECE_FILE };

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// TableEntry: where the value of a position lives. pieces is 2 (block `table` of the two-piece
// tables), 3 (the three-piece table of id `table`) or 0 (no table holds the position).
struct TableEntry {
    int pieces, table, index;
};

// TableSummary: what the generator found in one table, over the positions it holds.
struct TableSummary {
    char letters[4];                // White's first or lone piece, then Black's ("KNB")
    long won, lost, drawn;          // positions by their value for the side to move
    int longest_win, longest_loss;  // the largest 127 - |v| of each
    double seconds;                 // time to build it
};

constexpr int TWO_PIECE_TABLES = 21, THREE_PIECE_TABLES = 126;  // the tables "buildegtb" makes
constexpr int ALL_TABLES = TWO_PIECE_TABLES + THREE_PIECE_TABLES;

// ---------------------------------------------------------------------------
// Variables (probe.cpp)
// ---------------------------------------------------------------------------

extern int tables_loaded;             // the two-piece tables were read at start-up
extern thread_local uint32_t egtb_hits, egtb_probes;
extern int8_t* two_piece_tables;      // TWO_PIECE_BYTES, the two-piece file in memory
extern int two_piece_ready;           // two_piece_tables holds real values (read or generated)
extern int8_t* three_piece_cache;     // CACHE_SLOTS tables of THREE_PIECE_BYTES
extern int generating_table_id;       // the three-piece table being built, or -1
extern int8_t* generating_table;      // its buffer, read by the probe while the id matches
extern int last_table_miss;           // a TableMiss: why the last probe answered TABLE_UNKNOWN
extern int last_miss_table;           // with MISS_THREE_PIECE_FILE, the table's id

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// probe.cpp
int allocate_table_memory();
int load_two_piece_tables(Reporter& out);
// suicide_table_probe: the table value of the position for the given side to move; TABLE_UNKNOWN for none.
int suicide_table_probe(int white_to_move_now);
TableEntry locate_entry(const int* codes, const int* squares, int count, int white_to_move_now);
void three_piece_file_name(int id, char* name);
int read_three_piece_table(int lone, int p1, int p2, int8_t* buffer);
const int8_t* cached_three_piece_table(int id);
void clear_three_piece_cache();
void describe_table_miss(char* text, int size);
Move suicide_table_move(int* plies);

// generate.cpp
int generate_suicide_tables(Reporter& out, TableSummary* report = nullptr);
int generate_two_piece_tables(Reporter& out, TableSummary* report = nullptr);
TableSummary generate_two_piece_table(int first, int second, int8_t* block, Reporter& out);
TableSummary generate_three_piece_table(int lone, int p1, int p2, int8_t* buffer, Reporter& out);
int write_two_piece_file();
int write_three_piece_table(int lone, int p1, int p2, const int8_t* buffer, Reporter& out);
