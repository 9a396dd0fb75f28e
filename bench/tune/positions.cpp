// Positions for the tuner: setting up a variant and an EPD line, writing one, and self-play games.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>

#include "../../eval/eval.h"
#include "../../front/front.h"
#include "../../front/loop.h"
#include "../../movegen/movegen.h"
#include "../../search/search.h"
#include "../bench.h"
#include "tune.h"

namespace {

SearchState tune_search;  // the generator's own search (large: static storage)

constexpr int MAX_GAME_PLIES = 400;       // a self-play game longer than this is scored a draw
constexpr int ADJUDICATE_SCORE = 2000;    // both engines agree on a lead this big ...
constexpr int ADJUDICATE_PLIES = 6;       // ... for this many half-moves: the game is over
constexpr int FIRST_RECORDED_PLY = 4;     // the first half-moves after the random ones are not kept
constexpr int HOME_SQUARES = 32;          // ranks 1, 2, 7 and 8
constexpr int QUIESCENCE_LIMIT = 32;      // the depth limit of the quiet test's quiescence search

// home_square: the mailbox square of home bit b (a1..h2, then a7..h8).
int home_square(int b) { return square_of(b % 8, b < 16 ? b / 8 : 6 + (b - 16) / 8); }

// START_CODES: what stands on each home square at the start of a game.
constexpr int START_CODES[HOME_SQUARES] = {
    W_ROOK, W_KNIGHT, W_BISHOP, W_QUEEN, W_KING, W_BISHOP, W_KNIGHT, W_ROOK,
    W_PAWN, W_PAWN,   W_PAWN,   W_PAWN,  W_PAWN, W_PAWN,   W_PAWN,   W_PAWN,
    B_PAWN, B_PAWN,   B_PAWN,   B_PAWN,  B_PAWN, B_PAWN,   B_PAWN,   B_PAWN,
    B_ROOK, B_KNIGHT, B_BISHOP, B_QUEEN, B_KING, B_BISHOP, B_KNIGHT, B_ROOK};

// play: makes a move on the game record as the front end's move does, keeping the key before it
// and its undo record for the repetition test.
void play(const Move& move) {
    play_on_record(move);
    rebuild_piece_list();
}

// legal_moves: the legal moves of the side to move, as the search would generate them.
int legal_moves(Move* legal) {
    Move list[MOVE_LIST_SIZE];
    int checked = in_check();
    int count = gen_search_moves(list, checked), n = 0;
    ply = 1;
    for (int i = 0; i < count; i++)
        if (is_legal(list, i, checked)) legal[n++] = list[i];
    ply = 0;
    return n;
}

// is_quiet: the side to move is not in check and no capture changes the static score (the
// quiescence search gives the score it stands on).
bool is_quiet() {
    if (in_check()) return false;
    ply = 1;
    int stand = evaluate();
    int resolved = qsearch(tune_search, -MATE, MATE, QUIESCENCE_LIMIT);
    ply = 0;
    return stand == resolved;
}

}  // namespace

bool start_variant(int which, int giveaway) {
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));  // as the front end starts
    variant = which;
    giveaway_mode = giveaway;
    load_piece_values(which);
    init_game();
    compute_hash();
    return true;
}

bool variant_by_name(const char* name, int& which, int& giveaway) {
    giveaway = 0;
    if (!std::strcmp(name, "normal")) which = NORMAL;
    else if (!std::strcmp(name, "crazyhouse")) which = CRAZYHOUSE;
    else if (!std::strcmp(name, "bughouse")) which = BUGHOUSE;
    else if (!std::strcmp(name, "suicide")) which = SUICIDE;
    else if (!std::strcmp(name, "giveaway")) which = SUICIDE, giveaway = 1;
    else if (!std::strcmp(name, "losers")) which = LOSERS;
    else return false;
    return true;
}

bool set_epd_position(const char* line, double& result) {
    // 1. The board, from the text before the first ';'.
    char fen[256];
    size_t n = std::strcspn(line, ";\n");
    if (n == 0 || n >= sizeof fen) return false;
    std::memcpy(fen, line, n);
    fen[n] = '\0';
    std::memset(moved_count, 0, sizeof(int) * BOARD_SIZE);
    if (!set_board_fen(fen, console_reporter())) return false;
    start_game_record();
    // 2. The result operation, c9 "1-0" (also "0-1", "1/2-1/2").
    const char* op = std::strstr(line, "c9 \"");
    if (!op) return false;
    op += 4;
    if (!std::strncmp(op, "1-0", 3)) result = 1.0;
    else if (!std::strncmp(op, "0-1", 3)) result = 0.0;
    else if (!std::strncmp(op, "1/2", 3)) result = 0.5;
    else return false;
    // 3. What a FEN does not keep: the home squares left and the castling done, from the c7
    //    operation when the line has it, else guessed from the board.
    const char* state = std::strstr(line, "c7 \"");
    unsigned long moved = 0;
    int castled[2] = {0, 0};
    if (state && std::sscanf(state + 4, "%lx %d %d", &moved, &castled[0], &castled[1]) == 3) {
        for (int b = 0; b < HOME_SQUARES; b++)
            if (moved >> b & 1) moved_count[home_square(b)] = 1;
        white_castled = castled[0] >= 0 && castled[0] <= 2 ? castled[0] : 0;
        black_castled = castled[1] == 0 || castled[1] == 3 || castled[1] == 4 ? castled[1] : 0;
    } else {
        for (int b = 0; b < HOME_SQUARES; b++)
            if (board[home_square(b)] != START_CODES[b]) moved_count[home_square(b)] = 1;
        if (board[G1] == W_KING && board[F1] == W_ROOK) white_castled = 1;
        if (board[C1] == W_KING && board[D1] == W_ROOK) white_castled = 2;
        if (board[G8] == B_KING && board[F8] == B_ROOK) black_castled = 3;
        if (board[C8] == B_KING && board[D8] == B_ROOK) black_castled = 4;
    }
    compute_phase();
    return true;
}

std::string epd_position() {
    // 1. The placement, rank 8 first, with the hands of the drop variants.
    std::string text;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = board[square_of(file, rank)];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            if (empty) text += static_cast<char>('0' + empty), empty = 0;
            text += is_white(code) ? PIECE_LETTERS_UPPER[code] : PIECE_LETTERS[code];
        }
        if (empty) text += static_cast<char>('0' + empty);
        if (rank) text += '/';
    }
    if (variant == CRAZYHOUSE || variant == BUGHOUSE) {
        text += '[';
        for (int side = 0; side < 2; side++)
            for (int code = W_PAWN + side; code <= B_BISHOP; code += 2)
                for (int k = 0; k < holdings[side][code]; k++)
                    text += side ? PIECE_LETTERS[code] : PIECE_LETTERS_UPPER[code];
        text += ']';
    }
    // 2. Side, castling rights (as the moved squares allow them), en passant.
    text += white_to_move ? " w " : " b ";
    std::string rights;
    if (!moved_count[E1] && board[E1] == W_KING) {
        if (!moved_count[H1] && board[H1] == W_ROOK) rights += 'K';
        if (!moved_count[A1] && board[A1] == W_ROOK) rights += 'Q';
    }
    if (!moved_count[E8] && board[E8] == B_KING) {
        if (!moved_count[H8] && board[H8] == B_ROOK) rights += 'k';
        if (!moved_count[A8] && board[A8] == B_ROOK) rights += 'q';
    }
    text += rights.empty() ? "-" : rights;
    if (ep_square)
        text += std::string(" ") + static_cast<char>('a' + FILE_OF.v[ep_square] - 1) +
                static_cast<char>('0' + RANK_OF.v[ep_square]);
    else
        text += " -";
    // 3. The state a FEN loses, and the result.
    unsigned long moved = 0;
    for (int b = 0; b < HOME_SQUARES; b++)
        if (moved_count[home_square(b)]) moved |= 1UL << b;
    char state[64];
    std::snprintf(state, sizeof state, " %d 1; c7 \"%08lx %d %d\";", fifty, moved, white_castled, black_castled);
    return text + state;
}

int self_play(const PlayOptions& o) {
    // 1. The openings.
    FILE* in = std::fopen(o.openings, "r");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", o.openings);
        return 1;
    }
    std::vector<std::string> openings;
    char line[512];
    while (std::fgets(line, sizeof line, in))
        if (line[0] != '#' && std::strchr(line, '/')) openings.emplace_back(line, std::strcspn(line, ";\n"));
    std::fclose(in);
    if (openings.empty()) return 1;
    FILE* out = std::fopen(o.out, "w");
    if (!out) return 1;
    if (!quiet_start_up()) return 1;
    fixed_time = 100000000;
    std::mt19937_64 rng(o.seed);
    std::unordered_set<uint64_t> seen;
    long kept = 0;
    for (int game = 0; game < o.games; game++) {
        // 2. An opening and a few random half-moves.
        start_variant(o.variant, o.giveaway);
        const std::string& fen = openings[rng() % openings.size()];
        std::memset(moved_count, 0, sizeof(int) * BOARD_SIZE);
        if (!set_board_fen(fen.c_str(), console_reporter())) continue;
        start_game_record();
        game_result = RESULT_NONE;
        clear_hash_tables();
        clear_eval_cache();
        int random_plies = o.random_plies + static_cast<int>(rng() % 3);
        bool dead = false;
        for (int i = 0; i < random_plies && !dead; i++) {
            Move legal[MOVE_LIST_SIZE];
            int n = legal_moves(legal);
            if (n == 0) dead = true;
            else play(legal[rng() % n]);
        }
        if (dead) continue;
        // 3. The game, each side searching to the depth, the quiet positions kept.
        std::vector<std::string> positions;
        int result = RESULT_NONE, lead_plies = 0, last_lead = 0;
        for (int played = 0; played < MAX_GAME_PLIES; played++) {
            max_depth = o.depth + static_cast<int>(rng() % 2);
            Move best{};
            int saved = silence();
            Decision decision = think(tune_search, console_reporter());
            best = decision.move;
            restore(saved);
            ply = 0;
            bool no_move = best.from == 0 && best.target == 0;
            if (game_result != RESULT_NONE && (no_move || game_result != win_result(white_to_move))) {
                result = game_result;
                break;
            }
            if (no_move) break;
            if (played >= FIRST_RECORDED_PLY && is_quiet()) {
                uint64_t key = (static_cast<uint64_t>(hash_key) << 32) ^ ecache_entry_hold_key();
                if (seen.insert(key).second) positions.push_back(epd_position());
            }
            // Both sides agreeing on a big lead end the game.
            int lead = decision.searched() ? (white_to_move ? decision.score : -decision.score) : 0;
            lead_plies = (lead >= ADJUDICATE_SCORE && last_lead > 0) || (lead <= -ADJUDICATE_SCORE && last_lead < 0)
                             ? lead_plies + 1 : (std::abs(lead) >= ADJUDICATE_SCORE ? 1 : 0);
            last_lead = lead;
            play(best);
            if (game_result != RESULT_NONE) {
                result = game_result;
                break;
            }
            game_draw_check();
            if (game_result != RESULT_NONE) {
                result = game_result;
                break;
            }
            if (lead_plies >= ADJUDICATE_PLIES) {
                result = win_result(last_lead > 0);
                break;
            }
        }
        // 4. The positions with the game's result.
        const char* text = result == RESULT_WHITE_WINS ? "1-0" : result == RESULT_BLACK_WINS ? "0-1" : "1/2-1/2";
        for (const std::string& p : positions) {
            std::fprintf(out, "%s c9 \"%s\";\n", p.c_str(), text);
            kept++;
        }
        std::fflush(out);
        if ((game + 1) % 50 == 0) std::fprintf(stderr, "%d games, %ld positions\n", game + 1, kept);
    }
    std::fclose(out);
    std::fprintf(stderr, "%d games, %ld positions\n", o.games, kept);
    return 0;
}
