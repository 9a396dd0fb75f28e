// Perft against the reference suites: through the engine's own commands, and in-process.
#include <gtest/gtest.h>

#include <cstdio>
#include "../front/front.h"

#include "board/board.h"
#include "e2e.h"
#include "movegen/movegen.h"
#include "perft_suite.h"

namespace {

using perft_suite::Suite;

class PerftSuite : public ::testing::TestWithParam<const char*> {};

// The file is whole: at least one row, and every count adds up to the figure its header states.
Suite load_checked(const char* name) {
    Suite suite = perft_suite::load(name);
    EXPECT_TRUE(suite.opened) << name;
    EXPECT_FALSE(suite.cases.empty()) << name;
    EXPECT_GT(suite.stated_leaves, 0u) << name;
    EXPECT_EQ(suite.read_leaves, suite.stated_leaves) << name << ": truncated or altered file";
    return suite;
}

// Engine: each row's commands ("force" keeps the engine from moving), then every "perft N"
// result compared in order.
TEST_P(PerftSuite, EngineCommandsMatchEveryRow) {
    Suite suite = load_checked(GetParam());
    std::string input;
    std::vector<std::pair<int, uint64_t>> expected;
    for (const auto& c : suite.cases) {
        input += "new\nforce\nvariant " + suite.variant_name + "\nsetboard " + c.fen + "\n";
        if (c.holding != "-") input += "holding " + c.holding + "\n";
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= perft_suite::LEAF_CAP; d++) {
            input += "perft " + std::to_string(d) + "\n";
            expected.emplace_back(static_cast<int>(d), c.counts[d - 1]);
        }
    }
    input += "quit\n";
    int status = -1;
    std::string output = e2e::run(input, &status, 1500);
    EXPECT_EQ(status, 0);

    size_t k = 0;
    for (const std::string& line : e2e::lines_of(output)) {
        int depth = 0;
        unsigned long long count = 0;
        size_t at = line.find("Raw nodes for depth ");
        if (at == std::string::npos || std::sscanf(line.c_str() + at, "Raw nodes for depth %d: %llu", &depth, &count) != 2)
            continue;
        ASSERT_LT(k, expected.size()) << "more perft results than commands";
        EXPECT_EQ(depth, expected[k].first) << "result " << k;
        EXPECT_EQ(count, expected[k].second) << "result " << k << " of " << GetParam();
        k++;
    }
    EXPECT_EQ(k, expected.size()) << "perft results missing";
}

// In-process: every row to a moderate depth.
TEST_P(PerftSuite, InProcessCountsMatch) {
    Suite suite = load_checked(GetParam());
    for (const auto& c : suite.cases) {
        ASSERT_TRUE(perft_suite::set_up(suite.variant_name, c.fen, c.holding)) << c.fen;
        uint64_t cap = 200000;
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= cap; d++) {
            perft_nodes = 0;
            perft(static_cast<int>(d));
            EXPECT_EQ(perft_nodes, c.counts[d - 1]) << suite.variant_name << " " << c.fen << " depth " << d;
        }
        EXPECT_TRUE(board_is_ok()) << c.fen;
        EXPECT_EQ(ply, 0);
    }
}

// check_legal_count: the leaves `depth` plies down with every move made and judged by check_legal
// alone, as the search judges them (perft judges most moves before making them); in losers a side
// with a legal capture must capture.
uint64_t check_legal_count(int depth) {
    if (depth == 0) return 1;
    Move moves[MOVE_LIST_SIZE];
    int count = gen_moves(moves, ALL_MOVES), checked = in_check();
    uint64_t leaves = 0;
    bool legal_capture = false;
    for (int pass = variant == LOSERS ? 0 : 1; pass < 2 && !legal_capture; pass++)  // 0: captures only
        for (int i = 0; i < count; i++) {
            bool capture = moves[i].captured != EMPTY || moves[i].ep;
            if (pass == 0 && !capture) continue;
            if (pass == 1 && variant == LOSERS && capture) continue;
            make_move(moves, i);
            if (check_legal(moves, i, checked)) {
                leaves += check_legal_count(depth - 1);
                legal_capture |= pass == 0;
            }
            unmake_move(moves, i);
        }
    return leaves;
}

// The reference counts hold for check_legal too.
TEST_P(PerftSuite, CheckLegalAloneMatches) {
    Suite suite = load_checked(GetParam());
    for (const auto& c : suite.cases) {
        ASSERT_TRUE(perft_suite::set_up(suite.variant_name, c.fen, c.holding)) << c.fen;
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= 200000; d++)
            EXPECT_EQ(check_legal_count(static_cast<int>(d)), c.counts[d - 1])
                << suite.variant_name << " " << c.fen << " depth " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, PerftSuite, ::testing::ValuesIn(perft_suite::VARIANT_NAMES),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

// The command's edges: depth 0 counts the position itself, a missing or bad number keeps the
// last depth, a negative one means 0, and no depth runs past the end of the undo stack.
TEST(PerftCommand, DepthEdges) {
    std::string out = e2e::run("force\nperft 0\nperft 2\nperft\nperft x\nperft -5\nperft 1\nquit\n");
    std::vector<std::string> results;
    for (const std::string& line : e2e::lines_of(out))
        if (line.find("Raw nodes") != std::string::npos) results.push_back(line.substr(line.find("Raw nodes")));
    std::vector<std::string> want = {"Raw nodes for depth 0: 1",   "Raw nodes for depth 2: 400",
                                     "Raw nodes for depth 2: 400", "Raw nodes for depth 2: 400",
                                     "Raw nodes for depth 0: 1",   "Raw nodes for depth 1: 20"};
    EXPECT_EQ(results, want);
    EXPECT_NE(out.find("Time : "), std::string::npos);

    int depth = 19;
    perft_suite::set_up("normal", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "-");
    ply = UNDO_STACK_SIZE - 3;  // a deep line: only two plies of room are left
    perft_nodes = 0;
    perft(depth);
    EXPECT_EQ(perft_nodes, 5u * 5u);  // two plies of king moves, cut at the stack's end
    testing::internal::CaptureStdout();
    perft_command("perft 99", &depth, console_reporter());
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Raw nodes for depth 2: 25\n"), std::string::npos) << said;
    EXPECT_EQ(depth, 2);
    ply = 0;
}

// A checkmated side has no moves at any depth.
TEST(PerftCommand, MatedSideCountsZero) {
    perft_suite::set_up("normal", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "-");
    for (int d = 1; d <= 3; d++) {
        perft_nodes = 0;
        perft(d);
        EXPECT_EQ(perft_nodes, 0u);
    }
}

}  // namespace
