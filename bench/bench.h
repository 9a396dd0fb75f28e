// The benchmark's parts: perft speed and the fixed-depth search signature.
#pragma once

int perft_bench(int argc, char** argv);
int search_bench(int argc, char** argv);
