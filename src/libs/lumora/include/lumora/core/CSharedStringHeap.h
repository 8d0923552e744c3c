#pragma once
// The table behind SSharedString: a hash set of entry pointers, keyed by text. It exists from
// the engine's first init to its last exit; a handle used outside that span (a static one, say)
// creates it on demand. Entries still held when the table goes stay readable, and dropping
// their last reference later just frees them.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <boost/unordered_set.hpp>

#include "lumora/core/SSharedString.h"

namespace lumora::core {

class CSharedStringHeap {
public:
    using SData = detail::SSharedStringHeapEntry::SData;

    // h ^= c + 0x9E3779B9 + (h << 6) + (h >> 2) over the characters taken as signed bytes.
    static uint32_t hashText(const char* text)
    {
        uint32_t h = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            h ^= c + 0x9E3779B9u + (h << 6) + (h >> 2);
        }
        return h;
    }

    // A text with its hash computed once for both the lookup and the insertion.
    struct SKey {
        const char* Text;
        uint32_t Hash;
    };

    struct Hash {
        std::size_t operator()(const detail::SSharedStringHeapEntry& e) const { return e.Hash; }
        std::size_t operator()(const SKey& k) const { return k.Hash; }
    };
    struct Equal {
        bool operator()(const detail::SSharedStringHeapEntry& a, const detail::SSharedStringHeapEntry& b) const;
        bool operator()(const SKey& a, const detail::SSharedStringHeapEntry& b) const;
        bool operator()(const detail::SSharedStringHeapEntry& a, const SKey& b) const;
    };
    using Set = boost::unordered_set<detail::SSharedStringHeapEntry, Hash, Equal>;

    CSharedStringHeap();
    ~CSharedStringHeap() = default;
    CSharedStringHeap(const CSharedStringHeap&) = delete;
    CSharedStringHeap& operator=(const CSharedStringHeap&) = delete;

    // Number of interned texts (the empty entry is never in the table).
    std::size_t size() const;
    std::size_t bucketCount() const;

    Set Entries;

    // The entry every empty text shares; it starts with one reference that is never dropped,
    // so it is never freed and never in the table.
    struct SEmptyEntry {
        SData Entry;
        char Text[4];
    };
    static SEmptyEntry EmptyString;
};

// The shared table, null before it is created and after the last engine exit.
CSharedStringHeap* getSharedStringHeap();

// The engine init step: true creates the table (unless a handle already did), false frees the
// table but not the entries that are still referenced.
void initSharedStringHeap(bool starting);
// Registers initSharedStringHeap once with the engine's init steps.
void registerSharedStringHeapInit();

} // namespace lumora::core
