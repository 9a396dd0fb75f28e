// Suicide endgame tables: the index of a position, damaged and missing files, the cache, the
// generated values against a plain minimax and against the plain repeated sweeps, and won endings
// played out by the engine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../board/board.h"
#include "../front/front.h"
#include "../movegen/movegen.h"
#include "../suicide_tables/suicide_tables.h"
#include "e2e.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Folder: a fresh temporary folder that the test works in; removed with what it holds.
struct Folder {
    std::string path = e2e::make_work_dir();
    std::string previous;
    Folder() {
        char here[4096];
        previous = getcwd(here, sizeof(here)) ? here : "/";
        EXPECT_EQ(chdir(path.c_str()), 0);
        clear_three_piece_cache();
    }
    ~Folder() {
        if (chdir(previous.c_str()) != 0) return;
        std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) std::printf("could not remove %s\n", path.c_str());
    }
};

// quietly: runs f with the engine's output sent to /dev/null.
template <class F>
void quietly(F&& f) {
    std::fflush(stdout);
    int saved = dup(1);
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink) dup2(fileno(sink), 1);
    f();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (sink) std::fclose(sink);
}

// set_up: a suicide position from a FEN (no kings needed).
void set_up(const char* fen) {
    set_variant(SUICIDE, 0);
    load_piece_values(SUICIDE);
    ASSERT_TRUE(set_board_fen(fen, console_reporter())) << fen;
    ply = 0;
}

// place: pieces given as codes and table squares, and the side to move, on an empty board.
void place(const int* codes, const int* squares, int count, int white) {
    if (variant != SUICIDE || giveaway_mode) {
        set_variant(SUICIDE, 0);
        load_piece_values(SUICIDE);
    }
    clear_board();
    for (int k = 0; k < count; k++) board[table_square_to_board(squares[k])] = codes[k];
    rebuild_piece_list();
    count_material();
    compute_hash();
    white_to_move = white;
    ep_square = 0;
}

void write_file(const std::string& name, const std::string& bytes) {
    mkdir("stb", 0777);
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tables: materials given as the letters of White's first or lone piece, then Black's.
int code_of(char letter, bool white) {
    const char* at = std::strchr("PNBRQK", letter);
    return TYPE_CODE[at - "PNBRQK"] + (white ? 0 : 1);
}

// build_tables: the two-piece tables and the listed three-piece ones, in the order given (each after
// the tables its promotions reach), written under stb/ of the current folder.
void build_tables(const std::vector<std::string>& materials) {
    quietly([&] {
        generate_two_piece_tables(console_reporter());
        write_two_piece_file();
        static int8_t buffer[THREE_PIECE_BYTES];
        for (const std::string& m : materials) {
            generate_three_piece_table(code_of(m[0], true), code_of(m[1], false), code_of(m[2], false), buffer, console_reporter());
            write_three_piece_table(code_of(m[0], true), code_of(m[1], false), code_of(m[2], false), buffer, console_reporter());
        }
    });
    clear_three_piece_cache();
}

// The lone king against every pair of pieces, a king and a pawn against it and a pawn against a
// knight and a king, with what their promotions need.
const std::vector<std::string> KING_ENDINGS = {
    "KNN", "KNK", "KNR", "KNQ", "KNB", "KKK", "KRK", "KRR", "KRQ", "KQK", "KQQ", "KBK", "KBR", "KBQ",
    "KBB", "KPN", "KPK", "KPR", "KPQ", "KPB", "KPP", "NNK", "RNK", "QNK", "BNK", "PNK"};

// ---------------------------------------------------------------------------
// The witness: a plain minimax over the legal moves, by the engine's own move generator
// ---------------------------------------------------------------------------

inline int distance(int v) { return 127 - (v < 0 ? -v : v); }

// Witness: the value of positions up to a number of plies from the end, remembered by position.
// A value found with `depth` plies to go is at most depth - 1 plies from the end; a child's value
// further away than its plies could decide (known from a deeper visit) is left out, so that a win
// is never taken through a longer line than the shortest one.
struct Witness {
    struct Known {
        int value, depth;  // value, or TABLE_UNKNOWN when `depth` plies did not decide it
    };
    std::unordered_map<uint64_t, Known> memo;

    // key: the pieces in square order, the side to move and the en-passant square.
    static uint64_t key() {
        int squares[4], count = 0;
        for (uint64_t bits = side_pieces[0] | side_pieces[1]; bits && count < 4; bits &= bits - 1)
            squares[count++] = piece_list[__builtin_ctzll(bits)];
        for (int a = 1; a < count; a++)
            for (int b = a; b > 0 && squares[b] < squares[b - 1]; b--) std::swap(squares[b], squares[b - 1]);
        uint64_t k = static_cast<uint64_t>(count) << 8 | static_cast<uint64_t>(white_to_move) << 7 |
                     static_cast<uint64_t>(ep_square);
        for (int i = 0; i < count; i++) k = k << 11 | static_cast<uint64_t>(board[squares[i]]) << 7 | squares[i];
        return k;
    }

    static void count(int* whites, int* blacks) {
        *whites = __builtin_popcountll(side_pieces[0]);
        *blacks = __builtin_popcountll(side_pieces[1]);
    }

    // after_move: the value of the position just reached, for the side that moved into it.
    int after_move(int depth) {
        int whites, blacks;
        count(&whites, &blacks);
        int mover = white_to_move ? blacks : whites, other = whites + blacks - mover;
        if (mover == 0) return 126;  // the mover has given everything away
        if (other == 0) return -127;
        Move list[MOVE_LIST_SIZE];
        if (gen_moves(list, ALL_MOVES) == 0) return mover < other ? 126 : mover > other ? -127 : 0;
        int v = value(depth);
        if (v == TABLE_UNKNOWN || v == 0) return v;
        return v > 0 ? 1 - v : -v - 1;
    }

    // value: the value for the side to move, or TABLE_UNKNOWN when `depth` plies do not decide it.
    int value(int depth) {
        Move list[MOVE_LIST_SIZE];
        int n = gen_moves(list, ALL_MOVES);
        if (n == 0) {  // as the tables store a position without a move
            int whites, blacks;
            count(&whites, &blacks);
            int mine = white_to_move ? whites : blacks, theirs = whites + blacks - mine;
            return mine < theirs ? 126 : mine > theirs ? -127 : 0;
        }
        if (depth == 0) return TABLE_UNKNOWN;
        uint64_t k = key();
        auto found = memo.find(k);
        if (found != memo.end() && (found->second.value != TABLE_UNKNOWN || found->second.depth >= depth))
            return found->second.value;
        int best = TABLE_UNKNOWN;
        bool all_known = true;
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            int v = after_move(depth - 1);
            unmake_move(list, i);
            if (v != TABLE_UNKNOWN && v != 0 && distance(v) > depth - 1) v = TABLE_UNKNOWN;
            if (v == TABLE_UNKNOWN) all_known = false;
            if (v > best) best = v;
        }
        int v = best > 0 || all_known ? best : TABLE_UNKNOWN;
        memo[k] = Known{v, depth};
        return v;
    }
};

// ---------------------------------------------------------------------------
// The plain sweep: every position valued again and again from its children until nothing changes
// ---------------------------------------------------------------------------

int plain_child_value();

// best_child: the largest child value of the listed moves when it is a win or every child is known,
// else TABLE_UNKNOWN.
int best_child(const Move* list, int n) {
    int best = TABLE_UNKNOWN;
    bool all_known = true;
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        int v = plain_child_value();
        unmake_move(list, i);
        if (v == TABLE_UNKNOWN) all_known = false;
        if (v > best) best = v;
    }
    return best > 0 || all_known ? best : TABLE_UNKNOWN;
}

// plain_child_value: the value of the position just reached, for the side that moved into it.
int plain_child_value() {
    int whites = 0, blacks = 0;
    Witness::count(&whites, &blacks);
    int mine = white_to_move ? blacks : whites, theirs = whites + blacks - mine;
    if (!mine) return 126;
    if (!theirs) return -127;
    Move list[MOVE_LIST_SIZE];
    int n = gen_moves(list, ALL_MOVES);
    if (!n) return mine < theirs ? 126 : mine > theirs ? -127 : 0;
    bool en_passant = false;
    for (int i = 0; i < n; i++) en_passant = en_passant || list[i].ep;
    // A pending en-passant capture is compulsory, and no table holds the position: one ply further.
    int v = en_passant ? best_child(list, n) : suicide_table_probe(white_to_move);
    if (v == TABLE_UNKNOWN || v == 0) return v;
    return v > 0 ? 1 - v : -v - 1;
}

// plain_sweep: one table by repeated sweeps. The two-piece tables keep a value once found; the
// three-piece ones value every position again on every sweep.
void plain_sweep(const int* codes, int count, int8_t* values) {
    int size = count == 2 ? TABLE_BLOCK : THREE_PIECE_BYTES;
    std::memset(values, 0x80, static_cast<size_t>(size));
    ply = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (int side = 0; side < 2; side++)
            for (int index = side * size / 2; index < (side + 1) * size / 2; index++) {
                int squares[3] = {unfold(index / (size / 64) % 32), count == 2 ? index % 64 : index / 64 % 64, index % 64};
                bool ok = true;
                for (int k = 0; k < count; k++) {
                    if (TABLE_TYPE[codes[k]] == 0 && (squares[k] < 8 || squares[k] >= 56)) ok = false;
                    for (int j = 0; j < k; j++) ok = ok && squares[j] != squares[k];
                }
                if (!ok || (count == 2 && values[index] != TABLE_UNKNOWN)) continue;
                place(codes, squares, count, side);
                Move list[MOVE_LIST_SIZE];
                int n = gen_moves(list, ALL_MOVES), v = TABLE_UNKNOWN;
                if (n == 0) {
                    v = count == 2 ? 0 : side ? 126 : -127;
                } else {
                    v = best_child(list, n);
                    if (v == 0) v = TABLE_UNKNOWN;  // a draw is no value to store
                }
                if (v != TABLE_UNKNOWN && v != values[index]) {
                    values[index] = static_cast<int8_t>(v);
                    changed = true;
                }
            }
    }
    for (int i = 0; i < size; i++)
        if (values[i] == TABLE_UNKNOWN) values[i] = 0;
    clear_board();
}

// ---------------------------------------------------------------------------
// The index of a position
// ---------------------------------------------------------------------------

TEST(TableFormat, PositionsFindTheirEntry) {
    struct Row {
        const char* fen;
        int pieces, table, index;
    };
    const Row rows[] = {
        // King against king, White to move: block 20, side 1; a1 folds to 0, h8 is 63.
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 2, 20, (32 + 0) * 64 + 63},
        // The same kings seen from the e-h files are mirrored: h1 becomes a1, a8 becomes h8.
        {"k7/8/8/8/8/8/8/7K w - - 0 1", 2, 20, (32 + 0) * 64 + 63},
        // A white rook against a black knight: the knight first, the side flipped, nothing rotated.
        {"8/8/8/8/8/2n5/8/R7 w - - 0 1", 2, PAIR_SLOT.v[1][3], (0 + FOLD.v[18]) * 64 + 0},
        // A black pawn against a white knight: rotated so that the pawn runs up the board (c6 to
        // f3, then mirrored to c3; the knight g1 to b8, mirrored to g8).
        {"8/8/2p5/8/8/8/8/6N1 b - - 0 1", 2, PAIR_SLOT.v[0][1], (32 + FOLD.v[18]) * 64 + 62},
        // A lone black king against a white knight and bishop: no pawn, so no rotation; the knight
        // (lower type) is p1 whatever the scan order.
        {"8/8/8/8/8/8/8/B1Nk4 b - - 0 1", 3, three_piece_id(5, 1, 2), (32 + 3) * 4096 + 2 * 64 + 0},
        // Pawns turn the board when the lone piece is Black: the lone king h1 goes to a8.
        {"8/8/8/8/8/1P6/8/N6k w - - 0 1", 3, three_piece_id(5, 0, 1), (0 + FOLD.v[56]) * 4096 + 46 * 64 + 63},
        // Four pieces, three of one colour, one alone: no table.
        {"8/8/8/8/8/8/8/KNn4k w - - 0 1", 0, 0, 0},
        {"8/8/8/8/8/8/8/KNB5 w - - 0 1", 0, 0, 0},
        {"8/8/8/8/8/8/8/K7 w - - 0 1", 0, 0, 0},
    };
    for (const Row& row : rows) {
        set_up(row.fen);
        int codes[3], squares[3], count = 0;
        for (int s = 0; s < 64 && count < 3; s++)
            if (board[table_square_to_board(s)] != EMPTY) codes[count] = board[table_square_to_board(s)], squares[count++] = s;
        bool four = false;
        for (int s = 0, seen = 0; s < 64; s++) four = four || (board[table_square_to_board(s)] != EMPTY && ++seen > 3);
        TableEntry e = four ? TableEntry{0, 0, 0} : locate_entry(codes, squares, count, white_to_move);
        EXPECT_EQ(e.pieces, row.pieces) << row.fen;
        if (!row.pieces) continue;
        EXPECT_EQ(e.table, row.table) << row.fen;
        EXPECT_EQ(e.index, row.index) << row.fen;
    }
}

// ---------------------------------------------------------------------------
// Missing, damaged and cached files
// ---------------------------------------------------------------------------

TEST(TableFiles, DamagedFilesAreNeverRead) {
    Folder folder;
    ASSERT_TRUE(allocate_table_memory());
    const std::string whole(TWO_PIECE_BYTES, '\x05');
    struct Row {
        const char* what;
        std::string bytes;
        int loads;
    };
    std::string unresolved = whole;
    unresolved[1234] = '\x80';
    const Row rows[] = {
        {"whole", whole, 1},
        {"one byte short", whole.substr(0, TWO_PIECE_BYTES - 1), 0},
        {"one byte long", whole + "x", 0},
        {"empty", "", 0},
        {"an unresolved byte", unresolved, 0},
    };
    for (const Row& row : rows) {
        write_file(TWO_PIECE_FILE, row.bytes);
        int loaded = -1;
        quietly([&] { loaded = load_two_piece_tables(console_reporter()); });
        EXPECT_EQ(loaded, row.loads) << row.what;
        set_up("8/8/8/8/8/8/8/K6k w - - 0 1");
        EXPECT_EQ(suicide_table_probe(1), row.loads ? 5 : TABLE_UNKNOWN) << row.what;
    }
    // A folder where the file should be, and no file at all.
    std::remove(TWO_PIECE_FILE);
    mkdir(TWO_PIECE_FILE, 0777);
    quietly([&] { EXPECT_EQ(load_two_piece_tables(console_reporter()), 0); });
    rmdir(TWO_PIECE_FILE);
    quietly([&] { EXPECT_EQ(load_two_piece_tables(console_reporter()), 0); });
    EXPECT_EQ(suicide_table_probe(1), TABLE_UNKNOWN);
    EXPECT_EQ(last_table_miss, MISS_TWO_PIECE_FILE);

    // Three pieces: a short file and a missing one give no value; a whole one is read.
    set_up("8/8/8/8/8/8/8/KN5k w - - 0 1");  // a lone black king against a white king and knight
    write_file("stb/KNK.bin", std::string(THREE_PIECE_BYTES - 4096, '\x07'));
    EXPECT_EQ(suicide_table_probe(1), TABLE_UNKNOWN);
    EXPECT_EQ(last_table_miss, MISS_THREE_PIECE_FILE);
    char reason[80];
    describe_table_miss(reason, sizeof(reason));
    EXPECT_STREQ(reason, "stb/KNK.bin is missing or damaged");
    std::remove("stb/KNK.bin");
    EXPECT_EQ(suicide_table_probe(1), TABLE_UNKNOWN);
    write_file("stb/KNK.bin", std::string(THREE_PIECE_BYTES, '\x07'));
    EXPECT_EQ(suicide_table_probe(1), 7);
    // A pending en-passant capture is no table position.
    set_up("8/8/8/8/3pP3/8/8/8 b - e3 0 1");
    EXPECT_EQ(suicide_table_probe(0), TABLE_UNKNOWN);
    EXPECT_EQ(last_table_miss, MISS_EN_PASSANT);
}

TEST(TableFiles, TheNinthMaterialEvictsTheLeastRecentlyUsed) {
    Folder folder;
    ASSERT_TRUE(allocate_table_memory());
    clear_three_piece_cache();
    // Nine materials of a lone king against a knight and another piece; each file holds its number.
    const char* others = "NBRQK";
    std::vector<std::string> names;
    for (int a = 0; a < 2; a++)
        for (int b = a; b < 5 && names.size() < 9; b++) names.push_back(std::string("K") + others[a] + others[b]);
    auto probe = [&](size_t k) {
        // White king h8 against black pieces on a1 and c1 (kings sort last among the types).
        int codes[3] = {code_of(names[k][1], false), code_of(names[k][2], false), W_KING};
        int squares[3] = {0, 2, 63};
        place(codes, squares, 3, 1);
        return suicide_table_probe(1);
    };
    for (size_t k = 0; k < names.size(); k++) write_file("stb/" + names[k] + ".bin", std::string(THREE_PIECE_BYTES, static_cast<char>(k + 1)));
    for (size_t k = 0; k < 8; k++) EXPECT_EQ(probe(k), static_cast<int>(k + 1)) << names[k];
    EXPECT_EQ(probe(0), 1);          // the first is used again: the second is now the oldest
    EXPECT_EQ(probe(8), 9);          // the ninth takes the second's slot
    for (const std::string& name : names) std::remove(("stb/" + name + ".bin").c_str());
    EXPECT_EQ(probe(0), 1);          // still cached
    EXPECT_EQ(probe(8), 9);
    EXPECT_EQ(probe(2), 3);
    EXPECT_EQ(probe(1), TABLE_UNKNOWN);  // evicted, and its file is gone
}

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

TEST(TableGeneration, TablesAgreeWithAPlainMinimaxAndTheRulesOfTheEnd) {
    Folder folder;
    build_tables(KING_ENDINGS);
    // 1. Random positions of every material built: each value the minimax decides within its plies
    //    must be the table's, and each position it leaves open must be further from the end.
    constexpr int PLIES = 5;
    std::mt19937 random(14);
    Witness witness;
    int decided = 0, checked = 0;
    std::vector<std::string> materials = KING_ENDINGS;
    for (const char* two : {"NN", "NK", "RK", "QK", "BK", "KK", "PN", "PK", "PR", "PB", "PP"}) materials.push_back(two);
    for (const std::string& m : materials) {
        for (int sample = 0; sample < 50; sample++) {
            int count = static_cast<int>(m.size()), codes[3], squares[3];
            for (int k = 0; k < count; k++) {
                codes[k] = code_of(m[k], k == 0);
                bool clash = true;
                while (clash) {
                    squares[k] = static_cast<int>(random() % 64);
                    clash = codes[k] <= B_PAWN && (squares[k] < 8 || squares[k] >= 56);
                    for (int j = 0; j < k; j++) clash = clash || squares[j] == squares[k];
                }
            }
            // Either colour may hold the lone piece.
            bool swap_colours = random() & 1;
            for (int k = 0; k < count && swap_colours; k++) codes[k] = colour_swap(codes[k]), squares[k] = 63 - squares[k];
            place(codes, squares, count, static_cast<int>(random() & 1));
            int table = suicide_table_probe(white_to_move);
            ASSERT_NE(table, TABLE_UNKNOWN) << m;
            int seen = witness.value(PLIES);
            checked++;
            if (seen != TABLE_UNKNOWN) {
                decided++;
                EXPECT_EQ(table, seen) << m << " sample " << sample;
            } else {
                EXPECT_TRUE(table == 0 || distance(table) >= PLIES) << m << " sample " << sample << ": " << table;
            }
        }
    }
    EXPECT_GT(decided, checked / 3);
    // 2. The ends of the game, by hand, each also solved by the minimax.
    struct Row {
        const char* what;
        const char* fen;
        int value;
    };
    const Row rows[] = {
        {"a compulsory capture gives the last piece away", "8/8/8/8/8/2b5/8/1N6 w - - 0 1", -127},
        {"the lone piece must be taken", "8/8/8/8/8/8/8/K1r4n b - - 0 1", -127},
        {"one piece each and no move: a draw", "8/8/8/4p3/4P3/8/8/8 w - - 0 1", 0},
        {"the lone side has no move and wins", "7k/8/8/8/8/n7/P7/8 w - - 0 1", 126},
        {"the side of two pieces has no move and loses", "8/8/8/8/p7/p7/K7/8 b - - 0 1", -127},
        {"a king step that leaves two pawns without a move", "8/8/8/8/p7/p7/8/1K6 w - - 0 1", 126},
        {"the pawn must become a king: thirteen plies", "8/3P4/8/8/8/8/8/2n5 w - - 0 1", 114},
    };
    for (const Row& row : rows) {
        set_up(row.fen);
        EXPECT_EQ(suicide_table_probe(white_to_move), row.value) << row.what;
        Witness plain;
        EXPECT_EQ(plain.value(distance(row.value) + 1), row.value) << row.what;
    }
    // 3. There every other promotion loses: the king is among them.
    set_up("8/3P4/8/8/8/8/8/2n5 w - - 0 1");
    Move list[MOVE_LIST_SIZE];
    ASSERT_EQ(gen_moves(list, ALL_MOVES), 5);
    for (int i = 0; i < 5; i++) {
        make_move(list, i);
        int v = suicide_table_probe(white_to_move);
        unmake_move(list, i);
        EXPECT_EQ(v < 0, list[i].promoted == W_KING) << list[i].promoted;
    }
    clear_board();
}

TEST(TableGeneration, TablesAreThoseOfThePlainSweep) {
    Folder folder;
    // A queen against a pawn and a bishop: its pawn promotes into five pawnless tables.
    build_tables({"QNB", "QBK", "QBR", "QBQ", "QBB", "QPB", "RRR"});
    // 1. The two-piece tables: the plain sweep reads the blocks it has just built.
    static int8_t fast[TWO_PIECE_BYTES];
    std::memcpy(fast, two_piece_tables, TWO_PIECE_BYTES);
    two_piece_ready = 1;
    const char* pairs[] = {"NN", "NK", "NR", "NQ", "NB", "KK", "RK", "RR", "RQ", "QK", "QQ",
                           "BK", "BR", "BQ", "BB", "PN", "PK", "PR", "PQ", "PB", "PP"};
    for (const char* m : pairs) {
        int codes[2] = {code_of(m[0], true), code_of(m[1], false)};
        plain_sweep(codes, 2, two_piece_tables + PAIR_SLOT.v[TABLE_TYPE[codes[0]]][TABLE_TYPE[codes[1]]] * TABLE_BLOCK);
    }
    EXPECT_EQ(std::memcmp(fast, two_piece_tables, TWO_PIECE_BYTES), 0);
    EXPECT_EQ(read_file(TWO_PIECE_FILE), std::string(reinterpret_cast<const char*>(fast), TWO_PIECE_BYTES));
    // 2. Three-piece tables, byte for byte.
    static int8_t plain[THREE_PIECE_BYTES];
    for (const char* m : {"QPB", "RRR"}) {
        int codes[3] = {code_of(m[0], true), code_of(m[1], false), code_of(m[2], false)};
        generating_table_id = three_piece_id(TABLE_TYPE[codes[0]], TABLE_TYPE[codes[1]], TABLE_TYPE[codes[2]]);
        generating_table = plain;
        plain_sweep(codes, 3, plain);
        generating_table_id = -1;
        generating_table = nullptr;
        std::string file = read_file(std::string("stb/") + m + ".bin");
        EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(plain), THREE_PIECE_BYTES)) << m;
    }
}

// The same for every table: minutes of work, run by hand with --gtest_also_run_disabled_tests.
TEST(TableGeneration, DISABLED_EveryTableIsThatOfThePlainSweep) {
    Folder folder;
    quietly([] { generate_suicide_tables(console_reporter()); });
    clear_three_piece_cache();
    std::string two = read_file(TWO_PIECE_FILE);
    ASSERT_EQ(two.size(), static_cast<size_t>(TWO_PIECE_BYTES));
    std::memcpy(two_piece_tables, two.data(), TWO_PIECE_BYTES);
    two_piece_ready = 1;
    static int8_t plain[THREE_PIECE_BYTES];
    for (int id = 0; id < THREE_PIECE_IDS; id++) {
        char name[16];
        three_piece_file_name(id, name);
        std::string file = read_file(name);
        if (file.empty()) continue;
        int codes[3] = {TYPE_CODE[id / 64], TYPE_CODE[id / 8 % 8] + 1, TYPE_CODE[id % 8] + 1};
        generating_table_id = id;
        generating_table = plain;
        plain_sweep(codes, 3, plain);
        generating_table_id = -1;
        int differ = 0;
        for (int i = 0; i < THREE_PIECE_BYTES; i++) differ += file[i] != plain[i];
        EXPECT_EQ(differ, 0) << name;
        std::printf("%s: %d entries differ\n", name, differ);
    }
}

TEST(TableGeneration, FilesAreWrittenWholeOrNotAtAll) {
    Folder folder;
    static int8_t bytes[THREE_PIECE_BYTES];
    std::memset(bytes, 3, sizeof(bytes));
    // 1. A file in place of an older one, and nothing left beside it.
    write_file("stb/KNB.bin", "old");
    EXPECT_EQ(write_three_piece_table(W_KING, B_KNIGHT, B_BISHOP, bytes, console_reporter()), 1);
    EXPECT_EQ(read_file("stb/KNB.bin"), std::string(THREE_PIECE_BYTES, '\x03'));
    EXPECT_EQ(std::system("test $(ls stb | wc -l) -eq 1"), 0);
    // 2. A folder that cannot take files: no file, and the failure is reported.
    ASSERT_EQ(std::system("rm -rf stb && touch stb"), 0);
    int written = 1;
    quietly([&] { written = write_three_piece_table(W_KING, B_KNIGHT, B_BISHOP, bytes, console_reporter()); });
    EXPECT_EQ(written, 0);
    quietly([&] { written = write_two_piece_file(); });
    EXPECT_EQ(written, 0);
    // 3. Without a folder it is made.
    ASSERT_EQ(std::remove("stb"), 0);
    ASSERT_TRUE(allocate_table_memory());
    EXPECT_EQ(write_two_piece_file(), 1);
    EXPECT_EQ(read_file(TWO_PIECE_FILE).size(), static_cast<size_t>(TWO_PIECE_BYTES));
}

// ---------------------------------------------------------------------------
// The engine with its tables
// ---------------------------------------------------------------------------

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(EngineTables, WonEndingsArePlayedOutPerfectly) {
    Folder folder;
    build_tables(KING_ENDINGS);
    struct Game {
        const char* fen;
        const char* result;
    };
    const Game games[] = {
        {"1K6/8/8/7p/7q/8/8/8 b - - 0 1", "0-1 {Black Mates}"},    // 61 plies: a pawn to promote
        {"8/8/8/8/8/n7/1P6/7k w - - 0 1", "1-0 {White Mates}"},    // the lone pawn, 45 plies
        {"8/5b2/8/8/8/8/8/2K1b3 b - - 0 1", "0-1 {Black Mates}"},  // two bishops, 45 plies
    };
    for (const Game& g : games) {
        e2e::Engine engine(folder.path);
        engine.send(std::string("d\nvariant suicide\nsetboard ") + g.fen + "\nsd 3\nauto\n");
        ASSERT_TRUE(engine.wait_for(g.result, 300)) << g.fen;
        engine.send("quit\n");
        EXPECT_EQ(engine.finish(), 0);
        EXPECT_TRUE(contains(engine.output, "Two-piece suicide endgame tables preloaded (using 84 kB of memory)"));
        // Replayed, every move keeps the winner's win and takes exactly one ply off the end.
        set_up(g.fen);
        int v = suicide_table_probe(white_to_move);
        ASSERT_GT(v, 0) << g.fen;
        int plies = 128 - v;
        for (const std::string& text : e2e::moves_of(engine.output)) {
            Move m{};
            ASSERT_TRUE(parse_move(text.c_str(), m)) << g.fen << " " << text;
            make_move(&m, 0);
            ply = 0;
            rebuild_piece_list();
            plies--;
            int now = suicide_table_probe(white_to_move);
            if (now == TABLE_UNKNOWN) break;  // a lone piece left: the game is over
            EXPECT_EQ(128 - (now < 0 ? -now : now), plies) << g.fen << " after " << text;
            EXPECT_EQ(now > 0, plies % 2 == 0) << g.fen << " after " << text;  // the winner moves first
        }
        EXPECT_LE(plies, 2) << g.fen;
        // The result came when the game was over, not a move early: the winner has given everything
        // away, or the side to move has no move.
        Move list[MOVE_LIST_SIZE];
        EXPECT_TRUE(piece_count == 1 || gen_moves(list, ALL_MOVES) == 0) << g.fen;
    }
    // In giveaway a side without a move wins whatever its pieces, so the tables stay out of it.
    for (const char* name : {"suicide", "giveaway"}) {
        e2e::Engine engine(folder.path);
        engine.send(std::string("xboard\nforce\nvariant ") + name + "\nsetboard 8/5b2/8/8/8/8/8/2K1b3 b - - 0 1\nsd 3\ngo\n");
        ASSERT_TRUE(engine.wait_for("EGTB Hits: ", 60)) << name;
        engine.send("quit\n");
        engine.finish();
        EXPECT_EQ(contains(engine.output, "EGTB Hits: 0  EGTB Probes: 0 "), std::string(name) == "giveaway") << name;
    }
}

// "prove" on a position that the tables call won shows the tables' first move, and the game goes on:
// the move keeps the win and takes one ply off its end, and no result line is printed.
TEST(EngineTables, ProveShowsTheTablesMoveAndTheGameGoesOn) {
    Folder folder;
    build_tables({"KNR", "NNR", "BNR", "RNR", "QNR", "PNR"});
    const char* fen = "8/8/8/3p4/8/8/8/R1N5 w - - 0 1";
    for (const char* mode : {"d\n", "xboard\nprotover 2\npost\n"}) {
        e2e::Engine engine(folder.path);
        engine.send(std::string(mode) + "variant suicide\nforce\nsetboard " + fen + "\nprove\n5\nsd 3\ngo\nping 1\n");
        ASSERT_TRUE(engine.wait_for("pong 1", 60)) << mode;
        engine.send("quit\n");
        engine.finish();
        const std::string& out = engine.output;
        const std::string won = "This position is WON.\nPV: ";
        size_t at = out.find(won);
        ASSERT_NE(at, std::string::npos) << mode << out;
        at += won.size();
        std::string first = out.substr(at, out.find(' ', at) - at);
        EXPECT_FALSE(contains(out, "mates}")) << mode;
        EXPECT_FALSE(contains(out, "Mates}")) << mode;
        EXPECT_FALSE(contains(out, "The game is over")) << mode;
        EXPECT_FALSE(e2e::moves_of(out).empty() && !contains(out, "\nmove ")) << mode << ": the engine did not move";
        if (std::string(mode) != "d\n") {
            EXPECT_TRUE(contains(out, "tellics kibitz Forced win in 4 moves.\n")) << out;
        }
        set_up(fen);
        int v = suicide_table_probe(white_to_move);
        ASSERT_GT(v, 0);
        Move m{};
        ASSERT_TRUE(parse_move(first.c_str(), m)) << mode << " '" << first << "'";
        make_move(&m, 0);
        ply = 0;
        int after = suicide_table_probe(white_to_move);
        EXPECT_EQ(after, -(v + 1)) << mode << " " << first;  // one ply nearer the end, for the loser
    }
}

TEST(EngineTables, LookupSaysWhatItFinds) {
    Folder folder;
    build_tables({});
    struct Row {
        const char* fen;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"8/8/8/8/8/2b5/8/1N6 w - - 0 1", {"Value : -127", "The side to move loses; the game ends in 1 ply"}},
        {"8/8/8/4p3/4P3/8/8/8 w - - 0 1", {"Value : 0", "Draw"}},
        {"8/8/8/8/8/8/8/KN5k w - - 0 1", {"Value : -128", "No table value: stb/KNK.bin is missing or damaged"}},
        {"8/8/8/8/8/8/8/KNn4k w - - 0 1", {"Value : -128", "No table value: the tables hold one piece against one or two only"}},
        {"8/8/8/8/3pP3/8/8/8 b - e3 0 1", {"Value : -128", "No table value: an en-passant capture is pending"}},
    };
    for (const Row& row : rows) {
        std::string out;
        e2e::Engine engine(folder.path);
        engine.send(std::string("xboard\nforce\nvariant suicide\nsetboard ") + row.fen + "\nlookup\nquit\n");
        engine.finish();
        for (const std::string& line : row.lines) EXPECT_TRUE(contains(engine.output, line + "\n")) << row.fen << "\n" << line;
    }
    // At the console lookup says that it turns the game into suicide, when it does.
    for (const char* variant : {"normal", "crazyhouse", "giveaway", "suicide"}) {
        std::string out = e2e::run(std::string("variant ") + variant + "\nlookup\nlookup\nquit\n");
        const std::string told = "lookup uses the suicide tables: the game is now suicide.\n";
        size_t at = out.find(told);
        EXPECT_EQ(at != std::string::npos, std::string(variant) != "suicide") << variant;
        if (at != std::string::npos) {
            EXPECT_EQ(out.find(told, at + told.size()), std::string::npos) << variant;
        }
    }
    // Without the two-piece file nothing is loaded, and a damaged one is said to be so.
    std::remove(TWO_PIECE_FILE);
    std::string out = e2e::run("xboard\nforce\nsetboard 8/8/8/8/8/8/8/K6k w - - 0 1\nlookup\nquit\n");
    EXPECT_FALSE(contains(out, "preloaded"));
    EXPECT_TRUE(contains(out, "Value : -128\nNo table value: stb/2pieces.bin is missing or damaged\n")) << out;
    write_file(TWO_PIECE_FILE, std::string(100, '\x01'));
    e2e::Engine damaged(folder.path);
    damaged.send("quit\n");
    damaged.finish();
    EXPECT_TRUE(contains(damaged.output, "Error reading stb/2pieces.bin\n"));
    EXPECT_FALSE(contains(damaged.output, "preloaded"));
}

TEST(EngineTables, BuildegtbWritesEveryTable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "every table takes a minute under the sanitizers; the Release builds run it";
#endif
    Folder folder;
    e2e::Engine engine(folder.path);
    engine.send("xboard\nbuildegtb\nsetboard 8/8/8/8/8/8/8/KN5k w - - 0 1\nforce\nlookup\nquit\n");
    EXPECT_EQ(engine.finish(300), 0);
    const std::string& out = engine.output;
    EXPECT_TRUE(contains(out, "Two-piece tables:\n"));
    EXPECT_TRUE(contains(out, "Generating N vs N (1 of 147, 146 left) "));
    EXPECT_TRUE(contains(out, "Saved two-piece tables in stb/2pieces.bin\n"));
    EXPECT_TRUE(contains(out, "Generating K vs N+B ("));
    EXPECT_TRUE(contains(out, "Generating P vs P+P (147 of 147, 0 left) "));
    EXPECT_TRUE(contains(out, "\nAll done.\nSuicide endgame tables: 127 files written to stb/, 0 failed, in "));
    EXPECT_FALSE(contains(out, "Warning"));
    // Every file whole, and the new tables answer at once.
    int files = 0;
    for (int id = 0; id < THREE_PIECE_IDS; id++) {
        char name[16];
        three_piece_file_name(id, name);
        std::string bytes = read_file(name);
        if (bytes.empty()) continue;
        files++;
        EXPECT_EQ(bytes.size(), static_cast<size_t>(THREE_PIECE_BYTES)) << name;
        EXPECT_EQ(bytes.find('\x80'), std::string::npos) << name;
    }
    EXPECT_EQ(files, THREE_PIECE_TABLES);
    EXPECT_EQ(read_file(TWO_PIECE_FILE).size(), static_cast<size_t>(TWO_PIECE_BYTES));
    EXPECT_TRUE(contains(out, "Value : 0\nDraw\n")) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
}

}  // namespace

