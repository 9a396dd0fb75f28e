// Perft speed: every line of a bench file counted with each leaf made and unmade, in leaves per
// second of processor time.
//   vekna_bench perft [file]   default: tests/data/perft/bench.txt
//   line format: <variant> ; <fen> ; <holding: - or [White] [Black]> ; <depth> ; <count>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/perft_suite.h"
#include "bench.h"

namespace {

struct BenchLine {
    std::string variant_name, fen, holding;
    int depth;
    uint64_t count;
};

std::vector<BenchLine> read_bench_file(const char* path) {
    std::vector<BenchLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(text);
        for (std::string field; std::getline(parts, field, ';');) fields.push_back(perft_suite::trim(field));
        if (fields.size() != 5) continue;
        lines.push_back({fields[0], fields[1], fields[2], std::stoi(fields[3]), std::stoull(fields[4])});
    }
    return lines;
}

}  // namespace

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// perft_bench: one row per line (leaves, whether they match, seconds, leaves per second), then the total.
int perft_bench(int argc, char** argv) {
    const char* path = argc >= 2 ? argv[1] : VEKNA_SOURCE_DIR "/tests/data/perft/bench.txt";
    std::vector<BenchLine> lines = read_bench_file(path);
    if (lines.empty()) {
        std::fprintf(stderr, "no bench lines in %s\n", path);
        return 1;
    }
    uint64_t total = 0;
    double total_seconds = 0;
    int mismatches = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const BenchLine& b = lines[i];
        if (!perft_suite::set_up(b.variant_name, b.fen, b.holding)) {
            std::printf("%2zu %-10s bad position\n", i + 1, b.variant_name.c_str());
            mismatches++;
            continue;
        }
        perft_nodes = 0;
        double start = cpu_seconds();
        perft(b.depth);
        double seconds = cpu_seconds() - start;
        bool ok = perft_nodes == b.count;
        mismatches += !ok;
        total += perft_nodes;
        total_seconds += seconds;
        std::printf("%2zu %-10s depth %2d leaves %11llu %-8s %7.3f s %12.0f leaves/s\n", i + 1, b.variant_name.c_str(),
                    b.depth, static_cast<unsigned long long>(perft_nodes), ok ? "ok" : "MISMATCH", seconds,
                    seconds > 0 ? perft_nodes / seconds : 0.0);
    }
    std::printf("Total leaves %llu in %.3f s: %.0f leaves/s, %d mismatches\n", static_cast<unsigned long long>(total),
                total_seconds, total_seconds > 0 ? total / total_seconds : 0.0, mismatches);
    return mismatches ? 1 : 0;
}
