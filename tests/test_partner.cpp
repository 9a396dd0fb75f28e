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
    set_variant(BUGHOUSE, giveaway_mode);
    load_piece_values(BUGHOUSE);
    xboard_mode = 0;
    computer_side = 0;
    no_virtual_hand = 0;
    ASSERT_TRUE(set_board_fen(fen, console_reporter()));
    apply_holding(holding);
    reset_hand_values();
}

void back_to_normal() {
    set_variant(NORMAL, giveaway_mode);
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
        // Trading: added to the current entries; the letters of the word "trades" name no pieces.
        {1, {"+trades"}, {{W_PAWN, 125}, {W_KNIGHT, 260}, {W_BISHOP, 280}, {W_ROOK, 300}, {W_QUEEN, 550}}},
        {1, {"+", "+ ok"}, {{W_PAWN, 150}, {W_QUEEN, 650}}},
        {0, {"---trades"}, {{W_PAWN, 120}, {W_KNIGHT, 260}, {W_QUEEN, 550}, {B_PAWN, -100}}},
        // "You can trade freely." takes back what the trading requests added, and only that.
        {0, {"---trades", "-trades", "--q", "you can trade freely."},
         {{W_PAWN, 100}, {W_KNIGHT, 210}, {W_QUEEN, 1450}, {W_BISHOP, 230}}},
        // "Mate in 3, give him no more pieces.": trading is bad, once however often it is said.
        {0, {"mate in 3, give him no more pieces.", "mate in 2, give him no more pieces."},
         {{W_PAWN, 120}, {W_QUEEN, 550}, {B_QUEEN, -450}}},
        {0, {"+trade", "+++n"}, {{B_PAWN, -125}, {B_KNIGHT, -50210}}},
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

TEST(PartnerTalk, ClocksAreKeptInSilence) {
    in_bughouse("4k3/8/8/8/8/8/8/4K3 w - - 0 1", "holding [] []");
    EXPECT_EQ(tell("time 11394") + tell("otim 11264"), "");
    EXPECT_EQ(partner_clock, 11394);
    EXPECT_EQ(partner_opp_clock, 11264);
    EXPECT_EQ(tell("otim 99999999999999"), "");  // a huge figure is cut, not wrapped
    EXPECT_GT(partner_opp_clock, 0);
    EXPECT_FALSE(search_mode.fast);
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
        ASSERT_TRUE(set_board_fen(s.fen, console_reporter()));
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
    ASSERT_TRUE(set_board_fen("4k3/8/1b6/8/8/P6p/7P/7K b - - 0 1", console_reporter()));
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
        {"ptell +trades", "tellics ptell Ok, trading is GOOD\n"},
        {"ptell ---trades", "tellics ptell Ok, trading is BAD\n"},
        {"ptell +", "tellics ptell Ok, trading is GOOD\n"},
        {"ptell x", revert},
        {"ptell never mind", revert},
        {"ptell n doesn't mate me anymore", revert},
        {"ptell = ", revert},
        {"ptell x (ptell me 'x' to play normal again)", huh},
        {"ptell dead", "tellics ptell go\n"},
        {"ptell I'll have to sit...(dead)", ""},  // the same news again: answered once
        {"ptell I'll have to sit...(piece)", ""},
        {"ptell sorry", ""},
        {"ptell Ok, Knight is good (ptell me 'x' to play normal again)", ""},
        {"ptell hi", "tellics ptell Greetings.\n"},
        {"ptell Hello partner", "tellics ptell Greetings.\n"},
        {"ptell fix the formula", "tellics ptell Setting formula, if you are still interrupted, complain to my "
                                  "operator.\ntellics set f5 bughouse\n"},
        // The partner's clocks, and words that other engines send or that answer nothing.
        {"ptell time 11394", ""},
        {"ptell otim 11264", ""},
        {"ptell time -5", ""},
        {"ptell time 12x", "tellics ptell Ok, I'm going FAST!\n"},
        {"ptell partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.", ""},
        {"ptell I listen to the commands help, sit, go, move, fast, slow, dead, x, time, and otim.", ""},
        {"ptell Tell 'help sit', etc. for details.", ""},
        {"ptell I sit, tell me 'go' to continue", ""},
        {"ptell I play fast, tell me 'x' if you are no longer dead.", ""},
        {"ptell Greetings.", ""},
        {"ptell For help on some commands that I understand, ptell me 'help'", ""},
        {"ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
         "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.", ""},
        {"ptell Setting formula, if you are still interrupted, complain to my operator.", ""},
        {"ptell Requesting abort...", ""},
        {"ptell Flagging...", ""},
        {"ptell Sorry, but I'm not playing a bughouse game.", ""},
        {"ptell Sorry, but I don't understand that command.", ""},
        {"ptell Ok, I'm moving.", ""},
        {"ptell You can trade freely.", ""},
        {"ptell Mate in 2, give him no more pieces.", ""},
        {"ptell x", revert},  // the partner is no longer mated
        {"ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.", "tellics ptell go\n"},
        {"ptell x", revert},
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
        // With the real hands Black is not mated: a pawn move, or the pawn dropped to queen on h1
        // (which the bishop stops from d5), all within a few centipawns at depth 6.
        std::string move = next_move(engine, 30);
        EXPECT_TRUE(move == "a7a6" || move == "a7a5" || move == "p@h2") << setup << ": " << move;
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

namespace {

TEST(PartnerDialogue, WordsBeforeTheGameWaitForIt) {
    // The partnership forms before the game: the partner's words are kept in silence and read
    // when the bughouse game begins. Without a partner, a tell outside bughouse is told why not.
    std::string out = e2e::run(
        "xboard\nprotover 2\nptell sit\nping 1\npartner alice\nping 2\nptell hello\nptell sit\nptell Greetings.\n"
        "ptell time 500\nptell help\nping 3\nvariant bughouse\nping 4\nquit\n");
    auto between = [&](const std::string& from, const std::string& to) {
        size_t begin = out.find(from), end = out.find(to);
        if (begin == std::string::npos || end == std::string::npos || end < begin) return std::string("?");
        return out.substr(begin + from.size(), end - begin - from.size());
    };
    EXPECT_EQ(between("pong 1\n", "pong 2\n").find("tellics ptell Hello! I am Vekna"), 0u);
    EXPECT_TRUE(contains(out.substr(0, out.find("pong 1\n")), "Sorry, but I'm not playing a bughouse game."));
    EXPECT_EQ(between("pong 2\n", "pong 3\n"),
              "tellics ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
              "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.\n");
    EXPECT_EQ(between("pong 3\n", "pong 4\n"),
              "tellics ptell Greetings.\ntellics ptell Ok, I sit next move. Tell me when to go.\n");
    EXPECT_EQ(out.find("not playing"), out.rfind("not playing"));
}

TEST(PartnerDialogue, MatedAndSittingMovesWhenAPieceArrives) {
    // Mated by White's pawn on g7; then Black is handed a knight, which covers g7: it moves, and
    // tells its partner that it is no longer mated.
    e2e::Engine engine;
    engine.send(std::string(BUGHOUSE_START) + "force\nsetboard " + DROP_MATED + "\nholding [P] []\nst 1\nsd 6\ngo");
    ASSERT_TRUE(engine.wait_for("tellics ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.\n"));
    engine.send("holding [P] []\nping 1");  // the same hands: it sits on
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
    EXPECT_FALSE(contains(engine.output, "\nmove "));
    engine.send("holding [P] [n]");
    ASSERT_TRUE(engine.wait_for("tellics ptell x\n"));
    EXPECT_FALSE(next_move(engine, 30).empty());
    EXPECT_FALSE(contains(engine.output, "Ok, I'm moving."));
}

TEST(PartnerDialogue, ASittingPartnerIsToldToGoWhenSittingNoLongerPays) {
    // The partner is mated and sits with 50 seconds, our opponent has 10: if he stalls, he loses
    // on time first, so the partner sits on. With our next move our opponent has 90: sitting can
    // only lose on time now, and the partner hears "go", once.
    e2e::Engine engine;
    const std::string mated = "ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.\n";
    engine.send(std::string(BUGHOUSE_START) + "force\notim 1000\nptell time 5000\nptell otim 4000\n" + mated +
                "ptell dead\nping 1");
    ASSERT_TRUE(engine.wait_for("pong 1\n"));
    EXPECT_FALSE(contains(engine.output, "tellics ptell go"));
    engine.send("setboard 4k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1\nholding [] []\n"
                "time 9000\notim 9000\nst 1\nsd 4\ngo");
    ASSERT_TRUE(engine.wait_for("tellics ptell go\n", 30));  // told with its move
    ASSERT_FALSE(next_move(engine, 30).empty());
    engine.send("ping 2");
    ASSERT_TRUE(engine.wait_for("pong 2\n"));
    EXPECT_EQ(engine.output.find("tellics ptell go\n"), engine.output.rfind("tellics ptell go\n"));
}

// Partners: two engines joined as a server joins partners: every line one of them starts with
// "tellics ptell " reaches the other as a "ptell" line.
struct Partners {
    e2e::Engine side[2];
    size_t read_to[2] = {0, 0};
    std::vector<std::string> told[2];  // what each one told the other, in order

    void send(int who, const std::string& text) { side[who].send(text); }

    // relay: passes the tells on until `done` holds or `seconds` have passed; false on the time-out.
    template <typename Done>
    bool relay(double seconds, Done done) {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            for (int who = 0; who < 2; who++) {
                side[who].read_some(20);
                std::string& out = side[who].output;
                for (size_t end; (end = out.find('\n', read_to[who])) != std::string::npos; read_to[who] = end + 1) {
                    std::string line = out.substr(read_to[who], end - read_to[who]);
                    if (line.rfind("tellics ptell ", 0) != 0) continue;
                    told[who].push_back(line.substr(14));
                    side[1 - who].send("ptell " + line.substr(14));
                }
            }
            if (done()) return true;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        }
    }

    // said: the number of tells of `who` that start with `words`.
    int said(int who, const std::string& words) const {
        int n = 0;
        for (const std::string& t : told[who]) n += t.rfind(words, 0) == 0;
        return n;
    }
};

TEST(PartnerDialogue, TwoEnginesUnderstandEachOtherAndFallSilent) {
    Partners p;
    // 1. The partnership, before the game: greetings, kept until the game begins.
    for (int who = 0; who < 2; who++) p.send(who, "xboard\nprotover 2\npartner other\n");
    ASSERT_TRUE(p.relay(30, [&] { return p.told[0].size() >= 2 && p.told[1].size() >= 2; }));
    p.relay(1, [] { return false; });
    for (int who = 0; who < 2; who++) EXPECT_EQ(p.told[who].size(), 2u) << who;
    // 2. The game begins: each greets the other's hello, and nothing more.
    for (int who = 0; who < 2; who++) p.send(who, "variant bughouse\nforce\n");
    ASSERT_TRUE(p.relay(30, [&] { return p.said(0, "Greetings.") && p.said(1, "Greetings."); }));
    // 3. Engine 0 (Black) is mated by White's pawn in hand. It asks for no trades and sits; its
    //    partner takes the first as a wish, and, able to move itself, tells it to go; it moves.
    //    Its 5 seconds would not outlast the 60 of its partner's opponent: sitting gains nothing.
    p.send(1, "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\nholding [] []\notim 6000\n");
    p.send(0, std::string("post\nsetboard ") + DROP_MATED + "\nholding [P] []\ntime 500\notim 3000\nst 1\nsd 6\ngo\n");
    auto moved_on_go = [&] {
        const std::string& out = p.side[0].output;
        size_t go = out.find("Ok, I'm moving.");
        return go != std::string::npos && out.find("\nmove ", go) != std::string::npos;
    };
    ASSERT_TRUE(p.relay(60, moved_on_go)) << p.side[0].output;
    // 4. The warnings after its move are taken as wishes about those pieces; then all is quiet.
    p.relay(3, [] { return false; });
    size_t settled[2] = {p.told[0].size(), p.told[1].size()};
    p.relay(2, [] { return false; });
    EXPECT_EQ(p.told[0].size(), settled[0]);
    EXPECT_EQ(p.told[1].size(), settled[1]);
    EXPECT_EQ(p.said(0, "---trades"), 1);
    EXPECT_EQ(p.said(1, "Ok, trading is BAD"), 1);
    EXPECT_EQ(p.said(0, "I am forcedly mated (dead)."), 1);
    EXPECT_EQ(p.said(0, "time 500"), 1);
    EXPECT_EQ(p.said(0, "dead"), 1);
    EXPECT_EQ(p.said(1, "go"), 1);
    EXPECT_EQ(p.said(0, "Ok, I'm moving."), 1);
    for (const char* kind : {"b", "r", "q"}) {
        EXPECT_EQ(p.said(0, std::string("---") + kind), 1) << kind;
    }
    EXPECT_EQ(p.said(1, "Ok, Bishop mates you"), 1);
    EXPECT_EQ(p.said(1, "Ok, Rook mates you"), 1);
    EXPECT_EQ(p.said(1, "Ok, Queen mates you"), 1);
    // Nobody was misread, and nobody talked on.
    for (int who = 0; who < 2; who++) {
        EXPECT_EQ(p.said(who, "Sorry"), 0) << who;
        EXPECT_LT(p.told[who].size(), 20u) << who;
        for (const std::string& t : p.told[who]) EXPECT_FALSE(contains(t, "what did you say")) << t;
    }
}

}  // namespace
