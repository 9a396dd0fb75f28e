// Suicide endgame tables: the two-piece tables read at start-up, the three-piece cache and the probe.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "../movegen/movegen.h"
#include "suicide_tables.h"

int tables_loaded;                  // the two-piece tables were read at start-up
thread_local uint32_t egtb_hits, egtb_probes;    // the search's probes and the values they found
int8_t* two_piece_tables;           // the 21 two-piece blocks
int two_piece_ready;                // two_piece_tables holds values, not the zeros of the allocation
int8_t* three_piece_cache;          // CACHE_SLOTS three-piece tables
int generating_table_id = -1;       // the three-piece table being built
int8_t* generating_table;           // and its buffer
int last_table_miss;                // why the last probe had no value
int last_miss_table = -1;           // the table whose file failed

namespace {

// Table values of a game that has just ended, for the side that moved into it, and the plies to the
// end of the game of a value v: END_PLIES - |v|.
constexpr int MOVER_HAS_WON = 126, MOVER_HAS_LOST = -127, END_PLIES = 128;

// One slot of the three-piece cache: the table it holds (-1 for none) and when it was last used.
struct CacheSlot {
    int id;
    uint32_t stamp;
};

CacheSlot cache_slots[CACHE_SLOTS];
std::mutex probe_mutex;               // held by the probe that runs
uint32_t cache_clock;                 // stamped on a slot at each use
bool damage_reported[THREE_PIECE_IDS];  // "Error reading" was printed for this table
Reporter* table_out;                    // the tables' owner's reporter, given at loading

// miss: records why a probe has no value, and answers TABLE_UNKNOWN.
inline int miss(int why) {
    last_table_miss = why;
    return TABLE_UNKNOWN;
}

// read_table_file: reads a file (the working folder's, else the data folder's) that must hold
// exactly `size` bytes of finished values. 1 when it did, 0 when the file cannot be opened, -1
// when it is short, long, unreadable or holds an unresolved byte (a finished table never does).
int read_table_file(const char* name, int8_t* buffer, int size) {
    char path[DATA_PATH_SIZE];
    FILE* file = std::fopen(data_file(name, path, sizeof(path)), "rb");
    if (!file) return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    bool whole = got == static_cast<size_t>(size) && std::fgetc(file) == EOF;
    std::fclose(file);
    if (!whole || std::memchr(buffer, 0x80, static_cast<size_t>(size))) return -1;
    return 1;
}

// en_passant_pending: the side to move can take en passant; the tables hold no such position.
bool en_passant_pending(int white_to_move_now) {
    if (!ep_square) return false;
    if (white_to_move_now) return board[ep_square - 13] == W_PAWN || board[ep_square - 11] == W_PAWN;
    return board[ep_square + 13] == B_PAWN || board[ep_square + 11] == B_PAWN;
}

// value_for_mover: the value of the position on the board for the side that moved into it: a side
// without pieces has won, without a move the side with fewer pieces wins, otherwise the tables
// tell (TABLE_UNKNOWN when they cannot).
int value_for_mover() {
    int pieces[2] = {0, 0};  // White's, Black's
    for (int sq = A1; sq <= H8; sq++)
        if (board[sq] >= W_PAWN && board[sq] <= B_BISHOP) pieces[board[sq] % 2 == 0]++;
    int mine = pieces[white_to_move ? 1 : 0], theirs = pieces[white_to_move ? 0 : 1];
    if (!mine || !theirs) return mine ? MOVER_HAS_LOST : MOVER_HAS_WON;
    Move list[MOVE_LIST_SIZE];
    if (gen_moves(list, ALL_MOVES) == 0) return mine < theirs ? MOVER_HAS_WON : mine > theirs ? MOVER_HAS_LOST : 0;
    int v = suicide_table_probe(white_to_move);
    if (v == TABLE_UNKNOWN || v == 0) return v;
    return v > 0 ? 1 - v : -v - 1;
}

}  // namespace

// suicide_table_move: the move of the quickest win that the tables give the side to move in suicide,
// with the plies to the end of the game in *plies; the empty move when they give it no win.
Move suicide_table_move(int* plies) {
    Move best{};
    int value = variant == SUICIDE && !giveaway_mode ? suicide_table_probe(white_to_move) : TABLE_UNKNOWN;
    if (value <= 0) return best;
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, ALL_MOVES), best_value = 0;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        int v = value_for_mover();
        unmake_move(list, i);
        if (v > best_value) {
            best_value = v;
            best = list[i];
        }
    }
    *plies = END_PLIES - value;
    return best;
}

// allocate_table_memory: 1 when the two-piece blocks and the three-piece cache are allocated.
int allocate_table_memory() {
    if (!two_piece_tables) two_piece_tables = static_cast<int8_t*>(std::calloc(TWO_PIECE_BYTES, 1));
    if (!three_piece_cache) three_piece_cache = static_cast<int8_t*>(std::calloc(CACHE_SLOTS, THREE_PIECE_BYTES));
    return two_piece_tables && three_piece_cache;
}

// clear_three_piece_cache: every slot empty, so that the next probes read the files again.
void clear_three_piece_cache() {
    for (CacheSlot& slot : cache_slots) slot = CacheSlot{-1, 0};
    cache_clock = 0;
    std::memset(damage_reported, 0, sizeof(damage_reported));
}

// load_two_piece_tables: 1 when "stb/2pieces.bin" was read whole into memory. Its owner's reporter
// also hears of three-piece files that cannot be read later.
int load_two_piece_tables(Reporter& out) {
    table_out = &out;
    // 1. The memory, zero-filled; without it every probe answers TABLE_UNKNOWN.
    two_piece_ready = 0;
    if (!allocate_table_memory()) return 0;
    // 2. An empty cache, and no table being built.
    clear_three_piece_cache();
    generating_table_id = -1;
    // 3. The file: silence when it is missing, a message when it is damaged.
    int read = read_table_file(TWO_PIECE_FILE, two_piece_tables, TWO_PIECE_BYTES);
    if (read <= 0) {
        if (read < 0) out.notef("Error reading %s\n", TWO_PIECE_FILE);
        std::memset(two_piece_tables, 0, TWO_PIECE_BYTES);
        return 0;
    }
    // 4. Done.
    two_piece_ready = 1;
    out.notef("Two-piece suicide endgame tables preloaded (using %d kB of memory)\n", TWO_PIECE_BYTES / 1024);
    out.notef("Three-piece suicide endgame table cache %d kB\n", CACHE_SLOTS * THREE_PIECE_BYTES / 1024);
    return 1;
}

// three_piece_file_name: "stb/xxx.bin" with the letters of the lone piece and the other two.
void three_piece_file_name(int id, char* name) {
    std::strcpy(name, "stb/xxx.bin");
    name[4] = PIECE_LETTERS_UPPER[TYPE_CODE[id / 64]];
    name[5] = PIECE_LETTERS_UPPER[TYPE_CODE[id / 8 % 8]];
    name[6] = PIECE_LETTERS_UPPER[TYPE_CODE[id % 8]];
}

// read_three_piece_table: 1 when the file of the three pieces was read whole into the buffer. A
// damaged file is reported once per table.
int read_three_piece_table(int lone, int p1, int p2, int8_t* buffer) {
    int id = three_piece_id(TABLE_TYPE[lone], TABLE_TYPE[p1], TABLE_TYPE[p2]);
    char name[16];
    three_piece_file_name(id, name);
    int read = read_table_file(name, buffer, THREE_PIECE_BYTES);
    if (read < 0 && !damage_reported[id]) {
        damage_reported[id] = true;
        if (table_out) table_out->notef("Error reading %s\n", name);
    }
    return read > 0;
}

// cached_three_piece_table: the values of a three-piece table from the cache, read from its file
// into the least recently used slot on a miss; nullptr when the file cannot be read.
const int8_t* cached_three_piece_table(int id) {
    if (!three_piece_cache) return nullptr;
    cache_clock++;
    int victim = 0;
    for (int k = 0; k < CACHE_SLOTS; k++) {
        if (cache_slots[k].id == id) {
            cache_slots[k].stamp = cache_clock;
            return three_piece_cache + static_cast<long>(k) * THREE_PIECE_BYTES;
        }
        if (cache_slots[k].stamp < cache_slots[victim].stamp) victim = k;
    }
    int8_t* slot = three_piece_cache + static_cast<long>(victim) * THREE_PIECE_BYTES;
    if (!read_three_piece_table(TYPE_CODE[id / 64], TYPE_CODE[id / 8 % 8], TYPE_CODE[id % 8], slot)) {
        cache_slots[victim] = CacheSlot{-1, 0};
        return nullptr;
    }
    cache_slots[victim] = CacheSlot{id, cache_clock};
    return slot;
}

// locate_entry: the table and byte that hold the position of the given pieces (codes and table
// squares, in ascending square order) with the given side to move.
TableEntry locate_entry(const int* codes, const int* squares, int count, int white_to_move_now) {
    // 1. Each side's first two pieces.
    int white[2] = {0, 0}, black[2] = {0, 0}, whites = 0, blacks = 0;
    for (int k = 0; k < count; k++) {
        if (is_white(codes[k])) {
            if (whites < 2) white[whites] = k;
            whites++;
        } else {
            if (blacks < 2) black[blacks] = k;
            blacks++;
        }
    }
    int side = white_to_move_now ? 1 : 0;
    // 2. One piece each: the lower type first, normalised to White.
    if (whites == 1 && blacks == 1) {
        int first = white[0], second = black[0];
        int first_sq = squares[first], second_sq = squares[second];
        if (TABLE_TYPE[codes[first]] > TABLE_TYPE[codes[second]]) {
            std::swap(first, second);
            std::swap(first_sq, second_sq);
            side = 1 - side;
            if (TABLE_TYPE[codes[first]] == 0) first_sq = rotate_square(first_sq), second_sq = rotate_square(second_sq);
        }
        if (FOLD.v[first_sq] < 0) first_sq = mirror_square(first_sq), second_sq = mirror_square(second_sq);
        int slot = PAIR_SLOT.v[TABLE_TYPE[codes[first]]][TABLE_TYPE[codes[second]]];
        return TableEntry{2, slot, (side * 32 + FOLD.v[first_sq]) * 64 + second_sq};
    }
    // 3. One piece against two: the lone piece normalised to White, the other two by type.
    if (count != 3 || (whites != 1 && blacks != 1)) return TableEntry{0, 0, 0};
    int lone = whites == 1 ? white[0] : black[0];
    int p1 = whites == 1 ? black[0] : white[0], p2 = whites == 1 ? black[1] : white[1];
    int sq[3] = {squares[lone], squares[p1], squares[p2]};
    if (whites != 1) {
        side = 1 - side;
        if (TABLE_TYPE[codes[0]] == 0 || TABLE_TYPE[codes[1]] == 0 || TABLE_TYPE[codes[2]] == 0)
            for (int& s : sq) s = rotate_square(s);
    }
    if (TABLE_TYPE[codes[p1]] > TABLE_TYPE[codes[p2]]) {
        std::swap(p1, p2);
        std::swap(sq[1], sq[2]);
    }
    if (FOLD.v[sq[0]] < 0)
        for (int& s : sq) s = mirror_square(s);
    int id = three_piece_id(TABLE_TYPE[codes[lone]], TABLE_TYPE[codes[p1]], TABLE_TYPE[codes[p2]]);
    return TableEntry{3, id, (side * 32 + FOLD.v[sq[0]]) * TABLE_BLOCK + sq[1] * 64 + sq[2]};
}

// suicide_table_probe: the table value of the current position with the given side to move, from
// that side's view; TABLE_UNKNOWN when no table holds it (last_table_miss says why). The threads
// of a search probe one at a time, as a probe may read a table into the cache.
int suicide_table_probe(int white_to_move_now) {
    std::lock_guard<std::mutex> one_at_a_time(probe_mutex);
    // 1. Nothing to read without the table memory.
    if (!two_piece_tables || !three_piece_cache) return miss(MISS_MEMORY);
    // 2. The pieces in square order; a fourth one means no table holds the position.
    int codes[3], squares[3], count = 0;
    for (int s = 0; s < 64; s++) {
        int code = board[table_square_to_board(s)];
        if (code == EMPTY) continue;
        if (count == 3) return miss(MISS_MATERIAL);
        codes[count] = code;
        squares[count++] = s;
    }
    TableEntry entry = locate_entry(codes, squares, count, white_to_move_now);
    if (!entry.pieces) return miss(MISS_MATERIAL);
    // 3. An en-passant capture would be compulsory here, and the tables know of none.
    if (en_passant_pending(white_to_move_now)) return miss(MISS_EN_PASSANT);
    // 4. Two pieces: one array access.
    if (entry.pieces == 2) {
        if (!two_piece_ready) return miss(MISS_TWO_PIECE_FILE);
        return two_piece_tables[entry.table * TABLE_BLOCK + entry.index];
    }
    // 5. Three pieces: the table being built, else the cache.
    const int8_t* table = entry.table == generating_table_id && generating_table
                              ? generating_table
                              : cached_three_piece_table(entry.table);
    if (!table) {
        last_miss_table = entry.table;
        return miss(MISS_THREE_PIECE_FILE);
    }
    return table[entry.index];
}

// describe_table_miss: why the last probe found no value, in words.
void describe_table_miss(char* text, int size) {
    char name[16] = "";
    switch (last_table_miss) {
    case MISS_MEMORY:
        std::snprintf(text, static_cast<size_t>(size), "the table memory could not be allocated");
        break;
    case MISS_MATERIAL:
        std::snprintf(text, static_cast<size_t>(size), "the tables hold one piece against one or two only");
        break;
    case MISS_EN_PASSANT:
        std::snprintf(text, static_cast<size_t>(size), "an en-passant capture is pending");
        break;
    case MISS_TWO_PIECE_FILE:
        std::snprintf(text, static_cast<size_t>(size), "%s is missing or damaged", TWO_PIECE_FILE);
        break;
    case MISS_THREE_PIECE_FILE:
        if (last_miss_table >= 0 && last_miss_table < THREE_PIECE_IDS) three_piece_file_name(last_miss_table, name);
        std::snprintf(text, static_cast<size_t>(size), "%s is missing or damaged", name);
        break;
    default:
        std::snprintf(text, static_cast<size_t>(size), "no reason");
    }
}
