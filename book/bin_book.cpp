// The binary books: choosing a move by the popularity of the positions it leads to, and learning
// from game results. A build without gdbm has no binary books.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../movegen/movegen.h"
#include "book.h"

// The positions after the engine's binary-book moves in this game.
uint32_t book_hashes[BOOK_GAME_MOVES];
int book_sides[BOOK_GAME_MOVES];

namespace {

bool missing_book_told;  // "No BinBook found." was printed in this game

constexpr int MAX_WEIGHT_RATIO = 15;     // a move 15 times less played than the best is never chosen
constexpr double RANDOM_SPREAD = 1.35;   // how far the random bonus reaches, in units of the best weight
constexpr int RANDOM_RANGE = 32768;      // the random bonus comes in this many steps
constexpr int LEARN_LIMIT = 5;           // |learned| stays below this many times played

// legal_moves: the legal moves of the side to move into list, their number returned; in losers
// the captures alone while one of them is legal.
int legal_moves(Move* list) {
    Move all[MOVE_LIST_SIZE];
    int total = gen_moves(all, ALL_MOVES), count = 0, check = in_check();
    bool capture = false;
    for (int i = 0; i < total; i++)
        if (is_legal(all, i, check)) {
            list[count++] = all[i];
            capture |= all[i].captured != EMPTY || all[i].ep;
        }
    if (game_rules->captures != CAPTURES_LEGAL || !capture) return count;
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (list[i].captured != EMPTY || list[i].ep) list[kept++] = list[i];
    return kept;
}

// report_unopened: why a book could not be opened, as the player needs to know it.
void report_unopened(Reporter& out, const char* name, StoreStatus status, const char* missing_text) {
    switch (status) {
        case STORE_MISSING: out.note(missing_text); break;
        case STORE_BUSY: out.notef("BinBook %s is in use by another engine; going on without it.\n", name); break;
        default: out.notef("BinBook %s is not a usable book (%s); going on without it.\n", name, store_error_text()); break;
    }
}

}  // namespace

// start_book_game: a new game, which hears once more that there is no binary book.
void start_book_game() { missing_book_told = false; }

// choose_binary_book_move: the book's move for the current position, or the empty move. Every
// legal move whose position weighs enough is a candidate; the choice favours the most played.
Move choose_binary_book_move(Reporter& out) {
    // 1. The book.
    const char* name = game_rules->binary_book;
    char path[DATA_PATH_SIZE];
    StoreStatus status;
    BookStore* store = open_store(data_file(name, path, sizeof(path)), STORE_READ, &status);
    if (!store) {
        if (status != STORE_MISSING || !missing_book_told) report_unopened(out, name, status, "No BinBook found.\n");
        missing_book_told |= status == STORE_MISSING;
        return Move{};
    }
    // 2. The position after every legal move; the search's ply numbering, for the repetition test.
    int saved_ply = ply;
    ply = 1;
    Move list[MOVE_LIST_SIZE];
    int count = legal_moves(list), raw = 0, cut = 0;
    Move candidates[MOVE_LIST_SIZE];
    long long weights[MOVE_LIST_SIZE];
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        // 2.1. A book move must not repeat the game: the book is closed for the rest of it.
        if (is_repetition()) {
            out.notef("Anti-book-rep-trick...\n");
            book_line_moves = 50;
            unmake_move(list, i);
            close_store(store);
            ply = saved_ply;
            return Move{};
        }
        // 2.2. Its record.
        BookRecord record;
        if (fetch_record(store, book_key(hash_key, !white_to_move), &record)) {
            raw++;
            char text[16];
            move_to_coord(list[i], text);
            out.notef("Move %s: %ld times played, %d learned\n", text, static_cast<long>(record.played),
                        static_cast<int>(record.learned));
            long long weight = static_cast<long long>(record.played) + record.learned;
            if (weight >= BOOK_MIN_WEIGHT) {
                candidates[cut] = list[i];
                weights[cut++] = weight;
            }
        }
        unmake_move(list, i);
    }
    ply = saved_ply;
    close_store(store);
    out.notef("Book moves: raw: %d cut : %d\n", raw, cut);
    if (cut == 0) return Move{};
    // 3. A random bonus of up to 1.35 times the best weight; the rarely played never take part.
    long long best_weight = 0;
    for (int i = 0; i < cut; i++) best_weight = weights[i] > best_weight ? weights[i] : best_weight;
    for (int i = 0; i < cut; i++) {
        if (weights[i] * MAX_WEIGHT_RATIO <= best_weight) {
            weights[i] = 0;
            continue;
        }
        double r = book_random(RANDOM_RANGE);
        weights[i] += static_cast<long long>(r / (RANDOM_RANGE - 1) * static_cast<double>(best_weight) * RANDOM_SPREAD);
    }
    int chosen = 0;
    for (int i = 1; i < cut; i++)
        if (weights[i] > weights[chosen]) chosen = i;
    // 4. Remember the position it leads to, for learning from the result.
    if (book_learn_count < BOOK_GAME_MOVES) {
        make_move(candidates, chosen);
        book_hashes[book_learn_count] = hash_key;
        book_sides[book_learn_count] = !white_to_move;
        book_learn_count++;
        unmake_move(candidates, chosen);
    }
    return candidates[chosen];
}

// learn_from_result: adjusts the records of the game's last seven book positions by the outcome
// (OUTCOME_WON, OUTCOME_LOST or OUTCOME_DRAWN for the engine), most for the last, and more against
// a stronger opponent. A game teaches once: its book positions are forgotten afterwards.
void learn_from_result(int outcome, int my_rating, int opp_rating, Reporter& out) {
    // 1. The book, open for writing.
    if (book_learn_count <= 0 || variant == BUGHOUSE) return;
    const char* name = game_rules->binary_book;
    StoreStatus status;
    BookStore* store = open_store(name, STORE_WRITE, &status);
    if (!store) {
        report_unopened(out, name, status, "No BinBook found, not learning.\n");
        return;
    }
    // 2. The last positions, nearest the end of the book first.
    bool write_failed = false;
    int count = book_learn_count < BOOK_GAME_MOVES ? book_learn_count : BOOK_GAME_MOVES;
    for (int d = 1; d <= LEARN_DEPTH && d <= count; d++) {
        int i = count - d;
        double f = LEARN_FACTORS[d - 1];
        if (outcome == OUTCOME_WON)
            f *= my_rating > opp_rating ? 0.25 : 0.5;
        else if (outcome == OUTCOME_LOST)
            f *= my_rating < opp_rating ? -0.25 : -0.5;
        else
            f *= my_rating < opp_rating ? 0.3 : -0.3;
        uint32_t key = book_key(book_hashes[i], book_sides[i]);
        BookRecord record;
        if (!fetch_record(store, key, &record)) {
            out.notef("No hit in hashed book, not learning.\n");
            continue;
        }
        double weight = static_cast<double>(record.played) + record.learned;
        long long delta = std::fabs(weight * f) >= 1 ? static_cast<long long>(weight * f) : static_cast<long long>(f * 10);
        long long learned = record.learned + delta;
        if (std::llabs(learned) >= static_cast<long long>(record.played) * LEARN_LIMIT) continue;
        out.notef("Learning opening %lu, played %lu, old score %ld, new score %ld\n",
                    static_cast<unsigned long>(book_hashes[i]), static_cast<unsigned long>(record.played),
                    static_cast<long>(record.learned), static_cast<long>(learned));
        record.learned = static_cast<int32_t>(learned);
        if (!replace_record(store, key, record)) {
            out.notef("BinBook %s could not be written (%s).\n", name, store_error_text());
            write_failed = true;
            break;
        }
    }
    // 3. What the file kept in memory is written out as it closes, and may fail then (a full disk).
    if (!close_store(store) && !write_failed)
        out.notef("BinBook %s could not be written (%s).\n", name, store_error_text());
    book_learn_count = 0;
}
