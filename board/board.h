// The one position of the engine: shared types, piece codes, square arithmetic and the game state.
// board/ is the bottom of the engine: every folder includes this header. Its one call upward goes
// to movegen/: the notation (a move text names a legal move) and perft need the generator and the
// legality test, and those in turn need nothing of board/ but this header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "reporter.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Piece codes: white odd, black even; every colour test uses the parity.
constexpr int OFF_BOARD = 0, W_PAWN = 1, B_PAWN = 2, W_KNIGHT = 3, B_KNIGHT = 4, W_KING = 5,
              B_KING = 6, W_ROOK = 7, B_ROOK = 8, W_QUEEN = 9, B_QUEEN = 10, W_BISHOP = 11,
              B_BISHOP = 12, EMPTY = 13;

// Variants, as the "variant" command numbers them.
constexpr int CRAZYHOUSE = 0, BUGHOUSE = 1, NORMAL = 2, SUICIDE = 3, LOSERS = 4;

// Squares of the 12 x 12 mailbox: a two-square frame around the 64 playing squares.
constexpr int BOARD_SIZE = 144;
constexpr int square_of(int file, int rank) { return 26 + 12 * rank + file; }
static_assert(square_of(0, 0) == 26 && square_of(7, 7) == 117);
constexpr int A1 = 26, B1 = 27, C1 = 28, D1 = 29, E1 = 30, F1 = 31, G1 = 32, H1 = 33;
constexpr int A8 = 110, B8 = 111, C8 = 112, D8 = 113, E8 = 114, F8 = 115, G8 = 116, H8 = 117;

// Coordinate text to square: a lower-case file letter and a rank digit ("e3" gives 54).
constexpr int text_square(char file, char rank) { return 12 * rank + file - 659; }
static_assert(text_square('e', '3') == 54);

// Direction steps on the mailbox.
inline constexpr int DIAGONAL_STEPS[4] = {11, -11, 13, -13};
inline constexpr int ORTHOGONAL_STEPS[4] = {12, -12, 1, -1};
inline constexpr int KNIGHT_STEPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
inline constexpr int KING_STEPS[8] = {11, -11, 13, -13, 12, -12, 1, -1};

// Line tables: 0 on the frame. Two squares share a line when one table gives both the same value.
inline constexpr auto FILE_OF = [] {
    struct { int v[BOARD_SIZE]; } t{};
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++) t.v[square_of(f, r)] = f + 1;
    return t;
}();
inline constexpr auto RANK_OF = [] {
    struct { int v[BOARD_SIZE]; } t{};
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++) t.v[square_of(f, r)] = r + 1;
    return t;
}();
// DIAG_OF is constant along the +13 direction (a1..h1 carry 1..8, a2 9, a8 15).
inline constexpr auto DIAG_OF = [] {
    struct { int v[BOARD_SIZE]; } t{};
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++) t.v[square_of(f, r)] = f >= r ? f - r + 1 : 8 + r - f;
    return t;
}();
// ANTIDIAG_OF is constant along the +11 direction (a1 carries 1, h8 carries 15).
inline constexpr auto ANTIDIAG_OF = [] {
    struct { int v[BOARD_SIZE]; } t{};
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++) t.v[square_of(f, r)] = f + r + 1;
    return t;
}();

// Scores and table sentinels.
constexpr int MATE = 1000000;
constexpr int MATE_BOUND = 999500;     // scores beyond it are mate scores
constexpr int NO_MOVE = 500;           // "no best move" as a move-list index
constexpr int MOVE_LIST_SIZE = 512;    // room in every caller-owned move array
constexpr int MAX_PIECES = 61;         // pieces the piece list can number (1 .. 61)
constexpr int PIECE_SLOTS = MAX_PIECES + 1;  // piece-list entries; number 0 is never a piece
constexpr int UNDO_STACK_SIZE = 300;   // plies of make without unmake, game move included
constexpr int MAX_GAME_LENGTH = 2000;  // half-moves the game record holds
constexpr int MAX_SEARCH_DEPTH = 200;  // deepest "sd" accepted; the search also caps its plies
constexpr int HASH_HISTORY_SIZE = MAX_GAME_LENGTH + UNDO_STACK_SIZE + 2;

// Start values of the two keys: the key of an empty board and of empty hands; and what the
// search's null move (a pass) adds to the board key.
constexpr uint32_t BOARD_KEY_START = 0xdeadbeef;
constexpr uint32_t HOLD_KEY_START = 0xc0ffee00;
constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeef;

// Game results, as game_result holds them. A "mate" is the win of that side in every variant.
constexpr int RESULT_NONE = 0;          // the game goes on
constexpr int RESULT_DRAW = 1;          // "1/2-1/2 {Draw}": stalemate, or equal counts in suicide
constexpr int RESULT_BLACK_WINS = 2;    // "0-1 {Black Mates}"
constexpr int RESULT_WHITE_WINS = 3;    // "1-0 {White Mates}"
constexpr int RESULT_FIFTY_MOVES = 4;   // "1/2-1/2 {Fifty move rule}"
constexpr int RESULT_REPETITION = 5;    // "1/2-1/2 {3 fold repetition}"
constexpr int RESULT_NO_MATERIAL = 6;   // "1/2-1/2 {Insufficient material}"
// win_result: the result in which the given side (true for White) wins.
constexpr int win_result(bool white) { return white ? RESULT_WHITE_WINS : RESULT_BLACK_WINS; }

// Game phases, as phase holds them.
constexpr int OPENING = 0, MIDDLEGAME = 1, ENDGAME = 2;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// A move: drops have from = 0 and the dropped code in promoted; castling has castled 1..4;
// en passant has ep = 1. Move{} is the empty move.
struct Move {
    int32_t from, target, captured, promoted, castled, ep;
};

// What make_move saves so that unmake_move can restore it.
struct UndoRecord {
    int32_t captured_number, captured_was_promoted, ep_square, fifty;
};

// Who wins a position whose side to move has no legal move.
enum NoMoveResult {
    NO_MOVES_MATE,         // mated when in check, else stalemate (a draw)
    NO_MOVES_WIN,          // the side that cannot move wins
    NO_MOVES_FEWER_WIN,    // the side with fewer pieces wins, equal counts draw
};

// What a position with a capture asks of the side to move.
enum CaptureRule {
    CAPTURES_FREE,         // any move
    CAPTURES_GENERATED,    // a capture: the generator writes the captures alone (kings are plain pieces)
    CAPTURES_LEGAL,        // a capture, when one of them is legal
};

// Rules: what a variant is, chosen once when the variant is set (set_variant). Code asks the
// record; `variant` is compared only where one variant really is special.
struct Rules {
    int variant;               // CRAZYHOUSE, BUGHOUSE, NORMAL, SUICIDE or LOSERS
    bool giveaway;             // suicide played as giveaway
    bool drops;                // pieces in hand are dropped (crazyhouse, bughouse)
    bool captures_to_hand;     // a capture goes into the capturer's own hand (crazyhouse; in
                               // bughouse it goes to the partner)
    CaptureRule captures;
    bool royal_king;           // kings are checked and mated, never taken
    bool castling;
    bool promotes_to_king;     // a pawn may also become a king (kings are plain pieces)
    NoMoveResult without_moves;
    const int* piece_values;   // by code, White positive
    const char* text_book;     // the text opening book
    const char* binary_book;   // the binary book
    int learn_file;            // which learn file (see learn.cpp)
    bool proof_search;         // the proof search proves forced wins and checks the chosen move
    bool suicide_tables;       // the suicide endgame tables apply
    // no_moves_wins: running out of moves is a win, in one form or the other.
    constexpr bool no_moves_wins() const { return without_moves != NO_MOVES_MATE; }
};

// A wall-clock stamp: whole seconds and milliseconds.
struct Stamp {
    int64_t seconds;
    int millis;
};

// ---------------------------------------------------------------------------
// Variables (defined in position.cpp)
// ---------------------------------------------------------------------------

extern thread_local int board[BOARD_SIZE];        // piece code per square, OFF_BOARD on the frame
extern thread_local int piece_list[PIECE_SLOTS];  // square of each piece number, 0 when the slot is free
extern thread_local int piece_number[BOARD_SIZE]; // piece number standing on each square, 0 for none
extern thread_local int piece_count;              // pieces on the board (not the highest number in use)
extern thread_local int was_promoted[PIECE_SLOTS]; // 1 when that piece number is a promoted pawn
// side_pieces[s]: bit n set while piece number n stands on the board for side s (0 White, 1 Black),
// so that the generator visits a side's pieces in piece-number order without testing the others.
extern thread_local uint64_t side_pieces[2];
extern thread_local uint64_t slider_pieces;       // bit n set while piece number n is a rook, bishop or queen

extern thread_local int white_to_move;                 // 1 White to move, 0 Black
extern thread_local int white_king_sq, black_king_sq;  // king squares, kept by make and unmake
extern thread_local int moved_count[BOARD_SIZE];       // moves from or to each square (castling rights)
extern thread_local int white_castled, black_castled;  // 0 not castled; White 1 short 2 long, Black 3 / 4
extern thread_local int ep_square;                     // square passed over by the last double step, or 0
extern thread_local int fifty;                         // half-moves since the last capture or pawn move

extern thread_local int ply;                                    // next free undo entry; 1 at a search root
extern thread_local UndoRecord undo_stack[UNDO_STACK_SIZE];     // one record per move made

extern thread_local int holdings[2][16];          // pieces in hand by side (0 White) and code
extern thread_local int hand_count[2];            // total pieces in each hand
// assumed_in_hand[s]: bit c set while one of side s's pieces of code c in hand is only assumed (a
// bughouse opponent may be handed anything by his partner); such a piece has no value in hand.
extern thread_local unsigned assumed_in_hand[2];
extern int hand_value[14];           // value of a piece in hand by code, White positive
extern thread_local int white_hand_value, black_hand_value;  // running sums over each hand

extern int piece_value[14];          // value by code for the current variant, White positive
extern thread_local int material;                 // board (and, in the drop variants, hand) material

extern uint32_t zobrist[17][BOARD_SIZE];  // random keys by code and square (or count in hand)
extern thread_local uint32_t hash_key;                 // board key
extern thread_local uint32_t hold_hash;                // pieces-in-hand key
extern thread_local uint32_t hash_history[HASH_HISTORY_SIZE];  // board key before every half-move

extern Move game_moves[MAX_GAME_LENGTH];        // the game's half-moves
extern UndoRecord game_undo[MAX_GAME_LENGTH];   // what each of them saved
extern int game_length;                         // half-moves played
extern thread_local int game_result;   // RESULT_NONE while the game goes on, else how it ended

extern char book_line[256];   // coordinate texts of the game's first moves, no separator
extern int book_line_moves;   // half-moves in book_line; 50 closes it after a set-up

extern thread_local int phase;    // OPENING, MIDDLEGAME or ENDGAME
// The game's variant, written only by set_variant, which also chooses game_rules.
extern int variant;  // CRAZYHOUSE, BUGHOUSE, NORMAL, SUICIDE or LOSERS
extern int giveaway_mode;  // the form of suicide: SUICIDE_PROPER, GIVEAWAY (castling allowed) or ANTICHESS
extern const Rules* game_rules;  // the record of the game's variant
extern int book_learn_count;  // positions counted by book learning this game

// ---------------------------------------------------------------------------
// Constant tables
// ---------------------------------------------------------------------------

inline constexpr int DEFAULT_HAND_VALUE[14] = {0,   100, -100, 210, -210, 0,    0,
                                               250, -250, 450, -450, 230, -230, 0};
// Value tables by code: pawn, knight, king, rook, queen, bishop (black the negatives).
inline constexpr int PIECE_VALUES_NORMAL[14] = {0,   100, -100, 312, -312, 4000, -4000,
                                                500, -500, 900, -900, 325, -325, 0};
inline constexpr int PIECE_VALUES_DROP[14] = {0,   100, -100, 210, -210, 4000, -4000,
                                              250, -250, 450, -450, 230, -230, 0};
inline constexpr int PIECE_VALUES_SUICIDE[14] = {0,   15,  -15, 150, -150, 500, -500,
                                                 150, -150, 50, -50, 0,   0,    0};
inline constexpr int PIECE_VALUES_LOSERS[14] = {0,   80,  -80, 320, -320, 1000, -1000,
                                                350, -350, 400, -400, 270, -270, 0};

// The learn files, one per record below (bughouse shares crazyhouse's).
constexpr int LEARN_STANDARD = 0, LEARN_CRAZYHOUSE = 1, LEARN_SUICIDE = 2, LEARN_LOSERS = 3, LEARN_GIVEAWAY = 4,
              LEARN_ANTICHESS = 5;  // a move index counts no castling there, so not giveaway's file

// The forms of suicide, as giveaway_mode holds them: antichess is giveaway without castling.
constexpr int SUICIDE_PROPER = 0, GIVEAWAY = 1, ANTICHESS = 2;

// The records of the variants, in variant order, then giveaway and antichess.
inline constexpr Rules VARIANT_RULES[] = {
    // variant, giveaway, drops, to hand, captures, royal king, castling, king promotions, without moves,
    // values, text book, binary book, learn file, proof search, suicide tables
    {CRAZYHOUSE, false, true, true, CAPTURES_FREE, true, true, false, NO_MOVES_MATE, PIECE_VALUES_DROP, "zh.opn",
     "zbook.bin", LEARN_CRAZYHOUSE, false, false},
    {BUGHOUSE, false, true, false, CAPTURES_FREE, true, true, false, NO_MOVES_MATE, PIECE_VALUES_DROP, "bug.opn",
     "zbook.bin", LEARN_CRAZYHOUSE, false, false},
    {NORMAL, false, false, false, CAPTURES_FREE, true, true, false, NO_MOVES_MATE, PIECE_VALUES_NORMAL,
     "normal.opn", "nbook.bin", LEARN_STANDARD, false, false},
    {SUICIDE, false, false, false, CAPTURES_GENERATED, false, false, true, NO_MOVES_FEWER_WIN,
     PIECE_VALUES_SUICIDE, "suicide.opn", "sbook.bin", LEARN_SUICIDE, true, true},
    {LOSERS, false, false, false, CAPTURES_LEGAL, true, true, false, NO_MOVES_WIN, PIECE_VALUES_LOSERS,
     "losers.opn", "lbook.bin", LEARN_LOSERS, true, false},
    {SUICIDE, true, false, false, CAPTURES_GENERATED, false, true, true, NO_MOVES_WIN, PIECE_VALUES_SUICIDE,
     "suicide.opn", "sbook.bin", LEARN_GIVEAWAY, true, false},
    {SUICIDE, true, false, false, CAPTURES_GENERATED, false, false, true, NO_MOVES_WIN, PIECE_VALUES_SUICIDE,
     "suicide.opn", "sbook.bin", LEARN_ANTICHESS, true, false},
};
constexpr int GIVEAWAY_RULES = 5, ANTICHESS_RULES = 6;  // the indices of giveaway's and antichess's records

// rules_for: the record of a variant (giveaway: the form of suicide, as giveaway_mode holds it).
constexpr const Rules& rules_for(int which_variant, int giveaway) {
    if (which_variant != SUICIDE || giveaway == SUICIDE_PROPER) return VARIANT_RULES[which_variant];
    return VARIANT_RULES[giveaway == ANTICHESS ? ANTICHESS_RULES : GIVEAWAY_RULES];
}

// Letters by piece code.
inline constexpr char PIECE_LETTERS[] = "fppnnkkrrqqbbe";
inline constexpr char PIECE_LETTERS_UPPER[] = "FPPNNKKRRQQBBE";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// prefetch_line: starts loading the cache line at p. GCC 12 silently drops __builtin_prefetch of
// some table addresses (those indexed by a 128-bit product), so x86 with SSE gets the instruction
// itself.
inline void prefetch_line(const void* p) {
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// A side has two numbers. Its colour is the parity of its codes, 1 White and 0 Black, as the attack
// tests take it; its side index is 0 White and 1 Black, as the hands are indexed.
// modulo_magic, reduce_key: key mod size (size 1 .. 2^32 - 1) by two multiplications instead of a
// division, for the tables that a key indexes: magic = modulo_magic(size) is computed once with the
// table, and reduce_key is the high half of the two products.
inline uint64_t modulo_magic(uint32_t size) { return UINT64_MAX / size + 1; }
inline uint32_t reduce_key(uint32_t key, uint64_t magic, uint32_t size) {
    uint64_t low = magic * key;
#if defined(__SIZEOF_INT128__)
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * size) >> 64);
#else
    // The high word of the 96-bit product low x size, from two 64-bit products (no carry is lost:
    // the sum stays below 2^64).
    uint64_t high = (low >> 32) * size + (((low & 0xffffffffU) * size) >> 32);
    return static_cast<uint32_t>(high >> 32);
#endif
}

constexpr bool is_white(int code) { return code & 1; }
// colour_swap: the same kind of piece in the other colour (1<->2, 3<->4, ...).
constexpr int colour_swap(int code) { return is_white(code) ? code + 1 : code - 1; }
// is_slider: rooks, queens and bishops, whose codes run from W_ROOK to B_BISHOP.
constexpr bool is_slider(int code) { return code >= W_ROOK && code <= B_BISHOP; }

// for_each_piece: visit(code, square) for every piece on the board, in piece-list order. A visit
// that returns a bool ends the walk with false (and for_each_piece then returns false).
template <class Visit>
bool for_each_piece(Visit visit) {
    for (int n = 1, seen = 0; seen < piece_count && n < PIECE_SLOTS; n++) {
        int sq = piece_list[n];
        if (!sq) continue;
        seen++;
        if constexpr (std::is_void_v<decltype(visit(0, 0))>)
            visit(board[sq], sq);
        else if (!visit(board[sq], sq))
            return false;
    }
    return true;
}

// store_key_history: the board key of the position at the current ply, where the repetition test
// looks for it.
inline void store_key_history() { hash_history[game_length + ply - 1] = hash_key; }

// position.cpp
void init_zobrist();
void init_game();
void clear_board();
void rebuild_piece_list();
void count_material();
void compute_hash();
void compute_phase();
void set_variant(int which_variant, int giveaway);
void load_piece_values(int which_variant);
uint32_t compute_hold_hash();
// board_is_ok: the whole position agrees with a recomputation (see position.cpp). Asserted after
// every set-up and, in builds with assertions, after every make and unmake.
bool board_is_ok();
// data_file: the path to read a data file from, the working folder first (see position.cpp); path
// holds size bytes (DATA_PATH_SIZE will do) for a path into the installed data folder.
constexpr int DATA_PATH_SIZE = 1024;
const char* data_file(const char* name, char* path, size_t size);
Stamp get_stamp();
long elapsed_centis(const Stamp& later, const Stamp& earlier);

// fen.cpp
bool set_board_fen(const char* text, Reporter& out, const char** why = nullptr, bool reachable_only = false);
const char* position_problem();
bool set_holdings_text(const char* text, bool lone_group_by_case, Reporter& out);
void print_board(FILE* stream, int white_at_bottom);

// make.cpp
void make_move(const Move* moves, int i);
void unmake_move(const Move* moves, int i);
void take_back_game_move();

// draw.cpp
void start_game_record();
int is_repetition();
void record_game_position();
int is_threefold_repetition();
bool insufficient_material();
int draw_by_rule();
int material_result();
void game_draw_check();

// notation.cpp
int looks_like_move(const char* text);
void move_to_coord(const Move& move, char* text);
int parse_move(const char* text, Move& move);
void move_to_san(const Move& move, char* text);

// What read_san found in a text.
enum SanResult {
    SAN_NOT_SAN,    // the text is not shaped like a move in SAN
    SAN_NO_MOVE,    // shaped like SAN, but no legal move fits it
    SAN_ONE,        // exactly one legal move fits; it is in `move`
    SAN_AMBIGUOUS,  // more than one legal move fits
};

// read_san: the legal move of the side to move that a SAN text names.
// - The text is the whole move, with nothing before or after it but any run of the marks "+", "#",
//   "!" and "?" (and an "e.p." after an en-passant capture). The marks are not checked.
// - Accepted: pawn moves ("e4", "exd5", "ed5", "e8=Q", "e8Q", "exd8=Q"), piece moves with or
//   without "x" and with a from-file, a from-rank or both ("Nf3", "Nxe5", "Nbd7", "R1e2",
//   "Qh4e1"; "-" may stand between from-square and target, "Ng1-f3"), drops ("N@f3", "P@e4"),
//   castling ("O-O", "O-O-O", "0-0", "0-0-0"). An "x" must name a capture; a move that captures
//   may leave it out. A pawn named without a from-file moves straight ahead.
// - Piece letters are upper case; with `lower_case_pieces` also lower case ("nf3", "n@f3",
//   "o-o"), as the engine's own SAN prints them. "b" is then both the bishop and the b-file, and
//   a text that fits a bishop move and a pawn move is ambiguous. Promotion letters may always be
//   of either case; a king is a promotion only where the rules make one (suicide).
// - Legal means as parse_move counts it: in losers a capture is compulsory when one is legal.
// Writes `move` only for SAN_ONE. The position is unchanged on return.
SanResult read_san(const char* text, Move& move, bool lower_case_pieces);

// perft.cpp
extern thread_local uint64_t perft_nodes;
void perft(int depth);
void perft_command(const char* line, int* perft_depth, Reporter& out);

// The per-thread variables that make up the position a search or perft works on.
#define VEKNA_POSITION_VARIABLES(X)                                                                         \
    X(board) X(piece_list) X(piece_number) X(piece_count) X(was_promoted) X(side_pieces) X(slider_pieces) \
    X(white_to_move) X(white_king_sq) X(black_king_sq) X(moved_count) X(white_castled) X(black_castled)    \
    X(ep_square) X(fifty) X(ply) X(undo_stack) X(holdings) X(hand_count) X(assumed_in_hand)                \
    X(white_hand_value) X(black_hand_value) X(material) X(hash_key) X(hold_hash) X(hash_history)          \
    X(game_result) X(phase)

// PositionCopy: a thread's position as a value, so that another thread can take it up (the
// variant, the game record and the tables stay shared).
struct PositionCopy {
#define VEKNA_POSITION_FIELD(v) std::remove_cvref_t<decltype(::v)> v;
    VEKNA_POSITION_VARIABLES(VEKNA_POSITION_FIELD)
#undef VEKNA_POSITION_FIELD
};
// take_position: this thread's position into c; put_position: c becomes this thread's position.
void take_position(PositionCopy& c);
void put_position(const PositionCopy& c);
