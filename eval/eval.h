// Static evaluation of every variant, and the evaluation cache.
#pragma once

#include <atomic>
#include <cstdlib>
#include <initializer_list>

#include "../board/board.h"
#include "weights.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

constexpr int DEFAULT_ECACHE_SIZE = 200000;  // entries without a configuration file
constexpr int ZH_TROPISM_KINDS = 5;          // pawn, knight, bishop, rook, queen
constexpr int ZH_PAWN = 0, ZH_KNIGHT = 1, ZH_BISHOP = 2, ZH_ROOK = 3, ZH_QUEEN = 4;

// Squares the evaluations look at besides the corners and home squares of board.h.
constexpr int D2 = square_of(3, 1), E2 = square_of(4, 1), F2 = square_of(5, 1), G2 = square_of(6, 1);
constexpr int E3 = square_of(4, 2), F3 = square_of(5, 2), H3 = square_of(7, 2), E4 = square_of(4, 3);

// FLIP: the square seen from the other side of the board (same file, rank 9 - r).
inline constexpr auto FLIP = [] {
    struct { int v[BOARD_SIZE]; } t{};
    for (int sq = 0; sq < BOARD_SIZE; sq++) t.v[sq] = (11 - sq / 12) * 12 + sq % 12;
    return t;
}();
static_assert(FLIP.v[A1] == A8 && FLIP.v[E8] == E1);

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// One remembered evaluation: both keys of the position, each xor the score, and its White-relative
// score. Every search thread reads and writes the cache without a lock, a word at a time: an entry
// torn by two writers decodes to keys that match no position (but by the chance of a collision).
// An empty entry (all words 0) is the position of keys 0 scored 0.
struct ECacheEntry {
    uint32_t hash_key, hold_hash;
    int32_t score;
};
static_assert(sizeof(ECacheEntry) == 12);

// EvalTrace: where an evaluation that is traced (for the tuner) reports each weight it reads,
// with the factor that the weight enters the White-relative score by.
struct EvalTrace {
    void (*add)(void* context, const int* weight, double factor);
    void* context;
};

// The pawn files of one evaluation, by side (0 White) and file (a..h are 1..8; 0 and 9 stay
// empty). rear is the rank of the side's pawn furthest from promotion, counted from that side
// (1 its own back rank), 7 when the file holds none.
struct PawnFiles {
    uint8_t count[2][10];
    uint8_t rear[2][10];
};

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

// The game as the evaluation sees it: the side the engine plays, the value of white_to_move for
// which it moves (the losers evaluation caps the engine's own big leads).
extern int computer_side;

// Evaluation switches and tables the configuration may change.
extern int zh_hand_scaling;              // attack terms shrink when their side has little in hand
extern int zh_king_patterns;             // the crazyhouse king-shield and attack patterns
extern int zh_king_safety;               // the crazyhouse king-safety table
// ZH_TROPISM and ZH_KING_SAFETY: weights.h.

// EvalCache: an evaluation cache. The game's is made by allocate_eval_cache and shared by every
// thread of its search; a search beside the game may have its own.
struct EvalCache {
    ECacheEntry* entries = nullptr;
    uint32_t size = 0;
    uint64_t magic = 0;  // modulo_magic(size)
};

// The evaluation cache of this thread's searches (the game's on the thread that made it; a helper
// thread takes its main search's), and its statistics.
extern thread_local ECacheEntry* ecache;          // ecache_slots entries, or none before allocation
extern thread_local uint32_t ecache_slots;
extern thread_local uint64_t ecache_modulo_magic; // modulo_magic(ecache_slots), set with the table
extern int ecache_size;                           // entries of the game's cache, as configured
extern thread_local uint32_t ecache_probes, ecache_hits;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// evaluate: the static score of the position from the side to move's view.
int evaluate();

// evaluate.cpp: normal chess by phase; a tuner that changes PAWN_PST says so.
int eval_opening();
void pawn_weights_changed();
int eval_middlegame();
int eval_endgame();

// crazyhouse.cpp, suicide.cpp, losers.cpp
void build_tropism_tables();
int eval_crazyhouse();
int crazyhouse_traced(EvalTrace& trace);
int eval_suicide();
int pawn_exposure(int square);
int eval_losers();

// ecache.cpp
void* zeroed_table(size_t bytes);
bool allocate_eval_cache(int entries, Reporter& out);
void clear_eval_cache();
void free_eval_cache();
EvalCache make_eval_cache(int entries);
void release_eval_cache(EvalCache& c);
EvalCache eval_cache_in_use();
void use_eval_cache(const EvalCache& c);

// Some evaluations depend on the side to move (the race of a passed pawn, the hand scaling of
// the drop variants), and the keys do not hold it: the hold key of an entry carries it.
constexpr uint32_t BLACK_TO_MOVE_KEY = 0x9e3779b9U;

// ecache_slot: key mod ecache_slots.
inline uint32_t ecache_slot(uint32_t key) { return reduce_key(key, ecache_modulo_magic, ecache_slots); }

// ecache_prefetch: starts loading the entry of the position with board key `key`.
inline void ecache_prefetch(uint32_t key) {
    if (ecache) prefetch_line(&ecache[ecache_slot(key)]);
}

// ecache_entry_hold_key: the hold key as the entries of the current position keep it. The side
// to move changes at every ply, so the key is masked in rather than chosen by a branch.
inline uint32_t ecache_entry_hold_key() {
    return hold_hash ^ (BLACK_TO_MOVE_KEY & (static_cast<uint32_t>(white_to_move != 0) - 1));
}

// ecache_probe: 1 and the White-relative score when the position is in the cache, else 0.
inline int ecache_probe(int& score) {
    ecache_probes++;
    if (!ecache) return 0;
    const ECacheEntry& entry = ecache[ecache_slot(hash_key)];
    auto word = [](const uint32_t& w) { return std::atomic_ref<const uint32_t>(w).load(std::memory_order_relaxed); };
    uint32_t s = word(reinterpret_cast<const uint32_t&>(entry.score));
    if ((word(entry.hash_key) ^ s) != hash_key || (word(entry.hold_hash) ^ s) != ecache_entry_hold_key()) return 0;
    ecache_hits++;
    score = static_cast<int32_t>(s);
    return 1;
}

// ecache_store: remembers the position's White-relative score, replacing the slot's occupant.
inline void ecache_store(int score) {
    if (!ecache) return;
    ECacheEntry& entry = ecache[ecache_slot(hash_key)];
    auto put = [](uint32_t& w, uint32_t v) { std::atomic_ref<uint32_t>(w).store(v, std::memory_order_relaxed); };
    uint32_t s = static_cast<uint32_t>(score);
    put(reinterpret_cast<uint32_t&>(entry.score), s);
    put(entry.hash_key, hash_key ^ s);
    put(entry.hold_hash, ecache_entry_hold_key() ^ s);
}

// ---------------------------------------------------------------------------
// Helpers shared by the evaluations of this folder
// ---------------------------------------------------------------------------

// relative_rank: the rank 1..8 of a square counted from the given side (0 White).
inline int relative_rank(int side, int square) {
    return side ? 9 - RANK_OF.v[square] : RANK_OF.v[square];
}

// KING_DISTANCE: king steps between two squares, by first square x 144 + second square; 8,
// further than any two squares of the board, when either is off the board (a missing king).
constexpr int FAR_AWAY = 8;
inline constexpr auto KING_DISTANCE = [] {
    struct { uint8_t v[BOARD_SIZE * BOARD_SIZE]; } t{};
    for (int a = 0; a < BOARD_SIZE; a++)
        for (int b = 0; b < BOARD_SIZE; b++) {
            int files = FILE_OF.v[a] - FILE_OF.v[b], ranks = RANK_OF.v[a] - RANK_OF.v[b];
            files = files < 0 ? -files : files;
            ranks = ranks < 0 ? -ranks : ranks;
            int steps = files > ranks ? files : ranks;
            bool on_board = FILE_OF.v[a] && FILE_OF.v[b];
            t.v[a * BOARD_SIZE + b] = static_cast<uint8_t>(on_board ? steps : FAR_AWAY);
        }
    return t;
}();

// king_distance: the number of king steps between two squares (FAR_AWAY off the board). The
// distance is symmetric; callers give the square that stays the same over many calls (a king)
// first, so that its row of the table stays in the cache.
inline int king_distance(int a, int b) { return KING_DISTANCE.v[a * BOARD_SIZE + b]; }

// sign_for_mover: a White-relative score as the side to move sees it.
inline int sign_for_mover(int score) { return white_to_move ? score : -score; }

// cached: the White-relative score that `score_position` computes, looked up in the evaluation
// cache first and stored there after, as the side to move sees it.
template <class Score>
int cached(Score score_position) {
    int score = 0;
    if (ecache_probe(score)) return sign_for_mover(score);
    score = score_position();
    ecache_store(score);
    return sign_for_mover(score);
}

// scan_pawns: fills the pawn files from the piece list.
inline void scan_pawns(PawnFiles& pawns) {
    for (int side = 0; side < 2; side++)
        for (int file = 0; file < 10; file++) {
            pawns.count[side][file] = 0;
            pawns.rear[side][file] = 7;
        }
    for_each_piece([&pawns](int code, int sq) {
        if (code != W_PAWN && code != B_PAWN) return;
        int side = code == B_PAWN;
        int file = FILE_OF.v[sq], rank = relative_rank(side, sq);
        pawns.count[side][file]++;
        if (rank < pawns.rear[side][file]) pawns.rear[side][file] = rank;
    });
}

// ray_mobility: EMPTY squares along the four rays of a piece, each walked to the first
// square that is not EMPTY.
inline int ray_mobility(int square, const int (&steps)[4]) {
    int count = 0;
    for (int step : steps)
        for (int to = square + step; board[to] == EMPTY; to += step) count++;
    return count;
}

// step_mobility: EMPTY squares among eight single steps (king steps or knight jumps).
inline int step_mobility(int square, const int (&steps)[8]) {
    int count = 0;
    for (int step : steps) count += board[square + step] == EMPTY;
    return count;
}


// WEIGHT_INDEX: the entry of a weights table (64 squares, rank 8 first, as White sees the board,
// see weights.h) for each mailbox square.
inline constexpr auto WEIGHT_INDEX = [] {
    struct { uint8_t v[BOARD_SIZE]; } t{};
    for (int sq = 0; sq < BOARD_SIZE; sq++)
        if (FILE_OF.v[sq]) t.v[sq] = static_cast<uint8_t>((8 - RANK_OF.v[sq]) * 8 + FILE_OF.v[sq] - 1);
    return t;
}();

// PawnShape: where a pawn stands, counted from its own side, and what its neighbours make of it.
// Weak: no own pawn beside or behind it; isolated: weak with both neighbour files empty of own
// pawns; half-open: no enemy pawn on its file; passed: half-open and no enemy pawn ahead of it
// on the neighbour files.
struct PawnShape {
    int file, rank;
    bool weak, isolated, half_open, passed;
};

template <int S>
inline PawnShape pawn_shape(const PawnFiles& pf, int sq) {
    const uint8_t* own = pf.count[S];
    const uint8_t* own_rear = pf.rear[S];
    const uint8_t* enemy_rear = pf.rear[1 - S];  // 9 - rear: the rear enemy pawn in our ranks
    PawnShape p;
    p.file = FILE_OF.v[sq];
    p.rank = relative_rank(S, sq);
    int f = p.file, r = p.rank;
    p.weak = r < own_rear[f - 1] && r < own_rear[f + 1];
    p.isolated = p.weak && !own[f - 1] && !own[f + 1];
    p.half_open = !pf.count[1 - S][f];
    p.passed = p.half_open && 9 - enemy_rear[f - 1] <= r && 9 - enemy_rear[f + 1] <= r;
    return p;
}
