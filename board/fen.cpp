// set_board_fen and print_board: positions from FEN text, the hands from bracket groups, and the diagram.
#include <cassert>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "../movegen/movegen.h"
#include "board.h"

namespace {

constexpr int ROW_START[8] = {110, 98, 86, 74, 62, 50, 38, 26};  // a8, a7, ..., a1
constexpr const char* DIAGRAM_CELL[14] = {"",   " P", "*P", " N", "*N", " K", "*K",
                                          " R", "*R", " Q", "*Q", " B", "*B", "  "};
constexpr const char* DIAGRAM_RULE = "+----+----+----+----+----+----+----+----+";

int code_of_letter(char c) {
    switch (c) {
        case 'P': return W_PAWN;
        case 'N': return W_KNIGHT;
        case 'K': return W_KING;
        case 'R': return W_ROOK;
        case 'Q': return W_QUEEN;
        case 'B': return W_BISHOP;
        case 'p': return B_PAWN;
        case 'n': return B_KNIGHT;
        case 'k': return B_KING;
        case 'r': return B_ROOK;
        case 'q': return B_QUEEN;
        case 'b': return B_BISHOP;
        default: return 0;
    }
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

// A parsed placement, kept apart until the whole text has proved sound.
struct Placement {
    int code[BOARD_SIZE];
    bool promoted[BOARD_SIZE];
};

// read_placement: fills the 64 squares from the placement field; false unless it is exactly
// eight rows of eight squares. Leaves p after the field (and after a bracket group of hands).
bool read_placement(const char*& p, Placement& out, const char*& hands) {
    for (int& c : out.code) c = OFF_BOARD;
    for (bool& b : out.promoted) b = false;
    hands = nullptr;
    int row = 0, column = 0, last_square = 0;
    for (; *p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r'; p++) {
        char c = *p;
        if (c == '[') {  // the hands follow the placement directly
            hands = p;
            while (*p && *p != ']') p++;
            if (*p != ']') return false;
            continue;
        }
        if (hands) return false;  // nothing may follow the hands within the field
        if (c >= '1' && c <= '8') {
            int n = c - '0';
            if (column + n > 8) return false;
            for (int k = 0; k < n; k++) out.code[ROW_START[row] + column + k] = EMPTY;
            column += n;
        } else if (c == '/') {
            if (column != 8 || row == 7) return false;
            row++;
            column = 0;
        } else if (c == '~') {
            if (!last_square) return false;
            out.promoted[last_square] = true;
            last_square = 0;
        } else if (int code = code_of_letter(c)) {
            if (column >= 8) return false;
            last_square = ROW_START[row] + column;
            out.code[last_square] = code;
            column++;
            continue;
        } else {
            return false;
        }
        last_square = 0;
    }
    return row == 7 && column == 8;
}

bool hands_cut;  // read_hand_group left pieces out: the board and the hands held too many

// read_hand_group: adds the pieces of one bracket group's letters to the hands; false on a bad letter.
bool read_hand_group(const char*& p, bool by_case, int side) {
    for (; *p && *p != ']'; p++) {
        char c = *p;
        if (c == '-') continue;
        int code = code_of_letter(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (code == 0 || code == W_KING) return false;
        int s = by_case ? (std::isupper(static_cast<unsigned char>(c)) ? 0 : 1) : side;
        if (s == 1) code++;
        if (holdings[s][code] >= 30) continue;  // no real hand holds more
        // Every piece in hand may be dropped, and the piece list numbers no more than MAX_PIECES.
        if (piece_count + hand_count[0] + hand_count[1] >= MAX_PIECES) {
            hands_cut = true;
            continue;
        }
        hand_count[s]++;
        holdings[s][code]++;
        hold_hash ^= zobrist[code][holdings[s][code]];
    }
    return *p == ']';
}

// read_hands: the letters of the bracket groups into the hands; false on a bad letter.
bool read_hands(const char* text, bool lone_group_by_case) {
    const char* p = std::strchr(text, '[');
    if (!p) return true;
    p++;
    const char* second = nullptr;
    {
        const char* close = std::strchr(p, ']');
        if (close) second = std::strchr(close, '[');
    }
    if (!second) return read_hand_group(p, lone_group_by_case, 0);
    if (!read_hand_group(p, false, 0)) return false;
    p = second + 1;
    return read_hand_group(p, false, 1);
}

void clear_hands() {
    std::memset(holdings, 0, sizeof(holdings));
    hold_hash = HOLD_KEY_START;
    white_hand_value = black_hand_value = 0;
    hand_count[0] = hand_count[1] = 0;
}

}  // namespace

// set_holdings_text: empties both hands, then fills them from "[White's pieces] [Black's pieces]".
// A lone group is White's, or with `lone_group_by_case` both hands, upper case White's (the form
// that follows a FEN placement). Letters read before a bad one stay; false on a bad one.
bool set_holdings_text(const char* text, bool lone_group_by_case, Reporter& out) {
    clear_hands();
    hands_cut = false;
    bool sound = read_hands(text, lone_group_by_case);
    count_material();
    if (hands_cut)
        out.notef("Too many pieces: the board and the hands hold at most %d; the rest are left out.\n", MAX_PIECES);
    return sound;
}

namespace {

// Why a FEN text was refused.
constexpr const char* FEN_BAD_PLACEMENT = "the placement is not eight rows of eight squares of known letters";
constexpr const char* FEN_BAD_SIDE = "the side to move must be w or b";
constexpr const char* FEN_BAD_EP = "no pawn has just passed over the en-passant square";
constexpr const char* FEN_BAD_KINGS = "each side needs exactly one king";
constexpr const char* FEN_TOO_MANY = "more than 61 pieces on the board";
static_assert(MAX_PIECES == 61, "the refusal names the capacity");
constexpr const char* FEN_BAD_PAWN = "a pawn stands on the first or last rank";
constexpr const char* FEN_BAD_CHECK = "the side not to move is in check";

// FenFields: the fields after the placement, read before anything on the board changes.
struct FenFields {
    int white;             // side to move: 1 White, 0 Black
    const char* castling;  // the castling field, or nullptr when it is missing
    int ep;                // the en-passant square, 0 for none
    int fifty;             // the half-move clock
};

// pawn_on_edge_rank: a pawn of either colour stands on the first or the last rank.
bool pawn_on_edge_rank(const Placement& placed) {
    for (int file = 0; file < 8; file++)
        for (int rank : {0, 7}) {
            int code = placed.code[square_of(file, rank)];
            if (code == W_PAWN || code == B_PAWN) return true;
        }
    return false;
}

// ep_square_possible: a pawn of the side not to move has just passed over sq with a double step:
// it stands in front of sq, and sq and the square it came from are empty.
bool ep_square_possible(const Placement& placed, int sq, int white) {
    if (white) return RANK_OF.v[sq] == 6 && placed.code[sq] == EMPTY && placed.code[sq + 12] == EMPTY &&
                      placed.code[sq - 12] == B_PAWN;
    return RANK_OF.v[sq] == 3 && placed.code[sq] == EMPTY && placed.code[sq - 12] == EMPTY &&
           placed.code[sq + 12] == W_PAWN;
}

// read_fields: the fields after the placement into *out; a reason when one of them names what
// cannot be (nullptr when they are sound). A field that is missing keeps the side to move and
// gives no castling rights field, no en-passant square and a clock of 0.
const char* read_fields(const char* p, const Placement& placed, FenFields* out) {
    *out = FenFields{white_to_move, nullptr, 0, 0};
    // 1. Side to move.
    p = skip_blanks(p);
    if (*p) {
        if ((*p != 'w' && *p != 'b') || (p[1] && p[1] != ' ' && p[1] != '\t')) return FEN_BAD_SIDE;
        out->white = *p == 'w';
        p++;
    }
    // 2. Castling, read when the board is set.
    p = skip_blanks(p);
    if (*p) out->castling = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    // 3. En passant: "-", or a square over which a pawn of the side not to move has just passed.
    p = skip_blanks(p);
    if (*p && !(p[0] == '-' && (!p[1] || p[1] == ' ' || p[1] == '\t'))) {
        bool square = p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8' && (!p[2] || p[2] == ' ' || p[2] == '\t');
        if (!square || !ep_square_possible(placed, text_square(p[0], p[1]), out->white)) return FEN_BAD_EP;
        out->ep = text_square(p[0], p[1]);
    }
    // 4. The half-move clock: the fifty-move rule counts on from it.
    while (*p && *p != ' ' && *p != '\t') p++;
    p = skip_blanks(p);
    for (int digits = 0; *p >= '0' && *p <= '9' && digits < 4; p++, digits++) out->fifty = out->fifty * 10 + (*p - '0');
    return nullptr;
}

// BoardLists: the board with its piece lists, as an attack test reads them.
struct BoardLists {
    int board[BOARD_SIZE], piece_list[PIECE_SLOTS], piece_number[BOARD_SIZE], was_promoted[PIECE_SLOTS];
    int piece_count;
    uint64_t side_pieces[2], slider_pieces;
};

void save_lists(BoardLists& s) {
    std::memcpy(s.board, board, sizeof(board));
    std::memcpy(s.piece_list, piece_list, sizeof(piece_list));
    std::memcpy(s.piece_number, piece_number, sizeof(piece_number));
    std::memcpy(s.was_promoted, was_promoted, sizeof(was_promoted));
    std::memcpy(s.side_pieces, side_pieces, sizeof(side_pieces));
    s.piece_count = piece_count;
    s.slider_pieces = slider_pieces;
}

void restore_lists(const BoardLists& s) {
    std::memcpy(board, s.board, sizeof(board));
    std::memcpy(piece_list, s.piece_list, sizeof(piece_list));
    std::memcpy(piece_number, s.piece_number, sizeof(piece_number));
    std::memcpy(was_promoted, s.was_promoted, sizeof(was_promoted));
    std::memcpy(side_pieces, s.side_pieces, sizeof(side_pieces));
    piece_count = s.piece_count;
    slider_pieces = s.slider_pieces;
}

// placement_problem: why the engine cannot take the placement with `white` to move, or nullptr:
// the kings outside suicide and the piece list's capacity; with `reachable_only` also what no game
// can reach: pawns on the edge ranks, and the side not to move in check (outside suicide, where
// kings are plain pieces).
const char* placement_problem(const Placement& placed, int white, bool reachable_only) {
    int kings[2] = {0, 0}, king_square[2] = {0, 0}, pieces = 0;
    for (int sq = A1; sq <= H8; sq++) {
        int code = placed.code[sq];
        if (code >= W_PAWN && code <= B_BISHOP) pieces++;
        if (code == W_KING || code == B_KING) kings[code == B_KING]++, king_square[code == B_KING] = sq;
    }
    if (game_rules->royal_king && (kings[0] != 1 || kings[1] != 1)) return FEN_BAD_KINGS;
    if (pieces > MAX_PIECES) return FEN_TOO_MANY;
    if (!reachable_only) return nullptr;
    if (pawn_on_edge_rank(placed)) return FEN_BAD_PAWN;
    if (!game_rules->royal_king) return nullptr;
    // The attack test reads the board and its piece lists: the placement stands there for the moment.
    BoardLists saved;
    save_lists(saved);
    std::memcpy(board, placed.code, sizeof(board));
    rebuild_piece_list();
    bool checked = is_attacked(king_square[white], white ? 1 : 0);  // by the side to move's pieces
    restore_lists(saved);
    return checked ? FEN_BAD_CHECK : nullptr;
}

}  // namespace

// position_problem: why no game of the current variant can reach the position on the board (as
// set_board_fen would refuse it), or nullptr.
const char* position_problem() {
    Placement placed;
    std::memcpy(placed.code, board, sizeof(board));
    if (const char* why = placement_problem(placed, white_to_move, true)) return why;
    return ep_square && !ep_square_possible(placed, ep_square, white_to_move) ? FEN_BAD_EP : nullptr;
}

// set_board_fen: replaces the position with a FEN one. Refuses (false, position unchanged) a
// placement that is not eight rows of eight squares, fields that name what cannot be (see
// read_fields), and the placements that placement_problem names; *why then names the fault, when
// why is given. Tests and the search's own set-ups may set odd placements; a position typed or
// sent by an interface is taken with `reachable_only`.
bool set_board_fen(const char* text, Reporter& out, const char** why, bool reachable_only) {
    const char* p = skip_blanks(text);
    Placement placed;
    const char* hands = nullptr;
    FenFields fields;
    const char* problem = !read_placement(p, placed, hands) ? FEN_BAD_PLACEMENT : read_fields(p, placed, &fields);
    if (!problem) problem = placement_problem(placed, fields.white, reachable_only);
    if (problem) {
        if (why) *why = problem;
        return false;
    }

    // 1. The board.
    std::memcpy(board, placed.code, sizeof(board));
    book_line_moves = 50;
    white_castled = black_castled = 0;
    white_king_sq = black_king_sq = 0;
    for (int sq = A1; sq <= H8; sq++) {
        if (board[sq] == W_KING) white_king_sq = sq;
        if (board[sq] == B_KING) black_king_sq = sq;
    }
    // Promoted marks ride on the piece list into the rebuild.
    std::memset(piece_list, 0, sizeof(piece_list));
    std::memset(was_promoted, 0, sizeof(was_promoted));
    for (int sq = A1, n = 1; sq <= H8 && n < PIECE_SLOTS; sq++)  // pawns and kings are never promoted
        if (placed.promoted[sq] && placed.code[sq] > B_PAWN && placed.code[sq] != W_KING && placed.code[sq] != B_KING)
            piece_list[n] = sq, was_promoted[n++] = 1;
    piece_count = MAX_PIECES;

    // 2. Side to move, en passant and the clock.
    white_to_move = fields.white;
    ep_square = fields.ep;
    fifty = fields.fifty;
    // 3. Castling rights: none, then those the field grants.
    if (fields.castling) {
        for (int sq : {E1, H1, A1, E8, H8, A8}) moved_count[sq] = 1;
        for (const char* c = fields.castling; *c && *c != ' ' && *c != '\t'; c++) {
            if (*c == 'K') moved_count[H1] = moved_count[E1] = 0;
            if (*c == 'Q') moved_count[A1] = moved_count[E1] = 0;
            if (*c == 'k') moved_count[H8] = moved_count[E8] = 0;
            if (*c == 'q') moved_count[A8] = moved_count[E8] = 0;
        }
    }
    // 4. Numbers, keys, and the hands of a bracket group (or those held before) with their values.
    rebuild_piece_list();
    compute_hash();
    if (hands)
        set_holdings_text(hands, true, out);
    else
        count_material();
    assert(board_is_ok());
    return true;
}

// print_board: the diagram, rank 8 first with files a..h when White is at the bottom.
void print_board(FILE* stream, int white_at_bottom) {
    std::fprintf(stream, "  %s\n", DIAGRAM_RULE);
    for (int row = 0; row < 8; row++) {
        int rank = white_at_bottom ? 7 - row : row;
        std::fprintf(stream, "%d |", rank + 1);
        for (int column = 0; column < 8; column++) {
            int file = white_at_bottom ? column : 7 - column;
            int code = board[square_of(file, rank)];
            std::fprintf(stream, " %s |", (code >= W_PAWN && code <= EMPTY) ? DIAGRAM_CELL[code] : "  ");
        }
        std::fprintf(stream, "\n  %s\n", DIAGRAM_RULE);
    }
    std::fprintf(stream, white_at_bottom ? "\n     a    b    c    d    e    f    g    h\n\n"
                                         : "\n     h    g    f    e    d    c    b    a\n\n");
}
