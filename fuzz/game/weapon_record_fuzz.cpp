// A weapon record over arbitrary bytes: a record that reads is loaded into a weapon held by a
// character, which then fires, turns, reloads and trades match settings; nothing may read out of
// bounds, divide by zero or leave an object behind.
#include "GameFuzz.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObject.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::LevelInput input(data, size);
    LevelDataReader& in = input.reader();
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
    if (!record || record->type != GameObject::kTypeWeapon)
        return 0;
    int const before = GameObject::LiveCount();
    {
        CharacterContext context;
        Character owner(GameObject::kTypeCharacter, nullptr, nullptr, &context);
        owner.SetCharacterFlag(Character::CF_MAIN, true);
        Weapon w(GameObject::kTypeWeapon, &owner, nullptr, &context);
        w.Load(std::move(record));
        if (w.GetPellets() < 1 || w.GetPellets() > Weapon::kMaxPellets || w.GetAmmoType() < 0 ||
            w.GetAmmoType() >= Weapon::kAmmoTypes)
            std::abort();
        owner.SetReserveAmmo(w.GetAmmoType(), 40);
        for (int i = 0; i < 4; ++i) {
            w.Shoot();
            w.Turn({3.0f, 4.0f});
            w.UpdateConeRadius(33);
            (void)w.GetRecoil(i % 2 == 0);
            (void)w.GetDamage();
            (void)w.GetAccuracy();
            (void)w.GetDamageMultiplierFromDistance(owner);
            (void)w.ShouldNextBulletTrace();
            (void)w.ShouldNextBulletImpact();
            (void)w.BulletTraceEnds({0, 0, 0}, {0, 0, 1});
            for (int zone = -1; zone < 4; ++zone)
                (void)w.GetHitZoneDamageScale(zone);
        }
        w.StartReloadTimer();
        w.UpdateReloadTimer(1 << 20);
        unsigned char block[256];
        BufferStream out(2, sizeof block, block);
        DataStream writer(out, DataStream::kLittleEndian);
        w.EncodeWeaponSettings(writer, 1, 2);
        // The block without its weapon id, as the match hands it over.
        BufferStream back(1, out.Tell() - 1, block + 1);
        DataStream reader(back, DataStream::kLittleEndian);
        (void)w.DecodeWeaponSettings(reader, 1, 2);
    }
    if (GameObject::LiveCount() != before)
        std::abort();
    return 0;
}
