// make_move and unmake_move: play a move and take it back, keeping every incremental quantity.
#include <cassert>
#include <cstring>

#include "board.h"

namespace {

// The rook's squares of each castling code (index 1..4).
constexpr int ROOK_FROM[5] = {0, H1, A1, H8, A8};
constexpr int ROOK_TO[5] = {0, F1, D1, F8, D8};

// Where a moving piece's square is also kept: the king squares for kings, a scratch word for the rest,
// so that the common path of make and unmake needs no test of the piece kind.
thread_local int not_a_king;
// king_square_of: that word for a piece code (each thread's own, as the position is).
inline int& king_square_of(int code) { return code == W_KING ? white_king_sq : code == B_KING ? black_king_sq : not_a_king; }

// hold_key: the key of the k-th piece of a kind in hand (counts stay far below the table's width).
inline uint32_t hold_key(int code, int k) { return static_cast<unsigned>(k) < BOARD_SIZE ? zobrist[code][k] : 0; }

inline bool drop_variant() { return game_rules->drops; }

// hand_gain: a piece of code h enters the hand of side s (kept there only where captures go to hand).
inline void hand_gain(int s, int h) {
    if (s == 0)
        white_hand_value += hand_value[h];
    else
        black_hand_value += hand_value[h];
    material += piece_value[h];
    if (game_rules->captures_to_hand) {
        hand_count[s]++;
        holdings[s][h]++;
        hold_hash ^= hold_key(h, holdings[s][h]);
    }
}

// hand_loss: the exact reverse of hand_gain.
inline void hand_loss(int s, int h) {
    if (s == 0)
        white_hand_value -= hand_value[h];
    else
        black_hand_value -= hand_value[h];
    material -= piece_value[h];
    if (game_rules->captures_to_hand) {
        hold_hash ^= hold_key(h, holdings[s][h]);
        holdings[s][h]--;
        hand_count[s]--;
    }
}

// captured_in_hand: what a captured piece becomes in the capturer's hand (s is the capturer).
inline int captured_in_hand(int code, int promoted, int s) { return promoted ? W_PAWN + s : colour_swap(code); }

// move_piece: the board, key and moved counts of a piece going from one square to another.
inline void move_piece(int code, int from, int to) {
    board[to] = code;
    board[from] = EMPTY;
    moved_count[from]++;
    moved_count[to]++;
    hash_key ^= zobrist[code][from] ^ zobrist[code][to];
}

inline void move_piece_back(int code, int from, int to, int captured) {
    board[from] = code;
    board[to] = captured;
    moved_count[from]--;
    moved_count[to]--;
    hash_key ^= zobrist[code][from] ^ zobrist[code][to];
}

// lowest_free_number: the first free piece-list entry from 1, or 0 when the list is full. Eight
// entries are compared with zero at a time, in two four-lane vectors.
inline int lowest_free_number() {
    typedef int Lanes __attribute__((vector_size(16)));
    typedef long long Halves __attribute__((vector_size(16)));
    int n = 1;
    while (n + 8 <= PIECE_SLOTS) {
        Lanes low, high;
        std::memcpy(&low, piece_list + n, sizeof(low));
        std::memcpy(&high, piece_list + n + 4, sizeof(high));
        Halves zero = reinterpret_cast<Halves>((low == 0) | (high == 0));
        if (zero[0] | zero[1]) break;
        n += 8;
    }
    while (n < PIECE_SLOTS && piece_list[n]) n++;
    return n < PIECE_SLOTS ? n : 0;
}

// make_drop: a piece from the hand onto an empty square.
[[gnu::noinline]] void make_drop(const Move& m, UndoRecord& u) {
    int to = m.target, code = m.promoted, s = !white_to_move;
    fifty++;
    // 1. The lowest free piece number (none is left only after a set-up that overfilled the list).
    int n = lowest_free_number();
    piece_count++;
    piece_list[n] = to;
    u.captured_was_promoted = was_promoted[n];
    was_promoted[n] = 0;
    piece_number[to] = n;
    side_pieces[s] |= (uint64_t{1} << n) & ~uint64_t{1};  // number 0 (a full list) is never walked
    slider_pieces |= (uint64_t{is_slider(code)} << n) & ~uint64_t{1};
    // 2. Out of the hand; the value moves from hand to board, so material is unchanged.
    hand_count[s]--;
    hold_hash ^= hold_key(code, holdings[s][code]);
    holdings[s][code]--;
    if (s == 0)
        white_hand_value -= hand_value[code];
    else
        black_hand_value -= hand_value[code];
    // 3. Onto the board.
    board[to] = code;
    hash_key ^= zobrist[code][to];
    ply++;
    white_to_move ^= 1;
}

// unmake_drop: the reverse of make_drop.
[[gnu::noinline]] void unmake_drop(const Move& m, const UndoRecord& u) {
    int to = m.target, code = m.promoted, s = !white_to_move;
    int n = piece_number[to];
    piece_list[n] = 0;
    side_pieces[s] &= ~(uint64_t{1} << n);
    slider_pieces &= ~(uint64_t{1} << n);
    was_promoted[n] = u.captured_was_promoted;
    piece_number[to] = 0;
    piece_count--;
    hand_count[s]++;
    holdings[s][code]++;
    hold_hash ^= hold_key(code, holdings[s][code]);
    if (s == 0)
        white_hand_value += hand_value[code];
    else
        black_hand_value += hand_value[code];
    board[to] = EMPTY;
    hash_key ^= zobrist[code][to];
}

// make_special: the board part of a promotion, an en-passant capture or castling.
void make_special(const Move& m, UndoRecord& u, int code, int mover, int s) {
    int from = m.from, to = m.target;
    if (m.promoted) {
        int q = m.promoted;
        board[to] = q;
        board[from] = EMPTY;
        moved_count[from]++;
        moved_count[to]++;
        was_promoted[mover] = 1;
        slider_pieces |= uint64_t{is_slider(q)} << mover;
        hash_key ^= zobrist[code][from] ^ zobrist[q][to];
        material += piece_value[q] - piece_value[code];
    } else if (m.ep) {
        // The pawn taken stands beside the mover, behind the target square.
        int gone = code == W_PAWN ? to - 12 : to + 12, enemy = code ^ 3;  // W_PAWN <-> B_PAWN
        int n = piece_number[gone];
        u.captured_number = n;
        u.captured_was_promoted = was_promoted[n];
        piece_list[n] = 0;
        side_pieces[s ^ 1] &= ~(uint64_t{1} << n);
        piece_number[gone] = 0;
        board[gone] = EMPTY;
        moved_count[gone]++;
        hash_key ^= zobrist[enemy][gone];
        material -= piece_value[enemy];
        piece_count--;
        if (drop_variant()) hand_gain(s, code);
        move_piece(code, from, to);
    } else {
        king_square_of(code) = to;
        move_piece(code, from, to);
        int rook_from = ROOK_FROM[m.castled], rook_to = ROOK_TO[m.castled];
        int rook = board[rook_from], n = piece_number[rook_from];
        move_piece(rook, rook_from, rook_to);
        piece_list[n] = rook_to;
        piece_number[rook_to] = n;
        piece_number[rook_from] = 0;
        if (code == W_KING)
            white_castled = m.castled;
        else
            black_castled = m.castled;
    }
}

// unmake_special: the reverse of make_special, after the piece numbers are back.
void unmake_special(const Move& m, const UndoRecord& u, int code, int s, int victim) {
    int from = m.from, to = m.target;
    if (m.promoted) {
        int pawn = W_PAWN + s;
        move_piece_back(pawn, from, to, victim);
        was_promoted[piece_number[from]] = 0;  // a pawn is never promoted
        slider_pieces &= ~(uint64_t{1} << piece_number[from]);
        hash_key ^= zobrist[pawn][to] ^ zobrist[code][to];
        material -= piece_value[code] - piece_value[pawn];
    } else if (m.ep) {
        move_piece_back(code, from, to, EMPTY);
        int gone = code == W_PAWN ? to - 12 : to + 12, enemy = code ^ 3;
        int n = u.captured_number;
        board[gone] = enemy;
        piece_list[n] = gone;
        side_pieces[s ^ 1] |= uint64_t{1} << n;
        piece_number[gone] = n;
        was_promoted[n] = u.captured_was_promoted;
        moved_count[gone]--;
        hash_key ^= zobrist[enemy][gone];
        material += piece_value[enemy];
        piece_count++;
        if (drop_variant()) hand_loss(s, code);
    } else {
        king_square_of(code) = from;
        move_piece_back(code, from, to, EMPTY);
        int rook_from = ROOK_FROM[m.castled], rook_to = ROOK_TO[m.castled];
        int rook = board[rook_to], n = piece_number[rook_to];
        move_piece_back(rook, rook_from, rook_to, EMPTY);
        piece_list[n] = rook_from;
        piece_number[rook_from] = n;
        piece_number[rook_to] = 0;
        if (code == W_KING)
            white_castled = 0;
        else
            black_castled = 0;
    }
}

// take_victim: the bookkeeping of a capture on the target square, after the mover's part of the move.
[[gnu::noinline]] void take_victim(UndoRecord& u, int victim, int to, int c, int s) {
    int c_was = was_promoted[c];
    u.captured_number = c;
    u.captured_was_promoted = c_was;
    piece_list[c] = 0;
    side_pieces[s ^ 1] &= ~(uint64_t{1} << c);
    slider_pieces &= ~(uint64_t{1} << c);
    hash_key ^= zobrist[victim][to];
    piece_count--;
    material -= piece_value[victim];
    if (drop_variant()) hand_gain(s, captured_in_hand(victim, c_was, s));
}

// restore_victim: the reverse of take_victim.
[[gnu::noinline]] void restore_victim(const UndoRecord& u, int victim, int to, int s) {
    int c = u.captured_number, c_was = u.captured_was_promoted;
    piece_number[to] = c;
    piece_list[c] = to;
    side_pieces[s ^ 1] |= uint64_t{1} << c;
    slider_pieces |= uint64_t{is_slider(victim)} << c;
    was_promoted[c] = c_was;
    hash_key ^= zobrist[victim][to];
    piece_count++;
    material += piece_value[victim];
    if (drop_variant()) hand_loss(s, captured_in_hand(victim, c_was, s));
}

// make_rare: promotions, en passant and castling, case by case.
[[gnu::noinline]] void make_rare(const Move& m, UndoRecord& u) {
    ep_square = 0;
    int from = m.from, to = m.target, code = board[from], victim = board[to], s = !white_to_move;
    fifty = (code == W_PAWN || code == B_PAWN || victim != EMPTY) ? 0 : fifty + 1;
    int c = piece_number[to], mover = piece_number[from];
    u.captured_number = 0;
    u.captured_was_promoted = 0;
    if (victim != EMPTY) take_victim(u, victim, to, c, s);
    piece_list[mover] = to;
    piece_number[to] = mover;
    piece_number[from] = 0;
    make_special(m, u, code, mover, s);
    white_to_move ^= 1;
    ply++;
}

// unmake_rare: the reverse of make_rare.
[[gnu::noinline]] void unmake_rare(const Move& m, const UndoRecord& u) {
    int from = m.from, to = m.target, code = board[to], s = !white_to_move;
    int victim = m.ep ? EMPTY : m.captured;  // en passant names the pawn it takes
    int mover = piece_number[to];
    piece_list[mover] = from;
    piece_number[from] = mover;
    piece_number[to] = 0;
    if (victim != EMPTY) restore_victim(u, victim, to, s);
    unmake_special(m, u, code, s, victim);
}

}  // namespace

// play_move: make_move's work, inlined into both of its paths.
[[gnu::always_inline]] static inline void play_move(const Move* moves, int i) {
    const Move& m = moves[i];
    UndoRecord& u = undo_stack[ply];
    // 1. Save what is hard to recompute.
    u.ep_square = ep_square;
    u.fifty = fifty;
    if (!m.from) {
        ep_square = 0;
        make_drop(m, u);
        return;
    }
    if (m.promoted | m.ep | m.castled) {
        make_rare(m, u);
        return;
    }
    // 2. Every other move takes one path; a capture ends it with the victim's bookkeeping.
    const int from = m.from, to = m.target;
    const int code = board[from], victim = board[to];
    const int mover = piece_number[from], c = piece_number[to];
    const bool pawn = code <= B_PAWN, capture = victim != EMPTY;
    int step = to - from;  // a pawn's double step opens en passant on the square it passed
    ep_square = (pawn && (step == 24 || step == -24)) ? from + step / 2 : 0;
    fifty = (pawn || capture) ? 0 : u.fifty + 1;
    u.captured_number = 0;
    u.captured_was_promoted = 0;
    // 3. The mover.
    piece_list[mover] = to;
    piece_number[to] = mover;
    piece_number[from] = 0;
    hash_key ^= zobrist[code][from] ^ zobrist[code][to];
    board[to] = code;
    board[from] = EMPTY;
    moved_count[from]++;
    moved_count[to]++;
    king_square_of(code) = to;
    // 4. The other side moves.
    int s = !white_to_move;
    white_to_move = s;
    ply++;
    if (capture) take_victim(u, victim, to, c, s);
}

// make_game_move: a move from ply 0 is a game move; the repetition rule keeps the position it leaves.
[[gnu::noinline]] static void make_game_move(const Move* moves, int i) {
    record_game_position();
    play_move(moves, i);
}

// make_move: plays moves[i]; ply rises by one and the side to move changes.
void make_move(const Move* moves, int i) {
    assert(ply >= 0 && ply < UNDO_STACK_SIZE);
    assert(moves[i].target >= A1 && moves[i].target <= H8 && (!moves[i].from || piece_number[moves[i].from] > 0));
    if (ply == 0) [[unlikely]]
        make_game_move(moves, i);
    else
        play_move(moves, i);
    assert(board_is_ok());
}

// take_back: unmake_move's work.
[[gnu::always_inline]] static inline void take_back(const Move* moves, int i) {
    const Move& m = moves[i];
    ply--;
    const UndoRecord& u = undo_stack[ply];
    // 1. What was saved.
    ep_square = u.ep_square;
    fifty = u.fifty;
    int s = white_to_move;  // the mover's side index: 0 for White, whose opponent is to move
    white_to_move = !s;
    if (!m.from) {
        unmake_drop(m, u);
        return;
    }
    if (m.promoted | m.ep | m.castled) {
        unmake_rare(m, u);
        return;
    }
    // 2. Every other move: the mover back, then the captured piece.
    const int from = m.from, to = m.target, victim = m.captured;
    const int code = board[to], mover = piece_number[to];
    piece_list[mover] = from;
    piece_number[from] = mover;
    piece_number[to] = 0;
    hash_key ^= zobrist[code][from] ^ zobrist[code][to];
    board[from] = code;
    board[to] = victim;
    moved_count[from]--;
    moved_count[to]--;
    king_square_of(code) = from;
    if (victim != EMPTY) restore_victim(u, victim, to, s);
}

// unmake_move: takes back moves[i], the last move made.
void unmake_move(const Move* moves, int i) {
    assert(ply > 0 && ply <= UNDO_STACK_SIZE);
    take_back(moves, i);
    assert(board_is_ok());
}

// take_back_game_move: takes back the game's last half-move from its saved undo record, then
// renumbers the pieces. The pieces were renumbered after the move too, so the number the record
// gives the captured piece may now be another's: it comes back under a free one, and the
// promoted marks, which follow the numbers, stay with their pieces.
void take_back_game_move() {
    game_length--;
    const Move& m = game_moves[game_length];
    UndoRecord u = game_undo[game_length];
    if (!m.from)
        u.captured_was_promoted = 0;  // the slot's old mark means nothing after the renumbering
    else if (m.captured != EMPTY || m.ep)
        u.captured_number = lowest_free_number();  // one is free: a piece left the board
    undo_stack[0] = u;
    ply = 1;
    unmake_move(game_moves, game_length);
    ply = 0;
    rebuild_piece_list();
}
