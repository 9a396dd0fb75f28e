// The position and the game state: their storage, the Zobrist keys, new-game set-up and the rebuilds.
#include <sys/time.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board.h"

#ifndef VEKNA_DATA_DIR
#define VEKNA_DATA_DIR "/usr/local/share/vekna"  // the default install folder, when the build gives none
#endif

// The board and its piece lists.
thread_local int board[BOARD_SIZE];         // piece code per square
thread_local int piece_list[PIECE_SLOTS];   // square of each piece number
thread_local int piece_number[BOARD_SIZE];  // piece number per square
thread_local int piece_count;               // pieces on the board
thread_local int was_promoted[PIECE_SLOTS]; // promoted-pawn flag per piece number
thread_local uint64_t side_pieces[2];       // piece numbers on the board by side
thread_local uint64_t slider_pieces;        // piece numbers of the rooks, bishops and queens

// Side to move, kings, castling, en passant and the fifty-move counter.
thread_local int white_to_move = 1;
thread_local int white_king_sq = E1, black_king_sq = E8;
thread_local int moved_count[BOARD_SIZE];
thread_local int white_castled, black_castled;
thread_local int ep_square;
thread_local int fifty;

// The undo stack of the current line.
thread_local int ply;
thread_local UndoRecord undo_stack[UNDO_STACK_SIZE];

// Pieces in hand.
thread_local int holdings[2][16];
thread_local int hand_count[2];
thread_local unsigned assumed_in_hand[2];
int hand_value[14];
thread_local int white_hand_value, black_hand_value;

// Values and material.
int piece_value[14];
thread_local int material;

// Keys.
uint32_t zobrist[17][BOARD_SIZE];
thread_local uint32_t hash_key;
thread_local uint32_t hold_hash;
thread_local uint32_t hash_history[HASH_HISTORY_SIZE];

// The game record.
Move game_moves[MAX_GAME_LENGTH];
UndoRecord game_undo[MAX_GAME_LENGTH];
int game_length;
thread_local int game_result;
char book_line[256];
int book_line_moves;
thread_local int phase;
int variant = NORMAL;
int giveaway_mode;
const Rules* game_rules = &rules_for(NORMAL, 0);
int book_learn_count;

namespace {

// The key generator: MT19937 with the 1998 seeding (each word 69069 times the one before).
constexpr int MT_N = 624, MT_M = 397;
uint32_t mt_state[MT_N];
int mt_left = -1;  // words left before the next reload; -1 before seeding
int mt_next;

void mt_seed(uint32_t seed) {
    uint32_t x = seed | 1U;
    mt_state[0] = x;
    for (int i = 1; i < MT_N; i++) mt_state[i] = x *= 69069U;
    mt_left = 0;
}

void mt_reload() {
    if (mt_left < 0) mt_seed(4357U);
    for (int i = 0; i < MT_N; i++) {
        uint32_t y = (mt_state[i] & 0x80000000U) | (mt_state[(i + 1) % MT_N] & 0x7fffffffU);
        mt_state[i] = mt_state[(i + MT_M) % MT_N] ^ (y >> 1) ^ ((y & 1U) ? 0x9908b0dfU : 0U);
    }
    mt_left = MT_N;
    mt_next = 0;
}

uint32_t mt_random() {
    if (mt_left <= 0) mt_reload();
    mt_left--;
    uint32_t y = mt_state[mt_next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
}

constexpr int START_RANK[8] = {W_ROOK, W_KNIGHT, W_BISHOP, W_QUEEN,
                               W_KING, W_BISHOP, W_KNIGHT, W_ROOK};

}  // namespace

// init_zobrist: fills the key table from the fixed seed and sets hash_key to its start value.
void init_zobrist() {
    mt_seed(31657U);
    for (auto& row : zobrist)
        for (uint32_t& key : row) key = mt_random();
    hash_key = BOARD_KEY_START;
}

// set_variant: the game's variant and its rules record (the piece values are loaded apart, since a
// bughouse partner may change them during a game).
void set_variant(int which_variant, int giveaway) {
    variant = which_variant;
    giveaway_mode = giveaway;
    game_rules = &rules_for(which_variant, giveaway);
}

// load_piece_values: copies the value table of a variant into piece_value.
void load_piece_values(int which_variant) {
    std::memcpy(piece_value, rules_for(which_variant, 0).piece_values, sizeof(piece_value));
}

// init_game: the standard start position with a fresh game state.
void init_game() {
    // 1. The start position, frame included.
    for (int& sq : board) sq = OFF_BOARD;
    for (int file = 0; file < 8; file++) {
        board[square_of(file, 0)] = START_RANK[file];
        board[square_of(file, 1)] = W_PAWN;
        for (int rank = 2; rank < 6; rank++) board[square_of(file, rank)] = EMPTY;
        board[square_of(file, 6)] = B_PAWN;
        board[square_of(file, 7)] = START_RANK[file] + 1;
    }
    // 2. Fresh state.
    std::memset(moved_count, 0, sizeof(moved_count));
    white_to_move = 1;
    ep_square = 0;
    white_king_sq = E1;
    black_king_sq = E8;
    white_castled = black_castled = 0;
    game_result = RESULT_NONE;
    material = 0;
    std::memset(was_promoted, 0, sizeof(was_promoted));
    std::memset(holdings, 0, sizeof(holdings));
    hand_count[0] = hand_count[1] = 0;
    white_hand_value = black_hand_value = 0;
    // 3. Number the pieces.
    rebuild_piece_list();
    count_material();
    // 4. The book line and counters.
    book_learn_count = 0;
    book_line_moves = 0;
    book_line[0] = '\0';
    fifty = 0;
    ply = 0;
    phase = OPENING;
}

// clear_board: an empty board with fresh counters (every castling right open once pieces return).
void clear_board() {
    for (int& sq : board) sq = OFF_BOARD;
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) board[square_of(file, rank)] = EMPTY;
    std::memset(moved_count, 0, sizeof(moved_count));
    ep_square = 0;
    piece_count = 0;
    material = 0;
    std::memset(was_promoted, 0, sizeof(was_promoted));
    std::memset(holdings, 0, sizeof(holdings));
    hand_count[0] = hand_count[1] = 0;
    white_hand_value = black_hand_value = 0;
    book_learn_count = 0;
    fifty = 0;
    rebuild_piece_list();
    count_material();
}

// rebuild_piece_list: renumbers the pieces in square order. Material is left as it is: make and unmake
// keep it, with the share of the hands; set-ups call count_material.
void rebuild_piece_list() {
    // 1. Remember which squares hold promoted pieces.
    bool promoted_on[BOARD_SIZE] = {};
    for (int n = 1; n < PIECE_SLOTS; n++)
        if (piece_list[n] && was_promoted[n]) promoted_on[piece_list[n]] = true;
    // 2. Start afresh.
    piece_count = 0;
    std::memset(piece_list, 0, sizeof(piece_list));
    std::memset(was_promoted, 0, sizeof(was_promoted));
    side_pieces[0] = side_pieces[1] = slider_pieces = 0;
    // 3. Number the pieces a1, b1, ..., h8.
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        int code = board[sq];
        if (sq < A1 || sq > H8 || code < W_PAWN || code > B_BISHOP || piece_count >= MAX_PIECES) {
            piece_number[sq] = 0;
            continue;
        }
        piece_count++;
        piece_list[piece_count] = sq;
        piece_number[sq] = piece_count;
        side_pieces[!is_white(code)] |= uint64_t{1} << piece_count;
        slider_pieces |= uint64_t{is_slider(code)} << piece_count;
        if (promoted_on[sq]) was_promoted[piece_count] = 1;
    }
}

// count_material: material from the board and both hand values from the hands; in crazyhouse and
// bughouse the pieces in hand count as the captures that put them there would have made them count.
// Assumed pieces count for nothing, so that dropping one gains no material.
void count_material() {
    material = 0;
    for (int sq = A1; sq <= H8; sq++)
        if (board[sq] >= W_PAWN && board[sq] <= B_BISHOP) material += piece_value[board[sq]];
    white_hand_value = black_hand_value = 0;
    if (!game_rules->drops) return;
    int* sums[2] = {&white_hand_value, &black_hand_value};
    for (int side = 0; side < 2; side++)
        for (int code = W_PAWN; code <= B_BISHOP; code++) {
            int real = holdings[side][code] - static_cast<int>((assumed_in_hand[side] >> code) & 1);
            if (real <= 0) continue;
            *sums[side] += real * hand_value[code];
            material += real * piece_value[code];
        }
}

// compute_hash: recomputes hash_key from the board and resets hold_hash.
void compute_hash() {
    uint32_t key = BOARD_KEY_START;
    for (int sq = 0; sq < BOARD_SIZE; sq++)
        if (board[sq] != OFF_BOARD && board[sq] != EMPTY) key ^= zobrist[board[sq]][sq];
    hash_key = key;
    hold_hash = compute_hold_hash();  // the start value when the hands are empty
}

// compute_hold_hash: the hold key recomputed from the hands.
uint32_t compute_hold_hash() {
    uint32_t key = HOLD_KEY_START;
    for (int side = 0; side < 2; side++)
        for (int code = W_PAWN; code <= B_BISHOP; code++)
            for (int k = 1; k <= holdings[side][code] && k < BOARD_SIZE; k++) key ^= zobrist[code][k];
    return key;
}

// compute_phase: the game phase from the pieces other than pawns, and the kings' castling.
void compute_phase() {
    int pieces = 0;
    for_each_piece([&pieces](int code, int) { pieces += code != W_PAWN && code != B_PAWN && code != EMPTY; });
    if (pieces <= 6)
        phase = ENDGAME;
    else if (pieces >= 12)
        phase = ((white_castled == 0 || black_castled == 0) &&
                 (white_king_sq == E1 || black_king_sq == E8))
                    ? OPENING
                    : MIDDLEGAME;
    else
        phase = MIDDLEGAME;
}

// board_is_ok: cross-checks the piece lists, king squares, hands, material and both keys with a
// recomputation. Below a null move of the search the board key differs by NULL_MOVE_KEY. Outside
// suicide a king square names a king of its colour whenever one stands on the board (edit mode can
// place two).
bool board_is_ok() {
    if (game_rules != &rules_for(variant, giveaway_mode)) return false;
    int seen = 0, board_material = 0, kings[2] = {0, 0};
    uint32_t key = BOARD_KEY_START;
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        int code = board[sq];
        bool playing = FILE_OF.v[sq] != 0;
        if (!playing) {
            if (code != OFF_BOARD) return false;
            continue;
        }
        if (code < W_PAWN || code > EMPTY) return false;
        if (code == EMPTY) {
            if (piece_number[sq] != 0) return false;
            continue;
        }
        seen++;
        key ^= zobrist[code][sq];
        board_material += piece_value[code];
        int n = piece_number[sq];
        if (n <= 0 || n >= PIECE_SLOTS || piece_list[n] != sq) return false;
        if (!(side_pieces[!is_white(code)] >> n & 1) || (slider_pieces >> n & 1) != is_slider(code)) return false;
        if (code == W_KING || code == B_KING) kings[code == B_KING]++;
    }
    auto king_on = [](int sq, int code) { return sq >= A1 && sq <= H8 && board[sq] == code; };
    if (game_rules->royal_king && kings[0] && !king_on(white_king_sq, W_KING)) return false;
    if (game_rules->royal_king && kings[1] && !king_on(black_king_sq, B_KING)) return false;
    int listed = 0;
    for (int n = 1; n < PIECE_SLOTS; n++)
        if (piece_list[n]) {
            listed++;
            if (board[piece_list[n]] == EMPTY || board[piece_list[n]] == OFF_BOARD) return false;
        }
    if (seen != piece_count || listed != piece_count) return false;
    if (key != hash_key && (key ^ NULL_MOVE_KEY) != hash_key) return false;
    if (compute_hold_hash() != hold_hash) return false;
    for (int side = 0; side < 2; side++) {
        int held = 0;
        for (int code = W_PAWN; code <= B_BISHOP; code++) {
            if (holdings[side][code] < 0) return false;
            held += holdings[side][code];
        }
        if (held != hand_count[side]) return false;
    }
    if ((side_pieces[0] & side_pieces[1]) || (slider_pieces & ~(side_pieces[0] | side_pieces[1]))) return false;
    if (std::popcount(side_pieces[0] | side_pieces[1]) != piece_count) return false;
    // In crazyhouse material also counts the pieces in hand; in bughouse it counts what captures gave
    // away to the partner as well.
    if (game_rules->captures_to_hand)
        for (int code = W_PAWN; code <= B_BISHOP; code++)
            board_material += (holdings[0][code] + holdings[1][code]) * piece_value[code];
    if (!(game_rules->drops && !game_rules->captures_to_hand) && board_material != material) return false;
    return true;
}

// data_file: where to read a data file (a book, a table): the working folder's file when there is
// one, else the installed data folder's (the environment's VEKNA_DATA_DIR in its place, when set),
// else the plain name, so that the caller's message names the file it looked for first.
const char* data_file(const char* name, char* path, size_t size) {
    if (access(name, F_OK) == 0) return name;
    const char* folder = std::getenv("VEKNA_DATA_DIR");
    if (!folder || !*folder) folder = VEKNA_DATA_DIR;
    int length = std::snprintf(path, size, "%s/%s", folder, name);
    if (length < 0 || static_cast<size_t>(length) >= size || access(path, F_OK) != 0) return name;
    return path;
}

// get_stamp: the wall clock in whole seconds and milliseconds.
Stamp get_stamp() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return Stamp{static_cast<int64_t>(tv.tv_sec), static_cast<int>(tv.tv_usec / 1000)};
}

// elapsed_centis: centiseconds from one stamp to a later one.
long elapsed_centis(const Stamp& later, const Stamp& earlier) {
    return static_cast<long>((later.seconds - earlier.seconds) * 100 +
                             (later.millis - earlier.millis) / 10);
}

// take_position: this thread's position into c.
void take_position(PositionCopy& c) {
#define VEKNA_TAKE(v) std::memcpy(&c.v, &::v, sizeof c.v);
    VEKNA_POSITION_VARIABLES(VEKNA_TAKE)
#undef VEKNA_TAKE
}

// put_position: c becomes this thread's position.
void put_position(const PositionCopy& c) {
#define VEKNA_PUT(v) std::memcpy(&::v, &c.v, sizeof c.v);
    VEKNA_POSITION_VARIABLES(VEKNA_PUT)
#undef VEKNA_PUT
}
