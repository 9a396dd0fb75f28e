// Attack, check and legality tests: is_attacked, in_check, check_legal and the legal-move counts,
// gives_check, count_attackers.
#include <bit>
#include <initializer_list>

#include "movegen.h"

namespace {

// Pieces of one colour by role: colour 1 is White (odd codes), colour 0 Black.
struct ColourPieces {
    int pawn, knight, king, rook, queen, bishop;
};
constexpr ColourPieces PIECES_OF[2] = {{B_PAWN, B_KNIGHT, B_KING, B_ROOK, B_QUEEN, B_BISHOP},
                             {W_PAWN, W_KNIGHT, W_KING, W_ROOK, W_QUEEN, W_BISHOP}};

// on_board: false for the frame and anything outside the mailbox, so a missing king (square 0) is safe.
inline bool on_board(int sq) { return static_cast<unsigned>(sq) < BOARD_SIZE && board[sq] != OFF_BOARD; }

// What a piece code can do as an attacker of a colour (1 White, 0 Black): ROLES[colour][code].
constexpr uint8_t ROLE_DIAGONAL = 1, ROLE_ORTHOGONAL = 2, ROLE_KING = 4, ROLE_KNIGHT = 8, ROLE_PAWN = 16;
inline constexpr auto ROLES = [] {
    struct { uint8_t v[2][16]; } t{};
    for (int colour = 0; colour < 2; colour++) {
        const ColourPieces& s = PIECES_OF[colour];
        t.v[colour][s.pawn] = ROLE_PAWN;
        t.v[colour][s.knight] = ROLE_KNIGHT;
        t.v[colour][s.king] = ROLE_KING;
        t.v[colour][s.bishop] = ROLE_DIAGONAL;
        t.v[colour][s.rook] = ROLE_ORTHOGONAL;
        t.v[colour][s.queen] = ROLE_DIAGONAL | ROLE_ORTHOGONAL;
    }
    return t;
}();

inline constexpr bool orthogonal_step(int step) { return step == 12 || step == -12 || step == 1 || step == -1; }

// line_role: the slider role that moves along a line step.
inline constexpr unsigned line_role(int step) { return orthogonal_step(step) ? ROLE_ORTHOGONAL : ROLE_DIAGONAL; }

// sliders_attack: 1 when a rook, bishop or queen of `colour` (1 White, 0 Black) attacks the square:
// the first piece from the square toward an aligned slider is that slider.
inline int sliders_attack(int sq, int colour) {
    const uint8_t* role = ROLES.v[colour];
    const int8_t* toward = LINE_STEPS.v[sq];
    for (uint64_t left = slider_pieces & side_pieces[!colour]; left; left &= left - 1) {
        int from = piece_list[std::countr_zero(left)];
        int step = toward[from];
        if (!step || !(role[board[from]] & line_role(step))) continue;
        if (first_piece(sq, step) == from) return 1;
    }
    return 0;
}

// attacked: the scan behind is_attacked and is_attacked_no_king: pawns, knights and (when kings
// count) a king next to the square, then the rooks, bishops and queens of that colour, each looked
// at only when it shares a line with the square that it moves along.
template <bool KINGS_COUNT>
int attacked(int sq, int colour) {
    if (!on_board(sq)) return 0;
    const uint8_t* role = ROLES.v[colour & 1];
    // 1. Pawns: a White pawn attacks from one rank below, a Black pawn from one rank above.
    int behind = (colour & 1) ? sq - 12 : sq + 12;
    unsigned near = role[board[behind - 1]] | role[board[behind + 1]];
    // 2. Knights, and a king on a neighbouring square.
    unsigned jumps = 0, steps = 0;
    for (int d : KNIGHT_STEPS) jumps |= role[board[sq + d]];
    if (KINGS_COUNT)
        for (int d : KING_STEPS) steps |= role[board[sq + d]];
    if (((near & ROLE_PAWN) | (jumps & ROLE_KNIGHT) | (steps & ROLE_KING)) != 0) return 1;
    // 3. Sliders.
    return sliders_attack(sq, colour & 1);
}

// ZONE_BIT: a bit for each square within two files and two ranks of a king, by its offset from the
// king (the offsets of such squares are unique on the mailbox), 0 for any other offset.
constexpr int ZONE_REACH = 26;  // the largest offset in the zone: two ranks and two files
inline constexpr auto ZONE_BIT = [] {
    struct { uint32_t v[2 * ZONE_REACH + 1]; } t{};
    for (int rank = -2; rank <= 2; rank++)
        for (int file = -2; file <= 2; file++) t.v[12 * rank + file + ZONE_REACH] = 1U << ((rank + 2) * 5 + file + 2);
    return t;
}();

inline uint32_t zone_bit(int offset) {
    return static_cast<unsigned>(offset + ZONE_REACH) <= 2U * ZONE_REACH ? ZONE_BIT.v[offset + ZONE_REACH] : 0;
}

// zone_contacts: the squares of the king's zone that the pawns, knights and kings of `colour`
// attack, the contact attacks of attacked<true> for the whole zone at once.
uint32_t zone_contacts(int king, int colour) {
    const uint8_t* role = ROLES.v[colour];
    int ahead = colour ? 12 : -12;  // White pawns take towards rank 8
    uint32_t bits = 0;
    for (uint64_t left = side_pieces[!colour] & ~slider_pieces; left; left &= left - 1) {
        int offset = piece_list[std::countr_zero(left)] - king;
        unsigned r = role[board[offset + king]];
        if (r & ROLE_PAWN) {
            bits |= zone_bit(offset + ahead - 1) | zone_bit(offset + ahead + 1);
        } else if (r & ROLE_KNIGHT) {
            for (int d : KNIGHT_STEPS) bits |= zone_bit(offset + d);
        } else if (r & ROLE_KING) {
            for (int d : KING_STEPS) bits |= zone_bit(offset + d);
        }
    }
    return bits;
}

// zone_attacked: attacked<true> for a square of the zone of the king of the side to move, by the
// side not to move.
int zone_attacked(KingWatch& w, int sq) {
    int enemy = !white_to_move;
    if (!w.zone_known) {
        w.zone_contacts = zone_contacts(w.king, enemy);
        w.zone_known = 1;
    }
    return (w.zone_contacts & zone_bit(sq - w.king)) || sliders_attack(sq, enemy);
}

// line_step: the step from one square toward another on the line they share, else 0.
inline int line_step(int from, int toward) { return LINE_STEPS.v[from][toward]; }

// slider_behind: 1 when the first piece from k along step is a slider of `colour` that moves that way.
inline int slider_behind(int k, int step, int colour) {
    unsigned role = ROLES.v[colour & 1][board[first_piece(k, step)]];
    return (role & line_role(step)) != 0;
}

// castling_legal: 1 when none of the king's three squares is attacked by the side now to move. The
// move cannot change what attacks the king's home square, so a king known not to have been in
// check needs only the other two tested.
[[gnu::noinline]] int castling_legal(int castled, int was_in_check) {
    int home = castled <= 2 ? E1 : E8;
    int way = (castled & 1) ? 1 : -1;
    int enemy = white_to_move;
    return !(was_in_check && attacked<true>(home, enemy)) && !attacked<true>(home + way, enemy) &&
           !attacked<true>(home + 2 * way, enemy);
}

[[gnu::noinline]] int king_unattacked(int king) { return !attacked<true>(king, white_to_move); }

[[gnu::noinline]] int line_unopened(int king, int step) { return !slider_behind(king, step, white_to_move); }

}  // namespace

// is_attacked: 1 when a piece of `colour` (odd White, even Black) attacks the square.
int is_attacked(int square, int colour) { return attacked<true>(square, colour); }

// is_attacked_no_king: the same, with kings counting only as blockers.
int is_attacked_no_king(int square, int colour) { return attacked<false>(square, colour); }

// in_check: 1 when the king of the side to move is attacked; never in suicide.
int in_check() {
    if (!game_rules->royal_king) return 0;
    return white_to_move ? attacked<true>(white_king_sq, 0) : attacked<true>(black_king_sq, 1);
}

// check_legal: 1 when the move just made (moves[i]) leaves the mover's king unattacked.
int check_legal(const Move* moves, int i, int was_in_check) {
    if (!game_rules->royal_king) return 1;
    const Move& m = moves[i];
    int king = white_to_move ? black_king_sq : white_king_sq;  // the mover's king
    int from = m.from, step = line_step(king, from);           // read early: the loads take time

    // 1. Castling: the king's square, the square it crosses and the one it lands on.
    if (m.castled) return castling_legal(m.castled, was_in_check);
    // 2. After a move made in check, a king move or en passant (which lifts a second pawn off a
    // line) the king is tested in full.
    if (was_in_check || king == m.target || m.ep) return king_unattacked(king);
    // 3. A drop made out of check cannot expose the king.
    if (!from) return 1;

    // 4. Otherwise only a line through the from-square can open, and not the one the piece moved along.
    if (!step) return 1;
    int along = line_step(from, m.target);
    if (along == step || along == -step) return 1;

    // 5. Walk from the king through the from-square to the first piece.
    return line_unopened(king, step);
}

// is_legal: 1 when moves[i] is legal in the current position: it is made, tested and taken back.
int is_legal(const Move* moves, int i, int was_in_check) {
    make_move(moves, i);
    int legal = check_legal(moves, i, was_in_check);
    unmake_move(moves, i);
    return legal;
}

// count_legal: how many of the first `count` moves are legal.
int count_legal(const Move* moves, int count, int was_in_check) {
    int legal = 0;
    for (int i = 0; i < count; i++) legal += is_legal(moves, i, was_in_check);
    return legal;
}

// first_legal: the index of the first legal move among the first `count`, -1 when none is.
int first_legal(const Move* moves, int count, int was_in_check) {
    for (int i = 0; i < count; i++)
        if (is_legal(moves, i, was_in_check)) return i;
    return -1;
}

// watch_king: fills w with the pins on the king of the side to move and, when `checked`, the checks,
// found by the same attackers that in_check looks for.
void watch_king(KingWatch& w, int checked) {
    int king = white_to_move ? white_king_sq : black_king_sq;
    w.king = king;
    w.checks = w.check_square = w.check_step = w.pins = w.zone_known = 0;
    if (!on_board(king)) return;
    int colour = !white_to_move;  // the attackers: 1 White, 0 Black
    const uint8_t* role = ROLES.v[colour];
    auto check = [&w](int square, int step) {
        w.checks++;
        w.check_square = square;
        w.check_step = step;
    };
    // 1. Contact checks: pawns, knights, a king.
    if (checked) {
        int behind = colour ? king - 12 : king + 12;
        for (int sq : {behind - 1, behind + 1})
            if (role[board[sq]] & ROLE_PAWN) check(sq, 0);
        for (int d : KNIGHT_STEPS)
            if (role[board[king + d]] & ROLE_KNIGHT) check(king + d, 0);
        for (int d : KING_STEPS)
            if (role[board[king + d]] & ROLE_KING) check(king + d, 0);
    }
    // 2. Each slider on a line of the king that it moves along: a check when nothing stands
    //    between, a pin when one piece of the side to move does.
    const int8_t* toward = LINE_STEPS.v[king];
    for (uint64_t left = slider_pieces & side_pieces[!colour]; left; left &= left - 1) {
        int from = piece_list[std::countr_zero(left)];
        int step = toward[from];
        if (!step || !(role[board[from]] & line_role(step))) continue;
        int first = first_piece(king, step);
        if (first == from) {
            check(from, step);
        } else if (is_white(board[first]) == (white_to_move != 0) && first_piece(first, step) == from &&
                   w.pins < 8) {
            w.pin_square[w.pins] = first;
            w.pin_step[w.pins++] = step;
        }
    }
    if (w.checks > 2) w.checks = 2;
}

// king_step_safe: 1 when the king of the side to move, once it has left its square, would not be
// attacked on `target`: the test check_legal makes after the step, made before it.
int king_step_safe(KingWatch& w, int target) {
    int code = board[w.king];
    board[w.king] = EMPTY;  // lines through the king's square open as it leaves
    int safe = !zone_attacked(w, target);
    board[w.king] = code;
    return safe;
}

// castling_path_safe: 1 when the squares that castling crosses and lands on are not attacked,
// tested before the move by a king not in check (castling then cannot open a line onto them).
int castling_path_safe(KingWatch& w, int castled) {
    int way = (castled & 1) ? 1 : -1;
    return !zone_attacked(w, w.king + way) && !zone_attacked(w, w.king + 2 * way);
}

// gives_check: 1 when the move just made (moves[i]) attacks the king of the side now to move.
int gives_check(const Move* moves, int i) {
    if (!game_rules->royal_king) return 0;
    const Move& m = moves[i];
    int mover = !white_to_move;
    int king = white_to_move ? white_king_sq : black_king_sq;
    if (!on_board(king)) return 0;
    int to = m.target;
    int code = board[to];

    // 1. Direct check by the piece on the target square.
    switch (code) {
        case W_PAWN:
            if (king == to + 11 || king == to + 13) return 1;
            break;
        case B_PAWN:
            if (king == to - 11 || king == to - 13) return 1;
            break;
        case W_KNIGHT:
        case B_KNIGHT:
            for (int d : KNIGHT_STEPS)
                if (king == to + d) return 1;
            break;
        case W_KING:
        case B_KING:
            if (m.castled) return attacked<true>(king, mover);
            break;
        default: {
            int step = line_step(king, to);
            if (!step) break;
            bool straight = orthogonal_step(step);
            bool moves_so = (code == W_QUEEN || code == B_QUEEN) ||
                            (straight ? (code == W_ROOK || code == B_ROOK) : (code == W_BISHOP || code == B_BISHOP));
            if (moves_so && first_piece(king, step) == to) return 1;
            break;
        }
    }
    // 2. Discovered check through the from-square; en passant also lifts the captured pawn, so test in full.
    if (!m.from) return 0;
    if (m.ep) return attacked<true>(king, mover);
    int step = line_step(king, m.from);
    return step ? slider_behind(king, step, mover) : 0;
}

// count_attackers: attacks of `colour` on a square, at most one king-or-pawn contact per group of lines.
int count_attackers(int square, int colour) {
    if (!on_board(square)) return 0;
    const ColourPieces& s = PIECES_OF[colour & 1];
    int count = 0;
    // 1. Orthogonals, in the order +12, -12, +1, -1.
    for (int d : ORTHOGONAL_STEPS) {
        int code = board[square + d];
        if (code == s.king) {
            count++;
            break;
        }
        int far = code == EMPTY ? board[first_piece(square + d, d)] : code;
        if (far == s.rook || far == s.queen) count++;
    }
    // 2. Diagonals, in the order +11, -11, +13, -13; a pawn on the first square ends that direction.
    for (int d : DIAGONAL_STEPS) {
        int code = board[square + d];
        bool pawn_attacks = (colour & 1) ? d < 0 : d > 0;
        if ((code == s.pawn && pawn_attacks) || code == s.king) {
            count++;
            break;
        }
        if (code == s.pawn) continue;
        int far = code == EMPTY ? board[first_piece(square + d, d)] : code;
        if (far == s.bishop || far == s.queen) count++;
    }
    // 3. Knights.
    for (int d : KNIGHT_STEPS)
        if (board[square + d] == s.knight) count++;
    return count;
}

// no_move_score: the score of a node whose side to move has no legal move, as the rules' without_moves
// says: a win, a win for the side with fewer pieces (equal counts draw), or mate or stalemate.
int no_move_score() {
    switch (game_rules->without_moves) {
        case NO_MOVES_FEWER_WIN: {
            int mine = 0, theirs = 0;
            for_each_piece([&](int code, int) { (is_white(code) == (white_to_move != 0) ? mine : theirs)++; });
            if (mine == theirs) return 0;
            return mine < theirs ? MATE - ply : ply - MATE;
        }
        case NO_MOVES_WIN: return MATE - ply;
        default: return in_check() ? ply - MATE : 0;
    }
}
