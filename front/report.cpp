// The reporter's forms: the console, and the xboard interface with the chess server behind it.
#include <cstdio>

#include "../board/reporter.h"
#include "front.h"

int protocol_mate_scores;  // mates shown as the protocol's 100000 + N moves

// mate_moves: the moves to a mate that a mate score means, counted for the side that mates (the
// side mated stands at ply MATE - |score|: an even ply is the opponent's, after N moves of ours;
// an odd one ours, after N moves of the opponent).
int mate_moves(int score) {
    int mated_at = MATE - (score > 0 ? score : -score);
    return score > 0 ? (mated_at + 1) / 2 : mated_at / 2;
}

namespace {

constexpr int PROTOCOL_MATE = 100000;  // interfaces show 100000 + N as mate in N, the negative as mated
constexpr int PROTOCOL_DECIDED = PROTOCOL_MATE - 1;  // a win or loss at a distance nobody knows

// score_text: the score as a thinking line writes it. With protocol_mate_scores a mate becomes
// 100000 + N for a mate in N moves and -100000 - N for mated in N. The bound of a mate at an
// unknown distance, MATE_BOUND (a move the proof search refuted, a learned loss), is no mate in any
// number of moves: an interface is shown the largest score short of a mate, 99999 or -99999, and
// the console the plain number. At the console a mate reads "#N" or "-#N".
void score_text(int score, char* text, size_t size) {
    int size_of_score = score > 0 ? score : -score;
    if (protocol_mate_scores && size_of_score == MATE_BOUND) {
        std::snprintf(text, size, "%d", score > 0 ? PROTOCOL_DECIDED : -PROTOCOL_DECIDED);
    } else if (protocol_mate_scores && size_of_score > MATE_BOUND) {
        long n = mate_moves(score);
        std::snprintf(text, size, "%ld", score > 0 ? PROTOCOL_MATE + n : -PROTOCOL_MATE - n);
    } else if (!protocol_mate_scores && size_of_score > MATE_BOUND && size_of_score <= MATE) {
        std::snprintf(text, size, "%s#%d", score > 0 ? "" : "-", mate_moves(score));
    } else {
        std::snprintf(text, size, "%d", score);
    }
}

// print_head: depth, score, elapsed centiseconds and nodes of a thinking or root line.
void print_head(int depth, int score, long centis, uint32_t nodes) {
    char shown[24];
    score_text(score, shown, sizeof(shown));
    std::printf("%2d %7s %5ld %8ld  ", depth, shown, centis, static_cast<long>(nodes));
}

// print_proof_figures: the figures line of a proof search, without its end.
void print_proof_figures(const ProofFigures& f) {
    std::printf("P: %d D: %d N: %ld S: %ld Mem: %2.2fM Iters: %d", f.proof, f.disproof, f.expansion_moves,
                f.total_moves, f.megabytes, f.iterations);
}

// ConsoleReporter: the lines a person at the console reads. A few lines meant for the chess server
// are printed here too, as they always were (the forced win and the forced reply).
class ConsoleReporter : public Reporter {
public:
    void thinking(const ThinkingLine& line) override {
        print_head(line.depth, line.score, line.centis, line.nodes);
        std::printf("%s%s\n", line.variation, line.continuation);
    }
    void root_move(int depth, int score, long centis, uint32_t nodes, const char* san, RootMark mark) override {
        static const char* const MARKS[] = {"!", "??", "!!"};
        print_head(depth, score, centis, nodes);
        std::printf("%s %s\n", san, MARKS[mark]);
    }
    void phase(int game_phase) override {
        static const char* const NAMES[ENDGAME + 1] = {"Opening phase.\n", "Middlegame phase.\n", "Endgame phase.\n"};
        std::printf("%s", NAMES[game_phase >= OPENING && game_phase <= ENDGAME ? game_phase : MIDDLEGAME]);
    }
    void book_move(const char* san) override { std::printf("0 0 0 0 %s (Book Move)\n", san); }
    void budget(int centis) override { std::printf("Time for move : %d\n", centis); }
    void budget_extended(int from, int to, int time_left) override {
        std::printf("Extended from %d to %d, time left %d\n", from, to, time_left);
    }
    void used_time(int centis) override { std::printf("Used time : %d\n", centis); }
    void restarts(int, const char*) override {}
    void mate_ahead(int, bool) override {}
    void search_summary(const SearchSummary&) override {}
    void proof_pool_failed(uint32_t records) override {
        std::printf("Not enough memory for a proof-search pool of %u nodes.\n", records);
    }
    void forced_win(bool below_root_move) override {
        std::printf(below_root_move ? "tellics kibitz Forced win! (alt)\n" : "tellics kibitz Forced win!\n");
    }
    void forced_reply() override { std::printf("tellics whisper Forced reply\n"); }
    void proof_root_figures(const ProofFigures&, int, int, int) override {}
    void proof_check_figures(const ProofFigures& f) override {
        print_proof_figures(f);
        std::printf("\n");
    }
    void prove_figures(const ProofFigures& f, long centis, bool) override {
        print_proof_figures(f);
        std::printf(" MaxDepth: %d\n", f.max_ply);
        std::printf("Time : %f\n", centis / 100.0);
    }
    void note(const char* text) override { std::fputs(text, stdout); }
    void statistics(const SearchCounters& c, int material, int eval, int white_hand, int black_hand, uint32_t key,
                    uint32_t hold_key) override {
        double qshare = c.nodes ? 100.0 * c.qnodes / c.nodes : 0.0;
        std::printf("\nNodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(c.nodes), qshare);
        speed(c);
        counters(c);
        std::printf("Material score: %d   Eval : %d  White hand: %d  Black hand : %d\n", material, eval, white_hand,
                    black_hand);
        std::printf("Hash : %X  HoldHash : %X\n", key, hold_key);
    }
    void speed(const SearchCounters& c) override {
        if (c.nodes_per_second > 0)
            std::printf("NPS: %ld\n", static_cast<long>(c.nodes_per_second));
        else
            std::printf("NPS: N/A\n");
    }
    void counters(const SearchCounters& c) override {
        std::printf("ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%\n", static_cast<long>(c.ecache_probes),
                    static_cast<long>(c.ecache_hits), c.ecache_hits / (c.ecache_probes + 1.0) * 100);
        std::printf("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n", static_cast<long>(c.tt_stores),
                    static_cast<long>(c.tt_probes), static_cast<long>(c.tt_hits), c.tt_hits / (c.tt_probes + 1.0) * 100);
        std::printf("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n", static_cast<int>(c.null_tries),
                    static_cast<int>(c.null_cuts), c.null_cuts * 100 / (c.null_tries + 1.0),
                    static_cast<int>(c.threat_extensions));
        std::printf("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n",
                    static_cast<long>(c.check_extensions), static_cast<long>(c.razor_drops),
                    static_cast<long>(c.razor_material));
        std::printf("EGTB Hits: %d  EGTB Probes: %d  Efficiency: %3.1f%%\n", static_cast<int>(c.table_hits),
                    static_cast<int>(c.table_probes), c.table_hits * 100 / (c.table_probes + 1.0));
        std::printf("Move ordering : %f%%\n", c.first_move_cutoffs * 100 / (c.all_cutoffs + 1.0));
    }
    // status: the interface's stat01 line; an interface that announced its protocol also hears the move.
    void status(const SearchStatus& st) override {
        if (xboard_mode == 1)
            std::printf("stat01: %ld %ld %d %d %d\n", st.centis, static_cast<long>(st.nodes), st.depth, st.moves_left,
                        st.moves_total);
        else
            std::printf("stat01: %ld %ld %d %d %d %s\n", st.centis, static_cast<long>(st.nodes), st.depth,
                        st.moves_left, st.moves_total, st.move);
    }
};

// XboardReporter: the console's lines, and the chess server's lines ("tellics ...") where the
// console has none.
class XboardReporter : public ConsoleReporter {
public:
    void restarts(int count, const char* san) override {
        std::printf("tellics whisper %d restart(s), ended up with %s\n", count, san);
    }
    void mate_ahead(int moves, bool to_partner) override {
        if (to_partner)
            std::printf("tellics ptell Mate in %d, give him no more pieces.\n", moves);
        else
            std::printf("tellics kibitz Mate in %d\n", moves);
    }
    void search_summary(const SearchSummary& s) override {
        std::printf("tellics whisper d%d %+.2f %sn: %ld qp: %.0f%% fh: %.0f%% c-x: %d r-x: %d 1-x: %d "
                    "egtb: %d time: %.2f nps: %ld\n",
                    s.depth, s.score / 100.0, s.variation, s.nodes, s.quiescence_share, s.first_move_share,
                    s.check_extensions, s.recapture_extensions, s.threat_extensions, s.table_hits, s.seconds,
                    s.nodes_per_second);
    }
    void proof_root_figures(const ProofFigures& f, int losers, int primary, int secondary) override {
        std::printf("tellics whisper proof %d, disproof %d, %d losers, highest depth %d, primary %d, secondary %d\n",
                    f.proof, f.disproof, losers, f.max_ply, primary, secondary);
    }
    void prove_figures(const ProofFigures& f, long, bool post) override {
        print_proof_figures(f);
        std::printf(" MaxDepth: %d\n", f.max_ply);
        if (post)
            std::printf("tellics whisper proof %d, disproof %d, %ld nodes, %d forwards, %d iters, highest depth %d\n",
                        f.proof, f.disproof, f.expansion_moves, f.table_stores, f.iterations, f.max_ply);
    }
};

ConsoleReporter console_form;
XboardReporter xboard_form;

}  // namespace

// console_reporter: the console form, whatever the mode (the tools and tests that read its lines).
Reporter& console_reporter() { return console_form; }

// front_reporter: the form of the present mode: the xboard form once "xboard" or "protover" came.
Reporter& front_reporter() { return xboard_mode ? static_cast<Reporter&>(xboard_form) : console_form; }
