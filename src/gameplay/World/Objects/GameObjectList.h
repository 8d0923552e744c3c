#pragma once
// Every object of a level in one intrusive doubly linked list (the objects carry the links, so
// adding and removing never allocate). The list owns its objects: Clear and the destructor
// delete them. Filters (IterationCondition) walk it; a filter's matches can be cached as a
// snapshot that later additions and deletions do not change, unspawned objects included, which
// is what lets pools find free objects of a metatype fast. Main thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class GameObject;
class IterationCondition;
class IterationConditionMetatype;

class GameObjectList {
public:
    enum EOrderBy { ORDER_BY_NONE = 0, ORDER_BY_LOAD_ORDER = 1 };
    static constexpr int kMaxFound = 256;

    GameObjectList() = default;
    virtual ~GameObjectList();
    GameObjectList(GameObjectList const&) = delete;
    GameObjectList& operator=(GameObjectList const&) = delete;

    // Appends at the tail; the flag does not change the order.
    virtual void Add(GameObject* object, bool notify);
    // Unlinks the object (not deleted) and clears its links.
    virtual void Remove(GameObject* object);
    // Links object (in no list) directly after after (in this list).
    void InsertAfter(GameObject* object, GameObject* after);
    // Drops the caches, then deletes every object.
    void Clear();
    // Frees every cached list; filters that still hold an index must not be used afterwards.
    void ClearCache();
    void CreateCache(IterationCondition& filter);
    // CreateCache of each filter in turn, in one walk of the list; with visit, visit(object,
    // context) of every object too, in list order, in the same walk.
    void CreateCaches(IterationCondition* const* filters, std::size_t count,
                      void (*visit)(GameObject& object, void* context) = nullptr, void* context = nullptr);
    // The same for metatype conditions, each object's metatype compared without a call a filter
    // (a level's pools cache ten of them over every object).
    void CreateCaches(IterationConditionMetatype* const* filters, std::size_t count,
                      void (*visit)(GameObject& object, void* context) = nullptr, void* context = nullptr);

    // Matches of filter (null: every object) into out (null: count only), at most max (-1: no
    // limit). True when every match was visited, false when it stopped at max with more left.
    bool FillList(IterationCondition* filter, int max, GameObject** out, int& count, bool includeRemoved,
                  EOrderBy order = ORDER_BY_NONE);
    // The match after from (a cached filter continues from its cursor instead), or null.
    GameObject* GetNext(IterationCondition* filter, GameObject const* from, bool includeRemoved);
    GameObject* GetGameObjectByName(char const* name);
    GameObject* GetGameObjectByPrefix(char const* prefix);
    // One of the first 256 matches at random (rand() modulo their number), or null.
    GameObject* GetRandomGameObjectByPrefix(char const* prefix);

    // Every object with a name that starts with one of prefixes (letter case ignored, as the
    // prefix filter compares), in list order, unspawned ones included.
    void FindByPrefixes(std::span<std::string const> prefixes, std::vector<GameObject*>& out);
    void FindByPrefixes(std::vector<std::string> const& prefixes, std::vector<GameObject*>& out)
    {
        FindByPrefixes(std::span<std::string const>(prefixes), out);
    }

    // A level's load looks objects up by name about once per object, each look-up a walk of the
    // whole list. While a scope is open, repeated look-ups go through a sorted index of the
    // names instead. Objects appended since are taken into it; it is built again when objects
    // were unlinked or inserted, or an indexed object's name (through GameObject::Load or Rename)
    // changed since. Names written straight into m_name are not seen: the world opens a scope
    // only around its own load stages. A scope made with keep leaves the index to the next
    // scope (its objects are renamed only through Load and Rename meanwhile) and makes it at its
    // first look-up, since the next scope looks the same names up again; otherwise the last
    // scope to close frees it.
    class NameIndexScope {
    public:
        explicit NameIndexScope(GameObjectList& list, bool keep = false) : m_list(list)
        {
            ++m_list.m_indexScopes;
            m_list.m_keepIndex = m_list.m_keepIndex || keep;
        }
        ~NameIndexScope();
        NameIndexScope(NameIndexScope const&) = delete;
        NameIndexScope& operator=(NameIndexScope const&) = delete;

    private:
        GameObjectList& m_list;
    };

    GameObject* Head() const { return m_head; }
    GameObject* Tail() const { return m_tail; }
    // Every object in list order. A walk over it reads each object without first waiting for
    // the link out of the one before (the objects lie far apart: a linked walk of a level's
    // thousand objects is a thousand waits in a row). Extended as objects are appended, made
    // again after an unlink, insert or Clear. A walk that may change the list goes by index up
    // to the size it began with (appends may move the elements).
    std::vector<GameObject*> const& InOrder() const;
    // Changes with every insert or unlink (appends aside).
    std::uint32_t Version() const { return m_version; }
    int CacheCount() const { return static_cast<int>(m_caches.size()); }
    // Whether a look-up made the name index and no scope or Clear freed it since (after a
    // change of the list or of a name a later look-up makes it again).
    bool NameIndexed() const { return m_indexBuilt; }

    // Whether the list of objects told of creations holds the whole list as it is (appends keep
    // it so; an unlink or insert leaves it to be made again at the next creation).
    bool CreationWatchersCurrent() const
    {
        return m_watchersVersion == m_version && m_watchersAppends == m_appends;
    }

protected:
    // The objects told of creations: those for which watches answers true. Set once, before
    // any creation; watches must answer the same for an object while it is listed.
    void WatchCreations(bool (*watches)(GameObject const&)) { m_watches = watches; }
    // OnObjectCreated(created) of the watching objects, in list order. They are kept in a list
    // of their own, extended as objects are appended (each looked at while it is at hand, not
    // in a walk of a thousand objects at the first creation) and made again after an unlink or
    // insert (a pool stage makes hundreds of objects, each told to all).
    void NotifyCreated(GameObject* created);

private:
    GameObject* FirstMatch(IterationCondition* filter, bool includeRemoved);
    // True when the index answers this look-up: inside a scope, once a few look-ups in a row
    // saw the same list and names (building it costs about as much as several walks), or at
    // once inside a kept scope.
    bool NameIndexReady();
    // Takes the objects appended since the index was made into it.
    void ExtendNameIndex();
    // CreateCaches with respected(filter, object) telling a match.
    template <class Filter, class Respected>
    void CacheInOneWalk(Filter* const* filters, std::size_t count, Respected respected,
                        void (*visit)(GameObject& object, void* context), void* context);
    static constexpr int kWalksBeforeIndex = 4;

    struct NameEntry {
        std::uint64_t head; // the first 8 bytes folded, big-endian, padded with 0: most
                            // comparisons end here
        char const* name;   // the object's own name, up to its first NUL
        std::uint32_t length;
        int order; // place in the list
    };

    // The index's order: by head, then the whole folded name, then place in the list.
    static bool EntryBefore(NameEntry const& a, NameEntry const& b);
    // The count entries from first into the index's order.
    static void SortNames(NameEntry* first, std::size_t count);

    GameObject* m_head = nullptr;
    GameObject* m_tail = nullptr;
    std::vector<std::vector<GameObject*>> m_caches;
    std::uint32_t m_version = 0; // changes with every insert or unlink (appends aside)
    std::uint32_t m_appends = 0;
    bool (*m_watches)(GameObject const&) = nullptr;
    std::vector<GameObject*> m_watchers;
    GameObject* m_watchersEnd = nullptr; // the last object looked at for them
    std::uint32_t m_watchersVersion = 0;
    std::uint32_t m_watchersAppends = 0;
    int m_indexScopes = 0;
    bool m_indexBuilt = false;
    bool m_keepIndex = false;
    std::uint32_t m_indexAppends = 0;
    std::uint64_t m_indexStamp = 0;
    std::uint64_t m_lastLookupStamp = ~std::uint64_t{0};
    int m_lookupsSinceChange = 0;
    std::vector<NameEntry> m_nameIndex; // by name with ASCII letters folded, then order
    std::vector<GameObject*> m_byOrder;
    mutable std::vector<GameObject*> m_order; // InOrder's, current while these match the list's
    mutable std::uint32_t m_orderVersion = 0;
    mutable std::uint32_t m_orderAppends = 0;
};
