// The opening books: text-book marks and matching, the shipped books, the binary book's choice and
// learning, reading PGN, the book builder, and all of it through the built vekna.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../board/board.h"
#include "../book/book.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../front/loop.h"
#include "../movegen/movegen.h"
#include "../search/search.h"
#include "e2e.h"
#include "engine_setup.h"

namespace {

const std::string SOURCE_BOOKS = std::string(VEKNA_TEST_DATA) + "/../../book/openings/";
const std::string DATA_BOOKS = std::string(VEKNA_TEST_DATA) + "/books/";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// InDir: the test runs in a fresh working folder, as the engine does, and returns afterwards.
struct InDir {
    std::string dir = e2e::make_work_dir();
    char previous[4096];
    InDir() {
        if (!getcwd(previous, sizeof previous)) previous[0] = '\0';
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDir() {
        if (previous[0] && chdir(previous) != 0) std::perror("chdir");
    }
};

// new_game: the start position of a variant with an empty game record.
void new_game(int which_variant, int giveaway = 0) { engine_setup::fresh_game(which_variant, nullptr, giveaway); }

// play: plays coordinate moves on the game record and the book line, as the command loop does.
void play(const std::string& moves) {
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
        Move m{};
        ASSERT_TRUE(parse_move(text.c_str(), m)) << text << " in " << moves;
        hash_history[game_length] = hash_key;
        game_moves[game_length] = m;
        make_move(&m, 0);
        ply = 0;
        game_undo[game_length] = undo_stack[0];
        game_length++;
        rebuild_piece_list();
        if (book_line_moves < BOOK_MAX_LINE_MOVES) std::strcat(book_line, text.c_str());
        book_line_moves++;
    }
}

std::string coord(const Move& m) {
    char text[16];
    move_to_coord(m, text);
    return text;
}

// text_book_choices: the moves the text book gives in `draws` tries, with how often each came.
std::map<std::string, int> text_book_choices(int draws = 300) {
    seed_book_random(12345);
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; i++) {
        Move m = choose_text_book_move(console_reporter());
        if (m.from || m.target) seen[coord(m)]++;
    }
    return seen;
}

std::set<std::string> keys_of(const std::map<std::string, int>& m) {
    std::set<std::string> s;
    for (auto& [k, v] : m) s.insert(k);
    return s;
}

// ---------------------------------------------------------------------------
// Text books
// ---------------------------------------------------------------------------

TEST(TextBook, MarksCommentsAndMatching) {
    struct Case {
        int variant;
        const char* book;
        const char* played;  // coordinate moves, blank-separated
        std::set<std::string> expected;
    };
    const Case cases[] = {
        // A preferred reply shuts out the others.
        {NORMAL, "e2e4 e7e5! g1f3\ne2e4 c7c5\n", "e2e4", {"e7e5"}},
        // "?" is never played, "=" is ordinary.
        {NORMAL, "d2d4? d7d5\ne2e4 e7e5\n", "", {"e2e4"}},
        {NORMAL, "d2d4= d7d5\ne2e4 e7e5\n", "", {"d2d4", "e2e4"}},
        // "??" and "!?" are ordinary, "!!" and "?!" never played.
        {NORMAL, "e2e4?? e7e5\nd2d4!? d7d5\n", "", {"e2e4", "d2d4"}},
        {NORMAL, "e2e4!! e7e5\nd2d4 ?! d7d5\ng1f3 g8f6\n", "", {"g1f3"}},
        // A comment may span lines; blanks between moves are optional.
        {NORMAL, "e2e4 /a comment\nover two lines/ e7e5\ne2e4c7c5\n", "e2e4", {"e7e5", "c7c5"}},
        // A move number shifts the four-character grid: the line matches nothing.
        {NORMAL, "1. e2e4 e7e5\n", "", {}},
        {NORMAL, "1.e2e4 e7e5\n", "e2e4", {}},
        // A move the position does not allow gives nothing; the last line needs its newline.
        {NORMAL, "e2e5 e7e5\ng1f3\nd2d4", "", {"g1f3"}},
        // Only lines that begin with the game's moves count.
        {NORMAL, "e2e4 e7e5 g1f3\nd2d4 d7d5 c2c4\n", "d2d4 d7d5", {"c2c4"}},
        // Losers: a capture is compulsory, so the quiet book move is not played.
        {LOSERS, "e2e4 d7d5 f1b5\ne2e4 d7d5 e4d5\n", "e2e4 d7d5", {"e4d5"}},
        // Crazyhouse drops, written in lower case in the book; the engine writes them in upper case.
        {CRAZYHOUSE, "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 p@b4\n", "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5", {"P@b4"}},
    };
    for (const Case& c : cases) {
        InDir here;
        new_game(c.variant);
        write_file(c.variant == LOSERS ? "losers.opn" : c.variant == CRAZYHOUSE ? "zh.opn" : "normal.opn", c.book);
        ASSERT_EQ(load_text_book(console_reporter()), 1);
        play(c.played);
        EXPECT_EQ(keys_of(text_book_choices()), c.expected) << c.book << " after " << c.played;
    }
}

TEST(TextBook, WeightsCaseAndLimits) {
    InDir here;
    new_game(NORMAL);
    // Three lines give e4, one gives d4: e4 comes about three times as often.
    write_file("normal.opn", "e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e6\nd2d4 d7d5\n");
    ASSERT_EQ(load_text_book(console_reporter()), 1);
    auto seen = text_book_choices(400);
    EXPECT_GT(seen["e2e4"], 250);
    EXPECT_GT(seen["d2d4"], 60);
    // A move typed in capitals (or a drop sent as "N@f3") still matches the book.
    std::strcpy(book_line, "E2E4");
    book_line_moves = 1;
    Move e4[1];
    ASSERT_TRUE(parse_move("e2e4", e4[0]));
    make_move(e4, 0);
    ply = 0;
    EXPECT_EQ(keys_of(text_book_choices()), (std::set<std::string>{"e7e5", "c7c5", "e7e6"}));
    // A set-up position never uses the book.
    new_game(NORMAL);
    book_line_moves = 50;
    EXPECT_TRUE(text_book_choices().empty());
    // No file: nothing loaded, nothing chosen.
    std::remove("normal.opn");
    new_game(NORMAL);
    EXPECT_EQ(load_text_book(console_reporter()), 0);
    EXPECT_EQ(book_line_count, 0);
    EXPECT_TRUE(text_book_choices().empty());
    // Lines beyond the table and characters beyond a line are dropped.
    std::string big;
    for (int i = 0; i < BOOK_LINES + 10; i++) big += "g1f3\n";
    big += "e2e4" + std::string(200, 'x') + "\n";
    write_file("normal.opn", big);
    ASSERT_EQ(load_text_book(console_reporter()), 1);
    EXPECT_EQ(book_line_count, BOOK_LINES);
    EXPECT_EQ(keys_of(text_book_choices()), (std::set<std::string>{"g1f3"}));
    write_file("normal.opn", "e2e4" + std::string(300, 'e') + "!\nd2d4\n");
    ASSERT_EQ(load_text_book(console_reporter()), 1);
    EXPECT_EQ(std::strlen(book_lines[0]), static_cast<size_t>(BOOK_LINE_CHARS));
    EXPECT_EQ(book_marks[0][(BOOK_LINE_CHARS + 1) / 4], BOOK_MARK_PREFERRED);
}

// The shipped books: every line replays legally in its variant, and each has a first move.
TEST(TextBook, ShippedBooksReplayLegally) {
    struct Book {
        const char* file;
        int variant, giveaway, min_lines;
    };
    const Book books[] = {{"normal.opn", NORMAL, 0, 150},  {"zh.opn", CRAZYHOUSE, 0, 20},
                          {"bug.opn", BUGHOUSE, 0, 15},    {"suicide.opn", SUICIDE, 0, 20},
                          {"suicide.opn", SUICIDE, 1, 20}, {"losers.opn", LOSERS, 0, 15}};
    for (const Book& b : books) {
        InDir here;
        write_file(b.file, read_file(SOURCE_BOOKS + b.file));
        new_game(b.variant, b.giveaway);
        ASSERT_EQ(load_text_book(console_reporter()), 1) << b.file;
        EXPECT_GE(book_line_count, b.min_lines) << b.file;
        for (int n = 0; n < book_line_count; n++) {
            std::string line = book_lines[n];
            ASSERT_EQ(line.size() % 4, 0u) << b.file << " line " << n + 1 << ": " << line;
            new_game(b.variant, b.giveaway);
            for (size_t at = 0; at < line.size(); at += 4) {
                Move m{};
                ASSERT_TRUE(parse_move(line.substr(at, 4).c_str(), m))
                    << b.file << " line " << n + 1 << " move " << at / 4 + 1 << ": " << line;
                make_move(&m, 0);
            }
        }
        new_game(b.variant, b.giveaway);
        EXPECT_FALSE(text_book_choices(1).empty()) << b.file;
    }
}

// ---------------------------------------------------------------------------
// Reading PGN
// ---------------------------------------------------------------------------

// Collected: what a replay hands its sink.
struct Collected {
    std::vector<uint32_t> keys;
};
void collect(uint32_t key, void* context) { static_cast<Collected*>(context)->keys.push_back(key); }

PgnCounts replay_text(const std::string& pgn, Collected& out) {
    FILE* f = fmemopen(const_cast<char*>(pgn.data()), pgn.size(), "rb");
    if (pgn.empty()) f = std::tmpfile();
    PgnCounts counts = replay_pgn_games(f, PgnSink{collect, nullptr, &out}, console_reporter());
    std::fclose(f);
    return counts;
}

// keys_of_moves: the book keys after each coordinate move from the start position.
std::vector<uint32_t> keys_of_moves(int which_variant, const std::string& moves) {
    new_game(which_variant);
    std::vector<uint32_t> keys;
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
        Move m{};
        if (!parse_move(text.c_str(), m)) {
            ADD_FAILURE() << text;
            break;
        }
        make_move(&m, 0);
        keys.push_back(book_key(hash_key, !white_to_move));
    }
    return keys;
}

TEST(Pgn, FormsOfMovetext) {
    struct Case {
        int variant;
        std::string pgn;
        long games, used, bad, other;
        std::vector<std::string> moves;  // the coordinate moves of each used game
    };
    std::string forty;
    for (int i = 0; i < 12; i++) forty += "Nf3 Nf6 Ng1 Ng8 ";
    std::string forty_moves;
    for (int i = 0; i < 10; i++) forty_moves += "g1f3 g8f6 f3g1 f6g8 ";
    const Case cases[] = {
        // Tags with escaped quotes and UTF-8, clock comments, nested variations, NAGs, "1...",
        // rest-of-line comments, glyphs, castling.
        {NORMAL,
         "[Event \"a \\\"b\\\" c\"]\n[White \"M\xc3\xbcller\"]\n\n1. e4 {[%clk 0:01:00]} 1... e5 2. Nf3 $1 (2. Bc4 Nf6 "
         "(2... Bc5 3. Qh5) 3. d3) 2... Nc6 ; comment 3. Qh5\n3. Bb5!? a6 4. Ba4 Nf6 5. O-O Be7 1-0\n",
         1, 1, 0, 0, {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7"}},
        // CRLF, Latin-1, zeros for castling, promotion without "=", check and mate marks.
        {NORMAL,
         "[White \"Gonz\xe1lez\"]\r\n\r\n1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 e5 5. bxa8Q Bc5 6. Qxb8 0-0 "
         "7. Qxc8 Qxc8 0-1\r\n",
         1, 1, 0, 0, {"e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e5 b7a8q f8c5 a8b8 e8g8 b8c8 d8c8"}},
        {NORMAL, "1.e4 d5 2.exd5 c6 3.dxc6 Nf6 4.cxb7 e5 5.bxa8=N+ *", 1, 1, 0, 0,
         {"e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e5 b7a8n"}},
        {NORMAL, "1. f3 e5 2. g4 Qh4# 0-1", 1, 1, 0, 0, {"f2f3 e7e5 g2g4 d8h4"}},
        {NORMAL, "1. e4 a6 2. e5 d5 3. exd6 e.p. Qxd6 4. d4 +- *", 1, 1, 0, 0, {"e2e4 a7a6 e4e5 d7d5 e5d6 d8d6 d2d4"}},
        // Only the first 40 half-moves count.
        {NORMAL, forty + "1/2-1/2", 1, 1, 0, 0, {forty_moves}},
        // Games without results, the four results, and the end of the file right after a move.
        {NORMAL, "[E \"1\"]\n1. e4 e5\n[E \"2\"]\n1. d4 1/2-1/2 1. c4 * 1. b3 1-0 1. g3 0-1\n1. a3", 6, 6, 0, 0,
         {"e2e4 e7e5", "d2d4", "c2c4", "b2b3", "g2g3", "a2a3"}},
        // Bad moves skip the whole game, other games go on.
        {NORMAL, "1. e4 e5 2. Ke3 *\n1. e4 Zz9 *\n1. e4 e5 2. Nc3 Nc6 3. Ne2 *\n1. e4 -- *\n1. d4 *", 5, 1, 4, 0,
         {"d2d4"}},
        // Other variants and set-up positions are left out.
        {NORMAL,
         "[Variant \"suicide\"]\n\n1. e3 *\n\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 *\n\n"
         "[Variant \"Standard\"]\n\n1. Nf3 *",
         3, 1, 0, 2, {"g1f3"}},
        // Drops, in the crazyhouse book.
        {CRAZYHOUSE, "[Variant \"crazyhouse\"]\n\n1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5 4. P@b4 Qxb4 5. d4 P@e4 *", 1, 1, 0, 0,
         {"e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 p@b4 a5b4 d2d4 p@e4"}},
        // Suicide captures.
        {SUICIDE, "[Variant \"suicide\"]\n\n1. e3 b5 2. Bxb5 Bb7 3. Bxd7 Bxg2 *", 1, 1, 0, 0,
         {"e2e3 b7b5 f1b5 c8b7 b5d7 b7g2"}},
        // Broken files: an unclosed variation ends at the next game's tags; an unclosed comment and
        // binary junk end the file; nothing at all is no game.
        {NORMAL, "1. e4 (1. d4 d5 \n[Event \"next\"]\n1. c4 *", 2, 2, 0, 0, {"e2e4", "c2c4"}},
        {NORMAL, std::string("1. e4 { never closed ") + std::string("\x01\xff\x80[]()", 7) + " 2. d4", 1, 1, 0, 0,
         {"e2e4"}},
        {NORMAL, std::string("1. e4 \0 e5 \0\0\0 *", 16), 1, 1, 0, 0, {"e2e4 e7e5"}},
        {NORMAL, std::string("\xef\xbb\xbf[Event \"bom\"]\n1. e4 *"), 1, 1, 0, 0, {"e2e4"}},
        {NORMAL, "", 0, 0, 0, 0, {}},
        {NORMAL, "\n\n   \r\n", 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        new_game(c.variant);
        Collected got;
        PgnCounts counts = replay_text(c.pgn, got);
        EXPECT_EQ(counts.games, c.games) << c.pgn;
        EXPECT_EQ(counts.used, c.used) << c.pgn;
        EXPECT_EQ(counts.bad_moves, c.bad) << c.pgn;
        EXPECT_EQ(counts.other_games, c.other) << c.pgn;
        EXPECT_EQ(counts.positions, static_cast<long>(got.keys.size()));
        // The keys are those of the same moves, each game from the start position.
        std::vector<uint32_t> expected;
        for (const std::string& game : c.moves) {
            auto k = keys_of_moves(c.variant, game);
            expected.insert(expected.end(), k.begin(), k.end());
        }
        EXPECT_EQ(got.keys, expected) << c.pgn;
    }
}

TEST(Pgn, EngineGamesSample) {
    FILE* f = std::fopen((DATA_BOOKS + "engine-games.pgn").c_str(), "rb");
    ASSERT_TRUE(f);
    new_game(NORMAL);
    Collected got;
    PgnCounts counts = replay_pgn_games(f, PgnSink{collect, nullptr, &got}, console_reporter());
    std::fclose(f);
    EXPECT_EQ(counts.games, 50);
    EXPECT_EQ(counts.used, 50);
    EXPECT_GT(counts.positions, 50 * 30);
}

// A reader of whole games (the evaluation tuner) sees every half-move, also past the book's
// plies and from a set-up position, then the game's result; a game cut short by a bad move gives
// no result, and one of another variant is skipped as before.
TEST(Pgn, WholeGamesWithTheirResults) {
    struct Seen {
        std::vector<uint32_t> keys;       // board keys after each half-move
        std::vector<int> results;         // one per good game
    };
    auto played = [](void* c) { static_cast<Seen*>(c)->keys.push_back(hash_key); };
    auto over = [](int result, void* c) { static_cast<Seen*>(c)->results.push_back(result); };
    std::string long_game;
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int i = 0; i < 2 * BOOK_PLIES; i++) long_game += std::string(shuffle[i % 4]) + " ";
    std::string pgn = "[Result \"1/2-1/2\"]\n\n" + long_game + "1/2-1/2\n\n"
                      "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 1-0\n\n"
                      "[Result \"0-1\"]\n\n1. e4 e5 0-1\n\n"
                      "1. e4 Ke7 *\n\n"
                      "[Variant \"suicide\"]\n\n1. e3 0-1\n";
    new_game(NORMAL);
    Seen seen;
    PgnSink sink{nullptr, nullptr, &seen, played, over};
    FILE* f = fmemopen(const_cast<char*>(pgn.data()), pgn.size(), "rb");
    ASSERT_TRUE(f);
    PgnCounts counts = replay_pgn_games(f, sink, console_reporter());
    std::fclose(f);
    EXPECT_EQ(counts.games, 5);
    EXPECT_EQ(counts.used, 3);
    EXPECT_EQ(counts.bad_moves, 1);    // the fourth game: its king cannot step onto its own pawn
    EXPECT_EQ(counts.other_games, 1);
    EXPECT_EQ(seen.results, (std::vector<int>{RESULT_DRAW, RESULT_WHITE_WINS, RESULT_BLACK_WINS}));
    ASSERT_GE(seen.keys.size(), static_cast<size_t>(2 * BOOK_PLIES + 4));
    // The long game's shuffles return to the start position every four half-moves.
    new_game(NORMAL);
    EXPECT_EQ(seen.keys[2 * BOOK_PLIES - 1], hash_key);
    // The set-up game: after 1. e4 Kd7 from its own position.
    ASSERT_TRUE(set_board_fen("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", console_reporter()));
    Move m{};
    ASSERT_TRUE(parse_move("e8d7", m));
    make_move(&m, 0);
    EXPECT_EQ(seen.keys[2 * BOOK_PLIES + 1], hash_key);
}

#if VEKNA_WITH_GDBM

// ---------------------------------------------------------------------------
// Binary books
// ---------------------------------------------------------------------------

// key_after: the book key of the position after coordinate moves from the start.
uint32_t key_after(int which_variant, const std::string& moves) {
    auto keys = keys_of_moves(which_variant, moves);
    return keys.empty() ? book_key(0, 0) : keys.back();
}

// make_book: a binary book of the given positions and records.
void make_book(int which_variant, const std::vector<std::pair<std::string, BookRecord>>& rows) {
    StoreStatus status;
    BookStore* s = open_store(binary_book_name(which_variant), STORE_NEW, &status);
    ASSERT_TRUE(s);
    for (auto& [moves, record] : rows) EXPECT_EQ(insert_record(s, key_after(which_variant, moves), record), 1);
    close_store(s);
}

BookRecord record_of(int which_variant, const std::string& moves) {
    StoreStatus status;
    BookStore* s = open_store(binary_book_name(which_variant), STORE_READ, &status);
    BookRecord r{0, 0};
    EXPECT_TRUE(s);
    if (s) {
        EXPECT_TRUE(fetch_record(s, key_after(which_variant, moves), &r)) << moves;
        close_store(s);
    }
    return r;
}

std::map<std::string, int> binary_book_choices(int draws) {
    seed_book_random(777);
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; i++) {
        int saved = book_learn_count;
        Move m = choose_binary_book_move(console_reporter());
        book_learn_count = saved;
        if (m.from || m.target) seen[coord(m)]++;
    }
    return seen;
}

TEST(BinaryBook, CandidatesAndTheirWeights) {
    struct Case {
        std::vector<std::pair<std::string, BookRecord>> rows;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        // 6 x 15 = 90 does not exceed 100: never chosen; 7 x 15 = 105 does.
        {{{"e2e4", {100, 0}}, {"d2d4", {6, 0}}}, {"e2e4"}},
        {{{"e2e4", {100, 0}}, {"d2d4", {7, 0}}}, {"e2e4", "d2d4"}},
        // Played 2 is listed but no candidate; a weight made small or negative by learning neither.
        {{{"e2e4", {2, 0}}, {"d2d4", {10, 0}}}, {"d2d4"}},
        {{{"e2e4", {100, -98}}, {"d2d4", {10, 0}}, {"c2c4", {10, -20}}}, {"d2d4"}},
        {{{"e2e4", {2, 0}}}, {}},
    };
    for (const Case& c : cases) {
        InDir here;
        new_game(NORMAL);
        make_book(NORMAL, c.rows);
        new_game(NORMAL);
        EXPECT_EQ(keys_of(binary_book_choices(400)), c.expected);
    }
    // No book: nothing.
    InDir here;
    new_game(NORMAL);
    EXPECT_TRUE(binary_book_choices(1).empty());
}

TEST(BinaryBook, RepetitionClosesTheBook) {
    InDir here;
    new_game(NORMAL);
    make_book(NORMAL, {{"g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3", {100, 0}}});
    new_game(NORMAL);
    play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    EXPECT_TRUE(binary_book_choices(1).empty());
    EXPECT_EQ(book_line_moves, 50);
}

TEST(BinaryBook, LearningFromResults) {
    struct Case {
        int outcome, mine, theirs;
        BookRecord before;
        int learned_after;
    };
    const Case cases[] = {
        {OUTCOME_WON, 2100, 2000, {100, 0}, 25},   // the stronger side learns little from a win
        {OUTCOME_WON, 2000, 2000, {100, 0}, 50},
        {OUTCOME_WON, 2100, 2000, {3, 0}, 2},      // 3 x 0.25 is below 1: trunc(0.25 x 10)
        {OUTCOME_LOST, 1900, 2000, {100, 0}, -25},
        {OUTCOME_LOST, 2000, 2000, {100, 10}, -45},
        {OUTCOME_DRAWN, 2000, 2000, {100, 0}, -30},  // a draw is a small loss for the stronger
        {OUTCOME_DRAWN, 1900, 2000, {100, 0}, 30},   // and a small win for the weaker
        {OUTCOME_WON, 2000, 2000, {10, 45}, 45},     // 45 + 27 would reach 5 x 10: no change
    };
    for (const Case& c : cases) {
        InDir here;
        new_game(NORMAL);
        make_book(NORMAL, {{"e2e4", c.before}});
        new_game(NORMAL);
        Move m = choose_binary_book_move(console_reporter());
        ASSERT_EQ(coord(m), "e2e4");
        ASSERT_EQ(book_learn_count, 1);
        learn_from_result(c.outcome, c.mine, c.theirs, console_reporter());
        EXPECT_EQ(record_of(NORMAL, "e2e4").learned, c.learned_after) << c.outcome << " " << c.mine;
        EXPECT_EQ(book_learn_count, 0);  // a game teaches once
    }
}

// The "result" command of the front end: the engine's colour decides won or lost.
TEST(BinaryBook, ResultCommandAndOnlyTheLastSevenPositions) {
    InDir here;
    const std::string line = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1";
    std::vector<std::pair<std::string, BookRecord>> rows;
    std::string so_far;
    std::istringstream in(line);
    for (std::string t; in >> t;) {
        so_far += t + " ";
        rows.push_back({so_far, {1000, 0}});
    }
    new_game(NORMAL);
    make_book(NORMAL, rows);
    new_game(NORMAL);
    // The engine plays both sides from the book, as in auto mode.
    for (size_t i = 0; i < rows.size(); i++) {
        Move m = choose_binary_book_move(console_reporter());
        ASSERT_TRUE(m.from);
        play(coord(m));
    }
    ASSERT_EQ(book_learn_count, 9);
    learning_on = 1;
    computer_side = 0;  // the engine played Black: "1-0" is a loss
    my_rating = opp_rating = 2000;
    char result[] = "result 1-0 {White mates}";
    dispatch_command(result);
    learning_on = 0;
    const int expected[9] = {0, 0, -15, -25, -40, -60, -125, -250, -500};  // 1000 x factor x -0.5
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(record_of(NORMAL, rows[i].first).learned, expected[i]) << i;
}

TEST(BinaryBook, LossesTurnTheBookAway) {
    InDir here;
    new_game(NORMAL);
    make_book(NORMAL, {{"e2e4", {100, 0}}, {"d2d4", {100, 0}}});
    new_game(NORMAL);
    auto before = binary_book_choices(200);
    EXPECT_GT(before["e2e4"], 40);
    for (int game = 0; game < 8; game++) {
        uint32_t key = key_after(NORMAL, "e2e4");
        new_game(NORMAL);
        book_learn_count = 1;
        book_hashes[0] = key ^ 1u;
        book_sides[0] = 1;
        learn_from_result(OUTCOME_LOST, 2000, 2000, console_reporter());
    }
    new_game(NORMAL);
    auto after = binary_book_choices(200);
    EXPECT_EQ(after["e2e4"], 0);
    EXPECT_EQ(after["d2d4"], 200);
    // Bughouse learns nothing.
    new_game(BUGHOUSE);
    book_learn_count = 1;
    learn_from_result(OUTCOME_LOST, 2000, 2000, console_reporter());
    EXPECT_EQ(book_learn_count, 1);
}

TEST(BinaryBook, ForeignAndDamagedFilesAreRefused) {
    InDir here;
    new_game(NORMAL);
    make_book(NORMAL, {{"e2e4", {100, 0}}, {"d2d4", {100, 0}}});
    std::string good = read_file("nbook.bin");
    std::vector<std::string> files = {"this is not a book\n", "", good.substr(0, good.size() / 3)};
    std::string flipped = good;
    for (size_t i = 64; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    files.push_back(flipped);
    std::string junk(200000, '\0');
    for (size_t i = 0; i < junk.size(); i++) junk[i] = static_cast<char>((i * 7919) >> 3);
    files.push_back(junk);
    uint32_t key = key_after(NORMAL, "e2e4");
    for (const std::string& content : files) {
        write_file("nbook.bin", content);
        new_game(NORMAL);
        binary_book_choices(3);  // no crash; a move only if the file still reads as a book
        book_learn_count = 1;
        book_hashes[0] = key ^ 1u;
        book_sides[0] = 1;
        learn_from_result(OUTCOME_WON, 2000, 2000, console_reporter());
    }
    write_file("nbook.bin", "this is not a book\n");
    StoreStatus status;
    EXPECT_FALSE(open_store("nbook.bin", STORE_READ, &status));
    EXPECT_EQ(status, STORE_BAD);
    EXPECT_FALSE(open_store("missing.bin", STORE_READ, &status));
    EXPECT_EQ(status, STORE_MISSING);
}

// Two engines in one folder: a reader keeps a writer waiting a little, and a writer that waits
// too long goes on without the book.
TEST(BinaryBook, SharedBookIsLockedNotCorrupted) {
    InDir here;
    new_game(NORMAL);
    make_book(NORMAL, {{"e2e4", {100, 0}}});
    for (int hold_ms : {150, 1500}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            StoreStatus status;
            BookStore* s = open_store("nbook.bin", STORE_READ, &status);
            char c = s ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            usleep(hold_ms * 1000);
            close_store(s);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        ASSERT_EQ(c, 'y');
        StoreStatus status;
        BookStore* w = open_store("nbook.bin", STORE_WRITE, &status);
        if (hold_ms < 300) {
            EXPECT_TRUE(w);
        } else {
            EXPECT_FALSE(w);
            EXPECT_EQ(status, STORE_BUSY);
        }
        close_store(w);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
    }
    EXPECT_EQ(record_of(NORMAL, "e2e4").played, 100u);
}

// ---------------------------------------------------------------------------
// The book builder
// ---------------------------------------------------------------------------

std::vector<std::string> answers;
int next_answer(char* line) {
    if (answers.empty()) return 0;
    std::snprintf(line, INPUT_LINE_SIZE, "%s", answers.front().c_str());
    answers.erase(answers.begin());
    return 1;
}
int releases, restores;
const BookBuilderHooks TEST_HOOKS = {next_answer, [] { releases++; }, [] { restores++; }};

std::string repeat(const std::string& game, int times) {
    std::string s;
    for (int i = 0; i < times; i++) s += game + "\n\n";
    return s;
}

TEST(BookBuilder, CountsWeedsAndSharesSlots) {
    InDir here;
    write_file("games.pgn", repeat("1. e4 e5 *", 4) + repeat("1. d4 d5 *", 3));
    struct Case {
        const char* key_cache;
        unsigned e4, e4e5;  // played after the build
        bool d4_kept;
    };
    const Case cases[] = {
        {"1000003", 3, 3, false},  // four games give played 3; three games are weeded
        {"1", 4, 4, true},         // one shared slot lets every position in sooner
        {"", 3, 3, false},         // an empty answer takes the default size
    };
    for (const Case& c : cases) {
        new_game(NORMAL);
        answers = {"games.pgn", c.key_cache};
        releases = restores = 0;
        build_book(TEST_HOOKS, console_reporter());
        EXPECT_EQ(releases, 1);
        EXPECT_EQ(restores, 1);
        EXPECT_EQ(record_of(NORMAL, "e2e4").played, c.e4) << c.key_cache;
        EXPECT_EQ(record_of(NORMAL, "e2e4 e7e5").played, c.e4e5);
        StoreStatus status;
        BookStore* s = open_store("nbook.bin", STORE_READ, &status);
        ASSERT_TRUE(s);
        BookRecord r;
        EXPECT_EQ(fetch_record(s, key_after(NORMAL, "d2d4"), &r), c.d4_kept);
        close_store(s);
    }
}

TEST(BookBuilder, FailuresKeepTheOldBookAndTheSession) {
    InDir here;
    new_game(NORMAL);
    make_book(NORMAL, {{"e2e4", {42, 0}}});
    write_file("games.pgn", repeat("1. d4 *", 5));
    const std::vector<std::vector<std::string>> runs = {
        {"no-such-file.pgn"}, {"."}, {""}, {}, {"games.pgn", "0"}, {"games.pgn", "lots"}, {"games.pgn", "-5"},
        {"games.pgn"},  // the input ends before the size
    };
    for (const auto& run : runs) {
        answers = run;
        releases = restores = 0;
        build_book(TEST_HOOKS, console_reporter());  // returns: no exit
        EXPECT_EQ(releases, restores);
        EXPECT_EQ(record_of(NORMAL, "e2e4").played, 42u);
    }
    // Nothing but the book is left behind.
    EXPECT_EQ(system("test $(ls | wc -l) -eq 2"), 0);
}

#endif  // VEKNA_WITH_GDBM

// ---------------------------------------------------------------------------
// Through the built vekna
// ---------------------------------------------------------------------------

// with_books: a working folder holding the shipped text books.
std::string with_books() {
    std::string dir = e2e::make_work_dir();
    for (const char* name : {"normal.opn", "zh.opn", "bug.opn", "suicide.opn", "losers.opn"})
        write_file(dir + "/" + name, read_file(SOURCE_BOOKS + name));
    return dir;
}

// first_moves: the first moves of a text book's lines that may be played from the start.
std::set<std::string> first_moves(const std::string& file, int which_variant) {
    InDir here;
    write_file(file, read_file(SOURCE_BOOKS + file));
    new_game(which_variant);
    load_text_book(console_reporter());
    return keys_of(text_book_choices(500));
}

TEST(BookE2E, TextBookMoveInEveryVariant) {
    struct Case {
        const char* variant;
        const char* file;
        int number;
    };
    const Case cases[] = {{"normal", "normal.opn", NORMAL},     {"crazyhouse", "zh.opn", CRAZYHOUSE},
                          {"bughouse", "bug.opn", BUGHOUSE},    {"suicide", "suicide.opn", SUICIDE},
                          {"giveaway", "suicide.opn", SUICIDE}, {"losers", "losers.opn", LOSERS}};
    std::string dir = with_books();
    for (const Case& c : cases) {
        std::set<std::string> allowed = first_moves(c.file, c.number);
        e2e::Engine engine(dir);
        engine.send("xboard\nprotover 2\nnew\nvariant " + std::string(c.variant) + "\ngo\n");
        ASSERT_TRUE(engine.wait_for("(Book Move)", 30)) << c.variant << engine.output;
        ASSERT_TRUE(engine.wait_for("\nmove ", 30));
        ASSERT_TRUE(engine.wait_for("\n", 5));
        std::string out = engine.output;
        size_t at = out.rfind("\nmove ") + 6;
        std::string move = out.substr(at, out.find('\n', at) - at);
        EXPECT_TRUE(allowed.count(move)) << c.variant << ": " << move;
        EXPECT_FALSE(contains(out, "No .OPN opening book found."));
        engine.send("quit\n");
        EXPECT_EQ(engine.finish(), 0);
    }
    // Without the file the start-up says so, and the engine searches.
    std::string out = e2e::run("quit\n");
    EXPECT_TRUE(contains(out, "No .OPN opening book found.\n"));
}

// Take-backs: the text book follows the game back, so that the next move is answered from the
// book again; and a missing binary book is reported once a game, not after every move.
TEST(BookE2E, TakeBacksFollowTheTextBook) {
    struct Case {
        const char* lines;
        const char* reply;  // the engine's last book move
    };
    const Case cases[] = {
        {"e4\nremove\nd4\n", "0 0 0 0 d5 (Book Move)\n"},
        {"force\ne4\ne5\nundo\nundo\nd4\ngo\n", "0 0 0 0 d5 (Book Move)\n"},
        {"force\ne4\nundo\nd4\ngo\n", "0 0 0 0 d5 (Book Move)\n"},
        {"force\ne4\ne5\nNf3\nundo\nNc3\ngo\n", "0 0 0 0 nc6 (Book Move)\n"},
        {"force\ne4\ne5\nNf3\nundo\nundo\nd6\nd4\ngo\n", "0 0 0 0 nf6 (Book Move)\n"},
    };
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/normal.opn", "e2e4 e7e5 g1f3 b8c6\ne2e4 e7e5 b1c3 b8c6\ne2e4 d7d6 d2d4 g8f6\nd2d4 d7d5\n");
    for (const Case& c : cases) {
        e2e::Engine engine(dir);
        engine.send(std::string("d\nsd 2\n") + c.lines);
        engine.send("ping 1\n");
        ASSERT_TRUE(engine.wait_for("pong 1", 60)) << c.lines;
        engine.send("quit\n");
        EXPECT_EQ(engine.finish(), 0);
        EXPECT_TRUE(contains(engine.output, c.reply)) << c.lines << engine.output;
        EXPECT_FALSE(contains(engine.output, "No BinBook found.")) << c.lines;
    }
    // Out of book: one notice a game, again after "new".
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    };
    std::string out = e2e::run("d\nsd 1\ngo\nundo\ngo\nundo\ngo\nping 1\nnew\nsd 1\ngo\nping 2\nquit\n");
    ASSERT_TRUE(contains(out, "pong 2")) << out;
    EXPECT_EQ(count(out.substr(0, out.find("pong 1")), "No BinBook found.\n"), 1) << out;
    EXPECT_EQ(count(out.substr(out.find("pong 1")), "No BinBook found.\n"), 1) << out;
}

// An installed engine reads its books and tables from the working folder first, then from the
// installed data folder (here given through VEKNA_DATA_DIR in its place).
TEST(BookE2E, BooksComeFromTheWorkingFolderThenTheDataFolder) {
    std::string data = e2e::make_work_dir();
    write_file(data + "/normal.opn", "d2d4 d7d5\n");
    ASSERT_EQ(mkdir((data + "/stb").c_str(), 0755), 0);
    write_file(data + "/stb/2pieces.bin", std::string(100, '\x01'));  // damaged: said so when read
    struct Case {
        const char* working_book;  // "" for none
        const char* reply;
    };
    const Case cases[] = {{"", "0 0 0 0 d4 (Book Move)\n"}, {"e2e4 e7e5\n", "0 0 0 0 e4 (Book Move)\n"}};
    ASSERT_EQ(setenv("VEKNA_DATA_DIR", data.c_str(), 1), 0);
    for (const Case& c : cases) {
        std::string dir = e2e::make_work_dir();
        if (c.working_book[0]) write_file(dir + "/normal.opn", c.working_book);
        e2e::Engine engine(dir);
        engine.send("d\ngo\n");
        ASSERT_TRUE(engine.wait_for("(Book Move)", 30)) << engine.output;
        engine.send("quit\n");
        EXPECT_EQ(engine.finish(), 0);
        EXPECT_TRUE(contains(engine.output, c.reply)) << engine.output;
        EXPECT_FALSE(contains(engine.output, "No .OPN opening book found."));
        EXPECT_TRUE(contains(engine.output, "Error reading stb/2pieces.bin\n"));
    }
    unsetenv("VEKNA_DATA_DIR");
    // Learn files are written: they stay in the working folder.
    struct stat st;
    EXPECT_NE(stat((data + "/standard.lrn").c_str(), &st), 0);
}

// BookLine: the moves of one text-book line, and which of them the check proves after: the moves that
// the book may play (not marked "?" or "!!"), the first time their moves from the start are met.
struct BookLine {
    int number;  // in the file, from 1
    std::vector<std::string> moves;
    std::vector<bool> proved;
};

// lines_to_prove: the lines of a shipped text book as the engine of `which_variant` loads them.
std::vector<BookLine> lines_to_prove(const std::string& file, int which_variant, int giveaway) {
    InDir here;
    write_file(file, read_file(SOURCE_BOOKS + file));
    new_game(which_variant, giveaway);
    EXPECT_EQ(load_text_book(console_reporter()), 1) << file;
    std::set<std::string> seen;
    std::vector<BookLine> lines;
    for (int n = 0; n < book_line_count; n++) {
        BookLine line{n + 1, {}, {}};
        std::string text = book_lines[n];
        for (size_t at = 0; at + 4 <= text.size() && at / 4 + 1 < BOOK_MARKS; at += 4) {
            int mark = book_marks[n][at / 4 + 1];
            line.moves.push_back(text.substr(at, 4));
            line.proved.push_back(mark != BOOK_MARK_NEVER && mark != BOOK_MARK_NEVER_TOO && seen.insert(text.substr(0, at + 4)).second);
        }
        lines.push_back(line);
    }
    return lines;
}

// proof_folder: a working folder for the engines of the book check; with a pool size given, its
// configuration gives the proof search that many nodes (the shipped example with that one value).
std::string proof_folder(const char* pool) {
    std::string dir = e2e::make_work_dir();
    if (!pool) return dir;
    std::string rc = read_file(std::string(VEKNA_DOCS) + "/vekna.rc.example");
    size_t at = rc.find("# 3. pn_pool_nodes");
    EXPECT_NE(at, std::string::npos);
    at = rc.find('\n', at) + 1;
    rc.replace(at, rc.find('\n', at) - at, pool);
    write_file(dir + "/vekna.rc", rc);
    return dir;
}

// The shipped suicide and losers books never play a move after which the opponent has a proven win,
// in each rule set that reads the book; a losing move is marked "?". The check is the proof search
// of "prove" after every move the book may play, within the default pool of 200000 nodes (which
// bounds it in the Release build long before its half second is spent). The books were checked once
// more deeply, with 5000000 nodes and 20 seconds a move:
// VEKNA_BOOK_PROOF_POOL=5000000 VEKNA_BOOK_PROOF_SECONDS=20 tests/test_book --gtest_filter='*NoProvenLoss'
TEST(BookE2E, ShippedBooksPlayNoProvenLoss) {
    const char* asked = std::getenv("VEKNA_BOOK_PROOF_SECONDS");
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    if (!asked) GTEST_SKIP() << "a proof search after each of some 700 book moves; the Release builds run it";
#endif
    const std::string seconds = asked ? asked : "0.5";
    const std::string dir = proof_folder(std::getenv("VEKNA_BOOK_PROOF_POOL"));
    struct Book {
        const char* file;
        const char* variant;
        int number, giveaway;
    };
    const Book books[] = {{"suicide.opn", "suicide", SUICIDE, 0},
                          {"suicide.opn", "giveaway", SUICIDE, 1},
                          {"losers.opn", "losers", LOSERS, 0}};
    constexpr size_t PARALLEL = 4;
    std::vector<std::string> failures;
    for (const Book& b : books) {
        std::vector<BookLine> lines = lines_to_prove(b.file, b.number, b.giveaway);
        ASSERT_FALSE(lines.empty()) << b.file;
        for (size_t batch = 0; batch < lines.size(); batch += PARALLEL) {
            std::vector<std::unique_ptr<e2e::Engine>> engines;
            size_t end = std::min(lines.size(), batch + PARALLEL);
            for (size_t i = batch; i < end; i++) {
                std::string input = std::string("d\nvariant ") + b.variant + "\nforce\n";
                for (size_t k = 0; k < lines[i].moves.size(); k++)
                    input += lines[i].moves[k] + "\n" + (lines[i].proved[k] ? "prove\n" + seconds + "\n" : "") + "ping " +
                             std::to_string(k + 1) + "\n";
                engines.push_back(std::make_unique<e2e::Engine>(dir));
                engines.back()->send(input + "quit\n");
            }
            for (size_t i = batch; i < end; i++) {
                e2e::Engine& engine = *engines[i - batch];
                engine.finish(3600);
                const BookLine& line = lines[i];
                size_t from = 0;
                for (size_t k = 0; k < line.moves.size(); k++) {
                    size_t pong = engine.output.find("pong " + std::to_string(k + 1) + "\n", from);
                    std::string part = engine.output.substr(from, pong == std::string::npos ? std::string::npos : pong - from);
                    std::string where = std::string(b.variant) + " line " + std::to_string(line.number) + " move " +
                                        std::to_string(k + 1) + " " + line.moves[k];
                    if (pong == std::string::npos || contains(part, "Illegal move"))
                        failures.push_back(where + ": not played");
                    else if (contains(part, "This position is WON."))
                        failures.push_back(where + ": the opponent wins by force");
                    if (pong == std::string::npos) break;
                    from = pong;
                }
            }
        }
    }
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " book moves lose:\n" << all;
}

TEST(BookE2E, MistypedPgnNameKeepsTheSession) {
    int status = -1;
    std::string out = e2e::run("book\nno-such.pgn\nping 5\nquit\n", &status);
    EXPECT_TRUE(contains(out, "\nName of PGN book:PGN book not found!\n"));
    EXPECT_TRUE(contains(out, "pong 5"));
    EXPECT_EQ(status, 0);
}

#if VEKNA_WITH_GDBM

TEST(BookE2E, BuildThenPlayFromTheBinaryBook) {
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/forms.pgn",
               repeat("1. e4 e5 2. Nf3 Nc6 *", 5) + repeat("1. d4 d5 *", 4) + read_file(DATA_BOOKS + "forms.pgn"));
    e2e::Engine engine(dir);
    engine.send("book\nforms.pgn\n100000\nping 1\n");
    ASSERT_TRUE(engine.wait_for("pong 1", 60)) << engine.output;
    const char* expected[] = {
        "Illegal move from PGN!\nGame: 15 Move: Ke3\nGame 15 skipped.\n",
        "No move match! -Zz9-\nGame 16 skipped.\n",
        "No move match! -Ne2-\nGame 17 skipped.\n",
        "No move match! ----\nGame 20 skipped.\n",
        "Read 22 games in ",
        "15 used, 4 skipped for a bad move, 3 skipped as another variant or a set-up position.\n",
        "\nWeeding book moves.\n",
        "Reorganizing BinBook.\nDone.\nBook nbook.bin built in ",
    };
    for (const char* e : expected) EXPECT_TRUE(contains(engine.output, e)) << e << "\n" << engine.output;
    // The engine now answers 1. e4 from the book.
    engine.send("new\ne2e4\n");
    ASSERT_TRUE(engine.wait_for("(Book Move)", 30)) << engine.output;
    EXPECT_TRUE(contains(engine.output, "Move e7e5: 5 times played, 0 learned\n"));
    EXPECT_TRUE(contains(engine.output, "Book moves: raw: 1 cut : 1\n"));
    EXPECT_TRUE(contains(engine.output, "0 0 0 0 e5 (Book Move)\n"));
    engine.send("quit\n");
    EXPECT_EQ(engine.finish(), 0);
}

// The limit that limit_files sets in the engine's process, and which one.
int limited_resource;
rlim_t file_limit;

// limit_files: the engine starts with only its standard streams open, and with a limit on the size
// of a file it writes (a full disk: writes fail with EFBIG, the signal ignored) or on the files
// it may have open at once.
void limit_files() {
    for (int fd = 3; fd < 1024; fd++) close(fd);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(limited_resource, &limit);
    limit.rlim_cur = file_limit;
    setrlimit(limited_resource, &limit);
}

// A build that runs out of room, or of file descriptors, at any point (the new file, its writes,
// its reorganisation, its last write-out) says that it failed, keeps the old book and leaves no
// temporary file behind; one that says it was built left a whole book.
TEST(BookE2E, FullDiskLeavesTheOldBookAndNoTemporaryFile) {
    std::string games = read_file(DATA_BOOKS + "engine-games.pgn");
    std::string pgn = games + games + games + games;  // every opening position played four times
    const std::string old_book = "an old book, kept while a new one cannot be built";
    struct Sweep {
        int resource;
        rlim_t from, to, step;
    };
    const Sweep sweeps[] = {{RLIMIT_FSIZE, 0, 256 * 1024, 16 * 1024}, {RLIMIT_NOFILE, 4, 16, 1}};
    for (const Sweep& sweep : sweeps) {
        int built = 0, failed = 0, reorganizations_failed = 0;
        for (rlim_t limit = sweep.from; limit <= sweep.to; limit += sweep.step) {
            std::string dir = e2e::make_work_dir();
            write_file(dir + "/games.pgn", pgn);
            write_file(dir + "/nbook.bin", old_book);
            limited_resource = sweep.resource;
            file_limit = limit;
            e2e::Engine engine(dir, limit_files);
            engine.send("book\ngames.pgn\n100000\nping 1\n");
            ASSERT_TRUE(engine.wait_for("pong 1", 60)) << limit << engine.output;
            engine.send("quit\n");
            EXPECT_EQ(engine.finish(), 0);
            const std::string& out = engine.output;
            std::string what = std::to_string(sweep.resource) + " limited to " + std::to_string(limit) + "\n" + out;
            bool says_built = contains(out, "Book nbook.bin built in ");
            bool says_failed = contains(out, "The book was not changed.\n") || contains(out, "Error opening binbook.\n") ||
                               contains(out, "PGN book not found!\n");
            EXPECT_NE(says_built, says_failed) << what;
            built += says_built;
            failed += says_failed;
            reorganizations_failed += contains(out, "Could not reorganize the book: ");
            std::string book = read_file(dir + "/nbook.bin");
            if (says_built)
                EXPECT_GT(book.size(), old_book.size()) << what;
            else
                EXPECT_EQ(book, old_book) << what;
            // Nothing but the game file, the book and the learn files.
            std::string listing = dir + ".listing";
            ASSERT_EQ(system(("ls -a " + dir + " | grep -v -x -e . -e .. -e games.pgn -e nbook.bin -e '.*\\.lrn' > " +
                              listing + "; true").c_str()),
                      0);
            EXPECT_EQ(read_file(listing), "") << what;
        }
        EXPECT_GT(built, 0) << sweep.resource;
        EXPECT_GT(failed, 0) << sweep.resource;
        if (sweep.resource == RLIMIT_NOFILE) {
            EXPECT_GT(reorganizations_failed, 0);
        }
    }
}

// Learning after "result" needs the configuration file's switch.
TEST(BookE2E, LearningAfterResult) {
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/vekna.rc", "300000\n200000\n200000\n1.0\n1\n1\n0\n1\n1\n0\n0\n1\n0\n");
    write_file(dir + "/games.pgn", repeat("1. e4 e5 2. Nf3 Nc6 *", 5));
    e2e::Engine engine(dir);
    engine.send("book\ngames.pgn\n100000\nxboard\nprotover 2\nnew\ne2e4\n");
    ASSERT_TRUE(engine.wait_for("move e7e5", 30)) << engine.output;
    if (contains(engine.output, "No configuration file!")) GTEST_SKIP() << "this build reads no configuration file";
    engine.send("result 1-0 {White mates}\nping 2\n");
    ASSERT_TRUE(engine.wait_for("pong 2", 30));
    EXPECT_TRUE(contains(engine.output, ", played 4, old score 0, new score -2\n")) << engine.output;
    engine.send("quit\n");
    EXPECT_EQ(engine.finish(), 0);
}

#else

TEST(BookE2E, WithoutGdbmThereAreNoBinaryBooks) {
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/games.pgn", "1. e4 e5 *\n");
    e2e::Engine engine(dir);
    engine.send("book\ngames.pgn\nping 1\nxboard\nprotover 2\nnew\ngo\n");
    ASSERT_TRUE(engine.wait_for("pong 1", 30));
    EXPECT_TRUE(contains(engine.output, "\nName of PGN book:Error opening binbook.\n"));
    ASSERT_TRUE(engine.wait_for("move ", 60));
    EXPECT_TRUE(contains(engine.output, "No BinBook found.\n"));
    engine.send("result 1-0\nquit\n");
    EXPECT_EQ(engine.finish(), 0);
}

#endif

}  // namespace
