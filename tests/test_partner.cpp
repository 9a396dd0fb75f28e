// Bughouse partner talk: requests and their replies, the hand values they steer, the drop-threat
// warnings, and scripted partner dialogues through the built vekna as an interface relays them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "e2e.h"
#include "eval/eval.h"
#include "front/front.h"
#include "front/loop.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Positions of the dialogues. Black to move is mated by a dropped pawn, bishop, rook or queen on
// g7 or g8 whatever he plays (his king has no square: the bishop holds g8, the pawn g7), but
// White holds nothing, and on the board alone Black is safe.
constexpr const char* DROP_MATED = "7k/p6p/7P/8/8/1B6/8/4K3 b - - 0 1";
// The same with Black's a-pawn moved: White to move.
constexpr const char* DROP_MATES = "7k/7p/p6P/8/8/1B6/8/4K3 w - - 0 2";

// in_bughouse: the engine's state for a bughouse game at the console, engine playing Black.
void in_bughouse(const char* fen, const char* holding) {
    variant = BUGHOUSE;
    load_piece_values(BUGHOUSE);
    xboard_mode = 0;
    computer_side = 0;
    no_virtual_hand = 0;
    ASSERT_TRUE(set_board_fen(fen));
    apply_holding(holding);
    reset_hand_values();
}

void back_to_normal() {
    variant = NORMAL;
    load_piece_values(NORMAL);
    xboard_mode = 0;
    computer_side = 0;
    reset_hand_values();
    sit_mode = search_mode.fast = partner_dead = partner_piece_sit = 0;
}

// tell: the output of one partner tell.
std::string tell(const std::string& words) {
    std::string line = "ptell " + words;
    testing::internal::CaptureStdout();
    partner_tell(line.c_str());
    return testing::internal::GetCapturedStdout();
}

TEST(PartnerValues, RequestsSetTheEntriesOfTheRightColour) {
    struct Case {
        int engine_white;
        std::vector<const char*> tells;
        std::vector<std::pair<int, int>> entries;  // code, value afterwards
    };
    const Case cases[] = {
        {0, {"++n"}, {{B_KNIGHT, -1210}, {W_KNIGHT, 210}}},
        {1, {"+q"}, {{W_QUEEN, 600}, {B_QUEEN, -450}}},
        {1, {"+q", "+b"}, {{W_BISHOP, 380}, {W_QUEEN, 600}}},  // the queen starts from its default again
        {1, {"++q", "+b"}, {{W_BISHOP, 380}, {W_QUEEN, 600}}},
        {1, {"++n", "+b"}, {{W_KNIGHT, 1210}, {W_BISHOP, 380}}},  // entries not named keep their change
        {1, {"---p"}, {{B_PAWN, -50100}, {B_QUEEN, -50450}, {B_BISHOP, -50230}, {W_PAWN, 100}}},
        {0, {"+++d"}, {{B_PAWN, -50100}, {B_BISHOP, -50230}, {B_QUEEN, -50450}}},
        {0, {"-h"}, {{W_ROOK, 400}, {W_QUEEN, 600}, {B_ROOK, -250}}},
        {1, {"--r"}, {{B_ROOK, -1250}, {B_QUEEN, -1450}}},
        // Trading: added to the current entries; the r and d of "trades" then put the rook, queen,
        // pawn and bishop back to their defaults, so only the knight keeps its bonus.
        {1, {"+trades"}, {{W_PAWN, 100}, {W_KNIGHT, 260}, {W_BISHOP, 230}, {W_ROOK, 250}, {W_QUEEN, 450}}},
        {1, {"+", "+ ok"}, {{W_PAWN, 150}, {W_QUEEN, 650}}},
        {0, {"---trades"}, {{W_PAWN, 100}, {W_KNIGHT, 260}, {W_QUEEN, 450}, {B_PAWN, -100}}},
        {0, {"+trade", "+++n"}, {{B_PAWN, -100}, {B_KNIGHT, -50210}}},
        {0, {"+t", "+t"}, {{B_PAWN, -150}, {B_KNIGHT, -310}, {B_QUEEN, -650}}},
        // Reverting, and the engine's own replies echoed back, which do not revert.
        {1, {"+++q", "x"}, {{W_QUEEN, 450}}},
        {1, {"+++q", "never you mind"}, {{W_QUEEN, 450}}},
        {1, {"+++q", "q doesn't mate me anymore"}, {{W_QUEEN, 450}}},
        {1, {"+++q", "=)"}, {{W_QUEEN, 450}}},
        {1, {"+++q", "x (ptell me 'x' to play normal again)"}, {{W_QUEEN, 50450}}},
        {1, {"+++q", "ok, queen mates"}, {{W_QUEEN, 50450}}},
    };
    for (const Case& c : cases) {
        in_bughouse("4k3/8/8/8/8/8/8/4K3 w - - 0 1", "holding [] []");
        computer_side = c.engine_white;
        std::string said;
        for (const char* words : c.tells) said += tell(words);
        for (auto [code, value] : c.entries) EXPECT_EQ(hand_value[code], value) << c.tells.back() << " code " << code;
    }
    // However often trading is praised, no entry goes past what "mates" gives it.
    in_bughouse("4k3/8/8/8/8/8/8/4K3 w - - 0 1", "holding [] []");
    computer_side = 1;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3000; i++) partner_tell("ptell +");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hand_value[W_QUEEN], 450 + 50000);
    EXPECT_EQ(hand_value[W_PAWN], 100 + 50000);
    back_to_normal();
}

TEST(PartnerValues, HandSumsFollowTheNewValuesAndMakeUnmakeStayExact) {
    // Black to move holds a knight, White a knight and a queen; the engine plays Black.
    in_bughouse("4k3/8/8/8/8/8/8/4K3 b - - 0 1", "holding [NQ] [n]");
    tell("++n");
    EXPECT_EQ(black_hand_value, -1210);
    EXPECT_EQ(white_hand_value, 210 + 450);
    tell("-q");  // the opponent's queen: White's
    EXPECT_EQ(white_hand_value, 210 + 600);
    // Every move made and taken back leaves the sums as they were; a drop takes the new value out.
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, ALL_MOVES);
    bool dropped = false;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        if (list[i].from == 0 && list[i].promoted == B_KNIGHT) {
            EXPECT_EQ(black_hand_value, 0);
            dropped = true;
        }
        EXPECT_TRUE(board_is_ok());
        unmake_move(list, i);
        ASSERT_EQ(black_hand_value, -1210);
        ASSERT_EQ(white_hand_value, 810);
    }
    EXPECT_TRUE(dropped);
    // Pieces that "holding" only assumed for the opponent carry no value.
    xboard_mode = 1;
    apply_holding("holding [N] [n]");  // White is given the kinds he lacks: Q, R, B, P
    tell("-nq");
    EXPECT_EQ(white_hand_value, 360);
    tell("x");
    EXPECT_EQ(white_hand_value, 210);
    EXPECT_EQ(black_hand_value, -210);
    back_to_normal();
}

TEST(DropThreats, WarningsNameTheKindsThatWouldMate) {
    struct Step {
        const char* fen;
        const char* holding;
        int relayed;           // 1: in xboard mode, with the kinds assumed for the opponent
        const char* expected;  // the warnings, in order
    };
    const Step steps[] = {
        {DROP_MATES, "holding [] []", 0, "---p ---b ---r ---q "},
        {DROP_MATES, "holding [] []", 0, ""},  // told once
        // A pawn he really holds is no news: it stops counting, and a partner that reverts its
        // values on that news hears the others again.
        {DROP_MATES, "holding [P] []", 0, "p-anymore ---b ---r ---q "},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "holding [] []", 0,
         "b-anymore r-anymore q-anymore "},
        // Smothered: only a knight mates.
        {"6rk/6pp/8/8/8/8/8/4K3 w - - 0 1", "holding [] []", 0, "---n "},
        // Pieces assumed by "holding" are not really held.
        {DROP_MATES, "holding [] []", 1, "n-anymore ---p ---b ---r ---q "},
    };
    in_bughouse(DROP_MATES, "holding [] []");
    drop_threat_check(1);
    for (const Step& s : steps) {
        ASSERT_TRUE(set_board_fen(s.fen));
        xboard_mode = s.relayed;
        apply_holding(s.holding);
        uint32_t key = hold_hash;
        int white = white_hand_value, black = black_hand_value;
        testing::internal::CaptureStdout();
        drop_threat_check(0);
        std::string out = testing::internal::GetCapturedStdout();
        std::string got;
        for (const std::string& line : e2e::lines_of(out)) {
            if (line.rfind("tellics ptell ---", 0) == 0)
                got += line.substr(14) + " ";
            else if (line.size() > 15 && line.substr(15) == " doesn't mate me anymore")
                got += line.substr(14, 1) + "-anymore ";
            else
                got += "[" + line + "] ";
        }
        EXPECT_EQ(got, s.expected) << s.fen << " " << s.holding;
        EXPECT_EQ(hold_hash, key);
        EXPECT_EQ(white_hand_value, white);
        EXPECT_EQ(black_hand_value, black);
        EXPECT_TRUE(board_is_ok());
    }
    // The engine playing White sees the mirror threats.
    drop_threat_check(1);
    xboard_mode = 0;
    computer_side = 1;
    ASSERT_TRUE(set_board_fen("4k3/8/1b6/8/8/P6p/7P/7K b - - 0 1"));
    apply_holding("holding [] []");
    testing::internal::CaptureStdout();
    drop_threat_check(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tellics ptell ---p\ntellics ptell ---b\ntellics ptell ---r\ntellics ptell ---q\n");
    back_to_normal();
}

// Dialogues through the built vekna -------------------------------------------------------------

// bughouse: the start of a relayed bughouse game, the engine playing Black.
constexpr const char* BUGHOUSE_START = "xboard\nprotover 2\nnew\nvariant bughouse\n";

TEST(PartnerDialogue, EveryRequestGetsItsReply) {
    struct Case {
        std::string line;
        std::string reply;  // exactly what the engine writes
    };
    const std::string help =
        "tellics ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
        "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.\n";
    const std::string huh = "tellics ptell Sorry, but I don't understand that command.\n";
    const std::string revert = "tellics ptell Ok, reverting to STANDARD piece values!\n";
    const Case cases[] = {
        {"ptell help", help},
        {"PTELL Help me please", help},
        {"ptell sit", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
        {"ptell go", "tellics ptell Ok, I'm moving.\n"},
        {"ptell   Move now!", "tellics ptell Ok, I'm moving.\n"},
        {"ptell fast", "tellics ptell Ok, I'm going FAST!\n"},
        {"ptell time!", "tellics ptell Ok, I'm going FAST!\n"},
        {"ptell slow down", "tellics ptell Ok, moving normally.\n"},
        {"ptell abort", "tellics ptell Requesting abort...\ntellics abort\n"},
        {"ptell flag him", "tellics ptell Flagging...\ntellics flag\n"},
        {"ptell ++N", "tellics ptell Ok, Knight is VERY good (ptell me 'x' to play normal again)\n"},
        {"ptell +++q", "tellics ptell Ok, Queen mates\n"},
        {"ptell +rd", "tellics ptell Ok, Rook is good (ptell me 'x' to play normal again)\n"
                      "tellics ptell Ok, Diagonal is good (ptell me 'x' to play normal again)\n"},
        {"ptell ---p", "tellics ptell Ok, Pawn mates you (ptell me 'x' when it no longer mates you)\n"},
        {"ptell --hb", "tellics ptell Ok, Bishop is VERY bad (ptell me 'x' when it is no longer bad)\n"
                       "tellics ptell Ok, Heavy is VERY bad (ptell me 'x' when it is no longer bad)\n"},
        {"ptell -n", "tellics ptell Ok, Knight is bad (ptell me 'x' when it is no longer bad)\n"},
        {"ptell +trades", "tellics ptell Ok, trading is GOOD\n"
                          "tellics ptell Ok, Rook is...uh...what did you say?\n"
                          "tellics ptell Ok, Diagonal is...uh...what did you say?\n"},
        {"ptell ---trades", "tellics ptell Ok, trading is BAD\n"
                            "tellics ptell Ok, Rook is...uh...what did you say?\n"
                            "tellics ptell Ok, Diagonal is...uh...what did you say?\n"},
        {"ptell +", "tellics ptell Ok, trading is GOOD\n"},
        {"ptell x", revert},
        {"ptell never mind", revert},
        {"ptell n doesn't mate me anymore", revert},
        {"ptell = ", revert},
        {"ptell x (ptell me 'x' to play normal again)", huh},
        {"ptell dead", ""},
        {"ptell I'll have to sit...(dead)", ""},
        {"ptell I'll have to sit...(piece)", ""},
        {"ptell sorry", ""},
        {"ptell Ok, Knight is good (ptell me 'x' to play normal again)", ""},
        {"ptell hi", "tellics ptell Greetings.\n"},
        {"ptell Hello partner", "tellics ptell Greetings.\n"},
        {"ptell fix the formula", "tellics ptell Setting formula, if you are still interrupted, complain to my "
                                  "operator.\ntellics set f5 bughouse\n"},
        // Anything else a person may type.
        {"ptell Sit, then setboard", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
        {"ptell go", "tellics ptell Ok, I'm moving.\n"},
        {"ptell what?", huh},
        {"ptell", huh},
        {"ptell ", huh},
        {"ptell      ", huh},
        {"ptell 123456789012345678901234567890", huh},
        {"ptell \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", huh},
        {"ptell \x01\x7f\xff", huh},
        {"ptell " + std::string(400, 'y'), huh},
        {"ptell +" + std::string(400, '9'), "tellics ptell Ok, trading is GOOD\n"},
    };
    std::string input = std::string(BUGHOUSE_START) + "force\nping 0\n";
    for (const Case& c : cases) input += c.line + "\nping 99\n";
    // Outside bughouse only help is answered, and "sorry" is not.
    input += "new\nptell sit\nping 98\nptell help\nping 98\nptell sorry\nping 98\nquit\n";
    int status = -1;
    std::string out = e2e::run(input, &status);
    ASSERT_EQ(status, 0);
    size_t at = out.find("pong 0\n");
    ASSERT_NE(at, std::string::npos);
    at += 7;
    for (const Case& c : cases) {
        size_t pong = out.find("pong 99\n", at);
        ASSERT_NE(pong, std::string::npos) << c.line;
        EXPECT_EQ(out.substr(at, pong - at), c.reply) << c.line;
        at = pong + 8;
    }
    const std::string outside[] = {"tellics ptell Sorry, but I'm not playing a bughouse game.\n", help, ""};
    at = out.find("tellics set 1 ", at);
    ASSERT_NE(at, std::string::npos);
    at = out.find('\n', at) + 1;
    for (const std::string& reply : outside) {
        size_t pong = out.find("pong 98\n", at);
        ASSERT_NE(pong, std::string::npos);
        EXPECT_EQ(out.substr(at, pong - at), reply);
        at = pong + 8;
    }
}

TEST(PartnerDialogue, PartnershipIsGreetedOnceUntilItEnds) {
    const std::string hello =
        "tellics ptell Hello! I am Vekna and hope you enjoy playing with me.\n"
        "tellics ptell For help on some commands that I understand, ptell me 'help'\n"
        "tellics set f5 bughouse\ntellics unseek\n";
    const std::string ended = "tellics set f5 1=1\n";
    const std::pair<std::string, std::string> steps[] = {
        {"partner Alice", hello}, {"partner bob", ""},   {"$partner carol", ""},
        {"partner", ended},       {"partnerx", ended},   {"$partner dave", hello},
        {"partner   ", ended},    {"partner " + std::string(300, 'z'), hello},
    };
    std::string input = "xboard\nping 0\n";
    for (const auto& [line, reply] : steps) input += line + "\nping 99\n";
    std::string out = e2e::run(input + "new\npartner eve\nping 98\nquit\n");
    size_t at = out.find("pong 0\n") + 7;
    for (const auto& [line, reply] : steps) {
        size_t pong = out.find("pong 99\n", at);
        ASSERT_NE(pong, std::string::npos) << line;
        EXPECT_EQ(out.substr(at, pong - at), reply) << line;
        at = pong + 8;
    }
    // The partnership outlives a new game.
    size_t pong = out.find("pong 98\n", at);
    ASSERT_NE(pong, std::string::npos);
    EXPECT_FALSE(contains(out.substr(at, pong - at), "Hello!"));
}

// eval_after: the "Eval:" figures after each line of a bughouse session, in order.
std::vector<int> evals(const std::string& lines) {
    std::string out = e2e::run(std::string(BUGHOUSE_START) + "force\n" + lines + "quit\n");
    std::vector<int> figures;
    for (const std::string& line : e2e::lines_of(out))
        if (line.rfind("Eval: ", 0) == 0) figures.push_back(std::stoi(line.substr(6)));
    return figures;
}

TEST(PartnerDialogue, ValueRequestsReachTheEvaluationAndNewResetsThem) {
    // Black (the engine, to move) holds a knight, White a knight and is assumed to hold the rest.
    // The scores are Black's; the attack terms shrink by White's hand, which stays in one band.
    const std::string position = "setboard 4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 1\nholding [N] [n]\n";
    std::vector<int> e = evals(position + "eval\nptell x\neval\nptell ++n\neval\nptell -n\neval\nptell +q\neval\n"
                                          "new\nvariant bughouse\nforce\n" + position + "eval\n");
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[2], e[1] + 1000);  // Black's knight in hand: 1000 more for Black
    EXPECT_EQ(e[3], e[2] - 150);   // White's knight: 150 more for White
    EXPECT_EQ(e[4], e[3]);         // no queen is held: nothing changes
    EXPECT_EQ(e[5], e[0]);         // a new game starts from the standard values
}

// next_move: the text of the engine's next "move" line ("" on a time-out).
std::string next_move(e2e::Engine& engine, double timeout_s) {
    if (!engine.wait_for("\nmove ", timeout_s)) return "";
    size_t begin = engine.consumed;
    engine.wait_for("\n", 5);
    return engine.output.substr(begin, engine.consumed - 1 - begin);
}

TEST(PartnerDialogue, SitWaitsAndGoMoves) {
    e2e::Engine engine;
    engine.send(std::string(BUGHOUSE_START) + "st 1\nptell sit\ne2e4\nping 1");
    ASSERT_TRUE(engine.wait_for("Ok, I sit next move. Tell me when to go.\n"));
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    engine.send("ping 2");  // still sitting, well after its second
    ASSERT_TRUE(engine.wait_for("pong 2\n", 5));
    EXPECT_FALSE(contains(engine.output, "\nmove "));
    engine.send("ptell go");
    ASSERT_TRUE(engine.wait_for("tellics ptell Ok, I'm moving.\n"));
    EXPECT_FALSE(next_move(engine, 30).empty());
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
}

TEST(PartnerDialogue, FastAndSlowSetTheBudget) {
    e2e::Engine engine;
    engine.send(std::string(BUGHOUSE_START) + "level 0 1 0\ntime 4000\notim 4000\nptell fast\ngo");
    ASSERT_TRUE(engine.wait_for("Time for move : 40\n"));
    ASSERT_FALSE(next_move(engine, 30).empty());
    engine.send("ptell slow\nforce\nnew\nvariant bughouse\nlevel 0 1 0\ntime 4000\notim 4000\ngo");
    ASSERT_TRUE(engine.wait_for("tellics ptell Ok, moving normally.\n"));
    ASSERT_TRUE(engine.wait_for("Time for move : "));
    size_t end = engine.output.find('\n', engine.consumed);
    EXPECT_GT(std::stoi(engine.output.substr(engine.consumed, end - engine.consumed)), 40);
}

TEST(PartnerDialogue, MatedOnlyByAssumedPiecesAsksNotToTrade) {
    // The real hands come from a "holding" line, or from a FEN's bracket group (where Black's pawn,
    // taken for White's, would mate on g7).
    const std::string setups[] = {std::string("setboard ") + DROP_MATED + "\nholding [] []",
                                  "setboard 7k/p6p/7P/8/8/1B6/8/4K3[p] b - - 0 1"};
    for (const std::string& setup : setups) {
        e2e::Engine engine;
        engine.send(std::string(BUGHOUSE_START) + "post\nforce\n" + setup + "\nst 60\nsd 6\ngo");
        ASSERT_TRUE(engine.wait_for("tellics ptell ---trades\n")) << setup;
        std::string move = next_move(engine, 30);
        EXPECT_TRUE(move == "a7a6" || move == "a7a5") << setup << ": " << move;
        // After the move the partner hears which pieces would mate: no knight does.
        ASSERT_TRUE(engine.wait_for("tellics ptell ---p\ntellics ptell ---b\ntellics ptell ---r\ntellics ptell ---q\n", 5));
        // A pondering search (here one that ends by itself, at its depth) has nothing to tell.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A later search that is not mated, even with the assumed pieces, frees the trades again.
        engine.send("force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\nholding [] []\ngo");
        ASSERT_TRUE(engine.wait_for("tellics ptell You can trade freely.\n"));
        EXPECT_FALSE(next_move(engine, 30).empty());
        engine.send("ping 1");
        ASSERT_TRUE(engine.wait_for("pong 1\n"));
        EXPECT_FALSE(contains(engine.output, "---n"));
        EXPECT_FALSE(contains(engine.output, "I am forcedly mated"));
        EXPECT_EQ(engine.output.find("You can trade freely."), engine.output.rfind("You can trade freely."));
    }
}

TEST(PartnerDialogue, MatedForRealSitsUntilGoOrResignsWhenThePartnerIsDeadToo) {
    // White really holds a pawn, which mates on g7 whatever Black does.
    const std::string mated = std::string(BUGHOUSE_START) + "force\nsetboard " + DROP_MATED + "\nholding [P] []\nst 60\nsd 6\n";
    {
        e2e::Engine engine;
        engine.send(mated + "go");
        ASSERT_TRUE(engine.wait_for("tellics ptell ---trades\n"));
        ASSERT_TRUE(engine.wait_for("tellics ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it ponders, and says nothing more
        engine.send("ping 1");
        ASSERT_TRUE(engine.wait_for("pong 1\n"));
        EXPECT_FALSE(contains(engine.output, "\nmove "));  // it sits
        EXPECT_EQ(engine.output.find("I am forcedly mated"), engine.output.rfind("I am forcedly mated"));
        engine.send("ptell go");
        ASSERT_TRUE(engine.wait_for("tellics ptell Ok, I'm moving.\n"));
        EXPECT_FALSE(next_move(engine, 30).empty());
        EXPECT_FALSE(contains(engine.output, "resign"));
    }
    {
        e2e::Engine engine;
        engine.send(mated + "ptell dead\ngo");
        ASSERT_TRUE(engine.wait_for("tellics kibitz Both players dead...resigning...\ntellics resign\n"));
        engine.send("ping 1");
        ASSERT_TRUE(engine.wait_for("pong 1\n"));
        EXPECT_FALSE(contains(engine.output, "\nmove "));
        EXPECT_FALSE(contains(engine.output, "I am forcedly mated"));
    }
}

}  // namespace

namespace {

TEST(PartnerDialogue, AMateAheadIsAnnouncedToThePartner) {
    // The engine plays White: Q@g8+ Rxg8 N@f7 mates, whatever Black is assumed to hold.
    e2e::Engine engine;
    engine.send(std::string(BUGHOUSE_START) +
                "post\nforce\nblack\nsetboard 3r3k/ppp3pp/8/8/2B5/8/5PPP/6K1 w - - 0 1\nholding [QN] []\nst 60\nsd 6\ngo");
    ASSERT_TRUE(engine.wait_for("tellics ptell Mate in 2, give him no more pieces.\n"));
    EXPECT_FALSE(next_move(engine, 30).empty());
    EXPECT_FALSE(contains(engine.output, "tellics kibitz Mate"));
}

}  // namespace
