// Move notation: the shape test for move input, coordinate text both ways, and SAN for output.
#include <cctype>
#include <cstdio>

#include "../movegen/movegen.h"
#include "board.h"

namespace {

constexpr char COORD_LETTERS[] = "fppnnkkrrqqbbZ";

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

// has_legal_move: 1 when some move of the list is legal (tested in full).
bool has_legal_move(Move* moves, int count) {
    for (int i = 0; i < count; i++) {
        make_move(moves, i);
        bool legal = check_legal(moves, i, 1);
        unmake_move(moves, i);
        if (legal) return true;
    }
    return false;
}

// SavedFlags: captures_only as the caller left it, put back when notation is done.
struct SavedFlags {
    int captures_only_was = captures_only;
    ~SavedFlags() { captures_only = captures_only_was; }
};

}  // namespace

// looks_like_move: 1 when the text starts letter-digit-letter-digit or letter-@-letter-digit.
int looks_like_move(const char* t) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!t[0] || !t[1] || !t[2] || !t[3]) return 0;
    return letter(t[0]) && (digit(t[1]) || t[1] == '@') && letter(t[2]) && digit(t[3]);
}

// move_to_coord: the protocol text of a move (e2e4, e7e8q, n@f3).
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
    SavedFlags saved;
    Move moves[MOVE_LIST_SIZE];
    // 1. The candidates; in losers a legal capture makes the captures the only candidates.
    int count = 0;
    if (variant == LOSERS) {
        captures_only = 1;
        gen_moves(moves);
        count = num_moves;
        if (!has_legal_move(moves, count)) count = 0;
    }
    if (count == 0) {
        if (variant != SUICIDE) captures_only = 0;
        gen_moves(moves);
        count = num_moves;
    }
    // 2-3. The matching text, if the move is legal.
    int found = 0;
    char candidate[16];
    for (int i = 0; i < count; i++) {
        move_to_coord(moves[i], candidate);
        if (!same_text(text, candidate)) continue;
        make_move(moves, i);
        if (check_legal(moves, i, 1)) {
            move = moves[i];
            found = 1;
        }
        unmake_move(moves, i);
    }
    return found;
}

// move_to_san: the readable text of a move of the side to move, with "+" or "#", or "illg".
void move_to_san(const Move& move, char* text) {
    SavedFlags saved;
    int from = move.from, to = move.target;
    int code = board[from];
    bool capture = move.ep || (from && board[to] != EMPTY);
    char tf = file_letter(to);
    int tr = rank_number(to);
    // 1-4. The move itself.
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
        if (variant != SUICIDE) captures_only = 0;
        gen_moves(moves);
        int count = num_moves, checked = in_check();
        // The first legal rival (same kind, same target, another square) decides the disambiguation.
        int rival = 0;
        for (int i = 0; i < count && !rival; i++) {
            const Move& r = moves[i];
            if (r.target != to || r.from == from || !r.from || board[r.from] != code) continue;
            make_move(moves, i);
            if (check_legal(moves, i, checked)) rival = r.from;
            unmake_move(moves, i);
        }
        const char* x = capture ? "x" : "";
        if (!rival)
            std::snprintf(text, 16, "%c%s%c%d", letter, x, tf, tr);
        else if (FILE_OF.v[rival] == FILE_OF.v[from])
            std::snprintf(text, 16, "%c%d%s%c%d", letter, rank_number(from), x, tf, tr);
        else
            std::snprintf(text, 16, "%c%c%s%c%d", letter, file_letter(from), x, tf, tr);
    }
    // 5. Check and mate marks, or "illg" for a move that leaves the king attacked.
    Move played[1] = {move};
    make_move(played, 0);
    if (!check_legal(played, 0, 1)) {
        std::snprintf(text, 16, "illg");
    } else if (in_check()) {
        Move replies[MOVE_LIST_SIZE];
        if (variant != SUICIDE) captures_only = 0;
        gen_moves(replies);
        bool escape = has_legal_move(replies, num_moves);
        size_t used = 0;
        while (text[used]) used++;
        std::snprintf(text + used, 16 - used, "%s", escape ? "+" : "#");
    }
    unmake_move(played, 0);
}
