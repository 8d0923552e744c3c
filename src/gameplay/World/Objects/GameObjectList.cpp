#include "World/Objects/GameObjectList.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/IterationCondition.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

GameObject* s_gameObjectsFound[GameObjectList::kMaxFound];

unsigned char Folded(char c)
{
    auto const u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Names compared as strncasecmp compares them in the C locale (ASCII letters folded), by
// their bytes up to the first NUL: <0, 0 or >0, or with `prefix`, 0 when b starts a.
int FoldedCompare(char const* a, std::size_t aLength, char const* b, std::size_t bLength, bool prefix = false)
{
    std::size_t const n = std::min(aLength, bLength);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned const x = Folded(a[i]), y = Folded(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (prefix && aLength >= bLength)
        return 0;
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

std::uint64_t FoldedHead(char const* text, std::size_t length)
{
    // The eight bytes as one word, ASCII capitals folded all at once: a byte is a capital when
    // its low seven bits reach 'A' but not '[' and its top bit is clear (no sum carries out of
    // its byte).
    std::uint64_t word = 0;
    if (length >= 8) {
        std::memcpy(&word, text, 8);
    } else {
        unsigned char bytes[8] = {};
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(text[i]);
        std::memcpy(&word, bytes, 8);
    }
    std::uint64_t const low = word & 0x7F7F7F7F7F7F7F7Full;
    std::uint64_t const fromA = low + 0x3F3F3F3F3F3F3F3Full;
    std::uint64_t const pastZ = low + 0x2525252525252525ull;
    word |= (fromA & ~pastZ & ~word & 0x8080808080808080ull) >> 2;
    // The first byte the most significant.
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// FoldedCompare of two names whose heads are equal: their first eight bytes are alike folded (a
// name shorter than that has a NUL there, so the other is as long), and are not compared again.
int TailCompare(char const* a, std::size_t aLength, char const* b, std::size_t bLength)
{
    std::size_t const skip = std::min({aLength, bLength, std::size_t{8}});
    return FoldedCompare(a + skip, aLength - skip, b + skip, bLength - skip);
}

// The order of the index: as FoldedCompare orders the names (bytes past a name's end count
// as 0, below every byte a name holds).
bool NameBefore(std::uint64_t aHead, char const* a, std::size_t aLength, std::uint64_t bHead, char const* b,
                std::size_t bLength)
{
    if (aHead != bHead)
        return aHead < bHead;
    return TailCompare(a, aLength, b, bLength) < 0;
}

} // namespace

GameObjectList::~GameObjectList()
{
    Clear();
}

void GameObjectList::Add(GameObject* object, bool)
{
    ++m_appends;
    object->m_prev = m_tail;
    object->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = object;
    else
        m_head = object;
    m_tail = object;
    if (m_orderVersion == m_version && m_orderAppends + 1 == m_appends) {
        m_order.push_back(object);
        m_orderAppends = m_appends;
    }
    // Watchers that held the list before this append take the object now.
    if (m_watches && m_watchersVersion == m_version && m_watchersAppends + 1 == m_appends) {
        if (m_watches(*object))
            m_watchers.push_back(object);
        m_watchersEnd = object;
        m_watchersAppends = m_appends;
    }
}

void GameObjectList::InsertAfter(GameObject* object, GameObject* after)
{
    ++m_version;
    object->m_prev = after;
    object->m_next = after->m_next;
    if (after->m_next)
        after->m_next->m_prev = object;
    else
        m_tail = object;
    after->m_next = object;
}

void GameObjectList::Remove(GameObject* object)
{
    ++m_version;
    if (object->m_prev)
        object->m_prev->m_next = object->m_next;
    else if (m_head == object)
        m_head = object->m_next;
    if (object->m_next)
        object->m_next->m_prev = object->m_prev;
    else if (m_tail == object)
        m_tail = object->m_prev;
    object->m_prev = nullptr;
    object->m_next = nullptr;
}

void GameObjectList::Clear()
{
    ClearCache();
    ++m_version;
    m_indexBuilt = false;
    m_nameIndex.clear();
    m_byOrder.clear();
    // Empty as the list is: appends from here on extend it.
    m_order.clear();
    m_orderVersion = m_version;
    m_orderAppends = m_appends;
    GameObject* object = m_head;
    m_head = m_tail = nullptr;
    while (object) {
        GameObject* next = object->m_next;
        delete object;
        object = next;
    }
}

std::vector<GameObject*> const& GameObjectList::InOrder() const
{
    if (m_orderVersion != m_version || m_orderAppends != m_appends) {
        m_order.clear();
        for (GameObject* o = m_head; o != nullptr; o = o->m_next)
            m_order.push_back(o);
        m_orderVersion = m_version;
        m_orderAppends = m_appends;
    }
    return m_order;
}

void GameObjectList::NotifyCreated(GameObject* created)
{
    if (!m_watches)
        return;
    if (m_watchersVersion != m_version) {
        m_watchers.clear();
        m_watchersEnd = nullptr;
        m_watchersVersion = m_version;
        m_watchersAppends = m_appends - 1;
    }
    if (m_watchersAppends != m_appends) {
        for (GameObject* o = m_watchersEnd ? m_watchersEnd->m_next : m_head; o; o = o->m_next) {
            if (m_watches(*o))
                m_watchers.push_back(o);
            m_watchersEnd = o;
        }
        m_watchersAppends = m_appends;
    }
    // By index: a watcher that made objects of its own would extend the list under the walk.
    for (std::size_t i = 0; i < m_watchers.size(); ++i)
        m_watchers[i]->OnObjectCreated(created);
}

void GameObjectList::ClearCache()
{
    m_caches.clear();
}

void GameObjectList::CreateCache(IterationCondition& filter)
{
    filter.m_cacheIndex = -1;
    // One walk: the world caches a filter per pooled metatype at every load.
    std::vector<GameObject*> found;
    for (GameObject* object : InOrder())
        if (filter.IsRespected(*object))
            found.push_back(object);
    filter.m_cacheIndex = static_cast<int>(m_caches.size());
    m_caches.push_back(std::move(found));
}

template <class Filter, class Respected>
void GameObjectList::CacheInOneWalk(Filter* const* filters, std::size_t count, Respected respected,
                                    void (*visit)(GameObject& object, void* context), void* context)
{
    std::size_t const first = m_caches.size();
    m_caches.resize(first + count);
    for (std::size_t i = 0; i < count; ++i)
        filters[i]->m_cacheIndex = -1;
    for (GameObject* object : InOrder()) {
        for (std::size_t i = 0; i < count; ++i)
            if (respected(*filters[i], *object))
                m_caches[first + i].push_back(object);
        if (visit)
            visit(*object, context);
    }
    for (std::size_t i = 0; i < count; ++i)
        filters[i]->m_cacheIndex = static_cast<int>(first + i);
}

void GameObjectList::CreateCaches(IterationCondition* const* filters, std::size_t count,
                                  void (*visit)(GameObject& object, void* context), void* context)
{
    CacheInOneWalk(filters, count, [](IterationCondition const& f, GameObject const& o) { return f.IsRespected(o); },
                   visit, context);
}

void GameObjectList::CreateCaches(IterationConditionMetatype* const* filters, std::size_t count,
                                  void (*visit)(GameObject& object, void* context), void* context)
{
    // Nearly every object is of none of the filters' metatypes: a bit for each metatype within
    // 64 of the lowest settles those with one test, not one a filter. Wider sets test them all.
    int low = 0;
    std::uint64_t bits = 0;
    bool narrow = count > 0;
    for (std::size_t i = 0; i < count; ++i)
        low = i == 0 ? filters[i]->m_metatype : std::min(low, filters[i]->m_metatype);
    for (std::size_t i = 0; i < count && narrow; ++i) {
        std::int64_t const at = std::int64_t{filters[i]->m_metatype} - low;
        narrow = at < 64;
        if (narrow)
            bits |= std::uint64_t{1} << at;
    }
    std::size_t const first = m_caches.size();
    m_caches.resize(first + count);
    for (std::size_t i = 0; i < count; ++i)
        filters[i]->m_cacheIndex = -1;
    for (GameObject* object : InOrder()) {
        std::int64_t const at = std::int64_t{object->m_metatype} - low;
        if (!narrow || (at >= 0 && at < 64 && (bits >> at & 1u) != 0))
            for (std::size_t i = 0; i < count; ++i)
                if (object->m_metatype == filters[i]->m_metatype)
                    m_caches[first + i].push_back(object);
        if (visit)
            visit(*object, context);
    }
    for (std::size_t i = 0; i < count; ++i)
        filters[i]->m_cacheIndex = static_cast<int>(first + i);
}

GameObject* GameObjectList::FirstMatch(IterationCondition* filter, bool includeRemoved)
{
    if (!m_head)
        return nullptr;
    if ((includeRemoved || !m_head->IsUnspawned()) && (!filter || filter->IsRespected(*m_head)))
        return m_head;
    return GetNext(filter, m_head, includeRemoved);
}

bool GameObjectList::FillList(IterationCondition* filter, int max, GameObject** out, int& count,
                              bool includeRemoved, EOrderBy order)
{
    count = 0;
    bool const cached = filter && filter->m_cacheIndex >= 0;
    GameObject* candidate;
    if (cached) {
        filter->m_cursor = 0;
        candidate = GetNext(filter, nullptr, includeRemoved);
    } else {
        candidate = FirstMatch(filter, includeRemoved);
    }
    for (; candidate; candidate = GetNext(filter, candidate, includeRemoved)) {
        if (count == max)
            return false;
        if (out) {
            int slot = count;
            if (order == ORDER_BY_LOAD_ORDER) {
                while (slot > 0 && out[slot - 1]->m_loadIndex > candidate->m_loadIndex) {
                    out[slot] = out[slot - 1];
                    --slot;
                }
            }
            out[slot] = candidate;
        }
        ++count;
    }
    return true;
}

GameObject* GameObjectList::GetNext(IterationCondition* filter, GameObject const* from, bool includeRemoved)
{
    if (filter && filter->m_cacheIndex >= 0) {
        auto const index = static_cast<std::size_t>(filter->m_cacheIndex);
        if (index >= m_caches.size())
            return nullptr;
        std::vector<GameObject*> const& cache = m_caches[index];
        if (filter->m_cursor < 0 || static_cast<std::size_t>(filter->m_cursor) >= cache.size())
            return nullptr;
        return cache[static_cast<std::size_t>(filter->m_cursor++)];
    }
    for (GameObject* object = from ? from->m_next : nullptr; object; object = object->m_next) {
        if (!includeRemoved && object->IsUnspawned())
            continue;
        if (!filter || filter->IsRespected(*object))
            return object;
    }
    return nullptr;
}

GameObject* GameObjectList::GetGameObjectByName(char const* name)
{
    if (name != nullptr && NameIndexReady()) {
        std::size_t const length = std::strlen(name);
        std::uint64_t const head = FoldedHead(name, length);
        auto const less = [head, length, name](NameEntry const& e, int) {
            return NameBefore(e.head, e.name, e.length, head, name, length);
        };
        // Entries of one folded name are in list order: the first spawned one with the exact name.
        for (auto it = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), 0, less);
             it != m_nameIndex.end() && FoldedCompare(it->name, it->length, name, length) == 0; ++it) {
            GameObject* object = m_byOrder[static_cast<std::size_t>(it->order)];
            if (!object->IsUnspawned() && std::strcmp(object->GetName(), name) == 0)
                return object;
        }
        return nullptr;
    }
    IterationConditionName filter(name);
    return FirstMatch(&filter, false);
}

void GameObjectList::FindByPrefixes(std::span<std::string const> prefixes, std::vector<GameObject*>& out)
{
    out.clear();
    if (prefixes.empty())
        return;
    if (!NameIndexReady()) {
        for (GameObject* o = m_head; o != nullptr; o = o->m_next) {
            if (o->m_name.empty())
                continue;
            char const* name = o->GetName();
            for (std::string const& prefix : prefixes) {
                // Most names differ from the prefix in their first letter: settled without the
                // full comparison (a NUL-first prefix still takes it).
                if (name && prefix[0] != '\0' && std::tolower(static_cast<unsigned char>(name[0])) !=
                                                     std::tolower(static_cast<unsigned char>(prefix[0])))
                    continue;
                if (IterationConditionPrefix(prefix.c_str(), static_cast<int>(prefix.size())).IsRespected(*o)) {
                    out.push_back(o);
                    break;
                }
            }
        }
        return;
    }
    std::vector<int> orders;
    for (std::string const& prefix : prefixes) {
        // strncasecmp stops at a NUL both sides share: a prefix with a NUL inside its length
        // matches names equal to what comes before the NUL.
        char const* key = prefix.c_str();
        std::size_t const length = std::strlen(key);
        bool const whole = length < prefix.size();
        std::uint64_t const head = FoldedHead(key, length);
        auto const less = [head, key, length](NameEntry const& e, int) {
            return NameBefore(e.head, e.name, e.length, head, key, length);
        };
        for (auto it = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), 0, less);
             it != m_nameIndex.end() && FoldedCompare(it->name, it->length, key, length, !whole) == 0; ++it)
            orders.push_back(it->order);
    }
    std::sort(orders.begin(), orders.end());
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    out.reserve(orders.size());
    for (int order : orders)
        out.push_back(m_byOrder[static_cast<std::size_t>(order)]);
}

GameObjectList::NameIndexScope::~NameIndexScope()
{
    if (--m_list.m_indexScopes > 0)
        return;
    m_list.m_lastLookupStamp = ~std::uint64_t{0};
    m_list.m_lookupsSinceChange = 0;
    if (m_list.m_keepIndex) {
        m_list.m_keepIndex = false;
        return;
    }
    m_list.m_indexBuilt = false;
    std::vector<NameEntry>().swap(m_list.m_nameIndex);
    std::vector<GameObject*>().swap(m_list.m_byOrder);
}

bool GameObjectList::NameIndexReady()
{
    if (m_indexScopes <= 0)
        return false;
    std::uint64_t const stamp = (std::uint64_t{m_version} << 32) | GameObject::s_nameChanges;
    if (m_indexBuilt && m_indexStamp == stamp) {
        // Appends only: what came since is taken in (a pool stage spawns hundreds of objects
        // between look-ups; making it again would sort them all).
        if (m_indexAppends != m_appends)
            ExtendNameIndex();
        return true;
    }
    std::uint64_t const lookupStamp = stamp ^ (std::uint64_t{m_appends} << 32);
    if (m_lastLookupStamp != lookupStamp) {
        m_lastLookupStamp = lookupStamp;
        m_lookupsSinceChange = 0;
    }
    if (++m_lookupsSinceChange < kWalksBeforeIndex && !m_keepIndex)
        return false;
    m_nameIndex.clear();
    m_byOrder.clear();
    m_indexBuilt = true;
    m_indexStamp = stamp;
    ExtendNameIndex();
    return true;
}

void GameObjectList::ExtendNameIndex()
{
    std::size_t const indexed = m_nameIndex.size();
    // Only appends since the index was made: what it holds is the start of the list.
    std::vector<GameObject*> const& objects = InOrder();
    // Sized for what comes at once (a level's objects) and a quarter more, so that the few a
    // later stage appends (a level's pools) do not copy the whole index; more grow them as
    // usual, not to the size asked each time (each time a copy of the whole index).
    auto const grow = [](auto& list, std::size_t size) {
        if (size > list.capacity())
            list.reserve(list.empty() ? size + size / 4 : std::max(size, list.capacity() * 2));
    };
    grow(m_nameIndex, indexed + (objects.size() - m_byOrder.size()));
    grow(m_byOrder, objects.size());
    for (std::size_t i = m_byOrder.size(); i < objects.size(); ++i) {
        GameObject* o = objects[i];
        int const order = static_cast<int>(m_byOrder.size());
        m_byOrder.push_back(o);
        // From here on a new name for it makes the index again.
        o->m_inNameIndex = true;
        if (!o->m_name.empty()) {
            char const* name = o->m_name.c_str();
            std::size_t const length = std::strlen(name);
            m_nameIndex.push_back(NameEntry{FoldedHead(name, length), name, static_cast<std::uint32_t>(length), order});
        }
    }
    SortNames(m_nameIndex.data() + indexed, m_nameIndex.size() - indexed);
    auto const added = m_nameIndex.begin() + static_cast<std::ptrdiff_t>(indexed);
    std::inplace_merge(m_nameIndex.begin(), added, m_nameIndex.end(),
                       [](NameEntry const& a, NameEntry const& b) { return EntryBefore(a, b); });
    m_indexAppends = m_appends;
}

bool GameObjectList::EntryBefore(NameEntry const& a, NameEntry const& b)
{
    if (a.head != b.head)
        return a.head < b.head;
    int const c = TailCompare(a.name, a.length, b.name, b.length);
    return c != 0 ? c < 0 : a.order < b.order;
}

void GameObjectList::SortNames(NameEntry* first, std::size_t count)
{
    std::sort(first, first + count, [](NameEntry const& a, NameEntry const& b) { return EntryBefore(a, b); });
}

GameObject* GameObjectList::GetGameObjectByPrefix(char const* prefix)
{
    IterationConditionPrefix filter(prefix);
    return FirstMatch(&filter, false);
}

GameObject* GameObjectList::GetRandomGameObjectByPrefix(char const* prefix)
{
    IterationConditionPrefix filter(prefix);
    int found = 0;
    FillList(&filter, kMaxFound, s_gameObjectsFound, found, false);
    if (found == 0)
        return nullptr;
    return s_gameObjectsFound[std::rand() % found];
}
