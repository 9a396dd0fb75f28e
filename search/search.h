// The move-choosing search: time management, root, alpha-beta, quiescence, ordering, tables, output.
#pragma once

#include <atomic>
#include <cassert>

#include "../board/board.h"
#include "../board/reporter.h"
#include "../eval/eval.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

constexpr int MAX_PLY = 300;             // per-ply arrays and the principal variation
constexpr int SEARCH_PLY_LIMIT = 280;    // no node of the tree lies deeper, whatever "sd" says
static_assert(SEARCH_PLY_LIMIT + 2 < MAX_PLY && MAX_PLY <= UNDO_STACK_SIZE, "a node's child fits every per-ply array");
constexpr int ILLEGAL_SCORE = 50000;     // quiescence: the side to move could take a king
constexpr int NO_SCORE = -1000000;       // root: no move scored yet
constexpr int MATE_THREAT = -999900;     // below it the side to move is being mated (after a null move:
                                         // a threat)
constexpr int ANNOUNCED_MATE = 999600;   // a decision scored above it is a mate told to the server
constexpr int PONDER_BUDGET = 999999;    // time for move while pondering
constexpr int MAX_RESTARTS = 10;         // proof-check restarts of one decision
constexpr int BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3;
constexpr int PROBE_SHALLOW = 0, PROBE_MISS = 4;
constexpr int TT_GENERATION_SHIFT = 4, TT_GENERATIONS = 16;  // the generation's place in the flags
constexpr int POLL_INTERVAL = 8192;      // nodes between two looks at the clock and the input (a power of 2)
constexpr int HELPER_POLL_SHARE = 16;    // a helper thread looks at its stop signal this much more often
static_assert((POLL_INTERVAL & (POLL_INTERVAL - 1)) == 0 && POLL_INTERVAL % HELPER_POLL_SHARE == 0);
constexpr int DEFAULT_HASH_ENTRIES = 300000;  // slots of each hash table without a configuration

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// One slot of a main hash table. flags: bit 0 Black to move, bit 1 threat, bits 2-3 bound kind,
// bits 4-7 the generation (the move decision) that stored it.
// The fields are ordered so that an entry takes 16 bytes and a bucket half a cache line. The move
// is kept as its index in the position's generated list (as in the quiescence table and the learn
// files): a change of the generation order changes play and makes the learn files wrong.
struct TTEntry {
    uint32_t key;
    uint32_t hold;
    int32_t score;
    uint16_t move;
    int8_t depth;
    uint8_t flags;
};
static_assert(sizeof(TTEntry) == 16);

// One slot of the quiescence table. flags: bit 0 Black to move, bits 1-2 bound kind.
struct QTTEntry {
    uint32_t key;
    uint32_t hold;
    int32_t score;
    uint16_t move;
    uint8_t flags;
};
static_assert(sizeof(QTTEntry) == 16);

// TTSlot: an entry as the shared tables keep it, two words that every search thread reads and
// writes without a lock: `data` holds score, move, depth and flags, `check` the two keys xor data.
// A slot torn by two writers decodes to keys that match no position (but by the chance of a key
// collision), so it is taken for a miss; an empty slot (both words 0) is the zeroed entry.
struct TTSlot {
    uint64_t check;
    uint64_t data;
};
static_assert(sizeof(TTSlot) == 16);

// The depth-preferred and the always-replace slot of one index side by side, so that a probe
// reads one cache line (the table is aligned to a line, and two buckets fill one).
struct TTBucket {
    TTSlot depth;
    TTSlot always;
};
static_assert(sizeof(TTBucket) == 32);

// load_word, store_word: one word of a shared slot, read or written whole (relaxed: the check word
// tells a torn slot, so no order between the words is needed).
inline uint64_t load_word(const uint64_t& w) { return std::atomic_ref<const uint64_t>(w).load(std::memory_order_relaxed); }
inline void store_word(uint64_t& w, uint64_t v) { std::atomic_ref<uint64_t>(w).store(v, std::memory_order_relaxed); }

// decode_entry: the entry a main-table slot holds (keys that match nothing when it is torn).
inline TTEntry decode_entry(const TTSlot& slot) {
    uint64_t data = load_word(slot.data), keys = load_word(slot.check) ^ data;
    return TTEntry{static_cast<uint32_t>(keys), static_cast<uint32_t>(keys >> 32), static_cast<int32_t>(data),
                   static_cast<uint16_t>(data >> 32), static_cast<int8_t>(data >> 48), static_cast<uint8_t>(data >> 56)};
}
// encode_entry: writes an entry into a main-table slot.
inline void encode_entry(TTSlot& slot, const TTEntry& e) {
    uint64_t data = static_cast<uint32_t>(e.score) | uint64_t{e.move} << 32 |
                    uint64_t{static_cast<uint8_t>(e.depth)} << 48 | uint64_t{e.flags} << 56;
    store_word(slot.data, data);
    store_word(slot.check, (e.key | uint64_t{e.hold} << 32) ^ data);
}
// decode_qentry, encode_qentry: the same for a quiescence slot.
inline QTTEntry decode_qentry(const TTSlot& slot) {
    uint64_t data = load_word(slot.data), keys = load_word(slot.check) ^ data;
    return QTTEntry{static_cast<uint32_t>(keys), static_cast<uint32_t>(keys >> 32), static_cast<int32_t>(data),
                    static_cast<uint16_t>(data >> 32), static_cast<uint8_t>(data >> 48)};
}
inline void encode_qentry(TTSlot& slot, const QTTEntry& e) {
    uint64_t data = static_cast<uint32_t>(e.score) | uint64_t{e.move} << 32 | uint64_t{e.flags} << 48;
    store_word(slot.data, data);
    store_word(slot.check, (e.key | uint64_t{e.hold} << 32) ^ data);
}

// The modes a search runs in and its view of the input: the front end fills them in, the search
// only reads them.
struct SearchMode {
    int xboard;              // an interface drives the engine: lines for the chess server, and
                             // whole-game budgets that watch the opponent's clock
    int pondering;           // the search runs on the opponent's time or in analysis
    int analyzing;           // analysis: no book move or proof verdict ends the search
    int show_thinking;       // thinking lines ("post")
    int fast;                // the bughouse partner asked for fast moves
    int (*input_waiting)();  // 1 when waiting input must end the search; null: no input is looked at
    int interface_judges;    // the interface ends the game (UCI): a draw by the rules still gets a move
};

// Where a decision's move came from.
enum DecisionSource {
    FROM_NOTHING,    // no move: none is legal, the game is over, or input ended the decision
    FROM_ONLY_MOVE,  // the one legal move
    FROM_BOOK,       // a text or binary book
    FROM_PROOF,      // the proof search's forced win or forced reply
    FROM_SEARCH,     // the alpha-beta search
};

// What think decided.
struct Decision {
    Move move;              // the empty move when there is none
    int score;              // for the engine, when searched
    int depth;              // of the last adopted iteration
    uint32_t nodes;         // of the last alpha-beta search
    long millis;            // of the whole decision
    double search_seconds;  // of the alpha-beta search that counted `nodes` (0: none), for NPS
    DecisionSource source;
    bool forced;            // the proof search found a forced win or a forced reply
    // searched: the move came from a search (the proof search's or the alpha-beta search's).
    bool searched() const { return source == FROM_PROOF || source == FROM_SEARCH; }
};

// SearchState: what one search owns: its reporter, its clock, the root's status and results,
// the tree's per-ply arrays, the variation, the killers and the history, and its counters. The
// front end owns the game's; another search (a test beside the game, a thread) has its own. It is
// large (the triangular variation): give it static or heap storage.
struct SearchState {
    Reporter* out;                  // where the running decision reports
    // The clock of the decision.
    Stamp search_start;             // wall clock at the start of the pass
    int time_for_move;              // budget of the current move
    int time_margin;                // kept back from the budget so that the move arrives in time
    int time_extended;              // the budget was extended once during this move
    int time_scaled;                // the move's stability scales the budget (a timed move of a game)
    double time_scale;              // that scale of the budget (1 where the budget holds as it is)
    int time_hard;                  // the search stops here, however its iteration goes
    int abort_search;               // the search must stop: time is up or input waits
    // Root status, as the analysis line shows it.
    int iteration_depth, root_moves_left, root_moves_total;
    char root_move_text[16];
    // Results of the root search and of the decision.
    int root_best_score;            // NO_SCORE until a root move was scored
    int root_best_index;            // list index of that move, -1 for none
    int root_incomplete;            // the pass ended before its first move had a score
    int root_fail_low;              // the iteration failed low and nothing beat alpha yet
    uint32_t root_node_counts[MOVE_LIST_SIZE];  // nodes below each root move, last pass
    int completed_depth;            // depth of the last adopted iteration
    int root_refuted[MOVE_LIST_SIZE];  // by root list index: 1 when the proof search found the move lost
    int all_moves_lose;             // every legal root move loses by force
    char pv_text[256];              // the principal variation as text, for the whisper
    // Tree state by ply.
    int follow_pv;                  // the node lies on the previous variation
    int in_check_at[MAX_PLY + 2];   // the side to move at that ply is in check
    Move current_path[MAX_PLY + 2]; // the move that led to that ply
    Move pv[MAX_PLY][MAX_PLY];      // triangular principal variation
    int pv_length[MAX_PLY + 1];
    Move killer1[MAX_PLY + 2], killer2[MAX_PLY + 2], killer3[MAX_PLY + 2];
    int killer1_count[MAX_PLY + 2], killer2_count[MAX_PLY + 2], killer3_count[MAX_PLY + 2];
    int history[BOARD_SIZE][BOARD_SIZE];  // quiet-move credit by from square (the piece code for a
                                          // drop) and target, within +-HISTORY_MAX
    Move counter_move[BOARD_SIZE][BOARD_SIZE];  // the quiet move that refuted a move, by its from (or
                                                // dropped piece) and target
    // Statistics of the last pass.
    uint32_t nodes, qnodes;
    uint32_t null_tries, null_cuts, threat_extensions;
    uint32_t check_extensions, recapture_extensions, razor_drop_count, razor_material_count;
    uint32_t first_move_cutoffs, all_cutoffs;
    int deepest_ply;             // the deepest ply that a node of this search stood at
    // The parallel search. A helper thread's state has the pool's stop signal and publishes its
    // counters at every look at the clock; the main search's state has no signal and sums what
    // its helpers published into helper_nodes and helper_qnodes.
    const std::atomic<bool>* stop_signal;     // helper: set when the decision's search ends
    std::atomic<uint32_t>* published_nodes;   // helper: its nodes and quiescence nodes so far
    std::atomic<uint32_t>* published_qnodes;
    uint32_t helper_nodes, helper_qnodes;     // main: the helpers' counts of this pass
    int helper_index;                         // 0 for the main search, 1 and up for the helpers
    Move adopted_line[MAX_PLY];               // helper: the variation of its last adopted iteration
    int adopted_length;                       // its pv_length
    bool reached_end;                         // helper: it completed the last depth or found a mate
    uint32_t poll_mask = POLL_INTERVAL - 1;   // time_is_up looks when the nodes have none of these bits
    // total_nodes, total_qnodes: the pass's counts over every thread of the search.
    uint32_t total_nodes() const { return nodes + helper_nodes; }
    uint32_t total_qnodes() const { return qnodes + helper_qnodes; }
};

constexpr int HISTORY_MAX = 8192;
// history_from: the first index of a move in history and counter_move.
inline int history_from(const Move& m) { return m.from != 0 ? m.from : m.promoted; }

// update_pv: the line at ply p becomes m followed by the line found at ply p + 1.
inline void update_pv(SearchState& s, int p, const Move& m) {
    assert(p >= 1 && p + 1 < MAX_PLY && s.pv_length[p + 1] <= MAX_PLY);
    s.pv[p][p] = m;
    for (int j = p + 1; j < s.pv_length[p + 1]; j++) s.pv[p][j] = s.pv[p + 1][j];
    s.pv_length[p] = s.pv_length[p + 1];
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

// Clock values are 64-bit (also where a long is not) and kept within MAX_CLOCK centiseconds (over
// 115 days) either way, so that no sum or product of the clock arithmetic can overflow.
constexpr int64_t MAX_CLOCK = 1000000000;
constexpr int64_t clamp_clock(int64_t centis) { return centis > MAX_CLOCK ? MAX_CLOCK : centis < -MAX_CLOCK ? -MAX_CLOCK : centis; }

extern SearchMode search_mode;

// Time control (centiseconds unless noted), set by the clock commands.
extern int64_t time_left, opp_time;
extern int64_t moves_per_tc, tc_minutes, tc_seconds, tc_increment_cs;  // increment in centiseconds
extern int64_t fixed_time;   // "st", 0 = off
extern int max_depth;     // "sd"
extern int my_rating, opp_rating;
extern int64_t time_bank;  // saved time of conventional controls, within MAX_CLOCK

// Search switches the configuration may change.
extern int razoring, razor_drops, drop_pruning, recapture_extension, single_reply_flag;
extern int hash_entries;  // slots of each of the three hash tables

// The hash tables' own counters since the last decision began.
extern thread_local uint32_t tt_stores, tt_probes, tt_hits;

// HashTables: the three hash tables of one search: the two main tables share their buckets, and
// the quiescence table has as many slots. The game's are made by allocate_hash_tables and shared
// by every thread of its search; a search beside the game (a test on a thread of its own) may
// have its own, so that nothing it stores reaches the game's.
struct HashTables {
    TTBucket* buckets = nullptr;
    TTSlot* quiet = nullptr;
    uint32_t entries = 0;
    uint64_t magic = 0;  // modulo_magic(entries)
    uint8_t generation = 0;  // of the decision that stores into them now, below TT_GENERATIONS
};

// The tables that the searches of this thread probe and store into (the game's on the thread that
// made them; a helper thread takes its main search's).
extern thread_local TTBucket* tt_buckets;
extern thread_local TTSlot* qtt_table;
extern thread_local uint32_t tt_entries;
extern thread_local uint8_t tt_generation;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// think.cpp
// think: chooses the engine's move for the current position (the empty move when none).
Decision think(SearchState& s, Reporter& out);
int allocate_time();
double stability_time_scale(int stable_iterations, int score_drop);
int hard_time_limit(int budget, int64_t clock);
int64_t sparable_clock();
// helper_search: a helper thread's part of a decision (see threads.cpp); its last adopted move and
// score go into chosen and score.
void helper_search(SearchState& h, Move& chosen, int& score);
// search_ply_cap: the deepest ply of the tree, "sd" bounded by the per-ply arrays.
inline int search_ply_cap() { return max_depth < SEARCH_PLY_LIMIT ? max_depth : SEARCH_PLY_LIMIT; }

// root.cpp
void search_root(SearchState& s, int alpha, int beta, int depth, Move* result);
int no_move_result();

// input_is_waiting: 1 when waiting input must end the search.
inline int input_is_waiting() { return search_mode.input_waiting && search_mode.input_waiting(); }

// search.cpp
int search(SearchState& s, int alpha, int beta, int depth);
int poll_clock_and_input(SearchState& s);
// time_is_up: the clock and input check of every POLL_INTERVAL nodes; 1 when the search must stop
// (abort_search is then set).
// A helper thread looks at its stop signal every POLL_INTERVAL / HELPER_POLL_SHARE nodes, so that
// it ends soon after the main search.
inline int time_is_up(SearchState& s) { return (s.nodes & s.poll_mask) != 0 ? 0 : poll_clock_and_input(s); }
void update_killers(SearchState& s, const Move& move, int at_ply);
void add_history(SearchState& s, const Move& move, int depth);

// qsearch.cpp
int qsearch(SearchState& s, int alpha, int beta, int qdepth);

// order.cpp
constexpr int UNSCORED_WORDS = MOVE_LIST_SIZE / 64;  // words of a set of list indices
void order_moves(SearchState& s, const Move* list, int* scores, int* ex, int count, int hash_index,
                 uint64_t* unscored = nullptr);
int see(int side, int target, int from);
int pick_move(int* scores, int count);

// MovePicker: hands out the moves of a list that order_moves scored, with its set of unscored
// captures, in the order of repeated pick_move calls on the full scores (highest score first,
// lowest index on ties). The first picks select; a node that goes on past them sorts what is left
// once, since most nodes end at their first or second move. peek tells the move after the current
// one early, so that its child's table slots can start loading. The exchanges still unscored are
// worked out on the way, so the position must be the node's whenever a move is asked for.
class MovePicker {
public:
    MovePicker(const Move* list, int* scores, int* ex, int count)
        : list_(list), scores_(scores), ex_(ex), count_(count) {}
    uint64_t* unscored() { return unscored_; }
    int next() {
        int i = peek();
        pending_ = UNKNOWN;
        return i;
    }
    int peek() {
        if (pending_ == UNKNOWN) pending_ = take();
        return pending_;
    }

private:
    static constexpr int SELECTED_PICKS = 2, UNKNOWN = -2;
    int take() {
        if (picks_ < SELECTED_PICKS) {
            picks_++;
            return pick();
        }
        if (sorted_ < 0) {
            score_all();
            sort_rest();
        }
        return at_ < sorted_ ? order_[at_++] : -1;
    }
    int pick();
    void score_all();
    void sort_rest();
    const Move* list_;
    int* scores_;
    int* ex_;
    int count_;
    uint64_t unscored_[UNSCORED_WORDS] = {};
    int picks_ = 0, sorted_ = -1, at_ = 0, pending_ = UNKNOWN;
    int order_[MOVE_LIST_SIZE];
};

// tt.cpp
extern thread_local uint64_t tt_modulo_magic;  // modulo_magic(tt_entries), set with the tables
// tt_slot_of: key mod tt_entries.
inline uint32_t tt_slot_of(uint32_t key) { return reduce_key(key, tt_modulo_magic, tt_entries); }
// tt_index: the slot of the current position in every table.
inline uint32_t tt_index() { return tt_slot_of(hash_key); }
// tt_depth_entry, tt_always_entry: what the two main-table slots of index i hold.
inline TTEntry tt_depth_entry(uint32_t i) { return decode_entry(tt_buckets[i].depth); }
inline TTEntry tt_always_entry(uint32_t i) { return decode_entry(tt_buckets[i].always); }
// key_after: the board key after m, near enough to start loading its slot (castling and en
// passant are not looked at: a wrong guess only loads a line for nothing).
inline uint32_t key_after(const Move& m) {
    if (m.from == 0) return hash_key ^ zobrist[m.promoted][m.target];
    int piece = board[m.from];
    uint32_t key = hash_key ^ zobrist[piece][m.from] ^ zobrist[m.promoted ? m.promoted : piece][m.target];
    return m.captured != EMPTY ? key ^ zobrist[m.captured][m.target] : key;
}
// tt_prefetch, qtt_prefetch: start loading the slot of the position with board key `key`.
inline void tt_prefetch(uint32_t key) { prefetch_line(&tt_buckets[tt_slot_of(key)]); }
inline void qtt_prefetch(uint32_t key) { prefetch_line(&qtt_table[tt_slot_of(key)]); }
// prefetch_child: starts loading the slots that a child with board key `key` probes first: its
// main-table bucket, or its quiescence slot when it stands at the horizon (`depth`, the parent's,
// is 1 or less), and its evaluation-cache entry.
inline void prefetch_child(uint32_t key, int depth) {
    if (depth > 1)
        tt_prefetch(key);
    else
        qtt_prefetch(key);
    ecache_prefetch(key);
}
int tt_probe(int* score, int alpha, int beta, int* move, int* threat, int* null_ok, int depth);
void tt_store(int score, int alpha, int beta, int move, int threat, int depth);
void tt_store_decided(bool mover_wins, int draft);
void tt_place(uint32_t key, uint32_t hold, int black_to_move, int depth, int move, int kind, int score);
int qtt_probe(int* score, int* move);
void qtt_store(int score, int alpha, int beta, int move);
void load_learned_positions();
void set_hash_modulus(int entries);
bool allocate_hash_tables(Reporter& out);
void clear_hash_tables();
void tt_new_generation();
void clear_quiescence_table();
int tt_hashfull();
void free_hash_tables();
HashTables make_hash_tables(int entries);
void release_hash_tables(HashTables& t);
HashTables hash_tables_in_use();
void use_hash_tables(const HashTables& t);

// threads.cpp
constexpr int MAX_SEARCH_THREADS = 64;  // threads of one search, the main one included
extern int search_threads;              // threads a decision searches with ("cores", the configuration)
// HelperTeam: the helper threads of one pass of the alpha-beta search, each on its own copy of
// the root position with its own search state, sharing the hash tables and the evaluation cache.
// They start with the pass and are stopped and joined when it ends: none outlives it.
class HelperTeam {
public:
    // HelperTeam: starts search_threads - 1 helpers (none for one thread, or when not `wanted`).
    HelperTeam(SearchState& main, bool wanted);
    ~HelperTeam();                           // stops and joins them; their counts go into main's
    HelperTeam(const HelperTeam&) = delete;
    HelperTeam& operator=(const HelperTeam&) = delete;
    // finish: stops and joins the helpers; then, when one of them completed a deeper iteration
    // than the main search, its move, score and depth become the main search's (true).
    bool finish(Move& chosen, int& score);
private:
    SearchState& main_;
    int last_started_ = 0;  // helpers of the pass, once they are joined
    void stop();
};
void collect_helper_counts(SearchState& main);  // the running helpers' published counts into main's
bool helper_reached_the_end();  // a helper completed the search's last depth: the main search may stop

// thinking.cpp
void print_thinking(SearchState& s, int score);
void print_new_best(SearchState& s, int score, const Move* move);
void print_fail_low(SearchState& s, int score, const Move* move);
void print_fail_high(SearchState& s, int score, const Move* move);
void build_pv_text(SearchState& s, char* text);
void append_hash_line(int count, char* text);
