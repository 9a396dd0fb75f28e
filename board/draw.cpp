// is_repetition and game_draw_check: draws by repetition, by the fifty-move rule and by
// insufficient material, the losers win of a bare king; and the game's positions as the rules
// compare them.
#include "board.h"

namespace {

// How far back a claimed repetition looks: the half-moves that interfaces and servers search
// when they check a claim.
constexpr int CLAIM_WINDOW = 100;

// A game position as the repetition rule compares two: what stands where, who is to move, the
// castling rights, an en-passant capture that is on, and in the drop variants the hands and
// which pieces are promoted pawns (they go back to the hand as pawns).
struct GamePosition {
    uint64_t promoted;               // bit per playing square, a1 first
    uint8_t squares[64];             // piece code per playing square, a1 first
    uint8_t hands[2][B_BISHOP + 1];  // pieces in hand by side and code
    uint8_t side, castling, ep;      // White to move; four right bits; the en-passant square
    bool operator==(const GamePosition&) const = default;
};

// game_positions[k]: the position in which game half-move k is played.
GamePosition game_positions[MAX_GAME_LENGTH];

// key_seen: the board key stands at least `times` times in hash_history among the entries from
// `from` down to `low` (and to 0), every second one, as the same side to move saw them.
inline bool key_seen(int from, int low, int times) {
    int seen = 0;
    for (int j = from; j >= low && j >= 0; j -= 2)
        if (hash_history[j] == hash_key && ++seen >= times) return true;
    return false;
}

// castling_rights: bits 1, 2 White short and long, 4, 8 Black short and long, for each king and
// rook that stand unmoved on their squares.
int castling_rights() {
    if (!game_rules->castling) return 0;
    int rights = 0;
    auto unmoved = [](int sq, int code) { return board[sq] == code && moved_count[sq] == 0; };
    if (unmoved(E1, W_KING)) rights |= unmoved(H1, W_ROOK) * 1 + unmoved(A1, W_ROOK) * 2;
    if (unmoved(E8, B_KING)) rights |= unmoved(H8, B_ROOK) * 4 + unmoved(A8, B_ROOK) * 8;
    return rights;
}

// ep_capture_square: the en-passant square when a pawn of the side to move stands ready to take
// there, else 0.
int ep_capture_square() {
    if (!ep_square) return 0;
    int pawn = white_to_move ? W_PAWN : B_PAWN, back = white_to_move ? -12 : 12;
    return board[ep_square + back - 1] == pawn || board[ep_square + back + 1] == pawn ? ep_square : 0;
}

// current_position: the position on the board as the repetition rule sees it.
GamePosition current_position() {
    GamePosition p{};
    bool drops = game_rules->drops;
    for (int b = 0; b < 64; b++) {
        int sq = square_of(b % 8, b / 8);
        p.squares[b] = static_cast<uint8_t>(board[sq]);
        int n = piece_number[sq];
        if (drops && n > 0 && n < PIECE_SLOTS && was_promoted[n]) p.promoted |= uint64_t{1} << b;
    }
    if (drops)
        for (int s = 0; s < 2; s++)
            for (int code = W_PAWN; code <= B_BISHOP; code++)
                p.hands[s][code] = static_cast<uint8_t>(holdings[s][code] < 255 ? holdings[s][code] : 255);
    p.side = white_to_move != 0;
    p.castling = static_cast<uint8_t>(castling_rights());
    p.ep = static_cast<uint8_t>(ep_capture_square());
    return p;
}

}  // namespace

// start_game_record: the position on the board begins the game: no half-move played yet, and its
// key the first of the repetition history.
void start_game_record() {
    game_length = 0;
    hash_history[0] = hash_key;
}

// is_repetition: 1 when the current position of the search counts as a draw: it stood once before
// on the search line, or twice before in the game.
int is_repetition() {
    // 1. No repetition within four reversible half-moves.
    if (fifty < 4) return 0;
    int low = game_length - fifty + ply - 1;
    // 2. The search line, the root included: one earlier occurrence is enough.
    int floor = low > game_length ? low : game_length;
    if (key_seen(game_length + ply - 3, floor, 1)) return 1;
    // 3. The game before the root, with no irreversible half-move in between: two earlier
    // occurrences are needed (board keys only).
    if (fifty < 6) return 0;
    return key_seen(game_length - 1 - (ply % 2), low, 2) ? 1 : 0;
}

// record_game_position: notes the current position as the one in which game half-move
// game_length is played (make_move calls it for every move made from ply 0).
void record_game_position() {
    if (game_length >= 0 && game_length < MAX_GAME_LENGTH) game_positions[game_length] = current_position();
}

// is_threefold_repetition: 1 when the current game position stands for the third time by the
// rules. In the drop variants every move can be undone (a captured piece may come back as a
// drop), so the look-back crosses captures and pawn moves; elsewhere it stops at the last one.
int is_threefold_repetition() {
    GamePosition now = current_position();
    int low = game_length - CLAIM_WINDOW;
    if (!game_rules->drops && game_length - fifty > low) low = game_length - fifty;
    if (low < 0) low = 0;
    int seen = 0;
    for (int j = game_length - 2; j >= low; j -= 2)
        if (j < MAX_GAME_LENGTH && game_positions[j] == now && ++seen >= 2) return 1;
    return 0;
}

// insufficient_material: no sequence of moves can mate: the kings alone, with one knight or bishop
// in all, or with bishops that all stand on squares of one colour (normal chess only).
bool insufficient_material() {
    int knights = 0, bishops = 0, colours = 0;  // colours: bit 0 dark squares (a1's), bit 1 light
    bool minor_pieces_only = for_each_piece([&](int code, int sq) {
        switch (code) {
            case W_KING: case B_KING: return true;
            case W_KNIGHT: case B_KNIGHT: knights++; return true;
            case W_BISHOP: case B_BISHOP:
                bishops++;
                colours |= 1 << ((FILE_OF.v[sq] + RANK_OF.v[sq]) & 1);
                return true;
            default: return false;  // a pawn, rook or queen
        }
    });
    if (!minor_pieces_only) return false;
    if (knights + bishops <= 1) return true;
    return knights == 0 && colours != 3;
}

// draw_by_rule: the result of a draw that the rules give the current game position: insufficient
// material in normal chess, a third occurrence, or more than a hundred half-moves without capture
// or pawn move; RESULT_NONE for none.
int draw_by_rule() {
    if (variant == NORMAL && insufficient_material()) return RESULT_NO_MATERIAL;
    if (is_threefold_repetition()) return RESULT_REPETITION;
    return fifty > 100 ? RESULT_FIFTY_MOVES : RESULT_NONE;
}

// material_result: the win that the material on the board gives: in losers a side left with its
// king alone has won (White is looked at first, as the evaluation does); RESULT_NONE otherwise.
int material_result() {
    if (variant != LOSERS) return RESULT_NONE;
    bool has_man[2] = {false, false};  // 0 White, 1 Black: a piece besides the king
    for (int sq = A1; sq <= H8; sq++) {
        int code = board[sq];
        if (code >= W_PAWN && code <= B_BISHOP && code != W_KING && code != B_KING) has_man[code % 2 == 0] = true;
    }
    if (!has_man[0]) return win_result(true);
    return has_man[1] ? RESULT_NONE : win_result(false);
}

// game_draw_check: after the engine's move, a draw by the rules ends the game. A result already
// found (a mate given by the move) stands.
void game_draw_check() {
    if (!game_result) game_result = draw_by_rule();
}
