// Move notation: the shape test for move input, coordinate text both ways, and SAN both ways.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "../movegen/movegen.h"
#include "board.h"

namespace {

// The letter of a dropped piece, in upper case as the protocols write drops (P@h3).
constexpr char COORD_LETTERS[] = "FPPNNKKRRQQBBZ";

inline char file_letter(int sq) { return static_cast<char>('a' + FILE_OF.v[sq] - 1); }
inline int rank_number(int sq) { return RANK_OF.v[sq]; }

// letter_of: a piece letter by code, safe for any value.
inline char letter_of(const char* letters, int code) { return (code >= 0 && code <= EMPTY) ? letters[code] : '?'; }

inline char promotion_letter(int code) {
    switch (code) {
        case W_KNIGHT: case B_KNIGHT: return 'n';
        case W_KING: case B_KING: return 'k';
        case W_ROOK: case B_ROOK: return 'r';
        case W_BISHOP: case B_BISHOP: return 'b';
        default: return 'q';
    }
}

// same_text: the whole input equals the move text, letters compared without case.
bool same_text(const char* input, const char* text) {
    for (;; input++, text++) {
        char a = static_cast<char>(std::tolower(static_cast<unsigned char>(*input)));
        char b = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
        if (a != b) return false;
        if (!a) return true;
    }
}

// candidate_moves: the pseudo-legal moves that input may name; in losers a legal capture makes the
// captures the only candidates. Returns their number.
int candidate_moves(Move* moves) {
    if (game_rules->captures == CAPTURES_LEGAL) {
        int count = gen_moves(moves, CAPTURES_ONLY);
        if (first_legal(moves, count, 1) >= 0) return count;
    }
    return gen_moves(moves, ALL_MOVES);
}

// A reading of a SAN text; 0 in a field means "not given".
struct SanPattern {
    int kind;                  // white code of the piece that moves or drops (W_PAWN for pawns)
    int from_file, from_rank;  // 1..8
    int target;
    int promotion;             // white code of the new piece
    int castle;                // 1 short, 2 long
    bool drop, capture;
};

// white_code: a piece code in White's colour.
inline int white_code(int code) { return is_white(code) ? code : code - 1; }

inline bool is_file(char c) { return c >= 'a' && c <= 'h'; }
inline bool is_rank(char c) { return c >= '1' && c <= '8'; }

// san_piece: the white code of a piece letter (upper case, or lower case when allowed), else 0.
int san_piece(char c, bool lower_case) {
    if (lower_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    switch (c) {
        case 'P': return W_PAWN;
        case 'N': return W_KNIGHT;
        case 'B': return W_BISHOP;
        case 'R': return W_ROOK;
        case 'Q': return W_QUEEN;
        case 'K': return W_KING;
        default: return 0;
    }
}

// read_san_body: what follows the piece letter (or all of a pawn move): from-file and from-rank
// if given, "x" or "-", the target, and a promotion. False when the text has another shape.
bool read_san_body(const char* p, const char* end, SanPattern& s) {
    // From the end: the promotion, its "=", the target.
    if (end - p >= 3 && !is_rank(end[-1])) {
        if (s.kind != W_PAWN) return false;
        s.promotion = san_piece(end[-1], true);
        if (!s.promotion || s.promotion == W_PAWN) return false;
        end--;
        if (end[-1] == '=') end--;
    }
    if (end - p < 2 || !is_file(end[-2]) || !is_rank(end[-1])) return false;
    s.target = text_square(end[-2], end[-1]);
    end -= 2;
    if (end > p && (end[-1] == 'x' || end[-1] == ':' || end[-1] == '-')) {
        s.capture = end[-1] != '-';
        end--;
    }
    // What is left names the from-square, in part or whole.
    if (p < end && is_file(*p)) s.from_file = *p++ - 'a' + 1;
    if (p < end && is_rank(*p)) s.from_rank = *p++ - '0';
    if (p != end) return false;
    // A pawn named without its file moves straight ahead; a pawn capture names its file.
    if (s.kind == W_PAWN && !s.from_file) {
        if (s.capture) return false;
        s.from_file = FILE_OF.v[s.target];
    }
    return true;
}

// read_san_text: the readings of a SAN text into out (room for two); returns how many (0: not SAN).
int read_san_text(const char* text, bool lower_case, SanPattern* out) {
    // 1. The marks at the end.
    const char* begin = text;
    const char* end = text + std::strlen(text);
    auto strip_marks = [&] {
        while (end > begin && std::strchr("+#!?", end[-1])) end--;
    };
    strip_marks();
    if (end - begin > 4 && std::strncmp(end - 4, "e.p.", 4) == 0) {
        end -= 4;
        strip_marks();
    }
    size_t length = static_cast<size_t>(end - begin);
    if (length < 2) return 0;
    // 2. Castling.
    static constexpr const char* CASTLING[] = {"O-O", "0-0", "o-o", "O-O-O", "0-0-0", "o-o-o"};
    for (int k = 0; k < 6; k++) {
        if (k % 3 == 2 && !lower_case) continue;
        if (length == std::strlen(CASTLING[k]) && std::strncmp(begin, CASTLING[k], length) == 0) {
            out[0] = SanPattern{};
            out[0].castle = k < 3 ? 1 : 2;
            return 1;
        }
    }
    // 3. A drop.
    if (length == 4 && begin[1] == '@') {
        out[0] = SanPattern{};
        out[0].kind = san_piece(begin[0], lower_case);
        out[0].drop = true;
        if (!out[0].kind || !is_file(begin[2]) || !is_rank(begin[3])) return 0;
        out[0].target = text_square(begin[2], begin[3]);
        return 1;
    }
    // 4. A piece move, a pawn move, or (a lower-case "b") either.
    int count = 0;
    SanPattern s{};
    if (int kind = san_piece(begin[0], lower_case)) {
        s.kind = kind;
        if (read_san_body(begin + 1, end, s)) out[count++] = s;
    }
    if (is_file(begin[0])) {
        s = SanPattern{};
        s.kind = W_PAWN;
        if (read_san_body(begin, end, s)) out[count++] = s;
    }
    return count;
}

// fits_pattern: the move is one that the reading names.
bool fits_pattern(const Move& m, const SanPattern& s) {
    if (s.castle) return m.castled && ((m.castled & 1) ? 1 : 2) == s.castle;
    if (s.drop) return !m.from && m.target == s.target && white_code(m.promoted) == s.kind;
    if (!m.from || m.castled || m.target != s.target || white_code(board[m.from]) != s.kind) return false;
    if (s.from_file && FILE_OF.v[m.from] != s.from_file) return false;
    if (s.from_rank && RANK_OF.v[m.from] != s.from_rank) return false;
    if (s.capture && m.captured == EMPTY && !m.ep) return false;
    return s.promotion ? m.promoted && white_code(m.promoted) == s.promotion : !m.promoted;
}

}  // namespace

// looks_like_move: 1 when the text starts letter-digit-letter-digit or letter-@-letter-digit.
int looks_like_move(const char* t) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!t[0] || !t[1] || !t[2] || !t[3]) return 0;
    return letter(t[0]) && (digit(t[1]) || t[1] == '@') && letter(t[2]) && digit(t[3]);
}

// move_to_coord: the protocol text of a move (e2e4, e7e8q, N@f3).
void move_to_coord(const Move& move, char* text) {
    if (!move.from) {
        std::snprintf(text, 16, "%c@%c%d", letter_of(COORD_LETTERS, move.promoted), file_letter(move.target),
                      rank_number(move.target));
        return;
    }
    if (move.promoted)
        std::snprintf(text, 16, "%c%d%c%d%c", file_letter(move.from), rank_number(move.from),
                      file_letter(move.target), rank_number(move.target), promotion_letter(move.promoted));
    else
        std::snprintf(text, 16, "%c%d%c%d", file_letter(move.from), rank_number(move.from), file_letter(move.target),
                      rank_number(move.target));
}

// parse_move: 1 and the move when the text names a legal move of the side to move.
int parse_move(const char* text, Move& move) {
    Move moves[MOVE_LIST_SIZE];
    int count = candidate_moves(moves);
    // The matching text, if the move is legal.
    int found = 0;
    char candidate[16];
    for (int i = 0; i < count; i++) {
        move_to_coord(moves[i], candidate);
        if (!same_text(text, candidate)) continue;
        if (is_legal(moves, i, 1)) {
            move = moves[i];
            found = 1;
        }
    }
    return found;
}

// read_san: the one legal move that a SAN text names (the contract is in board.h).
SanResult read_san(const char* text, Move& move, bool lower_case_pieces) {
    // 1. The text's readings: one, or two when a lower-case "b" may be a bishop or the b-file.
    SanPattern readings[2];
    int count = read_san_text(text, lower_case_pieces, readings);
    if (count == 0) return SAN_NOT_SAN;
    // 2. The legal moves that fit any reading.
    Move moves[MOVE_LIST_SIZE];
    int total = candidate_moves(moves), fits = 0;
    for (int i = 0; i < total && fits < 2; i++) {
        bool fit = false;
        for (int r = 0; r < count; r++) fit |= fits_pattern(moves[i], readings[r]);
        if (!fit || !is_legal(moves, i, 1)) continue;
        if (fits++ == 0) move = moves[i];
    }
    return fits == 0 ? SAN_NO_MOVE : fits == 1 ? SAN_ONE : SAN_AMBIGUOUS;
}

// move_to_san: the readable text of a move of the side to move, with "+" or "#", or "illg".
void move_to_san(const Move& move, char* text) {
    int from = move.from, to = move.target;
    int code = board[from];
    bool capture = move.ep || (from && board[to] != EMPTY);
    char tf = file_letter(to);
    int tr = rank_number(to);
    // 1. The move itself.
    if (!from) {
        std::snprintf(text, 16, "%c@%c%d", letter_of(PIECE_LETTERS, move.promoted), tf, tr);
    } else if (code == W_PAWN || code == B_PAWN) {
        char ff = file_letter(from);
        if (capture && move.promoted)
            std::snprintf(text, 16, "%cx%c%d=%c", ff, tf, tr, letter_of(PIECE_LETTERS, move.promoted));
        else if (capture)
            std::snprintf(text, 16, "%cx%c%d", ff, tf, tr);
        else if (move.promoted)
            std::snprintf(text, 16, "%c%d=%c", tf, tr, letter_of(PIECE_LETTERS, move.promoted));
        else
            std::snprintf(text, 16, "%c%d", tf, tr);
    } else if (move.castled) {
        std::snprintf(text, 16, "%s", (move.castled & 1) ? "O-O" : "O-O-O");
    } else {
        char letter = letter_of(PIECE_LETTERS, code);
        Move moves[MOVE_LIST_SIZE];
        int count = gen_moves(moves, ALL_MOVES), checked = in_check();
        // The first legal rival (same kind, same target, another square) decides the disambiguation.
        int rival = 0;
        for (int i = 0; i < count && !rival; i++) {
            const Move& r = moves[i];
            if (r.target != to || r.from == from || !r.from || board[r.from] != code) continue;
            if (is_legal(moves, i, checked)) rival = r.from;
        }
        const char* x = capture ? "x" : "";
        if (!rival)
            std::snprintf(text, 16, "%c%s%c%d", letter, x, tf, tr);
        else if (FILE_OF.v[rival] == FILE_OF.v[from])
            std::snprintf(text, 16, "%c%d%s%c%d", letter, rank_number(from), x, tf, tr);
        else
            std::snprintf(text, 16, "%c%c%s%c%d", letter, file_letter(from), x, tf, tr);
    }
    // 2. Check and mate marks, or "illg" for a move that leaves the king attacked.
    Move played[1] = {move};
    make_move(played, 0);
    if (!check_legal(played, 0, 1)) {
        std::snprintf(text, 16, "illg");
    } else if (in_check()) {
        Move replies[MOVE_LIST_SIZE];
        bool escape = first_legal(replies, gen_moves(replies, ALL_MOVES), 1) >= 0;
        size_t used = 0;
        while (text[used]) used++;
        std::snprintf(text + used, 16 - used, "%s", escape ? "+" : "#");
    }
    unmake_move(played, 0);
}
