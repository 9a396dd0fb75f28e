// The weights that the tuner may change, by variant, and the rewriting of the weights file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../eval/eval.h"
#include "tune.h"

namespace {

// table: a weight table of 64 squares, eight to a line.
NamedWeight table(const char* name, int* values) { return {name, values, 64, 8, false}; }
// row: a small array on one line.
NamedWeight row(const char* name, int* values, int count) { return {name, values, count, count, false}; }
// scalar: a single value.
NamedWeight scalar(const char* name, int* value) { return {name, value, 1, 1, false}; }
// units: a count of king attack units, which picks an entry of KING_ATTACK.
NamedWeight units(const char* name, int* value) { return {name, value, 1, 1, false, 0, 15}; }
// rows: a table of rows, each in braces.
NamedWeight rows(const char* name, int* values, int count, int length) { return {name, values, count, length, true}; }

// format: the text between "= " and ";" for the values of a weight.
std::string format(const NamedWeight& w) {
    // A scalar's definition has no braces, so its text is the bare number. The values are read
    // through the pointer at the time of the call, so whatever the fit last stored is what gets
    // written.
    if (w.count == 1) return std::to_string(*w.values);
    std::string text;
    // A flat array whose row length equals its count goes on one line: three values 4, -2, 0
    // become "{4, -2, 0}". A nested table skips this branch even if it has a single row, since its
    // rows need braces of their own.
    if (!w.nested && w.row_length == w.count) {
        text = "{";
        for (int i = 0; i < w.count; i++) text += (i ? ", " : "") + std::to_string(w.values[i]);
        return text + "}";
    }
    // What follows is one line of text per row. A 64-square table gives 8 lines of 8 numbers, and
    // ZH_TROPISM with 40 values in rows of 8 gives 5 braced lines.
    text = "{\n";
    // The division is integral, so count has to be a multiple of row_length; values of an
    // incomplete last row would not be written.
    for (int r = 0; r < w.count / w.row_length; r++) {
        text += w.nested ? "    {" : "    ";
        for (int i = 0; i < w.row_length; i++) {
            if (i) text += ", ";
            // The values lie one after another in memory, row by row: with rows of 9, the entry at
            // r = 2, i = 4 is values[22].
            text += std::to_string(w.values[r * w.row_length + i]);
        }
        // The last row also ends in a comma, which a C++ initializer list allows, so it needs no
        // special case.
        text += w.nested ? "},\n" : ",\n";
    }
    // The closing ";" is not part of the text, because write_weights leaves the one already in the
    // file where it is.
    return text + "}";
}

}  // namespace

// Each name must be spelled exactly as in the weights file, since values_of searches for it there,
// and each count must match its array, since flatten, read_weights and format step through that
// many ints from the pointer. The order of the entries sets the index of each value in the tuner's
// flat vector.
std::vector<NamedWeight> variant_weights(int which) {
    // Both variants get the same list of the same variables, so a fit for one also moves the
    // weights of the other. Their evaluation reports weights by address, and collect_weight counts
    // an address that is not in this list as missing.
    if (which == CRAZYHOUSE || which == BUGHOUSE)
        return {
            // Two-dimensional tables below are passed by the address of their first element with
            // the total number of values: 135 with rows of 9 means 15 rows, 36 with rows of 9
            // means 4.
            row("ZH_BOARD_VALUE", ZH_BOARD_VALUE, 5),
            table("ZH_PAWN_PST", ZH_PAWN_PST),
            scalar("ZH_BLACK_PAWN_A2", &ZH_BLACK_PAWN_A2),
            table("ZH_KNIGHT_PST", ZH_KNIGHT_PST),
            table("ZH_BISHOP_PST", ZH_BISHOP_PST),
            table("ZH_ROOK_PST", ZH_ROOK_PST),
            table("ZH_QUEEN_PST", ZH_QUEEN_PST),
            table("ZH_KING_PST", ZH_KING_PST),
            rows("ZH_TROPISM", &ZH_TROPISM[0][0], 40, 8),
            rows("ZH_KING_SAFETY", &ZH_KING_SAFETY[0][0], 135, 9),
            scalar("ZH_KING_LEFT_HOME", &ZH_KING_LEFT_HOME),
            scalar("ZH_BLOCKED_CENTRE", &ZH_BLOCKED_CENTRE),
            row("ZH_SHIELD_MISSING", ZH_SHIELD_MISSING, 3),
            row("ZH_SHIELD_SECOND", ZH_SHIELD_SECOND, 3),
            scalar("ZH_DEVELOP_E_PAWN", &ZH_DEVELOP_E_PAWN),
            scalar("ZH_DEVELOP_CENTRE", &ZH_DEVELOP_CENTRE),
            scalar("ZH_DEVELOP_G1", &ZH_DEVELOP_G1),
            scalar("ZH_DEVELOP_B1", &ZH_DEVELOP_B1),
            scalar("ZH_DEVELOP_C1", &ZH_DEVELOP_C1),
            scalar("ZH_WEDGED_PAWN", &ZH_WEDGED_PAWN),
            scalar("ZH_BEFORE_KING", &ZH_BEFORE_KING),
            scalar("ZH_BEFORE_KING_HELD", &ZH_BEFORE_KING_HELD),
            scalar("ZH_E3_F2_PAWN", &ZH_E3_F2_PAWN),
            scalar("ZH_E3_OWN_PAWN", &ZH_E3_OWN_PAWN),
            scalar("ZH_E3_ENEMY_PAWN", &ZH_E3_ENEMY_PAWN),
            scalar("ZH_KNIGHT_G2", &ZH_KNIGHT_G2),
            scalar("ZH_KNIGHT_G2_HELD", &ZH_KNIGHT_G2_HELD),
            scalar("ZH_G2_ROOK_G1", &ZH_G2_ROOK_G1),
            scalar("ZH_G2_BISHOP_F1", &ZH_G2_BISHOP_F1),
            scalar("ZH_BISHOP_H3", &ZH_BISHOP_H3),
            scalar("ZH_BISHOP_H3_KNIGHT", &ZH_BISHOP_H3_KNIGHT),
            scalar("ZH_BISHOP_H3_MATE", &ZH_BISHOP_H3_MATE),
            scalar("ZH_CHECK", &ZH_CHECK),
            row("ZH_HAND_BONUS", ZH_HAND_BONUS, 5),
            rows("ZH_DROP_DANGER", &ZH_DROP_DANGER[0][0], 36, 9),
        };
    // PASSED_PST_TIMES and PASSED_ROOK_FILE_PST_TIMES multiply PAWN_PST, and KING_TAPER_FULL and
    // KING_TAPER_EMPTY the king terms: a sum of weights times factors cannot hold them, and they
    // keep their values.
    if (which == NORMAL) {
        // The table is built apart from the list because table() leaves the default range of
        // -30000 to 30000, and this one needs a narrower range. The tuner clamps to it after each
        // step of the fit and again when rounding.
        NamedWeight pawn_table = table("PAWN_PST", PAWN_PST);
        pawn_table.low = 0, pawn_table.high = 255;  // the SSE2 sums read its values as bytes
        // The attack units keep to 0..15, matching the 16 entries of KING_ATTACK. Features here
        // are found by raising each value in turn, so a longer list slows the reading of data: one
        // more 64-square table costs 64 more evaluations per position.
        return {
            scalar("PAWN_VALUE", &PAWN_VALUE), scalar("KNIGHT_VALUE", &KNIGHT_VALUE),
            row("BISHOP_VALUE", BISHOP_VALUE, 3), scalar("ROOK_VALUE", &ROOK_VALUE),
            scalar("QUEEN_VALUE", &QUEEN_VALUE), pawn_table, table("KNIGHT_PST", KNIGHT_PST),
            table("BISHOP_PST", BISHOP_PST), table("KING_PST_MG", KING_PST_MG), table("KING_PST_EG", KING_PST_EG),
            row("PAWN_TROPISM", PAWN_TROPISM, 9), row("KNIGHT_TROPISM", KNIGHT_TROPISM, 9),
            row("SLIDER_TROPISM", SLIDER_TROPISM, 9), row("QUEEN_TROPISM", QUEEN_TROPISM, 9),
            row("BISHOP_TROPISM_OPENING", BISHOP_TROPISM_OPENING, 9), row("BISHOP_MOBILITY", BISHOP_MOBILITY, 3),
            row("KNIGHT_MOBILITY", KNIGHT_MOBILITY, 3), row("ROOK_MOBILITY", ROOK_MOBILITY, 3),
            row("QUEEN_MOBILITY", QUEEN_MOBILITY, 3), units("KNIGHT_ATTACK_UNITS", &KNIGHT_ATTACK_UNITS),
            units("BISHOP_ATTACK_UNITS", &BISHOP_ATTACK_UNITS), units("ROOK_ATTACK_UNITS", &ROOK_ATTACK_UNITS),
            units("QUEEN_ATTACK_UNITS", &QUEEN_ATTACK_UNITS), row("KING_ATTACK", KING_ATTACK, 16),
            scalar("IMBALANCE", &IMBALANCE), scalar("UNSTOPPABLE", &UNSTOPPABLE),
            scalar("QUEEN_OUT_EARLY", &QUEEN_OUT_EARLY), row("WEAK_PAWN", WEAK_PAWN, 3),
            row("ISOLATED_PAWN", ISOLATED_PAWN, 3), row("WEAK_PAWN_OPEN_FILE", WEAK_PAWN_OPEN_FILE, 3),
            row("ISOLATED_PAWN_OPEN_FILE", ISOLATED_PAWN_OPEN_FILE, 3), row("DOUBLED_PAWN", DOUBLED_PAWN, 3),
            row("PASSED_PAWN", PASSED_PAWN, 3),
            row("PASSED_NOT_ISOLATED", PASSED_NOT_ISOLATED, 3), row("PASSED_LEFT_FILE_EMPTY", PASSED_LEFT_FILE_EMPTY, 3),
            scalar("PASSED_ROOK_FILE", &PASSED_ROOK_FILE), scalar("CONNECTED_PASSER_RANK", &CONNECTED_PASSER_RANK),
            scalar("CONNECTED_PASSERS_SEVENTH", &CONNECTED_PASSERS_SEVENTH),
            rows("PASSED_RANK", &PASSED_RANK[0][0], 24, 8), row("PASSED_BLOCKED", PASSED_BLOCKED, 3),
            row("PASSED_FREE_PATH", PASSED_FREE_PATH, 3), scalar("PASSER_ENEMY_KING", &PASSER_ENEMY_KING),
            scalar("PASSER_OWN_KING", &PASSER_OWN_KING), row("BISHOP_PAIR", BISHOP_PAIR, 3),
            row("ROOK_SEVENTH", ROOK_SEVENTH, 3),
            row("ROOKS_ON_SEVENTH", ROOKS_ON_SEVENTH, 3), scalar("ROOK_HALF_OPEN", &ROOK_HALF_OPEN),
            scalar("ROOK_OPEN", &ROOK_OPEN), row("ROOKS_ON_FILE", ROOKS_ON_FILE, 3),
            row("CASTLED_LONG", CASTLED_LONG, 3), row("CASTLED_SHORT", CASTLED_SHORT, 3),
            row("KING_MOVED", KING_MOVED, 3), row("KING_MOVED_OPEN_FILE", KING_MOVED_OPEN_FILE, 3),
            row("KING_IN_CENTRE", KING_IN_CENTRE, 3), row("SHIELD_PAWN", SHIELD_PAWN, 3),
            row("SHIELD_MISSING", SHIELD_MISSING, 3), row("SIDE_SHIELD_PAWN", SIDE_SHIELD_PAWN, 3),
            row("SIDE_SHIELD_MISSING", SIDE_SHIELD_MISSING, 3), row("BLOCKED_CENTRE", BLOCKED_CENTRE, 3),
            row("PAWN_STORM", PAWN_STORM, 3), row("KING_FILE_OPEN", KING_FILE_OPEN, 3),
            row("KING_SIDE_FILE_OPEN", KING_SIDE_FILE_OPEN, 3),
        };
    }
    // These are variables of their own, separate from the NORMAL ones, so fitting this variant
    // leaves the normal evaluation's weights as they were.
    if (which == SUICIDE)
        return {
            table("SUICIDE_PST", SUICIDE_PST), scalar("SUICIDE_EXPOSED_PAWN", &SUICIDE_EXPOSED_PAWN),
            scalar("SUICIDE_PAWN_FREE", &SUICIDE_PAWN_FREE), scalar("SUICIDE_WEAK_PAWN", &SUICIDE_WEAK_PAWN),
            scalar("SUICIDE_ISOLATED_PAWN", &SUICIDE_ISOLATED_PAWN),
            scalar("SUICIDE_WEAK_OPEN_FILE", &SUICIDE_WEAK_OPEN_FILE),
            scalar("SUICIDE_ISOLATED_OPEN_FILE", &SUICIDE_ISOLATED_OPEN_FILE),
            scalar("SUICIDE_DOUBLED_PAWN", &SUICIDE_DOUBLED_PAWN), scalar("SUICIDE_PASSED_RANK", &SUICIDE_PASSED_RANK),
            scalar("SUICIDE_PASSED_PAWN", &SUICIDE_PASSED_PAWN),
            scalar("SUICIDE_PASSED_ROOK_FILE_RANK", &SUICIDE_PASSED_ROOK_FILE_RANK),
            scalar("SUICIDE_PASSED_NOT_ISOLATED", &SUICIDE_PASSED_NOT_ISOLATED),
            scalar("SUICIDE_PASSED_LEFT_FILE_EMPTY", &SUICIDE_PASSED_LEFT_FILE_EMPTY),
            scalar("SUICIDE_KNIGHT_MOBILITY", &SUICIDE_KNIGHT_MOBILITY),
            scalar("SUICIDE_KING_MOBILITY", &SUICIDE_KING_MOBILITY),
            scalar("SUICIDE_ROOK_MOBILITY", &SUICIDE_ROOK_MOBILITY),
            scalar("SUICIDE_QUEEN_MOBILITY", &SUICIDE_QUEEN_MOBILITY),
            scalar("SUICIDE_BISHOP_MOBILITY", &SUICIDE_BISHOP_MOBILITY),
        };
    // The list resembles the one for SUICIDE but points at different variables; a weight added to
    // one evaluation has to be entered in its own list to be tuned.
    if (which == LOSERS)
        return {
            table("LOSERS_PST", LOSERS_PST), scalar("LOSERS_PAWN_RANK", &LOSERS_PAWN_RANK),
            scalar("LOSERS_PAWN", &LOSERS_PAWN), scalar("LOSERS_WEAK_PAWN", &LOSERS_WEAK_PAWN),
            scalar("LOSERS_ISOLATED_PAWN", &LOSERS_ISOLATED_PAWN), scalar("LOSERS_PAWN_FREE", &LOSERS_PAWN_FREE),
            scalar("LOSERS_WEAK_OPEN_FILE", &LOSERS_WEAK_OPEN_FILE),
            scalar("LOSERS_ISOLATED_OPEN_FILE", &LOSERS_ISOLATED_OPEN_FILE),
            scalar("LOSERS_DOUBLED_PAWN", &LOSERS_DOUBLED_PAWN), scalar("LOSERS_PASSED_RANK", &LOSERS_PASSED_RANK),
            scalar("LOSERS_PASSED_PAWN", &LOSERS_PASSED_PAWN), scalar("LOSERS_PASSED_SEVENTH", &LOSERS_PASSED_SEVENTH),
            scalar("LOSERS_PASSED_ROOK_FILE_RANK", &LOSERS_PASSED_ROOK_FILE_RANK),
            scalar("LOSERS_PASSED_NOT_ISOLATED", &LOSERS_PASSED_NOT_ISOLATED),
            scalar("LOSERS_PASSED_LEFT_FILE_EMPTY", &LOSERS_PASSED_LEFT_FILE_EMPTY),
            scalar("LOSERS_KNIGHT_MOBILITY", &LOSERS_KNIGHT_MOBILITY),
            scalar("LOSERS_KING_MOBILITY", &LOSERS_KING_MOBILITY),
            scalar("LOSERS_ROOK_MOBILITY", &LOSERS_ROOK_MOBILITY),
            scalar("LOSERS_QUEEN_MOBILITY", &LOSERS_QUEEN_MOBILITY),
            scalar("LOSERS_BISHOP_MOBILITY", &LOSERS_BISHOP_MOBILITY), scalar("LOSERS_NO_PAWNS", &LOSERS_NO_PAWNS),
        };
    // For any other variant there is nothing to tune: read_weights then succeeds as soon as the
    // file can be opened, and write_weights puts the same text back.
    return {};
}

namespace {

// file_text: the whole of a file, or false.
bool file_text(const char* path, std::string& text) {
    FILE* in = std::fopen(path, "r");
    if (!in) return false;
    char buffer[4096];
    // Each chunk is appended with its own length n, so a short last chunk adds only the characters
    // really read. The text is appended to what the string already holds, so callers pass an empty
    // one.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return true;
}

// values_of: where the values of a weight stand in the text of the weights file (from the
// character after "= " up to the ";" that ends its definition); false when it is not there.
bool values_of(const std::string& text, const char* name, size_t& from, size_t& to) {
    // The search relies on definitions written exactly as "inline int NAME", with single spaces.
    std::string head = std::string("inline int ") + name;
    size_t at = 0;
    for (;;) {
        at = text.find(head, at);
        if (at == std::string::npos) return false;
        // A name can be the beginning of a longer one: looking for ZH_CHECK must not stop at a
        // name that merely starts that way, as ZH_BISHOP_H3 does for ZH_BISHOP_H3_KNIGHT. Only a
        // space (scalar) or "[" (array) after the name is a match; at the very end of the text the
        // index yields a null character, which is neither.
        char next = text[at + head.size()];
        if (next == ' ' || next == '[') break;
        // Moving on by one character keeps the next find from returning the same place forever.
        at++;
    }
    size_t equals = text.find("= ", at);
    // If "= " was not found, end takes npos as well, so the single test below covers both
    // failures. The first ";" ends the value, so none may stand inside the braces.
    size_t end = equals == std::string::npos ? equals : text.find(';', equals);
    if (end == std::string::npos) return false;
    // For "inline int X[2] = {3, 4};" the range covers "{3, 4}", without the semicolon.
    from = equals + 2, to = end;
    return true;
}

}  // namespace

// The values go straight into the evaluation's variables, so tables derived from them must be
// rebuilt afterwards, as tune does. On failure, weights earlier in the list have already been set.
bool read_weights(const char* path, const std::vector<NamedWeight>& weights) {
    std::string text;
    if (!file_text(path, text)) return false;
    for (const NamedWeight& w : weights) {
        size_t from = 0, to = 0;
        if (!values_of(text, w.name, from, to)) return false;
        // The numbers in order, braces and commas between them.
        int n = 0;
        const char* p = text.c_str() + from;
        const char* end = text.c_str() + to;
        // Traced on "{12, -5}": the brace is stepped over, 12 is stored, the comma is stepped
        // over, strtol skips the space and stores -5, and the count of 2 ends the loop.
        while (p < end && n < w.count) {
            char* next = nullptr;
            long value = std::strtol(p, &next, 10);
            // strtol leaves next at p when no number starts there, which is the case for braces
            // and commas.
            if (next == p) {
                p++;
                continue;
            }
            w.values[n++] = static_cast<int>(value);
            p = next;
        }
        // Too few numbers means that the file's table and the list disagree on its size.
        if (n != w.count) return false;
    }
    return true;
}

bool write_weights(const char* path, const std::vector<NamedWeight>& weights) {
    // 1. The file as it stands.
    std::string text;
    if (!file_text(path, text)) return false;
    // 2. Each weight's values between "= " and the ";" that ends its definition.
    for (const NamedWeight& w : weights) {
        // The range is looked up afresh for every weight, because each replacement may change the
        // length of the text and shift what follows.
        size_t from = 0, to = 0;
        if (!values_of(text, w.name, from, to)) return false;
        // Only the value is exchanged; names, comments and other definitions around it stay.
        // Comments between the braces are lost, as the whole table is laid out anew.
        text.replace(from, to - from, format(w));
    }
    // 3. The new file.
    FILE* out = std::fopen(path, "w");
    // Opening for writing empties the file, so it comes only after every weight was found; an
    // unknown name returns earlier and leaves the file as it was.
    if (!out) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered text may reach the disk only here.
    return std::fclose(out) == 0 && ok;
}
