// A character record over arbitrary bytes: a record that reads is loaded into a character, which
// is then initialised, respawned, updated, hit and killed; nothing may read out of bounds, loop
// without end or leave an object behind.
#include "GameFuzz.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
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
    if (!record || record->type != GameObject::kTypeCharacter)
        return 0;
    int const before = GameObject::LiveCount();
    {
        CharacterContext context;
        context.Script({1, 2, 3, 4, 5, 6, 7, 8});
        Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
        c.Load(std::move(record));
        c.Initialize();
        c.Respawn();
        for (int i = 0; i < 4; ++i)
            c.Update(33);
        c.DamageHealth(&c, 10.0f, Character::DAMAGE_BULLET);
        c.DamageAllHealth(nullptr);
        if (c.GetCurrentWeaponIndex() >= static_cast<int>(c.GetWeapons().size()))
            std::abort();
    }
    if (GameObject::LiveCount() != before)
        std::abort();
    return 0;
}
