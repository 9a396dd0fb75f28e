// The proof drivers: the search at the engine's turn, the check of a chosen move, and "prove".
#include <cstdio>
#include <cstring>

#include "../book/book.h"
#include "../movegen/movegen.h"
#include "../search/search.h"
#include "../suicide_tables/suicide_tables.h"
#include "proof.h"

int pn_time;                        // budget of a proof search, centiseconds
Move pn_move;                       // the proposal of the last proof search
int pn_forced;                      // pn_move is a forced win or a forced reply
int all_moves_lose;                 // every legal root move loses by force
int move_refuted;                   // the checked move loses by force
int forced_win_announced;           // a "Forced win" kibitz was printed this game
int root_refuted[MOVE_LIST_SIZE];   // root moves that lose by force, by root list index

namespace {

constexpr int PRIMARY_SHARE = 66;       // of every 100 expansion moves, this many go to best-first cycles
constexpr int SECONDARY_SKIP = 30;      // moves the counter out of the secondary range
constexpr int TIME_CHECK_CYCLES = 32;   // the check and "prove" read the clock this often

inline long elapsed_since(const Stamp& start) { return elapsed_centis(get_stamp(), start); }
inline bool input_waits(const ProofIO& io) { return io.input_waiting && io.input_waiting(); }
inline bool is_proven(const PNNode& n) { return n.proof == 0; }
inline bool is_disproven(const PNNode& n) { return n.disproof == 0 && n.proof == PN_INFINITY; }
inline bool is_decided(const PNNode& n) { return n.proof == 0 || n.disproof == 0; }
inline double megabytes_in_use() { return pn_pool_peak * static_cast<double>(sizeof(PNNode)) / 1048576; }

// cycle: one select, expand and update from the root of the path; 0 when the most-proving leaf
// cannot grow, so that further cycles along the same path would change nothing.
int cycle() {
    uint32_t leaf = pn_select();
    int grew = pn_expand(leaf);
    pn_update();
    return grew;
}

// best_child: the child a proof follows: at the attacker's node the first with the node's proof
// number, at the defender's the first with its disproof number.
uint32_t best_child(const PNNode& node) {
    uint32_t c = node.children, last = c + node.child_count - 1;
    if (pn_is_or_node())
        while (c < last && pn_pool[c].proof != node.proof) c++;
    else
        while (c < last && pn_pool[c].disproof != node.disproof) c++;
    return c;
}

// grow: cycles on the tree of root r until it is decided, the pool is nearly full, the most-proving
// leaf cannot grow, or (looked at every TIME_CHECK_CYCLES cycles) the time is over or input waits.
void grow(uint32_t r, const Stamp& start, long time_limit, const ProofIO* io) {
    const PNNode& root = pn_pool[r];
    while (!is_decided(root) && pn_pool_has_room()) {
        pn_path_start(r);
        pn_iterations++;
        if (!cycle()) break;
        if (pn_iterations % TIME_CHECK_CYCLES == 0 && (elapsed_since(start) > time_limit || (io && input_waits(*io))))
            break;
    }
}

// WinLine: the moves a proof follows from its root.
struct WinLine {
    Move moves[PN_PATH_SIZE];
    int length = 0;
};

// read_win_line: the line of the proven tree of root r, played out and taken back.
void read_win_line(uint32_t r, WinLine& line) {
    line.length = 0;
    for (uint32_t n = r; pn_pool[n].expanded && line.length < PN_PATH_SIZE;) {
        uint32_t c = best_child(pn_pool[n]);
        line.moves[line.length] = pn_unpack_move(pn_pool[c].move);
        make_move(line.moves, line.length);
        line.length++;
        n = c;
    }
    for (int q = line.length - 1; q >= 0; q--) unmake_move(line.moves, q);
}

// proof_depth: the plies of the longest line in the quickest proof below a proven node at `depth`
// plies from the root (an even depth is the attacker's): at the attacker's nodes the quickest
// proven child counts, at the defender's the slowest child. The recursion ends at PN_PATH_SIZE.
int proof_depth(uint32_t n, int depth) {
    const PNNode& node = pn_pool[n];
    if (!node.expanded || depth >= PN_PATH_SIZE) return 0;
    bool attacker = depth % 2 == 0;
    int plies = attacker ? PN_PATH_SIZE : 0;
    for (uint32_t c = node.children; c < node.children + node.child_count; c++) {
        if (attacker && pn_pool[c].proof != 0) continue;
        int below = 1 + proof_depth(c, depth + 1);
        if (attacker ? below < plies : below > plies) plies = below;
    }
    return plies;
}

// limited_proof: a fresh tree of the position that counts only wins within `moves` moves of the
// attacker, grown as far as the pool, the time and the input allow; the root's index.
uint32_t limited_proof(int moves, const Stamp& start, long time_limit, const ProofIO* io) {
    pn_win_horizon = ply + 2 * moves;
    uint32_t r = pn_new_root();
    pn_evaluate(pn_pool[r]);
    pn_set_numbers(pn_pool[r]);
    grow(r, start, time_limit, io);
    pn_win_horizon = 0;
    return r;
}

// shorten_win: after the root's win is proven, looks for quicker ones, so that the line played or
// shown is as short as the pool and the time allow. First downward: a tree that counts only wins in
// fewer moves than the longest line of the last proof, again after each proof; then upward from a
// win in one, as long as the trees show that there is none. `line` ends as the quickest proof's line.
void shorten_win(WinLine& line, const Stamp& start, long time_limit, const ProofIO* io) {
    auto may_go_on = [&] { return elapsed_since(start) <= time_limit && !(io && input_waits(*io)); };
    int best = (proof_depth(0, 0) + 1) / 2;
    // 1. Downward while each tree finds a proof.
    while (best > 1 && may_go_on()) {
        uint32_t r = limited_proof(best - 1, start, time_limit, io);
        if (!is_proven(pn_pool[r])) break;
        read_win_line(r, line);
        best = (proof_depth(r, 0) + 1) / 2;
    }
    // 2. Upward while each tree shows that there is no win that quick.
    for (int moves = 1; moves < best && may_go_on(); moves++) {
        uint32_t r = limited_proof(moves, start, time_limit, io);
        if (is_proven(pn_pool[r])) {
            read_win_line(r, line);
            break;
        }
        if (pn_pool[r].disproof != 0) break;
    }
}

// announce_win: the server hears of the first forced win of a game.
void announce_win(const char* text) {
    if (forced_win_announced) return;
    forced_win_announced = 1;
    std::printf("%s", text);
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
    void map(const PNNode& root) {
        if (mapped || !root.expanded) return;
        mapped = true;
        for (int i = 0; i < count; i++) child_of[i] = -1;
        int i = 0;
        for (int k = 0; k < root.child_count; k++) {
            Move m = pn_unpack_move(pn_pool[root.children + k].move);
            while (i < count && !(legal[i] && same_move(list[i], m))) i++;
            index_of_child[k] = i < count ? i : -1;
            if (i < count) child_of[i++] = k;
        }
    }
};

// least_explored: the legal, unrefuted root move with the least effort whose child can still grow;
// -1 when there is none. A child found lost on the way is marked refuted.
int least_explored(const RootMoves& moves, const PNNode& root, const int* effort, const bool* stuck) {
    int chosen = -1;
    for (int i = 0; i < moves.count; i++) {
        if (!moves.legal[i] || root_refuted[i] || stuck[i] || moves.child_of[i] < 0) continue;
        const PNNode& child = pn_pool[root.children + moves.child_of[i]];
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
// moves that lose by force and finds a forced reply. Results in pn_move, pn_forced, all_moves_lose
// and root_refuted; the board is left as it was.
void pn_root_search(const ProofIO& io) {
    // 1. Fresh results and the root moves.
    Stamp start = get_stamp();
    all_moves_lose = 0;
    std::memset(root_refuted, 0, sizeof root_refuted);
    pn_move = Move{};
    static RootMoves moves;  // large: kept out of the stack
    moves = RootMoves{};
    moves.generate();
    if (moves.count == 0 || moves.legal_count == 0 || !pn_pool_open()) return;
    // 2. The root of the tree, the engine as the attacker.
    pn_expansion_moves = 1;
    pn_iterations = pn_max_ply = pn_tt_stores = 0;
    hash_history[game_length + ply - 1] = hash_key;
    pn_root_side = !white_to_move;
    uint32_t r = pn_new_root();
    PNNode& root = pn_pool[r];
    pn_evaluate(root);
    if (root.value == PN_FALSE || root.value == PN_TRUE) {
        pn_pool_close();
        return;
    }
    pn_set_numbers(root);
    // 3. Cycles: about two thirds best-first from the root, the rest below the least explored root move.
    static int effort[MOVE_LIST_SIZE];
    static bool stuck[MOVE_LIST_SIZE];
    std::memset(effort, 0, sizeof effort);
    std::memset(stuck, 0, sizeof stuck);
    int primary = 0, secondary = 0;
    bool stop = elapsed_since(start) >= pn_time || input_waits(io);
    while (!stop && pn_pool_has_room() && root.proof != 0 && root.disproof != 0) {
        pn_iterations++;
        long before = pn_expansion_moves;
        if (before % 100 < PRIMARY_SHARE) {
            // Primary: the most-proving node of the whole tree.
            primary++;
            pn_path_start(r);
            if (!cycle()) break;
            moves.map(root);
            uint32_t best = best_child(root);
            int i = moves.index_of_child[best - root.children];
            if (i >= 0) effort[i] += static_cast<int>(pn_expansion_moves - before);
            if (is_proven(root)) {
                pn_forced = 1;
                announce_win("tellics kibitz Forced win!\n");
                pn_move = pn_unpack_move(pn_pool[best].move);
            } else if (is_disproven(root)) {
                pn_move = Move{};
            }
        } else {
            // Secondary: the most-proving node below the root move explored least so far.
            secondary++;
            int i = least_explored(moves, root, effort, stuck);
            if (i < 0) {
                pn_expansion_moves += SECONDARY_SKIP;
            } else {
                uint32_t c = root.children + static_cast<uint32_t>(moves.child_of[i]);
                pn_path_start(r);
                pn_path_enter(c);
                if (!cycle()) stuck[i] = true;
                effort[i] += static_cast<int>(pn_expansion_moves - before);
                const PNNode& child = pn_pool[c];
                if (is_proven(child)) {
                    pn_forced = 1;
                    announce_win("tellics kibitz Forced win! (alt)\n");
                    pn_move = pn_unpack_move(child.move);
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
    static bool lost[MOVE_LIST_SIZE];
    std::memset(lost, 0, sizeof lost);
    if (root.expanded) {
        moves.map(root);
        double best = -1.0;
        for (int k = 0; k < root.child_count; k++) {
            int i = moves.index_of_child[k];
            if (i < 0) continue;
            const PNNode& child = pn_pool[root.children + k];
            if (child.proof != 0) {
                double ratio = static_cast<double>(child.disproof) / child.proof;
                if (ratio > best) {
                    best = ratio;
                    pn_move = moves.list[i];
                }
                if (is_disproven(child)) {
                    // The position after the move: the opponent, to move there, wins.
                    losers++;
                    lost[i] = true;
                    root_refuted[i] = 1;
                    make_move(moves.list, i);
                    store_learned_position(MATE_BOUND, LEARN_NO_MOVE, PN_MAX_PLY);
                    unmake_move(moves.list, i);
                }
            } else {
                pn_forced = 1;
                pn_move = moves.list[i];
                best = PN_INFINITY;
            }
        }
    }
    // 5. A win is played along the quickest proof that the time left finds.
    int proof = root.proof, disproof = root.disproof;
    if (proof == 0) {
        static WinLine line;
        read_win_line(r, line);
        shorten_win(line, start, pn_time, &io);
        if (line.length > 0) pn_move = line.moves[0];
    }
    // 6. The server hears the figures, a forced reply, and that everything loses.
    if (io.xboard && io.post)
        std::printf("tellics whisper proof %d, disproof %d, %d losers, highest depth %d, primary %d, secondary %d\n",
                    proof, disproof, losers, pn_max_ply, primary, secondary);
    if (losers == moves.legal_count - 1) {
        std::printf("tellics whisper Forced reply\n");
        for (int i = 0; i < moves.count; i++)
            if (moves.legal[i] && !lost[i]) {
                pn_forced = 1;
                pn_move = moves.list[i];
                break;
            }
    }
    if (losers == moves.legal_count) all_moves_lose = 1;
    pn_pool_close();
}

// pn_check_move: after the alpha-beta search chose `candidate`, looks for a forced win of the opponent
// after it. Returns the candidate, or pn_move with move_refuted set when the opponent wins by force.
Move pn_check_move(Move candidate) {
    // 1. Small suicide endings are the tables' business.
    if (piece_count <= 3 && variant == SUICIDE) return candidate;
    // 2. The position after the candidate, the opponent as the attacker.
    ply = 1;
    pn_expansion_moves = pn_total_moves = 0;
    pn_iterations = pn_max_ply = 0;
    Move played[1] = {candidate};
    hash_history[game_length + ply - 1] = hash_key;
    make_move(played, 0);
    hash_history[game_length + ply - 1] = hash_key;
    pn_root_side = !white_to_move;
    Stamp start = get_stamp();
    if (!pn_pool_open()) {
        unmake_move(played, 0);
        return candidate;
    }
    uint32_t r = pn_new_root();
    PNNode& root = pn_pool[r];
    pn_evaluate(root);
    pn_set_numbers(root);
    // 3. Cycles until decided, out of room or out of time (read every few cycles).
    while (root.proof != 0 && root.disproof != 0 && pn_pool_has_room()) {
        pn_path_start(r);
        pn_iterations++;
        if (!cycle()) break;
        if (pn_iterations % TIME_CHECK_CYCLES == 0 && elapsed_since(start) > pn_time) break;
    }
    std::printf("P: %d D: %d N: %ld S: %ld Mem: %2.2fM Iters: %d\n", root.proof, root.disproof,
                pn_expansion_moves, pn_total_moves, megabytes_in_use(), pn_iterations);
    unmake_move(played, 0);
    // 4. A proof for the opponent refutes the candidate.
    Move result = candidate;
    if (root.proof == 0) {
        move_refuted = 1;
        result = pn_move;
    }
    pn_pool_close();
    return result;
}

// prove_position: the "prove" command: proves or disproves a forced win for the side to move within
// pn_time and prints the verdict and, for a win, the line of the quickest proof found.
void prove_position(const ProofIO& io) {
    // 1. The root, the side to move as the attacker.
    int saved_ply = ply;
    pn_expansion_moves = 1;
    pn_iterations = pn_total_moves = 0;
    ply = 1;
    pn_max_ply = pn_tt_stores = 0;
    hash_history[game_length + ply - 1] = hash_key;
    pn_root_side = !white_to_move;
    Stamp start = get_stamp();
    if (!pn_pool_open()) {
        ply = saved_ply;
        return;
    }
    uint32_t r = pn_new_root();
    PNNode& root = pn_pool[r];
    pn_evaluate(root);
    // 2. A side that has already lost has nothing to prove.
    if (root.value == PN_FALSE) {
        std::printf("This position is LOST.\n");
        pn_move = Move{};
        pn_pool_close();
        ply = saved_ply;
        return;
    }
    // 3. Cycles until decided, out of room, out of time or interrupted; a win is then shortened
    // while time is left.
    pn_set_numbers(root);
    grow(r, start, pn_time, &io);
    int proof = root.proof, disproof = root.disproof;
    WinLine line;
    int plies = 0;  // of the quickest win found
    if (proof == 0) {
        read_win_line(r, line);
        shorten_win(line, start, pn_time, &io);
        plies = line.length;
        // A win that the suicide tables know at the root is no finished game: their move goes on.
        if (line.length == 0) {
            line.moves[0] = suicide_table_move(&plies);
            line.length = line.moves[0].from || line.moves[0].target ? 1 : 0;
        }
    }
    // 4. The figures.
    long elapsed = elapsed_since(start);
    std::printf("P: %d D: %d N: %ld S: %ld Mem: %2.2fM Iters: %d MaxDepth: %d\n", proof, disproof,
                pn_expansion_moves, pn_total_moves, megabytes_in_use(), pn_iterations, pn_max_ply);
    if (!io.xboard)
        std::printf("Time : %f\n", elapsed / 100.0);
    else if (io.post)
        std::printf("tellics whisper proof %d, disproof %d, %ld nodes, %d forwards, %d iters, highest depth %d\n",
                    proof, disproof, pn_expansion_moves, pn_tt_stores, pn_iterations, pn_max_ply);
    pn_pool_close();
    ply = saved_ply;
    // 5. Not won: lost or unknown.
    pn_move = Move{};
    if (proof != 0) {
        std::printf(disproof == 0 ? "This position is LOST.\n" : "This position is UNKNOWN.\n");
        return;
    }
    // 6. Won: the line, the server's announcement, and the result when the game is already over.
    std::printf("This position is WON.\nPV: ");
    for (int q = 0; q < line.length; q++) {
        char text[16];
        move_to_coord(line.moves[q], text);
        std::printf("%s ", text);
    }
    int p = line.length;
    if (!forced_win_announced && io.xboard && io.post) {
        forced_win_announced = 1;
        std::printf("\ntellics kibitz Forced win in %d moves.\n", (plies + 1) / 2);
    }
    if (p == 0) {
        if (pn_root_side == 0) {
            std::printf("\n1-0 {White mates}\n");
            game_result = RESULT_WHITE_WINS;
        } else {
            std::printf("\n0-1 {Black mates}\n");
            game_result = RESULT_BLACK_WINS;
        }
    }
    std::printf("\n");
    // 7. The proposal: the first move of the line.
    if (p > 0) pn_move = line.moves[0];
}
