// Scripted UCI sessions through pipes: the handshake, options, positions in every variant, searches
// with their limits, stop, ponderhit and isready during a search, and the output an interface reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../front/front.h"
#include "../front/loop.h"
#include "../movegen/movegen.h"
#include "e2e.h"
#include "engine_setup.h"

namespace {

constexpr double SEARCH_TIMEOUT = 60;  // seconds an answer may take in the slowest build

// start_uci: the engine in UCI mode, the handshake read.
void start_uci(e2e::Engine& engine) {
    engine.send("uci");
    ASSERT_TRUE(engine.wait_for("uciok\n"));
}

// best_move: waits for the next "bestmove" line and returns its move ("" on a time-out); the
// ponder move goes into *ponder.
std::string best_move(e2e::Engine& engine, std::string* ponder = nullptr, double timeout_s = SEARCH_TIMEOUT) {
    if (!engine.wait_for("bestmove ", timeout_s)) return "";
    size_t begin = engine.consumed;
    engine.wait_for("\n", 5);
    std::vector<std::string> words;
    std::istringstream in(engine.output.substr(begin, engine.consumed - 1 - begin));
    for (std::string w; in >> w;) words.push_back(w);
    if (ponder) *ponder = words.size() == 3 && words[1] == "ponder" ? words[2] : "";
    return words.empty() ? "" : words[0];
}

// A variant as UCI_Variant names it, and as the engine's rules are set in-process.
struct VariantRules {
    const char* name;
    int variant, giveaway;
};
constexpr VariantRules RULES[] = {
    {"chess", NORMAL, 0},    {"crazyhouse", CRAZYHOUSE, 0}, {"bughouse", BUGHOUSE, 0},
    {"suicide", SUICIDE, SUICIDE_PROPER}, {"giveaway", SUICIDE, GIVEAWAY}, {"antichess", SUICIDE, ANTICHESS},
    {"losers", LOSERS, 0},
};

const VariantRules& rules_of(const std::string& name) {
    for (const VariantRules& r : RULES)
        if (name == r.name) return r;
    return RULES[0];
}

// set_up_in_process: the position of a "position" line by the engine's own move generator; false
// when the FEN or a move is refused.
bool set_up_in_process(const VariantRules& r, const std::string& line) {
    std::istringstream in(line);
    std::string word, fen;
    in >> word >> word;
    if (word == "fen")
        while (in >> word && word != "moves") fen += word + " ";
    else
        in >> word;  // "moves", if any
    if (!engine_setup::fresh_game(r.variant, fen.empty() ? nullptr : fen.c_str(), r.giveaway)) return false;
    while (in >> word) {
        Move m{};
        if (!parse_move(word.c_str(), m)) return false;
        play_on_record(m);
        rebuild_piece_list();
    }
    return true;
}

// legal_after: the move is legal in the variant after the "position" line.
bool legal_after(const std::string& variant, const std::string& position, const std::string& move) {
    Move m{};
    bool legal = set_up_in_process(rules_of(variant), position) && parse_move(move.c_str(), m);
    return legal;
}

TEST(Uci, HandshakeNamesTheEngineAndItsOptions) {
    e2e::Engine engine;
    start_uci(engine);
    std::vector<std::string> lines = e2e::lines_of(engine.output);
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind("id name ", 0) != 0) first++;
    const std::vector<std::string> expected = {
        "id name Vekna 11.2SE QZ",
        "id author the Vekna developers",
        "option name UCI_Variant type combo default chess var chess var crazyhouse var bughouse var suicide var "
        "giveaway var antichess var losers",
        "option name Hash type spin default 13 min 1 max 4096",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name OwnBook type check default true",
        "option name Move Overhead type spin default 30 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 64",
        "uciok",
    };
    ASSERT_LE(first + expected.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + first, lines.begin() + first + expected.size()), expected);
    engine.send("isready");
    EXPECT_TRUE(engine.wait_for("readyok\n"));
}

// Every variant, positions with drops, promotions, castling and both forms of hands: each best move
// is legal by the engine's own (perft-checked) generator, and the position reads as the engine set it.
TEST(Uci, BestMovesAreLegalInEveryVariant) {
    struct Case {
        const char* variant;
        const char* position;
        const char* go;
    };
    const Case cases[] = {
        {"chess", "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "go depth 5"},
        {"chess", "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "go depth 4"},
        {"chess", "position startpos moves d2d4 d7d5", "go wtime 3000 btime 3000 winc 50 binc 50"},
        {"chess", "position startpos moves d2d4 d7d5 c2c4", "go wtime 3000 btime 3000 movestogo 3"},
        {"crazyhouse", "position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 P@e4", "go depth 4"},
        {"crazyhouse", "position fen rnbqkbnr/ppp1pppp/8/8/8/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 3 moves P@d5 P@e4",
         "go movetime 300"},
        {"crazyhouse", "position fen rnbqkbnr/ppp1pppp/8/8/8/8/PPPP1PPP/RNBQKBNR/Pp w KQkq - 0 3 moves P@d5 P@e4",
         "go nodes 20000"},
        {"crazyhouse", "position fen 4k3/1P6/8/8/8/8/8/4K3/Nn b - - 0 1 moves N@c6 b7b8q", "go depth 4"},
        {"bughouse", "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[QRrb] w KQkq - 2 3 moves Q@h5",
         "go depth 3"},
        {"suicide", "position startpos moves e2e3 b7b5 f1b5", "go depth 4"},
        {"suicide", "position fen 8/1P6/8/8/8/8/6p1/8 w - - 0 1 moves b7b8k g2g1k", "go depth 4"},
        {"giveaway", "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1", "go depth 4"},
        {"antichess", "position startpos moves e2e3 b7b5 f1b5 c7c6 b5c6", "go depth 4"},
        {"losers", "position startpos moves e2e4 d7d5", "go depth 4"},
        {"losers", "position fen r3k3/pppp4/8/8/8/8/PPPP4/R3K2R w KQq - 0 1 moves e1g1", "go movetime 200"},
    };
    e2e::Engine engine;
    start_uci(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + ": " + c.position + " / " + c.go);
        ASSERT_TRUE(set_up_in_process(rules_of(c.variant), c.position));
        engine.send(std::string("setoption name UCI_Variant value ") + c.variant);
        engine.send(c.position);
        engine.send(c.go);
        std::string ponder;
        std::string move = best_move(engine, &ponder);
        ASSERT_FALSE(move.empty());
        EXPECT_TRUE(legal_after(c.variant, c.position, move)) << move;
        // A drop is written in upper case for both sides.
        if (move.size() == 4 && move[1] == '@') {
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(move[0]))) << move;
        }
        if (!ponder.empty()) {
            std::string after = std::string(c.position) + (std::strstr(c.position, " moves ") ? " " : " moves ") + move;
            EXPECT_TRUE(legal_after(c.variant, after, ponder)) << move << " ponder " << ponder;
        }
    }
    EXPECT_EQ(engine.finish(), 0);
}

// Castling that giveaway allows and antichess does not; a drop outside the drop variants.
TEST(Uci, EachVariantTakesItsOwnMoves) {
    struct Case {
        const char* variant;
        const char* position;
        bool accepted;
    };
    const Case cases[] = {
        {"giveaway", "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1", true},
        {"antichess", "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1", false},
        {"suicide", "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1", false},
        {"chess", "position fen 4k3/8/8/8/8/8/8/4K3[P] w - - 0 1 moves P@e4", false},
        {"crazyhouse", "position fen 4k3/8/8/8/8/8/8/4K3[P] w - - 0 1 moves P@e4", true},
        {"suicide", "position fen 8/1P6/8/8/8/8/8/8 w - - 0 1 moves b7b8k", true},
        {"chess", "position fen 8/1P5k/8/8/8/8/8/K7 w - - 0 1 moves b7b8k", false},
    };
    e2e::Engine engine;
    start_uci(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + ": " + c.position);
        engine.send(std::string("setoption name UCI_Variant value ") + c.variant);
        engine.send(c.position);
        size_t from = engine.consumed;
        engine.send("isready");
        ASSERT_TRUE(engine.wait_for("readyok\n"));
        bool refused = engine.output.find("info string illegal move", from) < engine.consumed;
        EXPECT_EQ(!refused, c.accepted);
    }
}

// Bad options, FENs and moves are said in an info string and change nothing.
TEST(Uci, BadInputIsSaidAndChangesNothing) {
    struct Case {
        const char* line;
        const char* said;
    };
    const Case cases[] = {
        {"setoption name Foo value 1", "info string unknown option \"Foo\"\n"},
        {"setoption name Hash value abc", "info string Hash: \"abc\" is not a size in MB from 1 to 4096; unchanged\n"},
        {"setoption name Hash value 0", "info string Hash: \"0\" is not a size in MB"},
        {"setoption name UCI_Variant value atomic", "info string UCI_Variant: \"atomic\" is not a variant"},
        {"setoption name OwnBook value maybe", "info string OwnBook: \"maybe\" is not true or false; unchanged\n"},
        {"setoption name Move Overhead value -5", "info string Move Overhead: \"-5\" is not a number of milliseconds"},
        {"position fen xyz w - - 0 1", "info string bad FEN \"xyz w - - 0 1\": the placement is not eight rows"},
        {"position fen 8/8/8/8/8/8/8/8 x - - 0 1", "info string bad FEN \"8/8/8/8/8/8/8/8 x - - 0 1\": the side to move must be w or b"},
        {"position fen 4k3/8/8/8/8/8/8/4K2P w - - 0 1", "a pawn stands on the first or last rank"},
        {"position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "no pawn has just passed over the en-passant square"},
        {"position fen", "info string position fen: the FEN is missing"},
        {"position startpos moves e2e5", "info string illegal move e2e5 after 0 half-moves"},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e4", "info string illegal move e2e4 after 4 half-moves"},
        {"position startpos mvoes e2e4", "info string position: \"mvoes\" where moves was expected"},
        {"position", "info string position needs startpos or fen"},
        {"go infinite searchmoves e2e4", "info string go searchmoves is not supported"},
        {"frobnicate", "info string unknown command \"frobnicate\"\n"},
    };
    e2e::Engine engine;
    start_uci(engine);
    // The last good position: White's king must take the queen.
    const std::string good = "position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1";
    engine.send(good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        engine.send(c.line);
        if (std::strncmp(c.line, "go ", 3) == 0) engine.send("stop");
        engine.send("isready");
        ASSERT_TRUE(engine.wait_for("readyok\n"));
        EXPECT_NE(engine.output.find(c.said), std::string::npos);
        engine.send(good);
    }
    // The last good position stands after every refusal, in normal chess, and the engine goes on.
    engine.send("position startpos moves e2e5");
    engine.send("setoption name UCI_Variant value atomic");
    engine.send("go depth 3");
    EXPECT_EQ(best_move(engine), "h1g2");
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

// A search that runs answers isready at once and gives its move on stop; ponder waits for ponderhit
// and then plays on its own clock; infinite waits for stop even when it has nothing left to search.
TEST(Uci, IsreadyStopAndPonderhitDuringASearch) {
    e2e::Engine engine;
    start_uci(engine);
    const std::string position = "position startpos moves e2e4 e7e5 g1f3";
    engine.send(position);
    engine.send("go infinite");
    ASSERT_TRUE(engine.wait_for("info depth 5 ", SEARCH_TIMEOUT));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok\n", SEARCH_TIMEOUT));
    EXPECT_EQ(engine.output.find("bestmove"), std::string::npos);
    engine.send("stop");
    std::string move = best_move(engine);
    EXPECT_TRUE(legal_after("chess", position, move)) << move;

    // Pondering, then the expected move came: the search goes on with its budget and plays.
    engine.send(position + " b8c6");
    engine.send("go ponder wtime 2000 btime 2000");
    ASSERT_TRUE(engine.wait_for("info depth 4 ", SEARCH_TIMEOUT));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok\n", SEARCH_TIMEOUT));
    EXPECT_EQ(engine.output.find("bestmove", engine.consumed), std::string::npos);
    engine.send("ponderhit");
    move = best_move(engine);
    EXPECT_TRUE(legal_after("chess", position + " b8c6", move)) << move;

    // Pondering, and the other move came: stop, then the real search.
    engine.send("go ponder wtime 2000 btime 2000");
    ASSERT_TRUE(engine.wait_for("info depth 3 ", SEARCH_TIMEOUT));
    engine.send("stop");
    EXPECT_FALSE(best_move(engine).empty());

    // A position with one move to a mate: infinite ends its search by itself but waits for stop.
    const std::string mate = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    engine.send(mate);
    engine.send("go infinite");
    ASSERT_TRUE(engine.wait_for("score mate 1 ", SEARCH_TIMEOUT));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for("readyok\n", SEARCH_TIMEOUT));
    EXPECT_EQ(engine.output.find("bestmove", engine.consumed), std::string::npos);
    engine.send("stop");
    EXPECT_EQ(best_move(engine), "a1a8");

    // A limit on depth and on nodes ends the search by itself.
    engine.send(position);
    size_t from = engine.output.size();
    engine.send("go depth 3");
    EXPECT_FALSE(best_move(engine).empty());
    EXPECT_NE(engine.output.find("info depth 3 ", from), std::string::npos);
    EXPECT_EQ(engine.output.find("info depth 4 ", from), std::string::npos);
    engine.send("go nodes 30000");
    EXPECT_FALSE(best_move(engine).empty());
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

// Mates are counted in moves, negative for the side that is mated; the variation is in coordinates.
TEST(Uci, MateScoresAndTheVariation) {
    struct Case {
        const char* variant;
        const char* position;
        const char* shown;
    };
    const Case cases[] = {
        {"chess", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", " score mate 1 "},
        {"chess", "position fen 7k/p7/6K1/8/8/8/8/1R6 b - - 0 1", " score mate -1 "},
        {"crazyhouse", "position fen 6k1/5ppp/8/8/8/8/8/6K1[Q] w - - 0 1", " score mate 1 "},
        // The rook given away and taken: White has no piece left and wins after one move.
        {"suicide", "position fen 8/8/8/8/8/8/p7/7R w - - 0 1", " score mate 1 "},
    };
    e2e::Engine engine;
    start_uci(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        engine.send(std::string("setoption name UCI_Variant value ") + c.variant);
        engine.send(c.position);
        size_t from = engine.output.size();
        engine.send("go depth 4");
        ASSERT_FALSE(best_move(engine).empty());
        EXPECT_NE(engine.output.find(c.shown, from), std::string::npos);
    }
    // The variation is in coordinates, a drop in upper case.
    EXPECT_NE(engine.output.find(" pv Q@"), std::string::npos);
    EXPECT_NE(engine.output.find(" pv a1a8"), std::string::npos);
}

// The book move and the proof search's verdict come as info strings; OwnBook false asks no book.
TEST(Uci, BookMovesAndProofVerdictsAreInfoStrings) {
    std::string dir = e2e::make_work_dir();
    std::ofstream(dir + "/normal.opn") << "e2e4 e7e5\n";
    e2e::Engine engine(dir);
    start_uci(engine);
    engine.send("position startpos");
    engine.send("go wtime 10000 btime 10000");
    EXPECT_EQ(best_move(engine), "e2e4");
    EXPECT_NE(engine.output.find("info string book move e4\n"), std::string::npos);
    // The start position as a FEN, as interfaces send it for the variants, meets the book too.
    engine.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4");
    engine.send("go wtime 10000 btime 10000");
    EXPECT_EQ(best_move(engine), "e7e5");
    EXPECT_NE(engine.output.find("info string book move e5\n"), std::string::npos);
    engine.send("setoption name OwnBook value false");
    engine.send("position startpos");
    size_t from = engine.output.size();
    engine.send("go depth 3");
    EXPECT_FALSE(best_move(engine).empty());
    EXPECT_EQ(engine.output.find("info string book move", from), std::string::npos);
    // Losers: the proof search looks at every decision and says what it found.
    engine.send("setoption name UCI_Variant value losers");
    engine.send("position startpos moves e2e3");
    engine.send("go wtime 5000 btime 5000");
    EXPECT_FALSE(best_move(engine).empty());
    EXPECT_NE(engine.output.find("info string proof search: ", from), std::string::npos);
}

// In UCI mode nothing but UCI reaches standard output: no diagram, statistics or server lines,
// whatever the variant, the search or the command.
TEST(Uci, NothingButUciOnStandardOutput) {
    e2e::Engine engine;
    start_uci(engine);
    for (const VariantRules& r : RULES) {
        engine.send("ucinewgame");
        engine.send(std::string("setoption name UCI_Variant value ") + r.name);
        engine.send("position startpos moves e2e3 e7e6");
        engine.send("go wtime 1000 btime 1000 winc 10 binc 10");
        ASSERT_FALSE(best_move(engine).empty()) << r.name;
    }
    engine.send("setoption name Hash value 2");
    engine.send("setoption name Clear Hash");
    engine.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1");
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
    std::vector<std::string> lines = e2e::lines_of(engine.output);
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind("id name ", 0) != 0) first++;
    ASSERT_LT(first, lines.size());
    for (size_t i = first; i < lines.size(); i++) {
        const std::string& l = lines[i];
        bool uci = l.rfind("id ", 0) == 0 || l.rfind("option name ", 0) == 0 || l == "uciok" || l == "readyok" ||
                   l.rfind("info ", 0) == 0 || l.rfind("bestmove ", 0) == 0;
        EXPECT_TRUE(uci) << "line " << i << ": " << l;
    }
}

// The clocks of a "go" give the budget that xboard's level, time and otim give for the same clocks.
TEST(Uci, ClocksGiveTheBudgetsOfXboard) {
    struct Case {
        const char* fen;  // the side to move
        const char* go;
        const char* xboard[3];
        int budget;       // centiseconds
    };
    const Case cases[] = {
        {nullptr, "go wtime 120000 btime 120000 winc 12000 binc 12000", {"level 0 2 12", "time 12000", "otim 12000"},
         1395},
        {nullptr, "go wtime 300000 btime 300000 movestogo 40", {"level 40 5 0", "time 30000", "otim 30000"}, 650},
        {nullptr, "go wtime 60000 btime 90000", {"level 0 1 0", "time 6000", "otim 9000"}, 118},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "go wtime 5000 btime 7000 winc 1000 binc 1000",
         {"level 0 0:07 1", "time 700", "otim 500"}, 112},
        // A fraction of a second of increment counts, to the hundredth.
        {nullptr, "go wtime 5000 btime 5000 winc 50 binc 50", {"level 0 0:05 0.05", "time 500", "otim 500"}, 19},
        {nullptr, "go wtime 10000 btime 10000 winc 2500 binc 2500", {"level 0 0:10 2.5", "time 1000", "otim 1000"}, 243},
    };
    int xboard = search_mode.xboard;
    search_mode.xboard = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        ASSERT_TRUE(engine_setup::fresh_game(NORMAL, c.fen));
        for (const char* line : c.xboard) {
            char text[64];
            std::snprintf(text, sizeof text, "%s", line);
            dispatch_command(text);
        }
        time_bank = 0;
        EXPECT_EQ(allocate_time(), c.budget);
        uci_set_clocks(c.go, 0);
        EXPECT_EQ(allocate_time(), c.budget);
    }
    search_mode.xboard = xboard;
    // What level's increment keeps of its fraction; a negative one is none.
    const std::pair<const char*, int64_t> increments[] = {
        {"level 0 5 0.05", 5}, {"level 0 5 0.1", 10}, {"level 0 5 2.999", 299}, {"level 0 5 3", 300},
        {"level 0 5 0.", 0},   {"level 0 5 -0.5", 0}, {"level 0 5 -2", 0},
    };
    for (const auto& [line, centis] : increments) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", line);
        dispatch_command(text);
        EXPECT_EQ(tc_increment_cs, centis) << line;
    }
    tc_increment_cs = 0;
}

// xboard's setboard reads the hands of a ninth row too.
TEST(Uci, XboardSetboardTakesHandsAsANinthRow) {
    e2e::Engine engine;
    engine.send("xboard\nprotover 2\nvariant crazyhouse\nforce");
    engine.send("setboard 4k3/8/8/8/8/8/8/4K3/Qq w - - 0 1");
    engine.send("Q@a3\nq@h6\nping 1");
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
    EXPECT_EQ(engine.output.find("Illegal"), std::string::npos);
}

}  // namespace
