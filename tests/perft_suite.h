// The reference perft suites (one file per variant) and the in-process set-up of their positions.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "../front/front.h"

#include "board/board.h"

#ifndef VEKNA_TEST_DATA
#define VEKNA_TEST_DATA "tests/data"
#endif

namespace perft_suite {

struct Case {
    std::string fen, holding;       // holding is "-" or "[White pieces] [Black pieces]"
    std::vector<uint64_t> counts;   // counts[d - 1] is the count at depth d
};

struct Suite {
    std::string variant_name;
    bool opened = false;
    std::vector<Case> cases;
    uint64_t stated_leaves = 0;  // the header's "Leaves in this file" figure
    uint64_t read_leaves = 0;    // the sum of every count read
};

inline const char* const VARIANT_NAMES[] = {"normal", "crazyhouse", "bughouse", "suicide", "giveaway", "losers"};

inline std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// load: reads tests/data/perft/<name>.txt; the stated and read leaf totals expose a truncated file.
inline Suite load(const std::string& name) {
    Suite suite;
    suite.variant_name = name;
    std::ifstream in(std::string(VEKNA_TEST_DATA) + "/perft/" + name + ".txt");
    suite.opened = in.good();
    const std::string stated = "Leaves in this file, all depths together:";
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            size_t at = line.find(stated);
            if (at != std::string::npos) suite.stated_leaves = std::stoull(line.substr(at + stated.size()));
            continue;
        }
        size_t a = line.find(';'), b = line.find(';', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        Case c{trim(line.substr(0, a)), trim(line.substr(a + 1, b - a - 1)), {}};
        std::istringstream counts(line.substr(b + 1));
        for (uint64_t n; counts >> n;) {
            c.counts.push_back(n);
            suite.read_leaves += n;
        }
        suite.cases.push_back(c);
    }
    return suite;
}

// variant_of: the variant number and giveaway flag that "variant <name>" selects.
inline int variant_of(const std::string& name, int* giveaway) {
    *giveaway = name == "giveaway";
    if (name == "crazyhouse") return CRAZYHOUSE;
    if (name == "bughouse") return BUGHOUSE;
    if (name == "suicide" || name == "giveaway") return SUICIDE;
    if (name == "losers") return LOSERS;
    return NORMAL;
}

// set_up: what "new", "variant", "setboard" and "holding" do to the position, done in-process.
inline bool set_up(const std::string& variant_name, const std::string& fen, const std::string& holding) {
    static bool keys_made = false;
    if (!keys_made) init_zobrist(), keys_made = true;
    int giveaway = 0;
    int which = variant_of(variant_name, &giveaway);
    set_variant(which, giveaway);
    load_piece_values(variant);
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
    init_game();
    compute_hash();
    hand_count[0] = hand_count[1] = 0;
    if (!set_board_fen(fen.c_str(), console_reporter())) return false;
    if (holding != "-") set_holdings_text(holding.c_str(), false, console_reporter());
    return true;
}

// Sanitizer and unoptimised builds run the same cases to a smaller depth.
#if defined(__SANITIZE_ADDRESS__)
#define VEKNA_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEKNA_SLOW_BUILD 1
#endif
#endif
#if !defined(VEKNA_SLOW_BUILD) && !defined(NDEBUG)
#define VEKNA_SLOW_BUILD 1
#endif

#ifdef VEKNA_SLOW_BUILD
inline constexpr uint64_t LEAF_CAP = 3000000;
#else
inline constexpr uint64_t LEAF_CAP = UINT64_MAX;
#endif

}  // namespace perft_suite
