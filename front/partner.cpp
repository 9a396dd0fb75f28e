// Bughouse partner talk: the partnership announcement, the partner's requests, the values of
// pieces in hand that they steer, and the drop-threat warnings after each of the engine's moves.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "front.h"
#include "loop.h"

namespace {

// The partnership.
int has_partner;          // a partner is known
char partner_name[256];   // the partner's handle, as the server gave it

// Tells that the partner sent before the bughouse game began: kept, and read when it begins.
constexpr int KEPT_TELLS = 8;
char kept_tells[KEPT_TELLS][INPUT_LINE_SIZE];
int kept_count;

// Sitting because the engine itself is mated (not because the partner asked): the real hands as
// they were when it sat down, so that a piece arriving from the partner's board has it look again.
int mated_sit;            // sit_mode was set because the engine is mated
uint64_t sit_hands;       // real_hands() when it sat down
int dead_told;            // the partner was told that the engine is mated, and not told otherwise
int granted_moves;        // decisions left that the partner's "go" lets through although mated

// The partner sitting because it is mated: it waits for "go", which the engine tells it once
// sitting no longer helps (see partner_should_go).
int partner_sitting;      // the partner said it is mated and sits
int go_told;              // ... and was told to go
Stamp partner_clock_stamp;  // when the partner last told its clock

// The drop-threat check: the five kinds in the order of their warnings.
constexpr int KINDS = 5;
constexpr int KIND_CODES[KINDS] = {W_PAWN, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN};  // White's codes
constexpr char KIND_LETTERS[KINDS + 1] = "pnbrq";
constexpr int MATES_NOW = 3;  // a drop of that kind mates the engine at once
int drop_threat[KINDS];       // MATES_NOW, or counting down by one per engine move since

// Value adjustments: the letters a partner names pieces with, and the entries each one sets.
struct LetterRule {
    char letter;
    const char* name;
    int codes[3];  // White's codes, 0 after the last
};
constexpr LetterRule LETTER_RULES[] = {
    {'n', "Knight", {W_KNIGHT}},
    {'b', "Bishop", {W_BISHOP, W_QUEEN}},
    {'r', "Rook", {W_ROOK, W_QUEEN}},
    {'q', "Queen", {W_QUEEN}},
    {'p', "Pawn", {W_PAWN, W_QUEEN, W_BISHOP}},
    {'d', "Diagonal", {W_PAWN, W_BISHOP, W_QUEEN}},
    {'h', "Heavy", {W_ROOK, W_QUEEN}},
};
constexpr const char* PIECE_LETTERS_NAMED = "nbrqpdh";

// How strongly a request moves the entries it names, with the words of the reply.
struct Strength {
    const char* marks;
    int amount;
    const char* reply;
};
// The strongest mark found decides; the last row (a single mark) always matches.
constexpr Strength GOOD_STRENGTHS[] = {
    {"+++", 50000, "mates"},
    {"++", 1000, "is VERY good (ptell me 'x' to play normal again)"},
    {"+", 150, "is good (ptell me 'x' to play normal again)"},
};
constexpr Strength BAD_STRENGTHS[] = {
    {"---", 50000, "mates you (ptell me 'x' when it no longer mates you)"},
    {"--", 1000, "is VERY bad (ptell me 'x' when it is no longer bad)"},
    {"-", 150, "is bad (ptell me 'x' when it is no longer bad)"},
};
// No request moves an entry further from its default than the strongest mark does, however often
// trading is praised.
constexpr int MOST_MOVED = 50000;

// What "trading is good / bad" adds to each kind, in the order pawn, knight, bishop, rook, queen.
constexpr int GOOD_TRADE[KINDS] = {25, 50, 50, 50, 100};
constexpr int BAD_TRADE[KINDS] = {20, 50, 50, 50, 100};
// What trading requests have added to each entry since it was last set from its default, so that
// "You can trade freely." takes exactly that back.
int trade_added[14];

// Words that partners send as answers or reports and that ask for nothing: taken in silence, so
// that two engines never answer each other's answers. Ours first, then those of other engines.
constexpr const char* QUIET_OPENINGS[] = {
    "greetings", "for help on some commands", "commands that i understand", "requesting abort",
    "flagging", "setting formula",
    "partner ", "i listen to the commands", "tell 'help", "after receiving", "'time' together",
    "'otim' together", "e.g.", "if you specify", "i sit, tell me", "i play fast",
};

bool starts(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// The moves a partner's "go" lets the engine play even when it finds itself mated.
constexpr int GO_MOVES = 4;

// Replies of the partner talk.
constexpr const char* TELL_MATED = "I am forcedly mated (dead). Tell me 'go' to start moving into it.";
constexpr const char* TELL_GO = "go";
constexpr const char* TELL_NOT_MATED = "x";

}  // namespace

namespace {

// hand_values_changed: after a change of hand_value, the sums over the hands and every stored
// score agree with the new values.
void hand_values_changed() {
    count_material();
    clear_eval_cache();
    clear_hash_tables();
}

// move_entry: the entry of code moved by amount toward its colour's favour (White up, Black down),
// starting from `from` and never further than MOST_MOVED from the default.
void move_entry(int code, int from, int amount) {
    int favour = is_white(code) ? 1 : -1, most = DEFAULT_HAND_VALUE[code] + favour * MOST_MOVED;
    int value = from + favour * amount;
    hand_value[code] = favour > 0 ? (value < most ? value : most) : (value > most ? value : most);
}

// adjust_values: a request starting with "+" (good for the engine: its own entries) or "-" (bad
// for it: the opponent's entries), with its replies.
void adjust_values(const char* w, bool good) {
    int engine = computer_side == 1 ? 0 : 1;  // side index of the engine's colour
    int side = good ? engine : 1 - engine;
    // 1. Trading, when asked for by name or when no piece is named: its bonus is added to the
    //    current entries. The letters of the word "trades" name no pieces.
    if (contains(w, "trade") || !std::strpbrk(w, PIECE_LETTERS_NAMED)) {
        const int* amounts = good ? GOOD_TRADE : BAD_TRADE;
        for (int k = 0; k < KINDS; k++) {
            int code = KIND_CODES[k] + side, before = hand_value[code];
            move_entry(code, before, amounts[k]);
            trade_added[code] += hand_value[code] - before;
        }
        std::printf(good ? "tellics ptell Ok, trading is GOOD\n" : "tellics ptell Ok, trading is BAD\n");
        hand_values_changed();
        return;
    }
    // 2. The strength of the request.
    const Strength* strength = good ? GOOD_STRENGTHS : BAD_STRENGTHS;
    while (!contains(w, strength->marks)) strength++;
    // 3. Each named letter sets its entries afresh from the defaults.
    for (const LetterRule& rule : LETTER_RULES) {
        if (!std::strchr(w, rule.letter)) continue;
        for (int i = 0; i < 3 && rule.codes[i]; i++) {
            int code = rule.codes[i] + side;
            move_entry(code, DEFAULT_HAND_VALUE[code], strength->amount);
            trade_added[code] = 0;
        }
        std::printf("tellics ptell Ok, %s %s\n", rule.name, strength->reply);
    }
    hand_values_changed();
}

// trades_bad_again: the partner wants no more pieces given away (its side is mating): the
// opponent's entries get the "trading is bad" bonus, once, without a reply.
void trades_bad_again() {
    int opponent = computer_side == 1 ? 1 : 0;
    for (int k = 0; k < KINDS; k++)
        if (trade_added[KIND_CODES[k] + opponent]) return;  // already asked for
    for (int k = 0; k < KINDS; k++) {
        int code = KIND_CODES[k] + opponent, before = hand_value[code];
        move_entry(code, before, BAD_TRADE[k]);
        trade_added[code] += hand_value[code] - before;
    }
    hand_values_changed();
}

// trades_free_again: "You can trade freely.": what trading requests added to the opponent's
// entries is taken back.
void trades_free_again() {
    int opponent = computer_side == 1 ? 1 : 0;
    for (int k = 0; k < KINDS; k++) {
        int code = KIND_CODES[k] + opponent;
        hand_value[code] -= trade_added[code];
        trade_added[code] = 0;
    }
    hand_values_changed();
}

// real_hands: both hands without the pieces that "holding" only assumed, four bits per kind.
uint64_t real_hands() {
    uint64_t hands = 0;
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < KINDS; k++) {
            int code = KIND_CODES[k] + s;
            int real = holdings[s][code] - static_cast<int>((assumed_in_hand[s] >> code) & 1);
            hands = (hands << 4) | static_cast<uint64_t>(real > 15 ? 15 : real < 0 ? 0 : real);
        }
    return hands;
}

// read_clock: a "time N" or "otim N" tell: the number, in centiseconds, into clock; false when
// the words are not of that form.
bool read_clock(const char* w, const char* word, int64_t& clock) {
    if (!starts(w, word)) return false;
    const char* p = w + std::strlen(word);
    if (*p != ' ') return false;
    char* end = nullptr;
    long long value = std::strtoll(p, &end, 10);
    if (end == p) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) end++;
    if (*end) return false;
    constexpr long long MOST_CLOCK = 1000000000LL;  // about four months of centiseconds
    clock = value < 0 ? 0 : value > MOST_CLOCK ? MOST_CLOCK : value;
    return true;
}

// keep_tell: a tell that arrived before the bughouse game, kept for its start (the oldest goes
// when there is no room).
void keep_tell(const char* line) {
    if (kept_count == KEPT_TELLS) {
        std::memmove(kept_tells[0], kept_tells[1], sizeof(kept_tells[0]) * (KEPT_TELLS - 1));
        kept_count--;
    }
    std::snprintf(kept_tells[kept_count++], INPUT_LINE_SIZE, "%s", line);
}

// HandState: what putting a piece into a hand for a test changes.
struct HandState {
    int held, count, white_value, black_value;
    uint32_t key;
};

// is_mated: 1 when the side to move is in check and has no legal move.
bool is_mated() {
    int check = in_check();
    if (!check) return false;
    Move list[MOVE_LIST_SIZE];
    return first_legal(list, gen_moves(list, ALL_MOVES), check) < 0;
}

// drop_mates: 1 when the side to move mates at once by dropping a piece of code.
bool drop_mates(int code) {
    int check = in_check();
    Move list[MOVE_LIST_SIZE];
    int count = gen_moves(list, ALL_MOVES);
    for (int i = 0; i < count; i++) {
        if (list[i].from != 0 || list[i].promoted != code) continue;
        make_move(list, i);
        bool mates = check_legal(list, i, check) && is_mated();
        unmake_move(list, i);
        if (mates) return true;
    }
    return false;
}

// kind_mates: 1 when the side to move, given a piece of code that it does not really hold, mates
// at once by dropping it. A piece that "holding" only assumed does not count as held.
bool kind_mates(int code) {
    int s = !white_to_move;
    int assumed = (assumed_in_hand[s] >> code) & 1;
    if (holdings[s][code] - assumed > 0) return false;  // he can drop it already: no news to tell
    HandState saved{holdings[s][code], hand_count[s], white_hand_value, black_hand_value, hold_hash};
    if (holdings[s][code] == 0) {
        // As a capture would put it there.
        holdings[s][code] = 1;
        hand_count[s]++;
        hold_hash ^= zobrist[code][1];
        (s == 0 ? white_hand_value : black_hand_value) += hand_value[code];
    }
    bool mates = drop_mates(code);
    holdings[s][code] = saved.held;
    hand_count[s] = saved.count;
    white_hand_value = saved.white_value;
    black_hand_value = saved.black_value;
    hold_hash = saved.key;
    return mates;
}

// partner_should_go: a mated partner that sits lets its own clock run, and our opponent, whose
// partner is mating ours, may stall as well: sitting then wins only while the partner's clock
// outlasts our opponent's, and while it does it may sit on (our board plays, and a piece we win may
// save it). Once it no longer does, sitting only loses on time, and it may as well move. A partner
// that told no clock is told at once.
bool partner_should_go() {
    if (partner_clock < 0) return true;
    int64_t left = partner_clock - elapsed_centis(get_stamp(), partner_clock_stamp);
    return left <= opp_time;
}

// tell_go_when_due: tells a sitting partner to go, once, when sitting no longer helps it.
void tell_go_when_due() {
    if (!partner_sitting || go_told || !partner_should_go()) return;
    go_told = 1;
    std::printf("tellics ptell %s\n", TELL_GO);
}

}  // namespace

// The partner's clocks as it told them ("time N", "otim N"), -1 until told.
int64_t partner_clock = -1, partner_opp_clock = -1;

// partner_announce: the "partner" and "$partner" lines; text is what follows the command word.
void partner_announce(const char* text) {
    // 1. A name: a new partnership, greeted once.
    char name[sizeof(partner_name)];
    if (text[0] == ' ' && std::sscanf(text, "%255s", name) == 1) {
        if (has_partner) return;
        std::snprintf(partner_name, sizeof(partner_name), "%s", name);
        has_partner = 1;
        kept_count = 0;
        std::printf("tellics ptell Hello! I am Vekna and hope you enjoy playing with me.\n");
        std::printf("tellics ptell For help on some commands that I understand, ptell me 'help'\n");
        std::printf("tellics set f5 bughouse\n");
        std::printf("tellics unseek\n");
        return;
    }
    // 2. No name: the partnership has ended, and what its partner said before a game goes with it.
    partner_name[0] = '\0';
    has_partner = 0;
    kept_count = 0;
    partner_clock = partner_opp_clock = -1;
    std::printf("tellics set f5 1=1\n");
}

// partner_tell: a "ptell" line: the partner's words, after "ptell" and its blank, are answered by
// the first rule they match. No answer is one that asks the partner for an answer, so that two
// engines of this kind never talk in a circle.
void partner_tell(const char* line) {
    // The words in lower case (a line naming "setboard" keeps its case), any further blanks in
    // front of them skipped.
    char words[INPUT_LINE_SIZE];
    size_t length = std::strlen(line);
    std::snprintf(words, sizeof(words), "%s", line + (length >= 6 ? 6 : length));
    for (char* p = words; *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    const char* w = words;
    while (*w && std::isspace(static_cast<unsigned char>(*w))) w++;
    // The engine's own replies, echoed back, name "ptell me": they never revert the values.
    bool echo = contains(w, "ptell me");
    // 1. Help; the partner's clocks; answers and reports that ask for nothing.
    if (starts(w, "help")) {
        std::printf("tellics ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
                    "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.\n");
        return;
    }
    if (read_clock(w, "time", partner_clock)) {
        partner_clock_stamp = get_stamp();
        return;
    }
    if (read_clock(w, "otim", partner_opp_clock)) return;
    for (const char* quiet : QUIET_OPENINGS)
        if (starts(w, quiet)) return;
    // 2. Outside a bughouse game: a partner's words wait for the game; anyone else hears why not.
    if (variant != BUGHOUSE) {
        if (has_partner)
            keep_tell(line);
        else if (!starts(w, "sorry"))
            std::printf("tellics ptell Sorry, but I'm not playing a bughouse game.\n");
        return;
    }
    // 3. Moving, time, and the server.
    if (starts(w, "sit")) {
        std::printf("tellics ptell Ok, I sit next move. Tell me when to go.\n");
        sit_mode = 1;
        mated_sit = granted_moves = 0;
        moves_left_counter = 0;
    } else if (starts(w, "go") || starts(w, "move")) {
        std::printf("tellics ptell Ok, I'm moving.\n");
        sit_mode = mated_sit = dead_told = 0;
        moves_left_counter = granted_moves = GO_MOVES;
    } else if (starts(w, "fast") || starts(w, "time")) {
        std::printf("tellics ptell Ok, I'm going FAST!\n");
        search_mode.fast = 1;
        sit_mode = mated_sit = 0;
    } else if (starts(w, "slow")) {
        std::printf("tellics ptell Ok, moving normally.\n");
        search_mode.fast = 0;
        sit_mode = mated_sit = 0;
    } else if (starts(w, "abort")) {
        std::printf("tellics ptell Requesting abort...\n");
        std::printf("tellics abort\n");
    } else if (starts(w, "flag")) {
        std::printf("tellics ptell Flagging...\n");
        std::printf("tellics flag\n");
    // 4. The values of pieces in hand, and trading.
    } else if (starts(w, "+")) {
        adjust_values(w, true);
    } else if (starts(w, "-")) {
        adjust_values(w, false);
    } else if (!echo && (starts(w, "x") || contains(w, "mate me anymore") ||
                         (contains(w, "never") && contains(w, "mind")) || starts(w, "="))) {
        std::printf("tellics ptell Ok, reverting to STANDARD piece values!\n");
        std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
        std::memset(trade_added, 0, sizeof(trade_added));
        hand_values_changed();
        // A partner that was mated plays on: the hurry it called for ends with it.
        if (partner_dead || partner_piece_sit) search_mode.fast = 0;
        sit_mode = mated_sit = partner_dead = partner_piece_sit = partner_sitting = 0;
    } else if (starts(w, "you can trade freely")) {
        trades_free_again();
    } else if (starts(w, "mate in")) {
        trades_bad_again();  // "..., give him no more pieces."
    // 5. The partner's own board: mated, it sits; the engine plays fast and tells it to go when
    //    sitting no longer helps (an engine mated too says nothing: it resigns at its next search).
    } else if (starts(w, "i'll have to sit...(dead)") || starts(w, "dead") || starts(w, "i am forcedly mated")) {
        bool mated_too = mated_sit && sit_mode;
        sit_mode = mated_sit = 0;
        search_mode.fast = 1;
        if (!partner_sitting) go_told = 0;  // the same news in other words is answered once
        partner_dead = partner_sitting = 1;
        if (!mated_too) tell_go_when_due();
    } else if (starts(w, "i'll have to sit...(piece)")) {
        sit_mode = mated_sit = 0;
        search_mode.fast = 1;
        partner_piece_sit = 1;
    // 6. Courtesies, and everything else.
    } else if (starts(w, "sorry") || starts(w, "ok")) {
        // nothing to answer
    } else if (starts(w, "hi") || starts(w, "hello")) {
        std::printf("tellics ptell Greetings.\n");
    } else if (contains(w, "formula")) {
        std::printf("tellics ptell Setting formula, if you are still interrupted, complain to my operator.\n");
        std::printf("tellics set f5 bughouse\n");
    } else {
        std::printf("tellics ptell Sorry, but I don't understand that command.\n");
    }
}

// partner_game_starts: a bughouse game has begun ("variant bughouse"): the partner's words kept
// from before it are read now, in order.
void partner_game_starts() {
    int count = kept_count;
    kept_count = 0;
    char line[INPUT_LINE_SIZE];
    for (int i = 0; i < count; i++) {
        std::memcpy(line, kept_tells[i], sizeof(line));
        partner_tell(line);
    }
}

// partner_hands_changed: after a "holding" line: an engine sitting because it is mated looks at
// its position again when the real hands have changed (its partner may have sent the piece that
// saves it).
void partner_hands_changed() {
    if (mated_sit && sit_mode && real_hands() != sit_hands) sit_mode = 0;
}

// partner_after_search: the bughouse partner talk about the engine's own searched decision and its
// score (a pondering search scores the opponent's and says nothing). Returns true when the engine
// is mated only through pieces that "holding" assumed: the hands are then set again without them,
// and the position must be searched again.
bool partner_after_search(const Decision& decision) {
    const Move& chosen = decision.move;
    int score = decision.score;
    if (variant != BUGHOUSE || (chosen.from == 0 && chosen.target == 0) || search_mode.pondering) return false;
    if (score < MATE_THREAT && decision.source != FROM_PROOF) {
        // 1. Mated only through assumed pieces: no trades, asked for once until they are free again.
        if (!no_virtual_hand && last_holding_text[0]) {
            no_virtual_hand = 1;
            apply_holding(last_holding_text);
            if (trade_freely) std::printf("tellics ptell ---trades\n");
            trade_freely = 0;
            return true;
        }
        // 2. Mated for real: resign when the partner is too, else sit and say so once. The moves
        //    that the partner's "go" granted are played all the same.
        if (score > -MATE && partner_dead) {
            std::printf("tellics kibitz Both players dead...resigning...\n");
            std::printf("tellics resign\n");
            sit_mode = 1;
            moves_left_counter = 0;  // no move after the resignation
            return false;
        }
        if (granted_moves > 0) {
            granted_moves--;
            return false;
        }
        moves_left_counter = 0;
        sit_mode = mated_sit = 1;
        sit_hands = real_hands();
        if (score > -MATE && !dead_told) {
            // The clocks first, so that the partner can judge how long sitting may help.
            dead_told = 1;
            std::printf("tellics ptell time %lld\n", static_cast<long long>(time_left));
            std::printf("tellics ptell otim %lld\n", static_cast<long long>(opp_time));
            std::printf("tellics ptell dead\n");  // the word other engines know
            std::printf("tellics ptell %s\n", TELL_MATED);
        }
        return false;
    }
    // 3. Not mated (with the real hands at least): a partner told otherwise hears it, and then
    //    again which kinds would mate; trades are free again when even the assumed pieces do not
    //    mate.
    mated_sit = 0;
    if (granted_moves > 0) granted_moves--;
    tell_go_when_due();
    if (dead_told) {
        dead_told = 0;
        std::printf("tellics ptell %s\n", TELL_NOT_MATED);
        std::memset(drop_threat, 0, sizeof(drop_threat));
    }
    if (score > MATE_THREAT && !trade_freely && !no_virtual_hand) {
        trade_freely = 1;
        std::printf("tellics ptell You can trade freely.\n");
    }
    return false;
}

// reset_hand_values: every piece in hand back at its standard value ("new").
void reset_hand_values() {
    std::memcpy(hand_value, DEFAULT_HAND_VALUE, sizeof(hand_value));
    std::memset(trade_added, 0, sizeof(trade_added));
    hand_values_changed();
}

// drop_threat_check: with reset, a new game (no threats, no assumed pieces, not sitting for being
// mated). Otherwise, after the engine's move with the opponent to move: tells the partner which
// kinds the opponent would mate with if he were handed one ("---p" ... "---q"), and which kinds no
// longer do.
void drop_threat_check(int reset) {
    if (reset) {
        std::memset(drop_threat, 0, sizeof(drop_threat));
        assumed_in_hand[0] = assumed_in_hand[1] = 0;
        mated_sit = dead_told = granted_moves = partner_sitting = go_told = 0;
        partner_clock = partner_opp_clock = -1;
        return;
    }
    // 1. Which kinds mate now.
    bool mates[KINDS];
    for (int k = 0; k < KINDS; k++) mates[k] = kind_mates(KIND_CODES[k] + !white_to_move);
    // 2. Kinds that mated after the last move and no longer do. A partner of our kind reverts all
    //    its values on this news, so the kinds that still mate are told again.
    bool revoked = false;
    for (int k = 0; k < KINDS; k++)
        if (drop_threat[k] == MATES_NOW && !mates[k]) {
            std::printf("tellics ptell %c doesn't mate me anymore\n", KIND_LETTERS[k]);
            revoked = true;
        }
    // 3. Kinds that mate and were not told yet.
    for (int k = 0; k < KINDS; k++)
        if (mates[k] && (drop_threat[k] != MATES_NOW || revoked))
            std::printf("tellics ptell ---%c\n", KIND_LETTERS[k]);
    // 4. Remember them.
    for (int k = 0; k < KINDS; k++) drop_threat[k] = mates[k] ? MATES_NOW : drop_threat[k] - 1;
}
