#pragma once
// Every object of a level in one intrusive doubly linked list (the objects carry the links, so
// adding and removing never allocate). The list owns its objects: Clear and the destructor
// delete them. Filters (IterationCondition) walk it; a filter's matches can be cached as a
// snapshot that later additions and deletions do not change, unspawned objects included, which
// is what lets pools find free objects of a metatype fast. Main thread only.
#include <vector>

class GameObject;
class IterationCondition;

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

    GameObject* Head() const { return m_head; }
    GameObject* Tail() const { return m_tail; }
    int CacheCount() const { return static_cast<int>(m_caches.size()); }

private:
    GameObject* FirstMatch(IterationCondition* filter, bool includeRemoved);

    GameObject* m_head = nullptr;
    GameObject* m_tail = nullptr;
    std::vector<std::vector<GameObject*>> m_caches;
};
