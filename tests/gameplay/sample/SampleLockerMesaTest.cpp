// On Mesa, room b's ammunition locker in play. The player stepping up to it with the guard
// armed beside him gets nothing; with the guard armed but out in room a, beyond the locker's
// clearance, he takes the locker's rounds, once: standing on there brings no more. Stepped away
// and up again with the guard disarmed at his side, he takes them again.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleLocker.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplelocker {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

// One step up to the locker: where the guard stood, whether he held a weapon, and what came.
struct StepUp {
    std::string name;
    float guardX = 0, guardZ = 0;
    bool disarm = false;
    // Seen: the guard's weapon kind and distance as the player stood there, the rounds taken,
    // and the rounds taken while he stood on.
    int weaponKind = -2, distance = -1, reward = -1, laterReward = -1;
};

std::string PlayTheLocker(SampleGame& game, std::vector<StepUp>& steps)
{
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    if (!player)
        return "no player";
    // The other soldiers unarmed: room c's would come for him while he stands at the locker.
    Character* guard = nullptr;
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy()) {
            if (o->GetName() && std::string(o->GetName()) == sample::kSoldierNames[0])
                guard = c;
            else
                c->RemoveWeapons();
        }
    if (!guard)
        return "no guard";
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            game.Frame();
    };
    auto put = [](Character& c, float x, float z) {
        c.SetPosition(vec3(x, c.GetPosition().Y, z));
        c.InitRoom();
        c.UpdateFloor(false);
    };
    auto reserve = [&] { return CharacterInventory(*player).GetAmmo(player->GetAmmoTypeAt(player->GetCurrentWeaponIndex())); };
    float const lockerX = float(sample::kLockerPosition[0]), lockerZ = float(sample::kLockerPosition[1]);
    // Through the doorway into room b.
    put(*player, sample::kRoomSize + 15.0f, 500.0f);
    frames(2);
    for (StepUp& s : steps) {
        // Away from the locker, the guard put in his place, then up to it.
        put(*player, lockerX, lockerZ - 200.0f);
        if (s.disarm)
            guard->RemoveWeapons();
        put(*guard, s.guardX, s.guardZ);
        frames(10);
        int const before = reserve();
        put(*player, lockerX, lockerZ);
        for (int i = 0; i < 15 && reserve() == before; ++i)
            game.Frame();
        s.reward = reserve() - before;
        s.weaponKind = guard->GetHeldWeaponField(0);
        float const dx = guard->GetPosition().X - player->GetPosition().X, dz = guard->GetPosition().Z - player->GetPosition().Z;
        s.distance = int(std::sqrt(dx * dx + dz * dz));
        int const taken = reserve();
        frames(15);
        s.laterReward = reserve() - taken;
    }
    return "";
}

TEST(SampleLockerMesa, TheLockerGivesItsRoundsOnceEachStepUpWhileTheGuardIsNoThreat)
{
    float const x = float(sample::kLockerPosition[0]), z = float(sample::kLockerPosition[1]);
    std::vector<StepUp> steps = {
        {"armed, beside him", x - 150.0f, z, false},
        {"armed, out in room a", 150.0f, 900.0f, false},
        {"disarmed, beside him", x - 150.0f, z, true},
    };
    std::string missing = "not played";
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { missing = PlayTheLocker(game, steps); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");

    int const expected[] = {0, sample::kLockerRounds, sample::kLockerRounds};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        StepUp const& s = steps[i];
        EXPECT_EQ(s.reward, expected[i]) << s.name;
        EXPECT_EQ(s.laterReward, 0) << s.name << ": more rounds while he stood on";
    }
    // The cases are what they say: armed (a weapon's kind is not negative) or not, and near or far.
    EXPECT_GE(steps[0].weaponKind, 0);
    EXPECT_LT(steps[0].distance, sample::kLockerClearance);
    EXPECT_GE(steps[1].weaponKind, 0);
    EXPECT_GT(steps[1].distance, sample::kLockerClearance);
    EXPECT_EQ(steps[2].weaponKind, -1);
    EXPECT_LT(steps[2].distance, sample::kLockerClearance);
}

} // namespace samplelocker
