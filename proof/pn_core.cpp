// The proof-number search core: the node pool, leaf values, proof numbers, selection, expansion, update.
#include <bit>
#include <cassert>
#include <cstdlib>

#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "proof.h"

int pn_pool_nodes = PN_DEFAULT_POOL;  // records of the node pool

namespace {

// Divisors of the ply in the initial numbers: deeper leaves look harder to prove and to disprove.
constexpr int PLY_DIVISOR_STANDARD = 50, PLY_DIVISOR_SUICIDE = 150;
constexpr int PLY_DIVISOR_LOSERS_ENDGAME = 30, PLY_DIVISOR_LOSERS = 80;
constexpr int DECIDED_DEPTH = 127;  // the deepest draft a table entry holds: decided nodes use it

// value_for_mover: the value, seen from the attacker, of a node whose side to move wins or loses.
inline uint8_t value_for_mover(const ProofSearch& ps, bool mover_wins) {
    return mover_wins == (pn_is_or_node(ps) != 0) ? PN_TRUE : PN_FALSE;
}

// count_legal_in: legal moves of a generated list, the legality hint taken at the position.
inline int count_legal_in(const Move* list, int count) { return count_legal(list, count, in_check()); }

// count_replies: the moves of the side to move that the initial numbers count. Suicide counts the
// generated moves (the generator keeps the capture rule and every move is legal); losers counts the
// legal captures, or the legal moves when there is none; the other variants the legal moves.
int count_replies() {
    Move list[MOVE_LIST_SIZE];
    if (game_rules->captures == CAPTURES_GENERATED) return gen_moves(list, ALL_MOVES);
    if (game_rules->captures == CAPTURES_LEGAL) {
        int captures = count_legal_in(list, gen_moves(list, CAPTURES_ONLY));
        if (captures > 0) return captures;
    }
    return count_legal_in(list, gen_moves(list, ALL_MOVES));
}

// has_man: side s (0 White) has a piece on the board besides its king.
bool has_man(int s) {
    for (uint64_t left = side_pieces[s] & ~uint64_t{1}; left; left &= left - 1) {
        int code = board[piece_list[std::countr_zero(left)]];
        if (code != W_KING && code != B_KING) return true;
    }
    return false;
}

// leaf_value: the value of the position on the board by the rules of its variant. When the rules
// needed the count of replies, it goes into *replies (else -1 is left there).
uint8_t leaf_value(ProofSearch& ps, int* replies) {
    *replies = -1;
    if (variant == SUICIDE) {
        // 1. Suicide: the tables answer small endings (they know the suicide rule, not giveaway's).
        if (piece_count <= 3 && tables_loaded && game_rules->suicide_tables) {
            int r = suicide_table_probe(white_to_move);
            if (r != TABLE_UNKNOWN) return r == 0 ? PN_UNKNOWN : value_for_mover(ps, r > 0);
        }
        // 2. Suicide: a side without pieces has won.
        bool white_has = side_pieces[0] & ~uint64_t{1}, black_has = side_pieces[1] & ~uint64_t{1};
        if (white_has && black_has) return PN_UNKNOWN;
        int winner = white_has ? 1 : 0;
        return winner == ps.root_side ? PN_TRUE : PN_FALSE;
    }
    if (variant == LOSERS) {
        // 3. Losers: a side with only its king has won, White first.
        bool white_has = has_man(0), black_has = has_man(1);
        if (!white_has || !black_has) return (white_has ? 1 : 0) == ps.root_side ? PN_TRUE : PN_FALSE;
        // 4. Losers: a mated side has won too.
        if (!in_check()) return PN_UNKNOWN;
        *replies = count_replies();
        return *replies > 0 ? PN_UNKNOWN : value_for_mover(ps, true);
    }
    // 5. Normal chess and the drop variants: only mate decides a leaf.
    if (!in_check()) return PN_UNKNOWN;
    *replies = count_replies();
    return *replies > 0 ? PN_UNKNOWN : value_for_mover(ps, false);
}

// ply_divisor: the divisor of the initial numbers for the variant and phase.
inline int ply_divisor() {
    if (variant == SUICIDE) return PLY_DIVISOR_SUICIDE;
    if (variant == LOSERS) return phase == ENDGAME ? PLY_DIVISOR_LOSERS_ENDGAME : PLY_DIVISOR_LOSERS;
    return PLY_DIVISOR_STANDARD;
}

// value_at_horizon: the value of an undecided leaf where the attacker has run out of moves to win
// in: a loss, unless a side without a move wins here by the rules of suicide or losers.
uint8_t value_at_horizon(ProofSearch& ps, int replies) {
    if (!game_rules->no_moves_wins()) return PN_FALSE;
    if ((replies >= 0 ? replies : count_replies()) > 0) return PN_FALSE;
    int score = no_move_score();
    return score == 0 ? PN_FALSE : value_for_mover(ps, score > 0);
}

// set_leaf_numbers: the numbers of a node without children; replies is the count of replies when
// it is known, else -1.
void set_leaf_numbers(ProofSearch& ps, PNNode& node, int replies) {
    // 1. Nothing known yet.
    if (!node.evaluated) {
        node.proof = node.disproof = 1;
        return;
    }
    // 2. Decided and drawn leaves.
    switch (node.value) {
        case PN_FALSE: node.proof = PN_INFINITY, node.disproof = 0; return;
        case PN_TRUE: node.proof = 0, node.disproof = PN_INFINITY; return;
        case PN_DRAW: node.proof = node.disproof = PN_DRAW_NUMBER; return;
        default: break;
    }
    // 3. A repeated position or one beyond the horizon is never decided; when the win must come by
    // a given ply, neither counts as a win.
    store_key_history();
    if (ps.win_horizon) {
        if (ply >= ps.win_horizon || is_repetition()) {
            node.value = value_at_horizon(ps, replies);
            set_leaf_numbers(ps, node, replies);
            return;
        }
    } else if (ply > PN_MAX_PLY || is_repetition()) {
        node.proof = node.disproof = PN_DRAW_NUMBER;
        return;
    }
    // 4. Mobility: many replies make a node hard to prove for the side that has them.
    int n = replies >= 0 ? replies : count_replies();
    if (n == 0) {
        node.proof = node.disproof = 1;
        return;
    }
    int k = ply / ply_divisor();
    if (pn_is_or_node(ps)) {
        node.proof = 1 + k;
        node.disproof = n + k;
    } else {
        node.proof = n + k;
        node.disproof = 1 + k;
    }
}

// store_decided: a decided node's result for the table of the open pool (see ProofIO), from the side
// to move's point of view and at the deepest draft.
void store_decided(ProofSearch& ps, bool attacker_wins) {
    ps.table_stores++;
    if (ps.store_decided_hook) ps.store_decided_hook(attacker_wins == (pn_is_or_node(ps) != 0), DECIDED_DEPTH);
}

// init_child: the value and numbers of a new node with its position on the board.
inline void init_child(ProofSearch& ps, PNNode& node) {
    int replies;
    node.value = leaf_value(ps, &replies);
    node.evaluated = 1;
    set_leaf_numbers(ps, node, replies);
}

// add_children: one child per legal move of the list, written after the pool's last record.
// Returns the number of children.
int add_children(ProofSearch& ps, const Move* list, int count) {
    int check = in_check();
    int made = 0;
    store_key_history();
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        if (check_legal(list, i, check)) {
            PNNode& child = ps.pool[ps.used + made];
            child = PNNode{1, 1, 0, pn_pack_move(list[i]), 0, 0, 0, 0};
            made++;
            init_child(ps, child);
        }
        unmake_move(list, i);
    }
    return made;
}

}  // namespace

// pn_pool_open: a fresh pool of pn_pool_nodes records (at least one, for the root); 0 when there
// is not enough memory, after telling `out`. The tree's decided nodes go to io's table.
int pn_pool_open(ProofSearch& ps, const ProofIO& io, Reporter& out) {
    pn_pool_close(ps);
    ps.store_decided_hook = io.store_decided;
    uint32_t records = pn_pool_nodes > 1 ? static_cast<uint32_t>(pn_pool_nodes) : 1;
    ps.pool = static_cast<PNNode*>(std::calloc(records, sizeof(PNNode)));
    if (!ps.pool) {
        out.proof_pool_failed(records);
        return 0;
    }
    ps.capacity = records;
    ps.used = ps.peak = 0;
    return 1;
}

// pn_pool_close: frees the pool; the tree is gone.
void pn_pool_close(ProofSearch& ps) {
    std::free(ps.pool);
    ps.pool = nullptr;
    ps.capacity = ps.used = ps.peak = 0;
}

// pn_pool_reset: every record is free again.
void pn_pool_reset(ProofSearch& ps) { ps.used = 0; }

// pn_alloc: the index of `count` consecutive fresh records, or PN_NO_NODE when the pool lacks room.
uint32_t pn_alloc(ProofSearch& ps, uint32_t count) {
    if (count > ps.capacity - ps.used) return PN_NO_NODE;
    uint32_t first = ps.used;
    ps.used += count;
    if (ps.used > ps.peak) ps.peak = ps.used;
    return first;
}

// pn_new_root: a fresh pool holding only a root node (numbers 1 and 1), whose index it returns.
uint32_t pn_new_root(ProofSearch& ps) {
    pn_pool_reset(ps);
    uint32_t root = pn_alloc(ps, 1);
    ps.pool[root] = PNNode{1, 1, 0, 0, 0, 0, 0, 0};
    return root;
}

// pn_evaluate: sets the node's value from the position on the board.
void pn_evaluate(ProofSearch& ps, PNNode& node) {
    int replies;
    node.value = leaf_value(ps, &replies);
    node.evaluated = 1;
}

// pn_set_numbers: the proof and disproof number of a node, from its children when it has some, else
// from its own value and position (on the board). A node that becomes decided is stored in the
// transposition table.
void pn_set_numbers(ProofSearch& ps, PNNode& node) {
    if (!node.expanded) {
        set_leaf_numbers(ps, node, -1);
        return;
    }
    // 1. The best child for the side to move, and the sum over the others.
    const PNNode* child = ps.pool + node.children;
    const PNNode* end = child + node.child_count;
    int64_t sum = 0;
    int best = PN_INFINITY;
    int proof, disproof;
    if (pn_is_or_node(ps)) {
        for (; child < end; child++) {
            if (child->proof < best) best = child->proof;
            sum += child->disproof;
        }
        proof = best;
        disproof = sum < PN_INFINITY ? static_cast<int>(sum) : PN_INFINITY;
    } else {
        for (; child < end; child++) {
            if (child->disproof < best) best = child->disproof;
            sum += child->proof;
        }
        disproof = best;
        proof = sum < PN_INFINITY ? static_cast<int>(sum) : PN_INFINITY;
    }
    // 2. A decided node is also a result for the alpha-beta search (a loss only when it is not
    // merely a win that comes too late).
    if (proof == 0 || disproof == PN_INFINITY)
        store_decided(ps, true);
    else if ((disproof == 0 || proof == PN_INFINITY) && !ps.win_horizon)
        store_decided(ps, false);
    store_key_history();
    node.proof = proof;
    node.disproof = disproof;
}

// pn_path_start: the selection path holds only the given root.
void pn_path_start(ProofSearch& ps, uint32_t root) {
    ps.path[0] = root;
    ps.path_length = 1;
}

// pn_path_enter: plays the move of a child of the path's last node and puts the child on the path.
void pn_path_enter(ProofSearch& ps, uint32_t child) {
    assert(ps.path_length < PN_PATH_SIZE && child < ps.used);
    store_key_history();
    int d = ps.path_length - 1;
    ps.path_moves[d] = pn_unpack_move(ps.pool[child].move);
    make_move(ps.path_moves, d);
    ps.path[ps.path_length++] = child;
    if (ply > ps.max_ply) ps.max_ply = ply;
}

// pn_select: from the path's last node down to the most-proving node, which it returns with its
// position on the board: at the attacker's nodes the first child with the node's proof number, at
// the defender's the first child with its disproof number.
uint32_t pn_select(ProofSearch& ps) {
    uint32_t n = ps.path[ps.path_length - 1];
    while (ps.pool[n].expanded && ps.path_length < PN_PATH_SIZE) {
        const PNNode& node = ps.pool[n];
        uint32_t c = node.children, last = c + node.child_count - 1;
        if (pn_is_or_node(ps))
            while (c < last && ps.pool[c].proof != node.proof) c++;
        else
            while (c < last && ps.pool[c].disproof != node.disproof) c++;
        pn_path_enter(ps, c);
        n = c;
    }
    return n;
}

// pn_expand: gives the leaf (its position on the board) one child per legal move, each valued and
// numbered; a leaf without legal moves gets the value of a side that cannot move. Returns 0 when
// the leaf cannot grow: it is beyond PN_MAX_PLY, already has a final value, or the pool lacks room.
int pn_expand(ProofSearch& ps, uint32_t leaf) {
    PNNode& node = ps.pool[leaf];
    if (node.expanded || ply > PN_MAX_PLY || (node.evaluated && node.value != PN_UNKNOWN)) return 0;
    // 1. The moves: in losers the captures while one of them is legal.
    Move list[MOVE_LIST_SIZE];
    bool captures = game_rules->captures == CAPTURES_LEGAL;
    int count = gen_moves(list, captures ? CAPTURES_ONLY : ALL_MOVES);
    long generated = count;
    if (count > static_cast<int>(ps.capacity - ps.used)) return 0;
    // 2. One child per legal move, in generation order, right after the last record in use.
    int made = add_children(ps, list, count);
    if (made == 0 && captures) {
        count = gen_moves(list, ALL_MOVES);
        generated += count;
        if (count > static_cast<int>(ps.capacity - ps.used)) return 0;
        made = add_children(ps, list, count);
    }
    node.children = pn_alloc(ps, static_cast<uint32_t>(made));
    node.child_count = static_cast<uint16_t>(made);
    // 3. Without a move the game is over here.
    if (made > 0) {
        node.expanded = 1;
    } else {
        int score = no_move_score();
        node.evaluated = 1;
        node.value = score != 0 ? value_for_mover(ps, score > 0) : ps.win_horizon ? PN_FALSE : PN_DRAW;
    }
    ps.expansion_moves += generated;
    ps.total_moves += generated;
    return 1;
}

// pn_update: new numbers for every node of the path, the leaf first, taking each move back on the
// way, so that the root's position is on the board again.
void pn_update(ProofSearch& ps) {
    for (int d = ps.path_length - 1;; d--) {
        pn_set_numbers(ps, ps.pool[ps.path[d]]);
        if (d == 0) break;
        unmake_move(ps.path_moves, d - 1);
    }
    ps.path_length = 1;
}
