// Whole games of the drop variants played by the engine against itself: every move legal, a true result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "e2e.h"
#include "eval/eval.h"
#include "front/front.h"
#include "movegen/movegen.h"

namespace {

struct Game {
    const char* variant;
    int number;
    const char* fen;
    const char* holding;
};

// legal_replies: how many legal moves the side to move has in the replayed position.
int legal_replies() {
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, ALL_MOVES);
    int check = in_check(), legal = 0;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        legal += check_legal(list, i, check);
        unmake_move(list, i);
    }
    return legal;
}

TEST(SelfPlay, DropGamesFromPositionsWithHands) {
    const Game games[] = {
        {"bughouse", BUGHOUSE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "[PN] [p]"},
        {"bughouse", BUGHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5", "[QRP] [nbp]"},
        {"bughouse", BUGHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[QRBNPP] [qrbnpp]"},
        {"crazyhouse", CRAZYHOUSE, "r3k2r/ppp2ppp/2n5/8/1b6/8/PPP2PPP/R2QK1NR w KQkq - 0 1", "[BNP] [p]"},
    };
    for (const Game& g : games) {
        std::string holding = std::string("holding ") + g.holding;
        std::string input = std::string("d\nforce\nvariant ") + g.variant + "\nsetboard " + g.fen + "\n" + holding +
                            "\nsd 2\nauto\n";
        int status = -1;
        std::string out = e2e::run(input, &status, 600);
        ASSERT_EQ(status, 0) << g.fen;
        std::vector<std::string> moves = e2e::moves_of(out);
        ASSERT_FALSE(moves.empty()) << g.fen;

        // Replay in-process, with the hands the engine was given.
        set_variant(g.number, 0);
        load_piece_values(g.number);
        computer_side = 0;
        no_virtual_hand = 0;
        ASSERT_TRUE(set_board_fen(g.fen, console_reporter()));
        apply_holding(holding.c_str());
        game_length = 0;
        for (const std::string& text : moves) {
            Move move{};
            ASSERT_TRUE(parse_move(text.c_str(), move)) << g.fen << ": illegal " << text;
            ply = 0;
            Move record[1] = {move};
            make_move(record, 0);
            ply = 0;
            rebuild_piece_list();
        }
        // The game ended with a result line the final position bears out.
        bool white_mates = out.find("1-0 {White Mates}") != std::string::npos;
        bool black_mates = out.find("0-1 {Black Mates}") != std::string::npos;
        bool draw = out.find("1/2-1/2 {") != std::string::npos;
        ASSERT_TRUE(white_mates || black_mates || draw) << g.fen;
        // A mate claim names the side not to move as the winner: either the side to move is mated,
        // or it saw the mate coming and gave the game up before moving.
        if (white_mates || black_mates) {
            EXPECT_EQ(white_mates, white_to_move == 0) << g.fen;
            if (legal_replies() == 0) {
                EXPECT_TRUE(in_check()) << g.fen;
            }
        }
    }
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
}

}  // namespace

namespace {

TEST(Bughouse, RelayedHoldingsGiveTheOpponentEveryKind) {
    set_variant(BUGHOUSE, giveaway_mode);
    load_piece_values(BUGHOUSE);
    ASSERT_TRUE(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", console_reporter()));
    no_virtual_hand = 0;
    computer_side = 1;  // the engine plays White: Black may be handed anything
    xboard_mode = 1;
    apply_holding("holding [PPN] [q]");
    EXPECT_EQ(holdings[0][W_PAWN], 2);
    EXPECT_EQ(holdings[0][W_KNIGHT], 1);
    for (int code : {B_PAWN, B_BISHOP, B_KNIGHT, B_ROOK, B_QUEEN}) EXPECT_EQ(holdings[1][code], 1) << code;
    EXPECT_EQ(hand_count[1], 5);
    EXPECT_EQ(hold_hash, compute_hold_hash());
    // At the console the hands are exactly as typed.
    xboard_mode = 0;
    apply_holding("holding [PPN] [q]");
    EXPECT_EQ(hand_count[1], 1);
    computer_side = 0;
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
}


// perft_line: the answer to the last "perft 1" in an output, "" when there is none.
std::string perft_line(const std::string& out) {
    size_t at = out.rfind("Raw nodes for depth 1: ");
    return at == std::string::npos ? "" : out.substr(at + 23, out.find('\n', at) - at - 23);
}

// The pieces assumed in a relayed bughouse hand belong to the engine's opponent whenever the
// engine's side changes: with both real hands empty, the engine never drops a piece.
TEST(Bughouse, AssumedPiecesFollowTheEnginesSide) {
    const char* streams[] = {
        "holding [] []\ngo\n",                          // the engine takes White
        "holding [] []\nwhite\ngo\n",                   // told it plays Black, then White
        "force\ne2e4\nholding [] []\ngo\n",              // the engine plays Black throughout
        "force\ne2e4\nholding [] []\nblack\ngo\n",       // told it plays White, then Black
        "force\ne2e4\nholding [] []\nplayother\nd7d5\n",  // the side not to move: White
        "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1\ngo\n",
    };
    for (const char* stream : streams) {
        std::string out = e2e::run(std::string("xboard\nprotover 2\nnew\nvariant bughouse\neasy\nsd 2\n") + stream +
                                   "quit\n");
        size_t at = out.find("\nmove ");
        ASSERT_NE(at, std::string::npos) << stream << out;
        std::string move = out.substr(at + 6, out.find('\n', at + 1) - at - 6);
        EXPECT_EQ(move.find('@'), std::string::npos) << stream << move;
    }
    // In auto mode the engine plays both sides: no hand is a guess. Two bare kings play to a
    // repetition, without a drop.
    std::string out = e2e::run("xboard\nprotover 2\nnew\nvariant bughouse\nsetboard 6k1/8/8/8/8/8/8/6K1[] w - - 0 1\n"
                               "sd 2\nauto\nquit\n");
    EXPECT_NE(out.find("\nmove "), std::string::npos);
    EXPECT_EQ(out.find("@"), std::string::npos) << out;
    EXPECT_NE(out.find("1/2-1/2 {3 fold repetition}\n"), std::string::npos);
}

// Assumed pieces leave with bughouse: after a change of variant (or "reset") the hands are the
// real ones, and a set-up with hands counts every piece in them.
TEST(Bughouse, AssumedPiecesLeaveWithBughouse) {
    const std::string set_up =
        "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Q] w KQkq - 0 1\neval\nquit\n";
    auto eval_line = [](const std::string& out) {
        size_t at = out.rfind("Eval: ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    };
    std::string fresh = eval_line(e2e::run("xboard\nprotover 2\nnew\nvariant crazyhouse\n" + set_up));
    for (const char* leave : {"variant crazyhouse\n", "reset\nvariant crazyhouse\n"}) {
        int status = -1;
        std::string out = e2e::run(std::string("xboard\nprotover 2\nnew\nvariant bughouse\nholding [] []\n") + leave + set_up,
                                   &status);
        EXPECT_EQ(status, 0) << leave;  // a build with assertions checks the set-up
        EXPECT_EQ(eval_line(out), fresh) << leave;
    }
}

// A change of variant leaves a position that is sound in the new rules: one that cannot stand
// there gives way to the initial position, the hands leave with the drop variants, and a sound
// position stays.
TEST(Variants, ChangeLeavesAPositionOfTheNewRules) {
    struct Case {
        const char* lines;
        const char* perft;    // "perft 1" afterwards
        const char* message;  // at the console, "" for none
    };
    const Case cases[] = {
        {"variant suicide\nsetboard 8/1P6/8/8/8/8/8/r7 w - - 0 1\nb7b8k\nvariant crazyhouse\n", "20",
         "The position cannot stand in crazyhouse (each side needs exactly one king): the game starts from the "
         "initial position.\n"},
        {"variant suicide\nsetboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\nvariant normal\n", "20",
         "The position cannot stand in normal (the side not to move is in check)"},
        {"variant suicide\nsetboard 4k3/8/8/8/8/8/8/R5K1 w - - 0 1\nvariant losers\n", "17", ""},
        {"variant crazyhouse\nsetboard 4k3/8/8/8/8/8/8/4K3[Qq] w - - 0 1\nvariant normal\n", "5", ""},
        {"variant crazyhouse\nsetboard 4k3/8/8/8/8/8/8/4K3[Qq] w - - 0 1\nvariant suicide\nvariant crazyhouse\n", "5",
         ""},
    };
    for (const Case& c : cases) {
        std::string out = e2e::run(std::string("force\n") + c.lines + "perft 1\nquit\n");
        EXPECT_EQ(perft_line(out), c.perft) << c.lines;
        if (c.message[0])
            EXPECT_NE(out.find(c.message), std::string::npos) << c.lines;
        else
            EXPECT_EQ(out.find("cannot stand"), std::string::npos) << c.lines;
    }
    // The engine, playing White in suicide, promotes to a king; crazyhouse then needs both kings.
    // The engine then plays there, and builds with assertions check the position after every move.
    int status = -1;
    std::string out = e2e::run("xboard\nprotover 2\nvariant suicide\nsetboard 8/1P6/8/8/8/8/8/r7 w - - 0 1\nsd 2\ngo\n"
                               "variant crazyhouse\n.\nforce\nperft 1\ngo\nping 1\nquit\n",
                               &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(perft_line(out), "20");
    size_t pong = out.find("pong 1\n");
    ASSERT_NE(pong, std::string::npos);
    size_t first = out.find("\nmove ");
    ASSERT_LT(first, pong);
    EXPECT_GT(out.rfind("\nmove ", pong), first);  // a move in crazyhouse too
}
}  // namespace

namespace {

// perft_after: "perft N" after the moves and take-backs of a crazyhouse game relayed in xboard mode.
std::string perft_after(const std::string& fen, const std::string& lines, int depth) {
    std::string out = e2e::run("xboard\nvariant crazyhouse\nforce\nsetboard " + fen + "\n" + lines + "perft " +
                               std::to_string(depth) + "\nquit\n");
    size_t at = out.find("Raw nodes for depth");
    if (out.find("Illegal move") != std::string::npos || at == std::string::npos) return out;
    return out.substr(at, out.find('\n', at) - at);
}

// Moves taken back with "undo" and "remove" (a server's takeback) leave the promoted marks on the
// pieces that carry them: a promoted piece captured later still gives a pawn, whatever it did.
TEST(Crazyhouse, TakeBacksKeepPromotedMarksOnTheirPieces) {
    struct Case {
        const char* fen;
        const char* with_take_backs;
        const char* straight;  // the same game without them
        int depth;
        const char* expected;  // the count, from Fairy-Stockfish
    };
    const Case cases[] = {
        // A promoted queen takes a knight below it: afterwards its number was the knight's.
        {"3rk3/8/8/3Q~4/8/3n4/8/K7[] w - - 0 1", "d5d3\nundo\na1b1\nd8d5\nb1a1\n", "a1b1\nd8d5\nb1a1\n", 1,
         "Raw nodes for depth 1: 70"},
        // Promotion, a capture by the promoted queen, its capture, each taken back and replayed.
        {"4k3/1P6/8/8/1n5r/8/8/4K3[] w - - 0 1", "b7b8q\ne8e7\nb8b4\nundo\nb8b4\nh4b4\n", "b7b8q\ne8e7\nb8b4\nh4b4\n",
         2, "Raw nodes for depth 2: 4011"},
        {"4k3/1P6/8/8/1n5r/8/8/4K3[] w - - 0 1", "b7b8q\nundo\nb7b8q\ne8e7\nb8b4\nh4b4\nremove\nb8b4\nh4b4\nundo\nh4b4\n",
         "b7b8q\ne8e7\nb8b4\nh4b4\n", 2, "Raw nodes for depth 2: 4011"},
        // En passant, castling and drops taken back.
        {"4k3/8/8/8/3p4/8/4P3/R3K2R[Nn] w KQ - 0 1",
         "e2e4\nd4e3\nundo\nd4e3\ne1g1\nremove\nd4e3\ne1g1\nn@d4\nundo\nn@d4\nN@c3\nundo\nN@c3\n",
         "e2e4\nd4e3\ne1g1\nn@d4\nN@c3\n", 2, "Raw nodes for depth 2: 1721"},
    };
    for (const Case& c : cases) {
        std::string straight = perft_after(c.fen, c.straight, c.depth);
        EXPECT_EQ(straight, c.expected) << c.fen;
        EXPECT_EQ(perft_after(c.fen, c.with_take_backs, c.depth), straight) << c.fen << "\n" << c.with_take_backs;
    }
    // Black holds the pawn that the promoted queen was, not a queen.
    std::string out = e2e::run("xboard\nvariant crazyhouse\nforce\nsetboard 3rk3/8/8/3Q~4/8/3n4/8/K7[] w - - 0 1\n"
                               "d5d3\nundo\na1b1\nd8d5\nb1a1\nQ@e4\nP@e4\nping 1\nquit\n");
    EXPECT_NE(out.find("Illegal move: Q@e4\npong 1\n"), std::string::npos) << out;
}

}  // namespace

namespace {

// eval_after: the "eval" line after the lines, in a crazyhouse game in xboard mode.
std::string eval_after(const std::string& lines) {
    std::string out = e2e::run("xboard\nvariant crazyhouse\nforce\n" + lines + "\neval\nquit\n");
    size_t at = out.find("Eval: ");
    return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
}

int eval_score(const std::string& lines) {
    std::string line = eval_after(lines);
    return line.rfind("Eval: ", 0) == 0 ? std::atoi(line.c_str() + 6) : -MATE;
}

// Pieces put in hand by "holding", by a FEN's bracket group or kept through edit mode count as
// the captures that would have put them there.
TEST(Crazyhouse, HandsSetUpCountAsCapturedOnes) {
    struct Case {
        const char* start;
        const char* captures;
        const char* reached;  // the position they reach, without the hands
        const char* hands;    // "[White's] [Black's]"
        const char* group;    // the same hands after a FEN placement
    };
    const Case cases[] = {
        {"4k3/8/8/3n4/8/4N3/8/4K3 w - - 0 1", "e3d5", "4k3/8/8/3N4/8/8/8/4K3 b - - 0 1", "[N] []", "[N]"},
        // The promoted queen goes to Black's hand as a pawn.
        {"3rk3/8/8/3Q~4/8/3n4/8/K7 w - - 0 1", "d5d3\nd8d3", "4k3/8/8/8/8/3r4/8/K7 w - - 0 1", "[N] [p]", "[Np]"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", "f3e5\nc6e5\nc4f7\ne5f7",
         "r1bqkb1r/pppp1npp/5n2/8/4P3/8/PPPP1PPP/RNBQK2R w KQkq - 0 1", "[PP] [nb]", "[PPnb]"},
    };
    for (const Case& c : cases) {
        std::string reached = std::string(c.reached);
        std::string placement = reached.substr(0, reached.find(' ')), rest = reached.substr(reached.find(' '));
        std::string played = eval_after(std::string("setboard ") + c.start + "\n" + c.captures);
        ASSERT_EQ(played.rfind("Eval: ", 0), 0u) << played;
        EXPECT_EQ(eval_after("setboard " + reached + "\nholding " + c.hands), played) << c.reached;
        EXPECT_EQ(eval_after("setboard " + placement + c.group + rest), played) << c.reached;
        EXPECT_EQ(eval_after("setboard " + reached + "\nholding " + c.hands + "\nedit\n.\n"), played) << c.reached;
    }
    // A queen in the hand of the side to move is worth about a queen in hand, with what a queen
    // in hand adds beyond its value and threatens against the bare enemy king.
    const int drops = ZH_HAND_BONUS[ZH_QUEEN] + ZH_DROP_DANGER[2][0] - ZH_DROP_DANGER[0][0];
    int with = eval_score("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nholding [Q] []");
    int without = eval_score("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nholding [] []");
    EXPECT_GE(with - without, 400 + drops);
    EXPECT_LE(with - without, 500 + drops);
    with = eval_score("setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1\nholding [] [q]");
    without = eval_score("setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1\nholding [] []");
    EXPECT_GE(with - without, 400 + drops);
    EXPECT_LE(with - without, 500 + drops);
}

// The hands' material, kept by make and unmake, survives the renumbering after game moves.
TEST(Crazyhouse, MaterialCountsTheHands) {
    set_variant(CRAZYHOUSE, giveaway_mode);
    load_piece_values(CRAZYHOUSE);
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
    ASSERT_TRUE(set_board_fen("4k3/8/8/3n4/8/4N3/8/4K3[Qp] w - - 0 1", console_reporter()));
    int board_only = 0;
    for (int sq = A1; sq <= H8; sq++)
        if (board[sq] >= W_PAWN && board[sq] <= B_BISHOP) board_only += piece_value[board[sq]];
    EXPECT_EQ(white_hand_value, hand_value[W_QUEEN]);
    EXPECT_EQ(black_hand_value, hand_value[B_PAWN]);
    EXPECT_EQ(material, board_only + piece_value[W_QUEEN] + piece_value[B_PAWN]);
    int before = material;
    Move capture{};
    ASSERT_TRUE(parse_move("e3d5", capture));
    ply = 0;
    make_move(&capture, 0);
    ply = 0;
    rebuild_piece_list();
    EXPECT_EQ(material, before - piece_value[B_KNIGHT] + piece_value[W_KNIGHT]);  // off the board, into the hand
    EXPECT_EQ(white_hand_value, hand_value[W_QUEEN] + hand_value[W_KNIGHT]);
    EXPECT_TRUE(board_is_ok());
    set_variant(NORMAL, giveaway_mode);
    load_piece_values(NORMAL);
}

}  // namespace
