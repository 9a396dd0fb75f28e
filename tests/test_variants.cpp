// Whole games of the drop variants played by the engine against itself: every move legal, a true result.
#include <gtest/gtest.h>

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
        variant = g.number;
        giveaway_mode = 0;
        load_piece_values(g.number);
        computer_side = 0;
        no_virtual_hand = 0;
        ASSERT_TRUE(set_board_fen(g.fen));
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
    variant = NORMAL;
    load_piece_values(NORMAL);
}

}  // namespace

namespace {

TEST(Bughouse, RelayedHoldingsGiveTheOpponentEveryKind) {
    variant = BUGHOUSE;
    load_piece_values(BUGHOUSE);
    ASSERT_TRUE(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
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
    variant = NORMAL;
    load_piece_values(NORMAL);
}

}  // namespace
