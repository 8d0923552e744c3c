#pragma once
// Weapons loaded from records written by the game-data writer, held by characters of a world of
// their own (the characters' fixture), with scripted random numbers.
#include "../characters/CharacterFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "Weapons/TargetScreenBoxes.h"
#include "Weapons/WeaponAttachment.h"
#include "World/LevelData/LevelDataReader.h"

#include "vntools/WeaponRecordFile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

// A record as the level file holds it, read back by the game's reader as its type's record.
template <class Record>
std::unique_ptr<Record> ReadRecordAs(gd::ObjectRecord const& r)
{
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
    EXPECT_TRUE(record);
    auto* typed = dynamic_cast<Record*>(record.get());
    EXPECT_TRUE(typed);
    if (!typed)
        return nullptr;
    record.release();
    return std::unique_ptr<Record>(typed);
}

inline std::unique_ptr<Structs::Weapon> ReadWeaponRecord(gd::ObjectRecord const& r)
{
    return ReadRecordAs<Structs::Weapon>(r);
}

// A HUD roll that gives every pellet the same hits.
inline CharacterShot::Roll Hits(std::vector<CharacterShot::Hit> hits)
{
    return [hits](int, CharacterShot::Hit* out, int capacity, lumora::core::vector2df&) {
        int const n = std::min(static_cast<int>(hits.size()), capacity);
        std::copy_n(hits.begin(), n, out);
        return n;
    };
}

struct WeaponWorld : CharacterWorld {
    // A weapon of the record held by the character.
    Weapon* Give(Character* owner, gd::ObjectRecord const& r)
    {
        auto* w = new Weapon(GameObject::kTypeWeapon, owner, &world, &context);
        w->Load(ReadWeaponRecord(r));
        manager.Add(w, false);
        if (owner)
            owner->AddWeapon(w);
        return w;
    }
    // An unmounted part in the world, changing nothing until the test sets its values.
    WeaponAttachment* Part()
    {
        auto* a = new WeaponAttachment(GameObject::kTypeWeaponAttachment, nullptr, &world);
        a->m_status |= GameObject::UNSPAWNED;
        manager.Add(a, false);
        return a;
    }
    Weapon* Rifle(Character* owner) { return Give(owner, gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3)); }
};

// Characters with a fixed skeleton (bones relative to their position) seen by a camera looking
// along +z (screen x = x, screen y = -y).
struct SkeletonWorld : WeaponWorld {
    using vec2 = TargetScreenBoxes::vec2;
    using vec3 = TargetScreenBoxes::vec3;

    std::map<std::string, vec3> bones = {
        {"Bip01_Head", {0, 170, 0}},  {"Bip01_R_UpperArm", {20, 150, 0}}, {"Bip01_L_UpperArm", {-20, 150, 0}},
        {"Bip01_Spine", {0, 110, 0}}, {"Bip01_R_Calf", {12, 50, 0}},      {"Bip01_L_Calf", {-12, 50, 0}},
        {"Bip01_R_Foot", {14, 5, 0}}, {"Bip01_L_Foot", {-14, 5, 0}},
    };
    TargetScreenBoxes boxes{[this](Character const& c, char const* name, vec3& out) {
                                auto const found = bones.find(name);
                                if (found == bones.end())
                                    return false;
                                out = c.GetPosition() + found->second;
                                return true;
                            },
                            [](vec3 const& p) { return vec2(p.X, -p.Y); }};
};

// Bytes written into a fixed buffer, and a reader over them.
struct SettingsBlock {
    unsigned char bytes[256] = {};
    int size = 0;

    void Write(Weapon const& w, int shootLength, int reloadLength)
    {
        BufferStream out(2, sizeof bytes, bytes);
        DataStream writer(out, DataStream::kLittleEndian);
        w.EncodeWeaponSettings(writer, shootLength, reloadLength);
        size = out.Tell();
    }
    // Decodes the block after its weapon id, cut to length bytes when given.
    int Decode(Weapon& w, int shootLength, int reloadLength, int length = -1)
    {
        BufferStream in(1, length < 0 ? size - 1 : length, bytes + 1);
        DataStream reader(in, DataStream::kLittleEndian);
        return w.DecodeWeaponSettings(reader, shootLength, reloadLength);
    }
};
