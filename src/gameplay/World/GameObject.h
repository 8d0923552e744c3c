#pragma once
// A level object: what the world, its lists and filters need of one. An object is built from
// its typed record (the record stays with it), sits in at most one GameObjectList through its
// two links, and carries its flags (m_flags, with the initial copy) and status bits (m_status).
// Subclasses for the fighting classes, zones and spawns add their behaviour; a character here
// answers its faction and character flags from its record.
#include "World/LevelObjectRecords.h"

#include <cstdint>
#include <memory>
#include <string>

class World;

class GameObject {
public:
    // Object flags (m_flags, m_initialFlags).
    enum Flags : std::uint32_t {
        ACTIVE = 0x1,
        VISIBLE = 0x2,
        OBSTRUCT = 0x4,
        ROOMLESS = 0x100,
        FREE_ROOM = 0x400,
        RAY_TRANSPARENT = 0x8000,
    };
    // Run-time status bits (m_status).
    enum Status : std::uint32_t {
        UNSPAWNED = 0x1,
        INITIALIZED = 0x2,
        DIRTY = 0x10,
        RESPAWN_PENDING = 0x20,
        UNSPAWN_PENDING = 0x40,
        NEW = 0x100,
        POOLED = 0x200,
    };
    enum { kTypeCharacter = 8, kTypeVehicle = 9, kTypeSpawnPoint = 6 };

    GameObject(int type, GameObject* parent, World* world);
    virtual ~GameObject();
    GameObject(GameObject const&) = delete;
    GameObject& operator=(GameObject const&) = delete;

    // Takes the record's head fields and keeps the record.
    virtual void Load(std::unique_ptr<Structs::GameObjectBasic> record);
    virtual void Initialize();
    virtual void Update(int dt);
    virtual void Synchronize3dObject();
    virtual void Unspawn(bool keepState);
    virtual void Respawn();
    // Objects that must be initialised before this one; count is in/out (room given, found).
    virtual void GetDependencies(GameObject** out, int& count) { count = 0; (void)out; }

    bool IsCharacter() const { return m_type == kTypeCharacter || m_type == kTypeVehicle; }
    bool IsUnspawned() const { return (m_status & UNSPAWNED) != 0; }
    // A character whose character flags have bit 0.
    bool IsMainCharacter() const { return IsCharacter() && (GetCharacterFlags() & 1) != 0; }
    // Character answers (0 and false for other objects): a vehicle is a character that is not
    // human.
    int GetCharacterFlags() const;
    int GetFaction() const;
    bool IsHuman() const { return m_type == kTypeCharacter; }
    GameObject* GetOwner() const { return m_owner; }

    Structs::GameObjectBasic const* Record() const { return m_record.get(); }
    char const* GetName() const { return m_name.empty() ? nullptr : m_name.c_str(); }

    // Objects alive now, and objects loaded since the count was last reset (the load index of
    // the next object).
    static int LiveCount();
    static int s_loadedObjectsCount;

    // ---- list links (GameObjectList) ----
    GameObject* m_prev = nullptr;
    GameObject* m_next = nullptr;

    int m_type;
    int m_metatype = -1;
    std::string m_name;
    std::uint32_t m_flags = 0;
    std::uint32_t m_initialFlags = 0;
    std::uint32_t m_status = NEW;
    int m_loadIndex = -1;
    int m_lastUpdateTime = -1;
    int m_updateCount = 0;
    GameObject* m_parent;
    GameObject* m_instigator = nullptr;
    GameObject* m_owner = nullptr;
    World* m_world;

private:
    std::unique_ptr<Structs::GameObjectBasic> m_record;
};
