// The command loop as a person or an interface sees it: matching, bad lines, set-up, protocol words.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// xboard: the output of a protocol session after the feature lines.
std::string xboard(const std::string& lines) { return e2e::run("xboard\nprotover 2\n" + lines); }

TEST(Front, EndOfInputShutsDownCleanly) {
    int status = -1;
    std::string out = e2e::run("", &status, 20);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(contains(out, "Vekna 11.2SE QZ"));
    out = e2e::run("xboard\nnew\n", &status, 20);  // no "quit": the interface went away
    EXPECT_EQ(status, 0);
}

TEST(Front, ExactAndPrefixMatching) {
    struct Case {
        const char* line;
        const char* expected;  // a piece of the answer, or "" for no answer at all
    };
    const Case cases[] = {
        {"quitx", "Error (unknown command): quitx"},  // exact words must be the whole line
        {"helpme", "Error (unknown command): helpme"},
        {"timex 500", ""},                       // any line starting "time" sets the clock
        {"sd 7", "New max depth set to: 7"},
        {"SD 9", "New max depth set to: 9"},     // commands fold to lower case
        {"sd", "the depth limit stays 9."},      // a missing number is refused, the old value kept
        {"sd x", "the depth limit stays 9."},
        {".", ""},
        {"PING 12", "pong 12"},
        {"ping", "pong 0"},
        {"frobnicate", "Error (unknown command): frobnicate"},
        // A word shaped like a move is an illegal move; any other word is unknown, as typed.
        {"Xyzzy", "Error (unknown command): Xyzzy"},
        {"e9", "Error (unknown command): e9"},
        {"dxe5", "Illegal move: dxe5"},
        {"e2e5", "Illegal move: e2e5"},
        {"Qd3", "Illegal move: Qd3"},
        {"O-O", "Illegal move: O-O"},
        {"P@e4", "Illegal move: P@e4"},
    };
    std::string input;
    for (const Case& c : cases) input += std::string(c.line) + "\nping 99\n";
    std::string out = e2e::run("d\n" + input + "quit\n");
    // Each answer must come between the previous pong and the next one.
    size_t at = out.find("Vekna 11.2SE QZ");
    for (const Case& c : cases) {
        size_t pong = out.find("pong 99", at);
        ASSERT_NE(pong, std::string::npos) << c.line;
        std::string answer = out.substr(at, pong - at);
        if (c.expected[0])
            EXPECT_TRUE(contains(answer, c.expected)) << c.line << " -> " << answer;
        else
            EXPECT_EQ(answer.find_first_not_of("Vekna:\n"), std::string::npos) << c.line << " -> " << answer;
        at = pong + 7;
    }
}

TEST(Front, HelpIsExactAndTurnsTheDiagramOff) {
    std::string out = e2e::run("HELP\nquit\n");
    EXPECT_TRUE(contains(out, "\n-------------------------------------------------\n\ndiagram/d:       toggle diagram display\n"));
    EXPECT_TRUE(contains(out, "auto:            computer plays both sides\n\n-------------------------------------------------\n\n"));
    // The lines say what the commands do.
    for (const char* line : {"st <x>:          limit thinking to x seconds a move\n",
                             "prove:           try to prove or disprove the current pos\n",
                             "post/nopost:     thinking output on and off\n",
                             "remove:          take back your last move and the engine's reply\n"})
        EXPECT_TRUE(contains(out, line)) << line;
    // Every word of the command table is listed, at the start of a line or after a separator.
    for (const char* word : {"diagram", "d", "exit", "quit", "go", "new", "level", "nodes", "nps", "perft", "post",
                             "nopost", "xboard", "test", "speed", "warranty", "distribution", "prove", "sd", "st",
                             "setboard", "undo", "remove", "force", "auto", "white", "black", "variant", "holding",
                             "eval", "book", "result", "buildegtb", "lookup", "edit", "analyze", "reset", "hard",
                             "easy", "rating", "ping", "fritz", "help", "protover", "accepted", "rejected", "time",
                             "otim", "random", "?", "playother", "partner", "$partner", "ptell"}) {
        bool listed = false;
        for (const std::string& line : e2e::lines_of(out))
            for (size_t at = line.find(word); at != std::string::npos && !listed; at = line.find(word, at + 1)) {
                size_t end = at + std::strlen(word);
                bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == '/';
                bool ends = end < line.size() && std::strchr(":/ ,", line[end]);
                listed = starts && ends && (at == 0 || line.compare(0, 16, "Interface words:") == 0 ||
                                            line.compare(0, 17, "                 ") == 0 || line[at - 1] == '/');
            }
        EXPECT_TRUE(listed) << word;
    }
    EXPECT_FALSE(contains(out, "centiseconds"));
    EXPECT_FALSE(contains(out, "proof:"));
    // After help the prompt comes without a diagram.
    size_t help_end = out.rfind("-------------------------------------------------");
    EXPECT_FALSE(contains(out.substr(help_end), "+----+"));
    EXPECT_TRUE(contains(e2e::run("warranty\nquit\n"), "WITHOUT WARRANTY"));
    EXPECT_TRUE(contains(e2e::run("distribution\nquit\n"), "Permission is hereby granted"));
}

TEST(Front, LongLinesAreCutAndEmptyLinesDoNothing) {
    std::string long_line = "ping 5" + std::string(300, ' ') + "tail";
    std::string out = xboard(long_line + "\n\n\n\nping 6\nquit\n");
    EXPECT_TRUE(contains(out, "pong 5\npong 6\n"));
    EXPECT_FALSE(contains(out, "tail"));
}

TEST(Front, UnknownWordsAreSilentInXboardMode) {
    std::string out = xboard("computer\nfrobnicate\nping 1\nquit\n");
    EXPECT_TRUE(contains(out, "feature colors=1 ics=0 name=0 pause=0 done=1\npong 1\n"));
}

TEST(Front, FeatureAnnouncement) {
    std::string out = e2e::run("xboard\nprotover 2\nquit\n");
    EXPECT_TRUE(contains(out,
                         "\ntellics set f5 1=1\n"
                         "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n"
                         "feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n"
                         "feature myname=\"Vekna 11.2SE QZ\"\n"
                         "feature variants=\"normal,bughouse,crazyhouse,suicide,giveaway,losers\"\n"
                         "feature smp=1\n"
                         "feature colors=1 ics=0 name=0 pause=0 done=1\n"));
    EXPECT_TRUE(contains(xboard("new\nquit\n"), "tellics set 1 Vekna 11.2SE QZ (2001-12-28/110)\n"));
}

TEST(Front, MalformedFenIsRefusedAndTheBoardStays) {
    std::string out = e2e::run("setboard 99/8 w - - 0 1\nsetboard ppppppppp/8/8/8/8/8/8/8 w - -\nquit\n");
    EXPECT_TRUE(contains(out, "Illegal position: the placement is not eight rows of eight squares"));
    // The diagram after the refusals still shows the start position.
    size_t last = out.rfind("8 | ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(out.substr(last, 43), "8 | *R | *N | *B | *Q | *K | *B | *N | *R |");
    out = xboard("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1\nping 1\nquit\n");
    EXPECT_TRUE(contains(out, "tellusererror Illegal position\npong 1\n"));
}

// setboard says at the console why it refuses a position that no game can reach, and the board
// stays; an interface gets the protocol's one refusal line.
TEST(Front, SetboardSaysWhyItRefuses) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2P w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "the side not to move is in check"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "the side to move must be w or b"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1",
         "no pawn has just passed over the en-passant square"},
        {"4kk2/8/8/8/8/8/8/4K3 w - - 0 1", "each side needs exactly one king"},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("force\nsetboard ") + c.fen + "\nperft 1\nquit\n");
        EXPECT_TRUE(contains(out, std::string("Illegal position: ") + c.reason + "\n")) << c.fen;
        EXPECT_TRUE(contains(out, "Raw nodes for depth 1: 20\n")) << c.fen;  // the start position stays
        out = xboard(std::string("setboard ") + c.fen + "\nping 1\nquit\n");
        EXPECT_TRUE(contains(out, "tellusererror Illegal position\npong 1\n")) << c.fen;
    }
    // Hands after the placement are taken as before.
    std::string out = e2e::run("variant crazyhouse\nforce\nsetboard 4k3/8/8/8/8/8/8/4K3[Q] w - - 0 1\nperft 1\nquit\n");
    EXPECT_TRUE(contains(out, "Raw nodes for depth 1: 67\n"));  // five king moves and 62 drops
}

TEST(Front, SetboardKeepsCaseAndEditModeBuildsAPosition) {
    // A FEN is read with its case: this one has White's queen on d4 and Black's king on h8.
    std::string out = e2e::run("force\nsetboard 7k/8/8/8/3Q4/8/8/4K3 b - - 0 1\nquit\n");
    size_t last = out.rfind("4 | ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(out.substr(last, 43), "4 |    |    |    |  Q |    |    |    |    |");
    // Edit mode: clear, white king e1 and rook a1, black king e8, then leave.
    out = e2e::run("edit\n#\nke1\nra1\nc\nke8\nxa1\nra8\n.\nquit\n");
    last = out.rfind("8 | ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(out.substr(last, 43), "8 | *R |    |    |    | *K |    |    |    |");
    last = out.rfind("1 | ");
    EXPECT_EQ(out.substr(last, 43), "1 |    |    |    |    |  K |    |    |    |");
}

TEST(Front, EditModeIgnoresSquaresOffTheBoard) {
    int status = -1;
    std::string out = e2e::run("edit\nkz9\nqa0\npi4\n.\nquit\n", &status);
    EXPECT_EQ(status, 0);
}

TEST(Front, AutoModeNeverSpinsWithoutInput) {
    // A finished game or force mode leaves auto mode instead of re-running it forever.
    int status = -1;
    std::string out = e2e::run("d\nsetboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\nauto\nsd 1\nnew\nforce\nauto\nping 1\nquit\n",
                               &status, 30);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(contains(out, "pong 1"));
}

TEST(Front, UndoAndRemoveWithNothingPlayed) {
    std::string out = xboard("undo\nremove\nping 3\nquit\n");
    EXPECT_TRUE(contains(out, "Move number : 0\npong 3\n"));
}

// Take-backs at the console name the moves they took back and where the game now stands; with
// nothing to take back they say so.
TEST(Front, TakeBacksAtTheConsole) {
    struct Case {
        const char* lines;
        const char* expected;
    };
    const Case cases[] = {
        {"undo\n", "Nothing to take back.\n"},
        {"remove\n", "Nothing to take back: remove takes back two half-moves, none was played.\n"},
        {"e4\nremove\n", "Nothing to take back: remove takes back two half-moves, only one was played.\n"},
        {"e4\ne5\nundo\n", "Took back 1... e5\nMove number : 1, Black to move\n"},
        {"e4\ne5\nNf3\nundo\n", "Took back 2. nf3\nMove number : 2, White to move\n"},
        {"e4\ne5\nremove\n", "Took back 1. e4 e5\nMove number : 1, White to move\n"},
        {"e4\ne5\nNf3\nremove\n", "Took back 1... e5 2. nf3\nMove number : 1, Black to move\n"},
        {"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\nKd7\nKd2\nundo\nundo\n",
         "Took back 2. kd2\nMove number : 2, White to move\nVekna:Took back 1... kd7\nMove number : 1, Black to move\n"},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("d\nforce\n") + c.lines + "quit\n");
        EXPECT_TRUE(contains(out, c.expected)) << c.lines << out;
    }
}

// Where capturing is compulsory, a refused move that takes nothing says why; other refusals and
// the other variants keep the plain answer.
TEST(Front, CompulsoryCaptureIsExplained) {
    struct Case {
        const char* variant;
        const char* lines;
        const char* expected;
    };
    const char* note = "Illegal move: e5 (a capture is compulsory)\n";
    const Case cases[] = {
        {"suicide", "e4\nd5\ne5\n", note},
        {"giveaway", "e4\nd5\ne5\n", note},
        {"losers", "e4\nd5\ne5\n", note},
        {"suicide", "e4\nd5\nexd6\n", "Illegal move: exd6\n"},   // a capture, though not a legal one
        {"suicide", "e5\n", "Illegal move: e5\n"},                 // no capture to make
        {"normal", "e4\nd5\ne2e4\n", "Illegal move: e2e4\n"},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("d\nforce\nvariant ") + c.variant + "\n" + c.lines + "quit\n");
        EXPECT_TRUE(contains(out, c.expected)) << c.variant << ": " << c.lines << out;
    }
}

// In crazyhouse and bughouse the diagram shows both hands, and "holding" alone prints them.
TEST(Front, HandsAtTheConsole) {
    struct Case {
        const char* lines;
        const char* hands;  // the last hands line, "" for none
    };
    const Case cases[] = {
        {"variant crazyhouse\n", "White's hand: []  Black's hand: []"},
        {"variant crazyhouse\nsetboard 4k3/8/8/8/8/8/8/4K3[PNPq] w - - 0 1\n", "White's hand: [NPP]  Black's hand: [Q]"},
        {"variant bughouse\nholding [RB] [pp]\n", "White's hand: [RB]  Black's hand: [PP]"},
        {"variant crazyhouse\nforce\ne4\nd5\nexd5\n", "White's hand: [P]  Black's hand: []"},
        {"variant normal\n", ""},
        {"variant suicide\n", ""},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string(c.lines) + "quit\n");
        size_t at = out.rfind("White's hand: ");
        std::string last = at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
        EXPECT_EQ(last, c.hands) << c.lines;
        // After the files line of the last diagram, the hands come next.
        if (c.hands[0]) {
            EXPECT_TRUE(contains(out, std::string("h\n\n") + c.hands + "\nVekna:")) << c.lines;
        }
    }
    std::string out = e2e::run("d\nvariant crazyhouse\nholding [QQ] [n]\nholding\nping 1\nquit\n");
    EXPECT_TRUE(contains(out, "White's hand: [QQ]  Black's hand: [N]\nVekna:pong 1\n")) << out;
}

// Under an interface, one warning at most, and only for a feature the engine needs.
TEST(Front, RejectedFeaturesWarnOnceWhenNeeded) {
    struct Case {
        const char* lines;
        int warnings;
    };
    const Case cases[] = {
        {"accepted ping\naccepted setboard\naccepted time\n", 0},
        // What an interface that knows none of the optional words answers: features announced as 0
        // and conveniences.
        {"rejected playother\nrejected san\nrejected usermove\nrejected draw\nrejected sigint\nrejected sigterm\n"
         "rejected ics\nrejected name\nrejected pause\nrejected analyze\nrejected colors\nrejected reuse\n", 0},
        {"rejected time\n", 1},
        {"rejected setboard\nrejected time\nrejected ics\nrejected setboard\n", 1},
        {"rejected timex\n", 0},
    };
    for (const Case& c : cases) {
        std::string out = xboard(std::string(c.lines) + "ping 1\nquit\n");
        int warnings = 0;
        for (size_t at = out.find("expect trouble"); at != std::string::npos; at = out.find("expect trouble", at + 1)) warnings++;
        EXPECT_EQ(warnings, c.warnings) << c.lines;
    }
}

// last_diagram_row: the last diagram's row of the given rank, as printed.
std::string last_diagram_row(const std::string& out, char rank) {
    size_t at = out.rfind(std::string(1, rank) + " | ");
    return at == std::string::npos ? "" : out.substr(at, 43);
}

TEST(Front, SanMovesAtThePrompt) {
    // SAN of both cases, check and annotation marks, disambiguation, castling with zeros, and
    // coordinates between them; "Nd2" fits two knights and is refused.
    std::string out = e2e::run("force\ne4\ne5\nNf3\nnc6\nBb5!\na6?!\nBxc6\ndxc6\nd3\nNf6\nNd2\nNbd2\nBd6\n0-0\n"
                               "quit\n");
    EXPECT_TRUE(contains(out, "Illegal move: Nd2\n"));
    EXPECT_EQ(out.find("Illegal move", out.find("Illegal move: Nd2") + 1), std::string::npos) << out;
    EXPECT_EQ(last_diagram_row(out, '1'), "1 |  R |    |  B |  Q |    |  R |  K |    |");
    EXPECT_EQ(last_diagram_row(out, '2'), "2 |  P |  P |  P |  N |    |  P |  P |  P |");
    EXPECT_EQ(last_diagram_row(out, '6'), "6 | *P |    | *P | *B |    | *N |    |    |");
    // Crazyhouse drops with a check mark, and a promotion with capture and check.
    out = e2e::run("force\nvariant crazyhouse\nsetboard 3rk3/4P3/8/8/8/8/8/4K3[N] w - - 0 1\nN@c7+\nKf7\nexd8=Q\nquit\n");
    EXPECT_FALSE(contains(out, "Illegal move")) << out;
    EXPECT_EQ(last_diagram_row(out, '8'), "8 |    |    |    |  Q |    |    |    |    |");
    EXPECT_EQ(last_diagram_row(out, '7'), "7 |    |    |  N |    |    | *K |    |    |");
}

TEST(Front, CommandWordsAndMovesNeverTakeEachOthersPlace) {
    struct Case {
        const char* line;
        int played;            // half-moves the line played
        const char* expected;  // a piece of the answer, or "" for none
    };
    // Each line at the start position, in xboard mode: the commands whose words begin with a file
    // or piece letter stay commands, and the moves that begin with the same letters stay moves.
    const Case cases[] = {
        {"d", 0, ""},           {"d4", 1, ""},          {"dxe5", 0, "Illegal move: dxe5"},
        {"diagram", 0, ""},     {"b", 0, ""},           {"b3", 1, ""},
        {"black", 0, ""},       {"bk", 0, ""},
        {"easy", 0, ""},        {"eval", 0, "Eval: "},  {"e", 0, ""},
        {"e3", 1, ""},          {"e2e4", 1, ""},        {"E2E4", 1, ""},
        {"hard", 0, ""},        {"help", 0, "auto:"},   {"hint", 0, ""},
        {"h4", 1, ""},          {"a3", 1, ""},          {"accepted san", 0, ""},
        {"a", 0, ""},           {"nodes", 0, "Number of nodes"}, {"nps", 0, "NPS"},
        {"nopost", 0, ""},      {"nf3", 1, ""},         {"Nf3", 1, ""},
        {"Na3", 1, ""},         {"post", 0, ""},        {"ping 5", 0, "pong 5"},
        {"perft 1", 0, "Raw nodes for depth 1: 20"},     {"P@e4", 0, "Illegal move: P@e4"},
        {"random", 0, ""},      {"rating 2100 2000", 0, ""}, {"result 1-0", 0, ""},
        {"rejected usermove", 0, ""},             {"rejected time", 0, "Interface does not support"},
        {"Rb1", 0, "Illegal move: Rb1"},
        {"quitx", 0, ""},       {"Qd3", 0, "Illegal move: Qd3"},  {"fritz", 0, ""},
        {"f3", 1, ""},          {"g4", 1, ""},
        {"O-O", 0, "Illegal move: O-O"}, {"otim 100", 0, ""},  {"Kf3", 0, "Illegal move: Kf3"},
    };
    std::string input;
    for (const Case& c : cases) input += std::string("new\nforce\nping 98\n") + c.line + "\nping 99\nundo\n";
    std::string out = xboard(input + "quit\n");
    size_t at = 0;
    for (const Case& c : cases) {
        size_t begin = out.find("pong 98\n", at), pong = out.find("pong 99\n", begin);
        ASSERT_NE(pong, std::string::npos) << c.line;
        std::string answer = out.substr(begin + 8, pong - begin - 8);
        if (c.expected[0])
            EXPECT_TRUE(contains(answer, c.expected)) << c.line << " -> " << answer;
        else
            EXPECT_EQ(answer, "") << c.line;
        std::string count = "Move number : " + std::to_string(c.played) + "\n";
        EXPECT_EQ(out.compare(pong + 8, count.size(), count), 0) << c.line << " -> " << out.substr(pong, 40);
        at = pong;
    }
}

// ---------------------------------------------------------------------------
// What a game shows: thinking lines, speed, limits and the end of a game
// ---------------------------------------------------------------------------

// session: the engine's output up to the statistics of its first move (or the result line, when
// `until` says so), the input kept open so that the search runs its course.
std::string session(const std::string& lines, const std::string& until = "HoldHash : ") {
    e2e::Engine engine;
    engine.send(lines);
    engine.wait_for(until, 60);
    size_t end = engine.consumed;
    engine.send("quit");
    engine.finish(20);
    return engine.output.substr(0, end);
}

// thinking_lines: the lines that start like a thinking line (depth, score, time, nodes, two blanks);
// the score is a number, or at the console a mate distance ("#3", "-#3").
std::vector<std::string> thinking_lines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : e2e::lines_of(out)) {
        int depth = 0, end = 0;
        long time = 0, nodes = 0;
        char score[16];
        if (std::sscanf(line.c_str(), "%d %15s %ld %ld%n", &depth, score, &time, &nodes, &end) != 4 ||
            line.compare(static_cast<size_t>(end), 2, "  ") != 0)
            continue;
        const char* digits = score + (score[0] == '-') + (score[score[0] == '-'] == '#');
        if (*digits && std::strspn(digits, "0123456789") == std::strlen(digits)) found.push_back(line);
    }
    return found;
}

// Thinking lines follow "post" and "nopost" at the console as under an interface; the console
// starts with them on, an interface with them off. Each iteration has one full line; the others
// name one move, marked "!" (a new best), "!!" (fail high) or "??" (fail low).
TEST(Front, ThinkingFollowsPostAndNopost) {
    struct Row {
        const char* lines;
        bool shown;
    } rows[] = {
        {"d\n", true},
        {"d\nnopost\n", false},
        {"d\nnopost\npost\n", true},
        {"xboard\nprotover 2\neasy\n", false},
        {"xboard\nprotover 2\neasy\npost\n", true},
        {"xboard\nprotover 2\neasy\npost\nnopost\n", false},
    };
    for (const Row& row : rows) {
        std::string out = session(std::string(row.lines) + "sd 5\ngo\n");
        ASSERT_TRUE(contains(out, "HoldHash : ")) << row.lines;
        std::vector<std::string> lines = thinking_lines(out);
        EXPECT_EQ(!lines.empty(), row.shown) << row.lines;
        std::map<int, int> full;
        for (const std::string& line : lines) {
            bool marked = line.back() == '!' || (line.size() > 2 && line.compare(line.size() - 2, 2, "??") == 0);
            if (!marked) full[std::stoi(line)]++;
        }
        for (auto [depth, count] : full) EXPECT_EQ(count, 1) << row.lines << "depth " << depth;
        if (row.shown) {
            EXPECT_FALSE(full.empty()) << row.lines;
        }
    }
}

// Mates in the thinking lines: an interface reads 100000 + N as mate in N moves and -100000 - N
// as mated in N; the console shows "#N" and "-#N". A bound of a lost search at the table's
// "mate at an unknown distance" gives no distance: at the console it stays a plain number.
TEST(Front, MateScoresInThinkingLines) {
    struct Row {
        const char* mode;
        const char* fen;
        const char* score;  // the score column of the last line
    } rows[] = {
        {"xboard\nprotover 2\neasy\npost\n", "6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1", "100001"},
        {"xboard\nprotover 2\neasy\npost\n", "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "100002"},
        {"xboard\nprotover 2\neasy\npost\n", "k7/2K4p/8/8/8/8/8/3R4 b - - 0 1", "-100001"},
        {"d\n", "6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1", "#1"},
        {"d\n", "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "#2"},
        {"d\n", "k7/2K4p/8/8/8/8/8/3R4 b - - 0 1", "-#1"},
    };
    for (const Row& row : rows) {
        std::string out = session(std::string(row.mode) + "force\nsetboard " + row.fen + "\nsd 6\ngo\n");
        std::vector<std::string> lines = thinking_lines(out);
        ASSERT_FALSE(lines.empty()) << row.fen;
        std::istringstream last(lines.back());
        std::string depth, score;
        last >> depth >> score;
        EXPECT_EQ(score, row.score) << row.mode << row.fen << ": " << lines.back();
    }
    // Suicide: the proof search refutes the first choice, whose fail-low line is such a bound.
    std::string out = session("d\nvariant suicide\nforce\nsetboard 8/8/8/3p4/8/8/8/R1N5 w - - 0 1\nsd 8\ngo\n");
    bool bound_seen = false;
    for (const std::string& line : thinking_lines(out)) {
        std::istringstream fields(line);
        std::string depth, score;
        fields >> depth >> score;
        if (line.compare(line.size() - 2, 2, "??") != 0) continue;
        EXPECT_EQ(score.find('#'), std::string::npos) << line;
        bound_seen |= score == "-999500";
    }
    EXPECT_TRUE(bound_seen) << out;
}

// "nps" repeats the figure of the statistics block of the same search.
TEST(Front, NpsRepeatsTheStatistics) {
    e2e::Engine engine;
    engine.send("d\nsd 5\ngo");
    ASSERT_TRUE(engine.wait_for("\nNPS: ", 60));
    size_t begin = engine.consumed - 5;
    ASSERT_TRUE(engine.wait_for("\n", 5));
    std::string block_line = engine.output.substr(begin, engine.consumed - begin);
    ASSERT_TRUE(engine.wait_for("HoldHash : ", 10));
    engine.send("nps\nping 1");
    ASSERT_TRUE(engine.wait_for("pong 1", 10));
    EXPECT_TRUE(contains(engine.output.substr(engine.consumed - 40), block_line)) << block_line;
    EXPECT_EQ(engine.finish(), 0);
}

// A depth limit below one ply is one ply: the engine still moves.
TEST(Front, DepthLimitBelowOneIsOne) {
    for (const char* limit : {"sd 0", "sd -3"}) {
        std::string out = session(std::string("xboard\nprotover 2\neasy\n") + limit + "\ngo\n", "\nmove ");
        EXPECT_TRUE(contains(out, "New max depth set to: 1\n")) << limit;
        EXPECT_TRUE(contains(out, "\nmove ")) << limit;
    }
}

// Values that cannot be used are refused with a message, and the old setting stays: the depth
// limit of the search that follows, its time per move, and the clock it budgets from.
TEST(Front, UnusableLimitsAreRefusedAndTheOldOnesKept) {
    struct Case {
        const char* before;  // the setting in force
        const char* line;
        const char* answer;  // at the console
        const char* kept;    // what the search that follows shows of the old setting
    };
    const Case cases[] = {
        {"sd 3", "sd abc", "Not understood: \"sd abc\"; the depth limit stays 3.", "\n 3 "},
        {"sd 3", "sd 4x", "Not understood: \"sd 4x\"; the depth limit stays 3.", "\n 3 "},
        {"sd 3\nst 1", "st abc", "Not understood: \"st abc\"; the time per move stays 1 s (0 is none).",
         "Time for move : 100\n"},
        {"sd 3\nst 1", "st 1.5", "Not understood: \"st 1.5\"; the time per move stays 1 s (0 is none).",
         "Time for move : 100\n"},
        {"sd 3\nlevel 0 1 0", "level x y z",
         "Not understood: \"level x y z\"; the time control stays as it was (level MOVES MINUTES[:SECONDS] "
         "INCREMENT).",
         ""},
        {"sd 3\nlevel 0 1 0", "level 40 5", "Not understood: \"level 40 5\"; the time control stays", ""},
        {"sd 3\nlevel 0 1 0", "level 0 2:xx 12", "Not understood: \"level 0 2:xx 12\"; the time control stays", ""},
        {"sd 3\nlevel 0 1 0", "level 0 1 0 x", "Not understood: \"level 0 1 0 x\"; the time control stays", ""},
    };
    for (const Case& c : cases) {
        std::string setting = std::string("d\n") + c.before + "\n";
        std::string out = session(setting + c.line + "\ngo\n");
        EXPECT_TRUE(contains(out, c.answer)) << c.line << " -> " << out;
        EXPECT_FALSE(contains(out, "New max depth set to: 40")) << c.line;
        if (c.kept[0]) {
            EXPECT_TRUE(contains(out, c.kept)) << c.line;
        }
        // The same search as without the refused line.
        std::string plain = session(setting + "go\n");
        auto budget = [](const std::string& text) { return text.substr(text.find("Time for move :"), 24); };
        EXPECT_EQ(budget(out), budget(plain)) << c.line;
    }
    // An interface gets the protocol's error form.
    std::string out = xboard("sd abc\nst abc\nlevel x y z\nping 1\nquit\n");
    EXPECT_TRUE(contains(out, "Error (bad value): sd abc\nError (bad value): st abc\nError (bad value): level x y z\npong 1\n"));
}

// "variant" without a known name names the variant played and lists the others, and changes nothing.
TEST(Front, VariantWithoutAKnownNameListsThem) {
    const std::string all = "the variants are normal, crazyhouse, bughouse, suicide, giveaway, losers.\n";
    struct Case {
        const char* lines;
        const char* answer;
    };
    const Case cases[] = {
        {"variant\n", "The variant is normal; "},
        {"variant chess960\n", "Unknown variant: chess960.\nThe variant is normal; "},
        {"variant giveaway\nvariant xyz\n", "Unknown variant: xyz.\nThe variant is giveaway; "},
        {"variant suicide\nvariant xyz\nvariant\n", "The variant is suicide; "},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("d\n") + c.lines + "quit\n");
        EXPECT_TRUE(contains(out, c.answer + all)) << c.lines << " -> " << out;
    }
    EXPECT_TRUE(contains(xboard("variant xyz\nping 1\nquit\n"), "Error (unknown variant): xyz\npong 1\n"));
}

// A new position is a new game: after a result, setboard and edit mode start one, and the engine
// plays in it.
TEST(Front, NewPositionAfterAFinishedGameIsANewGame) {
    const std::string finished = "d\nforce\nsetboard 7k/8/8/8/8/8/4r3/4K3 w - - 0 1\nsd 2\ngo\n";
    const char* set_ups[] = {
        "force\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nsd 4\n",
        "force\nedit\n#\nkg1\nra1\nc\nkg8\npf7\npg7\nph7\n.\nwhite\nsd 4\n",
    };
    for (const char* set_up : set_ups) {
        std::string out = e2e::run(finished + set_up + "go\nquit\n");
        EXPECT_TRUE(contains(out, "1/2-1/2 {Insufficient material}\n")) << set_up;  // the first game
        EXPECT_FALSE(contains(out, "The game is over")) << set_up;
        std::vector<std::string> moves = e2e::moves_of(out);
        ASSERT_EQ(moves.size(), 2u) << set_up;
        EXPECT_EQ(moves[1], "a1a8") << set_up;
        EXPECT_TRUE(contains(out, "1-0 {White Mates}\n")) << set_up;
    }
}

// After a result the console says why "go" and moves do nothing; "undo" takes the last move back
// and the game goes on (here the engine plays the same capture and claims again). An interface
// hears nothing of it.
TEST(Front, FinishedGameAtTheConsole) {
    const std::string game = "force\nsetboard 7k/8/8/8/8/8/4r3/4K3 w - - 0 1\nsd 2\ngo\n";
    const char* over = "The game is over; type new for a new game.\n";
    const char* claim = "1/2-1/2 {Insufficient material}\n";
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    };
    std::string out = e2e::run("d\n" + game + "go\nh8g8\nundo\nquit\n");
    EXPECT_EQ(count(out, over), 2);
    EXPECT_EQ(count(out, claim), 2);
    EXPECT_FALSE(contains(out, "Illegal move"));
    out = e2e::run("xboard\nprotover 2\n" + game + "go\nping 1\nquit\n");
    EXPECT_EQ(count(out, over), 0);
    EXPECT_EQ(count(out, claim), 1);
}

}  // namespace
