// The tuner's parts: positions and self-play games, the weights it may change, the fit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What "vekna_tune play" is asked for.
struct PlayOptions {
    int variant, giveaway;
    const char* openings;  // EPD file of start positions
    const char* out;       // EPD file written
    int games, depth, random_plies;
    uint64_t seed;
};

// A named weight, or table of weights, of weights.h.
struct NamedWeight {
    const char* name;
    int* values;
    int count;
    int row_length;  // values written on one line (a table of squares: 8), or in one brace (2-D)
    bool nested;     // a table of rows, each in its own braces
    int low = -30000, high = 30000;  // the range of its values
};

// start_variant: a fresh game of the variant.
bool start_variant(int which, int giveaway);
// variant_by_name: the variant number (and the giveaway flag) of a variant's name.
bool variant_by_name(const char* name, int& which, int& giveaway);
// set_epd_position: sets up an EPD line of the tuner's data, with its result for White (1, 0.5, 0).
bool set_epd_position(const char* line, double& result);
// epd_position: the current position as an EPD line without the result operation.
std::string epd_position();
// self_play: plays the games and writes their quiet positions.
int self_play(const PlayOptions& options);
// variant_weights: the weights that the evaluation of a variant reads.
std::vector<NamedWeight> variant_weights(int which);
// read_weights: sets the given weights to the values the weights file holds; false on failure.
bool read_weights(const char* path, const std::vector<NamedWeight>& weights);
// write_weights: rewrites the values of the given weights in the weights file; false on failure.
bool write_weights(const char* path, const std::vector<NamedWeight>& weights);
