// The hash tables: a depth-preferred and an always-replace main table, and the quiescence table.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../book/book.h"
#include "../eval/eval.h"
#include "search.h"

thread_local TTBucket* tt_buckets;  // per slot: the depth-preferred entry (kept while it is deep
                                   // for its age) and the always-replace entry
thread_local TTSlot* qtt_table;     // quiescence results, no depth; never cleared
thread_local uint32_t tt_entries;   // slots of each table
thread_local uint64_t tt_modulo_magic;  // turns key mod tt_entries into two multiplications
thread_local uint8_t tt_generation;     // stamped into every main-table store of this decision

namespace {

constexpr int BYTES_PER_ENTRY = 20;  // what the allocation messages count per slot
// An entry of an earlier decision counts as this many plies shallower per decision of age when a
// store chooses between it and the depth slot, so that old deep results give way to the tree of
// the present search.
constexpr int AGE_PLIES = 8;

// side_bit: 1 when Black is to move, as the flags keep it.
inline int side_bit() { return white_to_move ? 0 : 1; }

inline bool matches(const TTEntry& e) {
    return e.key == hash_key && e.hold == hold_hash && (e.flags & 1) == side_bit();
}

// bound_kind: upper when the score does not exceed alpha, lower when it reaches beta, else exact.
// The tests run in this order, so alpha > beta always gives an upper bound.
inline int bound_kind(int score, int alpha, int beta) {
    if (score <= alpha) return BOUND_UPPER;
    if (score >= beta) return BOUND_LOWER;
    return BOUND_EXACT;
}

// generation_flags: the current generation as the flags keep it.
inline int generation_flags() { return tt_generation << TT_GENERATION_SHIFT; }

// age_of: how many decisions ago the entry was stored (counted modulo TT_GENERATIONS).
inline int age_of(const TTEntry& e) { return (tt_generation - (e.flags >> TT_GENERATION_SHIFT)) & (TT_GENERATIONS - 1); }

}  // namespace

// tt_probe: the kind of the matching entry (PROBE_MISS when none, PROBE_SHALLOW when it is too
// shallow), with its move index and threat bit; the score, counted from this node, for a bound.
int tt_probe(int* score, int, int beta, int* move, int* threat, int* null_ok, int depth) {
    // 1. Look at the depth table first, then the always table.
    *null_ok = 1;
    tt_probes++;
    const TTBucket& b = tt_buckets[tt_index()];
    TTEntry found = decode_entry(b.depth);
    if (!matches(found)) {
        found = decode_entry(b.always);
        if (!matches(found)) return PROBE_MISS;
    }
    const TTEntry* e = &found;
    tt_hits++;
    // 2. An upper bound that is deep enough says a null move would fail low.
    int d = e->depth, kind = (e->flags >> 2) & 3, threat_bit = (e->flags >> 1) & 1;
    if (kind == BOUND_UPPER && d >= depth - 3 && beta > e->score) *null_ok = 0;
    // 3. A threat entry needs one ply more to answer.
    *move = e->move;
    *threat = threat_bit;
    if (d < depth + threat_bit) return PROBE_SHALLOW;
    int s = e->score;
    if (s > MATE_BOUND)
        s -= ply;
    else if (s < -MATE_BOUND)
        s += ply;
    *score = s;
    return kind;
}

// tt_store: writes the node's result into the depth table or the always table.
void tt_store(int score, int alpha, int beta, int move, int threat, int depth) {
    assert(move >= -1 && move < MOVE_LIST_SIZE);
    // 1. Bound kind and the score as the entry keeps it.
    tt_stores++;
    TTBucket& b = tt_buckets[tt_index()];
    int kind = bound_kind(score, alpha, beta);
    if (kind == BOUND_UPPER) {
        if (score < -MATE_BOUND) score = -MATE_BOUND;
    } else if (kind == BOUND_LOWER) {
        if (score > MATE_BOUND) score = MATE_BOUND;
    } else if (score > MATE_BOUND) {
        score += ply;
    } else if (score < -MATE_BOUND) {
        score -= ply;
    }
    // 2. Choose the table: deeper results and better kinds go to the depth table. A slot holds
    //    depths up to INT8_MAX; deeper ones (with "sd" above it) are kept as that.
    //    An entry of an earlier decision weighs AGE_PLIES less per decision of age.
    if (depth > INT8_MAX) depth = INT8_MAX;
    const TTEntry old = decode_entry(b.depth);
    int old_worth = old.depth - AGE_PLIES * age_of(old);
    bool to_depth;
    if (old_worth < depth)
        to_depth = true;
    else if (old_worth > depth)
        to_depth = false;
    else
        to_depth = kind == BOUND_EXACT || (((old.flags >> 2) & 3) == BOUND_UPPER && kind != BOUND_UPPER);
    if (search_mode.pondering) to_depth = false;
    // 3. Overwrite the slot.
    encode_entry(to_depth ? b.depth : b.always,
                 TTEntry{hash_key, hold_hash, score, static_cast<uint16_t>(move), static_cast<int8_t>(depth),
                         static_cast<uint8_t>(side_bit() + 2 * (threat & 1) + 4 * kind + generation_flags())});
}

// tt_store_decided: a position the proof search decided, from its side to move's point of view
// and at `draft`, so that the alpha-beta search takes it as it stands: a win as a lower bound of
// MATE_BOUND, a loss as an upper bound of -MATE_BOUND.
void tt_store_decided(bool mover_wins, int draft) {
    if (mover_wins)
        tt_store(MATE_BOUND, -MATE, -MATE, -1, 0, draft);
    else
        tt_store(-MATE_BOUND, MATE, -MATE, -1, 0, draft);
}

// qtt_probe: the kind of the matching quiescence entry with its score and move, or PROBE_MISS.
int qtt_probe(int* score, int* move) {
    tt_probes++;
    const QTTEntry e = decode_qentry(qtt_table[tt_index()]);
    if (e.key != hash_key || e.hold != hold_hash || (e.flags & 1) != side_bit()) return PROBE_MISS;
    tt_hits++;
    *score = e.score;
    *move = e.move;
    return (e.flags >> 1) & 3;
}

// qtt_store: overwrites the quiescence slot of the current position.
void qtt_store(int score, int alpha, int beta, int move) {
    tt_stores++;
    encode_qentry(qtt_table[tt_index()], QTTEntry{hash_key, hold_hash, score, static_cast<uint16_t>(move),
                                                  static_cast<uint8_t>(side_bit() + 2 * bound_kind(score, alpha, beta))});
}

// tt_place: overwrites the always-replace slot of a position given by its keys and side to move
// (1 for Black), as the learned positions arrive.
void tt_place(uint32_t key, uint32_t hold, int black_to_move, int depth, int move, int kind, int score) {
    encode_entry(tt_buckets[tt_slot_of(key)].always,
                 TTEntry{key, hold, score, static_cast<uint16_t>(move), static_cast<int8_t>(depth),
                         static_cast<uint8_t>((black_to_move ? 1 : 0) + 4 * kind + generation_flags())});
}

// load_learned_positions: every readable record of the game's learn file goes into the
// always-replace table, as an exact score where the proof search has no say. Where it has (suicide
// and losers) a score is only an upper bound, except a forced win for the side to move (the position
// after a root move that the proof search refuted), which is a lower bound, so that the move stays
// refuted.
void load_learned_positions() {
    if (!tt_buckets) return;
    for_each_learned_position([](const LearnRecord& r) {
        bool bounded = game_rules->proof_search;
        int kind = !bounded ? BOUND_EXACT : r.score >= MATE_BOUND ? BOUND_LOWER : BOUND_UPPER;
        tt_place(r.key, r.hold, r.black_to_move, r.depth, r.best == LEARN_NO_MOVE ? NO_MOVE : r.best, kind, r.score);
    });
}

// set_hash_modulus: the table size that tt_slot_of reduces keys by.
void set_hash_modulus(int entries) {
    hash_entries = entries;
    tt_entries = static_cast<uint32_t>(entries);
    tt_modulo_magic = modulo_magic(tt_entries);
}

// make_hash_tables: three zeroed tables of `entries` slots (at least 1); none when the memory
// cannot be had.
HashTables make_hash_tables(int entries) {
    HashTables t;
    if (entries < 1) entries = 1;
    size_t n = static_cast<size_t>(entries);
    t.buckets = static_cast<TTBucket*>(zeroed_table(n * sizeof(TTBucket)));
    t.quiet = static_cast<TTSlot*>(zeroed_table(n * sizeof(TTSlot)));
    if (!t.buckets || !t.quiet) {
        release_hash_tables(t);
        return t;
    }
    t.entries = static_cast<uint32_t>(entries);
    t.magic = modulo_magic(t.entries);
    t.generation = 0;
    return t;
}

// release_hash_tables: frees tables that make_hash_tables made.
void release_hash_tables(HashTables& t) {
    std::free(t.buckets);
    std::free(t.quiet);
    t = HashTables{};
}

// hash_tables_in_use: the tables of this thread's searches.
HashTables hash_tables_in_use() { return HashTables{tt_buckets, qtt_table, tt_entries, tt_modulo_magic, tt_generation}; }

// use_hash_tables: this thread's searches probe and store into t from now on.
void use_hash_tables(const HashTables& t) {
    tt_buckets = t.buckets;
    qtt_table = t.quiet;
    tt_entries = t.entries;
    tt_modulo_magic = t.magic;
    tt_generation = t.generation;
}

// allocate_hash_tables: obtains the game's three tables of hash_entries slots, zeroed, for this
// thread's searches, and reports their size; false when the memory cannot be had (the caller then
// ends the program).
bool allocate_hash_tables(Reporter& out) {
    if (hash_entries < 1) hash_entries = 1;
    size_t n = static_cast<size_t>(hash_entries);
    HashTables t = make_hash_tables(hash_entries);
    if (!t.buckets) return false;
    use_hash_tables(t);
    out.notef("Allocated 2*%d hash entries, totalling %lu bytes.\n", hash_entries,
                static_cast<unsigned long>(n * 2 * BYTES_PER_ENTRY));
    out.notef("Allocated %d quiescenthash entries, totalling %lu bytes.\n", hash_entries,
                static_cast<unsigned long>(n * BYTES_PER_ENTRY));
    return true;
}

// clear_hash_tables: empties both main tables and starts their generations afresh (the quiescence
// table keeps its entries).
void clear_hash_tables() {
    if (tt_buckets) std::memset(tt_buckets, 0, sizeof(TTBucket) * tt_entries);
    tt_generation = 0;
}

// tt_new_generation: a new move decision begins: what the earlier ones stored grows older by one.
void tt_new_generation() { tt_generation = (tt_generation + 1) & (TT_GENERATIONS - 1); }

// clear_quiescence_table: empties the quiescence table.
void clear_quiescence_table() {
    if (qtt_table) std::memset(qtt_table, 0, sizeof(TTSlot) * tt_entries);
}

// tt_hashfull: the permille of the main tables' entries in use, counted over their first slots.
int tt_hashfull() {
    constexpr int SAMPLE_ENTRIES = 1000;
    if (!tt_buckets) return 0;
    int size = static_cast<int>(tt_entries);
    int buckets = size < SAMPLE_ENTRIES / 2 ? size : SAMPLE_ENTRIES / 2, used = 0;
    auto in_use = [](const TTEntry& e) { return e.key != 0 || e.hold != 0 || e.flags != 0 || e.depth != 0; };
    for (int i = 0; i < buckets; i++) used += in_use(tt_depth_entry(i)) + in_use(tt_always_entry(i));
    return used * SAMPLE_ENTRIES / (2 * buckets);
}

// free_hash_tables: releases the tables of this thread's searches.
void free_hash_tables() {
    HashTables t = hash_tables_in_use();
    release_hash_tables(t);
    use_hash_tables(t);
}
