// The benchmark's parts: perft speed, the fixed-depth search signature and the suicide tables.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int perft_bench(int argc, char** argv);
int search_bench(int argc, char** argv);
int stb_bench(int argc, char** argv);

// silence / restore: the engine's own output goes to /dev/null in between.
inline int silence() {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0) {
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    return saved;
}

inline void restore(int saved) {
    std::fflush(stdout);
    if (saved < 0) return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}
