// gen_moves: the pseudo-legal moves of the side to move in every variant, drops included.
#include <bit>

#include "movegen.h"

// What the last call found besides its moves.
thread_local int king_capture;   // a move could take the opponent's king (the last move was illegal)
thread_local int capture_found;  // a capture was written (in suicide: only captures were)

namespace {

// What a destination square means to the mover.
enum Target : uint8_t { T_FRAME, T_EMPTY, T_OWN, T_ENEMY, T_ENEMY_KING };

// TARGET_CLASS[kings_are_pieces][mover is white][code]: kings are ordinary pieces in suicide.
inline constexpr auto TARGET_CLASS = [] {
    struct { uint8_t v[2][2][16]; } t{};
    for (int suicide = 0; suicide < 2; suicide++)
        for (int white = 0; white < 2; white++)
            for (int code = 0; code < 16; code++) {
                uint8_t kind = T_FRAME;
                if (code == EMPTY)
                    kind = T_EMPTY;
                else if (code >= W_PAWN && code <= B_BISHOP) {
                    bool own = (code & 1) == white;
                    bool king = code == W_KING || code == B_KING;
                    kind = own ? T_OWN : (king && !suicide) ? T_ENEMY_KING : T_ENEMY;
                }
                t.v[suicide][white][code] = kind;
            }
    return t;
}();

// The order in which each piece's directions are walked (with the piece-number order of the walk
// and the order of the drops) fixes the order of the list, and a best move is remembered by its
// index in the list: the transposition tables hold indices, and so do the learn files on disk,
// whose moves go back into the tables in later games. Changing an order would make every stored
// index name another move, and would change the search.
constexpr int KNIGHT_ORDER[8] = {-25, -23, -14, -10, 10, 14, 23, 25};
constexpr int KING_ORDER[8] = {-13, -12, -11, -1, 1, 11, 12, 13};
constexpr int ROOK_ORDER[4] = {-12, -1, 1, 12};
constexpr int BISHOP_ORDER[4] = {-13, -11, 11, 13};

// The cursor of one call: where the next record goes, what the targets mean, and the flags found
// so far (kept here, not in the globals, so that writing a record cannot disturb them).
struct Writer {
    Move* moves;
    int count;
    const uint8_t* target_class;
    int from;
    bool found;         // a capture was written
    bool king_capture;  // the opponent's king can be taken

    // add: one record, dropped silently once the list is full.
    void add(int to, int captured, int promoted, int castled, int ep) {
        if (count < MOVE_LIST_SIZE) moves[count++] = Move{from, to, captured, promoted, castled, ep};
    }
};

// promotions: queen, rook, bishop, knight (and the king in suicide), in the mover's colour.
inline void promotions(Writer& w, int to, int captured, int white, bool with_king) {
    int black = !white;
    w.add(to, captured, W_QUEEN + black, 0, 0);
    w.add(to, captured, W_ROOK + black, 0, 0);
    w.add(to, captured, W_BISHOP + black, 0, 0);
    w.add(to, captured, W_KNIGHT + black, 0, 0);
    if (with_king) w.add(to, captured, W_KING + black, 0, 0);
}

// step: one destination of a knight or king.
template <bool CAPTURES>
inline void step(Writer& w, int to) {
    int code = board[to];
    switch (w.target_class[code]) {
        case T_EMPTY:
            if (!CAPTURES) w.add(to, EMPTY, 0, 0, 0);
            break;
        case T_ENEMY:
            w.add(to, code, 0, 0, 0);
            w.found = true;
            break;
        case T_ENEMY_KING:
            w.king_capture = true;
            break;
        default:
            break;
    }
}

// ray: a slider's line walked until something blocks it.
template <bool CAPTURES>
inline void ray(Writer& w, int direction) {
    int to = w.from + direction;
    while (board[to] == EMPTY) {
        if (!CAPTURES) w.add(to, EMPTY, 0, 0, 0);
        to += direction;
    }
    int code = board[to];
    int kind = w.target_class[code];
    if (kind == T_ENEMY) {
        w.add(to, code, 0, 0, 0);
        w.found = true;
    } else if (kind == T_ENEMY_KING) {
        w.king_capture = true;
    }
}

// pawn_capture: a capture toward one diagonal, promoting on the last rank.
inline void pawn_capture(Writer& w, int to, int white, bool last_rank, bool with_king) {
    int code = board[to];
    int kind = w.target_class[code];
    if (kind == T_ENEMY) {
        if (last_rank)
            promotions(w, to, code, white, with_king);
        else
            w.add(to, code, 0, 0, 0);
        w.found = true;
    } else if (kind == T_ENEMY_KING) {
        w.king_capture = true;
    }
}

// pawn: pushes (or promotions), then captures toward +13 and +11 (mirrored for Black), then en passant.
template <bool CAPTURES>
inline void pawn(Writer& w, int white) {
    int sq = w.from;
    int forward = white ? 12 : -12;
    int rank = RANK_OF.v[sq];
    bool on_seventh = rank == (white ? 7 : 2);
    bool with_king = game_rules->promotes_to_king;
    // a. Pushes and promotions; a list of captures looks at the square ahead only on the seventh rank
    // (where captures are compulsory it holds the captures alone).
    if ((!CAPTURES || on_seventh) && board[sq + forward] == EMPTY) {
        if (on_seventh && game_rules->captures == CAPTURES_FREE) {
            promotions(w, sq + forward, EMPTY, white, false);
        } else if (!CAPTURES) {
            if (on_seventh) {
                promotions(w, sq + forward, EMPTY, white, with_king);
            } else {
                w.add(sq + forward, EMPTY, 0, 0, 0);
                if (rank == (white ? 2 : 7) && board[sq + 2 * forward] == EMPTY)
                    w.add(sq + 2 * forward, EMPTY, 0, 0, 0);
            }
        }
    }
    // b. Captures.
    int left = white ? 13 : -13, right = white ? 11 : -11;
    pawn_capture(w, sq + left, white, on_seventh, with_king);
    pawn_capture(w, sq + right, white, on_seventh, with_king);
    // c. En passant.
    if (ep_square && (ep_square == sq + left || ep_square == sq + right)) {
        w.add(ep_square, white ? B_PAWN : W_PAWN, 0, 0, 1);
        w.found = true;
    }
}

// castling: the king's moves to g1/c1 (g8/c8) while king and rook are unmoved and the path is empty.
inline void castling(Writer& w, int white) {
    int home = white ? E1 : E8;
    if (w.from != home || moved_count[home] || !game_rules->castling) return;
    int rook = white ? W_ROOK : B_ROOK;
    int short_code = white ? 1 : 3;
    if (!moved_count[home + 3] && board[home + 3] == rook && board[home + 1] == EMPTY &&
        board[home + 2] == EMPTY)
        w.add(home + 2, EMPTY, 0, short_code, 0);
    if (!moved_count[home - 4] && board[home - 4] == rook && board[home - 1] == EMPTY &&
        board[home - 2] == EMPTY && board[home - 3] == EMPTY)
        w.add(home - 2, EMPTY, 0, short_code + 1, 0);
}

// expand: every move of the piece on w.from.
template <bool CAPTURES>
[[gnu::always_inline]] inline void expand(Writer& w, int code, int white) {
    switch (code) {
        case W_PAWN:
        case B_PAWN:
            pawn<CAPTURES>(w, white);
            break;
        case W_KNIGHT:
        case B_KNIGHT:
            for (int d : KNIGHT_ORDER) step<CAPTURES>(w, w.from + d);
            break;
        case W_KING:
        case B_KING:
            for (int d : KING_ORDER) step<CAPTURES>(w, w.from + d);
            if (!CAPTURES) castling(w, white);
            break;
        case W_ROOK:
        case B_ROOK:
            for (int d : ROOK_ORDER) ray<CAPTURES>(w, d);
            break;
        case W_BISHOP:
        case B_BISHOP:
            for (int d : BISHOP_ORDER) ray<CAPTURES>(w, d);
            break;
        case W_QUEEN:
        case B_QUEEN:
            for (int d : KING_ORDER) ray<CAPTURES>(w, d);
            break;
        default:
            break;
    }
}

// walk_pieces: expands the mover's pieces in piece-number order. Returns false when a suicide
// pass must restart in captures-only mode.
template <bool CAPTURES>
[[gnu::always_inline]] inline bool walk_pieces(Writer& w, int white, bool suicide) {
    for (uint64_t left = side_pieces[!white] & ~uint64_t{1}; left; left &= left - 1) {
        int sq = piece_list[std::countr_zero(left)];
        int code = board[sq];
        if (suicide) {
            if (!CAPTURES && w.found) return false;
        } else if (w.king_capture) {
            break;
        }
        w.from = sq;
        expand<CAPTURES>(w, code, white);
    }
    return !(suicide && !CAPTURES && w.found);
}

// drops: every held piece on every empty square, pawns not on the first or last rank.
void drops(Writer& w, int white) {
    const int* hand = holdings[!white];
    int black = !white;
    int pawn = hand[W_PAWN + black] > 0, knight = hand[W_KNIGHT + black] > 0,
        bishop = hand[W_BISHOP + black] > 0, rook = hand[W_ROOK + black] > 0,
        queen = hand[W_QUEEN + black] > 0;
    if (!(pawn | knight | bishop | rook | queen)) return;
    w.from = 0;
    for (int sq = A1; sq <= H8; sq++) {
        if (board[sq] != EMPTY) continue;
        int rank = RANK_OF.v[sq];
        if (pawn && rank != 1 && rank != 8) w.add(sq, EMPTY, W_PAWN + black, 0, 0);
        if (knight) w.add(sq, EMPTY, W_KNIGHT + black, 0, 0);
        if (bishop) w.add(sq, EMPTY, W_BISHOP + black, 0, 0);
        if (rook) w.add(sq, EMPTY, W_ROOK + black, 0, 0);
        if (queen) w.add(sq, EMPTY, W_QUEEN + black, 0, 0);
    }
}

// generate: gen_moves for one mode; CAPTURES never in suicide, whose own rule decides what it writes.
template <bool CAPTURES>
int generate(Move* moves) {
    // 1. A fresh cursor. Where the generator keeps the capture rule, kings are plain pieces too.
    bool suicide = game_rules->captures == CAPTURES_GENERATED;
    int white = white_to_move ? 1 : 0;
    Writer w{moves, 0, TARGET_CLASS.v[suicide][white], 0, false, false};

    // 2. The pieces; a suicide pass that meets a capture starts again with captures only.
    bool complete = walk_pieces<CAPTURES>(w, white, suicide);
    if (!CAPTURES && !complete) {
        w.count = 0;
        walk_pieces<true>(w, white, suicide);
    }

    // 3. Drops (no variant with drops has suicide's rule).
    if (!CAPTURES && game_rules->drops && !w.king_capture) drops(w, white);

    // 4. The flags; suicide ignores king captures.
    capture_found = w.found;
    king_capture = w.king_capture && !suicide;
    return w.count;
}

}  // namespace

// gen_moves: writes the pseudo-legal moves of the side to move into moves[0 .. n-1] and returns n.
int gen_moves(Move* moves, GenMode mode) {
    return mode == CAPTURES_ONLY && game_rules->captures != CAPTURES_GENERATED ? generate<true>(moves) : generate<false>(moves);
}
