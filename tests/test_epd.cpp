// The EPD runner and the speed test: how a line's "bm" and "am" moves are compared with the engine's
// move, and the "test" and "speed" commands through the built vekna.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../board/board.h"
#include "../front/front.h"
#include "../front/loop.h"
#include "e2e.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// check_epd_solution in process
// ---------------------------------------------------------------------------

// The queen on e5 is taken best by the pawn; both knights may take it too.
constexpr const char* QUEEN_TAKEN = "6k1/6pp/5p2/4q3/3P4/3N1N2/5PPP/6K1 w - - ";

struct SolutionCase {
    int variant;
    std::string line;  // the whole EPD line; its position is set up first
    const char* move;  // the engine's move in coordinates
    int expected;
};

TEST(Epd, MovesAreComparedAsMovesOfTheirOperation) {
    const std::string q = QUEEN_TAKEN;
    const SolutionCase cases[] = {
        {NORMAL, q + "bm dxe5;", "d4e5", 1},
        {NORMAL, q + "bm Ndxe5;", "d4e5", 0},  // "dxe5" is part of the text, not one of the moves
        {NORMAL, q + "bm Ndxe5;", "d3e5", 1},
        {NORMAL, q + "bm Ndxe5;", "f3e5", 0},
        {NORMAL, q + "bm Nfxe5; id \"dxe5\"; pv dxe5 fxe5;", "d4e5", 0},  // nor in another operation
        {NORMAL, q + "c0 \"bm dxe5\"; bm Nfxe5;", "d4e5", 0},            // nor inside a string
        {NORMAL, q + "bm Nfxe5 Ndxe5;", "f3e5", 1},
        {NORMAL, q + "bm Nfxe5 Ndxe5;", "d4e5", 0},
        {NORMAL, q + "am dxe5;", "d4e5", 0},
        {NORMAL, q + "am dxe5;", "f3e5", 1},
        {NORMAL, q + "bm Nfxe5; am Nfxe5;", "f3e5", 0},  // a move both best and avoided solves nothing
        {NORMAL, q + "bm dxe5 Zz9 Qh8;", "d4e5", 1},     // moves that name nothing are passed over
        // Forms of the same move.
        {NORMAL, q + "bm de5!?;", "d4e5", 1},
        {NORMAL, q + "bm d4xe5;", "d4e5", 1},
        {NORMAL, q + "bm d4e5;", "d4e5", 1},
        {NORMAL, q + "bm Nf3xe5;", "f3e5", 1},
        {NORMAL, q + "bm nfxe5!;", "f3e5", 1},
        {NORMAL, q + "bm Nfe5", "f3e5", 1},  // the last operation may lack its ";"
        {NORMAL, q + "0 30 bm dxe5;", "d4e5", 1},
        {NORMAL, q + "\"a stray string\" bm dxe5;", "d4e5", 1},
        {NORMAL, "6k1/4Pppp/8/8/8/8/6PP/6K1 w - - bm e8=Q#;", "e7e8q", 1},
        {NORMAL, "6k1/4Pppp/8/8/8/8/6PP/6K1 w - - bm e8Q;", "e7e8q", 1},
        {NORMAL, "6k1/4Pppp/8/8/8/8/6PP/6K1 w - - bm e8=q+;", "e7e8q", 1},
        {NORMAL, "6k1/4Pppp/8/8/8/8/6PP/6K1 w - - bm e8=Q;", "e7e8r", 0},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O;", "e1g1", 1},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm 0-0-0+;", "e1c1", 1},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O;", "e1c1", 0},
        {NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 bm exd6;", "e5d6", 1},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3[N] w - - bm N@f6+;", "N@f6", 1},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3[N] w - - bm N@f6+;", "N@d6", 0},
        // What is not a "bm" or "am" operation asks for nothing.
        {NORMAL, q + "bm;", "d4e5", 0},
        {NORMAL, q + "bmx dxe5;", "d4e5", 0},
        {NORMAL, q + "id \"bm dxe5\";", "d4e5", 0},
    };
    init_zobrist();
    for (const SolutionCase& c : cases) {
        set_variant(c.variant, giveaway_mode);
        load_piece_values(c.variant);
        ASSERT_TRUE(set_board_fen(c.line.c_str(), console_reporter())) << c.line;
        Move move{};
        ASSERT_TRUE(parse_move(c.move, move)) << c.line << " " << c.move;
        EXPECT_EQ(check_epd_solution(c.line.c_str(), move), c.expected) << c.line << " " << c.move;
    }
    // The empty move (no move found) solves no line, not even one that only names moves to avoid.
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
    std::string line = q + "am dxe5;";
    ASSERT_TRUE(set_board_fen(line.c_str(), console_reporter()));
    EXPECT_EQ(check_epd_solution(line.c_str(), Move{}), 0);
}

// ---------------------------------------------------------------------------
// Through the built vekna
// ---------------------------------------------------------------------------

std::string data_file(const char* name) { return std::string(VEKNA_TEST_DATA) + "/epd/" + name; }

// SECONDS_A_POSITION: the suite's time per position, only a bound: the depth limit decides.
constexpr const char* SECONDS_A_POSITION = "60";

// run_suite: the output of "test" on a file at the console, with a depth limit so that the
// positions take no time.
std::string run_suite(const std::string& file, int depth, int* status = nullptr) {
    return e2e::run("d\nsd " + std::to_string(depth) + "\ntest\n" + file + "\n" + SECONDS_A_POSITION + "\nquit\n", status);
}

// not_solved: the names in the closing list of unsolved positions.
std::vector<std::string> not_solved(const std::string& out) {
    std::vector<std::string> names;
    size_t at = out.find("\nNot solved:\n");
    if (at == std::string::npos) return names;
    std::istringstream rest(out.substr(at + 13));
    for (std::string row; std::getline(rest, row) && row.rfind("  ", 0) == 0;)
        names.push_back(row.substr(2, row.find(": played") - 2));
    return names;
}

TEST(Epd, PublishedFormsAreReadAndBadLinesLeftOut) {
    // 1. What the fixture asks: ids that must be solved or not, and lines that must be left out.
    std::ifstream in(data_file("forms.epd"), std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<std::string> solved, unsolved;
    std::vector<int> skipped;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        size_t id = line.find("id \"");
        std::string name = id == std::string::npos ? "" : line.substr(id + 4, line.find('"', id + 4) - id - 4);
        if (line[0] == '#')
            continue;
        if (contains(line, "skipped"))
            skipped.push_back(number);
        else if (name.rfind("solved", 0) == 0)
            solved.push_back(name);
        else if (name.rfind("unsolved", 0) == 0)
            unsolved.push_back(name);
    }
    ASSERT_GE(solved.size(), 9u);
    ASSERT_GE(unsolved.size(), 4u);
    ASSERT_GE(skipped.size(), 6u);
    // 2. The run.
    int status = -1;
    std::string out = run_suite(data_file("forms.epd"), 4, &status);
    EXPECT_EQ(status, 0);
    int positions = static_cast<int>(solved.size() + unsolved.size());
    EXPECT_TRUE(contains(out, "Solved: " + std::to_string(solved.size()) + "/" + std::to_string(positions) + "\n"))
        << out;
    EXPECT_TRUE(contains(out, ": " + std::to_string(solved.size()) + " of " + std::to_string(positions) +
                                  " positions solved"));
    EXPECT_EQ(not_solved(out), unsolved) << out;
    for (int n : skipped) EXPECT_TRUE(contains(out, "Line " + std::to_string(n) + " is left out: ")) << n;
    EXPECT_TRUE(contains(out, std::to_string(skipped.size()) + " lines left out.\n"));
    EXPECT_TRUE(contains(out, "\"Zz9\" is no legal move in this position; it is left out.\n"));
    // 3. A position without "bm" or "am" says so, then counts as not solved.
    EXPECT_TRUE(contains(out, "No best-move or avoid-move found!\nSolution not found.\nSolved: "));
}

TEST(Epd, TheForcedWinsOfNormalChessAreReadWhole) {
    std::ifstream in(data_file("forced-wins.epd"));
    int lines = 0, mates_in_one = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        lines++;
        mates_in_one += contains(line, "; dm 1;");
    }
    ASSERT_EQ(lines, 36);
    // Every line is read; every mate in one is found within three plies.
    std::string out = run_suite(data_file("forced-wins.epd"), 3);
    EXPECT_TRUE(contains(out, "of 36 positions solved")) << out;
    EXPECT_FALSE(contains(out, "left out"));
    for (const std::string& name : not_solved(out)) {
        int number = std::stoi(name.substr(name.size() - 2));
        EXPECT_GT(number, mates_in_one) << name << " is a mate in one";
    }
}

// write_file: a file in a fresh folder with the given bytes; returns its path.
std::string write_file(const std::string& name, const std::string& bytes) {
    std::string path = e2e::make_work_dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Epd, PromptsTimesAndFilesThatDoNotServe) {
    // A missing file or a time that is no number of seconds is reported and the prompt returns.
    std::string out = e2e::run("d\ntest\n/nonexistent/suite.epd\n1\nping 1\ntest\nx.epd\n0\nping 2\nquit\n");
    EXPECT_TRUE(contains(out, "\nName of EPD testsuite:\nTime per move (s):\n"
                              "Cannot open the EPD file \"/nonexistent/suite.epd\".\nVekna:pong 1\n"))
        << out;
    EXPECT_TRUE(contains(out, "from 1 to 1000000.\nVekna:pong 2\n")) << out;
    // An empty file prints only a line end.
    out = e2e::run("d\ntest\n" + write_file("empty.epd", "") + "\n1\nquit\n");
    EXPECT_TRUE(contains(out, "Time per move (s):\n\nVekna:")) << out;
    // The end of input at either prompt ends the program cleanly.
    int status = -1;
    e2e::run("test\n", &status);
    EXPECT_EQ(status, 0);
    e2e::run("test\nsuite.epd\n", &status);
    EXPECT_EQ(status, 0);
}

TEST(Epd, LongLinesAndLineEnds) {
    // A line just within 2000 characters is read; one beyond is left out whole, and the line after
    // it keeps its own number. Lone CR line ends count as line ends.
    std::string position = std::string(QUEEN_TAKEN) + "bm dxe5; ";
    std::string within = position + "c0 \"" + std::string(2000 - position.size() - 6, 'x') + "\";";
    std::string beyond = position + "c0 \"" + std::string(2100, 'y') + "\";";
    ASSERT_LE(within.size(), 2000u);
    std::string file = write_file("long.epd", within + "\n" + beyond + "\n" + position + "id \"third\";\r" + position +
                                                  "id \"fourth\";");
    std::string out = run_suite(file, 2);
    EXPECT_TRUE(contains(out, "Line 2 is left out: it is longer than 2000 characters.\n")) << out;
    EXPECT_TRUE(contains(out, "Position 2 (line 3): third\n"));
    EXPECT_TRUE(contains(out, "Position 3 (line 4): fourth\n"));
    EXPECT_TRUE(contains(out, "3 of 3 positions solved"));
}

TEST(Epd, TheLastPositionStaysForTheUser) {
    // After the suite the board holds the last test position, Black to move, and the engine waits
    // for the user's move there (the diagram shows it from Black's side).
    std::string file = write_file("one.epd", "3r1n1r/4k3/5p2/p4P1p/2p2P1P/5q2/PR3B2/5K2 b - - bm Rd1#;\n");
    std::string out = e2e::run("sd 3\ntest\n" + file + "\n" + SECONDS_A_POSITION + "\nping 1\nquit\n");
    size_t solved = out.find("Solved: 1/1"), pong = out.find("pong 1");
    ASSERT_NE(solved, std::string::npos) << out;
    ASSERT_NE(pong, std::string::npos);
    std::string after = out.substr(solved, pong - solved);
    EXPECT_EQ(after.find("Time for move"), std::string::npos) << after;
    EXPECT_TRUE(contains(after, "8 | *R |    | *N |    | *R |    |    |    |")) << after;
}

TEST(Epd, SpeedFiguresAndTheSpeedPosition) {
    int status = -1;
    std::string out = e2e::run("speed\nquit\n", &status, 600);
    EXPECT_EQ(status, 0);
    for (const char* label : {"Movegen speed: ", "Make+unmake speed: ", "Movecycle speed: ", "Eval speed: "}) {
        size_t at = out.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_GT(std::stol(out.substr(at + std::strlen(label))), 0) << label;
    }
    // The board then holds the speed position, White to move.
    size_t last = out.rfind("8 | ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(out.substr(last, 43), "8 | *R |    |    |    | *K | *B |    | *R |");
    EXPECT_TRUE(contains(out.substr(last), "5 |    |    | *P |  P | *P |    |    | *Q |"));
}

}  // namespace
