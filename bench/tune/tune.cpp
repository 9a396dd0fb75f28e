// vekna_tune: self-play data for the tuner, and the fit of a variant's weights to game results.
//   vekna_tune play VARIANT OPENINGS.epd OUT.epd GAMES [DEPTH] [SEED]
//   vekna_tune tune VARIANT WEIGHTS_FILE DATA.epd|GAMES.pgn ... [--epochs N] [--rate R] [--l2 L] [--limit N] [--only NAME,...] [--verify]
// The fit is the Texel method: every position is scored by the static evaluation at the end of
// the quiescence search's line, the scale K of the logistic curve is fitted to the results first,
// then every weight the evaluation reads by full-batch gradient steps (Adam) on the mean squared
// error. Nothing is random: the same data gives the same weights.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_set>

#include <strings.h>

#include "../../book/book.h"
#include "../../eval/eval.h"
#include "../../movegen/movegen.h"
#include "../../search/search.h"
#include "../bench.h"
#include "tune.h"

namespace {

constexpr int FIT_THREADS = 4;          // threads of the gradient sums (the positions are fixed)
constexpr int QUIESCENCE_DEPTH = 32;    // the quiescence search's own limit
constexpr int MIN_USES = 200;           // a weight read in fewer positions keeps its value
constexpr int MAX_SCORE = 3000;         // positions scored beyond this are decided: left out
constexpr int NUDGE = 8;                // the step by which a weight's effect is measured
constexpr double K_LOW = 0.1, K_HIGH = 4.0;  // the range searched for the scale

// The data of the fit: each position's result and its score as a sum of weights times factors
// plus a part that no weight moves (the hands, the rounding of shifted terms).
struct Data {
    std::vector<float> result, fixed;
    std::vector<uint32_t> start;   // features of position i: start[i] .. start[i + 1] - 1
    std::vector<uint16_t> weight;  // index into the flat weight vector
    std::vector<float> factor;
};

// The flat vector of all tuned values, and where each NamedWeight's values begin in it.
struct Flat {
    std::vector<NamedWeight> named;
    std::vector<int*> where;
    std::vector<int> low, high;      // the range each value may take
    std::vector<bool> pawn_table;    // a value of PAWN_PST, whose byte table must be made again
    std::map<const int*, int> index;
};

// Collect: the features of one traced evaluation.
struct Collect {
    const Flat* flat;
    std::map<int, double> sum;
    int missing = 0;  // weights read that the tuner does not know
};

void collect_weight(void* context, const int* weight, double factor) {
    Collect& c = *static_cast<Collect*>(context);
    auto it = c.flat->index.find(weight);
    if (it == c.flat->index.end()) {
        c.missing++;
        return;
    }
    c.sum[it->second] += factor;
}

// white_score: the static score of the current position from White's side.
int white_score() { return white_to_move ? evaluate() : -evaluate(); }

// nudged_score: the White-relative score with one weight raised by `by`.
int nudged_score(const Flat& flat, int j, int by) {
    int* w = flat.where[j];
    *w += by;
    if (flat.pawn_table[j]) pawn_weights_changed();
    int score = white_score();
    *w -= by;
    if (flat.pawn_table[j]) pawn_weights_changed();
    return score;
}

// traced_score: the White-relative static score of the current position, with its features. The
// crazyhouse evaluation reports the weights it reads; for the others every weight is raised in
// turn and the change of the score measured.
int traced_score(Collect& c) {
    if (variant == CRAZYHOUSE || variant == BUGHOUSE) {
        EvalTrace trace{collect_weight, &c};
        return crazyhouse_traced(trace);
    }
    int score = white_score();
    for (size_t j = 0; j < c.flat->where.size(); j++) {
        int moved = nudged_score(*c.flat, static_cast<int>(j), NUDGE) - score;
        if (moved) c.sum[static_cast<int>(j)] = static_cast<double>(moved) / NUDGE;
    }
    return score;
}

// quiet_leaf: plays the quiescence search's line from the current position; the number of moves
// played (to take back), or -1 when the position is not one to use.
int quiet_leaf(Move* line) {
    static SearchState leaf_search;  // large: static storage
    ply = 1;
    leaf_search.pv_length[1] = 1;
    int score = qsearch(leaf_search, -MATE, MATE, QUIESCENCE_DEPTH);
    if (score == ILLEGAL_SCORE || score == -ILLEGAL_SCORE) return -1;
    int n = leaf_search.pv_length[1] - 1;
    for (int j = 0; j < n; j++) line[j] = leaf_search.pv[1][1 + j];
    for (int j = 0; j < n; j++) make_move(line, j);
    return n;
}

// add_position: the features of the current position at the end of its quiescence line.
bool add_position(Data& d, const Flat& flat, double result) {
    Move line[MAX_PLY];
    int n = quiet_leaf(line);
    if (n < 0) {
        ply = 0;
        return false;
    }
    Collect c{&flat, {}, 0};
    int score = traced_score(c);
    for (int j = n - 1; j >= 0; j--) unmake_move(line, j);
    ply = 0;
    if (std::abs(score) > MAX_SCORE) return false;
    double moved = 0;
    for (auto& [i, f] : c.sum) moved += f * *flat.where[i];
    d.result.push_back(static_cast<float>(result));
    d.fixed.push_back(static_cast<float>(score - moved));
    for (auto& [i, f] : c.sum) {
        if (f == 0) continue;
        d.weight.push_back(static_cast<uint16_t>(i));
        d.factor.push_back(static_cast<float>(f));
    }
    d.start.push_back(static_cast<uint32_t>(d.weight.size()));
    return true;
}

// read_epd: adds the positions of an EPD file of the tuner's data.
long read_epd(const char* path, Data& d, const Flat& flat, std::unordered_set<uint64_t>& seen, long limit) {
    FILE* in = std::fopen(path, "r");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return -1;
    }
    char line[512];
    long added = 0;
    while (std::fgets(line, sizeof line, in) && (limit <= 0 || static_cast<long>(d.result.size()) < limit)) {
        double result = 0;
        if (line[0] == '#' || !set_epd_position(line, result)) continue;
        if (in_check()) continue;
        uint64_t key = (static_cast<uint64_t>(hash_key) << 32) ^ ecache_entry_hold_key();
        if (!seen.insert(key).second) continue;
        if (add_position(d, flat, result)) added++;
    }
    std::fclose(in);
    return added;
}

// PgnReading: the tuner's side of the PGN reader. The positions of the game being read go into
// the data as they are played; the game's result fills in their results at its end, and a game
// without one (or one cut short by a bad move) takes its positions out again.
struct PgnReading {
    Data* d;
    const Flat* flat;
    std::unordered_set<uint64_t>* seen;
    long limit;
    long added = 0;
    size_t first = 0, first_feature = 0;  // where the game's positions begin in the data
    std::vector<uint64_t> keys;           // the game's positions, as `seen` holds them
    bool closed = false;                  // the game's result was given
};

// pgn_played: the position after a half-move of the game, when it is not in check and is new.
void pgn_played(void* context) {
    PgnReading& r = *static_cast<PgnReading*>(context);
    if (r.limit > 0 && static_cast<long>(r.d->result.size()) >= r.limit) return;
    if (in_check()) return;
    uint64_t key = (static_cast<uint64_t>(hash_key) << 32) ^ ecache_entry_hold_key();
    if (!r.seen->insert(key).second) return;
    r.keys.push_back(key);
    add_position(*r.d, *r.flat, 0);
}

// pgn_game_over: the game's result for White goes to each of its positions.
void pgn_game_over(int result, void* context) {
    PgnReading& r = *static_cast<PgnReading*>(context);
    if (result == RESULT_NONE) return;
    float white = result == RESULT_WHITE_WINS ? 1.0f : result == RESULT_BLACK_WINS ? 0.0f : 0.5f;
    for (size_t i = r.first; i < r.d->result.size(); i++) r.d->result[i] = white;
    r.closed = true;
}

// pgn_game_read: a game is done; without its result its positions leave the data.
void pgn_game_read(const PgnCounts&, void* context) {
    PgnReading& r = *static_cast<PgnReading*>(context);
    Data& d = *r.d;
    if (r.closed) {
        r.added += static_cast<long>(d.result.size() - r.first);
    } else {
        d.result.resize(r.first);
        d.fixed.resize(r.first);
        d.start.resize(r.first);
        d.weight.resize(r.first_feature);
        d.factor.resize(r.first_feature);
        for (uint64_t key : r.keys) r.seen->erase(key);
    }
    r.keys.clear();
    r.closed = false;
    r.first = d.result.size();
    r.first_feature = d.weight.size();
}

// read_pgn: adds the positions of the games of a PGN file with their results, through the book
// builder's PGN reader (every half-move of a game, from its set-up position when it has one).
long read_pgn(const char* path, Data& d, const Flat& flat, std::unordered_set<uint64_t>& seen, long limit) {
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return -1;
    }
    PgnReading r{&d, &flat, &seen, limit, 0, 0, 0, {}, false};
    r.first = d.result.size();
    r.first_feature = d.weight.size();
    PgnSink sink{nullptr, pgn_game_read, &r, pgn_played, pgn_game_over};
    NullReporter quiet;
    PgnCounts counts = replay_pgn_games(in, sink, quiet);
    std::fclose(in);
    std::printf("%s: %ld games, %ld used, %ld with a bad move, %ld of another variant or set-up\n", path, counts.games,
                counts.used, counts.bad_moves, counts.other_games);
    return r.added;
}

// read_data: the positions of an EPD file, or of a PGN file (by its name's ending).
long read_data(const char* path, Data& d, const Flat& flat, std::unordered_set<uint64_t>& seen, long limit) {
    size_t n = std::strlen(path);
    if (n >= 4 && strcasecmp(path + n - 4, ".pgn") == 0) return read_pgn(path, d, flat, seen, limit);
    return read_epd(path, d, flat, seen, limit);
}

// sigmoid: the expected result for White of a White-relative score at scale K.
inline double sigmoid(double k, double score) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

// scores: every position's score under the weights w.
std::vector<double> scores(const Data& d, const std::vector<double>& w) {
    size_t n = d.result.size();
    std::vector<double> s(n);
    for (size_t i = 0; i < n; i++) {
        double v = d.fixed[i];
        for (uint32_t j = i ? d.start[i - 1] : 0; j < d.start[i]; j++) v += d.factor[j] * w[d.weight[j]];
        s[i] = v;
    }
    return s;
}

// mean_error: the mean squared difference of result and expectation.
double mean_error(const Data& d, const std::vector<double>& s, double k) {
    double e = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double diff = d.result[i] - sigmoid(k, s[i]);
        e += diff * diff;
    }
    return s.empty() ? 0 : e / s.size();
}

// fit_k: the scale that fits the results best, by golden-section search.
double fit_k(const Data& d, const std::vector<double>& s) {
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double a = K_LOW, b = K_HIGH;
    for (int i = 0; i < 60; i++) {
        double c = b - golden * (b - a), e = a + golden * (b - a);
        if (mean_error(d, s, c) < mean_error(d, s, e)) b = e;
        else a = c;
    }
    return (a + b) / 2;
}

constexpr int HOLD_OUT = 10;         // every tenth block of positions is left out of the fit and measures it
constexpr int HOLD_OUT_BLOCK = 512;  // positions of a block: the positions of one game stay together

// held_out: whether position i measures the fit instead of taking part in it.
inline bool held_out(size_t i) { return (i / HOLD_OUT_BLOCK) % HOLD_OUT == HOLD_OUT - 1; }

// split_error: the mean error of the positions in the fit (false) or of those held out (true).
double split_error(const Data& d, const std::vector<double>& s, double k, bool out) {
    double e = 0;
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (held_out(i) != out) continue;
        double diff = d.result[i] - sigmoid(k, s[i]);
        e += diff * diff;
        n++;
    }
    return n ? e / n : 0;
}

// gradient: the gradient of the mean error over the weights, summed in fixed chunks.
std::vector<double> gradient(const Data& d, const std::vector<double>& w, double k) {
    size_t n = d.result.size();
    std::vector<std::vector<double>> part(FIT_THREADS, std::vector<double>(w.size(), 0.0));
    auto work = [&](int t) {
        size_t from = n * t / FIT_THREADS, to = n * (t + 1) / FIT_THREADS;
        std::vector<double>& g = part[t];
        for (size_t i = from; i < to; i++) {
            if (held_out(i)) continue;
            uint32_t first = i ? d.start[i - 1] : 0;
            double v = d.fixed[i];
            for (uint32_t j = first; j < d.start[i]; j++) v += d.factor[j] * w[d.weight[j]];
            double p = sigmoid(k, v);
            double slope = -2.0 * (d.result[i] - p) * p * (1 - p) * std::log(10.0) * k / 400.0;
            for (uint32_t j = first; j < d.start[i]; j++) g[d.weight[j]] += slope * d.factor[j];
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < FIT_THREADS; t++) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    std::vector<double> g(w.size(), 0.0);
    for (int t = 0; t < FIT_THREADS; t++)
        for (size_t j = 0; j < w.size(); j++) g[j] += part[t][j];
    for (double& x : g) x /= static_cast<double>(n);
    return g;
}

// flatten: the tuned weights of a variant in one vector, indexed by their addresses.
Flat flatten(int which) {
    Flat f;
    f.named = variant_weights(which);
    for (const NamedWeight& nw : f.named)
        for (int i = 0; i < nw.count; i++) {
            f.index[nw.values + i] = static_cast<int>(f.where.size());
            f.where.push_back(nw.values + i);
            f.low.push_back(nw.low);
            f.high.push_back(nw.high);
            f.pawn_table.push_back(nw.values == PAWN_PST);
        }
    return f;
}

int tune(int argc, char** argv) {
    // 1. Arguments.
    if (argc < 4) {
        std::fprintf(stderr, "usage: vekna_tune tune VARIANT WEIGHTS_FILE DATA... [--epochs N] [--rate R] [--l2 L] [--limit N] [--only NAME,...] [--verify]\n");
        return 2;
    }
    int which = 0, giveaway = 0;
    if (!variant_by_name(argv[1], which, giveaway)) return 2;
    const char* weights_file = argv[2];
    int epochs = 400;
    double rate = 1.0, l2 = 0;
    long limit = 0;
    bool verify = false;
    std::string only;  // comma-separated names of the weights to fit; empty for all
    std::vector<const char*> files;
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "--epochs") && i + 1 < argc) epochs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) rate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) limit = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--l2") && i + 1 < argc) l2 = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--verify")) verify = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else files.push_back(argv[i]);
    }
    // 2. The positions and their features, without the evaluation cache (the weights move).
    if (!quiet_start_up()) return 1;
    free_eval_cache();
    build_tropism_tables();
    fixed_time = 100000000;
    max_depth = SEARCH_PLY_LIMIT;
    // The fit starts from the values of the weights file, whatever the program was built with.
    Flat flat = flatten(which);
    if (!read_weights(weights_file, flat.named)) {
        std::fprintf(stderr, "cannot read the weights of %s from %s\n", argv[1], weights_file);
        return 1;
    }
    build_tropism_tables();
    pawn_weights_changed();
    Data d;
    std::unordered_set<uint64_t> seen;
    for (const char* path : files) {
        start_variant(which, giveaway);
        long added = read_data(path, d, flat, seen, limit);
        if (added < 0) return 1;
        std::printf("%s: %ld positions\n", path, added);
    }
    if (d.result.empty()) return 1;
    // 3. The scale, then the weights.
    std::vector<double> w(flat.where.size()), start(flat.where.size());
    for (size_t j = 0; j < w.size(); j++) w[j] = start[j] = *flat.where[j];
    std::vector<int> uses(w.size(), 0);
    for (uint16_t j : d.weight) uses[j]++;
    if (!only.empty()) {
        size_t j = 0;
        for (const NamedWeight& nw : flat.named) {
            bool fitted = ("," + only + ",").find(std::string(",") + nw.name + ",") != std::string::npos;
            for (int i = 0; i < nw.count; i++, j++)
                if (!fitted) uses[j] = 0;
        }
    }
    std::vector<double> s = scores(d, w);
    double k = fit_k(d, s);
    std::printf("positions %zu, weights %zu, K %.4f, error %.6f, held out %.6f\n", d.result.size(), w.size(), k,
                split_error(d, s, k, false), split_error(d, s, k, true));
    std::vector<double> m(w.size(), 0.0), v(w.size(), 0.0);
    const double beta1 = 0.9, beta2 = 0.999, eps = 1e-12;
    for (int epoch = 1; epoch <= epochs; epoch++) {
        std::vector<double> g = gradient(d, w, k);
        for (size_t j = 0; j < w.size(); j++) {
            if (uses[j] < MIN_USES) continue;
            g[j] += 2 * l2 * (w[j] - start[j]);
            m[j] = beta1 * m[j] + (1 - beta1) * g[j];
            v[j] = beta2 * v[j] + (1 - beta2) * g[j] * g[j];
            double mh = m[j] / (1 - std::pow(beta1, epoch)), vh = v[j] / (1 - std::pow(beta2, epoch));
            w[j] -= rate * mh / (std::sqrt(vh) + eps);
            w[j] = std::clamp(w[j], static_cast<double>(flat.low[j]), static_cast<double>(flat.high[j]));
        }
        if (epoch % 50 == 0 || epoch == epochs) {
            std::vector<double> now = scores(d, w);
            std::printf("epoch %d error %.6f, held out %.6f\n", epoch, split_error(d, now, k, false),
                        split_error(d, now, k, true));
        }
    }
    // 4. Whole values, within what the tables hold, written back.
    for (size_t j = 0; j < w.size(); j++) {
        long value = std::lround(std::clamp(w[j], static_cast<double>(flat.low[j]), static_cast<double>(flat.high[j])));
        *flat.where[j] = static_cast<int>(value);
    }
    std::vector<double> rounded(w.size());
    for (size_t j = 0; j < w.size(); j++) rounded[j] = *flat.where[j];
    std::vector<double> final_scores = scores(d, rounded);
    std::printf("rounded weights: error %.6f, held out %.6f\n", split_error(d, final_scores, k, false),
                split_error(d, final_scores, k, true));
    int changed = 0;
    for (size_t j = 0; j < w.size(); j++) changed += rounded[j] != start[j];
    std::printf("%d of %zu weights changed\n", changed, w.size());
    // 5. The error of the evaluation itself with the new weights (the sums above are linear in the
    //    weights; the shifted crazyhouse terms round, and a quiescence line may change).
    if (verify) {
        if (variant == CRAZYHOUSE || variant == BUGHOUSE) build_tropism_tables();
        pawn_weights_changed();
        clear_hash_tables();  // the quiescence table holds scores of the old weights
        clear_quiescence_table();
        Data check;
        std::unordered_set<uint64_t> again;
        for (const char* path : files) {
            start_variant(which, giveaway);
            read_data(path, check, flat, again, limit);
        }
        std::vector<double> now = scores(check, rounded);
        std::printf("evaluation with the new weights: error %.6f, held out %.6f\n", split_error(check, now, k, false),
                    split_error(check, now, k, true));
    }
    if (!write_weights(weights_file, flat.named)) {
        std::fprintf(stderr, "cannot rewrite %s\n", weights_file);
        return 1;
    }
    return 0;
}

int play(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: vekna_tune play VARIANT OPENINGS.epd OUT.epd GAMES [DEPTH] [SEED]\n");
        return 2;
    }
    PlayOptions o{};
    if (!variant_by_name(argv[1], o.variant, o.giveaway)) return 2;
    o.openings = argv[2];
    o.out = argv[3];
    o.games = std::atoi(argv[4]);
    o.depth = argc > 5 ? std::atoi(argv[5]) : 4;
    o.seed = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 1;
    o.random_plies = 2;
    return self_play(o);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "play")) return play(argc - 1, argv + 1);
    if (argc >= 2 && !std::strcmp(argv[1], "tune")) return tune(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: vekna_tune play|tune ...\n");
    return 2;
}
