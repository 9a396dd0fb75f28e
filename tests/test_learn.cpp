// The position learning files: the record layout, the ring, loading into the always-replace
// table, damaged files, two engines writing one file, and a learned position met in a later game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../board/board.h"
#include "../book/book.h"
#include "../front/front.h"
#include "../search/search.h"
#include "e2e.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t word(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put_word(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// record: the 20 bytes of a learn record.
Bytes record(int depth_byte, int best, uint32_t key, uint32_t hold, int32_t score) {
    Bytes b = {static_cast<uint8_t>(depth_byte), 0, 0, 0, static_cast<uint8_t>(best), 0, 0, 0};
    put_word(b, key);
    put_word(b, hold);
    put_word(b, static_cast<uint32_t>(score));
    return b;
}

Bytes header(uint32_t count, uint32_t last) {
    Bytes b;
    put_word(b, count);
    put_word(b, last);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In a fresh working folder: the tables, the start position of a variant, and the learn files.
void set_up(int which_variant, int giveaway = 0) {
    static bool ready = [] {
        init_zobrist();
        hash_entries = 1 << 16;
        allocate_hash_tables(console_reporter());
        return true;
    }();
    (void)ready;
    ASSERT_EQ(chdir(e2e::make_work_dir().c_str()), 0);
    set_variant(which_variant, giveaway);
    init_game();
    compute_hash();
    clear_hash_tables();
    testing::internal::CaptureStdout();
    open_learn_files(console_reporter());
    testing::internal::GetCapturedStdout();
}

// store_quietly: store_learned_position without its report line.
void store_quietly(int score, int best, int depth) {
    testing::internal::CaptureStdout();
    store_learned_position(score, best, depth, console_reporter());
    testing::internal::GetCapturedStdout();
}

// learned: the always-replace entry of a key, when it holds that key. The table keeps entries
// encoded, so the entry is a copy; the last few copies stay valid, as a test compares two.
const TTEntry* learned(uint32_t key) {
    constexpr int KEPT = 8;
    static TTEntry copies[KEPT];
    static int next = 0;
    TTEntry e = tt_always_entry(tt_slot_of(key));
    if (e.key != key) return nullptr;
    TTEntry* kept = &copies[next++ % KEPT];
    *kept = e;
    return kept;
}

TEST(Learn, StoresWriteWholeRecordsInTheRing) {
    set_up(NORMAL);
    struct Case {
        int black_to_move, score, best, depth;
        uint8_t depth_byte, best_byte;
    };
    const Case cases[] = {
        {0, 37, 12, 5, 5, 12},
        {1, -20, 3, 7, 128 + 7, 3},
        {0, -999500, -1, 200, 63, 255},   // a proof search's refuted move keeps the deepest depth
        {1, 999990, 300, 64, 128 + 63, 255},  // an index that does not fit the byte is no move
        {0, 0, 254, 3, 3, 254},
    };
    uint32_t key = 0x12345678;
    int n = 0;
    for (const Case& c : cases) {
        white_to_move = !c.black_to_move;
        hash_key = key + n;
        hold_hash = 0xC0FFEE00 + n;
        testing::internal::CaptureStdout();
        store_learned_position(c.score, c.best, c.depth, console_reporter());
        std::string printed = testing::internal::GetCapturedStdout();
        char expected[128];
        std::snprintf(expected, sizeof expected, "Learning score: %d  best: %d  depth:%d  hash: %X\n", c.score,
                      c.best, c.depth, hash_key);
        EXPECT_EQ(printed, expected);
        n++;
        Bytes file = read_bytes("standard.lrn");
        ASSERT_EQ(file.size(), static_cast<size_t>(LEARN_HEADER_BYTES + n * LEARN_RECORD_BYTES));
        EXPECT_EQ(word(file, 0), static_cast<uint32_t>(n));
        EXPECT_EQ(word(file, 4), static_cast<uint32_t>(n));
        Bytes rec(file.end() - LEARN_RECORD_BYTES, file.end());
        EXPECT_EQ(rec, record(c.depth_byte, c.best_byte, hash_key, hold_hash, c.score)) << c.score;
    }
    // The other variants' files stay empty.
    EXPECT_TRUE(read_bytes("bug.lrn").empty());
    EXPECT_TRUE(read_bytes("suicide.lrn").empty());
}

TEST(Learn, TheRingKeepsTheLatestRecords) {
    set_up(NORMAL);
    // Silence the report lines of many stores.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (int i = 1; i <= LEARN_SLOTS; i++) {
        hash_key = static_cast<uint32_t>(i);
        store_learned_position(i, 1, 5, console_reporter());
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    const size_t full = LEARN_HEADER_BYTES + static_cast<size_t>(LEARN_SLOTS) * LEARN_RECORD_BYTES;
    Bytes file = read_bytes("standard.lrn");
    ASSERT_EQ(file.size(), full);
    EXPECT_EQ(word(file, 0), static_cast<uint32_t>(LEARN_SLOTS));
    EXPECT_EQ(word(file, 4), static_cast<uint32_t>(LEARN_SLOTS));
    // The 50000th store counts up to the cap and writes slot 1 again; the next writes slot 2.
    const uint32_t expected_last[] = {1, 2, 3};
    for (uint32_t last : expected_last) {
        hash_key = 0xABC00000 + last;
        store_quietly(-1, 1, 5);
        file = read_bytes("standard.lrn");
        ASSERT_EQ(file.size(), full);
        EXPECT_EQ(word(file, 0), static_cast<uint32_t>(LEARN_CAPACITY));
        EXPECT_EQ(word(file, 4), last);
        EXPECT_EQ(word(file, LEARN_HEADER_BYTES + (last - 1) * LEARN_RECORD_BYTES + 8), hash_key);
    }
    // Loading meets the newest record of slot 1 and the old one of slot 4.
    clear_hash_tables();
    load_learned_positions();
    EXPECT_NE(learned(0xABC00001), nullptr);
    EXPECT_EQ(learned(1), nullptr);
    ASSERT_NE(learned(4), nullptr);
    EXPECT_EQ(learned(4)->score, 4);
}

TEST(Learn, LoadingFillsTheAlwaysTableByVariant) {
    struct Case {
        int variant, giveaway;
        const char* file;
        int kind;
    };
    const Case cases[] = {
        {NORMAL, 0, "standard.lrn", BOUND_EXACT},
        {CRAZYHOUSE, 0, "bug.lrn", BOUND_EXACT},
        {SUICIDE, 0, "suicide.lrn", BOUND_UPPER},
        {SUICIDE, 1, "giveaway.lrn", BOUND_UPPER},
        {LOSERS, 0, "losers.lrn", BOUND_UPPER},
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.giveaway);
        white_to_move = 0;
        hash_key = 0x5000;
        hold_hash = 0x77;
        store_quietly(-999500, 255, 200);
        hash_key = 0x6100;
        store_quietly(MATE_BOUND, LEARN_NO_MOVE, LEARN_MAX_DEPTH);  // a forced win for the side to move
        white_to_move = 1;
        hash_key = 0x6000;
        store_quietly(150, 17, 9);
        // A record of depth 200 as the bits alone keep it (72) loads as depth -56.
        Bytes file = read_bytes(c.file) + record(72, 255, 0x7000, 0x77, -999500);
        file[0] = 3;
        file[4] = 3;
        write_bytes(c.file, file);
        clear_hash_tables();
        load_learned_positions();
        const TTEntry* proven = learned(0x5000);
        ASSERT_NE(proven, nullptr) << c.file;
        EXPECT_EQ(proven->depth, LEARN_MAX_DEPTH);
        EXPECT_EQ(proven->move, NO_MOVE);
        EXPECT_EQ(proven->flags, 1 + 4 * c.kind);  // Black to move, no threat
        EXPECT_EQ(proven->hold, 0x77u);
        EXPECT_EQ(proven->score, -999500);
        const TTEntry* searched = learned(0x6000);
        ASSERT_NE(searched, nullptr);
        EXPECT_EQ(searched->depth, 9);
        EXPECT_EQ(searched->move, 17);
        EXPECT_EQ(searched->flags, 4 * c.kind);
        ASSERT_NE(learned(0x6100), nullptr);
        EXPECT_EQ(learned(0x6100)->flags >> 2, c.kind == BOUND_UPPER ? BOUND_LOWER : BOUND_EXACT);
        ASSERT_NE(learned(0x7000), nullptr);
        EXPECT_EQ(learned(0x7000)->depth, -56);
        // The depth table is left alone.
        EXPECT_NE(tt_depth_entry(tt_slot_of(0x5000)).key, 0x5000u);
    }
    // Bughouse reads the crazyhouse file (and the search writes nothing in bughouse).
    set_up(CRAZYHOUSE);
    hash_key = 0x8000;
    store_quietly(5, 1, 4);
    set_variant(BUGHOUSE, giveaway_mode);
    clear_hash_tables();
    load_learned_positions();
    EXPECT_NE(learned(0x8000), nullptr);
    // Giveaway and suicide do not share their results.
    set_up(SUICIDE, 1);
    hash_key = 0x9000;
    store_quietly(5, 1, 4);
    set_variant(variant, 0);
    clear_hash_tables();
    load_learned_positions();
    EXPECT_EQ(learned(0x9000), nullptr);
}

TEST(Learn, DamagedFilesLoseNoGoodRecord) {
    const Bytes good_a = record(5, 1, 0xA1, 0xA2, 100), good_b = record(128 + 6, 2, 0xB1, 0xB2, -40);
    Bytes reserved_set = record(5, 1, 0xC1, 0xC2, 7);
    reserved_set[2] = 9;
    const Bytes beyond_mate = record(5, 1, 0xD1, 0xD2, 2000000), empty_slot = Bytes(LEARN_RECORD_BYTES, 0);
    std::string text;
    for (int i = 0; i < 60; i++) text += "this is not a learn file at all\n";
    struct Case {
        const char* name;
        Bytes file;
        int good;            // good records in the file (good_a first, then good_b)
        uint32_t next_slot;  // where the next store goes
    };
    const Case cases[] = {
        {"empty", {}, 0, 1},
        {"short header", {1, 0, 0}, 0, 1},
        {"header only", header(0, 0), 0, 1},
        {"truncated record", header(2, 2) + good_a + Bytes(good_b.begin(), good_b.begin() + 9), 1, 2},
        {"records beyond the count", header(1, 1) + good_a + good_b, 2, 3},
        {"corrupt records between", header(5, 5) + good_a + reserved_set + beyond_mate + empty_slot + good_b, 2, 6},
        {"garbage header", header(0xFFFFFFF9u, 1000000000) + good_a + good_b, 2, 3},
        {"count below the last slot", header(1, 2) + good_a + good_b, 2, 3},
        {"foreign", Bytes(text.begin(), text.end()), 0, static_cast<uint32_t>((text.size() - 8) / 20 + 1)},
    };
    for (const Case& c : cases) {
        set_up(NORMAL);
        write_bytes("standard.lrn", c.file);
        clear_hash_tables();
        load_learned_positions();
        EXPECT_EQ(learned(0xA1) != nullptr, c.good >= 1) << c.name;
        EXPECT_EQ(learned(0xB1) != nullptr, c.good >= 2) << c.name;
        EXPECT_EQ(learned(0xC1), nullptr) << c.name;
        EXPECT_EQ(learned(0xD1), nullptr) << c.name;
        if (c.good >= 2) {
            EXPECT_EQ(learned(0xB1)->flags & 1, 1) << c.name;
        }
        // The next store lands after the last whole record and is met by the next load.
        hash_key = 0xE1;
        store_quietly(11, 1, 4);
        Bytes after = read_bytes("standard.lrn");
        size_t end = LEARN_HEADER_BYTES + c.next_slot * LEARN_RECORD_BYTES;
        ASSERT_GE(after.size(), end) << c.name;
        EXPECT_LE(after.size(), std::max(c.file.size(), end)) << c.name;
        EXPECT_EQ(word(after, 4), c.next_slot) << c.name;
        EXPECT_EQ(word(after, end - 12), 0xE1u) << c.name;
        clear_hash_tables();
        load_learned_positions();
        EXPECT_NE(learned(0xE1), nullptr) << c.name;
        EXPECT_EQ(learned(0xA1) != nullptr, c.good >= 1) << c.name;
    }
}

TEST(Learn, AnEnormousFileIsReadOnlyAsFarAsTheRing) {
    set_up(NORMAL);
    write_bytes("standard.lrn", header(1, 1) + record(5, 1, 0xA1, 0xA2, 100));
    ASSERT_EQ(truncate("standard.lrn", off_t{1} << 32), 0);  // 4 GiB, sparse
    clear_hash_tables();
    load_learned_positions();
    EXPECT_NE(learned(0xA1), nullptr);
    // The header holds together, so the next record goes into slot 2; the file does not grow.
    hash_key = 0xE1;
    store_quietly(11, 1, 4);
    struct stat st;
    ASSERT_EQ(stat("standard.lrn", &st), 0);
    EXPECT_EQ(st.st_size, off_t{1} << 32);
    Bytes start(LEARN_HEADER_BYTES + 2 * LEARN_RECORD_BYTES);
    std::ifstream("standard.lrn", std::ios::binary).read(reinterpret_cast<char*>(start.data()),
                                                          static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, header(2, 2) + record(5, 1, 0xA1, 0xA2, 100) + record(4, 1, 0xE1, hold_hash, 11));
    // A header that does not hold together in so long a file starts the ring again.
    write_bytes("standard.lrn", header(7, 3));
    ASSERT_EQ(truncate("standard.lrn", off_t{1} << 32), 0);
    store_quietly(12, 1, 4);
    std::ifstream("standard.lrn", std::ios::binary).read(reinterpret_cast<char*>(start.data()),
                                                          static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(word(start, 0), static_cast<uint32_t>(LEARN_CAPACITY));
    EXPECT_EQ(word(start, 4), 1u);
    unlink("standard.lrn");
}

TEST(Learn, TwoProcessesStoreWithoutLosingRecords) {
    set_up(NORMAL);
    constexpr int PER_PROCESS = 3000;
    pid_t children[2];
    for (int p = 0; p < 2; p++) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // Each engine opens the files itself, as two programs in one folder do.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            open_learn_files(console_reporter());
            for (int i = 0; i < PER_PROCESS; i++) {
                hash_key = static_cast<uint32_t>((p + 1) << 24 | i);
                store_learned_position(i, 1, 5, console_reporter());
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Bytes file = read_bytes("standard.lrn");
    ASSERT_EQ(file.size(), static_cast<size_t>(LEARN_HEADER_BYTES + 2 * PER_PROCESS * LEARN_RECORD_BYTES));
    EXPECT_EQ(word(file, 0), 2u * PER_PROCESS);
    EXPECT_EQ(word(file, 4), 2u * PER_PROCESS);
    std::set<uint32_t> keys;
    for (int s = 0; s < 2 * PER_PROCESS; s++) {
        size_t at = LEARN_HEADER_BYTES + static_cast<size_t>(s) * LEARN_RECORD_BYTES;
        uint32_t key = word(file, at + 8);
        EXPECT_EQ(word(file, at + 16), key & 0xFFFFFF);  // the score each process gave
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 2u * PER_PROCESS);
}

// ---------------------------------------------------------------------------
// Through the built vekna
// ---------------------------------------------------------------------------

// Black to move can take a knight on f6, walking into a mate in three that two plies do not
// see; White's position after the capture is the mate.
constexpr const char* BEFORE = "2r5/p2N2kn/5N2/3BR2p/8/1PP3P1/P5P1/5RK1 b - - 0 46";
constexpr const char* AFTER = "2r5/p2N2k1/5n2/3BR2p/8/1PP3P1/P5P1/5RK1 w - - 0 47";

// engine_move: the move the engine plays in `fen` with depth limit `depth`, in folder `dir`. The
// depth decides what is searched and learned; the time per move only bounds it.
std::string engine_move(const std::string& dir, const char* fen, int depth, std::string* output = nullptr) {
    e2e::Engine engine(dir);
    engine.send("xboard\nnew\nforce\nsetboard " + std::string(fen) + "\nst 300\nsd " + std::to_string(depth) + "\ngo\n");
    std::string move;
    if (engine.wait_for("\nmove ", 300)) {
        engine.wait_for("\n", 5);
        size_t at = engine.output.rfind("\nmove ");
        move = engine.output.substr(at + 6, engine.output.find('\n', at + 6) - at - 6);
    }
    engine.send("quit\n");
    engine.finish();
    if (output) *output = engine.output;
    return move;
}

TEST(LearnEndToEnd, APositionSearchedDeeplyIsMetInALaterGame) {
    std::string fresh = e2e::make_work_dir(), taught = e2e::make_work_dir();
    // Without learning, two plies take the knight.
    EXPECT_EQ(engine_move(fresh, BEFORE, 3), "h7f6");
    // A first game searches the position after the capture deeply and finds the mate.
    std::string out;
    EXPECT_EQ(engine_move(taught, AFTER, 8, &out), "e5e7");
    EXPECT_TRUE(contains(out, "Learning score: 999994  best: ")) << out;
    // A later game in the same folder meets that result two plies down and keeps the knight.
    std::string second = engine_move(taught, BEFORE, 3, &out);
    EXPECT_NE(second, "h7f6") << out;
    EXPECT_FALSE(second.empty());
}

TEST(LearnEndToEnd, ARefutedMoveStaysRefutedInTheNextGame) {
    // A fresh engine's first move of a suicide game, then the same game with that move refuted.
    std::string fresh = e2e::make_work_dir(), taught = e2e::make_work_dir();
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";
    auto first_move = [&](const std::string& dir) {
        e2e::Engine engine(dir);
        engine.send("xboard\nvariant suicide\nforce\nsetboard " + std::string(start) + "\nsd 3\ngo\n");
        EXPECT_TRUE(engine.wait_for("\nmove ", 60));
        engine.wait_for("\n", 5);
        std::string move = engine.output.substr(engine.output.rfind("\nmove ") + 6, 4);
        engine.send("quit\n");
        engine.finish();
        return move;
    };
    std::string first = first_move(fresh);
    ASSERT_EQ(first.size(), 4u);
    // The proof search's record of that move refuted: the position after it, Black to move and won.
    set_up(SUICIDE);
    ASSERT_TRUE(set_board_fen(start, console_reporter()));
    Move played[1];
    ASSERT_TRUE(parse_move(first.c_str(), played[0]));
    make_move(played, 0);
    close_learn_files();
    ASSERT_EQ(chdir(taught.c_str()), 0);
    testing::internal::CaptureStdout();
    open_learn_files(console_reporter());
    store_learned_position(MATE_BOUND, LEARN_NO_MOVE, 200, console_reporter());
    close_learn_files();
    testing::internal::GetCapturedStdout();
    unmake_move(played, 0);
    std::string second = first_move(taught);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), 4u);
}

TEST(LearnEndToEnd, LearnFilesThatCannotBeMadeAreReported) {
    std::string dir = e2e::make_work_dir();
    ASSERT_EQ(mkdir((dir + "/standard.lrn").c_str(), 0755), 0);
    std::string out;
    EXPECT_FALSE(engine_move(dir, "4k3/8/8/8/8/8/3R4/4K3 w - - 0 1", 4, &out).empty());
    EXPECT_TRUE(contains(out, "No .OPN opening book found.\nNo standard learn file.\nError creating standard learn "
                              "file.\nNo crazyhouse learn file.\n"))
        << out;
    EXPECT_TRUE(contains(out, "Learning score: "));
}

// no_room_for_files: in the engine's process, every write that would make a file grow fails
// (EFBIG, the signal ignored), as on a full disk; it needs neither privileges nor a file system.
void no_room_for_files() {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A full disk loses the learn records; the engine says so once per file and plays on.
TEST(LearnEndToEnd, AFullDiskIsToldOncePerFile) {
    std::string dir = e2e::make_work_dir();
    e2e::Engine engine(dir, no_room_for_files);
    const std::string told = "Could not store learning in standard.lrn (File too large); the engine plays on without it.\n";
    // Each search waits for no input, so that it reaches its depth.
    engine.send("xboard\neasy\n");
    for (const char* game : {"variant normal\nsetboard 4k3/8/8/8/8/8/3R4/4K3 w - - 0 1\n",
                             "variant normal\nsetboard 4k3/8/8/8/8/8/3R4/4K3 b - - 0 1\n",
                             "variant suicide\nsetboard 8/8/4p3/8/8/8/3PP3/8 w - - 0 1\n"}) {
        engine.send(std::string("force\nsd 4\n") + game + "go\n");
        ASSERT_TRUE(engine.wait_for("\nmove ", 120)) << game << engine.output;
    }
    engine.send("quit\n");
    EXPECT_EQ(engine.finish(), 0);
    const std::string& out = engine.output;
    size_t at = out.find(told);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(told, at + 1), std::string::npos);
    EXPECT_TRUE(contains(out, "Could not store learning in suicide.lrn (File too large)")) << out;
    int moves = 0;
    for (size_t m = out.find("\nmove "); m != std::string::npos; m = out.find("\nmove ", m + 1)) moves++;
    EXPECT_EQ(moves, 3);
    struct stat st;
    ASSERT_EQ(stat((dir + "/standard.lrn").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST(LearnEndToEnd, TwoEnginesShareOneFolder) {
    const char* positions[] = {
        "4k3/8/8/8/8/8/3R4/4K3 w - - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3",
        "8/5k2/8/3P4/8/8/5K2/8 w - - 0 1",
        "r3k2r/ppp2ppp/2n5/3qp3/8/2N5/PPPP1PPP/R1BQK2R w KQkq - 0 8",
    };
    std::string dir = e2e::make_work_dir();
    e2e::Engine a(dir), b(dir);
    for (e2e::Engine* e : {&a, &b}) e->send("xboard\nnew\nst 300\nsd 4\n");  // the depth decides
    int stores = 0;
    for (int round = 0; round < 4; round++)
        for (const char* fen : positions) {
            for (e2e::Engine* e : {&a, &b}) e->send("force\nsetboard " + std::string(fen) + "\ngo\n");
            for (e2e::Engine* e : {&a, &b}) {
                ASSERT_TRUE(e->wait_for("Learning score: ", 60));
                ASSERT_TRUE(e->wait_for("\nmove ", 60));
                stores++;
            }
        }
    for (e2e::Engine* e : {&a, &b}) {
        e->send("quit\n");
        EXPECT_EQ(e->finish(), 0);
    }
    Bytes file = read_bytes(dir + "/standard.lrn");
    ASSERT_EQ(file.size(), static_cast<size_t>(LEARN_HEADER_BYTES + stores * LEARN_RECORD_BYTES));
    EXPECT_EQ(word(file, 0), static_cast<uint32_t>(stores));
    EXPECT_EQ(word(file, 4), static_cast<uint32_t>(stores));
    for (int s = 0; s < stores; s++) {
        size_t at = LEARN_HEADER_BYTES + static_cast<size_t>(s) * LEARN_RECORD_BYTES;
        EXPECT_EQ(file[at] & 127, 4) << s;  // every record whole: depth 4, reserved bytes 0
        EXPECT_EQ(file[at + 1] | file[at + 2] | file[at + 3] | file[at + 5] | file[at + 6] | file[at + 7], 0) << s;
    }
}

}  // namespace
