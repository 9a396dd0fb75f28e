// The command table: matching a line against the command words, and the handlers of the commands.
#include <cassert>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "../book/book.h"
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "../suicide_tables/suicide_tables.h"
#include "front.h"
#include "loop.h"

namespace {

constexpr const char* HELP_RULE = "-------------------------------------------------";
constexpr const char* HELP_LINES[] = {
    "diagram/d:       toggle diagram display",
    "exit/quit:       terminate Vekna",
    "go:              make Vekna play the side to move",
    "new:             start a new game",
    "e4/Nf3/e2e4:     play a move, in SAN (O-O, exd8=Q, N@f3) or coordinates",
    "level <x>:       the xboard style command to set time",
    "<x> should be in the form: <a> <b> <c> where:",
    "a -> moves to TC (0 if using an ICS style TC)",
    "b -> minutes per game",
    "c -> increment in seconds",
    "nodes:           outputs the number of nodes searched",
    "nps:             outputs Vekna's NPS in search",
    "perft <x>:       compute raw nodes to depth x",
    "post/nopost:     thinking output on and off",
    "xboard:          put Vekna into xboard mode",
    "test:            run an EPD testsuite",
    "speed:           test movegen and evaluation speed",
    "warranty:        show warranty details",
    "distribution:    show distribution details",
    "prove:           try to prove or disprove the current pos",
    "sd <x>:          limit thinking to depth x",
    "st <x>:          limit thinking to x seconds a move",
    "cores <n>:       search with n threads (1 to 64)",
    "setboard <FEN>:  set board to a specified FEN string",
    "undo:            take back the last half move; if it was the engine's,",
    "                 the engine is to move again and plays at once",
    "remove:          take back your last move and the engine's reply",
    "force:           disable computer moving",
    "white/black:     White or Black to move; the engine plays the other side",
    "variant <name>:  normal, crazyhouse, bughouse, suicide, giveaway or losers",
    "holding [..] [..]: set both hands (crazyhouse, bughouse); alone, show them",
    "eval:            the static evaluation of the position",
    "book:            build the variant's binary book from a PGN file",
    "result <score>:  the game's result (1-0, 0-1, 1/2-1/2), for learning",
    "buildegtb:       generate the suicide tables (switches the game to suicide)",
    "lookup:          the suicide table value (switches the game to suicide)",
    "edit:            edit the board: a piece and a square (pa4, xe5 clears),",
    "                 c other colour, # empty board, . leave edit mode",
    "analyze:         analyse the position until exit",
    "reset:           start a new game, auto mode kept",
    "hard/easy:       pondering on and off",
    "rating <a> <b>:  the engine's and the opponent's ratings",
    "ping <n>:        answer pong <n>",
    "fritz:           new games keep the tables and the book",
    "help:            this list",
    "Interface words: protover, accepted, rejected, time, otim, random, ?,",
    "                 playother, partner, $partner, ptell (bughouse partners)",
    "auto:            computer plays both sides",
};

constexpr const char* WARRANTY_TEXT =
    "\nTHE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n\n";

constexpr const char* DISTRIBUTION_TEXT =
    "\nCopyright (C) 2026 the Vekna developers.\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n\n";

// after: the text from character n on (1-based), or "" when the line is shorter.
const char* after(const char* line, size_t n) {
    size_t length = std::strlen(line);
    return length >= n - 1 ? line + n - 1 : line + length;
}

// next_long: the number at p (blanks skipped) into *value, and p past it; false and *value
// unchanged when there is none. A number beyond 64 bits reads as the nearest limit.
bool next_long(const char*& p, int64_t* value) {
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    *value = v;
    p = end;
    return true;
}

// read_long: the number at the start of text (blanks skipped) into *value; unchanged when none.
void read_long(const char* text, int64_t* value) { next_long(text, value); }

// at_end: nothing but blanks (and a carriage return) is left of the text.
bool at_end(const char* p) { return p[std::strspn(p, " \t\r")] == '\0'; }

// read_whole_number: the text is one whole number (blanks around it allowed); false and *value
// unchanged otherwise.
bool read_whole_number(const char* text, int64_t* value) {
    int64_t v = 0;
    if (!next_long(text, &v) || !at_end(text)) return false;
    *value = v;
    return true;
}

// refuse_value: a command whose value cannot be used: the old setting stays, and the reply says
// so (an interface gets the protocol's error form).
void refuse_value(const char* line, const char* kept) {
    if (xboard_mode)
        std::printf("Error (bad value): %s\n", line);
    else
        std::printf("Not understood: \"%s\"; %s.\n", line, kept);
}

void read_int(const char* text, int* value) {
    int64_t v = *value;
    next_long(text, &v);
    *value = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// read_clock: a clock in centiseconds, kept within the limits of the clock arithmetic.
void read_clock(const char* text, int64_t* centis) {
    read_long(text, centis);
    *centis = clamp_clock(*centis);
}

// New games and variants ----------------------------------------------------------------------

// virtual_hand_wanted: a relayed bughouse holding asked for the pieces assumed in the opponent's
// hand (add_virtual_pieces), so that they follow the engine's side when it changes.
bool virtual_hand_wanted;

void add_virtual_pieces();
void remove_assumed_pieces();

// start_normal_game: the normal-chess start position and a fresh game record and clock limits.
void start_normal_game(bool clear_tables) {
    load_piece_values(NORMAL);
    set_variant(NORMAL, 0);
    init_game();
    compute_hash();
    if (clear_tables) {
        clear_hash_tables();
        load_text_book(front_reporter());
        clear_eval_cache();
    }
    fixed_time = 0;
    computer_side = 0;
    virtual_hand_wanted = false;
    assumed_in_hand[0] = assumed_in_hand[1] = 0;
    start_game_record();
    start_book_game();
    book_learn_count = 0;
    my_rating = opp_rating = 2000;
}

void new_game() {
    // 1. Tell the server who we are.
    if (xboard_mode) std::printf("tellics set 1 %s (2001-12-28/%s)\n", ENGINE_NAME, config_signature);
    // 2. In analysis only the board starts again.
    if (search_mode.analyzing) {
        init_game();
        compute_hash();
        start_game_record();
        return;
    }
    // 3. The normal-chess start position, with fresh tables unless told to keep them.
    start_normal_game(!loop.fritz_mode);
    // 4. Fresh partner state.
    trade_freely = 1;
    sit_mode = search_mode.fast = partner_dead = partner_piece_sit = 0;
    forced_win_announced = 0;
    moves_left_counter = 0;
    // 5. The partner's view and the modes.
    drop_threat_check(1);
    reset_hand_values();
    loop.force_mode = 0;
    loop.auto_mode = 0;
}

// reset_game: as a new game, without the server line or the partner state; auto mode stays.
void reset_game() {
    start_normal_game(true);
    loop.force_mode = 0;
}

// VariantName: a word of the "variant" command and the rules it chooses.
struct VariantName {
    const char* word;
    int number, giveaway;
};
constexpr VariantName VARIANT_NAMES[] = {{"normal", NORMAL, 0},   {"crazyhouse", CRAZYHOUSE, 0},
                                         {"bughouse", BUGHOUSE, 0}, {"suicide", SUICIDE, 0},
                                         {"giveaway", SUICIDE, 1}, {"losers", LOSERS, 0}};

// list_variants: the reply to "variant" without a known name: the variant played and the others.
void list_variants(const char* line) {
    const char* name = after(line, 9);
    if (xboard_mode) {
        std::printf("Error (unknown variant): %s\n", name);
        return;
    }
    const char* current = "normal";
    for (const VariantName& v : VARIANT_NAMES)
        if (v.number == variant && v.giveaway == (variant == SUICIDE ? giveaway_mode : 0)) current = v.word;
    if (*name) std::printf("Unknown variant: %s.\n", name);
    std::printf("The variant is %s; the variants are", current);
    for (const VariantName& v : VARIANT_NAMES) std::printf(" %s%s", v.word, &v == std::end(VARIANT_NAMES) - 1 ? ".\n" : ",");
}

// choose_variant: the first variant name anywhere in the line sets its rules, values and book. A
// position that cannot stand under the new rules (the kings, a side not to move in check) gives way
// to the initial position, as in a new game; pieces only assumed in a bughouse hand leave with
// bughouse, and the hands with the drop variants.
void choose_variant(const char* line) {
    // 1. The name.
    const VariantName* chosen = nullptr;
    const char* first = nullptr;
    for (const VariantName& name : VARIANT_NAMES) {
        const char* at = std::strstr(line, name.word);
        if (at && (!first || at < first)) first = at, chosen = &name;
    }
    if (!chosen) {
        list_variants(line);
        return;
    }
    // 2. The rules and values.
    set_variant(chosen->number, chosen->giveaway);
    load_piece_values(variant);
    if (variant != BUGHOUSE) {
        remove_assumed_pieces();
        virtual_hand_wanted = false;
    }
    if (!game_rules->drops) set_holdings_text("", false, front_reporter());  // no hands here
    // 3. The position under the new rules.
    if (const char* why = position_problem()) {
        if (!xboard_mode) std::printf("The position cannot stand in %s (%s): the game starts from the initial position.\n",
                                      chosen->word, why);
        remove_assumed_pieces();
        virtual_hand_wanted = false;
        init_game();
        compute_hash();
        start_game_record();
        computer_side = 0;  // as in a new game, the engine waits with Black
    }
    for (int sq = A1; sq <= H8; sq++) {  // suicide moves kings as plain pieces
        if (board[sq] == W_KING) white_king_sq = sq;
        if (board[sq] == B_KING) black_king_sq = sq;
    }
    count_material();  // in the new values
    load_text_book(front_reporter());
    start_book_game();
    compute_hash();
    hash_history[game_length] = hash_key;
    clear_hash_tables();
    clear_eval_cache();    if (variant == BUGHOUSE) partner_game_starts();
}

// Set-up ----------------------------------------------------------------------------------------

// report_illegal_position: a refused set-up and why; an interface gets the protocol's one form.
void report_illegal_position(const char* why) {
    if (xboard_mode)
        std::printf("tellusererror Illegal position\n");
    else
        std::printf("Illegal position: %s\n", why);
}

// hands_text: both hands as a "holding" text ("[PPN] [Q]"), so that they can be set again.
void hands_text(char* text, size_t size) {
    size_t used = 0;
    auto put = [&](char c) {
        if (used + 1 < size) text[used++] = c;
    };
    for (int side = 0; side < 2; side++) {
        if (side) put(' ');
        put('[');
        for (int code : {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN})
            for (int k = 0; k < holdings[side][code + side]; k++) put(PIECE_LETTERS_UPPER[code]);
        put(']');
    }
    text[used] = '\0';
}

// add_virtual_pieces: in a bughouse game relayed by an interface the opponent may be handed
// anything by his partner; give him one of each kind. At the console, and in auto mode where the
// engine plays both sides, the hands are as given.
// The pieces are only possible: they add nothing to the hand's value or to material, so dropping
// one gains no material (make and unmake move its value as for any drop, and stay exact).
// While pieces are assumed, last_holding_text holds the real hands and assumed_in_hand the others.
void add_virtual_pieces() {
    assumed_in_hand[0] = assumed_in_hand[1] = 0;
    last_holding_text[0] = '\0';
    virtual_hand_wanted = variant == BUGHOUSE && !no_virtual_hand && xboard_mode && !loop.auto_mode;
    if (!virtual_hand_wanted) return;
    char real[sizeof(last_holding_text)];
    hands_text(real, sizeof(real));
    static constexpr int FOR_BLACK[5] = {B_PAWN, B_BISHOP, B_KNIGHT, B_ROOK, B_QUEEN};
    static constexpr int FOR_WHITE[5] = {W_QUEEN, W_ROOK, W_BISHOP, W_KNIGHT, W_PAWN};
    int side = computer_side == 1 ? 1 : 0;
    const int* codes = side == 1 ? FOR_BLACK : FOR_WHITE;
    for (int k = 0; k < 5; k++) {
        int code = codes[k];
        if (holdings[side][code] > 0 || piece_count + hand_count[0] + hand_count[1] >= MAX_PIECES) continue;
        holdings[side][code] = 1;
        hand_count[side]++;
        hold_hash ^= zobrist[code][1];
        assumed_in_hand[side] |= 1u << code;
    }
    if (assumed_in_hand[side]) std::memcpy(last_holding_text, real, sizeof(real));
}

// remove_assumed_pieces: the hands as they really are: every assumed piece still in hand leaves
// it (one the opponent dropped was real after all).
void remove_assumed_pieces() {
    if (!(assumed_in_hand[0] | assumed_in_hand[1])) return;
    for (int side = 0; side < 2; side++) {
        for (int code = W_PAWN; code <= B_BISHOP; code++)
            if ((assumed_in_hand[side] >> code & 1) && holdings[side][code] > 0) {
                holdings[side][code]--;
                hand_count[side]--;
            }
        assumed_in_hand[side] = 0;
    }
    last_holding_text[0] = '\0';
    hold_hash = compute_hold_hash();
    count_material();
    clear_eval_cache();
}

// set_engine_side: the side the engine plays (computer_side); the pieces assumed in a bughouse
// hand go to the engine's new opponent.
void set_engine_side(int engine_white) {
    if (computer_side == engine_white) return;
    computer_side = engine_white;
    if (!virtual_hand_wanted) return;
    remove_assumed_pieces();
    add_virtual_pieces();
}

// set_side_to_move: "white" and "black". A change of the side to move is a new position: no pawn
// has just passed a square for the new side to take on, and the game record starts again from it,
// since its moves would no longer alternate with the side to move when taken back.
void set_side_to_move(int white) {
    if (white_to_move == white) return;
    white_to_move = white;
    ep_square = 0;
    book_line_moves = 50;  // the book line no longer leads here
    start_game_record();
}

// setboard: a new position is a new game: the old game's moves and its result no longer belong
// to the board.
void setboard(const char* line) {
    const char* fen = after(line, 10);
    const char* why = "";
    if (!set_board_fen(fen, front_reporter(), &why, true)) {
        report_illegal_position(why);
        return;
    }
    start_game_record();
    start_book_game();
    game_result = RESULT_NONE;
    // Hands in the placement field: a bracket group, or a ninth row after the eighth "/".
    const char* field = fen + std::strspn(fen, " \t");
    size_t length = std::strcspn(field, " \t");
    const char* bracket = std::strchr(field, '[');
    int rows = 1;
    for (size_t i = 0; i < length; i++) rows += field[i] == '/';
    if ((bracket && bracket < field + length) || rows > 8) {
        clear_eval_cache();
        add_virtual_pieces();
    }
    announce_position_result();
}

// sync_edited_board: the piece list, material, key and king squares follow every edit line, so
// that a command typed in the middle of an edit ("perft", "prove", "eval") reads the board as it
// stands instead of the lists of the board before the edit.
void sync_edited_board() {
    for (int sq = A1; sq <= H8; sq++) {
        if (board[sq] == W_KING) white_king_sq = sq;
        if (board[sq] == B_KING) black_king_sq = sq;
    }
    ep_square = 0;
    rebuild_piece_list();
    count_material();
    compute_hash();
}

void edit_line(const char* line) {
    if (std::strcmp(line, "c") == 0) {
        loop.edit_color ^= 1;
        return;
    }
    if (std::strcmp(line, "#") == 0) {
        clear_board();
        game_length = 0;
        sync_edited_board();
        return;
    }
    // A piece letter and a square.
    static constexpr char LETTERS[] = "pnbrqkx";
    static constexpr int WHITE_CODES[] = {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING, EMPTY};
    const char* letter = std::strchr(LETTERS, line[0]);
    if (!letter || !*letter || line[1] < 'a' || line[1] > 'h' || line[2] < '1' || line[2] > '8') return;
    int square = text_square(line[1], line[2]);
    int code = WHITE_CODES[letter - LETTERS];
    int pieces = 0;
    for (int sq = A1; sq <= H8; sq++) pieces += board[sq] >= W_PAWN && board[sq] <= B_BISHOP;
    if (code != EMPTY && board[square] == EMPTY && pieces >= MAX_PIECES) return;  // the piece list is full
    if (code != EMPTY && loop.edit_color == 1) code++;
    if (piece_number[square]) was_promoted[piece_number[square]] = 0;  // a new piece is no promoted one
    board[square] = code;
    sync_edited_board();
}

void leave_edit() {
    if (board[E1] == W_KING) white_castled = 0;
    if (board[E8] == B_KING) black_castled = 0;
    book_line_moves = 50;
    book_line[0] = '\0';
    clear_hash_tables();
    sync_edited_board();
    start_game_record();
    game_result = RESULT_NONE;  // a new position is a new game
    loop.edit_mode = 0;
    assert(board_is_ok());
    announce_position_result();
}

// is_edit_line: the lines that mean something in edit mode.
bool is_edit_line(const char* line) {
    if (std::strcmp(line, "c") == 0 || std::strcmp(line, "#") == 0) return true;
    return std::isalpha(static_cast<unsigned char>(line[0])) &&
           std::isalpha(static_cast<unsigned char>(line[1])) &&
           std::isdigit(static_cast<unsigned char>(line[2]));
}

// Taking moves back ------------------------------------------------------------------------------

// follow_book_back: after a take-back the opening line is the game's moves again, while the line
// followed the game (a set-up or a book closed against a repetition leaves it closed), and the
// binary-book positions that learning remembers are only those still in the game.
void follow_book_back(bool line_in_step) {
    if (line_in_step) {
        book_line_moves = game_length;
        book_line[0] = '\0';
        for (int i = 0; i < game_length && i < BOOK_MAX_LINE_MOVES; i++) {
            char text[16];
            move_to_coord(game_moves[i], text);
            std::strncat(book_line, text, sizeof(book_line) - std::strlen(book_line) - 1);
        }
    }
    auto in_game = [](uint32_t key) {
        if (key == hash_key) return true;
        for (int i = 0; i < game_length; i++)
            if (hash_history[i] == key) return true;
        return false;
    };
    while (book_learn_count > 0 && book_learn_count <= BOOK_GAME_MOVES && !in_game(book_hashes[book_learn_count - 1]))
        book_learn_count--;
}

// take_back_one: one half-move back; a game that had ended goes on from there, and the books
// follow the game.
void take_back_one() {
    game_result = RESULT_NONE;
    bool line_in_step = book_line_moves == game_length;
    take_back_game_move();
    follow_book_back(line_in_step);
}

// move_number: the number of the move that the side to move plays next, counted from the game's
// start (a game set up with Black to move begins with Black's move 1).
int move_number() {
    bool black_began = (game_length % 2 == 0) != (white_to_move != 0);
    return (game_length + (black_began ? 1 : 0)) / 2 + 1;
}

// numbered_move: the SAN of game half-move `index`, the next to be played from the current
// position, with its move number ("1. e4", "1... e5"), the numbers counted from the game's start.
void numbered_move(int index, char* text, size_t size) {
    char san[16];
    move_to_san(game_moves[index], san);
    std::snprintf(text, size, "%d%s %s", move_number(), white_to_move ? "." : "...", san);
}

// undo_command: "undo": one half-move back. The console hears which move went and where the game
// now stands; an interface hears the half-moves played before, as it always has.
void undo_command() {
    if (xboard_mode) std::printf("Move number : %d\n", game_length);
    if (game_length == 0) {
        if (!xboard_mode) std::printf("Nothing to take back.\n");
        return;
    }
    take_back_one();
    if (xboard_mode) return;
    char taken[32];
    numbered_move(game_length, taken, sizeof(taken));
    std::printf("Took back %s\nMove number : %d, %s to move\n", taken, move_number(), white_to_move ? "White" : "Black");
}

// remove_command: "remove": the last two half-moves back, named at the console.
void remove_command() {
    if (game_length < 2) {
        if (!xboard_mode) std::printf("Nothing to take back: remove takes back two half-moves, %s.\n",
                                      game_length ? "only one was played" : "none was played");
        return;
    }
    take_back_one();
    char later[32], earlier[32];
    numbered_move(game_length, later, sizeof(later));
    take_back_one();
    numbered_move(game_length, earlier, sizeof(earlier));
    if (xboard_mode) return;
    // The later move's number is given only when it is White's.
    const char* later_san = std::strchr(later, ' ') + 1;
    std::printf("Took back %s %s\nMove number : %d, %s to move\n", earlier, white_to_move ? later_san : later,
                move_number(), white_to_move ? "White" : "Black");
}

// Clocks and limits --------------------------------------------------------------------------------

// set_level: "level MOVES MINUTES INCREMENT", or with MINUTES:SECONDS. Each value is capped so that
// the clocks it gives stay within the clock arithmetic's limits; a line without all three values
// is refused and the old control stays. An increment counts to the hundredth of a second.
void set_level(const char* line) {
    const char* p = after(line, 7);
    bool colon = std::strchr(p, ':') != nullptr;
    int64_t moves = 0, minutes = 0, seconds = 0, increment = 0;
    bool read = next_long(p, &moves) && next_long(p, &minutes) && (!colon || (*p == ':' && next_long(++p, &seconds)));
    bool negative = read && std::strchr(p, '-') != nullptr;
    read = read && next_long(p, &increment);
    // The increment may carry a fraction of a second ("level 0 5 0.05"): hundredths count, what is
    // finer is dropped.
    int64_t fraction = 0;
    if (read && *p == '.') {
        p++;
        for (int place = 0; std::isdigit(static_cast<unsigned char>(*p)); p++, place++)
            if (place < 2) fraction += (*p - '0') * (place == 0 ? 10 : 1);
    }
    if (!read || !at_end(p)) {
        refuse_value(line, "the time control stays as it was (level MOVES MINUTES[:SECONDS] INCREMENT)");
        return;
    }
    auto cap = [](int64_t& value, int64_t most) { value = value < 0 ? 0 : value > most ? most : value; };
    cap(increment, MAX_CLOCK / 100);
    moves_per_tc = moves, tc_minutes = minutes, tc_seconds = seconds;
    tc_increment_cs = negative ? 0 : increment * 100 + fraction;
    cap(moves_per_tc, MAX_CLOCK);
    cap(tc_minutes, MAX_CLOCK / 6000 / 2);  // minutes and seconds each give at most half the clock
    cap(tc_seconds, MAX_CLOCK / 100 / 2);
    cap(tc_increment_cs, MAX_CLOCK);
    time_left = opp_time = tc_minutes * 5900 + tc_seconds * 100;
    fixed_time = 0;
    time_bank = 0;
}

// book_command: builds the variant's binary book from a PGN file, then starts a fresh game, since
// the builder leaves the board as the last game of the file left it.
void book_command() {
    static constexpr BookBuilderHooks HOOKS = {
        read_line,
        [] {
            free_hash_tables();
            free_eval_cache();
        },
        [] {
            if (!allocate_hash_tables(front_reporter()) || !allocate_eval_cache(ecache_size, front_reporter())) std::exit(1);
        },
    };
    build_book(HOOKS, front_reporter());
    start_game_record();
}

// result_command: the game's result teaches the binary book, when learning is on.
void result_command(const char* line) {
    if (!learning_on) return;
    bool engine_white = computer_side == 1;
    if (std::strstr(line, "1-0"))
        learn_from_result(engine_white ? OUTCOME_WON : OUTCOME_LOST, my_rating, opp_rating, front_reporter());
    else if (std::strstr(line, "0-1"))
        learn_from_result(engine_white ? OUTCOME_LOST : OUTCOME_WON, my_rating, opp_rating, front_reporter());
    else if (std::strstr(line, "1/2-1/2"))
        learn_from_result(OUTCOME_DRAWN, my_rating, opp_rating, front_reporter());
}

void print_help() {
    std::printf("\n%s\n\n", HELP_RULE);
    for (const char* text : HELP_LINES) std::printf("%s\n", text);
    std::printf("\n%s\n\n", HELP_RULE);
}

// enter_xboard: protocol mode. An interface asks for thinking output with "post", and reads mates
// in its own form.
void enter_xboard() {
    xboard_mode = 1;
    search_mode.xboard = 1;
    search_mode.show_thinking = 0;
    protocol_mate_scores = 1;
    loop.diagram_on ^= 1;
    std::signal(SIGINT, SIG_IGN);
    std::printf("\n");
    std::printf("tellics set f5 1=1\n");
}

void protover() {
    std::printf("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n");
    std::printf("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n");
    std::printf("feature myname=\"%s\"\n", ENGINE_NAME);
    std::printf("feature variants=\"normal,bughouse,crazyhouse,suicide,giveaway,losers\"\n");
    std::printf("feature smp=1\n");
    std::printf("feature colors=1 ics=0 name=0 pause=0 done=1\n");
    if (!xboard_mode) search_mode.show_thinking = 0;
    protocol_mate_scores = 1;
    xboard_mode = 2;
    search_mode.xboard = 1;
}

void analyze() {
    search_mode.analyzing = 1;
    search_mode.pondering = 1;
    search_position();
    ply = 0;
}

// feature_rejected: "rejected NAME": a warning, once a session, when the interface cannot give the
// engine something it relies on: its clocks come only through "time" and "otim", and a set-up
// position keeps its castling rights, en-passant square and hands only through "setboard" (edit
// mode carries none of them). The other features are conveniences, or were announced as 0.
void feature_rejected(const char* name) {
    static constexpr const char* NEEDED[] = {"time", "setboard"};
    static bool warned = false;
    size_t length = std::strcspn(name, " \t\r");
    for (const char* needed : NEEDED)
        if (!warned && length == std::strlen(needed) && std::strncmp(name, needed, length) == 0) {
            std::printf("Interface does not support a required feature...expect trouble.\n");
            warned = true;
        }
}

// Suicide tables ----------------------------------------------------------------------------------

// switch_to_suicide: the tables are suicide's, so the commands that use them play suicide from
// then on; the console is told when that changes the game.
void switch_to_suicide(const char* command) {
    if (!xboard_mode && !game_rules->suicide_tables)
        std::printf("%s uses the suicide tables: the game is now suicide.\n", command);
    choose_variant("suicide");
}

// build_tables: "buildegtb": every suicide table generated and written under stb/, then used.
void build_tables() {
    switch_to_suicide("buildegtb");
    if (generate_suicide_tables(front_reporter())) tables_loaded = 1;
}

// lookup: "lookup": the table value of the position for the side to move, and what it means.
void lookup() {
    switch_to_suicide("lookup");
    int v = suicide_table_probe(white_to_move);
    std::printf("Value : %d\n", v);
    if (v == TABLE_UNKNOWN) {
        char reason[80];
        describe_table_miss(reason, sizeof(reason));
        std::printf("No table value: %s\n", reason);
        return;
    }
    if (v == 0) {
        std::printf("Draw\n");
        return;
    }
    Move list[MOVE_LIST_SIZE];
    int plies = gen_moves(list, ALL_MOVES) ? table_plies_to_end(v) : 0;
    std::printf("The side to move %s; the game ends in %d %s\n", v > 0 ? "wins" : "loses", plies,
                plies == 1 ? "ply" : "plies");
}

// Proof search -----------------------------------------------------------------------------------

// print_verdict: what "prove" found; for a win its line, the server's announcement, and the result
// when the game is already over.
void print_verdict(const ProofVerdict& verdict) {
    if (!verdict.searched) return;
    if (verdict.result != PROOF_WON) {
        std::printf(verdict.result == PROOF_LOST ? "This position is LOST.\n" : "This position is UNKNOWN.\n");
        return;
    }
    std::printf("This position is WON.\nPV: ");
    for (int q = 0; q < verdict.length; q++) {
        char text[16];
        move_to_coord(verdict.line[q], text);
        std::printf("%s ", text);
    }
    int p = verdict.length;
    if (!forced_win_announced && xboard_mode && search_mode.show_thinking) {
        forced_win_announced = 1;
        std::printf("\ntellics kibitz Forced win in %d moves.\n", (verdict.plies + 1) / 2);
    }
    if (p == 0) {
        if (verdict.attacker == 0) {
            std::printf("\n1-0 {White mates}\n");
            game_result = RESULT_WHITE_WINS;
        } else {
            std::printf("\n0-1 {Black mates}\n");
            game_result = RESULT_BLACK_WINS;
        }
    }
    std::printf("\n");
}

// prove_command: asks for the seconds, then proves or disproves the position within them.
void prove_command() {
    std::printf("\nMax time to search (s):");
    char line[INPUT_LINE_SIZE];
    if (!read_line(line)) return;
    char* end = line;
    double seconds = std::strtod(line, &end);
    while (*end == ' ' || *end == '\t' || *end == '\r') end++;
    if (end == line || *end || !(seconds > 0)) {
        std::printf("\nNot a positive number of seconds: \"%s\". Nothing was searched.\n", line);
        return;
    }
    if (seconds > PN_MAX_SECONDS) {
        std::printf("\nThe time is limited to %d seconds.\n", PN_MAX_SECONDS);
        seconds = PN_MAX_SECONDS;
    }
    pn_time = seconds * 100 >= 1 ? static_cast<int>(seconds * 100) : 1;
    std::printf("\n");
    print_verdict(prove_position(ProofIO{input_pending, search_mode.show_thinking, tt_store_decided}, front_reporter()));
}

// The table ------------------------------------------------------------------------------------------

enum Match { EXACT, PREFIX };

struct Command {
    const char* word;
    Match match;
    void (*handler)(char* line);
};

// Commands that may decline a line, letting it go on down the table, return through this flag.
bool declined;

const Command COMMANDS[] = {
    {"quit", EXACT, [](char*) { shutdown_engine(); }},
    {"exit", EXACT,
     [](char*) {
         if (!search_mode.analyzing) shutdown_engine();
         search_mode.analyzing = 0;
         search_mode.pondering = 0;
         game_search.time_for_move = game_search.time_hard = 0;
     }},
    {"diagram", EXACT, [](char*) { loop.diagram_on ^= 1; }},
    {"d", EXACT, [](char*) { loop.diagram_on ^= 1; }},
    {"perft", PREFIX, [](char* line) { perft_command(line, &loop.perft_depth, front_reporter()); }},
    {"new", EXACT, [](char*) { new_game(); }},
    {"xboard", EXACT, [](char*) { enter_xboard(); }},
    {"nodes", EXACT,
     [](char*) {
         std::printf("Number of nodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(game_search.total_nodes()),
                     game_search.total_nodes() ? 100.0 * game_search.total_qnodes() / game_search.total_nodes() : 0.0);
     }},
    {"nps", EXACT, [](char*) { print_nps(); }},
    {"post", EXACT, [](char*) { search_mode.show_thinking = 1; }},
    {"nopost", EXACT, [](char*) { search_mode.show_thinking = 0; }},
    {"random", EXACT, [](char*) {}},
    {"hard", EXACT, [](char*) { ponder_enabled = 1; }},
    {"easy", EXACT, [](char*) { ponder_enabled = 0; }},
    {"?", EXACT, [](char*) {}},
    {"white", EXACT,
     [](char*) {
         set_side_to_move(1);
         set_engine_side(0);
     }},
    {"black", EXACT,
     [](char*) {
         set_side_to_move(0);
         set_engine_side(1);
     }},
    {"playother", EXACT,
     [](char*) {
         set_engine_side(!white_to_move);
         loop.force_mode = 0;
     }},
    {"force", EXACT, [](char*) { loop.force_mode = 1; }},
    {"eval", EXACT,
     [](char*) {
         compute_phase();
         std::printf("Eval: %d\n", evaluate());
     }},
    {"go", EXACT,
     [](char*) {
         if (game_result && !xboard_mode) {
             std::printf("%s\n", GAME_OVER_TEXT);
             return;
         }
         set_engine_side(white_to_move);
         loop.force_mode = 0;
     }},
    {"time", PREFIX, [](char* line) { read_clock(after(line, 6), &time_left); }},
    {"otim", PREFIX, [](char* line) { read_clock(after(line, 6), &opp_time); }},
    {"level", PREFIX, [](char* line) { set_level(line); }},
    {"rating", PREFIX,
     [](char* line) {
         std::sscanf(after(line, 8), "%d %d", &my_rating, &opp_rating);
         if (my_rating == 0) my_rating = 2000;
         if (opp_rating == 0) opp_rating = 2000;
     }},
    {"holding", PREFIX, [](char* line) { apply_holding(line); }},
    {"variant", PREFIX, [](char* line) { choose_variant(line); }},
    {"analyze", PREFIX, [](char*) { analyze(); }},
    {"undo", PREFIX, [](char*) { undo_command(); }},
    {"remove", PREFIX, [](char*) { remove_command(); }},
    {"edit", PREFIX, [](char*) { loop.edit_mode = 1, loop.edit_color = 0; }},
    {".", PREFIX,
     [](char*) {
         if (loop.edit_mode)
             leave_edit();
         else
             declined = true;
     }},
    {"", PREFIX,  // placements and the other lines of edit mode
     [](char* line) {
         if (loop.edit_mode && is_edit_line(line))
             edit_line(line);
         else
             declined = true;
     }},
    {"partner", PREFIX, [](char* line) { partner_announce(after(line, 8)); }},
    {"$partner", PREFIX, [](char* line) { partner_announce(after(line, 9)); }},
    {"ptell", PREFIX, [](char* line) { partner_tell(line); }},
    {"test", PREFIX, [](char*) { run_epd_suite(); }},
    {"st", PREFIX,
     [](char* line) {
         int64_t seconds = fixed_time / 100;
         if (!read_whole_number(after(line, 4), &seconds)) {
             char kept[64];
             std::snprintf(kept, sizeof(kept), "the time per move stays %ld s (0 is none)", static_cast<long>(seconds));
             refuse_value(line, kept);
             return;
         }
         if (seconds < 0) seconds = 0;
         if (seconds > 1000000) seconds = 1000000;
         fixed_time = seconds * 100;
     }},
    {"book", PREFIX, [](char*) { book_command(); }},
    {"speed", PREFIX, [](char*) { run_speed_test(); }},
    {"result", PREFIX, [](char* line) { result_command(line); }},
    {"prove", PREFIX, [](char*) { prove_command(); }},
    {"ping", PREFIX,
     [](char* line) {
         int number = 0;
         read_int(after(line, 6), &number);
         std::printf("pong %d\n", number);
     }},
    {"fritz", PREFIX, [](char*) { loop.fritz_mode = 1; }},
    {"reset", PREFIX, [](char*) { reset_game(); }},
    {"setboard", PREFIX, [](char* line) { setboard(line); }},
    {"buildegtb", PREFIX, [](char*) { build_tables(); }},
    {"lookup", PREFIX, [](char*) { lookup(); }},
    {".", PREFIX, [](char*) {}},
    {"sd", PREFIX,
     [](char* line) {
         int64_t depth = max_depth;
         if (!read_whole_number(after(line, 4), &depth)) {
             char kept[48];
             std::snprintf(kept, sizeof(kept), "the depth limit stays %d", max_depth);
             refuse_value(line, kept);
             return;
         }
         // The engine always searches one ply.
         max_depth = static_cast<int>(depth > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : depth < 1 ? 1 : depth);
         std::printf("New max depth set to: %d\n", max_depth);
     }},
    {"auto", PREFIX,
     [](char*) {
         loop.auto_mode = 1, loop.force_mode = 0;
         // Playing both sides, the engine has no opponent whose hand it could only guess.
         remove_assumed_pieces();
         virtual_hand_wanted = false;
     }},
    {"cores", PREFIX,
     [](char* line) {
         int64_t cores = search_threads;
         if (!read_whole_number(after(line, 7), &cores) || cores < 1) {
             char kept[48];
             std::snprintf(kept, sizeof(kept), "the search keeps %d thread%s", search_threads, search_threads == 1 ? "" : "s");
             refuse_value(line, kept);
             return;
         }
         search_threads = static_cast<int>(cores > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : cores);
     }},
    {"protover", PREFIX, [](char*) { protover(); }},
    {"accepted", PREFIX, [](char*) {}},
    {"rejected", PREFIX, [](char* line) { feature_rejected(after(line, 10)); }},
    {"warranty", EXACT, [](char*) { std::printf("%s", WARRANTY_TEXT); }},
    {"distribution", EXACT, [](char*) { std::printf("%s", DISTRIBUTION_TEXT); }},
    {"help", EXACT,
     [](char*) {
         print_help();
         loop.diagram_on = 0;
     }},
};

bool matches(const Command& command, const char* line) {
    if (command.match == EXACT) return std::strcmp(line, command.word) == 0;
    return std::strncmp(line, command.word, std::strlen(command.word)) == 0;
}

}  // namespace

// print_hands: both hands as they really are (pieces only assumed in a bughouse hand left out),
// on one line under the diagram or for "holding" alone.
void print_hands() {
    char letters[2][MAX_PIECES + 1];
    for (int side = 0; side < 2; side++) {
        int used = 0;
        for (int code : {W_QUEEN, W_ROOK, W_BISHOP, W_KNIGHT, W_PAWN}) {
            int count = holdings[side][code + side] - ((assumed_in_hand[side] >> (code + side)) & 1);
            for (int k = 0; k < count && used < MAX_PIECES; k++) letters[side][used++] = PIECE_LETTERS_UPPER[code];
        }
        letters[side][used] = '\0';
    }
    std::printf("White's hand: [%s]  Black's hand: [%s]\n", letters[0], letters[1]);
}

// apply_holding: the "holding" command: both hands from the two bracket groups; at the console
// the word alone shows them.
void apply_holding(const char* line) {
    if (!xboard_mode && !std::strpbrk(line, "[]")) {
        print_hands();
        return;
    }
    set_holdings_text(line, false, front_reporter());
    clear_eval_cache();
    add_virtual_pieces();
    partner_hands_changed();
}

// dispatch_command: folds the line (unless it sets a board) and runs the first command it matches.
// A line that is no command but is shaped like SAN is a move, read as it was typed; at the console
// any other line is answered as an unknown command.
void dispatch_command(char* line) {
    char typed[INPUT_LINE_SIZE];
    std::snprintf(typed, sizeof(typed), "%s", line);
    if (!std::strstr(line, "setboard"))
        for (char* p = line; *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const Command& command : COMMANDS) {
        if (!matches(command, line)) continue;
        declined = false;
        command.handler(line);
        if (!declined) return;
    }
    Move move{};
    if (!loop.edit_mode && read_san(typed, move, true) != SAN_NOT_SAN) {
        play_user_move(typed);
        return;
    }
    // Shaped like a move, it is an illegal one; anything else is a word the engine does not know.
    if (xboard_mode || !line[0]) return;
    if (looks_like_move(typed) || read_san(typed, move, true) != SAN_NOT_SAN)
        std::printf("Illegal move: %s\n", line);
    else
        std::printf("Error (unknown command): %s\n", typed);
}
