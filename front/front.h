// The front end: start-up, the command loop, the protocol, input polling and the bughouse partner state.
#pragma once

#include "../board/board.h"
#include "../board/reporter.h"

constexpr const char* ENGINE_NAME = "Vekna 11.2SE QZ";
constexpr int INPUT_LINE_SIZE = 256;  // 255 characters and the terminator

// Modes of the front end. The search's modes (pondering, analysis, "post", the partner's "fast")
// live in search_mode (search.h), the side the engine plays in computer_side (eval.h).
extern int xboard_mode;      // 0 interactive, 1 after "xboard", 2 after "protover"; search_mode.xboard
                             // is set with it
extern int ponder_enabled;   // "hard" 1, "easy" 0
extern int moves_left_counter;

// Bughouse partner state.
extern int sit_mode, partner_dead, partner_piece_sit, trade_freely;
extern int no_virtual_hand;
extern int64_t partner_clock, partner_opp_clock;  // as the partner told them, centiseconds; -1 untold
extern char last_holding_text[320];  // both hands at their fullest fit

// Configuration.
extern char config_signature[16];  // the configuration as the chess server is told it
extern int config_loaded;          // 1 when "vekna.rc" was read
extern double eval_table_scale;    // factor of the two crazyhouse tables from "vekna.rc"

// input.cpp
int input_pending();
void print_status();
int read_line(char* line);

// commands.cpp
void apply_holding(const char* line);
void shutdown_engine();

// uci.cpp
void run_uci();
void uci_set_clocks(const char* go_line, int move_overhead_ms);

// report.cpp
extern int protocol_mate_scores;  // 1: thinking lines give mates as 100000 + N moves, for interfaces
// is_mate_score: the score announces a mate (or a win that ends the game) for one side.
inline bool is_mate_score(int score) { return score >= MATE_BOUND || score <= -MATE_BOUND; }
int mate_moves(int score);  // the moves to that mate, counted for the side that mates
Reporter& front_reporter();
Reporter& console_reporter();
