// The evaluation cache: a direct-mapped table of White-relative scores keyed by both position keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "eval.h"

ECacheEntry* ecache;                       // the table, ecache_size entries
int ecache_size = DEFAULT_ECACHE_SIZE;     // entries in the table
uint64_t ecache_modulo_magic;              // turns key mod ecache_size into two multiplications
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

// allocate_eval_cache: a zeroed table of `entries` entries (the default size when not positive);
// false, after the message, when the memory cannot be had.
bool allocate_eval_cache(int entries, Reporter& out) {
    free_eval_cache();
    ecache_size = entries > 0 ? entries : DEFAULT_ECACHE_SIZE;
    ecache_modulo_magic = modulo_magic(static_cast<uint32_t>(ecache_size));
    ecache = static_cast<ECacheEntry*>(zeroed_table(ecache_size * sizeof(ECacheEntry)));
    if (!ecache) {
        out.notef("Out of memory allocating ECache.\n");
        return false;
    }
    out.notef("Allocated %lu eval cache entries, totalling %lu bytes.\n",
                static_cast<unsigned long>(ecache_size),
                static_cast<unsigned long>(ecache_size * sizeof(ECacheEntry)));
    return true;
}

// clear_eval_cache: zeroes every entry.
void clear_eval_cache() {
    if (ecache) std::memset(ecache, 0, ecache_size * sizeof(ECacheEntry));
}

// free_eval_cache: gives the table back; evaluations then run without a cache.
void free_eval_cache() {
    std::free(ecache);
    ecache = nullptr;
}
