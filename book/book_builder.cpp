// The book builder: reading the games of a PGN file and counting the positions of their openings
// into the variant's binary book.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <unordered_map>

#include "book.h"

namespace {

Reporter* build_out;  // where the running replay or build reports (set as it starts)

// ---------------------------------------------------------------------------
// Reading PGN
// ---------------------------------------------------------------------------

constexpr int TOKEN_SIZE = 256;       // characters of a move text kept; longer texts are unreadable
constexpr int TAG_VALUE_SIZE = 256;   // characters of a tag value kept
constexpr int REPORTED_GAMES = 20;    // skipped games named one by one; the rest are only counted

// PgnInput: the file through a buffer of its own, one character at a time.
struct PgnInput {
    FILE* file;
    unsigned char buffer[1 << 16];
    size_t at = 0, end = 0;
    int last = '\n';      // the character before the current one
    int before_last = '\n';

    int get() {
        if (at == end) {
            end = std::fread(buffer, 1, sizeof buffer, file);
            at = 0;
            if (end == 0) return EOF;
        }
        before_last = last;
        last = buffer[at++];
        return last;
    }
    // unget: puts back the character just read.
    void unget() {
        at--;
        last = before_last;
    }
    // starts_line: the character just read is the first of its line.
    bool starts_line() const { return before_last == '\n' || before_last == '\r'; }
    void skip_past(int stop) {
        for (int c; (c = get()) != EOF && c != stop;) {}
    }
};

enum TokenKind { TOKEN_END, TOKEN_TAG, TOKEN_MOVE, TOKEN_RESULT };

struct Token {
    char text[TOKEN_SIZE];  // the move text, or the tag's name
    bool too_long;          // the move text was cut
    char value[TAG_VALUE_SIZE];  // a tag's value
    bool line_start;        // the tag began a line
};

inline bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// ends_text: characters that end a move text (and start something else).
inline bool ends_text(int c) { return c == EOF || is_blank(c) || (c != '\0' && std::strchr("{}()[];$", c)); }

// read_tag: the rest of a tag pair after its "[": the name and the quoted value.
void read_tag(PgnInput& in, Token& t) {
    int n = 0, v = 0, c;
    bool quoted = false, had_value = false;
    while ((c = in.get()) != EOF) {
        if (quoted) {
            if (c == '\n') break;
            if (c == '\\') {
                c = in.get();
                if (c == EOF || c == '\n') break;
            } else if (c == '"') {
                quoted = false;
                continue;
            }
            if (v < TAG_VALUE_SIZE - 1) t.value[v++] = static_cast<char>(c);
        } else if (c == ']' || c == '\n') {
            break;  // a tag takes one line: a broken one ends with it
        } else if (c == '"' && !had_value) {
            quoted = had_value = true;
        } else if (!is_blank(c) && !had_value && n < TOKEN_SIZE - 1) {
            t.text[n++] = static_cast<char>(c);
        }
    }
    t.text[n] = '\0';
    t.value[v] = '\0';
}

// skip_variation: the rest of a variation after its "(", nested ones included. A tag at the start
// of a line ends it: the file has moved on to the next game.
void skip_variation(PgnInput& in) {
    for (int depth = 1, c; depth > 0 && (c = in.get()) != EOF;) {
        if (c == '{') in.skip_past('}');
        else if (c == ';') in.skip_past('\n');
        else if (c == '(') depth++;
        else if (c == ')') depth--;
        else if (c == '[' && in.starts_line()) {
            in.unget();
            return;
        }
    }
}

// is_result: the game-end markers of the movetext.
bool is_result(const char* text) {
    return !std::strcmp(text, "1-0") || !std::strcmp(text, "0-1") || !std::strcmp(text, "1/2-1/2") ||
           !std::strcmp(text, "\xc2\xbd-\xc2\xbd");
}

// next_token: the next tag, move text or result of the file. Comments, variations, NAGs, move
// numbers and annotation glyphs are passed over.
TokenKind next_token(PgnInput& in, Token& t) {
    for (;;) {
        int c = in.get();
        if (c == EOF) return TOKEN_END;
        if (is_blank(c) || c == ')' || c == '}' || c == ']') continue;
        if (c == '{') { in.skip_past('}'); continue; }
        if (c == ';') { in.skip_past('\n'); continue; }
        if (c == '%' && in.starts_line()) { in.skip_past('\n'); continue; }
        if (c == '(') { skip_variation(in); continue; }
        if (c == '[') {
            t.line_start = in.starts_line();
            read_tag(in, t);
            return TOKEN_TAG;
        }
        if (c == '$') {
            while ((c = in.get()) != EOF && std::isdigit(c)) {}
            if (c != EOF) in.unget();
            continue;
        }
        if (c == '*') return TOKEN_RESULT;
        // A word: read it whole.
        int n = 0;
        t.too_long = false;
        for (; !ends_text(c); c = in.get()) {
            if (n < TOKEN_SIZE - 1) t.text[n++] = static_cast<char>(c);
            else t.too_long = true;
        }
        if (c != EOF) in.unget();
        t.text[n] = '\0';
        if (is_result(t.text)) return TOKEN_RESULT;
        // A move number ("12.", "12...", "12...Nf6") may have the move right behind it ("12.e4").
        char* text = t.text;
        char* p = text;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        if (p > text && !*p) continue;  // a number alone
        if (*p == '.') {
            while (*p == '.') p++;
            if (!*p) continue;
            std::memmove(text, p, std::strlen(p) + 1);
        }
        // Annotation glyphs ("!?", "+-", "=", and the UTF-8 signs) carry no letter or digit, nor
        // does the "e.p." written apart from its capture; the null move "--" is a move that no
        // position allows.
        if (!std::strcmp(text, "e.p.")) continue;
        bool word = std::strcmp(text, "--") == 0;
        for (const char* q = text; *q && !word; q++) word = std::isalnum(static_cast<unsigned char>(*q));
        if (word) return TOKEN_MOVE;
    }
}

// variant_of_tag: the variant a [Variant] tag names, -1 for one the engine does not play.
int variant_of_tag(const char* name) {
    struct Name {
        const char* word;
        int number;
    };
    static constexpr Name NAMES[] = {{"normal", NORMAL},      {"standard", NORMAL},   {"chess", NORMAL},
                                     {"crazyhouse", CRAZYHOUSE}, {"bughouse", BUGHOUSE}, {"suicide", SUICIDE},
                                     {"giveaway", SUICIDE},   {"antichess", SUICIDE}, {"losers", LOSERS}};
    for (const Name& n : NAMES)
        if (strcasecmp(name, n.word) == 0) return n.number;
    return -1;
}

// printable: a text as it can be shown, control characters replaced.
void printable(const char* text, char* out, size_t size) {
    size_t n = 0;
    for (; text[n] && n + 1 < size; n++) out[n] = std::iscntrl(static_cast<unsigned char>(text[n])) ? '?' : text[n];
    out[n] = '\0';
}

// The game being read.
struct GameReplay {
    bool started;      // a tag, move or result of this game was read
    bool movetext;     // its movetext has begun: the next tag starts another game
    int skip;          // 0, or why the game is skipped: BAD_MOVE or OTHER_GAME
    int plies;         // half-moves played, up to BOOK_PLIES (whole games: MAX_GAME_LENGTH)
    int result;        // whole games: the result of its result text or [Result] tag
    uint32_t keys[BOOK_PLIES];
};

// result_of: the game result a result text names (RESULT_NONE for "*" or anything else).
int result_of(const char* text) {
    if (!std::strcmp(text, "1-0")) return RESULT_WHITE_WINS;
    if (!std::strcmp(text, "0-1")) return RESULT_BLACK_WINS;
    if (!std::strcmp(text, "1/2-1/2") || !std::strcmp(text, "\xc2\xbd-\xc2\xbd")) return RESULT_DRAW;
    return RESULT_NONE;
}
constexpr int BAD_MOVE = 1, OTHER_GAME = 2;

void start_game(GameReplay& g) {
    init_game();
    compute_hash();
    g = GameReplay{};
    g.started = true;
}

// finish_game: counts the game and hands the positions of a good one to the sink.
void finish_game(GameReplay& g, PgnCounts& counts, const PgnSink& sink) {
    if (!g.started) return;
    counts.games++;
    if (g.skip == BAD_MOVE) {
        counts.bad_moves++;
    } else if (g.skip == OTHER_GAME) {
        counts.other_games++;
    } else {
        counts.used++;
        counts.positions += g.plies;
        if (sink.played) {
            if (sink.game_over) sink.game_over(g.result, sink.context);
        } else {
            for (int i = 0; i < g.plies; i++) sink.position(g.keys[i], sink.context);
        }
    }
    g.started = false;
    if (sink.game_read) sink.game_read(counts, sink.context);
}

// report_bad_move: the first skipped games are named with the move that stopped them.
void report_bad_move(const Token& t, SanResult why, const PgnCounts& counts) {
    long skipped = counts.bad_moves;  // before this game
    if (skipped > REPORTED_GAMES) return;
    if (skipped == REPORTED_GAMES) {
        build_out->notef("More games with bad moves: they are skipped without a message.\n");
        return;
    }
    char text[TOKEN_SIZE];
    printable(t.text, text, sizeof text);
    if (why == SAN_NO_MOVE) {
        build_out->notef("Illegal move from PGN!\n");
        build_out->notef("Game: %ld Move: %s\n", counts.games + 1, text);
    } else {
        build_out->notef("No move match! -%s-\n", text);
    }
    build_out->notef("Game %ld skipped.\n", counts.games + 1);
}

// play_token: plays a move text of the game, while its first BOOK_PLIES half-moves last (for a
// reader of whole games, while the game record would hold them).
void play_token(GameReplay& g, const Token& t, const PgnCounts& counts, const PgnSink& sink) {
    g.movetext = true;
    if (g.skip || g.plies >= (sink.played ? MAX_GAME_LENGTH : BOOK_PLIES)) return;
    // PGN writes piece letters in upper case; lower-case ones are read as well, if nothing else fits.
    Move move{};
    SanResult result = t.too_long ? SAN_NOT_SAN : read_san(t.text, move, false);
    if (result != SAN_ONE && !t.too_long) {
        SanResult lower = read_san(t.text, move, true);
        if (lower == SAN_ONE || result == SAN_NOT_SAN) result = lower;
    }
    if (result != SAN_ONE) {
        report_bad_move(t, result, counts);
        g.skip = BAD_MOVE;
        return;
    }
    if (sink.played) {
        // As a game record plays its moves: each from ply 0, so that no game outgrows the undo stack.
        ply = 0;
        make_move(&move, 0);
        ply = 0;
        g.plies++;
        sink.played(sink.context);
        return;
    }
    make_move(&move, 0);
    g.keys[g.plies++] = book_key(hash_key, !white_to_move);
}

// read_tag_pair: the tags that decide whether the game can be used; for a reader of whole games,
// a set-up position becomes the game's start, and the result tag its result until the movetext
// gives one.
void read_tag_pair(GameReplay& g, const Token& t, const PgnSink& sink) {
    if (sink.played) {
        if (!std::strcmp(t.text, "Result")) g.result = result_of(t.value);
        static NullReporter silent;  // a refused set-up counts the game as skipped, without a word
        if (!std::strcmp(t.text, "FEN") && !g.skip && !set_board_fen(t.value, silent)) g.skip = OTHER_GAME;
    } else if (!std::strcmp(t.text, "FEN") || (!std::strcmp(t.text, "SetUp") && !std::strcmp(t.value, "1"))) {
        g.skip = g.skip ? g.skip : OTHER_GAME;
    }
    if (!std::strcmp(t.text, "Variant") && variant_of_tag(t.value) != variant) g.skip = g.skip ? g.skip : OTHER_GAME;
}

}  // namespace

// replay_pgn_games: reads every game of a PGN file and replays its first BOOK_PLIES half-moves
// from the start position of the current variant, giving the sink the book key of the position
// after each of them. A game with a move that cannot be read or played, a game of another variant
// and a game from a set-up position give nothing. The position is left as the last game left it.
PgnCounts replay_pgn_games(FILE* pgn, const PgnSink& sink, Reporter& out) {
    build_out = &out;
    static PgnInput in;
    in = PgnInput{};
    in.file = pgn;
    static Token token;
    PgnCounts counts{};
    GameReplay game{};
    // A byte-order mark may open a UTF-8 file.
    int c0 = in.get();
    if (c0 == 0xEF) {
        in.get();
        in.get();
    } else if (c0 != EOF) {
        in.unget();
    }
    for (;;) {
        TokenKind kind = next_token(in, token);
        if (kind == TOKEN_END) break;
        if (kind == TOKEN_TAG) {
            // Inside the movetext only a tag that begins a line starts the next game.
            if (game.movetext && !token.line_start) continue;
            if (game.movetext) finish_game(game, counts, sink);
            if (!game.started) start_game(game);
            read_tag_pair(game, token, sink);
        } else if (kind == TOKEN_MOVE) {
            if (!game.started) start_game(game);
            play_token(game, token, counts, sink);
        } else {
            if (!game.started) start_game(game);
            game.result = result_of(token.text);
            finish_game(game, counts, sink);
        }
    }
    finish_game(game, counts, sink);
    return counts;
}

namespace {

// ---------------------------------------------------------------------------
// Building the book
// ---------------------------------------------------------------------------

constexpr int ANSWER_SIZE = 256;
constexpr double PROGRESS_SECONDS = 2.0;     // a progress line at most this often
constexpr long DEFAULT_KEY_CACHE = 1L << 24;  // bytes, when the answer is empty
constexpr int SEEN_TWICE = 2;                // KeyCache counts stop here: the next sighting is stored
constexpr size_t PENDING_LIMIT = 1 << 21;    // positions counted in memory before they are written

// trim: the answer without the blanks and line-end characters around it.
char* trim(char* text) {
    while (is_blank(static_cast<unsigned char>(*text))) text++;
    size_t n = std::strlen(text);
    while (n > 0 && is_blank(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
    return text;
}

// open_pgn: the named file for reading, if it is an ordinary file (a pipe or a device could
// make the builder wait for ever).
FILE* open_pgn(const char* name) {
    struct stat info;
    if (!*name || stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    return std::fopen(name, "rb");
}

double seconds_since(const Stamp& start) { return elapsed_centis(get_stamp(), start) / 100.0; }

// The build under way: the book file, the KeyCache, the positions counted but not yet written,
// and the figures of the progress lines.
struct Build {
    BookStore* store;
    unsigned char* key_cache;
    size_t key_cache_size;
    long stored;       // positions in the book file
    bool failed;       // a write failed: the rest is not stored
    Stamp start;
    double last_report;
    bool flushed;      // some counts were written before the end
    long weeded;       // positions left out at the end, played fewer than three times
    std::unordered_map<uint32_t, uint32_t> pending;  // sightings after the KeyCache's two
};

// write_pending: adds the counted sightings to the book file. A position enters with played 2 at
// its third sighting and gains 1 with each later one; at the end, one played only 2 is left out
// (weeding would delete it).
void write_pending(Build& b, bool at_end) {
    for (const auto& [key, sightings] : b.pending) {
        if (b.failed) break;
        BookRecord record{0, 0};
        bool known = b.flushed && fetch_record(b.store, key, &record);
        if (known) {
            record.played += sightings;
        } else {
            record.played = sightings + 1;
            if (at_end && record.played < 3) {
                b.weeded++;
                continue;
            }
        }
        if (known ? replace_record(b.store, key, record) : insert_record(b.store, key, record) == 1) {
            b.stored += !known;
            continue;
        }
        build_out->notef("Could not write the book: %s.\n", store_error_text());
        b.failed = true;
    }
    b.pending.clear();
    b.flushed = true;
}

// add_book_position: one more sighting of a position. The KeyCache counts the first two; the
// later ones are counted in memory and written in bulk, since every write of the file costs a
// whole block.
void add_book_position(uint32_t key, void* context) {
    Build& b = *static_cast<Build*>(context);
    if (b.failed) return;
    unsigned char& seen = b.key_cache[key % b.key_cache_size];
    if (seen < SEEN_TWICE) {
        seen++;
        return;
    }
    b.pending[key]++;
    if (b.pending.size() >= PENDING_LIMIT) write_pending(b, false);
}

void report_progress(const PgnCounts& counts, void* context) {
    Build& b = *static_cast<Build*>(context);
    if ((counts.games & 255) != 0) return;
    double t = seconds_since(b.start);
    if (t - b.last_report < PROGRESS_SECONDS) return;
    b.last_report = t;
    build_out->notef("%ld games read, %ld positions stored, %.1f s\n", counts.games,
                b.stored + static_cast<long>(b.pending.size()), t);
}

// weed_book: deletes the positions played fewer than three times, walking the keys again until a
// walk deletes nothing; then the file is reorganised to give back the room. False when that failed.
bool weed_book(BookStore* store, long weeded_before) {
    for (;;) {
        long weeded = weeded_before;
        int visited = 0;
        weeded_before = 0;
        uint32_t key;
        for (bool more = first_key(store, &key); more;) {
            uint32_t next;
            bool has_next = next_key(store, key, &next);
            BookRecord record;
            visited++;
            if (fetch_record(store, key, &record) && record.played < 3 && delete_record(store, key)) weeded++;
            more = has_next;
            key = next;
        }
        build_out->notef("Weeded %ld moves.\n", weeded);
        if (weeded == 0) {
            build_out->notef("%d unique positions.\n", visited);
            break;
        }
    }
    build_out->notef("Reorganizing BinBook.\n");
    if (!reorganize_store(store)) {
        build_out->notef("Could not reorganize the book: %s.\n", store_error_text());
        return false;
    }
    build_out->notef("Done.\n");
    return true;
}

// remove_build_files: removes the book under construction and whatever its reorganisation left
// beside it (a copy named after it, with a suffix of its own).
void remove_build_files(const char* temporary) {
    std::remove(temporary);
    DIR* folder = opendir(".");
    if (!folder) return;
    size_t length = std::strlen(temporary);
    while (const dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, temporary, length) == 0 && entry->d_name[length] == '.') unlink(entry->d_name);
    closedir(folder);
}

// read_key_cache_size: the user's KeyCache size in bytes; the default for an empty answer, 0 for
// an answer that is no size.
size_t read_key_cache_size(char* answer) {
    char* text = trim(answer);
    if (!*text) return DEFAULT_KEY_CACHE;
    char* end;
    unsigned long long size = std::strtoull(text, &end, 10);
    if (*end || text[0] == '-') return 0;
    return static_cast<size_t>(size);
}

}  // namespace

// build_book: the "book" command. Asks for a PGN file and a KeyCache size and builds the current
// variant's binary book from the openings of the file's games. The book is written under a name
// of its own and takes the book's name only when complete, so that a failed build leaves the old
// book, and an engine reading it meanwhile, undisturbed. Every failure returns to the prompt.
void build_book(const BookBuilderHooks& hooks, Reporter& out) {
    build_out = &out;
    // 1. The PGN file.
    char answer[ANSWER_SIZE] = "";
    build_out->notef("\nName of PGN book:");
    if (!hooks.read_answer(answer)) answer[0] = '\0';
    FILE* pgn = open_pgn(trim(answer));
    if (!pgn) {
        build_out->notef("PGN book not found!\n");
        return;
    }
    // 2. A new, empty book beside the old one.
    const char* name = game_rules->binary_book;
    char temporary[64];
    std::snprintf(temporary, sizeof temporary, "%s.%ld.new", name, static_cast<long>(getpid()));
    StoreStatus status;
    BookStore* store = open_store(temporary, STORE_NEW, &status);
    if (!store) {
        build_out->notef("Error opening binbook.\n");
#if !VEKNA_WITH_GDBM
        build_out->notef("This engine was built without gdbm: it has no binary books.\n");
#endif
        std::fclose(pgn);
        remove_build_files(temporary);  // a full disk leaves a file that could not be set up
        return;
    }
    // 3. The KeyCache size.
    build_out->notef("\nSize of KeyCache (bytes):");
    bool answered = hooks.read_answer(answer);
    size_t key_cache_size = answered ? read_key_cache_size(answer) : 0;
    auto give_up = [&] {
        close_store(store);
        std::fclose(pgn);
        remove_build_files(temporary);
    };
    if (!answered) {
        give_up();
        return;
    }
    if (key_cache_size == 0) {
        build_out->notef("The KeyCache size must be a number of bytes above 0 (an empty answer takes %ld).\n",
                    DEFAULT_KEY_CACHE);
        give_up();
        return;
    }
    // 4. Room for the KeyCache.
    build_out->notef("Freeing hash and eval cache\n");
    hooks.release_tables();
    build_out->notef("Allocating keycache\n");
    unsigned char* key_cache = static_cast<unsigned char*>(std::calloc(key_cache_size, 1));
    if (!key_cache) {
        build_out->notef("Not enough RAM!\n");
        give_up();
        hooks.restore_tables();
        return;
    }
    // 5. The games.
    build_out->notef("Building\n");
    Build build{store, key_cache, key_cache_size, 0, false, get_stamp(), 0.0, false, 0, {}};
    PgnCounts counts = replay_pgn_games(pgn, PgnSink{add_book_position, report_progress, &build}, out);
    write_pending(build, true);
    double read_time = seconds_since(build.start);
    build_out->notef("Read %ld games in %.2f s (%.0f games/s): %ld used, %ld skipped for a bad move, "
                "%ld skipped as another variant or a set-up position.\n",
                counts.games, read_time, read_time > 0 ? counts.games / read_time : 0.0, counts.used,
                counts.bad_moves, counts.other_games);
    build_out->notef("%ld positions counted, %ld stored.\n", counts.positions, build.stored + build.weeded);
    // 6. Only the positions played often enough stay.
    std::free(key_cache);
    bool ok = !build.failed;
    if (ok) {
        build_out->notef("\nWeeding book moves.\n");
        ok = weed_book(store, build.weeded);
    }
    // 7. The new book, written out whole, takes the book's name; the tables come back.
    if (!close_store(store) && ok) {
        build_out->notef("Could not write the book: %s.\n", store_error_text());
        ok = false;
    }
    std::fclose(pgn);
    if (ok && std::rename(temporary, name) != 0) {
        build_out->notef("Could not rename %s to %s.\n", temporary, name);
        ok = false;
    }
    if (!ok) {
        remove_build_files(temporary);
        build_out->notef("The book was not changed.\n");
    } else {
        build_out->notef("Book %s built in %.2f s.\n", name, seconds_since(build.start));
    }
    hooks.restore_tables();
    init_game();
    compute_hash();
}
