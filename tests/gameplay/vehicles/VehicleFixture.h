#pragma once
// Turrets and vehicles in the weapons' world: turret records written by the game-data writer and
// read back by the game's reader, held by the characters of that world.
#include "../weapons/WeaponFixture.h"

#include "Vehicles/Turret.h"
#include "Vehicles/Vehicle.h"
#include "Characters/Equipment/CharacterInventory.h"

// The record of a turret: a weapon record of type 12 and its six values (pitch down, yaw limit
// and pitch up in degrees; damping, coupling and friction in percent).
inline std::unique_ptr<Structs::Turret> ReadTurretRecord(std::array<int, 6> const& values, int meshId = -1)
{
    gd::ObjectRecord r = gd::WeaponRecord("mg", Weapon::CLASS_TURRET, 20);
    r.head.type = GameObject::kTypeTurret;
    r.head.meshId = meshId;
    for (int i = 0; i < 6; ++i)
        r.ints[Structs::Weapon::kFields + 1 + i] = values[static_cast<std::size_t>(i)];
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
    auto* turret = dynamic_cast<Structs::Turret*>(record.get());
    EXPECT_TRUE(turret);
    if (!turret)
        return nullptr;
    record.release();
    return std::unique_ptr<Structs::Turret>(turret);
}

// The record of a vehicle written by the game-data writer: an enemy with 500 health whose 27
// values the test gives (by field, 1-based as the record lists them).
inline std::unique_ptr<Structs::Vehicle> ReadVehicleRecord(std::map<int, int> const& values, int meshId = -1)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeVehicle;
    r.head.name = "truck";
    r.head.meshId = meshId;
    r.seed = -60;
    r.ints[23] = 0;
    r.ints[35] = 2;
    r.ints[49] = 500;
    r.ints[88] = -1;
    r.intArrays[50] = {};
    r.intArrays[92] = {};
    for (int i = 1; i <= 27; ++i) {
        auto const found = values.find(i);
        r.ints[Structs::Character::kFields + i] = found != values.end() ? found->second : 0;
    }
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
    auto* vehicle = dynamic_cast<Structs::Vehicle*>(record.get());
    EXPECT_TRUE(vehicle);
    if (!vehicle)
        return nullptr;
    record.release();
    return std::unique_ptr<Structs::Vehicle>(vehicle);
}

struct TurretWorld : WeaponWorld {
    // A turret weapon of the character (unspawned until it is used).
    Turret* Gun(Character* owner, std::array<int, 6> const& values = {30, 60, 20, 50, 100, 100})
    {
        auto* t = new Turret(GameObject::kTypeTurret, owner, &world, &context);
        t->Load(ReadTurretRecord(values));
        t->m_status |= GameObject::UNSPAWNED;
        manager.Add(t, false);
        if (owner)
            owner->SetTurretWeapon(t);
        return t;
    }
    // A mounted turret of the level: free to grab, at a place and heading.
    GameObject* Mount(GameObject::vec3 const& at, float yaw)
    {
        auto* m = new GameObject(0, nullptr, &world);
        m->m_position = at;
        m->m_rotation = GameObject::vec3(0.0f, yaw, 0.0f);
        m->m_flags |= 1u << 24;
        manager.Add(m, false);
        return m;
    }
    // The character on a new mount at the origin with a turret weapon of its own.
    GameObject* Seat(Character* c)
    {
        Gun(c);
        GameObject* m = Mount({0, 0, 0}, 0.0f);
        EXPECT_TRUE(c->StartAction_GrabTurret(m));
        c->PerformAction_GrabTurret(0);
        return m;
    }
};
