#pragma once
// The engine's registry: values stored under unique names, each with a small dense id (the
// index of its slot), so that other objects can keep two bytes instead of a name or a pointer.
// Freed ids are reused lowest first and the slot array shrinks when its last slots empty.
// Names are not copied: an unmanaged name points into storage its owner keeps alive, a managed
// one belongs to the collection and is freed with array delete when its entry goes.
//
// Invariants: the value in slot i and the name node its iterator designates belong to the same
// entry and that node holds i; the last slot is full unless every slot is empty; the next id is
// the lowest empty slot or the array length.
//
// Threads: callers serialise their calls, except that getProperties may run while another
// thread inserts. The spin lock covers the slot array's reallocation and getProperties' read of
// a slot, so a property reader never sees a moved array.
#include "lumora/core/CProcessBufferHeap.h"
#include "vnf/thread/SpinLock.h"

#include <boost/intrusive_ptr.hpp>

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace lumora::core::detail {

namespace sidedcollection {

// For collections whose entries need no per-entry record.
struct SEmptyProperties {
};

// Value traits of reference-counted pointers: a slot is full when its pointer is set; a value
// is in use elsewhere when anything besides the collection holds it.
struct SValueTraits {
    template <class T>
    static bool isEmpty(boost::intrusive_ptr<T> const& value)
    {
        return !value;
    }
    template <class T>
    static bool isInUse(boost::intrusive_ptr<T> const& value)
    {
        return value->getReferenceCount() != 1;
    }
    template <class T>
    static void reset(boost::intrusive_ptr<T>& value)
    {
        value.reset();
    }
};

template <class P, class C, class Id>
concept HasOnRemove = requires(P& p, C* c, Id id) { p.onRemove(static_cast<void*>(c), id); };

// Properties that count their own users keep an entry in use beside what its value says.
template <class P>
concept HasIsInUse = requires(P const& p) { { p.isInUse() } -> std::convertible_to<bool>; };

} // namespace sidedcollection

template <class Value, class Id = unsigned short, bool Unused = false,
          class Properties = sidedcollection::SEmptyProperties,
          class Traits = sidedcollection::SValueTraits>
class SIDedCollection {
public:
    static constexpr Id InvalidId = std::numeric_limits<Id>::max();

    struct SName {
        explicit SName(char const* n) : name(n) {}
        char const* get() const { return name; }
        void setManaged(bool m) const { managed = m; }
        bool isManaged() const { return managed; }
        bool operator<(SName const& other) const { return std::strcmp(name, other.name) < 0; }

        char const* name;
        mutable bool managed = false;
    };

    struct SIdValue {
        explicit SIdValue(Id i) : id(i) {}
        Properties properties{};
        Id id;
    };

    using NameMap = std::map<SName, SIdValue>;

    struct SEntry {
        void set(Value const& v, typename NameMap::iterator it)
        {
            value = v;
            node = it;
        }
        void reset()
        {
            Traits::reset(value);
            node = typename NameMap::iterator();
        }
        // Empties the slot and hands its value over without releasing it.
        Value take()
        {
            Value v = std::move(value);
            Traits::reset(value);
            node = typename NameMap::iterator();
            return v;
        }
        Value value{};
        typename NameMap::iterator node{};
    };

    // A name-ordered walk that yields the id of every entry.
    class SIdIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Id;
        using difference_type = std::ptrdiff_t;
        using pointer = Id const*;
        using reference = Id;

        SIdIterator() = default;
        explicit SIdIterator(typename NameMap::const_iterator it) : it(it) {}
        Id operator*() const { return it->second.id; }
        char const* getName() const { return it->first.get(); }
        SIdIterator& operator++()
        {
            ++it;
            return *this;
        }
        SIdIterator operator++(int)
        {
            SIdIterator old = *this;
            ++it;
            return old;
        }
        bool operator==(SIdIterator const& o) const { return it == o.it; }
        bool operator!=(SIdIterator const& o) const { return it != o.it; }

    private:
        typename NameMap::const_iterator it{};
    };

    SIDedCollection() = default;
    SIDedCollection(SIDedCollection const&) = delete;
    SIDedCollection& operator=(SIDedCollection const&) = delete;

    ~SIDedCollection()
    {
        // The slots are emptied before any value goes: a value's release may call back into
        // this collection, which must then find nothing to remove. Names go last, as a
        // value may still read its name while it is destroyed.
        std::vector<Value> values;
        values.reserve(slots.size());
        for (SEntry& e : slots)
            values.push_back(e.take());
        slots.clear();
        count = 0;
        values.clear();
        for (auto it = names.begin(); it != names.end();)
            it = dropNode(it);
    }

    // Stores value under name and answers its id. A name already present, an empty value or a
    // full collection answers InvalidId and changes nothing: a second node for the same name
    // would leave a slot designating another entry's node.
    Id insert(char const* name, Value const& value, bool managed)
    {
        if (!name || Traits::isEmpty(value) || nextId == InvalidId)
            return InvalidId;
        auto [node, added] = names.emplace(SName(name), SIdValue(nextId));
        if (!added)
            return InvalidId;
        Id const id = nextId;
        ++count;
        if (managed)
            node->first.setManaged(true);

        if (id < slots.size()) {
            slots[id].set(value, node);
        } else {
            // Every append is locked, not only the reallocating ones: a property reader
            // checks the array's length, which any append changes.
            vnf::LockGuard<vnf::SpinLock> guard(lock);
            slots.emplace_back();
            slots.back().set(value, node);
        }

        do
            ++nextId;
        while (nextId < slots.size() && !Traits::isEmpty(slots[nextId].value));
        return id;
    }

    bool remove(Id id, bool force)
    {
        if (!isFull(id))
            return false;
        SEntry& e = slots[id];
        if (!force && Traits::isInUse(e.value))
            return false;
        if constexpr (sidedcollection::HasIsInUse<Properties>) {
            if (!force && e.node->second.properties.isInUse())
                return false;
        }
        if constexpr (sidedcollection::HasOnRemove<Properties, SIDedCollection, Id>)
            e.node->second.properties.onRemove(static_cast<void*>(this), id);

        dropNode(e.node);
        // The slot is cleared before the value goes: its destruction may reach back into
        // this collection (a texture taking its alpha texture with it).
        Value doomed = e.take();
        --count;
        if (id < nextId)
            nextId = id;

        std::size_t last = slots.size();
        while (last > 0 && Traits::isEmpty(slots[last - 1].value))
            --last;
        if (last > 0)
            slots.resize(last);
        Traits::reset(doomed);
        return true;
    }
    bool remove(Id id) { return remove(id, false); }

    Id removeAll(bool force)
    {
        Id removed = 0;
        for (auto it = names.begin(); it != names.end();) {
            Id const id = it->second.id;
            ++it;
            // Removing one value may remove others with their nodes (and free managed
            // names), so the walk resumes from a copy of the successor's name.
            bool const last = it == names.end();
            if (!last)
                copyResumeKey(it->first.get());
            if (remove(id, force))
                ++removed;
            if (!last)
                it = names.lower_bound(SName(resumeKey.data()));
        }
        return removed;
    }
    Id removeAll() { return removeAll(false); }
    Id removeUnused() { return removeAll(false); }

    // Gives the entry a new name; its properties return to their defaults. A name in use
    // (the entry's own included) answers false and changes nothing.
    bool rename(Id id, char const* newName, bool managed)
    {
        if (!newName || !isFull(id))
            return false;
        auto [node, added] = names.emplace(SName(newName), SIdValue(id));
        if (!added)
            return false;
        dropNode(slots[id].node);
        if (managed)
            node->first.setManaged(true);
        slots[id].node = node;
        return true;
    }

    Id getId(char const* name) const
    {
        if (!name)
            return InvalidId;
        auto it = names.find(SName(name));
        return it == names.end() ? InvalidId : it->second.id;
    }

    Value const& get(Id id) const
    {
        if (id >= slots.size())
            return sEmpty;
        return slots[id].value;
    }

    // The id must designate a full slot.
    Properties& getProperties(Id id)
    {
        typename NameMap::iterator node;
        {
            vnf::LockGuard<vnf::SpinLock> guard(lock);
            assert(id < slots.size() && "property id beyond the collection");
            node = slots[id].node;
        }
        return node->second.properties;
    }
    Properties const& getProperties(Id id) const
    {
        typename NameMap::const_iterator node;
        {
            vnf::LockGuard<vnf::SpinLock> guard(lock);
            assert(id < slots.size() && "property id beyond the collection");
            node = slots[id].node;
        }
        return node->second.properties;
    }

    // The name an id is stored under, null for an empty slot.
    char const* getName(Id id) const
    {
        if (!isFull(id))
            return nullptr;
        return slots[id].node->first.get();
    }

    Id size() const { return count; }
    Id getNextId() const { return nextId; }
    Id getMaxID() const
    {
        return slots.empty() ? InvalidId : static_cast<Id>(slots.size() - 1);
    }
    SIdIterator idBegin() const { return SIdIterator(names.begin()); }
    SIdIterator idEnd() const { return SIdIterator(names.end()); }
    // The first entry whose name is not below name: resumes a walk after removals.
    SIdIterator idLowerBound(char const* name) const
    {
        return SIdIterator(names.lower_bound(SName(name)));
    }

private:
    bool isFull(Id id) const { return id < slots.size() && !Traits::isEmpty(slots[id].value); }

    typename NameMap::iterator dropNode(typename NameMap::iterator it)
    {
        char const* text = it->first.get();
        bool const managed = it->first.isManaged();
        auto next = names.erase(it);
        if (managed)
            delete[] text;
        return next;
    }

    void copyResumeKey(char const* name) { resumeKey.assign(name, name + std::strlen(name) + 1); }

    NameMap names;
    std::vector<SEntry> slots;
    Id nextId = 0;
    Id count = 0;
    mutable vnf::SpinLock lock;
    std::vector<char> resumeKey;

    static inline Value const sEmpty{};
};

// A name the predicate does not report taken: base itself, else base with letters appended
// (A to Z, then AA to AZ, BAA to BAZ, BBAA ...: the name grows each time its last letter
// wraps). The buffer comes from the scratch heap and is the caller's to release; null when
// maxLength characters are not enough or no buffer can be had.
template <class Predicate>
char* createUniqueName(char const* base, std::size_t maxLength, Predicate const& isTaken)
{
    if (!base)
        return nullptr;
    std::size_t const length = std::strlen(base);
    if (length > maxLength || maxLength >= 0x7FFFFFFFu)
        return nullptr;
    char* buffer = static_cast<char*>(allocProcessBuffer(static_cast<int>(maxLength + 1)));
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, base, length + 1);
    if (!isTaken(static_cast<char const*>(buffer)))
        return buffer;
    if (length >= maxLength) {
        releaseProcessBuffer(buffer);
        return nullptr;
    }

    std::memset(buffer + length, 0, maxLength + 1 - length);
    buffer[length] = 'A';
    std::size_t p = length;
    while (isTaken(static_cast<char const*>(buffer))) {
        if (buffer[p] != 'Z') {
            ++buffer[p];
            continue;
        }
        if (p + 1 >= maxLength) {
            releaseProcessBuffer(buffer);
            return nullptr;
        }
        buffer[p + 1] = 'A';
        for (std::size_t q = p + 1; q-- > length;) {
            if (buffer[q] != 'Z') {
                ++buffer[q];
                break;
            }
            buffer[q] = 'A';
        }
        ++p;
    }
    return buffer;
}

} // namespace lumora::core::detail
