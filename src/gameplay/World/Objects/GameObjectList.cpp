#include "World/Objects/GameObjectList.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/IterationCondition.h"

#include <cstdlib>

namespace {

GameObject* s_gameObjectsFound[GameObjectList::kMaxFound];

} // namespace

GameObjectList::~GameObjectList()
{
    Clear();
}

void GameObjectList::Add(GameObject* object, bool)
{
    object->m_prev = m_tail;
    object->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = object;
    else
        m_head = object;
    m_tail = object;
}

void GameObjectList::InsertAfter(GameObject* object, GameObject* after)
{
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
    GameObject* object = m_head;
    m_head = m_tail = nullptr;
    while (object) {
        GameObject* next = object->m_next;
        delete object;
        object = next;
    }
}

void GameObjectList::ClearCache()
{
    m_caches.clear();
}

void GameObjectList::CreateCache(IterationCondition& filter)
{
    filter.m_cacheIndex = -1;
    int count = 0;
    FillList(&filter, -1, nullptr, count, true);
    std::vector<GameObject*> found(static_cast<std::size_t>(count));
    FillList(&filter, count, found.data(), count, true);
    filter.m_cacheIndex = static_cast<int>(m_caches.size());
    m_caches.push_back(std::move(found));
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
    IterationConditionName filter(name);
    return FirstMatch(&filter, false);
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
