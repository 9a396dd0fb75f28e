// The evaluation cache: a direct-mapped table of White-relative scores keyed by both position keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval.h"

ECacheEntry* ecache;                       // the table, ecache_size entries
int ecache_size = DEFAULT_ECACHE_SIZE;     // entries in the table
uint32_t ecache_probes, ecache_hits;       // lookups and successful lookups of the last search

namespace {

// Some evaluations depend on the side to move (the race of a passed pawn, the hand scaling of
// the drop variants), and the keys do not hold it: the hold key of an entry carries it.
constexpr uint32_t BLACK_TO_MOVE_KEY = 0x9e3779b9U;

uint32_t entry_hold_key() { return white_to_move ? hold_hash : hold_hash ^ BLACK_TO_MOVE_KEY; }

}  // namespace

// allocate_eval_cache: a zeroed table of `entries` entries (the default size when not positive);
// false, after the message, when the memory cannot be had.
bool allocate_eval_cache(int entries) {
    free_eval_cache();
    ecache_size = entries > 0 ? entries : DEFAULT_ECACHE_SIZE;
    ecache = static_cast<ECacheEntry*>(std::calloc(ecache_size, sizeof(ECacheEntry)));
    if (!ecache) {
        std::printf("Out of memory allocating ECache.\n");
        return false;
    }
    std::printf("Allocated %lu eval cache entries, totalling %lu bytes.\n",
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

// ecache_probe: 1 and the White-relative score when the position is in the cache, else 0.
int ecache_probe(int& score) {
    ecache_probes++;
    if (!ecache) return 0;
    const ECacheEntry& entry = ecache[hash_key % static_cast<uint32_t>(ecache_size)];
    if (entry.hash_key != hash_key || entry.hold_hash != entry_hold_key()) return 0;
    ecache_hits++;
    score = entry.score;
    return 1;
}

// ecache_store: remembers the position's White-relative score, replacing the slot's occupant.
void ecache_store(int score) {
    if (!ecache) return;
    ECacheEntry& entry = ecache[hash_key % static_cast<uint32_t>(ecache_size)];
    entry.hash_key = hash_key;
    entry.hold_hash = entry_hold_key();
    entry.score = score;
}
