#pragma once
// Two devices' real worlds over one generated match level: each loads the level's objects, takes
// its player and the pooled slot models, and pools a grenade, a sticky grenade and a rocket of
// the game-data writer's records. The fixture joins a host and a client on 127.0.0.1.
#include "MatchLoopbackHarness.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/World.h"
#include "gameplay/world/LevelFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace gd = vntools::gamedata;

namespace {

inline gd::LevelOptions MatchLevel()
{
    gd::LevelOptions o;
    o.multiplayer = true;
    o.objectsPerFile = 22; // every object type: characters and a spawn point of each team
    return o;
}

constexpr int kGrenadeMetatype = 215;
constexpr int kRocketMetatype = 1545;

// A pooled projectile of the game-data writer's record, free for the world to hand out.
template <class Projectile>
Projectile* PoolProjectile(World& world, int type, int metatype, std::map<int, int> ints)
{
    gd::ObjectRecord r;
    r.head.type = type;
    r.head.metatype = metatype;
    r.head.name = "projectile";
    r.ints = std::move(ints);
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    auto* p = new Projectile(type, nullptr, &world);
    p->Load(Structs::ReadLevelObjectRecord(in));
    p->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
    world.GetGameObjectManager()->Add(p, false);
    return p;
}

// The level's scene; a model of the stand-in id is a bare model a test gives its nodes.
class LevelMatchScene : public WorldScene {
public:
    static constexpr int kStandInModel = 0x7F000000;
    std::unique_ptr<LevelSceneObject> LoadSceneObject(int resId, char const* what, std::string& error) override
    {
        if (resId == kStandInModel)
            return std::make_unique<LevelSceneObject>(resId);
        return WorldScene::LoadSceneObject(resId, what, error);
    }
};

struct LevelParts {
    LevelMatchScene scene;
    World world{scene};
};

// A device's world: the generated level's objects, its player and the slot models.
class LevelMatchWorld : private LevelParts, public WorldMatchWorld {
public:
    LevelMatchWorld() : WorldMatchWorld(LevelParts::world, -1) {}
    World& GetWorld() { return LevelParts::world; }
    Grenade* grenade = nullptr;
    Grenade* sticky = nullptr;
    Rocket* rocket = nullptr;

    bool Load(gametest::LevelFolder const& folder, int localSlot)
    {
        World& w = LevelParts::world;
        GameObjectManager& manager = w.CreateGameObjectManager();
        if (!manager.LoadMetatypes(GameObjectManager::kMetatypesResource))
            return false;
        for (char const* file : {"m1_objects0.obj", "m1_objects1.obj"})
            if (!manager.Load(folder.Id(file)))
                return false;
        w.SetSlaveMetatypeMP(manager.FindMetatypeFromName("m1SlaveMP00"));
        if (w.GetSlaveMetatypeMP() < 0)
            return false;
        for (int slot = 0; slot < 3; ++slot) {
            // The pool the level's descriptor makes at load. A character pools objects of its
            // own while it is made; it keeps its own pooled mark all the same.
            GameObject* o = manager.SpawnGameObjectForPooling(w.GetSlaveMetatypeMP() + slot);
            if (!o || !(o->m_status & GameObject::POOLED))
                return false;
        }
        // The generated records make characters nothing can hurt; match players can be.
        for (GameObject* o = manager.Head(); o; o = o->m_next)
            if (Character* c = Character::Cast(o)) {
                c->SetInitialCharacterFlags(c->GetInitialCharacterFlags() | Character::CF_VULNERABLE);
                c->SetCharacterFlag(Character::CF_VULNERABLE, true);
            }
        // A grenade of 1.5 s (size, sticky, fuse, gravity, stop speed) and a rocket (speed).
        grenade = PoolProjectile<Grenade>(w, GameObject::kTypeGrenade, kGrenadeMetatype, {{1, 20}, {2, 0}, {3, 1500}, {4, -1000}, {5, 50}});
        sticky = PoolProjectile<Grenade>(w, GameObject::kTypeGrenade, GrenadeMetatype::kSticky, {{1, 20}, {2, 1}, {3, 3000}, {4, -1000}, {5, 50}});
        rocket = PoolProjectile<Rocket>(w, GameObject::kTypeRocket, kRocketMetatype, {{1, 0}, {2, 1000}});
        manager.InitializeGameObjects(true);
        for (GameObject* o = manager.Head(); o; o = o->m_next)
            if (Character* c = Character::Cast(o); c && c->IsMain())
                w.SetPlayer(c);
        SetLocalSlot(localSlot);
        SetServer(localSlot == 0);
        CacheObjects();
        return w.GetPlayer() != nullptr;
    }
};

class WorldMatchLoopback : public matchtest::MatchLoopbackBase<LevelMatchWorld> {
protected:
    WorldMatchLoopback() { Character::RegisterObjectMaker(); }
    ~WorldMatchLoopback() override { GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr); }

    void SetUp() override
    {
        MatchLoopbackBase::SetUp();
        ASSERT_TRUE(folder.Written());
        ASSERT_TRUE(host.world.Load(folder, 0));
        ASSERT_TRUE(client.world.Load(folder, 1));
        // The players' states are taken once their copies have lived a second.
        onFrame = [this] {
            host.world.GetWorld().SetTime(host.world.GetWorld().GetTime() + 16);
            client.world.GetWorld().SetTime(client.world.GetWorld().GetTime() + 16);
        };
    }

    gametest::LevelFolder folder{MatchLevel()};
};

inline bool OnASpawnPoint(WorldMatchWorld const& w, GameObject::vec3 const& p)
{
    for (int i = 0; i < w.SpawnPointCount(); ++i) {
        MatchPosition const s = w.SpawnPoint(i);
        if (s.x == p.X && s.z == p.Z)
            return true;
    }
    return false;
}

} // namespace
