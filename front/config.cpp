// The configuration file "vekna.rc": table sizes, search and evaluation switches and the two
// crazyhouse tables, then the derived tables and the table allocation at start-up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "../book/book.h"
#include "../eval/eval.h"
#include "../proof/proof.h"
#include "../search/search.h"
#include "front.h"
#include "loop.h"

char config_signature[16] = "110";  // the configuration as the chess server is told it
int config_loaded;                  // 1 when the configuration file was read
double eval_table_scale = 1.0;      // factor of the two crazyhouse tables

namespace {

constexpr const char* CONFIG_FILE = "vekna.rc";
constexpr int CONFIG_LINE_SIZE = 256;         // longer lines are cut, the rest dropped
constexpr long MAX_CONFIG_BYTES = 1L << 20;   // far more than any configuration; not read beyond
constexpr long long TABLE_VALUE_LIMIT = 100000;  // keeps the evaluation's sums far from overflow
constexpr double MAX_TABLE_SCALE = 100;
constexpr int SHOWN_TEXT = 40;                // characters of a bad line that a message repeats
constexpr size_t HASH_ENTRY_BYTES = sizeof(TTBucket) + sizeof(TTSlot);  // one slot of all three
constexpr size_t PN_NODE_BYTES = sizeof(PNNode);  // a proof node's record; its children are records too

constexpr int TROPISM_ROWS = static_cast<int>(std::size(ZH_TROPISM));
constexpr int TROPISM_READ = static_cast<int>(std::size(ZH_TROPISM[0])) - 1;  // distance 0 is not read
constexpr int SAFETY_ROWS = static_cast<int>(std::size(ZH_KING_SAFETY));
constexpr int SAFETY_COLUMNS = static_cast<int>(std::size(ZH_KING_SAFETY[0]));

// A whole-number setting: its name in messages, where it lives, and the memory one unit of a
// size takes (0 for a switch, which is 0 or 1).
struct IntSetting {
    const char* name;
    int* value;
    size_t bytes_each;
};
// File order: the three sizes, then the table scale, then the switches.
const IntSetting SIZES[] = {
    {"hash_entries", &hash_entries, HASH_ENTRY_BYTES},
    {"ecache_size", &ecache_size, sizeof(ECacheEntry)},
    {"pn_pool_nodes", &pn_pool_nodes, PN_NODE_BYTES},
};
const IntSetting SWITCHES[] = {
    {"zh_hand_scaling", &zh_hand_scaling, 0},   {"razor_drops", &razor_drops, 0},
    {"drop_pruning", &drop_pruning, 0},         {"learning_on", &learning_on, 0},
    {"razoring", &razoring, 0},                 {"single_reply_flag", &single_reply_flag, 0},
    {"recapture_extension", &recapture_extension, 0}, {"zh_king_patterns", &zh_king_patterns, 0},
    {"zh_king_safety", &zh_king_safety, 0},
};
constexpr int SIZE_COUNT = static_cast<int>(std::size(SIZES));
constexpr int SWITCH_COUNT = static_cast<int>(std::size(SWITCHES));
constexpr int VALUE_LINES = SIZE_COUNT + 1 + SWITCH_COUNT + TROPISM_ROWS + SAFETY_ROWS;  // 1: the scale

// The settings as the program starts, before any file was read: every reading starts from them.
struct Builtin {
    int sizes[SIZE_COUNT], switches[SWITCH_COUNT];
    int tropism[TROPISM_ROWS][TROPISM_READ + 1];
    int safety[SAFETY_ROWS][SAFETY_COLUMNS];
};
const Builtin& builtin() {
    static const Builtin b = [] {
        Builtin t{};
        for (int i = 0; i < SIZE_COUNT; i++) t.sizes[i] = *SIZES[i].value;
        for (int i = 0; i < SWITCH_COUNT; i++) t.switches[i] = *SWITCHES[i].value;
        std::memcpy(t.tropism, ZH_TROPISM, sizeof t.tropism);
        std::memcpy(t.safety, ZH_KING_SAFETY, sizeof t.safety);
        return t;
    }();
    return b;
}

void restore_builtin() {
    const Builtin& b = builtin();
    for (int i = 0; i < SIZE_COUNT; i++) *SIZES[i].value = b.sizes[i];
    for (int i = 0; i < SWITCH_COUNT; i++) *SWITCHES[i].value = b.switches[i];
    std::memcpy(ZH_TROPISM, b.tropism, sizeof b.tropism);
    std::memcpy(ZH_KING_SAFETY, b.safety, sizeof b.safety);
    eval_table_scale = 1.0;
    search_threads = 1;
}

// The open file and how far it has been read.
struct ConfigReader {
    FILE* file;
    int line_number;  // lines read so far
    long bytes;       // bytes read so far
    int values;       // value lines read so far
    bool ended;       // nothing more is read: end of file, or MAX_CONFIG_BYTES
};

// read_line: the next line without its line end (LF or CR LF), cut to CONFIG_LINE_SIZE - 1
// characters; false when nothing more is read.
bool read_line(ConfigReader& in, char* line) {
    if (in.ended) return false;
    int n = 0, c = 0;
    bool any = false;
    while ((c = std::fgetc(in.file)) != EOF) {
        if (++in.bytes > MAX_CONFIG_BYTES) {
            std::printf("%s: only the first %ld bytes are read.\n", CONFIG_FILE, MAX_CONFIG_BYTES);
            in.ended = true;
            return false;
        }
        any = true;
        if (c == '\n') break;
        if (n < CONFIG_LINE_SIZE - 1) line[n++] = static_cast<char>(c);
    }
    if (!any) {
        in.ended = true;
        return false;
    }
    if (n > 0 && line[n - 1] == '\r') n--;
    line[n] = '\0';
    in.line_number++;
    return true;
}

// value_line: the next line that is not a comment (a "#" first); false, after saying which
// setting the file ends before, when there is none.
bool value_line(ConfigReader& in, char* line, const char* setting) {
    bool ended_before = in.ended;
    while (read_line(in, line))
        if (line[0] != '#') {
            in.values++;
            return true;
        }
    if (!ended_before)
        std::printf("%s ends before %s (value %d of %d): it and the rest keep their defaults.\n", CONFIG_FILE,
                    setting, in.values + 1, VALUE_LINES);
    return false;
}

// shown: the line as a message repeats it, printable characters only and cut short.
const char* shown(const char* line) {
    static char text[SHOWN_TEXT + 4];
    int n = 0;
    for (; line[n] && n < SHOWN_TEXT; n++) text[n] = std::isprint(static_cast<unsigned char>(line[n])) ? line[n] : '?';
    std::strcpy(text + n, line[n] ? "..." : "");
    return text;
}

// numbers_of: the whole numbers of a line, separated by spaces, into out (at most `room`); their
// count, or -1 when a word is not a whole number or there are more than `room`. Numbers beyond
// the range of long long read as its ends.
int numbers_of(const char* line, long long* out, int room) {
    int count = 0;
    for (const char* p = line;;) {
        while (std::isspace(static_cast<unsigned char>(*p))) p++;
        if (!*p) return count;
        char* end = nullptr;
        long long v = std::strtoll(p, &end, 10);
        if (end == p || (*end && !std::isspace(static_cast<unsigned char>(*end))) || count == room) return -1;
        out[count++] = v;
        p = end;
    }
}

// memory_budget: the bytes of memory the machine has, for judging the sizes.
unsigned long long memory_budget() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    unsigned long long most = SIZE_MAX;
    if (pages <= 0 || page <= 0) return most;
    unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page);
    return bytes < most ? bytes : most;
}

// read_size: a positive size that, with the sizes before it, fits in the machine's memory; the
// default otherwise, with a message naming the line.
void read_size(ConfigReader& in, const IntSetting& s, unsigned long long& budget) {
    char line[CONFIG_LINE_SIZE];
    if (value_line(in, line, s.name)) {
        long long v = 0;
        if (numbers_of(line, &v, 1) != 1)
            std::printf("%s line %d: %s wants a whole number, not \"%s\"; using %d.\n", CONFIG_FILE, in.line_number,
                        s.name, shown(line), *s.value);
        else if (v <= 0)
            std::printf("%s line %d: %s must be above 0, not %lld; using %d.\n", CONFIG_FILE, in.line_number,
                        s.name, v, *s.value);
        else if (v > INT_MAX || static_cast<unsigned long long>(v) > budget / s.bytes_each)
            std::printf("%s line %d: %s %s needs more memory than this machine has; using %d.\n", CONFIG_FILE,
                        in.line_number, s.name, shown(line), *s.value);
        else
            *s.value = static_cast<int>(v);
    }
    unsigned long long bytes = static_cast<unsigned long long>(*s.value) * s.bytes_each;
    budget = bytes < budget ? budget - bytes : 0;
}

// read_switch: 0 or 1, or the default with a message.
void read_switch(ConfigReader& in, const IntSetting& s) {
    char line[CONFIG_LINE_SIZE];
    if (!value_line(in, line, s.name)) return;
    long long v = 0;
    if (numbers_of(line, &v, 1) == 1 && (v == 0 || v == 1))
        *s.value = static_cast<int>(v);
    else
        std::printf("%s line %d: %s takes 0 or 1, not \"%s\"; using %d.\n", CONFIG_FILE, in.line_number, s.name,
                    shown(line), *s.value);
}

// read_scale: the factor of the two tables, a number of at most MAX_TABLE_SCALE either way.
void read_scale(ConfigReader& in) {
    char line[CONFIG_LINE_SIZE];
    if (!value_line(in, line, "eval_table_scale")) return;
    char* end = nullptr;
    double v = std::strtod(line, &end);
    while (end != line && std::isspace(static_cast<unsigned char>(*end))) end++;
    if (end != line && !*end && std::isfinite(v) && std::fabs(v) <= MAX_TABLE_SCALE)
        eval_table_scale = v;
    else
        std::printf("%s line %d: eval_table_scale wants a number from %g to %g, not \"%s\"; using 1.\n",
                    CONFIG_FILE, in.line_number, -MAX_TABLE_SCALE, MAX_TABLE_SCALE, shown(line));
}

// read_row: `count` whole numbers within TABLE_VALUE_LIMIT into row; the row stays as it was,
// with a message, when the line does not hold them.
void read_row(ConfigReader& in, const char* table, int* row, int count) {
    char line[CONFIG_LINE_SIZE];
    if (!value_line(in, line, table)) return;
    static_assert(TROPISM_READ <= SAFETY_COLUMNS);
    long long v[SAFETY_COLUMNS];
    bool ok = numbers_of(line, v, count) == count;
    for (int i = 0; ok && i < count; i++) ok = v[i] >= -TABLE_VALUE_LIMIT && v[i] <= TABLE_VALUE_LIMIT;
    if (!ok) {
        std::printf("%s line %d: a %s row takes %d whole numbers from %lld to %lld, not \"%s\"; keeping the "
                    "built-in row.\n",
                    CONFIG_FILE, in.line_number, table, count, -TABLE_VALUE_LIMIT, TABLE_VALUE_LIMIT, shown(line));
        return;
    }
    for (int i = 0; i < count; i++) row[i] = static_cast<int>(v[i]);
}

// read_threads: the threads a decision searches with, from 1 to MAX_SEARCH_THREADS; a file that
// ends before it keeps the built-in 1 without a word, as files from before the parallel search do.
void read_threads(ConfigReader& in) {
    char line[CONFIG_LINE_SIZE];
    while (read_line(in, line))
        if (line[0] != '#') {
            long long v = 0;
            if (numbers_of(line, &v, 1) == 1 && v >= 1 && v <= MAX_SEARCH_THREADS)
                search_threads = static_cast<int>(v);
            else
                std::printf("%s line %d: search_threads takes a whole number from 1 to %d, not \"%s\"; using %d.\n",
                            CONFIG_FILE, in.line_number, MAX_SEARCH_THREADS, shown(line), search_threads);
            return;
        }
}

// open_config: the configuration file for reading when it is a plain file, else nullptr (a
// folder or a pipe of that name is not waited on).
FILE* open_config(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

// signature_of_settings: the configuration as the chess server is told it, one bit per switch
// that changes the play and one for an unscaled table.
int signature_of_settings() {
    return 1 + 2 * zh_hand_scaling + 4 * (eval_table_scale == 1.0) + 8 * razor_drops + 16 * drop_pruning +
           32 * razoring + 64 * zh_king_patterns + 128 * zh_king_safety;
}

}  // namespace

// load_config_file: the settings from the built-in values and then the file at `path`, with the
// two tables scaled, and the signature; 1 when the file was read, 0 (built-in settings, signature
// "110") when it cannot be opened.
int load_config_file(const char* path) {
    restore_builtin();
    FILE* file = open_config(path);
    if (!file) {
        std::snprintf(config_signature, sizeof config_signature, "110");
        return 0;
    }
    // 1. The sizes, the scale and the switches, each on its own line after any comment lines.
    ConfigReader in{file, 0, 0, 0, false};
    unsigned long long budget = memory_budget();
    for (const IntSetting& s : SIZES) read_size(in, s, budget);
    read_scale(in);
    for (const IntSetting& s : SWITCHES) read_switch(in, s);
    // 2. The rows of the two tables: tropism for distances 1 and up, then king safety.
    for (int k = 0; k < TROPISM_ROWS; k++) read_row(in, "ZH_TROPISM", &ZH_TROPISM[k][1], TROPISM_READ);
    for (int r = 0; r < SAFETY_ROWS; r++) read_row(in, "ZH_KING_SAFETY", ZH_KING_SAFETY[r], SAFETY_COLUMNS);
    // 3. The search threads, a value that older files do not have.
    read_threads(in);
    std::fclose(file);
    // 4. Both tables scaled, truncating toward zero (distance 0 of the tropism is never read).
    for (auto& row : ZH_TROPISM)
        for (int d = 1; d <= TROPISM_READ; d++) row[d] = static_cast<int>(row[d] * eval_table_scale);
    for (auto& row : ZH_KING_SAFETY)
        for (int& v : row) v = static_cast<int>(v * eval_table_scale);
    std::snprintf(config_signature, sizeof config_signature, "%d", signature_of_settings());
    return 1;
}

// read_config: the settings and the signature, the derived tables, then the table allocation;
// a failed allocation ends the program with status 1.
void read_config() {
    // 1. The file, or the built-in settings.
    config_loaded = load_config_file(CONFIG_FILE);
    if (!config_loaded) std::printf("No configuration file!\n");
    // 2. The tropism tables by square pair.
    build_tropism_tables();
    // 3. The tables.
    if (!allocate_hash_tables(front_reporter())) {
        std::printf("Out of memory allocating hashtables.\n");
        std::exit(1);
    }
    if (!allocate_eval_cache(ecache_size, front_reporter())) std::exit(1);
}
