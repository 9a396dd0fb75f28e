// Suicide tables: every table generated into a temporary folder, with its time and what it holds,
// then the time of a probe.
//   vekna_bench stb           generation rows, totals, and probe times
//   vekna_bench stb --keep    the same, and the folder stays (its name is printed)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "../board/board.h"
#include "../front/front.h"
#include "../suicide_tables/suicide_tables.h"
#include "bench.h"

namespace {

// A probe to time: up to three pieces on table squares and the side to move.
struct ProbePosition {
    int codes[3], squares[3], count, white_to_move;
};

// random_position: pieces of the given types (White's first, then Black's) on distinct squares, pawns
// off the first and last ranks.
ProbePosition random_position(std::mt19937& random, const int* types, int count) {
    ProbePosition p{};
    p.count = count;
    p.white_to_move = static_cast<int>(random() & 1);
    for (int k = 0; k < count; k++) {
        p.codes[k] = TYPE_CODE[types[k]] + (k ? 1 : 0);
        for (bool clash = true; clash;) {
            p.squares[k] = static_cast<int>(random() % 64);
            clash = types[k] == 0 && (p.squares[k] < 8 || p.squares[k] >= 56);
            for (int j = 0; j < k; j++) clash = clash || p.squares[j] == p.squares[k];
        }
    }
    return p;
}

// time_probes: nanoseconds per probe over the positions, each set on the board and cleared again.
double time_probes(const ProbePosition* positions, int n, long* found) {
    auto start = std::chrono::steady_clock::now();
    long hits = 0;
    for (int i = 0; i < n; i++) {
        const ProbePosition& p = positions[i];
        for (int k = 0; k < p.count; k++) board[table_square_to_board(p.squares[k])] = p.codes[k];
        hits += suicide_table_probe(p.white_to_move) != TABLE_UNKNOWN;
        for (int k = 0; k < p.count; k++) board[table_square_to_board(p.squares[k])] = EMPTY;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *found = hits;
    return seconds * 1e9 / n;
}

long file_size(const char* name) {
    struct stat info;
    return stat(name, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

}  // namespace

int stb_bench(int argc, char** argv) {
    bool keep = argc >= 2 && std::strcmp(argv[1], "--keep") == 0;
    // 1. A folder of its own.
    char folder[] = "/tmp/vekna-stb-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    // 2. Every table, quietly, one core.
    static TableSummary report[ALL_TABLES];
    int saved = silence();
    auto start = std::chrono::steady_clock::now();
    int ok = generate_suicide_tables(console_reporter(), report);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    restore(saved);
    if (!ok) {
        std::printf("generation failed\n");
        return 1;
    }
    // 3. What each table holds.
    std::printf("%-5s %9s %9s %9s %8s %9s %8s\n", "table", "won", "lost", "drawn", "longest", "longest", "ms");
    std::printf("%-5s %9s %9s %9s %8s %9s %8s\n", "", "", "", "", "win", "loss", "");
    long won = 0, lost = 0, drawn = 0, bytes = 0;
    int longest = 0;
    const char* longest_name = "";
    for (const TableSummary& t : report) {
        std::printf("%-5s %9ld %9ld %9ld %8d %9d %8.1f\n", t.letters, t.won, t.lost, t.drawn, t.longest_win,
                    t.longest_loss, t.seconds * 1000);
        won += t.won, lost += t.lost, drawn += t.drawn;
        if (t.longest_win > longest) longest = t.longest_win, longest_name = t.letters;
        if (t.letters[2]) {
            std::string name = std::string("stb/") + t.letters + ".bin";
            bytes += file_size(name.c_str());
        }
    }
    bytes += file_size(TWO_PIECE_FILE);
    std::printf("Positions: %ld won, %ld lost, %ld drawn; longest win %d plies (%s)\n", won, lost, drawn, longest,
                longest_name);
    std::printf("Files: %s %ld bytes, %d three-piece files, %ld bytes in all\n", TWO_PIECE_FILE,
                file_size(TWO_PIECE_FILE), THREE_PIECE_TABLES, bytes);
    std::printf("Generation time (s): %.2f\n", seconds);
    // 4. Probes: two pieces, three pieces within the cache, and three pieces of every material.
    saved = silence();
    load_two_piece_tables(console_reporter());
    restore(saved);
    clear_board();
    std::mt19937 random(20260101U);
    constexpr int PROBES = 1 << 20, SPREAD = 1 << 12;
    static ProbePosition positions[PROBES];
    for (ProbePosition& p : positions) {
        int types[2] = {static_cast<int>(random() % 6), static_cast<int>(random() % 6)};
        p = random_position(random, types, 2);
    }
    long found = 0;
    double two = time_probes(positions, PROBES, &found);
    std::printf("Probe, two pieces (ns): %.1f  (%ld of %d found)\n", two, found, PROBES);
    for (ProbePosition& p : positions) {
        int types[3] = {5, 1 + static_cast<int>(random() % 2), 3 + static_cast<int>(random() % 2)};  // within 4 tables
        p = random_position(random, types, 3);
    }
    time_probes(positions, 64, &found);  // fill the cache
    double cached = time_probes(positions, PROBES, &found);
    std::printf("Probe, three pieces in the cache (ns): %.1f  (%ld of %d found)\n", cached, found, PROBES);
    for (int i = 0; i < SPREAD; i++) {
        int types[3] = {static_cast<int>(random() % 6), static_cast<int>(random() % 6), static_cast<int>(random() % 6)};
        positions[i] = random_position(random, types, 3);
    }
    double spread = time_probes(positions, SPREAD, &found);
    std::printf("Probe, three pieces of any material (us): %.1f  (%ld of %d found)\n", spread / 1000, found, SPREAD);
    // 5. Tidy up.
    if (keep) {
        std::printf("Tables kept in %s\n", folder);
    } else {
        for (const TableSummary& t : report)
            if (t.letters[2]) std::remove((std::string("stb/") + t.letters + ".bin").c_str());
        std::remove(TWO_PIECE_FILE);
        rmdir("stb");
        if (chdir("/") == 0) rmdir(folder);
    }
    return 0;
}
