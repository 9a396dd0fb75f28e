// The proof drivers: the search at the engine's turn, the check of a chosen move, and "prove".
#include <cstring>

#include "../book/book.h"
#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "proof.h"

int pn_time;                        // budget of a proof search, centiseconds
int forced_win_announced;           // a "Forced win" kibitz was printed this game

namespace {

constexpr int PRIMARY_SHARE = 66;       // of every 100 expansion moves, this many go to best-first cycles
constexpr int SECONDARY_SKIP = 30;      // moves the counter out of the secondary range
constexpr int TIME_CHECK_CYCLES = 32;   // the check and "prove" read the clock this often

inline long elapsed_since(const Stamp& start) { return elapsed_centis(get_stamp(), start); }
inline bool input_waits(const ProofIO& io) { return io.input_waiting && io.input_waiting(); }
inline bool is_proven(const PNNode& n) { return n.proof == 0; }
inline bool is_disproven(const PNNode& n) { return n.disproof == 0 && n.proof == PN_INFINITY; }
inline bool is_decided(const PNNode& n) { return n.proof == 0 || n.disproof == 0; }
inline double megabytes_in_use(const ProofSearch& ps) { return ps.peak * static_cast<double>(sizeof(PNNode)) / 1048576; }

// cycle: one select, expand and update from the root of the path; 0 when the most-proving leaf
// cannot grow, so that further cycles along the same path would change nothing.
int cycle(ProofSearch& ps) {
    uint32_t leaf = pn_select(ps);
    int grew = pn_expand(ps, leaf);
    pn_update(ps);
    return grew;
}

// best_child: the child a proof follows: at the attacker's node the first with the node's proof
// number, at the defender's the first with its disproof number.
uint32_t best_child(const ProofSearch& ps, const PNNode& node) {
    uint32_t c = node.children, last = c + node.child_count - 1;
    if (pn_is_or_node(ps))
        while (c < last && ps.pool[c].proof != node.proof) c++;
    else
        while (c < last && ps.pool[c].disproof != node.disproof) c++;
    return c;
}

// grow: cycles on the tree of root r until it is decided, the pool is nearly full, the most-proving
// leaf cannot grow, or (looked at every TIME_CHECK_CYCLES cycles) the time is over or input waits.
void grow(ProofSearch& ps, uint32_t r, const Stamp& start, long time_limit, const ProofIO* io) {
    const PNNode& root = ps.pool[r];
    while (!is_decided(root) && pn_pool_has_room(ps)) {
        pn_path_start(ps, r);
        ps.iterations++;
        if (!cycle(ps)) break;
        if (ps.iterations % TIME_CHECK_CYCLES == 0 && (elapsed_since(start) > time_limit || (io && input_waits(*io))))
            break;
    }
}

// WinLine: the moves a proof follows from its root.
struct WinLine {
    Move moves[PN_PATH_SIZE];
    int length = 0;
};

// read_win_line: the line of the proven tree of root r, played out and taken back.
void read_win_line(ProofSearch& ps, uint32_t r, WinLine& line) {
    line.length = 0;
    for (uint32_t n = r; ps.pool[n].expanded && line.length < PN_PATH_SIZE;) {
        uint32_t c = best_child(ps, ps.pool[n]);
        line.moves[line.length] = pn_unpack_move(ps.pool[c].move);
        make_move(line.moves, line.length);
        line.length++;
        n = c;
    }
    for (int q = line.length - 1; q >= 0; q--) unmake_move(line.moves, q);
}

// proof_depth: the plies of the longest line in the quickest proof below a proven node at `depth`
// plies from the root (an even depth is the attacker's): at the attacker's nodes the quickest
// proven child counts, at the defender's the slowest child. The recursion ends at PN_PATH_SIZE.
int proof_depth(const ProofSearch& ps, uint32_t n, int depth) {
    const PNNode& node = ps.pool[n];
    if (!node.expanded || depth >= PN_PATH_SIZE) return 0;
    bool attacker = depth % 2 == 0;
    int plies = attacker ? PN_PATH_SIZE : 0;
    for (uint32_t c = node.children; c < node.children + node.child_count; c++) {
        if (attacker && ps.pool[c].proof != 0) continue;
        int below = 1 + proof_depth(ps, c, depth + 1);
        if (attacker ? below < plies : below > plies) plies = below;
    }
    return plies;
}

// limited_proof: a fresh tree of the position that counts only wins within `moves` moves of the
// attacker, grown as far as the pool, the time and the input allow; the root's index.
uint32_t limited_proof(ProofSearch& ps, int moves, const Stamp& start, long time_limit, const ProofIO* io) {
    ps.win_horizon = ply + 2 * moves;
    uint32_t r = pn_new_root(ps);
    pn_evaluate(ps, ps.pool[r]);
    pn_set_numbers(ps, ps.pool[r]);
    grow(ps, r, start, time_limit, io);
    ps.win_horizon = 0;
    return r;
}

// shorten_win: after the root's win is proven, looks for quicker ones, so that the line played or
// shown is as short as the pool and the time allow. First downward: a tree that counts only wins in
// fewer moves than the longest line of the last proof, again after each proof; then upward from a
// win in one, as long as the trees show that there is none. `line` ends as the quickest proof's line.
void shorten_win(ProofSearch& ps, WinLine& line, const Stamp& start, long time_limit, const ProofIO* io) {
    auto may_go_on = [&] { return elapsed_since(start) <= time_limit && !(io && input_waits(*io)); };
    int best = (proof_depth(ps, 0, 0) + 1) / 2;
    // 1. Downward while each tree finds a proof.
    while (best > 1 && may_go_on()) {
        uint32_t r = limited_proof(ps, best - 1, start, time_limit, io);
        if (!is_proven(ps.pool[r])) break;
        read_win_line(ps, r, line);
        best = (proof_depth(ps, r, 0) + 1) / 2;
    }
    // 2. Upward while each tree shows that there is no win that quick.
    for (int moves = 1; moves < best && may_go_on(); moves++) {
        uint32_t r = limited_proof(ps, moves, start, time_limit, io);
        if (is_proven(ps.pool[r])) {
            read_win_line(ps, r, line);
            break;
        }
        if (ps.pool[r].disproof != 0) break;
    }
}

// announce_win: the server hears of the first forced win of a game.
void announce_win(Reporter& out, bool below_root_move) {
    if (forced_win_announced) return;
    forced_win_announced = 1;
    out.forced_win(below_root_move);
}

// figures: the counters of the proof search just run.
ProofFigures figures(ProofSearch& ps, int proof, int disproof) {
    return ProofFigures{proof,           disproof,          ps.expansion_moves, ps.total_moves,
                        megabytes_in_use(ps), ps.iterations, ps.max_ply,         ps.table_stores};
}

// RootMoves: the root moves as the root search lists them, and which child of the tree's root each
// legal one became.
struct RootMoves {
    Move list[MOVE_LIST_SIZE];
    bool legal[MOVE_LIST_SIZE];
    int count = 0, legal_count = 0;
    int index_of_child[MOVE_LIST_SIZE];  // root list index of each child of the root
    int child_of[MOVE_LIST_SIZE];        // child number (0 = first) of each root move, -1 for none
    bool mapped = false;

    void generate() {
        int check = in_check();
        count = gen_search_moves(list, check);
        legal_count = 0;
        for (int i = 0; i < count; i++) {
            legal[i] = is_legal(list, i, check);
            legal_count += legal[i];
        }
    }

    // map: ties the children of the expanded root to the list, both in generation order.
    void map(const ProofSearch& ps, const PNNode& root) {
        if (mapped || !root.expanded) return;
        mapped = true;
        for (int i = 0; i < count; i++) child_of[i] = -1;
        int i = 0;
        for (int k = 0; k < root.child_count; k++) {
            Move m = pn_unpack_move(ps.pool[root.children + k].move);
            while (i < count && !(legal[i] && same_move(list[i], m))) i++;
            index_of_child[k] = i < count ? i : -1;
            if (i < count) child_of[i++] = k;
        }
    }
};

// least_explored: the legal, unrefuted root move with the least effort whose child can still grow;
// -1 when there is none. A child found lost on the way is marked refuted.
int least_explored(ProofSearch& ps, const RootMoves& moves, const PNNode& root, const int* effort, const bool* stuck, int* root_refuted) {
    int chosen = -1;
    for (int i = 0; i < moves.count; i++) {
        if (!moves.legal[i] || root_refuted[i] || stuck[i] || moves.child_of[i] < 0) continue;
        const PNNode& child = ps.pool[root.children + moves.child_of[i]];
        if (is_disproven(child)) {
            root_refuted[i] = 1;
            continue;
        }
        if (is_decided(child) || effort[i] >= PN_INFINITY) continue;
        if (chosen < 0 || effort[i] < effort[chosen]) chosen = i;
    }
    return chosen;
}

}  // namespace

// pn_root_search: at the engine's turn, looks for a forced win among the root moves, marks the root
// moves that lose by force in root_refuted (by root list index, MOVE_LIST_SIZE marks) and finds a
// forced reply; returns the proposal. The board is left as it was.
RootVerdict pn_root_search(const ProofIO& io, Reporter& out, int* root_refuted) {
    // 1. Fresh results and the root moves.
    Stamp start = get_stamp();
    RootVerdict verdict;
    ProofSearch ps{};
    std::memset(root_refuted, 0, MOVE_LIST_SIZE * sizeof *root_refuted);
    RootMoves moves{};
    moves.generate();
    if (moves.count == 0 || moves.legal_count == 0 || !pn_pool_open(ps, io, out)) return verdict;
    // 2. The root of the tree, the engine as the attacker.
    ps.expansion_moves = 1;
    ps.iterations = ps.max_ply = ps.table_stores = 0;
    store_key_history();
    ps.root_side = !white_to_move;
    uint32_t r = pn_new_root(ps);
    PNNode& root = ps.pool[r];
    pn_evaluate(ps, root);
    if (root.value == PN_FALSE || root.value == PN_TRUE) {
        pn_pool_close(ps);
        return verdict;
    }
    pn_set_numbers(ps, root);
    // 3. Cycles: about two thirds best-first from the root, the rest below the least explored root move.
    int effort[MOVE_LIST_SIZE] = {};
    bool stuck[MOVE_LIST_SIZE] = {};
    int primary = 0, secondary = 0;
    bool stop = elapsed_since(start) >= pn_time || input_waits(io);
    while (!stop && pn_pool_has_room(ps) && root.proof != 0 && root.disproof != 0) {
        ps.iterations++;
        long before = ps.expansion_moves;
        if (before % 100 < PRIMARY_SHARE) {
            // Primary: the most-proving node of the whole tree.
            primary++;
            pn_path_start(ps, r);
            if (!cycle(ps)) break;
            moves.map(ps, root);
            uint32_t best = best_child(ps, root);
            int i = moves.index_of_child[best - root.children];
            if (i >= 0) effort[i] += static_cast<int>(ps.expansion_moves - before);
            if (is_proven(root)) {
                verdict.forced = true;
                announce_win(out, false);
                verdict.move = pn_unpack_move(ps.pool[best].move);
            } else if (is_disproven(root)) {
                verdict.move = Move{};
            }
        } else {
            // Secondary: the most-proving node below the root move explored least so far.
            secondary++;
            int i = least_explored(ps, moves, root, effort, stuck, root_refuted);
            if (i < 0) {
                ps.expansion_moves += SECONDARY_SKIP;
            } else {
                uint32_t c = root.children + static_cast<uint32_t>(moves.child_of[i]);
                pn_path_start(ps, r);
                pn_path_enter(ps, c);
                if (!cycle(ps)) stuck[i] = true;
                effort[i] += static_cast<int>(ps.expansion_moves - before);
                const PNNode& child = ps.pool[c];
                if (is_proven(child)) {
                    verdict.forced = true;
                    announce_win(out, true);
                    verdict.move = pn_unpack_move(child.move);
                } else if (is_disproven(child)) {
                    root_refuted[i] = 1;
                }
            }
        }
        stop = elapsed_since(start) >= pn_time || input_waits(io);
    }
    // 4. Final tally: a proven move, else the best ratio of disproof to proof; lost moves are
    // marked and remembered.
    int losers = 0;
    bool lost[MOVE_LIST_SIZE] = {};
    if (root.expanded) {
        moves.map(ps, root);
        double best = -1.0;
        for (int k = 0; k < root.child_count; k++) {
            int i = moves.index_of_child[k];
            if (i < 0) continue;
            const PNNode& child = ps.pool[root.children + k];
            if (child.proof != 0) {
                double ratio = static_cast<double>(child.disproof) / child.proof;
                if (ratio > best) {
                    best = ratio;
                    verdict.move = moves.list[i];
                }
                if (is_disproven(child)) {
                    // The position after the move: the opponent, to move there, wins.
                    losers++;
                    lost[i] = true;
                    root_refuted[i] = 1;
                    make_move(moves.list, i);
                    store_learned_position(MATE_BOUND, LEARN_NO_MOVE, PN_MAX_PLY, out);
                    unmake_move(moves.list, i);
                }
            } else {
                verdict.forced = true;
                verdict.move = moves.list[i];
                best = PN_INFINITY;
            }
        }
    }
    // 5. A win is played along the quickest proof that the time left finds.
    int proof = root.proof, disproof = root.disproof;
    if (proof == 0) {
        WinLine line;
        read_win_line(ps, r, line);
        shorten_win(ps, line, start, pn_time, &io);
        if (line.length > 0) verdict.move = line.moves[0];
    }
    // 6. The server hears the figures, a forced reply, and that everything loses.
    if (io.post) out.proof_root_figures(figures(ps, proof, disproof), losers, primary, secondary);
    if (losers == moves.legal_count - 1) {
        out.forced_reply();
        for (int i = 0; i < moves.count; i++)
            if (moves.legal[i] && !lost[i]) {
                verdict.forced = true;
                verdict.move = moves.list[i];
                break;
            }
    }
    verdict.all_lose = losers == moves.legal_count;
    pn_pool_close(ps);
    return verdict;
}

// pn_check_move: after the alpha-beta search chose `candidate`, looks for a forced win of the opponent
// after it; true when there is one (the candidate is refuted).
bool pn_check_move(const Move& candidate, const ProofIO& io, Reporter& out) {
    // 1. Small suicide endings are the tables' business.
    if (piece_count <= 3 && variant == SUICIDE) return false;
    // 2. The position after the candidate, the opponent as the attacker.
    ProofSearch ps{};
    ply = 1;
    ps.expansion_moves = ps.total_moves = 0;
    ps.iterations = ps.max_ply = 0;
    Move played[1] = {candidate};
    store_key_history();
    make_move(played, 0);
    store_key_history();
    ps.root_side = !white_to_move;
    Stamp start = get_stamp();
    if (!pn_pool_open(ps, io, out)) {
        unmake_move(played, 0);
        return false;
    }
    uint32_t r = pn_new_root(ps);
    PNNode& root = ps.pool[r];
    pn_evaluate(ps, root);
    pn_set_numbers(ps, root);
    // 3. Cycles until decided, out of room or out of time (read every few cycles).
    while (root.proof != 0 && root.disproof != 0 && pn_pool_has_room(ps)) {
        pn_path_start(ps, r);
        ps.iterations++;
        if (!cycle(ps)) break;
        if (ps.iterations % TIME_CHECK_CYCLES == 0 && elapsed_since(start) > pn_time) break;
    }
    out.proof_check_figures(figures(ps, root.proof, root.disproof));
    unmake_move(played, 0);
    // 4. A proof for the opponent refutes the candidate.
    bool refuted = root.proof == 0;
    pn_pool_close(ps);
    return refuted;
}

// prove_position: the "prove" command: proves or disproves a forced win for the side to move within
// pn_time, reports the figures and returns the verdict with, for a win, the line of the quickest
// proof found.
ProofVerdict prove_position(const ProofIO& io, Reporter& out) {
    // 1. The root, the side to move as the attacker.
    ProofVerdict verdict;
    ProofSearch ps{};
    int saved_ply = ply;
    ps.expansion_moves = 1;
    ps.iterations = ps.total_moves = 0;
    ply = 1;
    ps.max_ply = ps.table_stores = 0;
    store_key_history();
    ps.root_side = !white_to_move;
    verdict.attacker = ps.root_side;
    Stamp start = get_stamp();
    if (!pn_pool_open(ps, io, out)) {
        ply = saved_ply;
        return verdict;
    }
    uint32_t r = pn_new_root(ps);
    PNNode& root = ps.pool[r];
    pn_evaluate(ps, root);
    // 2. A side that has already lost has nothing to prove.
    if (root.value == PN_FALSE) {
        pn_pool_close(ps);
        verdict.searched = true;
        verdict.result = PROOF_LOST;
        ply = saved_ply;
        return verdict;
    }
    // 3. Cycles until decided, out of room, out of time or interrupted; a win is then shortened
    // while time is left.
    pn_set_numbers(ps, root);
    grow(ps, r, start, pn_time, &io);
    int proof = root.proof, disproof = root.disproof;
    WinLine line;
    int plies = 0;  // of the quickest win found
    if (proof == 0) {
        read_win_line(ps, r, line);
        shorten_win(ps, line, start, pn_time, &io);
        plies = line.length;
        // A win that the suicide tables know at the root is no finished game: their move goes on.
        if (line.length == 0) {
            line.moves[0] = suicide_table_move(&plies);
            line.length = line.moves[0].from || line.moves[0].target ? 1 : 0;
        }
    }
    // 4. The figures.
    out.prove_figures(figures(ps, proof, disproof), elapsed_since(start), io.post);
    pn_pool_close(ps);
    ply = saved_ply;
    // 5. The verdict: won with its line, lost, or unknown.
    verdict.searched = true;
    verdict.result = proof == 0 ? PROOF_WON : disproof == 0 ? PROOF_LOST : PROOF_UNKNOWN;
    if (proof == 0) {
        verdict.length = line.length;
        verdict.plies = plies;
        for (int q = 0; q < line.length; q++) verdict.line[q] = line.moves[q];
        if (line.length > 0) verdict.move = line.moves[0];
    }
    return verdict;
}
