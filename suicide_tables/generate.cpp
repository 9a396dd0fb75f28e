// Suicide table generation: every two- and three-piece table solved backwards from the ends of the
// game, and each file written whole.
//
// A table's positions form a graph whose edges are the quiet moves that keep the material; every
// other move (a capture, a promotion, a move into a position without a reply, a double step that
// allows an en-passant capture) has its value at once, from the game's end or from a table solved
// before. Values then spread backwards from the positions decided nearest the end: a position is
// won once a child is lost for the opponent, lost once every child is won for him, and the order by
// distance makes each value the first one found. Positions never decided are draws. The values are
// those that repeated sweeps over the table, each position taking the best known child value, settle on.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "suicide_tables.h"

namespace {

// Moves on table squares --------------------------------------------------------------------------

// StepTable: the squares one knight jump or one king step away from each square.
struct StepTable {
    int8_t count[64];
    int8_t to[64][8];
};

// step_table: the targets of one step in each of eight directions, from every square.
constexpr StepTable step_table(const int (&df)[8], const int (&dr)[8]) {
    StepTable t{};
    for (int s = 0; s < 64; s++)
        for (int k = 0; k < 8; k++) {
            int f = s % 8 + df[k], r = s / 8 + dr[k];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) t.to[s][t.count[s]++] = static_cast<int8_t>(8 * r + f);
        }
    return t;
}

constexpr int KNIGHT_DF[8] = {1, 2, 2, 1, -1, -2, -2, -1}, KNIGHT_DR[8] = {2, 1, -1, -2, -2, -1, 1, 2};
constexpr int KING_DF[8] = {1, 1, 0, -1, -1, -1, 0, 1}, KING_DR[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr StepTable KNIGHT_TARGETS = step_table(KNIGHT_DF, KNIGHT_DR);
constexpr StepTable KING_TARGETS = step_table(KING_DF, KING_DR);

// RAYS: the squares along each direction from each square, nearest first; directions 0..3 are the
// rook's, 4..7 the bishop's.
struct RayTable {
    int8_t length[64][8];
    int8_t to[64][8][7];
};

constexpr RayTable RAYS = [] {
    constexpr int DF[8] = {0, 0, 1, -1, 1, -1, 1, -1}, DR[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    RayTable t{};
    for (int s = 0; s < 64; s++)
        for (int d = 0; d < 8; d++)
            for (int f = s % 8 + DF[d], r = s / 8 + DR[d]; f >= 0 && f < 8 && r >= 0 && r < 8; f += DF[d], r += DR[d])
                t.to[s][d][t.length[s][d]++] = static_cast<int8_t>(8 * r + f);
    return t;
}();

constexpr int PROMOTION_TYPES[5] = {4, 3, 2, 1, 5};  // queen, rook, bishop, knight, king

// A position of at most three pieces on table squares.
struct Setup {
    int code[3], square[3];
    int count, white_to_move;
};

inline int pawn_step(int code) { return is_white(code) ? 8 : -8; }
inline bool on_last_rank(int code, int s) { return is_white(code) ? s >= 56 : s < 8; }
inline bool on_start_rank(int code, int s) { return is_white(code) ? s >= 8 && s < 16 : s >= 48 && s < 56; }

// occupant: the number of the piece on a square, or -1.
inline int occupant(const Setup& p, int s) {
    for (int k = 0; k < p.count; k++)
        if (p.square[k] == s) return k;
    return -1;
}

// attacks: calls visit(to) for every square the piece on `from` attacks; a slider stops at the first
// occupied square, which it attacks. A pawn attacks the two squares diagonally ahead.
template <class Visit>
inline bool attacks(int code, int from, uint64_t occupied, Visit&& visit) {
    int type = TABLE_TYPE[code];
    if (type == 0) {
        int ahead = from + pawn_step(code);
        if (from % 8 > 0 && visit(ahead - 1)) return true;
        return from % 8 < 7 && visit(ahead + 1);
    }
    if (type == 1 || type == 5) {
        const StepTable& steps = type == 1 ? KNIGHT_TARGETS : KING_TARGETS;
        for (int k = 0; k < steps.count[from]; k++)
            if (visit(steps.to[from][k])) return true;
        return false;
    }
    int first = type == 2 ? 4 : 0, last = type == 3 ? 4 : 8;
    for (int d = first; d < last; d++)
        for (int k = 0; k < RAYS.length[from][d]; k++) {
            int to = RAYS.to[from][d][k];
            if (visit(to)) return true;
            if (occupied >> to & 1) break;
        }
    return false;
}

// each_move: calls emit(piece, to, captured piece or -1, en-passant square or -1) for every capture
// of the side to move (captures = true) or every non-capture (false), until emit returns true.
// Returns true when it was stopped.
template <class Emit>
bool each_move(const Setup& p, int ep, bool captures, Emit&& emit) {
    uint64_t occupied = 0;
    for (int k = 0; k < p.count; k++) occupied |= uint64_t{1} << p.square[k];
    for (int k = 0; k < p.count; k++) {
        int code = p.code[k], from = p.square[k];
        if (is_white(code) != (p.white_to_move != 0)) continue;
        if (captures) {
            bool stopped = attacks(code, from, occupied, [&](int to) {
                int j = occupied >> to & 1 ? occupant(p, to) : -1;
                if (j >= 0 && is_white(p.code[j]) != is_white(code)) return emit(k, to, j, -1);
                // En passant: the pawn that passed stands behind the square it passed over.
                if (TABLE_TYPE[code] == 0 && to == ep) return emit(k, to, occupant(p, to - pawn_step(code)), -1);
                return false;
            });
            if (stopped) return true;
        } else if (TABLE_TYPE[code] == 0) {
            int to = from + pawn_step(code);
            if (occupied >> to & 1) continue;
            if (emit(k, to, -1, -1)) return true;
            int two = to + pawn_step(code);
            if (on_start_rank(code, from) && !(occupied >> two & 1) && emit(k, two, -1, to)) return true;
        } else {
            bool stopped = attacks(code, from, occupied, [&](int to) {
                return !(occupied >> to & 1) && emit(k, to, -1, -1);
            });
            if (stopped) return true;
        }
    }
    return false;
}

// has_move: the side to move has a legal move.
inline bool has_move(const Setup& p, int ep) {
    auto any = [](int, int, int, int) { return true; };
    return each_move(p, ep, true, any) || each_move(p, ep, false, any);
}

// each_child: calls visit(child, ep, quiet) with the position after every legal move of the side to
// move (every capture when there is one, else every move). ep is the square a double step passed
// over (or -1); quiet says the move neither captured nor promoted.
template <class Visit>
void each_child(const Setup& p, int ep, Visit&& visit) {
    bool any = false;
    auto play = [&](int k, int to, int captured, int passed) {
        any = true;
        Setup s = p;
        s.white_to_move = !p.white_to_move;
        s.square[k] = to;
        int mover = k;
        if (captured >= 0) {
            for (int j = captured; j + 1 < s.count; j++) s.code[j] = s.code[j + 1], s.square[j] = s.square[j + 1];
            s.count--;
            if (mover > captured) mover--;
        }
        if (TABLE_TYPE[p.code[k]] == 0 && on_last_rank(p.code[k], to)) {
            for (int type : PROMOTION_TYPES) {
                s.code[mover] = TYPE_CODE[type] + (is_white(p.code[k]) ? 0 : 1);
                visit(s, -1, false);
            }
        } else {
            visit(s, passed, captured < 0);
        }
        return false;
    };
    each_move(p, ep, true, play);
    if (!any) each_move(p, ep, false, play);
}

// en_passant_possible: the side to move has a pawn that can take on the square a double step passed.
inline bool en_passant_possible(const Setup& p, int ep) {
    if (ep < 0) return false;
    int pawn = p.white_to_move ? W_PAWN : B_PAWN, behind = p.white_to_move ? -8 : 8;
    for (int k = 0; k < p.count; k++) {
        int s = p.square[k];
        if (p.code[k] == pawn && s / 8 == (ep + behind) / 8 && (s == ep + behind - 1 || s == ep + behind + 1))
            return true;
    }
    return false;
}

// Values ------------------------------------------------------------------------------------------

// for_mover: the value of a position for the side that moved into it, from its value for the side to move.
inline int for_mover(int v) {
    if (v == TABLE_UNKNOWN || v == 0) return v;
    return v > 0 ? 1 - v : -v - 1;
}

// distance: the plies of a decided value.
inline int distance(int v) { return table_distance(v); }

// no_move_value: the value for the mover when the side to move has no move: fewer pieces win.
inline int no_move_value(int mover_pieces, int other_pieces) {
    return mover_pieces < other_pieces ? TABLE_ENDED_WIN : mover_pieces > other_pieces ? TABLE_ENDED_LOSS : 0;
}

int8_t* generated[THREE_PIECE_IDS];  // the three-piece tables this command has built so far

// table_value: the value of a finished table's position for its side to move.
int table_value(const Setup& s) {
    int order[3] = {0, 1, 2};
    for (int a = 1; a < s.count; a++)
        for (int b = a; b > 0 && s.square[order[b]] < s.square[order[b - 1]]; b--) std::swap(order[b], order[b - 1]);
    int codes[3], squares[3];
    for (int k = 0; k < s.count; k++) codes[k] = s.code[order[k]], squares[k] = s.square[order[k]];
    TableEntry entry = locate_entry(codes, squares, s.count, s.white_to_move);
    if (entry.pieces == 2) return two_piece_tables[entry.table * TABLE_BLOCK + entry.index];
    if (entry.pieces != 3) return TABLE_UNKNOWN;
    const int8_t* table = generated[entry.table] ? generated[entry.table] : cached_three_piece_table(entry.table);
    return table ? table[entry.index] : TABLE_UNKNOWN;
}

// child_value: the value of the position after a move for the side that made it.
int child_value(const Setup& s, int ep) {
    // 1. A side without pieces has won.
    int whites = 0;
    for (int k = 0; k < s.count; k++) whites += is_white(s.code[k]);
    int mine = s.white_to_move ? s.count - whites : whites, theirs = s.count - mine;
    if (!mine || !theirs) return mine ? TABLE_ENDED_LOSS : TABLE_ENDED_WIN;
    // 2. Without a move the side with fewer pieces wins.
    if (!has_move(s, ep)) return no_move_value(mine, theirs);
    // 3. A pending en-passant capture must be made: its value is one ply on. Otherwise the table's.
    if (!en_passant_possible(s, ep)) return for_mover(table_value(s));
    int best = TABLE_UNKNOWN;
    bool all_known = true;
    each_child(s, ep, [&](const Setup& kid, int passed, bool) {
        int v = child_value(kid, passed);
        if (v == TABLE_UNKNOWN) all_known = false;
        if (v > best) best = v;
    });
    return for_mover(best > 0 || all_known ? best : TABLE_UNKNOWN);
}

// The solver -------------------------------------------------------------------------------------

constexpr uint8_t VALID = 1, TERMINAL = 2;

// The solver's arrays, grown as the tables need them and freed when the command ends.
struct Work {
    int size;              // entries of the table solved last
    uint8_t* flags;        // VALID, TERMINAL
    uint8_t* remaining;    // children not known yet, or unknown for good
    int8_t* best;          // the best child value known
    uint32_t* pred_start;  // the predecessors of position c are preds[pred_start[c] .. pred_start[c+1])
    uint32_t* preds;
    uint32_t* children;    // the in-table children of every position, in index order
    uint8_t* child_count;  // how many of them each position has
    size_t preds_room, children_room;
    uint32_t* queued;      // the queue's entries: a position, and the next entry of its distance
    uint32_t* next;
    uint32_t head[128];    // the first entry of each distance
    size_t queue_used, queue_room;
};

Work work;

// free_work: the solver's arrays go back.
void free_work() {
    std::free(work.flags);
    std::free(work.remaining);
    std::free(work.best);
    std::free(work.pred_start);
    std::free(work.preds);
    std::free(work.children);
    std::free(work.child_count);
    std::free(work.queued);
    std::free(work.next);
    work = Work{};
}

// reserve_work: room for a table of `size` entries; false when memory runs out.
bool reserve_work(int size) {
    if (work.size < size) {
        free_work();
        work.size = size;
        work.flags = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        work.remaining = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        work.best = static_cast<int8_t*>(std::malloc(static_cast<size_t>(size)));
        work.child_count = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        work.pred_start = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(size) + 1) * sizeof(uint32_t)));
        // Each position enters the queue at most twice: with a value from outside the table, and
        // with the first (and best) value found inside it.
        work.queue_room = 2 * static_cast<size_t>(size) + 1;
        work.queued = static_cast<uint32_t*>(std::malloc(work.queue_room * sizeof(uint32_t)));
        work.next = static_cast<uint32_t*>(std::malloc(work.queue_room * sizeof(uint32_t)));
    }
    return work.flags && work.remaining && work.best && work.child_count && work.pred_start && work.queued &&
           work.next;
}

// grow: room for at least `need` entries in a growing array; false when memory runs out.
bool grow(uint32_t** array, size_t* room, size_t need) {
    if (need <= *room) return true;
    size_t more = *room < 1024 ? 1024 : *room;
    while (more < need) more *= 2;
    auto* bigger = static_cast<uint32_t*>(std::realloc(*array, (*room + more) * sizeof(uint32_t)));
    if (!bigger) return false;
    *array = bigger;
    *room += more;
    return true;
}

constexpr uint32_t END_OF_QUEUE = 0xffffffffU;

// enqueue: a position to decide once the positions `dist` plies from the end are done.
inline void enqueue(uint32_t position, int dist) {
    if (work.queue_used == work.queue_room) return;  // cannot happen: see reserve_work
    work.queued[work.queue_used] = position;
    work.next[work.queue_used] = work.head[dist];
    work.head[dist] = static_cast<uint32_t>(work.queue_used++);
}

// The table being solved: White's first or lone piece, then Black's, and the number of pieces.
struct Shape {
    int codes[3], count, size;
};

// decode: the position of a table index.
inline Setup decode(const Shape& t, int index) {
    Setup s{{t.codes[0], t.codes[1], t.codes[2]}, {0, 0, 0}, t.count, 0};
    int shift = 6 * (t.count - 1), high = index >> shift;
    s.white_to_move = high >> 5;
    s.square[0] = unfold(high & 31);
    s.square[1] = t.count == 2 ? index & 63 : index >> 6 & 63;
    s.square[2] = index & 63;
    return s;
}

// index_of: the table index of a position with the table's own pieces in their own order.
inline int index_of(const Setup& s) {
    int sq[3] = {s.square[0], s.square[1], s.square[2]};
    if (FOLD.v[sq[0]] < 0)
        for (int& q : sq) q = mirror_square(q);
    int index = (s.white_to_move ? 32 : 0) + FOLD.v[sq[0]];
    for (int k = 1; k < s.count; k++) index = index * 64 + sq[k];
    return index;
}

// placement_ok: distinct squares, and no pawn on the first or last rank.
inline bool placement_ok(const Setup& s) {
    for (int k = 0; k < s.count; k++) {
        if (TABLE_TYPE[s.code[k]] == 0 && (s.square[k] < 8 || s.square[k] >= 56)) return false;
        for (int j = 0; j < k; j++)
            if (s.square[j] == s.square[k]) return false;
    }
    return true;
}

// in_table_child: the index of a child that stays in the table with its value still to find, or -1
// when the value is known at once (a capture, a promotion, no reply, an en-passant capture to come).
inline int in_table_child(const Setup& kid, int ep, bool quiet) {
    if (!quiet || en_passant_possible(kid, ep)) return -1;
    int c = index_of(kid);
    return work.flags[c] & TERMINAL ? -1 : c;
}

// solve: every value of a table into `values`, with progress dots; what it found.
TableSummary solve(const Shape& t, int8_t* values, Reporter& out) {
    TableSummary summary{};
    for (int i = 0; i < t.size; i++) values[i] = TABLE_UNKNOWN;
    if (!reserve_work(t.size)) {
        out.notef("Not enough memory to build the table\n");
        std::memset(values, 0, static_cast<size_t>(t.size));
        return summary;
    }
    // 1. Which indices are positions, and which of those have no move.
    for (int i = 0; i < t.size; i++) {
        Setup s = decode(t, i);
        work.flags[i] = 0;
        if (!placement_ok(s)) continue;
        work.flags[i] = VALID;
        if (has_move(s, -1)) continue;
        work.flags[i] |= TERMINAL;  // one piece each draws; otherwise the lone side wins
        values[i] = static_cast<int8_t>(t.count == 2 ? 0 : s.white_to_move ? TABLE_ENDED_WIN : TABLE_ENDED_LOSS);
    }
    // 2. Every other position: the best of the values known at once, how many children stay open,
    //    and those children that stay in the table.
    std::memset(work.pred_start, 0, (static_cast<size_t>(t.size) + 1) * sizeof(uint32_t));
    size_t edges = 0;
    bool room = true;
    for (int i = 0; i < t.size && room; i++) {
        work.child_count[i] = 0;
        if (work.flags[i] != VALID) continue;
        int best = TABLE_UNKNOWN, open = 0;
        each_child(decode(t, i), -1, [&](const Setup& kid, int ep, bool quiet) {
            int c = in_table_child(kid, ep, quiet);
            int v = c >= 0 ? TABLE_UNKNOWN : child_value(kid, ep);
            if (c >= 0 && (room = grow(&work.children, &work.children_room, edges + 1))) {
                work.children[edges++] = static_cast<uint32_t>(c);
                work.pred_start[c]++;
                work.child_count[i]++;
            }
            if (v == TABLE_UNKNOWN) open++;  // inside the table, or a table that could not be read
            else if (v > best) best = v;
        });
        work.remaining[i] = static_cast<uint8_t>(open);
        work.best[i] = static_cast<int8_t>(best);
    }
    // 3. The same moves backwards: each position's predecessors.
    if (!room || !grow(&work.preds, &work.preds_room, edges)) {
        out.notef("Not enough memory to build the table\n");
        std::memset(values, 0, static_cast<size_t>(t.size));
        return summary;
    }
    for (int i = 1; i <= t.size; i++) work.pred_start[i] += work.pred_start[i - 1];
    for (int i = 0, e = 0; i < t.size; i++)
        for (int k = 0; k < work.child_count[i]; k++) work.preds[--work.pred_start[work.children[e++]]] = static_cast<uint32_t>(i);
    // 4. The queue by distance: the wins known now, and the losses whose children are all known.
    for (uint32_t& h : work.head) h = END_OF_QUEUE;
    work.queue_used = 0;
    for (int i = 0; i < t.size; i++) {
        int b = work.best[i];
        if (work.flags[i] == VALID && (b > 0 || (b < 0 && b != TABLE_UNKNOWN && work.remaining[i] == 0)))
            enqueue(static_cast<uint32_t>(i), distance(b));
    }
    // 5. Nearest the end first: a position taken from the queue keeps its value, and passes it back
    //    to its predecessors. One dot for every two plies, a sweep's worth.
    bool near_zero = false;
    long decided = 0;
    for (int d = 0; d < TABLE_DISTANCE_BASE; d++) {
        for (uint32_t e = work.head[d]; e != END_OF_QUEUE; e = work.next[e]) {
            uint32_t q = work.queued[e];
            if (values[q] != TABLE_UNKNOWN) continue;
            int v = work.best[q];
            values[q] = static_cast<int8_t>(v);
            decided++;
            if (distance(v) > 117) near_zero = true;
            int back = for_mover(v);
            for (uint32_t k = work.pred_start[q]; k < work.pred_start[q + 1]; k++) {
                uint32_t p = work.preds[k];
                if (values[p] != TABLE_UNKNOWN) continue;
                if (back > work.best[p]) {
                    work.best[p] = static_cast<int8_t>(back);
                    if (back > 0) enqueue(p, d + 1);
                }
                if (v > 0 && --work.remaining[p] == 0 && work.best[p] < 0) enqueue(p, distance(work.best[p]));
            }
        }
        if (d % 2 == 1 && decided) {
            out.notef(".");
            decided = 0;
        }
    }
    out.notef(".\n");
    if (near_zero) out.notef("Warning: near zero values!\n");
    // 6. What was never decided is a draw.
    for (int i = 0; i < t.size; i++) {
        if (values[i] == TABLE_UNKNOWN) values[i] = 0;
        if (!(work.flags[i] & VALID)) continue;
        int v = values[i];
        if (v > 0) {
            summary.won++;
            if (distance(v) > summary.longest_win) summary.longest_win = distance(v);
        } else if (v < 0) {
            summary.lost++;
            if (distance(v) > summary.longest_loss) summary.longest_loss = distance(v);
        } else {
            summary.drawn++;
        }
    }
    return summary;
}

// Writing ----------------------------------------------------------------------------------------

// write_whole: the bytes under a temporary name, renamed into place once complete, so that a file
// of that name is whole or absent. 1 on success.
int write_whole(const char* name, const int8_t* bytes, int size) {
    if (mkdir("stb", 0777) != 0 && errno != EEXIST) return 0;
    char temporary[64];
    std::snprintf(temporary, sizeof(temporary), "%s.%ld.part", name, static_cast<long>(getpid()));
    FILE* file = std::fopen(temporary, "wb");
    if (!file) return 0;
    bool ok = std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary, name) == 0) return 1;
    std::remove(temporary);
    return 0;
}

// The order of generation ------------------------------------------------------------------------

constexpr int PIECE_ORDER[5] = {W_KNIGHT, W_KING, W_ROOK, W_QUEEN, W_BISHOP};

// A material to build: White's first or lone piece, then Black's one or two (the lower type first).
struct Material {
    int codes[3], count;
};

// two_piece_order: the two-piece tables, every one before those that its promotions reach.
int two_piece_order(Material* out) {
    int n = 0;
    for (int w : PIECE_ORDER)
        for (int b : PIECE_ORDER)
            if (TABLE_TYPE[w] <= TABLE_TYPE[b]) out[n++] = Material{{w, b + 1, EMPTY}, 2};
    for (int b : PIECE_ORDER) out[n++] = Material{{W_PAWN, b + 1, EMPTY}, 2};
    out[n++] = Material{{W_PAWN, B_PAWN, EMPTY}, 2};
    return n;
}

// three_piece_order: the three-piece tables, pawnless first, each after the tables its pawns promote into.
int three_piece_order(Material* out) {
    int n = 0;
    auto pairs_against = [&](int lone) {
        for (int p1 : PIECE_ORDER)
            for (int p2 : PIECE_ORDER)
                if (TABLE_TYPE[p1] <= TABLE_TYPE[p2]) out[n++] = Material{{lone, p1 + 1, p2 + 1}, 3};
    };
    for (int lone : PIECE_ORDER) pairs_against(lone);
    pairs_against(W_PAWN);
    for (int lone : PIECE_ORDER)
        for (int x : PIECE_ORDER) out[n++] = Material{{lone, B_PAWN, x + 1}, 3};
    for (int x : PIECE_ORDER) out[n++] = Material{{W_PAWN, B_PAWN, x + 1}, 3};
    for (int lone : PIECE_ORDER) out[n++] = Material{{lone, B_PAWN, B_PAWN}, 3};
    out[n++] = Material{{W_PAWN, B_PAWN, B_PAWN}, 3};
    return n;
}

inline char letter(int code) { return PIECE_LETTERS_UPPER[code]; }

// named: a summary with the letters of its material and the time since `start`.
TableSummary named(TableSummary summary, const Material& m, std::chrono::steady_clock::time_point start) {
    for (int k = 0; k < 3; k++) summary.letters[k] = k < m.count ? letter(m.codes[k]) : '\0';
    summary.letters[3] = '\0';
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}

}  // namespace

// generate_two_piece_table: solves the table of the two pieces (the first one White's, of the
// lower type) into its 4096-byte block.
TableSummary generate_two_piece_table(int first, int second, int8_t* block, Reporter& out) {
    Shape t{{TYPE_CODE[TABLE_TYPE[first]], TYPE_CODE[TABLE_TYPE[second]] + 1, EMPTY}, 2, TABLE_BLOCK};
    return solve(t, block, out);
}

// generate_three_piece_table: solves the table of a lone White piece against two Black ones into the
// buffer, which the probe reads for that material meanwhile.
TableSummary generate_three_piece_table(int lone, int p1, int p2, int8_t* buffer, Reporter& out) {
    if (TABLE_TYPE[p1] > TABLE_TYPE[p2]) std::swap(p1, p2);
    Shape t{{TYPE_CODE[TABLE_TYPE[lone]], TYPE_CODE[TABLE_TYPE[p1]] + 1, TYPE_CODE[TABLE_TYPE[p2]] + 1}, 3,
            THREE_PIECE_BYTES};
    generating_table_id = three_piece_id(TABLE_TYPE[lone], TABLE_TYPE[p1], TABLE_TYPE[p2]);
    generating_table = buffer;
    TableSummary summary = solve(t, buffer, out);
    generating_table_id = -1;
    generating_table = nullptr;
    return summary;
}

// write_two_piece_file: 1 when "stb/2pieces.bin" was written whole.
int write_two_piece_file() { return write_whole(TWO_PIECE_FILE, two_piece_tables, TWO_PIECE_BYTES); }

// write_three_piece_table: 1 when the table's file was written whole.
int write_three_piece_table(int lone, int p1, int p2, const int8_t* buffer, Reporter& out) {
    char name[16];
    three_piece_file_name(three_piece_id(TABLE_TYPE[lone], TABLE_TYPE[p1], TABLE_TYPE[p2]), name);
    if (write_whole(name, buffer, THREE_PIECE_BYTES)) return 1;
    out.notef("Error writing %s\n", name);
    return 0;
}

// generate_two_piece_tables: the 21 two-piece blocks into memory, announced one by one; 1 when
// they are all built.
int generate_two_piece_tables(Reporter& out, TableSummary* report) {
    if (!allocate_table_memory()) return 0;
    Material order[TWO_PIECE_TABLES];
    int n = two_piece_order(order);
    two_piece_ready = 0;
    for (int k = 0; k < n; k++) {
        const Material& m = order[k];
        out.notef("Generating %c vs %c (%d of %d, %d left) ", letter(m.codes[0]), letter(m.codes[1]), k + 1,
                    ALL_TABLES, ALL_TABLES - k - 1);
        int slot = PAIR_SLOT.v[TABLE_TYPE[m.codes[0]]][TABLE_TYPE[m.codes[1]]];
        auto start = std::chrono::steady_clock::now();
        TableSummary summary = generate_two_piece_table(m.codes[0], m.codes[1], two_piece_tables + slot * TABLE_BLOCK, out);
        if (report) report[k] = named(summary, m, start);
    }
    two_piece_ready = 1;
    return 1;
}

// generate_suicide_tables: the "buildegtb" command: every table built and written under "stb/";
// 1 when the two-piece tables are in memory afterwards.
int generate_suicide_tables(Reporter& out, TableSummary* report) {
    auto start = std::chrono::steady_clock::now();
    if (!allocate_table_memory()) {
        out.notef("Not enough memory for the suicide endgame tables\n");
        return 0;
    }
    clear_three_piece_cache();  // the files are about to change
    int written = 0, failed = 0;
    // 1. The two-piece tables, saved together.
    out.notef("Two-piece tables:\n");
    generate_two_piece_tables(out, report);
    if (write_two_piece_file()) {
        out.notef("Saved two-piece tables in %s\n", TWO_PIECE_FILE);
        written++;
    } else {
        out.notef("Error writing %s\n", TWO_PIECE_FILE);
        failed++;
    }
    // 2. The three-piece tables, each written as soon as it is built and kept for later promotions.
    Material order[THREE_PIECE_TABLES];
    int n = three_piece_order(order);
    for (int k = 0; k < n; k++) {
        const Material& m = order[k];
        int id = three_piece_id(TABLE_TYPE[m.codes[0]], TABLE_TYPE[m.codes[1]], TABLE_TYPE[m.codes[2]]);
        int8_t* buffer = static_cast<int8_t*>(std::malloc(THREE_PIECE_BYTES));
        if (!buffer) {
            out.notef("Not enough memory for the three-piece tables\n");
            break;
        }
        out.notef("Generating %c vs %c+%c (%d of %d, %d left) ", letter(m.codes[0]), letter(m.codes[1]),
                    letter(m.codes[2]), TWO_PIECE_TABLES + k + 1, ALL_TABLES, n - k - 1);
        auto built = std::chrono::steady_clock::now();
        TableSummary summary = generate_three_piece_table(m.codes[0], m.codes[1], m.codes[2], buffer, out);
        if (report) report[TWO_PIECE_TABLES + k] = named(summary, m, built);
        generated[id] = buffer;
        if (write_three_piece_table(m.codes[0], m.codes[1], m.codes[2], buffer, out))
            written++;
        else
            failed++;
    }
    // 3. Done: the memory goes back.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.notef("\nAll done.\n");
    out.notef("Suicide endgame tables: %d files written to stb/, %d failed, in %.1f s\n", written, failed, seconds);
    for (int8_t*& table : generated) {
        std::free(table);
        table = nullptr;
    }
    free_work();
    generating_table_id = -1;
    generating_table = nullptr;
    return 1;
}
