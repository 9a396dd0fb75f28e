// Start-up, the command loop, the engine's move step with its statistics, and shutdown.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../book/book.h"
#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "../suicide_tables/suicide_tables.h"
#include "front.h"
#include "loop.h"

// Modes of the front end.
int xboard_mode;
int ponder_enabled = 1;
int moves_left_counter = 1;

// Bughouse partner state.
int sit_mode, partner_dead, partner_piece_sit, trade_freely = 1;
int no_virtual_hand;
char last_holding_text[320];

// The loop's own state.
LoopState loop;
SearchState game_search;  // large: static storage
Decision last_decision;  // the engine's last decision, for its speed

namespace {

// search_counters: the counters of the game's search and of the services it used.
SearchCounters search_counters() {
    const SearchState& g = game_search;
    double nps = last_decision.search_seconds > 0 ? g.total_nodes() / last_decision.search_seconds : 0;
    return SearchCounters{g.total_nodes(), g.total_qnodes(), nps,
                          ecache_probes,  ecache_hits,       tt_stores,
                          tt_probes,      tt_hits,           g.null_tries,
                          g.null_cuts,    g.threat_extensions, g.check_extensions,
                          g.razor_drop_count, g.razor_material_count, egtb_hits,
                          egtb_probes,    g.first_move_cutoffs, g.all_cutoffs};
}

}  // namespace

// print_nps: the speed of the last alpha-beta search (its nodes over its own time, as the whisper
// shows it), as the statistics and the "nps" command show it.
void print_nps() { front_reporter().speed(search_counters()); }

// print_search_counters: the cache, table, pruning and ordering lines of the statistics.
void print_search_counters() { front_reporter().counters(search_counters()); }

// append_book_line: extends the game's opening line with one more move text.
void append_book_line(const char* text) {
    if (book_line_moves < BOOK_MAX_LINE_MOVES) {
        if (book_line_moves == 0) book_line[0] = '\0';
        size_t used = std::strlen(book_line);
        std::snprintf(book_line + used, sizeof(book_line) - used, "%s", text);
    }
    book_line_moves++;
}

// play_on_record: plays a game move from ply 0 and keeps it, its key and its undo record.
void play_on_record(const Move& move) {
    hash_history[game_length] = hash_key;
    game_moves[game_length] = move;
    ply = 0;
    make_move(game_moves, game_length);
    ply = 0;
    game_undo[game_length] = undo_stack[0];
    game_length++;
}

namespace {

// print_statistics: the block printed after every move the engine plays.
void print_statistics() {
    SearchCounters counted = search_counters();  // before the evaluation below counts its own probe
    int eval = evaluate();
    front_reporter().statistics(counted, material, eval, white_hand_value, black_hand_value, hash_key, hold_hash);
}

// forced_capture_note: where capturing is compulsory (suicide, giveaway, losers), why a move that
// takes nothing was refused while the side to move has a capture; "" otherwise.
const char* forced_capture_note(const char* text) {
    if (game_rules->captures == CAPTURES_FREE) return "";
    // 1. A capture the side to move may play.
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, CAPTURES_ONLY), check = in_check();
    bool can_capture = false;
    for (int i = 0; i < count && !can_capture; i++)
        can_capture = (moves[i].captured != EMPTY || moves[i].ep) && is_legal(moves, i, check);
    if (!can_capture) return "";
    // 2. The text's target square (the last one it names) and whether it takes there.
    if (std::strpbrk(text, "xX:")) return "";
    int target = 0;
    for (const char* p = text; p[0] && p[1]; p++) {
        char file = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
        if (file >= 'a' && file <= 'h' && p[1] >= '1' && p[1] <= '8') target = text_square(file, p[1]);
    }
    if (target && (board[target] != EMPTY || (ep_square && target == ep_square))) return "";
    return " (a capture is compulsory)";
}

// result_line: the line announcing a game result code.
const char* result_line(int code) {
    switch (code) {
        case RESULT_BLACK_WINS: return "0-1 {Black Mates}\n";
        case RESULT_WHITE_WINS: return "1-0 {White Mates}\n";
        case RESULT_FIFTY_MOVES: return "1/2-1/2 {Fifty move rule}\n";
        case RESULT_REPETITION: return "1/2-1/2 {3 fold repetition}\n";
        case RESULT_NO_MATERIAL: return "1/2-1/2 {Insufficient material}\n";
        default: return "1/2-1/2 {Draw}\n";
    }
}

// print_result: prints the line announcing a game result code.
void print_result(int code) { std::fputs(result_line(code), stdout); }

// move_result: the result of the position the engine's move left: a losers bare king, or an opponent
// without a legal move (but not in bughouse, where the partner may still send a piece to drop);
// RESULT_NONE while the game goes on.
int move_result() {
    int result = material_result();
    if (result != RESULT_NONE || variant == BUGHOUSE) return result;
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES);
    return first_legal(moves, count, in_check()) >= 0 ? RESULT_NONE : no_move_result();
}

// think_step: when it is the engine's turn, search, play the move and report it.
void think_step() {
    // 1. Nothing to do unless the engine is to move.
    if (loop.edit_mode || search_mode.analyzing || (computer_side != white_to_move && !loop.auto_mode) || loop.force_mode ||
        sit_mode || game_result != RESULT_NONE)
        return;
    if (game_length >= MAX_GAME_LENGTH - 1) {
        std::printf("Game record full: the engine stops moving.\n");
        loop.auto_mode = 0;
        return;
    }
    // 2. Search.
    search_mode.pondering = 0;
    Move best = search_position().move;
    ply = 0;
    // 3. The partner asked us to sit while we searched.
    if (sit_mode && moves_left_counter == 0) return;
    // 4. Results found before any move was played.
    // A win that the move itself brings about is announced after the move; anything else
    // (no move left, a draw at the root, a loss the engine cannot avoid) ends the game now.
    if (game_result != RESULT_NONE) {
        bool mover_wins = game_result == win_result(white_to_move);
        if (!mover_wins || (best.from == 0 && best.target == 0)) {
            print_result(game_result);
            loop.auto_mode = 0;
            return;
        }
    }
    if (best.from == 0 && best.target == 0) {
        loop.auto_mode = 0;
        return;
    }
    // 5. Play the move.
    char text[16];
    move_to_coord(best, text);
    play_on_record(best);
    no_virtual_hand = 0;
    moves_left_counter--;
    // 6. Bookkeeping.
    rebuild_piece_list();
    append_book_line(text);
    // 7. The end the move brought about (the opponent left without a legal move, or in losers with
    // its bare king), else a draw by the rules. Where the move hands the opponent the win, saying so
    // is the only way the game can end on the board: not every interface knows a losers mate.
    if (!game_result) game_result = move_result();
    game_draw_check();
    // 8. Statistics.
    print_statistics();
    // 9. The move and the result it brought, in one write: an opponent left without a move could
    // otherwise send its own claim before the interface has read the result.
    const char* ending = game_result != RESULT_NONE ? result_line(game_result) : "";
    if (xboard_mode)
        std::printf("move %s\n%s", text, ending);
    else
        std::printf("\n%s\n%s", text, ending);
    // 10. The game is over, or in bughouse the partner's warnings.
    if (game_result != RESULT_NONE)
        loop.auto_mode = 0;
    else if (xboard_mode && variant == BUGHOUSE)
        drop_threat_check(0);
}

void ponder_step() {
    if (game_result != RESULT_NONE || loop.auto_mode) return;
    search_mode.pondering = 1;
    search_position();
    search_mode.pondering = 0;
    ply = 0;
}

}  // namespace

// announce_position_result: a game that the position on the board has decided by its material (a
// bare king in losers) ends now, with its result line, whoever is to move.
void announce_position_result() {
    if (game_result != RESULT_NONE || (game_result = material_result()) == RESULT_NONE) return;
    print_result(game_result);
    loop.auto_mode = 0;
}

// search_position: think, then the bughouse partner's part of the decision; a decision that only
// pieces assumed in the opponent's hand would mate is searched again with the real hands.
Decision search_position() {
    no_virtual_hand = 0;
    Decision d = think(game_search, front_reporter());
    while (d.searched() && partner_after_search(d)) d = think(game_search, front_reporter());
    last_decision = d;
    return d;
}

// print_diagram: the board as the console shows it, with both hands where pieces are dropped.
void print_diagram() {
    std::printf("\n");
    print_board(stdout, 1 - computer_side);
    if (game_rules->drops) print_hands();
}

// play_user_move: the move step for a line in coordinates or in SAN (piece letters of either case).
// At the console a finished game takes no more moves (an interface keeps its own board and is
// followed silently).
void play_user_move(const char* line) {
    if (game_result && !xboard_mode) {
        std::printf("%s\n", GAME_OVER_TEXT);
        return;
    }
    Move move{};
    bool coordinates = parse_move(line, move);
    if (!coordinates && read_san(line, move, true) != SAN_ONE) {
        std::printf("Illegal move: %s%s\n", line, forced_capture_note(line));
        return;
    }
    if (game_length >= MAX_GAME_LENGTH - 1) {
        std::printf("Game record full: no more moves can be played.\n");
        return;
    }
    play_on_record(move);
    rebuild_piece_list();
    // The books look moves up by their coordinates.
    char text[16];
    if (!coordinates) move_to_coord(move, text);
    append_book_line(coordinates ? line : text);
    if (!xboard_mode && loop.diagram_on) print_diagram();
    announce_position_result();
}

// shutdown_engine: closes the learn files, frees the tables and ends the program with status 0.
void shutdown_engine() {
    std::fflush(stdout);
    close_learn_files();
    free_hash_tables();
    free_eval_cache();
    std::exit(0);
}

namespace {

// start_up: everything the engine sets up once, in order, before the first command.
void start_up() {
    // 1. Configuration and tables.
    loop.perft_depth = 4;
    read_config();
    // 2. Keys and the variant.
    init_zobrist();
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
    // 3. Opening book.
    if (!load_text_book(front_reporter())) std::printf("No .OPN opening book found.\n");
    // 4. Learn files.
    open_learn_files(front_reporter());
    // 5. Banner.
    std::printf("%s\n", ENGINE_NAME);
    std::printf("Copyright (C) 2026 the Vekna developers. MIT license: type \"warranty\" or \"distribution\".\n");
    // 6. The start position and empty tables.
    init_game();
    compute_hash();
    clear_hash_tables();
    tables_loaded = load_two_piece_tables(front_reporter());
    // 7. Defaults.
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
    ply = 0;
    start_game_record();
    loop.diagram_on = 1;
    // 8. Unbuffered streams, and the search's look at them.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    search_mode.input_waiting = input_pending;
}

}  // namespace

// run_engine: start-up, then the command loop until "quit" or the end of input.
int run_engine() {
    start_up();
    char line[INPUT_LINE_SIZE] = "";
    bool protocol_chosen = false;  // a first command was read
    for (;;) {
        // 1. Prompt, diagram and reading (or pondering first).
        if (!xboard_mode) {
            if (loop.diagram_on) print_diagram();
            if (!loop.auto_mode) {
                std::printf("Vekna:");
                if (!read_line(line)) shutdown_engine();
                // "uci" as the very first command: the engine speaks UCI from now on.
                if (!protocol_chosen && std::strcmp(line, "uci") == 0) run_uci();
                protocol_chosen = true;
            }
        } else {
            if (sit_mode || search_mode.analyzing ||
                (ponder_enabled && !loop.edit_mode && !loop.force_mode && game_length > 0))
                ponder_step();
            if (!loop.auto_mode && !read_line(line)) shutdown_engine();
        }
        // 2. Dispatch as a move or a command, then give the engine its turn.
        if (!loop.edit_mode && looks_like_move(line))
            play_user_move(line);
        else
            dispatch_command(line);
        think_step();
        // Auto mode with nothing to play (force, edit or sit mode, a finished game) would spin
        // without reading input: leave it.
        if (loop.auto_mode && (loop.force_mode || loop.edit_mode || sit_mode || search_mode.analyzing || game_result))
            loop.auto_mode = 0;
    }
}
