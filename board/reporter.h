// Reporter: every line that the search and the proof search show goes through it; the front end owns its forms.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

// One thinking line: an adopted iteration (or a new root best) with its variation.
struct ThinkingLine {
    int depth;
    int score;                 // for the side to move, in engine units (mates as MATE - ply)
    long centis;               // since the start of the decision
    uint32_t nodes;
    const char* variation;     // the variation's moves in SAN, each followed by a space
    const char* continuation;  // the table's continuation ("<san> ..."), may be empty
    const char* coordinates;   // the variation's moves in coordinates, separated by single spaces
    int seldepth;              // the deepest ply below the root that the search reached
};

// What a root line says of its move.
enum RootMark { ROOT_NEW_BEST, ROOT_FAIL_LOW, ROOT_FAIL_HIGH };

// The figures of a searched decision, as the chess server hears them.
struct SearchSummary {
    int depth, score;
    const char* variation;     // the variation and its continuation, each move followed by a space
    long nodes;
    double quiescence_share;   // percent of the nodes in the quiescence search
    double first_move_share;   // percent of the cut-offs by the first move
    int check_extensions, recapture_extensions, threat_extensions, table_hits;
    double seconds;            // the decision's time
    long nodes_per_second;     // of the alpha-beta search that counted `nodes`
};

// The counters of a search and of the services it used, as the statistics show them.
struct SearchCounters {
    uint32_t nodes, qnodes;
    double nodes_per_second;   // of the last alpha-beta search; 0 when there was none
    uint32_t ecache_probes, ecache_hits, tt_stores, tt_probes, tt_hits;
    uint32_t null_tries, null_cuts, threat_extensions, check_extensions, razor_drops, razor_material;
    uint32_t table_hits, table_probes, first_move_cutoffs, all_cutoffs;
};

// Where a running search stands, as the analysis status line shows it.
struct SearchStatus {
    long centis;               // since the decision began
    uint32_t nodes;
    int depth, moves_left, moves_total;
    const char* move;          // the root move being searched
};

// The figures of one proof search.
struct ProofFigures {
    int proof, disproof;
    long expansion_moves, total_moves;
    double megabytes;          // peak of the node pool
    int iterations, max_ply, table_stores;
};

// Reporter: the events of a decision and of a proof search. The front end chooses the form (the
// console, the xboard interface with the chess server behind it, and later others); the engine
// below the front end says what happened and never prints.
class Reporter {
public:
    virtual ~Reporter() = default;
    // The search.
    virtual void thinking(const ThinkingLine& line) = 0;
    virtual void root_move(int depth, int score, long centis, uint32_t nodes, const char* san, RootMark mark) = 0;
    virtual void phase(int game_phase) = 0;
    virtual void book_move(const char* san) = 0;
    virtual void budget(int centis) = 0;
    virtual void budget_extended(int from, int to, int time_left) = 0;
    virtual void used_time(int centis) = 0;
    virtual void restarts(int count, const char* san) = 0;        // the proof check refuted choices
    virtual void mate_ahead(int moves, bool to_partner) = 0;       // a mate the search sees
    virtual void search_summary(const SearchSummary& summary) = 0;
    // The proof search.
    virtual void proof_pool_failed(uint32_t records) = 0;
    virtual void forced_win(bool below_root_move) = 0;             // the first forced win of a game
    virtual void forced_reply() = 0;                               // every move but one loses
    virtual void proof_root_figures(const ProofFigures& f, int losers, int primary, int secondary) = 0;
    virtual void proof_check_figures(const ProofFigures& f) = 0;   // the check of a chosen move
    // prove_figures: the "prove" command's figures after `centis`; `post` asks for the server's line.
    virtual void prove_figures(const ProofFigures& f, long centis, bool post) = 0;
    // The statistics after an engine move: the counters and the position's figures.
    virtual void statistics(const SearchCounters& c, int material, int eval, int white_hand, int black_hand,
                            uint32_t key, uint32_t hold_key) = 0;
    virtual void speed(const SearchCounters& c) = 0;      // the nodes per second, or that there are none
    virtual void counters(const SearchCounters& c) = 0;   // the cache, table, pruning and ordering lines
    virtual void status(const SearchStatus& st) = 0;      // asked for during analysis
    // The engine's own account: book choices, learning, files, tables and the tools. note takes
    // text as it stands (a line, or part of one with its end to follow).
    virtual void note(const char* text) = 0;
    // notef: note with printf formatting.
    [[gnu::format(printf, 2, 3)]] void notef(const char* format, ...) {
        char small[NOTE_BUFFER];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(small, sizeof small, format, args);
        va_end(args);
        if (n < 0) return;
        if (n < NOTE_BUFFER) {
            note(small);
            return;
        }
        std::vector<char> large(static_cast<size_t>(n) + 1);
        va_start(args, format);
        std::vsnprintf(large.data(), large.size(), format, args);
        va_end(args);
        note(large.data());
    }

private:
    static constexpr int NOTE_BUFFER = 512;  // most notes fit; longer ones take the heap
};

// NullReporter: tells nobody: for the helper threads of a search, whose main search reports, and
// for tools that read files without a word on what they skip.
class NullReporter : public Reporter {
public:
    void thinking(const ThinkingLine&) override {}
    void root_move(int, int, long, uint32_t, const char*, RootMark) override {}
    void phase(int) override {}
    void book_move(const char*) override {}
    void budget(int) override {}
    void budget_extended(int, int, int) override {}
    void used_time(int) override {}
    void restarts(int, const char*) override {}
    void mate_ahead(int, bool) override {}
    void search_summary(const SearchSummary&) override {}
    void proof_pool_failed(uint32_t) override {}
    void forced_win(bool) override {}
    void forced_reply() override {}
    void proof_root_figures(const ProofFigures&, int, int, int) override {}
    void proof_check_figures(const ProofFigures&) override {}
    void prove_figures(const ProofFigures&, long, bool) override {}
    void statistics(const SearchCounters&, int, int, int, int, uint32_t, uint32_t) override {}
    void speed(const SearchCounters&) override {}
    void counters(const SearchCounters&) override {}
    void status(const SearchStatus&) override {}
    void note(const char*) override {}
};
