// The configuration file: values line by line, the checks of sizes, switches and table rows,
// damaged files, and what the built vekna does with a "vekna.rc" in its working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../book/book.h"
#include "../eval/eval.h"
#include "../front/front.h"
#include "../front/loop.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "e2e.h"
#include "engine_setup.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string example_file() {
    std::ifstream in(VEKNA_DOCS "/vekna.rc.example", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The built-in tables, taken before any test reads a file.
struct Tables {
    int tropism[5][8];
    int safety[15][9];
};
const Tables& builtin_tables() {
    static const Tables t = [] {
        Tables b{};
        std::memcpy(b.tropism, ZH_TROPISM, sizeof b.tropism);
        std::memcpy(b.safety, ZH_KING_SAFETY, sizeof b.safety);
        return b;
    }();
    return t;
}

// load: reads `text` as the configuration file and returns what the reader printed.
std::string load(const std::string& text, int* opened = nullptr) {
    builtin_tables();
    std::string path = e2e::make_work_dir() + "/vekna.rc";
    write_file(path, text);
    testing::internal::CaptureStdout();
    int result = load_config_file(path.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    if (opened) *opened = result;
    return printed;
}

// with_values: the example file with some value lines (numbered from 1) replaced.
std::string with_values(const std::vector<std::pair<int, std::string>>& changes) {
    std::istringstream in(example_file());
    std::string out, line;
    for (int values = 0; std::getline(in, line);) {
        if (line[0] != '#') {
            values++;
            for (const auto& [n, text] : changes)
                if (n == values) line = text;
        }
        out += line + "\n";
    }
    return out;
}
std::string replace_value(int n, const std::string& text) { return with_values({{n, text}}); }

// The line number in the example file of value line n.
int line_of_value(int n) {
    std::istringstream in(example_file());
    std::string line;
    for (int number = 1, values = 0; std::getline(in, line); number++)
        if (line[0] != '#' && ++values == n) return number;
    return -1;
}

TEST(Config, TheExampleHoldsTheBuiltInSettings) {
    const Tables& b = builtin_tables();
    int opened = 0;
    std::string printed = load(example_file(), &opened);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::string(config_signature), "103");
    EXPECT_EQ(hash_entries, DEFAULT_HASH_ENTRIES);
    EXPECT_EQ(ecache_size, DEFAULT_ECACHE_SIZE);
    EXPECT_EQ(pn_pool_nodes, PN_DEFAULT_POOL);
    EXPECT_EQ(eval_table_scale, 1.0);
    EXPECT_EQ(razoring + zh_hand_scaling + zh_king_patterns, 3);
    EXPECT_EQ(razor_drops + drop_pruning + learning_on + single_reply_flag + recapture_extension + zh_king_safety, 0);
    EXPECT_EQ(std::memcmp(b.tropism, ZH_TROPISM, sizeof b.tropism), 0);
    EXPECT_EQ(std::memcmp(b.safety, ZH_KING_SAFETY, sizeof b.safety), 0);
    // Without a file: the built-in settings and the signature "110".
    EXPECT_EQ(load_config_file("/nonexistent/vekna.rc"), 0);
    EXPECT_EQ(std::string(config_signature), "110");
    // A file of the earlier defaults, quiet drops a ply shallower, signs as it always did.
    EXPECT_EQ(load(with_values({{6, "1"}})), "");
    EXPECT_EQ(razor_drops, 1);
    EXPECT_EQ(std::string(config_signature), "111");
}

TEST(Config, ValuesReachTheirSettings) {
    std::string text =
        "# sizes\n# (several comment lines in a row)\n#\n"
        "1000000\r\n# cache\n500000\n123456\n1.0\n"
        "0\n0\n1\n1\n0\n1\n1\n0\n1\n";
    std::string printed = load(text);
    EXPECT_EQ(hash_entries, 1000000);
    EXPECT_EQ(ecache_size, 500000);
    EXPECT_EQ(pn_pool_nodes, 123456);
    EXPECT_EQ(zh_hand_scaling, 0);
    EXPECT_EQ(razor_drops, 0);
    EXPECT_EQ(drop_pruning, 1);
    EXPECT_EQ(learning_on, 1);
    EXPECT_EQ(razoring, 0);
    EXPECT_EQ(single_reply_flag, 1);
    EXPECT_EQ(recapture_extension, 1);
    EXPECT_EQ(zh_king_patterns, 0);
    EXPECT_EQ(zh_king_safety, 1);
    // 1 + 4 (unscaled) + 16 (drop pruning) + 128 (king safety).
    EXPECT_EQ(std::string(config_signature), "149");
    // The tables were not given: they keep their built-in rows, and the file's end is reported.
    EXPECT_EQ(std::memcmp(builtin_tables().tropism, ZH_TROPISM, sizeof ZH_TROPISM), 0);
    EXPECT_EQ(printed, "vekna.rc ends before ZH_TROPISM (value 14 of 33): it and the rest keep their defaults.\n");
}

TEST(Config, TheThreadCountIsTheLastValueAndOptional) {
    // The example holds 1; a count is taken, a file that ends before it keeps 1 without a word,
    // and a count out of range is reported. None of them changes the signature.
    struct Case {
        std::string text, printed;
        int threads;
    } cases[] = {
        {example_file(), "", 1},
        {replace_value(34, "4"), "", 4},
        {replace_value(34, "64"), "", 64},
        {with_values({{34, "# no count"}}), "", 1},
        {replace_value(34, "0"),
         "vekna.rc line " + std::to_string(line_of_value(34)) +
             ": search_threads takes a whole number from 1 to 64, not \"0\"; using 1.\n",
         1},
        {replace_value(34, "65"),
         "vekna.rc line " + std::to_string(line_of_value(34)) +
             ": search_threads takes a whole number from 1 to 64, not \"65\"; using 1.\n",
         1},
    };
    for (const Case& c : cases) {
        search_threads = 7;  // what a file must not leave behind
        EXPECT_EQ(load(c.text), c.printed) << c.threads;
        EXPECT_EQ(search_threads, c.threads);
        EXPECT_EQ(std::string(config_signature), "103");
    }
    search_threads = 1;
}

TEST(Config, TheScaleTruncatesEveryTableEntryTowardZero) {
    std::string printed = load(with_values({{4, "0.5"}, {14, "3 -3 7 -7 1 -1 0"}}));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(eval_table_scale, 0.5);
    EXPECT_EQ(std::string(config_signature), "99");
    const int pawn_row[8] = {0, 1, -1, 3, -3, 0, 0, 0};
    for (int d = 0; d < 8; d++) EXPECT_EQ(ZH_TROPISM[ZH_PAWN][d], pawn_row[d]) << d;
    const Tables& b = builtin_tables();
    for (int k = 1; k < 5; k++)
        for (int d = 0; d < 8; d++) EXPECT_EQ(ZH_TROPISM[k][d], d ? b.tropism[k][d] / 2 : b.tropism[k][d]);
    for (int r = 0; r < 15; r++)
        for (int c = 0; c < 9; c++) EXPECT_EQ(ZH_KING_SAFETY[r][c], b.safety[r][c] / 2) << r << " " << c;
    EXPECT_EQ(ZH_KING_SAFETY[0][0], -2);  // -5 x 0.5 = -2.5
}

TEST(Config, BadValuesAreReportedByLineAndKeepTheirDefaults) {
    struct Case {
        int value;           // which value line (1-based) is replaced
        const char* text;    // by this
        const char* message; // the report, after "vekna.rc line N: "
    };
    const Case cases[] = {
        {1, "0", "hash_entries must be above 0, not 0; using 300000.\n"},
        {1, "-5", "hash_entries must be above 0, not -5; using 300000.\n"},
        {1, "abc", "hash_entries wants a whole number, not \"abc\"; using 300000.\n"},
        {1, "12.5", "hash_entries wants a whole number, not \"12.5\"; using 300000.\n"},
        {1, "", "hash_entries wants a whole number, not \"\"; using 300000.\n"},
        {1, "99999999999", "hash_entries 99999999999 needs more memory than this machine has; using 300000.\n"},
        {1, "99999999999999999999999", "hash_entries 99999999999999999999999 needs more memory than this machine "
                                       "has; using 300000.\n"},
        {2, "-1", "ecache_size must be above 0, not -1; using 200000.\n"},
        {3, "x7", "pn_pool_nodes wants a whole number, not \"x7\"; using 200000.\n"},
        {4, "nan", "eval_table_scale wants a number from -100 to 100, not \"nan\"; using 1.\n"},
        {4, "1e9", "eval_table_scale wants a number from -100 to 100, not \"1e9\"; using 1.\n"},
        {5, "2", "zh_hand_scaling takes 0 or 1, not \"2\"; using 1.\n"},
        {9, "yes", "razoring takes 0 or 1, not \"yes\"; using 1.\n"},
        {13, "1 1", "zh_king_safety takes 0 or 1, not \"1 1\"; using 0.\n"},
        {14, "40 20 10 3 1 1", "a ZH_TROPISM row takes 7 whole numbers from -100000 to 100000, not \"40 20 10 3 1 "
                               "1\"; keeping the built-in row.\n"},
        {15, "0 50 70 35 10 2 1 0", "a ZH_TROPISM row takes 7 whole numbers from -100000 to 100000, not \"0 50 70 "
                                    "35 10 2 1 0\"; keeping the built-in row.\n"},
        {33, "1 2 3 4 5 6 7 8 200000", "a ZH_KING_SAFETY row takes 9 whole numbers from -100000 to 100000, not \"1 "
                                       "2 3 4 5 6 7 8 200000\"; keeping the built-in row.\n"},
        {20, "\x01\x7f\xff", "a ZH_KING_SAFETY row takes 9 whole numbers from -100000 to 100000, not \"???\"; "
                             "keeping the built-in row.\n"},
    };
    const Tables& b = builtin_tables();
    for (const Case& c : cases) {
        std::string printed = load(replace_value(c.value, c.text));
        EXPECT_EQ(printed, "vekna.rc line " + std::to_string(line_of_value(c.value)) + ": " + c.message) << c.text;
        // Every setting is as built in: the file otherwise holds the defaults.
        EXPECT_EQ(std::string(config_signature), "103") << c.text;
        EXPECT_EQ(hash_entries, DEFAULT_HASH_ENTRIES);
        EXPECT_EQ(ecache_size, DEFAULT_ECACHE_SIZE);
        EXPECT_EQ(pn_pool_nodes, PN_DEFAULT_POOL);
        EXPECT_EQ(std::memcmp(b.tropism, ZH_TROPISM, sizeof b.tropism), 0) << c.text;
        EXPECT_EQ(std::memcmp(b.safety, ZH_KING_SAFETY, sizeof b.safety), 0) << c.text;
    }
}

TEST(Config, SizesMustFitTheMachineTogether) {
    // The hash tables take most of the memory, so that an evaluation cache that fits alone
    // no longer fits beside them.
    unsigned long long memory = static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    unsigned long long hash = memory / 48 * 9 / 10, cache = memory / 12 / 2;
    if (hash > INT_MAX || cache > INT_MAX) GTEST_SKIP() << "the machine is too large for this case";
    std::string text = std::to_string(hash) + "\n" + std::to_string(cache) + "\n";
    std::string printed = load(text);
    EXPECT_EQ(hash_entries, static_cast<int>(hash));
    EXPECT_EQ(ecache_size, DEFAULT_ECACHE_SIZE);
    EXPECT_TRUE(contains(printed, "vekna.rc line 2: ecache_size " + std::to_string(cache) +
                                      " needs more memory than this machine has; using 200000.\n"))
        << printed;
}

// A proof pool is judged by the memory its records take: one that fits beside hash tables filling
// nine tenths of the machine is taken (it was once counted at three times its size and refused).
TEST(Config, ProofPoolsThatFitAreTaken) {
    unsigned long long memory = static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    unsigned long long hash = memory / 48 * 9 / 10;
    unsigned long long left = memory - hash * 48 - static_cast<unsigned long long>(DEFAULT_ECACHE_SIZE) * sizeof(ECacheEntry);
    unsigned long long pool = left / (2 * sizeof(PNNode));  // half of what is left
    if (hash > INT_MAX || pool > INT_MAX) GTEST_SKIP() << "the machine is too large for this case";
    std::string printed = load(std::to_string(hash) + "\n" + std::to_string(DEFAULT_ECACHE_SIZE) + "\n" +
                               std::to_string(pool) + "\n");
    EXPECT_EQ(pn_pool_nodes, static_cast<int>(pool)) << printed;
    EXPECT_FALSE(contains(printed, "needs more memory")) << printed;
}

TEST(Config, DamagedFilesNeverCrashOrHang) {
    std::string binary;
    for (int i = 0; i < 4096; i++) binary += static_cast<char>((i * 7919) & 255);
    std::string long_line(1000, '7');
    const std::string cases[] = {
        "",                                          // empty
        "# only a comment",                          // no value at all
        "300000",                                    // no line end
        binary,                                      // foreign
        std::string(100, '\0') + "\n123\n",          // NUL bytes
        long_line + "\n" + long_line + "\n",         // long lines are cut
        std::string(3 << 20, '#'),                   // one enormous comment line
        [] {                                         // enormous: many comment lines before the values
            std::string t;
            for (int i = 0; i < 200000; i++) t += "# comment line\n";
            return t + "1000\n";
        }(),
    };
    for (const std::string& text : cases) {
        int opened = 0;
        std::string printed = load(text, &opened);
        EXPECT_EQ(opened, 1);
        EXPECT_GT(hash_entries, 0);
        EXPECT_GT(ecache_size, 0);
        EXPECT_GT(pn_pool_nodes, 0);
        EXPECT_LT(printed.size(), 4000u) << printed;
    }
    // The enormous files stop at the limit.
    std::string printed = load(std::string(3 << 20, '#'));
    EXPECT_TRUE(contains(printed, "vekna.rc: only the first 1048576 bytes are read.\n")) << printed;
    // A long line is cut to 255 characters: the number is too large, and its rest is not a line.
    printed = load(long_line + "\n2000\n");
    EXPECT_TRUE(contains(printed, "vekna.rc line 1: hash_entries " + long_line.substr(0, 40) + "... needs more memory"))
        << printed;
    EXPECT_EQ(ecache_size, 2000);
    // A folder of that name is no configuration file.
    std::string dir = e2e::make_work_dir() + "/vekna.rc";
    mkdir(dir.c_str(), 0755);
    EXPECT_EQ(load_config_file(dir.c_str()), 0);
}

// ---------------------------------------------------------------------------
// Through the built vekna
// ---------------------------------------------------------------------------

// run_in: a session of the built vekna in a folder holding `config` as vekna.rc.
std::string run_in(const std::string& config, const std::string& input, int* status = nullptr) {
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/vekna.rc", config);
    e2e::Engine engine(dir);
    engine.send(input);
    int code = engine.finish(120);
    if (status) *status = code;
    return engine.output;
}

TEST(ConfigEndToEnd, TheFileSizesTheTablesAndSignsTheEngine) {
    // The example: the built-in sizes, and the signature of a file holding the defaults.
    std::string out = run_in(example_file(), "xboard\nnew\nquit\n");
    EXPECT_FALSE(contains(out, "No configuration file!"));
    EXPECT_TRUE(contains(out, "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
                              "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
                              "Allocated 200000 eval cache entries, totalling 2400000 bytes.\n"));
    EXPECT_TRUE(contains(out, "tellics set 1 Vekna 11.2SE QZ (2001-12-28/103)\n"));
    // Larger tables, and a scale that drops the unscaled bit.
    out = run_in("# a bigger machine\n" + with_values({{1, "1000000"}, {2, "500000"}}), "xboard\nnew\nquit\n");
    EXPECT_TRUE(contains(out, "Allocated 2*1000000 hash entries, totalling 40000000 bytes.\n"
                              "Allocated 1000000 quiescenthash entries, totalling 20000000 bytes.\n"
                              "Allocated 500000 eval cache entries, totalling 6000000 bytes.\n"));
    out = run_in(replace_value(4, "0.5"), "xboard\nnew\nquit\n");
    EXPECT_TRUE(contains(out, "(2001-12-28/99)\n"));
}

// net_tropism: what the built-in closeness table adds to the crazyhouse score of a position, for
// the side to move: its score less the score with the table emptied.
int net_tropism(const char* fen) {
    int saved[5][8];
    std::memcpy(saved, ZH_TROPISM, sizeof saved);
    build_tropism_tables();
    engine_setup::fresh_game(CRAZYHOUSE, fen);
    clear_eval_cache();
    int with_table = evaluate();
    std::memset(ZH_TROPISM, 0, sizeof saved);
    build_tropism_tables();
    clear_eval_cache();
    int without = evaluate();
    std::memcpy(ZH_TROPISM, saved, sizeof saved);
    build_tropism_tables();
    clear_eval_cache();
    return with_table - without;
}

TEST(ConfigEndToEnd, TheTablesReachTheCrazyhouseEvaluation) {
    // The closeness bonus of the pieces (the example holds the built-in table) moves with the scale.
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1";
    const std::string input = std::string("variant crazyhouse\nsetboard ") + fen + "\neval\nquit\n";
    const int tropism = net_tropism(fen);
    auto eval_with = [&](const std::string& scale) {
        std::string out = run_in(replace_value(4, scale), input);
        size_t at = out.find("Eval: ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    std::string plain = eval_with("1.0"), none = eval_with("0"), doubled = eval_with("2");
    EXPECT_EQ(plain, "Eval: " + std::to_string(std::stoi(none.substr(6)) + tropism));
    EXPECT_EQ(doubled, "Eval: " + std::to_string(std::stoi(none.substr(6)) + 2 * tropism));
}

TEST(ConfigEndToEnd, ABadLineIsReportedAndTheEnginePlaysOn) {
    int status = -1;
    std::string out = run_in("0\nlots\n", "sd 2\ngo\nquit\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(contains(out, "vekna.rc line 1: hash_entries must be above 0, not 0; using 300000.\n"
                              "vekna.rc line 2: ecache_size wants a whole number, not \"lots\"; using 200000.\n"
                              "vekna.rc ends before pn_pool_nodes (value 3 of 33): it and the rest keep their "
                              "defaults.\n"
                              "Allocated 2*300000 hash entries"))
        << out;
    EXPECT_TRUE(contains(out, "Nodes: "));
}

TEST(ConfigEndToEnd, AFailedAllocationEndsTheProgramWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // 20000000 slots (960 MB) fit the machine but not a 400 MB address-space limit.
    std::string dir = e2e::make_work_dir();
    write_file(dir + "/vekna.rc", replace_value(1, "20000000"));
    std::string command = "cd " + dir + " && ulimit -v 400000 && exec " VEKNA_BINARY " < /dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out, "Out of memory allocating hashtables.\n");
#endif
}

}  // namespace
