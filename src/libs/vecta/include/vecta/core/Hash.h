/*
 * Maps keys to values in a single block that holds a small header and a power-of-two array of
 * slots. A key's hash, masked by the table size, names its home slot, and lookup follows next
 * links from there, so every chain starts at its members' shared home. Insertion keeps that rule
 * by moving whichever entry is in the way; removal keeps it by leaving a marker at a head that
 * others follow. Copying, resizing and rebuilding refill a new table through the same insertion.
 * Slot numbers and references to entries hold only until the next add or resize.
 */
#pragma once
// The player's hash table: open addressing with chains threaded through one allocation in
// library storage. A removed chain head stays as a marker that keeps the chain linked; the
// table is rebuilt when live entries and markers together would pass two thirds of it, so a
// free slot is always left for the probe. Callers add only keys that are absent.
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "vecta/core/Allocator.h"
#include "vecta/core/String.h"

namespace vecta {

// Hashes the key's raw bytes, last to first, so keys that compare equal must have identical bytes:
// padding, or a float's 0 and -0, would split them. A one-byte key of 2 gives 5381 * 65599 + 2 =
// 352988221.
template <class K>
struct fixed_size_hash {
    int operator()(K const& key) const
    {
        unsigned char bytes[sizeof(K)];
        std::memcpy(bytes, &key, sizeof(K));
        std::uint32_t h = 5381;
        for (int i = static_cast<int>(sizeof(K)) - 1; i >= 0; --i)
            h = h * 65599u + bytes[i];
        return static_cast<int>(h);
    }
};

struct string_hash_functor {
    int operator()(String const& s) const { return s.getHash(); }
};

struct stringi_hash_functor {
    int operator()(StringI const& s) const { return s.getHash(); }
};

// Hashes the text the key points to, while the table compares the pointers themselves: equal texts
// at different addresses share a hash but are distinct keys. A key must not be null.
struct string_pointer_hash_functor {
    int operator()(String const* s) const { return s->getHash(); }
};

template <class K, class V, class F = fixed_size_hash<K>>
class hash {
    struct Entry {
        int next;      // -2 empty, -1 end of chain, else the slot of the next entry
        int hashValue; // -1 removed marker
        K key;
        V value;
    };
    struct Header {
        int entryCount;
        int sizeMask;
        int markerCount;
    };
    static constexpr int kEmpty = -2;
    static constexpr int kEnd = -1;
    // Has the same value as kEnd but is kept in hashValue, not next; hashOf never yields it, so no
    // live entry looks removed.
    static constexpr int kRemoved = -1;
    // The header size rounded up to Entry's alignment: 12 bytes become 16 when Entry needs 8.
    static constexpr std::size_t kEntriesOffset =
        (sizeof(Header) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);

public:
    hash() = default;
    hash(hash const& other) { *this = other; }
    ~hash() { clear(); }

    hash& operator=(hash const& other)
    {
        if (this == &other)
            return *this;
        clear();
        if (other.mTable) {
            // Taking the source's slot count up front lets the adds below run without a rebuild;
            // markers are not copied.
            set_raw_capacity(other.header()->sizeMask + 1);
            for (int i = 0; i <= other.header()->sizeMask; ++i) {
                Entry const& e = other.entry(i);
                if (e.next != kEmpty && e.hashValue != kRemoved)
                    add(e.key, e.value);
            }
        }
        return *this;
    }

    int size() const { return mTable ? header()->entryCount : 0; }
    // Slots in the table; 0 before the first add.
    int tableSize() const { return mTable ? header()->sizeMask + 1 : 0; }

    static int hashOf(K const& key)
    {
        int h = F()(key);
        // -1 is reserved for markers, so a key that hashes to it gets another value.
        return h == -1 ? -32769 : h;
    }

    void add(K const& key, V const& value)
    {
        if (!mTable)
            set_raw_capacity(8);
        else if (needsRebuild(header()->entryCount, header()->markerCount))
            rebuild();
        insert(hashOf(key), key, value);
    }

    int find_index(K const& key) const
    {
        if (!mTable)
            return -1;
        int h = hashOf(key);
        int mask = header()->sizeMask;
        int i = h & mask;
        Entry const* e = &entry(i);
        if (e->next == kEmpty)
            return -1;
        // A live entry with another home slot proves that no chain starts at i. A marker must skip
        // this test, since -1 & mask would name the last slot.
        if (e->hashValue != kRemoved && (e->hashValue & mask) != i)
            return -1;
        for (;;) {
            if (e->hashValue == h && e->key == key)
                return i;
            if (e->next == kEnd)
                return -1;
            i = e->next;
            e = &entry(i);
        }
    }

    bool get(K const& key, V* out) const
    {
        int i = find_index(key);
        if (i < 0)
            return false;
        if (out)
            *out = entry(i).value;
        return true;
    }

    // Replaces the value of a present key, else adds it.
    void set(K const& key, V const& value)
    {
        int i = find_index(key);
        if (i >= 0)
            entry(i).value = value;
        else
            add(key, value);
    }

    bool remove(K const& key)
    {
        int i = find_index(key);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    // d must be the slot of a live entry. No other entry moves, so an iterator can still step on
    // after its own entry is removed.
    void removeAt(int d)
    {
        Header* hd = header();
        int mask = hd->sizeMask;
        Entry& e = entry(d);
        int n = e.hashValue & mask;
        e.key.~K();
        e.value.~V();
        if (d == n) {
            if (e.next == kEnd) {
                e.next = kEmpty;
                e.hashValue = 0;
            } else {
                e.hashValue = kRemoved;
                ++hd->markerCount;
            }
        } else {
            int p = n;
            while (entry(p).next != d)
                p = entry(p).next;
            Entry& prev = entry(p);
            prev.next = e.next;
            e.next = kEmpty;
            e.hashValue = 0;
            // A marker left with no chain behind it is free again.
            if (prev.hashValue == kRemoved && prev.next == kEnd) {
                prev.next = kEmpty;
                prev.hashValue = 0;
                --hd->markerCount;
            }
        }
        --hd->entryCount;
    }

    void set_raw_capacity(int n)
    {
        if (n <= 0) {
            clear();
            return;
        }
        // A smaller n shrinks the table, but not below what the live entries need: with 6 entries,
        // n = 5 gives 8 slots, and 18 > 16 doubles them to 16.
        int live = size();
        int slots = 4;
        while (slots < n)
            slots *= 2;
        while (live * 3 > slots * 2)
            slots *= 2;
        if (mTable && header()->sizeMask + 1 == slots)
            return;
        resizeTo(slots);
    }

    void clear()
    {
        if (!mTable)
            return;
        int mask = header()->sizeMask;
        for (int i = 0; i <= mask; ++i) {
            Entry& e = entry(i);
            if (e.next != kEmpty && e.hashValue != kRemoved) {
                e.key.~K();
                e.value.~V();
            }
        }
        free_internal(mTable, tableBytes(mask + 1));
        mTable = nullptr;
    }

    // Visits live entries in slot order, not insertion order. Equality compares the index alone,
    // so both sides must come from the same table.
    class const_iterator {
    public:
        const_iterator(hash const* h, int i) : mHash(h), mIndex(i) { skip(); }
        K const& key() const { return mHash->entry(mIndex).key; }
        V const& value() const { return mHash->entry(mIndex).value; }
        int index() const { return mIndex; }
        const_iterator& operator++()
        {
            ++mIndex;
            skip();
            return *this;
        }
        bool operator!=(const_iterator const& o) const { return mIndex != o.mIndex; }
        bool operator==(const_iterator const& o) const { return mIndex == o.mIndex; }

    private:
        void skip()
        {
            int n = mHash->tableSize();
            while (mIndex < n) {
                Entry const& e = mHash->entry(mIndex);
                if (e.next != kEmpty && e.hashValue != kRemoved)
                    return;
                ++mIndex;
            }
            mIndex = n;
        }
        hash const* mHash;
        int mIndex;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, tableSize()); }
    K const& keyAt(int i) const { return entry(i).key; }
    V& valueAt(int i) { return entry(i).value; }

private:
    static std::size_t tableBytes(int slots)
    {
        return kEntriesOffset + static_cast<std::size_t>(slots) * sizeof(Entry);
    }
    Header* header() const { return static_cast<Header*>(mTable); }
    Entry& entry(int i) const
    {
        return reinterpret_cast<Entry*>(static_cast<unsigned char*>(mTable) + kEntriesOffset)[i];
    }
    bool needsRebuild(int live, int markers) const
    {
        // add asks before the new entry goes in, so 8 slots accept a sixth entry (5 * 3 = 15
        // against 16) and the next add rebuilds (18 against 16).
        return (live + markers) * 3 > (header()->sizeMask + 1) * 2;
    }

    void rebuild()
    {
        int slots = header()->sizeMask + 1;
        // Grow when live entries alone pass the load; otherwise only the markers go.
        if (header()->entryCount * 3 > slots * 2)
            slots *= 2;
        // Needed even at an unchanged size: 5 live entries and 1 marker in 8 slots pass the load,
        // and refilling 8 slots drops the marker.
        resizeTo(slots);
    }

    void resizeTo(int slots)
    {
        void* old = mTable;
        int oldSlots = old ? header()->sizeMask + 1 : 0;
        mTable = malloc_internal(tableBytes(slots));
        Header* hd = header();
        hd->entryCount = 0;
        hd->sizeMask = slots - 1;
        hd->markerCount = 0;
        // The storage is raw, so every slot must be marked empty before insert reads it; keys and
        // values are built later, by construct.
        for (int i = 0; i < slots; ++i) {
            entry(i).next = kEmpty;
            entry(i).hashValue = 0;
        }
        if (!old)
            return;
        auto* oldEntries = reinterpret_cast<Entry*>(static_cast<unsigned char*>(old) + kEntriesOffset);
        for (int i = 0; i < oldSlots; ++i) {
            Entry& e = oldEntries[i];
            if (e.next != kEmpty && e.hashValue != kRemoved) {
                insert(e.hashValue, std::move(e.key), std::move(e.value));
                e.key.~K();
                e.value.~V();
            }
        }
        free_internal(old, tableBytes(oldSlots));
    }

    template <class KK, class VV>
    void insert(int h, KK&& key, VV&& value)
    {
        Header* hd = header();
        int mask = hd->sizeMask;
        ++hd->entryCount;
        int i = h & mask;
        Entry& e = entry(i);
        if (e.next == kEmpty) {
            construct(e, kEnd, h, std::forward<KK>(key), std::forward<VV>(value));
            return;
        }
        // A marker at i heads the chain this key belongs to, so the new entry takes its place and
        // keeps its link.
        if (e.hashValue == kRemoved) {
            --hd->markerCount;
            construct(e, e.next, h, std::forward<KK>(key), std::forward<VV>(value));
            return;
        }
        int b = (i + 1) & mask;
        while (entry(b).next != kEmpty)
            b = (b + 1) & mask;
        Entry& free = entry(b);
        int natural = e.hashValue & mask;
        // The old head steps aside and the new entry leads the chain. With mask 7, hash 3 sits in
        // slot 3; hash 11 also maps to 3, so the first entry moves to slot 4 and 11 takes slot 3
        // with next = 4.
        if (natural == i) {
            construct(free, e.next, e.hashValue, std::move(e.key), std::move(e.value));
            e.key.~K();
            e.value.~V();
            construct(e, b, h, std::forward<KK>(key), std::forward<VV>(value));
        } else {
            // The occupant belongs to another chain and must give way. Continuing the example,
            // hash 4 finds slot 4 held by the entry with home 3; that entry moves to slot 5, slot
            // 3 is relinked to 5, and hash 4 starts its own chain.
            int p = natural;
            while (entry(p).next != i)
                p = entry(p).next;
            construct(free, e.next, e.hashValue, std::move(e.key), std::move(e.value));
            e.key.~K();
            e.value.~V();
            entry(p).next = b;
            construct(e, kEnd, h, std::forward<KK>(key), std::forward<VV>(value));
        }
    }

    template <class KK, class VV>
    static void construct(Entry& e, int next, int h, KK&& key, VV&& value)
    {
        e.next = next;
        e.hashValue = h;
        new (&e.key) K(std::forward<KK>(key));
        new (&e.value) V(std::forward<VV>(value));
    }

    void* mTable = nullptr;
};

} // namespace vecta
