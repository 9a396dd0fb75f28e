// The UCI protocol: its command loop, options, positions, searches and their output.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "../suicide_tables/suicide_tables.h"
#include "front.h"
#include "loop.h"

namespace {

constexpr size_t UCI_LINE_LIMIT = 1 << 16;  // a whole game's moves fit many times over
constexpr size_t QUEUE_LIMIT = 64;          // commands kept for after a search
constexpr int HASH_MIN_MB = 1, HASH_MAX_MB = 4096;
constexpr int OVERHEAD_DEFAULT_MS = 30, OVERHEAD_MAX_MS = 5000;
constexpr size_t HASH_SLOT_BYTES = sizeof(TTBucket) + sizeof(TTSlot);  // one slot of all three tables
constexpr int64_t UNLIMITED_CENTIS = 100000000;  // a "go" with a depth or node limit only
constexpr int MB = 1 << 20;
constexpr int UNKNOWN_DISTANCE_CP = 99999;  // a decided game whose distance to the end is unknown

// The variants that UCI_Variant offers, the engine's "variant" word for each, and the form of
// suicide (antichess, which the "variant" command does not offer, is giveaway without castling).
struct VariantName {
    const char* uci;
    const char* engine;
    int giveaway;
};
constexpr VariantName VARIANTS[] = {
    {"chess", "normal", 0},         {"crazyhouse", "crazyhouse", 0},        {"bughouse", "bughouse", 0},
    {"suicide", "suicide", SUICIDE_PROPER}, {"giveaway", "giveaway", GIVEAWAY}, {"antichess", "giveaway", ANTICHESS},
    {"losers", "losers", 0},
};

FILE* out = stdout;  // the interface's stream; in UCI mode everything else goes to /dev/null

// say: one line to the interface.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
    std::fflush(out);
}

// The session: options, the last good position, and the state of the running search.
struct Session {
    const VariantName* variant = &VARIANTS[0];
    bool own_book = true;
    bool ponder = false;
    int move_overhead = OVERHEAD_DEFAULT_MS;
    std::string position = "position startpos";  // the last good "position" line
    int64_t game_base_ms = 0;           // the clock at the game's first "go", for the budget rules
    // The running search.
    bool stop = false;         // "stop" (or a node limit, or a new command) asked for the move
    bool infinite = false;     // "go infinite": the move waits for "stop"
    bool pondering = false;    // "go ponder" and no "ponderhit" yet
    bool ponderhit = false;    // "ponderhit" came: the engine's own search follows the ponder search
    uint32_t node_limit = 0;
    bool input_ended = false;
    std::deque<std::string> queue;  // commands that arrived during a search
    std::string last_pv;             // the variation of the last thinking line, coordinates
};
Session session;

// uci_move_text: a move as UCI writes it (drops in upper case for both sides, as the engine's
// coordinates have them).
std::string uci_move_text(const Move& m) {
    char text[16];
    move_to_coord(m, text);
    return text;
}

// score_text: "cp X" or "mate N": the moves of the side to move up to the end of the game, negative
// when it loses (a game decided at an unknown distance, MATE_BOUND, shows as the largest cp). A win at its own turn (where having no move wins) comes after its N-th move and
// the opponent's reply, one move fewer than mate_moves counts.
std::string score_text(int score) {
    char text[32];
    if (score == MATE_BOUND || score == -MATE_BOUND)  // decided at a distance nobody knows
        std::snprintf(text, sizeof text, "cp %d", score > 0 ? UNKNOWN_DISTANCE_CP : -UNKNOWN_DISTANCE_CP);
    else if (score > 0 && is_mate_score(score))
        std::snprintf(text, sizeof text, "mate %d", mate_moves(score) - ((MATE - score) % 2 == 1));
    else if (is_mate_score(score))
        std::snprintf(text, sizeof text, "mate -%d", mate_moves(score));
    else
        std::snprintf(text, sizeof text, "cp %d", score);
    return text;
}

// UciReporter: the search's lines as UCI "info" lines; the proof search's verdicts as info strings.
// Lines meant for a console or a chess server have no UCI form and are left out.
class UciReporter : public Reporter {
public:
    void thinking(const ThinkingLine& line) override {
        long ms = line.centis * 10;
        std::string nps;
        if (ms > 0) nps = " nps " + std::to_string(static_cast<uint64_t>(line.nodes) * 1000 / static_cast<uint64_t>(ms));
        session.last_pv = line.coordinates;
        say("info depth %d seldepth %d score %s nodes %lu%s time %ld hashfull %d pv %s", line.depth, line.seldepth,
            score_text(line.score).c_str(), static_cast<unsigned long>(line.nodes), nps.c_str(), ms, tt_hashfull(),
            session.last_pv.c_str());
    }
    void root_move(int depth, int score, long centis, uint32_t nodes, const char*, RootMark mark) override {
        if (mark == ROOT_NEW_BEST) return;  // the iteration's line follows with its variation
        say("info depth %d score %s %s nodes %lu time %ld", depth, score_text(score).c_str(),
            mark == ROOT_FAIL_HIGH ? "lowerbound" : "upperbound", static_cast<unsigned long>(nodes), centis * 10);
    }
    void phase(int) override {}
    void book_move(const char* san) override { say("info string book move %s", san); }
    void budget(int) override {}
    void budget_extended(int from, int to, int) override {
        say("info string the root fails low: time for this move extended from %d to %d ms", from * 10, to * 10);
    }
    void used_time(int) override {}
    void restarts(int count, const char* san) override {
        say("info string proof check: %d choice(s) refuted, playing %s", count, san);
    }
    void mate_ahead(int, bool) override {}
    void search_summary(const SearchSummary&) override {}
    void proof_pool_failed(uint32_t records) override {
        say("info string not enough memory for a proof-search pool of %u nodes", records);
    }
    void forced_win(bool) override { say("info string proof search: forced win"); }
    void forced_reply() override { say("info string proof search: forced reply, every other move loses"); }
    void proof_root_figures(const ProofFigures& f, int losers, int, int) override {
        say("info string proof search: proof %d disproof %d, %d losing moves, %ld nodes, depth %d", f.proof,
            f.disproof, losers, f.expansion_moves, f.max_ply);
    }
    void proof_check_figures(const ProofFigures& f) override {
        say("info string proof check: proof %d disproof %d, %ld nodes", f.proof, f.disproof, f.expansion_moves);
    }
    void prove_figures(const ProofFigures&, long, bool) override {}
    // The statistics, the speed line and the analysis status line are the console's and xboard's.
    void statistics(const SearchCounters&, int, int, int, int, uint32_t, uint32_t) override {}
    void speed(const SearchCounters&) override {}
    void counters(const SearchCounters&) override {}
    void status(const SearchStatus&) override {}
    void note(const char*) override {}  // the engine's own account is no UCI line
};
// uci_form: the UCI form, made at its first use.
UciReporter& uci_form() {
    static UciReporter form;
    return form;
}

// Input -------------------------------------------------------------------------------------------

// read_command: one line of input without its line end; false at the end of input. A line
// longer than UCI_LINE_LIMIT is cut (and said so).
bool read_command(std::string& line) {
    line.clear();
    int c;
    bool cut = false;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (line.size() < UCI_LINE_LIMIT)
            line += static_cast<char>(c);
        else
            cut = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (cut) say("info string a line longer than %zu characters was cut", UCI_LINE_LIMIT);
    if (c == EOF && line.empty()) {
        session.input_ended = true;
        return false;
    }
    return true;
}

// input_waits: bytes (or the end of input) wait on standard input.
bool input_waits() {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0;
}

// words_of: the blank-separated words of a line.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// first_word: the command word of a line, "" for a blank one.
std::string first_word(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    return w.empty() ? "" : w[0];
}

// same_name: two names equal without regard to case.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Searches ----------------------------------------------------------------------------------------

// apply_stop: the running search ends as soon as it can with its best move so far: at once by the
// input when it searches on its own clock, by a spent budget when it ponders or analyses (input
// would end those with no move at all).
void apply_stop() {
    if (search_mode.pondering) {
        game_search.time_for_move = game_search.time_hard = 0;
        game_search.time_margin = 0;
        game_search.time_extended = 1;  // no extension brings the budget back
    }
}

// ponder_hit: the opponent played the expected move: the ponder search ends, and the engine's own
// search follows at once with the budget of its clocks, as a decision of its own (books, the proof
// search and its restarts all within that budget), finding the ponder search's work in the tables.
void ponder_hit() {
    session.pondering = false;
    session.ponderhit = true;
    session.stop = true;
}

// search_command: a line that arrived while a search runs. isready is answered at once (unless
// commands before it wait, which it then follows); stop and ponderhit do their work; anything else
// (quit too) waits for the search to end, which it asks for.
void search_command(const std::string& line) {
    std::string word = first_word(line);
    if (word == "isready" && session.queue.empty()) {
        say("readyok");
    } else if (word == "stop") {
        session.stop = true;
        session.infinite = session.pondering = false;
    } else if (word == "ponderhit") {
        ponder_hit();
    } else if (!word.empty()) {
        if (session.queue.size() >= QUEUE_LIMIT) {
            say("info string too many commands during the search: \"%s\" is dropped", line.c_str());
            return;
        }
        session.queue.push_back(line);
        session.stop = true;
        session.infinite = session.pondering = false;
    }
}

// poll_input: the search's look at the input (every few thousand nodes): 1 when it must stop now.
int poll_input() {
    while (!session.input_ended && input_waits()) {
        std::string line;
        if (!read_command(line)) break;
        search_command(line);
    }
    if (session.input_ended) session.stop = true;
    if (session.node_limit && game_search.total_nodes() >= session.node_limit) session.stop = true;
    if (!session.stop) return 0;
    apply_stop();
    return search_mode.pondering ? 0 : 1;
}

// wait_for_stop: after a search that ended by itself, "go infinite" and "go ponder" still owe their
// move until "stop" or "ponderhit".
void wait_for_stop() {
    while ((session.infinite || session.pondering) && !session.stop && !session.input_ended) {
        std::string line;
        if (!read_command(line)) break;
        std::string word = first_word(line);
        if (word == "ponderhit") {
            ponder_hit();
            break;
        }
        search_command(line);
    }
}

// report_table: in suicide, what the tables know of the position, before the search.
void report_table() {
    if (!game_rules->suicide_tables || !tables_loaded || piece_count > 3) return;
    int v = suicide_table_probe(white_to_move);
    if (v == TABLE_UNKNOWN) return;
    if (v == 0) {
        say("info string table: a draw");
        return;
    }
    Move list[MOVE_LIST_SIZE];
    int plies = gen_moves(list, ALL_MOVES) ? 128 - std::abs(v) : 0;
    say("info string table: the side to move %s; the game ends in %d plies", v > 0 ? "wins" : "loses", plies);
}

// first_legal_move: the first legal move of the side to move, or the empty move.
Move first_legal_move() {
    Move list[MOVE_LIST_SIZE];
    int check = in_check();
    int count = gen_search_moves(list, check);
    int i = first_legal(list, count, check);
    return i >= 0 ? list[i] : Move{};
}

// The limits of one "go".
struct GoLimits {
    int64_t time[2] = {-1, -1}, inc[2] = {0, 0};  // by side index, milliseconds; -1 when not given
    int64_t movestogo = 0, movetime = -1, depth = 0, nodes = 0;
    bool infinite = false, ponder = false;
};

// read_go: the limits of a "go" line; unknown words and bad numbers are said and skipped.
GoLimits read_go(const std::vector<std::string>& w) {
    GoLimits g;
    struct Field {
        const char* name;
        int64_t* value;
        int64_t least;
    };
    const Field FIELDS[] = {
        {"wtime", &g.time[0], INT64_MIN / 2}, {"btime", &g.time[1], INT64_MIN / 2},
        {"winc", &g.inc[0], 0},               {"binc", &g.inc[1], 0},
        {"movestogo", &g.movestogo, 0},       {"movetime", &g.movetime, 0},
        {"depth", &g.depth, 1},               {"nodes", &g.nodes, 1},
    };
    for (size_t i = 1; i < w.size(); i++) {
        if (w[i] == "infinite") {
            g.infinite = true;
            continue;
        }
        if (w[i] == "ponder") {
            g.ponder = true;
            continue;
        }
        const Field* field = nullptr;
        for (const Field& f : FIELDS)
            if (w[i] == f.name) field = &f;
        if (!field) {
            if (w[i] == "searchmoves" || w[i] == "mate") {
                say("info string go %s is not supported; the rest of the line is ignored", w[i].c_str());
                break;
            }
            say("info string go: unknown word \"%s\" ignored", w[i].c_str());
            continue;
        }
        if (i + 1 >= w.size()) {
            say("info string go %s: the number is missing", field->name);
            break;
        }
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(w[i + 1].c_str(), &end, 10);
        i++;
        if (*end || errno) {
            say("info string go %s: \"%s\" is not a number; ignored", field->name, w[i].c_str());
            continue;
        }
        if (v < field->least) v = field->least;
        *field->value = v;
    }
    return g;
}

// centis_of: milliseconds less the move overhead, as centiseconds within the clock's limits.
int64_t centis_of(int64_t ms, int overhead) {
    int64_t left = (ms - overhead) / 10;
    return clamp_clock(left < 1 ? 1 : left);
}

// set_clocks: the engine's time control from a "go": xboard's clock values, so that the budget
// rules are those of xboard play.
void set_clocks(const GoLimits& g) {
    int us = white_to_move ? 0 : 1;
    fixed_time = 0;
    time_bank = 0;  // the clock that the interface sends already holds what was saved
    if (g.time[us] >= 0) {
        time_left = centis_of(g.time[us], session.move_overhead);
        opp_time = g.time[1 - us] >= 0 ? centis_of(g.time[1 - us], 0) : time_left;
        if (g.time[us] > session.game_base_ms) session.game_base_ms = g.time[us];
        tc_increment_cs = g.inc[us] > 0 ? clamp_clock(g.inc[us] / 10) : 0;
        if (g.movestogo > 0) {
            // A control of movestogo moves in the time that is left.
            moves_per_tc = g.movestogo;
            tc_minutes = 0;
            tc_seconds = time_left / 100;
        } else {
            moves_per_tc = 0;
            tc_minutes = session.game_base_ms / 60000;
            tc_seconds = session.game_base_ms % 60000 / 1000;
        }
    }
    if (g.movetime >= 0) fixed_time = centis_of(g.movetime, session.move_overhead);
    if (g.time[us] < 0 && g.movetime < 0) fixed_time = UNLIMITED_CENTIS;  // depth, nodes or nothing
}

// go: searches the position within the limits of a "go" line and gives the move.
void go(const std::vector<std::string>& words) {
    // 1. Limits and modes.
    GoLimits g = read_go(words);
    if (g.time[white_to_move ? 0 : 1] < 0 && g.movetime < 0 && !g.depth && !g.nodes) g.infinite = true;
    game_result = RESULT_NONE;  // the interface judges the game
    computer_side = white_to_move;
    set_clocks(g);
    int saved_depth = max_depth;
    if (g.depth) max_depth = static_cast<int>(g.depth < MAX_SEARCH_DEPTH ? g.depth : MAX_SEARCH_DEPTH);
    session.node_limit = g.nodes > 0 ? static_cast<uint32_t>(g.nodes < UINT32_MAX ? g.nodes : UINT32_MAX) : 0;
    session.stop = false;
    session.infinite = g.infinite;
    session.pondering = g.ponder;
    session.ponderhit = false;
    if (g.ponder) fixed_time = 0;  // pondering has its own budget; ponderhit starts the real one
    session.last_pv.clear();
    search_mode.pondering = g.ponder || g.infinite;
    search_mode.analyzing = g.infinite && !g.ponder;
    if (!session.own_book) book_line_moves = 50;  // a closed line: no book is asked
    // 2. The search.
    report_table();
    Decision d = think(game_search, uci_form());
    ply = 0;
    search_mode.pondering = search_mode.analyzing = 0;
    // 3. A search that ended by itself in infinite or ponder mode waits for stop or ponderhit.
    wait_for_stop();
    // 4. After a ponder hit the engine's own search, on its clock.
    if (session.ponderhit) {
        session.ponderhit = false;
        session.stop = !session.queue.empty();  // a command that waits ends this search too
        session.last_pv.clear();
        set_clocks(g);
        d = think(game_search, uci_form());
        ply = 0;
    }
    max_depth = saved_depth;
    fixed_time = 0;
    // 5. The move, and the expected reply from the variation.
    Move best = d.move;
    if (best.from == 0 && best.target == 0) {
        best = first_legal_move();
        if (best.from == 0 && best.target == 0) {
            say("info string no legal move");
            say("bestmove (none)");
            return;
        }
        say("info string no move was searched; playing the first legal move");
    }
    std::string text = uci_move_text(best);
    std::vector<std::string> line = words_of(session.last_pv);
    if (line.size() >= 2 && line[0] == text)
        say("bestmove %s ponder %s", text.c_str(), line[1].c_str());
    else
        say("bestmove %s", text.c_str());
}

// Positions ---------------------------------------------------------------------------------------

// is_start_fen: the FEN is the variant's start position, as interfaces write it for variants (the
// books then know the game's moves as they do after "startpos").
bool is_start_fen(const std::vector<std::string>& f) {
    static const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    const std::string& placement = f[0];
    if (placement.compare(0, START.size(), START) != 0) return false;
    std::string hands = placement.substr(START.size());
    if (hands != "" && hands != "[]" && hands != "[-]" && hands != "/") return false;
    bool castles = game_rules->castling;
    std::string rights = f.size() > 2 ? f[2] : "KQkq";
    return (f.size() < 2 || f[1] == "w") && (rights == "KQkq" || (!castles && rights == "-")) &&
           (f.size() < 4 || f[3] == "-") && (f.size() < 5 || f[4] == "0");
}

bool play_moves(const std::vector<std::string>& w, size_t i, std::string& why);

// set_up: the position that "position" arguments name; false with the reason in `why`.
bool set_up(const std::vector<std::string>& w, std::string& why) {
    size_t i = 1;
    if (i < w.size() && w[i] == "startpos") {
        init_game();
        compute_hash();
        i++;
    } else if (i < w.size() && w[i] == "fen") {
        std::vector<std::string> fields;
        for (i++; i < w.size() && w[i] != "moves"; i++) fields.push_back(w[i]);
        if (!fields.empty() && is_start_fen(fields)) {
            init_game();
            compute_hash();
            start_game_record();
            return play_moves(w, i, why);
        }
        std::string fen;
        for (const std::string& f : fields) fen += (fen.empty() ? "" : " ") + f;
        if (fields.empty()) {
            why = "position fen: the FEN is missing";
            return false;
        }
        bool hands = fen.find('[') != std::string::npos || std::count(fields[0].begin(), fields[0].end(), '/') >= 8;
        if (!hands) set_holdings_text("", true, uci_form());  // a FEN without hands has empty hands
        const char* problem = nullptr;
        if (!set_board_fen(fen.c_str(), uci_form(), &problem, true)) {
            why = std::string("bad FEN \"") + fen + "\": " + (problem ? problem : "it cannot be read");
            return false;
        }
        game_result = RESULT_NONE;
    } else {
        why = "position needs startpos or fen";
        return false;
    }
    start_game_record();
    return play_moves(w, i, why);
}

// play_moves: the moves from w[i] on ("moves" and the moves in coordinates) played on the game
// record; false with the reason in `why`.
bool play_moves(const std::vector<std::string>& w, size_t i, std::string& why) {
    if (i < w.size() && w[i] != "moves") {
        why = "position: \"" + w[i] + "\" where moves was expected";
        return false;
    }
    for (i++; i < w.size(); i++) {
        Move move{};
        if (!parse_move(w[i].c_str(), move)) {
            why = "illegal move " + w[i] + " after " + std::to_string(game_length) + " half-moves";
            return false;
        }
        if (game_length >= MAX_GAME_LENGTH - 1) {
            why = "the game record is full at " + std::to_string(game_length) + " half-moves";
            return false;
        }
        char text[16];
        move_to_coord(move, text);
        play_on_record(move);
        rebuild_piece_list();
        append_book_line(text);
    }
    return true;
}

// position: sets up the position of a "position" line, or keeps the last good one and says why.
void position(const std::string& line) {
    std::string why;
    std::vector<std::string> w = words_of(line);
    if (set_up(w, why)) {
        session.position = line;
        return;
    }
    say("info string %s; the last good position is kept", why.c_str());
    std::string ignored;
    if (!set_up(words_of(session.position), ignored)) set_up(words_of("position startpos"), ignored);
}

// Options -----------------------------------------------------------------------------------------

// hash_mb: the megabytes that the three hash tables take.
int hash_mb() { return static_cast<int>(static_cast<size_t>(hash_entries) * HASH_SLOT_BYTES / MB); }

// print_options: the options, as "uci" lists them.
void print_options() {
    std::string vars;
    for (const VariantName& v : VARIANTS) vars += std::string(" var ") + v.uci;
    say("option name UCI_Variant type combo default chess%s", vars.c_str());
    int shown = hash_mb() < HASH_MIN_MB ? HASH_MIN_MB : hash_mb();
    say("option name Hash type spin default %d min %d max %d", shown, HASH_MIN_MB, HASH_MAX_MB);
    say("option name Clear Hash type button");
    say("option name Ponder type check default false");
    say("option name OwnBook type check default true");
    say("option name Move Overhead type spin default %d min 0 max %d", OVERHEAD_DEFAULT_MS, OVERHEAD_MAX_MS);
    say("option name Threads type spin default %d min 1 max %d", search_threads, MAX_SEARCH_THREADS);
}

// identify: the answer to "uci".
void identify() {
    say("id name %s", ENGINE_NAME);
    say("id author the Vekna developers");
    print_options();
    say("uciok");
}

// choose_uci_variant: the engine's variant for a UCI_Variant name; the game starts afresh.
void choose_uci_variant(const VariantName& v) {
    session.variant = &v;
    char line[64];
    std::snprintf(line, sizeof line, "variant %s", v.engine);
    dispatch_command(line);
    if (v.giveaway == ANTICHESS) set_variant(SUICIDE, ANTICHESS);
    session.position = "position startpos";
    std::string ignored;
    set_up(words_of(session.position), ignored);
}

// read_spin: a whole number within [least, most] from text; false when it is none.
bool read_spin(const std::string& text, int least, int most, int& value) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < least || v > most) return false;
    value = static_cast<int>(v);
    return true;
}

// read_check: "true" or "false".
bool read_check(const std::string& text, bool& value) {
    if (same_name(text, "true")) return value = true, true;
    if (same_name(text, "false")) return value = false, true;
    return false;
}

// resize_hash: the three tables at `mb` megabytes; false (the old tables kept) when that cannot be had.
bool resize_hash(int mb) {
    int old = hash_entries;
    free_hash_tables();
    hash_entries = static_cast<int>(static_cast<size_t>(mb) * MB / HASH_SLOT_BYTES);
    if (allocate_hash_tables(uci_form())) return true;
    hash_entries = old;
    if (!allocate_hash_tables(uci_form())) {
        say("info string the hash tables cannot be had again; the engine ends");
        std::exit(1);
    }
    return false;
}

// clear_all_tables: "Clear Hash": the three tables and the evaluation cache emptied.
void clear_all_tables() {
    clear_hash_tables();
    clear_quiescence_table();
    clear_eval_cache();
}

// setoption: "setoption name N [value V]"; a bad name or value is said and changes nothing.
void setoption(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    std::string name, value;
    size_t i = 1;
    if (i < w.size() && w[i] == "name") i++;
    for (; i < w.size() && w[i] != "value"; i++) name += (name.empty() ? "" : " ") + w[i];
    for (i++; i < w.size(); i++) value += (value.empty() ? "" : " ") + w[i];
    auto bad = [&](const char* wanted) {
        say("info string %s: \"%s\" is not %s; unchanged", name.c_str(), value.c_str(), wanted);
    };
    if (same_name(name, "UCI_Variant")) {
        for (const VariantName& v : VARIANTS)
            if (same_name(value, v.uci)) return choose_uci_variant(v);
        return bad("a variant of this engine (chess, crazyhouse, bughouse, suicide, giveaway, antichess, losers)");
    }
    if (same_name(name, "Hash")) {
        int mb;
        if (!read_spin(value, HASH_MIN_MB, HASH_MAX_MB, mb)) return bad("a size in MB from 1 to 4096");
        if (!resize_hash(mb)) say("info string Hash: %d MB cannot be had; the tables keep %d MB", mb, hash_mb());
        return;
    }
    if (same_name(name, "Clear Hash")) return clear_all_tables();
    if (same_name(name, "Ponder")) {
        if (!read_check(value, session.ponder)) bad("true or false");
        return;
    }
    if (same_name(name, "OwnBook")) {
        if (!read_check(value, session.own_book)) bad("true or false");
        return;
    }
    if (same_name(name, "Threads")) {
        if (!read_spin(value, 1, MAX_SEARCH_THREADS, search_threads)) bad("a thread count from 1 to 64");
        return;
    }
    if (same_name(name, "Move Overhead")) {
        if (!read_spin(value, 0, OVERHEAD_MAX_MS, session.move_overhead)) bad("a number of milliseconds from 0 to 5000");
        return;
    }
    say("info string unknown option \"%s\"", name.c_str());
}

// new_game: "ucinewgame": a new game of the chosen variant, with fresh tables.
void new_game() {
    char line[] = "new";
    dispatch_command(line);
    choose_uci_variant(*session.variant);
    session.game_base_ms = 0;
}

// command: one line of the UCI loop, outside a search.
void command(const std::string& line) {
    std::string word = first_word(line);
    if (word.empty()) return;
    if (word == "uci") return identify();
    if (word == "isready") return say("readyok");
    if (word == "setoption") return setoption(line);
    if (word == "ucinewgame") return new_game();
    if (word == "position") return position(line);
    if (word == "go") return go(words_of(line));
    if (word == "stop" || word == "ponderhit" || word == "debug" || word == "register") return;
    if (word == "quit") shutdown_engine();
    say("info string unknown command \"%s\"", word.c_str());
}

}  // namespace

// uci_set_clocks: the time control that the first "go" line of a game gives, with the move
// overhead in milliseconds, for the side to move.
void uci_set_clocks(const char* go_line, int move_overhead_ms) {
    session.move_overhead = move_overhead_ms;
    session.game_base_ms = 0;  // as at a game's first "go"
    set_clocks(read_go(words_of(go_line)));
}

// run_uci: the engine as a UCI engine, after "uci" came as the first command; never returns.
void run_uci() {
    // 1. The interface's stream is standard output as it is; the engine's other lines go to /dev/null.
    int fd = dup(STDOUT_FILENO);
    out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) out = stdout;
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out != stdout && null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (null_fd >= 0) close(null_fd);
    std::fputc('\n', out);  // ends the console's prompt line
    // 2. The modes of an interface that judges the game itself.
    loop.diagram_on = 0;
    search_mode.xboard = 1;
    search_mode.show_thinking = 1;
    search_mode.interface_judges = 1;
    search_mode.input_waiting = poll_input;
    identify();
    choose_uci_variant(VARIANTS[0]);
    // 3. The loop: commands kept during a search first.
    for (;;) {
        std::string line;
        if (!session.queue.empty()) {
            line = session.queue.front();
            session.queue.pop_front();
        } else if (!read_command(line)) {
            shutdown_engine();
        }
        command(line);
    }
}
