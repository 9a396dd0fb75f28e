// The position learning files: per game a ring of searched positions with their scores, which
// every long search meets again in the always-replace table.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "book.h"

int learning_on;  // the binary book learns from game results (set by the configuration)

namespace {

// One learn file: its name, the word its messages use, and its descriptor (-1 when unusable).
// Giveaway scores positions differently from suicide (a side without a move wins), so it keeps
// its own file.
struct LearnFile {
    const char* name;
    const char* stem;
    int fd;
    bool failure_told;  // a store failed and the user was told, once a session
    bool on_demand;     // opened (or made) at its first use, not at start-up
    bool tried;         // that first use came
};
// By the rules' learn_file: LEARN_STANDARD, LEARN_CRAZYHOUSE, LEARN_SUICIDE, LEARN_LOSERS, LEARN_GIVEAWAY,
// LEARN_ANTICHESS.
constexpr int LEARN_FILES = LEARN_ANTICHESS + 1;
LearnFile learn_files[LEARN_FILES] = {
    {"standard.lrn", "standard", -1, false, false, false}, {"bug.lrn", "crazyhouse", -1, false, false, false},
    {"suicide.lrn", "suicide", -1, false, false, false},   {"losers.lrn", "losers", -1, false, false, false},
    {"giveaway.lrn", "giveaway", -1, false, false, false},
    // Antichess is played under UCI only: its file is made where it is played, and the start-up
    // (its messages and its open files) stays as it was.
    {"antichess.lrn", "antichess", -1, false, true, false},
};

int open_regular(const char* name, int flags);

// learn_file: the current game's file (bughouse shares crazyhouse's), or null; a file kept for its
// first use is opened (or made) now.
LearnFile* learn_file() {
    LearnFile* f = &learn_files[game_rules->learn_file];
    if (f->on_demand && f->fd < 0 && !f->tried) {
        f->tried = true;
        f->fd = open_regular(f->name, O_CREAT);
    }
    return f;
}

// learn_fd: the descriptor of the current game's file, or -1.
int learn_fd() {
    const LearnFile* f = learn_file();
    return f ? f->fd : -1;
}

// A record on disk: byte 0 holds the depth in its low 7 bits (two's complement) and Black to move
// in bit 7, byte 4 the best-move index; bytes 1-3 and 5-7 stay 0; then both keys and the score,
// each a little-endian 32-bit word.

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void encode(const LearnRecord& r, uint8_t* bytes) {
    for (int i = 0; i < 8; i++) bytes[i] = 0;
    bytes[0] = static_cast<uint8_t>((r.depth & 127) | (r.black_to_move ? 128 : 0));
    bytes[4] = static_cast<uint8_t>(r.best);
    put32(bytes + 8, r.key);
    put32(bytes + 12, r.hold);
    put32(bytes + 16, static_cast<uint32_t>(r.score));
}

// decode: the record in `bytes`; false when no store can have written it (a reserved byte set,
// a score beyond mate, or an empty slot), so that a damaged record is skipped.
bool decode(const uint8_t* bytes, LearnRecord& r) {
    if (bytes[1] | bytes[2] | bytes[3] | bytes[5] | bytes[6] | bytes[7]) return false;
    int bits = bytes[0] & 127;
    r.depth = bits < 64 ? bits : bits - 128;
    r.black_to_move = bytes[0] >> 7;
    r.best = bytes[4];
    r.key = get32(bytes + 8);
    r.hold = get32(bytes + 12);
    r.score = static_cast<int32_t>(get32(bytes + 16));
    if (r.score > MATE || r.score < -MATE) return false;
    return r.key != 0 || r.hold != 0;
}

// lock: waits for the file lock that keeps two engines in one folder from interleaving their
// stores; false when the file system has no locks (the engine then goes on without).
bool lock(int fd, int how) {
    while (flock(fd, how) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool write_all(int fd, const uint8_t* bytes, size_t size, off_t at) {
    while (size > 0) {
        ssize_t n = pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// whole_records: how many whole record slots the file holds.
off_t whole_records(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < LEARN_HEADER_BYTES) return 0;
    return (st.st_size - LEARN_HEADER_BYTES) / LEARN_RECORD_BYTES;
}

// Header: records written so far and the slot written last.
struct LearnHeader {
    int32_t count, last;
};

// read_header: the file's header, rebuilt from the records present when it does not describe
// them, so that the next store goes after the last whole record and overwrites none before the
// ring is full. A file longer than the ring keeps a header that holds together.
LearnHeader read_header(int fd) {
    // 1. The header as written (an empty or shorter file has written nothing).
    uint8_t bytes[LEARN_HEADER_BYTES];
    LearnHeader h{0, 0};
    if (pread(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes)) {
        h.count = static_cast<int32_t>(get32(bytes));
        h.last = static_cast<int32_t>(get32(bytes + 4));
    }
    // 2. Until the ring is full the count, the last slot and the records present agree; after
    // that the last slot is any slot of a full ring.
    off_t slots = whole_records(fd);
    int present = slots < LEARN_SLOTS ? static_cast<int>(slots) : LEARN_SLOTS;
    bool holds = h.count >= 0 && h.count <= LEARN_CAPACITY &&
                 (h.count < LEARN_SLOTS ? h.last == h.count && present >= h.count
                                        : h.last >= 1 && h.last <= LEARN_SLOTS && present == LEARN_SLOTS);
    bool records_beyond = h.count < LEARN_SLOTS && present > h.count && slots <= LEARN_SLOTS;
    if (!holds || records_beyond) {
        h.count = present;
        h.last = present % LEARN_SLOTS;
    }
    return h;
}

// open_regular: a descriptor for reading and writing the plain file `name`, or -1.
int open_regular(const char* name, int flags) {
    int fd = open(name, flags | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// open_learn_files: every learn file open for update, created empty where missing. A file is
// never truncated, so that an engine starting beside another keeps what that one writes.
void open_learn_files(Reporter& out) {
    close_learn_files();
    for (LearnFile& f : learn_files) {
        if (f.on_demand) continue;
        f.fd = open_regular(f.name, 0);
        if (f.fd >= 0) continue;
        out.notef("No %s learn file.\n", f.stem);
        f.fd = open_regular(f.name, O_CREAT);
        if (f.fd < 0) out.notef("Error creating %s learn file.\n", f.stem);
    }
}

// close_learn_files: closes every open learn file.
void close_learn_files() {
    for (LearnFile& f : learn_files) {
        if (f.fd >= 0) close(f.fd);
        f.fd = -1;
        f.tried = false;
    }
}

// store_learned_position: writes the current position's record into the next slot of the ring.
void store_learned_position(int score, int best_index, int depth, Reporter& out) {
    // 1. Report.
    out.notef("Learning score: %d  best: %d  depth:%d  hash: %X\n", score, best_index, depth, hash_key);
    // 2. The game's file.
    int fd = learn_fd();
    if (fd < 0) return;
    // 3. Under the lock, the next slot: the count stops at LEARN_CAPACITY, the slot cycles
    // through 1..LEARN_SLOTS.
    bool locked = lock(fd, LOCK_EX);
    LearnHeader h = read_header(fd);
    if (h.count < LEARN_CAPACITY) h.count++;
    h.last = h.last % LEARN_SLOTS + 1;
    // 4. The record first, then the header that counts it, each in one write.
    LearnRecord r{};
    r.depth = depth < 0 ? 0 : depth > LEARN_MAX_DEPTH ? LEARN_MAX_DEPTH : depth;
    r.black_to_move = !white_to_move;
    r.best = best_index >= 0 && best_index < LEARN_NO_MOVE ? best_index : LEARN_NO_MOVE;
    r.key = hash_key;
    r.hold = hold_hash;
    r.score = score;
    uint8_t record[LEARN_RECORD_BYTES], header[LEARN_HEADER_BYTES];
    encode(r, record);
    put32(header, static_cast<uint32_t>(h.count));
    put32(header + 4, static_cast<uint32_t>(h.last));
    off_t at = LEARN_HEADER_BYTES + static_cast<off_t>(h.last - 1) * LEARN_RECORD_BYTES;
    bool stored = write_all(fd, record, sizeof record, at) && write_all(fd, header, sizeof header, 0);
    int error = errno;
    if (locked) flock(fd, LOCK_UN);
    // 5. A full disk loses the record: say so once a session, then go on without a word.
    LearnFile* f = learn_file();
    if (!stored && f && !f->failure_told) {
        out.notef("Could not store learning in %s (%s); the engine plays on without it.\n", f->name,
                    std::strerror(error));
        f->failure_told = true;
    }
}

// for_each_learned_position: visit(r) for every readable record of the game's file, in file order.
void for_each_learned_position(void (*visit)(const LearnRecord& r)) {
    int fd = learn_fd();
    if (fd < 0) return;
    bool locked = lock(fd, LOCK_SH);
    constexpr int CHUNK = 512;  // records read at once
    uint8_t buffer[CHUNK * LEARN_RECORD_BYTES];
    for (int done = 0; done < LEARN_SLOTS;) {
        int want = LEARN_SLOTS - done < CHUNK ? LEARN_SLOTS - done : CHUNK;
        ssize_t got = pread(fd, buffer, static_cast<size_t>(want) * LEARN_RECORD_BYTES,
                            LEARN_HEADER_BYTES + static_cast<off_t>(done) * LEARN_RECORD_BYTES);
        if (got < 0 && errno == EINTR) continue;
        int whole = got > 0 ? static_cast<int>(got / LEARN_RECORD_BYTES) : 0;
        for (int i = 0; i < whole; i++) {
            LearnRecord r;
            if (decode(buffer + i * LEARN_RECORD_BYTES, r)) visit(r);
        }
        if (whole < want) break;
        done += whole;
    }
    if (locked) flock(fd, LOCK_UN);
}
