#pragma once
// Characters in a world of their own, loaded from records the test fills, with a context whose
// random numbers and options the test sets.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"
#include "World/Zones/CoverZone.h"

#include "gameplay/ai/pathing/AsciiGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline std::unique_ptr<Structs::Character> CharacterRecord(char const* name, std::uint32_t flags, int health)
{
    auto r = std::make_unique<Structs::Character>();
    r->type = GameObject::kTypeCharacter;
    r->name = name;
    r->params[23] = static_cast<std::int32_t>(flags);
    r->params[49] = health;
    r->params[35] = 2;  // an enemy unless told otherwise
    r->flags = GameObject::ACTIVE | GameObject::VISIBLE | GameObject::FLASHABLE;
    return r;
}

// A carried weapon with the answers a test sets.
struct TestRifle : GameObject, CharacterWeaponInfo {
    TestRifle() : GameObject(GameObject::kTypeWeapon, nullptr, nullptr) {}
    int MagazineAmmo() const override { return magazine; }
    int AmmoType() const override { return ammoType; }
    bool AllowsLastStand() const override { return false; }
    bool HasSilencer() const override { return silenced; }
    int AimTimeMs() const override { return aimTime; }
    int GetWeaponClass() const override { return weaponClass; }
    int GetWeaponId() const override { return weaponId; }
    int FireMode() const override { return fireMode; }
    int ReloadKind() const override { return reloadKind; }
    bool IsReloadComplete() const override { return reloaded; }
    bool HasMoveAnimVariant() const override { return moveVariant; }
    bool WaitsForTriggerRelease() const override { return waitsForRelease; }
    bool IsInIronSightTransition() const override { return sightTransition; }
    bool RequiresIronSight() const override { return scoped; }
    int magazine = 10;
    int weaponId = 0, fireMode = 0, reloadKind = 0;
    bool reloaded = false, moveVariant = false, waitsForRelease = false, sightTransition = false, scoped = false;
    int weaponClass = 0;
    int ammoType = 0;
    bool silenced = false;
    int aimTime = 0;
};

// An unspawned pooled object of the metatype, free for the world to hand out.
inline GameObject* PooledObject(World& world, GameObjectManager& manager, int metatype)
{
    auto* o = new GameObject(0, nullptr, &world);
    o->m_metatype = metatype;
    o->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
    manager.Add(o, false);
    return o;
}

struct CharacterWorld : ::testing::Test {
    // The rifle becomes the character's only and current weapon.
    static void Arm(Character* c, TestRifle& rifle)
    {
        c->SetWeapons({&rifle});
        c->SetCurrentWeaponIndex(0);
    }
    Character* Make(std::unique_ptr<Structs::Character> record, bool human = true)
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, made);
        c->SetHasHeadBone(human);
        c->Load(std::move(record));
        manager.Add(c, false);
        return c;
    }
    Character* Player(int health = 100)
    {
        Character* c = Make(CharacterRecord("player", Character::CF_MAIN | Character::CF_VULNERABLE | Character::CF_MAY_CROUCH, health));
        c->SetFaction(1);
        world.SetPlayer(c);
        return c;
    }
    Character* Soldier(char const* name = "soldier", int health = 100)
    {
        return Make(CharacterRecord(name, Character::CF_VULNERABLE, health));
    }

    GameObject* Pooled(int metatype) { return PooledObject(world, manager, metatype); }

    // An open floor of 100-unit tiles, 3000 units square, whose tile edges lie on multiples of
    // 100, with steps of up to 30.
    void LayOpenFloor()
    {
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        grids.push_back(MakeAsciiGrid(std::vector<std::string>(30, std::string(30, '.')), 100, 0.0f, 50.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
        world.SetStepHeight(30);
        context.gridTileSize = 100;
    }
    // A cover zone for both sides facing +z at yaw 0, one spot per 125 units of length.
    CoverZone* AddCoverZone(GameObject::vec3 position, int yawDegrees = 0, int lengthPercent = 100, int kind = 0)
    {
        Structs::CoverZone r;
        r.type = 5;
        r.name = "cover";
        r.posX = static_cast<int>(position.X);
        r.posY = static_cast<int>(position.Y);
        r.posZ = static_cast<int>(position.Z);
        r.scaleX = lengthPercent;
        r.rotY = yawDegrees;
        r.sideMask = 3;
        r.coverKind = kind;
        auto* zone = new CoverZone(5, nullptr, &world);
        zone->Load(std::make_unique<Structs::CoverZone>(r));
        manager.Add(zone, false);
        zone->m_position = position;
        zone->Initialize();
        zone->m_flags |= GameObject::ACTIVE;
        return zone;
    }

    CharacterContext context;
    CharacterContext* made = &context;  // the context of the characters made from here on
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};
