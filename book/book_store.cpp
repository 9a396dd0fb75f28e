// The key-value files under the binary books: gdbm files of 4-byte keys and 8-byte records, all
// little-endian. A build without gdbm has no such files: every open finds nothing.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "book.h"

#if VEKNA_WITH_GDBM
#include <gdbm.h>

#if defined(__SANITIZE_ADDRESS__)
// __lsan_default_suppressions: gdbm (1.23) keeps the block it allocated for a new file's header
// when it cannot write that header (a full disk); the leak checker is told that the block is the
// library's, so that it still reports every leak of the engine's own.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:gdbm_fd_open\n"; }
#endif

struct BookStore {
    GDBM_FILE file;
};

namespace {

constexpr int LOCK_TRIES = 50;              // another engine holds the file: try this often,
constexpr long LOCK_WAIT_NANOS = 10000000;  // this long apart
constexpr int NEW_FILE_MODE = 0664;
constexpr size_t BUILD_CACHE_BUCKETS = 4096;  // 64 MB of buckets: books of millions of positions

// encode32, decode32: an unsigned 32-bit number as four little-endian bytes.
void encode32(uint32_t value, unsigned char* bytes) {
    for (int k = 0; k < 4; k++) bytes[k] = static_cast<unsigned char>(value >> (8 * k));
}
uint32_t decode32(const unsigned char* bytes) {
    uint32_t value = 0;
    for (int k = 0; k < 4; k++) value |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    return value;
}

// KeyBytes: the 4-byte datum of a key.
struct KeyBytes {
    unsigned char bytes[4];
    datum as_datum() { return datum{reinterpret_cast<char*>(bytes), 4}; }
};
KeyBytes key_bytes(uint32_t key) {
    KeyBytes k;
    encode32(key, k.bytes);
    return k;
}

// decode_key: a key datum as a number; false (and the datum freed) when it is not 4 bytes long.
bool decode_key(datum d, uint32_t* key) {
    bool ok = d.dptr && d.dsize == 4;
    if (ok) *key = decode32(reinterpret_cast<const unsigned char*>(d.dptr));
    std::free(d.dptr);
    return ok;
}

bool store(BookStore* s, uint32_t key, const BookRecord& record, int flag, int* result) {
    unsigned char value[8];
    encode32(record.played, value);
    encode32(static_cast<uint32_t>(record.learned), value + 4);
    KeyBytes k = key_bytes(key);
    *result = gdbm_store(s->file, k.as_datum(), datum{reinterpret_cast<char*>(value), 8}, flag);
    return *result >= 0;
}

}  // namespace

// open_store: the named book in the given mode, or null with the reason in *status. A file that
// another engine holds (a reader while we would write, a writer while we would read) is waited
// for a little; a file that is no book is refused.
BookStore* open_store(const char* name, StoreMode mode, StoreStatus* status) {
    int flags = mode == STORE_READ ? GDBM_READER : mode == STORE_WRITE ? GDBM_WRITER : GDBM_NEWDB;
    if (mode != STORE_NEW) flags |= GDBM_XVERIFY;
    for (int attempt = 0;; attempt++) {
        GDBM_FILE file = gdbm_open(name, BOOK_BLOCK_SIZE, flags, mode == STORE_NEW ? NEW_FILE_MODE : 0, nullptr);
        if (file) {
            // A build touches every bucket again and again: keep them all in memory.
            size_t buckets = BUILD_CACHE_BUCKETS;
            if (mode == STORE_NEW) gdbm_setopt(file, GDBM_SETCACHESIZE, &buckets, sizeof buckets);
            *status = STORE_OK;
            return new BookStore{file};
        }
        int error = gdbm_errno;
        bool busy = error == GDBM_CANT_BE_READER || error == GDBM_CANT_BE_WRITER;
        if (busy && attempt + 1 < LOCK_TRIES) {
            timespec wait{0, LOCK_WAIT_NANOS};
            nanosleep(&wait, nullptr);
            continue;
        }
        if (busy)
            *status = STORE_BUSY;
        else if (error == GDBM_FILE_OPEN_ERROR && errno == ENOENT)
            *status = STORE_MISSING;
        else
            *status = STORE_BAD;
        return nullptr;
    }
}

// close_store: closes the file; false when writing out what was kept in memory failed.
bool close_store(BookStore* s) {
    if (!s) return true;
    bool ok = gdbm_close(s->file) == 0;
    delete s;
    return ok;
}

// store_error_text: what went wrong in the last call on a book file.
const char* store_error_text() { return gdbm_strerror(gdbm_errno); }

// fetch_record: the record under key; false when there is none (or it is not a book record).
bool fetch_record(BookStore* s, uint32_t key, BookRecord* record) {
    KeyBytes k = key_bytes(key);
    datum d = gdbm_fetch(s->file, k.as_datum());
    bool ok = d.dptr && d.dsize == 8;
    if (ok) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(d.dptr);
        record->played = decode32(bytes);
        record->learned = static_cast<int32_t>(decode32(bytes + 4));
    }
    std::free(d.dptr);
    return ok;
}

bool replace_record(BookStore* s, uint32_t key, const BookRecord& record) {
    int result;
    return store(s, key, record, GDBM_REPLACE, &result);
}

// insert_record: 1 when the record was stored, 0 when the key was there already, -1 on an error.
int insert_record(BookStore* s, uint32_t key, const BookRecord& record) {
    int result;
    if (!store(s, key, record, GDBM_INSERT, &result)) return -1;
    return result == 0 ? 1 : 0;
}

bool delete_record(BookStore* s, uint32_t key) {
    KeyBytes k = key_bytes(key);
    return gdbm_delete(s->file, k.as_datum()) == 0;
}

// first_key, next_key: a walk over every key; false at its end.
bool first_key(BookStore* s, uint32_t* key) {
    datum d = gdbm_firstkey(s->file);
    return d.dptr && decode_key(d, key);
}
bool next_key(BookStore* s, uint32_t key, uint32_t* next) {
    KeyBytes k = key_bytes(key);
    datum d = gdbm_nextkey(s->file, k.as_datum());
    return d.dptr && decode_key(d, next);
}

bool reorganize_store(BookStore* s) { return gdbm_reorganize(s->file) == 0; }

#else  // no gdbm: there are no book files

struct BookStore {};

BookStore* open_store(const char*, StoreMode, StoreStatus* status) {
    *status = STORE_MISSING;
    return nullptr;
}
bool close_store(BookStore*) { return true; }
const char* store_error_text() { return "built without gdbm"; }
bool fetch_record(BookStore*, uint32_t, BookRecord*) { return false; }
bool replace_record(BookStore*, uint32_t, const BookRecord&) { return false; }
int insert_record(BookStore*, uint32_t, const BookRecord&) { return -1; }
bool delete_record(BookStore*, uint32_t) { return false; }
bool first_key(BookStore*, uint32_t*) { return false; }
bool next_key(BookStore*, uint32_t, uint32_t*) { return false; }
bool reorganize_store(BookStore*) { return false; }

#endif
