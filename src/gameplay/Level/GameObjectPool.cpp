/*
 * Gathers requests for pooled objects and spawns them in rounds until nothing new is asked for.
 * Fill works on its own copy of the request, notes a round in done, spawns it, then collects the
 * needs of the new objects and subtracts what done holds. Request merges by maximum, not by sum:
 * asking for 3 and then 5 gives 5.
 */
#include "Level/GameObjectPool.h"

#include "Core/Sys.h"

#include <algorithm>

bool GameObjectPool::Request(int metatype, int count)
{
    if (Entry* entry = Find(metatype)) {
        entry->count = std::max(entry->count, count);
        return true;
    }
    if (static_cast<int>(m_entries.size()) >= kMaxEntries) {
        sys::println("pools: more than %d pooled metatypes; metatype %d is left out", kMaxEntries, metatype);
        return false;
    }
    m_entries.push_back({std::max(count, 0), metatype});
    return true;
}

// The pointer goes into m_entries, so a later Request that adds an entry can invalidate it.
GameObjectPool::Entry* GameObjectPool::Find(int metatype)
{
    auto const found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [metatype](Entry const& e) { return e.metatype == metatype; });
    return found == m_entries.end() ? nullptr : &*found;
}

void GameObjectPool::DropTrailingEmpty()
{
    while (!m_entries.empty() && m_entries.back().count <= 0)
        m_entries.pop_back();
}

// spawn must be callable; without collect there is a single round. Reaching kMaxRounds still
// returns true.
bool GameObjectPool::Fill(GameObjectPool request, Collect const& collect, Spawn const& spawn)
{
    if (collect)
        collect(request);
    GameObjectPool done;
    for (int round = 0; !request.Empty(); ++round) {
        if (round == kMaxRounds) {
            sys::println("pools: the level's objects still ask for more after %d rounds; the rest is left out", kMaxRounds);
            return true;
        }
        for (Entry const& e : request.m_entries)
            done.Request(e.metatype, e.count);
        for (Entry const& e : request.m_entries)
            if (e.count > 0 && !spawn(e.metatype, e.count))
                return false;
        request.Clear();
        if (collect)
            collect(request);
        // After 4 were made in the first round, an ask for 6 leaves 2 and an ask for 3 leaves 0.
        // Zeros in the middle stay and are skipped when spawning; a request of nothing but zeros
        // empties, which ends the loop.
        for (Entry const& e : done.m_entries) {
            if (Entry* asked = request.Find(e.metatype))
                asked->count = std::max(0, asked->count - e.count);
            request.DropTrailingEmpty();
        }
        request.DropTrailingEmpty();
    }
    return true;
}
