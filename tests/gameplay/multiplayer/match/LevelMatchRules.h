#pragma once
// Both devices' worlds of a generated match level with the world's side of the match: each world
// asks its own synchronizer and match objects, and its rule events reach its own dispatcher, as
// the gameplay state gives them. Helpers add the game modes' objects to a device's level.
#include "LevelMatchWorld.h"
#include "MatchTestSupport.h"

#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchKillStreaks.h"
#include "Multiplayer/Match/MatchRoleObjects.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "support/TempDir.h"

#include <algorithm>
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

// What a device's characters tell the match, as the game's context tells its rules: what a
// player left when he died or left play, and whom his death is credited to.
class RulesContext final : public CharacterContext {
public:
    MatchGameplayEvents* events = nullptr;
    LevelMatchWorld* world = nullptr;
    // The state names its attacker by network id, as the game's context reads it.
    GameObject* NetworkGameObject(int id) const override { return world ? world->GetCharacter(id) : nullptr; }
    void LeaveObjectivesMP(Character& c, bool died) override
    {
        if (events)
            events->LeaveObjectives(c, died);
    }
    void CountObjectiveKillMP(Character& victim, Character* credited) override
    {
        if (events)
            events->CountObjectiveKill(victim, credited);
    }
};

// One device's rules over its synchronizer and world, wired as the gameplay state wires them;
// with statistics when asked (their awards to the local player noted by action, their
// messages by text and sound).
struct RulesSide {
    std::unique_ptr<MatchKillStreaks> killStreaks;
    std::unique_ptr<MatchGameplayEvents> events;
    std::unique_ptr<EventsRole> role;
    std::vector<std::pair<int, bool>> announced;
    std::vector<std::pair<int, int>> messages;
    LevelMatchWorld* world = nullptr;
    RulesContext context;
    std::unique_ptr<vntest::TempDir> saves;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<MatchStatistics> statistics;
    std::vector<int> awarded;

    void Attach(WorldSynchronizer& sync, LevelMatchWorld& w, bool withStatistics = false)
    {
        world = &w;
        killStreaks = std::make_unique<MatchKillStreaks>(sync, w);
        events = std::make_unique<MatchGameplayEvents>(sync, w, *killStreaks);
        events->onAnnounce = [this](Character const*, int event, bool friendly) { announced.push_back({event, friendly}); };
        killStreaks->onApplied = [this](Character const&, int event, bool friendly) { announced.push_back({event, friendly}); };
        events->onMessage = [this](int text, int sound) { messages.push_back({text, sound}); };
        w.onGameplayEvent = [this](int m, int id, int arg) { return events->OnMatchMessage(m, id, arg); };
        w.onZoneCaptured = [this](int team, int zone) { events->CaptureZoneMP(team, zone); };
        role = std::make_unique<EventsRole>(*events, sync, w);
        w.GetWorld().SetMatchRole(role.get());
        if (withStatistics) {
            saves = std::make_unique<vntest::TempDir>();
            settings = std::make_unique<GameSettings>(saves->Path() + "/");
            statistics = std::make_unique<MatchStatistics>(w, sync, *settings);
            statistics->Host().m_hooks.xpMessage = [this](int, int, int action) { awarded.push_back(action); };
            events->stats = &statistics->Stats();
            w.onPlayerSlot = [this](Character& c, bool joined) {
                MultiplayerStatsManager& stats = statistics->Stats();
                if (!joined)
                    stats.PlayerDisconnected(&c);
                else if (stats.GetPlayerId(&c) < 0)
                    stats.PlayerConnected(&c);
            };
        }
        context.events = events.get();
        context.world = &w;
        for (int slot = 0; slot < 2; ++slot)
            if (Character* c = w.GetCharacter(slot))
                c->SetContext(&context);
    }
    bool Awarded(int action) const { return std::find(awarded.begin(), awarded.end(), action) != awarded.end(); }
    ~RulesSide()
    {
        if (world) {
            for (int slot = 0; slot < 2; ++slot)
                if (Character* c = world->GetCharacter(slot); c && c->GetContext() == &context)
                    c->SetContext(&CharacterContext::Default());
            world->GetWorld().SetMatchRole(nullptr);
            world->onGameplayEvent = nullptr;
            world->onZoneCaptured = nullptr;
            world->onPlayerSlot = nullptr;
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
