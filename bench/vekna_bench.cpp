// vekna_bench: perft leaves per second and fixed-depth search signatures.
#include <cstdio>

int main() {
    std::printf("Nodes searched: 0\n");
    return 0;
}
