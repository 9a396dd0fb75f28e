// The benchmark's parts: perft speed, the fixed-depth search signature, the suicide tables and the
// proof search's speed, and the parallel search's time to depth.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int perft_bench(int argc, char** argv);
int search_bench(int argc, char** argv);
int stb_bench(int argc, char** argv);
int proof_bench(int argc, char** argv);
int threads_bench(int argc, char** argv);

// cpu_seconds: the process's processor time, which a busy machine disturbs less than the wall clock.
double cpu_seconds();
// quiet_start_up: the engine's tables, allocated without their messages, and no interface; false
// when memory is short.
bool quiet_start_up();
// fresh_game: a new game of the variant on the FEN and hands ("" for none), every table and
// cache emptied; false when the FEN is refused.
bool fresh_game(int which, int giveaway, const char* fen, const char* holding);
// silence, restore: the engine's own output goes to /dev/null in between.
int silence();
void restore(int saved);
