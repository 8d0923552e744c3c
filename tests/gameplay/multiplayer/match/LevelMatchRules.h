#pragma once
// Both devices' worlds of a generated match level with the world's side of the match: each world
// asks its own synchronizer and match objects, and its rule events reach its own dispatcher, as
// the gameplay state gives them. Helpers add the game modes' objects to a device's level.
#include "LevelMatchWorld.h"

#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchKillStreaks.h"
#include "Multiplayer/Match/MatchRoleObjects.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// The world's view of the match, as the gameplay state gives it: events reach the dispatcher.
class EventsRole final : public MatchRoleObjects {
public:
    EventsRole(MatchGameplayEvents& events, WorldSynchronizer& sync, WorldMatchWorld& world)
        : m_events(events), m_sync(sync), m_world(world)
    {
    }
    bool HasPeers() const override { return true; }
    int GetGameMode() const override { return 0; }
    void IncHit(GameObject*, GameObject*, float) override {}
    bool GameplayEventMP(Character* c, int id, GameObject* o) override { return m_events.GameplayEventMP(c, id, o); }
    bool GameplayEventMP(int id, GameObject* o) override { return m_events.GameplayEventMP(id, o); }
    bool ScriptGameplayEventMP(GameObject& source, int id) override { return m_events.ScriptEvent(source, id); }

protected:
    WorldSynchronizer* Synchronizer() const override { return &m_sync; }
    WorldMatchWorld* MatchObjects() const override { return &m_world; }

private:
    MatchGameplayEvents& m_events;
    WorldSynchronizer& m_sync;
    WorldMatchWorld& m_world;
};

// One device's rules over its synchronizer and world.
struct RulesSide {
    std::unique_ptr<MatchKillStreaks> killStreaks;
    std::unique_ptr<MatchGameplayEvents> events;
    std::unique_ptr<EventsRole> role;
    std::vector<std::pair<int, bool>> announced;
    LevelMatchWorld* world = nullptr;

    void Attach(WorldSynchronizer& sync, LevelMatchWorld& w)
    {
        world = &w;
        killStreaks = std::make_unique<MatchKillStreaks>(sync, w);
        events = std::make_unique<MatchGameplayEvents>(sync, w, *killStreaks);
        events->onAnnounce = [this](Character const*, int event, bool friendly) { announced.push_back({event, friendly}); };
        w.onGameplayEvent = [this](int m, int id, int arg) { return events->OnMatchMessage(m, id, arg); };
        role = std::make_unique<EventsRole>(*events, sync, w);
        w.GetWorld().m_matchRole = role.get();
    }
    ~RulesSide()
    {
        if (world) {
            world->GetWorld().m_matchRole = nullptr;
            world->onGameplayEvent = nullptr;
        }
    }
};

// A plain level object added to a device's level (before its lists are made again).
inline GameObject* AddObject(LevelMatchWorld& w, int type, int metatype, char const* name, GameObject::vec3 at,
                             bool network = false)
{
    auto* o = new GameObject(type, nullptr, &w.GetWorld());
    o->m_metatype = metatype;
    o->Rename(name);
    o->SetPosition(at);
    if (network) {
        o->m_initialFlags |= GameObject::NETWORK_OBJECT;
        o->m_flags |= GameObject::NETWORK_OBJECT;
        o->m_status |= GameObject::UNSPAWNED;
    }
    w.GetWorld().GetGameObjectManager()->Add(o, false);
    return o;
}

// The modes' objects of every mode, on both devices in the same order.
inline void AddModeObjects(LevelMatchWorld& w)
{
    AddObject(w, 0, 190, "base0", {100, 0, 100});
    AddObject(w, 0, 191, "base1", {-100, 0, -100});
    AddObject(w, 0, 192, "flag0", {100, 0, 100});
    AddObject(w, 0, 193, "flag1", {-100, 0, -100});
    AddObject(w, 0, 238, "crown", {0, 0, 300});
    AddObject(w, GameObject::kTypeTriggerZone, 98, "zone0", {500, 0, 500});
    AddObject(w, 0, 66, "bomb", {0, 0, -300});
    AddObject(w, GameObject::kTypeTriggerZone, 67, "plant0", {700, 0, 0});
    AddObject(w, 0, 1561, "device_a", {-700, 0, 0});
    AddObject(w, 0, 1561, "device_b", {-800, 0, 0});
    w.CacheObjects();
}

} // namespace
