// The evaluation cache: a direct-mapped table of White-relative scores keyed by both position keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "eval.h"

thread_local ECacheEntry* ecache;           // the table of this thread's searches
thread_local uint32_t ecache_slots;         // its entries
thread_local uint64_t ecache_modulo_magic;  // turns key mod ecache_slots into two multiplications
int ecache_size = DEFAULT_ECACHE_SIZE;      // entries of the game's table
thread_local uint32_t ecache_probes, ecache_hits;       // lookups and successful lookups of the last search

// zeroed_table: `bytes` zeroed bytes for a table read at random, aligned to a cache line and, when
// large, to a large page, which the system is asked to back it with (fewer address-translation
// misses); nullptr when the memory cannot be had.
void* zeroed_table(size_t bytes) {
    constexpr size_t CACHE_LINE = 64, LARGE_PAGE = size_t{2} << 20;
    size_t align = bytes >= LARGE_PAGE ? LARGE_PAGE : CACHE_LINE;
    bytes = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, bytes);
    if (!p) return nullptr;
#ifdef MADV_HUGEPAGE
    if (align == LARGE_PAGE) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    std::memset(p, 0, bytes);
    return p;
}

// make_eval_cache: a zeroed cache of `entries` entries (at least 1); none when the memory cannot
// be had.
EvalCache make_eval_cache(int entries) {
    EvalCache c;
    if (entries < 1) entries = 1;
    c.entries = static_cast<ECacheEntry*>(zeroed_table(static_cast<size_t>(entries) * sizeof(ECacheEntry)));
    if (!c.entries) return c;
    c.size = static_cast<uint32_t>(entries);
    c.magic = modulo_magic(c.size);
    return c;
}

// release_eval_cache: frees a cache that make_eval_cache made.
void release_eval_cache(EvalCache& c) {
    std::free(c.entries);
    c = EvalCache{};
}

// eval_cache_in_use: the cache of this thread's evaluations.
EvalCache eval_cache_in_use() { return EvalCache{ecache, ecache_slots, ecache_modulo_magic}; }

// use_eval_cache: this thread's evaluations look up and store into c from now on.
void use_eval_cache(const EvalCache& c) {
    ecache = c.entries;
    ecache_slots = c.size;
    ecache_modulo_magic = c.magic;
}

// allocate_eval_cache: the game's cache of `entries` entries (the default size when not positive)
// for this thread's evaluations; false, after the message, when the memory cannot be had.
bool allocate_eval_cache(int entries, Reporter& out) {
    free_eval_cache();
    ecache_size = entries > 0 ? entries : DEFAULT_ECACHE_SIZE;
    EvalCache c = make_eval_cache(ecache_size);
    if (!c.entries) {
        out.notef("Out of memory allocating ECache.\n");
        return false;
    }
    use_eval_cache(c);
    out.notef("Allocated %lu eval cache entries, totalling %lu bytes.\n",
                static_cast<unsigned long>(ecache_size),
                static_cast<unsigned long>(ecache_size * sizeof(ECacheEntry)));
    return true;
}

// clear_eval_cache: zeroes every entry.
void clear_eval_cache() {
    if (ecache) std::memset(ecache, 0, ecache_slots * sizeof(ECacheEntry));
}

// free_eval_cache: gives this thread's table back; its evaluations then run without a cache.
void free_eval_cache() {
    EvalCache c = eval_cache_in_use();
    release_eval_cache(c);
    use_eval_cache(c);
}
