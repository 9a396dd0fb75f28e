// The command loop's own state and the front end's internal entry points.
#pragma once

#include "../board/board.h"
#include "../search/search.h"

// State of the command loop.
struct LoopState {
    int force_mode;   // never think
    int auto_mode;    // the engine plays both sides and reads no input
    int edit_mode;    // between "edit" and "."
    int edit_color;   // colour of pieces placed in edit mode, 0 White
    int diagram_on;   // board after every move in interactive mode
    int fritz_mode;   // "new" keeps tables and book
    int perft_depth;  // last depth given to "perft"
};
extern LoopState loop;
extern SearchState game_search;  // the search of the game, owned here

constexpr const char* GAME_OVER_TEXT = "The game is over; type new for a new game.";

int run_engine();
void dispatch_command(char* line);
Decision search_position();
void play_user_move(const char* line);
void append_book_line(const char* text);
void play_on_record(const Move& move);
void print_diagram();
void print_hands();
void announce_position_result();
void print_search_counters();
void print_nps();
void read_config();
int load_config_file(const char* path);

// partner.cpp
void partner_announce(const char* text);
void partner_tell(const char* line);
bool partner_after_search(const Decision& decision);
void reset_hand_values();
void drop_threat_check(int reset);
void partner_game_starts();
void partner_hands_changed();

// epd.cpp
int check_epd_solution(const char* line, const Move& move);
void run_epd_suite();
void run_speed_test();
