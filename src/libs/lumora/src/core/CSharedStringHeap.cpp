/*
 * Interns strings: equal non-empty texts share one heap block, a reference count followed by the
 * characters, so two handles taken from the same table for the same text are the same pointer. A
 * lookup finds or creates the block and takes a reference for the caller, which is paid back
 * through release; the last one unlinks and frees the block. The table comes into being through
 * the engine's init step or the first creating lookup, whichever is earlier.
 */
#include "lumora/core/CSharedStringHeap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "lumora/core/Init.h"
#include "lumora/memory/Memory.h"

namespace lumora::core {

using SData = detail::SSharedStringHeapEntry::SData;

constinit CSharedStringHeap::SEmptyEntry CSharedStringHeap::EmptyString{SData(1), {0, 0, 0, 0}};
// createEntry puts the characters straight after the header, so the static empty entry must keep
// that layout too.
static_assert(offsetof(CSharedStringHeap::SEmptyEntry, Text) == sizeof(SData));

namespace {

// Guards the table pointer, the table and every count change that can reach zero.
constinit std::mutex TableLock;
// Constant initialisation lets static initialisers elsewhere look up strings before this file's
// own dynamic ones have run.
constinit CSharedStringHeap* SharedStringHeap = nullptr;
constinit bool isRegistered = false;

SData* createEntry(const char* text, std::size_t length)
{
    // Leaves four bytes for the header and one for the terminator, with a floor of 8: length 1
    // gives 6 and is raised to 8, length 10 gives 15.
    const std::size_t bytes = std::max<std::size_t>(length + 5, 8);
    void* block = lumora_malloc(bytes);
    if (!block)
        return nullptr;
    // The count starts at zero because get takes the first reference after the insert.
    SData* entry = new (block) SData(0);
    std::memcpy(static_cast<char*>(block) + sizeof(SData), text, length + 1);
    return entry;
}

void freeEntry(SData* entry)
{
    // The entry was built by placement new in a lumora_malloc block, so it is destroyed by hand
    // and returned to the matching allocator.
    entry->~SData();
    lumora_free(entry);
}

} // namespace

bool CSharedStringHeap::Equal::operator()(const detail::SSharedStringHeapEntry& a,
                                          const detail::SSharedStringHeapEntry& b) const
{
    return a.Hash == b.Hash && std::strcmp(a.Data->getText(), b.Data->getText()) == 0;
}

bool CSharedStringHeap::Equal::operator()(const SKey& a, const detail::SSharedStringHeapEntry& b) const
{
    return a.Hash == b.Hash && std::strcmp(a.Text, b.Data->getText()) == 0;
}

bool CSharedStringHeap::Equal::operator()(const detail::SSharedStringHeapEntry& a, const SKey& b) const
{
    return (*this)(b, a);
}

CSharedStringHeap::CSharedStringHeap() : Entries(11)
{
    // At most one string per bucket on average; past that the set rehashes to more buckets.
    Entries.max_load_factor(1.0f);
}

std::size_t CSharedStringHeap::size() const
{
    std::lock_guard<std::mutex> guard(TableLock);
    return Entries.size();
}

std::size_t CSharedStringHeap::bucketCount() const
{
    std::lock_guard<std::mutex> guard(TableLock);
    return Entries.bucket_count();
}

CSharedStringHeap* getSharedStringHeap()
{
    std::lock_guard<std::mutex> guard(TableLock);
    return SharedStringHeap;
}

void initSharedStringHeap(bool starting)
{
    CSharedStringHeap* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(TableLock);
        if (starting) {
            if (!SharedStringHeap)
                SharedStringHeap = new CSharedStringHeap();
            return;
        }
        // Detached under the lock, so a later release sees no table and skips the unlinking.
        gone = SharedStringHeap;
        SharedStringHeap = nullptr;
    }
    // Entries still referenced stay readable; their last drop frees them without a table.
    delete gone;
}

void registerSharedStringHeapInit()
{
    if (isRegistered)
        return;
    isRegistered = true;
    registerInitStep(&initSharedStringHeap);
}

namespace {
[[maybe_unused]] const bool SharedStringHeapInitRegistered = (registerSharedStringHeapInit(), true);
}

SData* SData::get(const char* text, bool create)
{
    if (!text)
        return nullptr;
    if (text[0] == '\0') {
        SData* empty = &CSharedStringHeap::EmptyString.Entry;
        empty->grab();
        return empty;
    }

    // Held from the search to the grab, so a concurrent release cannot free the entry in between.
    std::lock_guard<std::mutex> guard(TableLock);
    CSharedStringHeap* heap = SharedStringHeap;
    if (!heap) {
        if (!create)
            return nullptr;
        // A handle made before the engine starts (a static name) must not find a null table.
        heap = SharedStringHeap = new CSharedStringHeap();
    }
    CSharedStringHeap::Set& set = heap->Entries;
    const CSharedStringHeap::SKey key{text, CSharedStringHeap::hashText(text)};
    auto it = set.find(key, CSharedStringHeap::Hash(), CSharedStringHeap::Equal());
    if (it != set.end()) {
        it->Data->grab();
        return it->Data;
    }
    if (!create)
        return nullptr;
    SData* entry = createEntry(text, std::strlen(text));
    if (!entry)
        return nullptr;
    set.insert(detail::SSharedStringHeapEntry{entry, key.Hash});
    entry->grab();
    return entry;
}

void SData::release(SData* entry)
{
    if (!entry)
        return;
    if (entry == &CSharedStringHeap::EmptyString.Entry) {
        // Never freed: an unbalanced drop must not free static storage.
        entry->ReferenceCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    // Taken before the decrement: otherwise get could find and hand out an entry whose count had
    // just reached zero.
    std::lock_guard<std::mutex> guard(TableLock);
    if (entry->ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (CSharedStringHeap* heap = SharedStringHeap) {
        CSharedStringHeap::Set& set = heap->Entries;
        // The key points into the entry's own text, so the search and erase must finish before
        // freeEntry.
        const CSharedStringHeap::SKey key{entry->getText(), CSharedStringHeap::hashText(entry->getText())};
        auto it = set.find(key, CSharedStringHeap::Hash(), CSharedStringHeap::Equal());
        // Only this very entry: one left over from an earlier table is not in this one.
        if (it != set.end() && it->Data == entry)
            set.erase(it);
    }
    freeEntry(entry);
}

} // namespace lumora::core
