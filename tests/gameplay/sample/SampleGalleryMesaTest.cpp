// On Mesa, room b's shooting gallery in play. Between its stalls, or in a stall facing away,
// nothing starts; in the first stall facing the wall, once he has looked along the lane (his
// view turned on the camera stick), the HUD's countdown comes on. Shots fired
// before he aims earn nothing; through the sight, the string fired down below the lane's par
// earns him the gallery's rounds as his magazine passes it, and his reload stops the
// countdown. In the second stall (the zone's second box) he aims crouched: his string earns the
// rounds again, and his change of weapon stops the countdown. Stepping out of a stall stops it
// too, and so does the guard stepping into the other stall; the lane waits for him to step in
// again.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Hud/Hud.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleGallery.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplegallery {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

// One string fired at the lane: the rounds he carried before, the magazine when the reward
// came (-1 for none), what it gave, and the countdown as it went.
struct String {
    int reserveBefore = -1, magazineAtReward = -1, reward = 0, lowestUnrewarded = -1;
    int timerAfterReward = -1, timerAtEnd = 0;
    bool aimed = false, ended = false;
};

struct Gallery {
    std::string missing;
    int timerInGap = 0, timerFacingAway = 0, timerBefore = 0, timerBeforeSweep = 0, timerAtOpen = -1, openFrames = 0;
    float swept = 0;
    int unaimedMagazine = -1, unaimedReward = 0, timerStepOut = 0, timerSecondOpen = -1, timerSoldierIn = 0, timerStillIn = 0;
    String sighted, crouched;
};

Gallery PlayTheGallery(SampleGame& game)
{
    Gallery r;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    if (!player || !hud) {
        r.missing = !player ? "no player" : "no HUD";
        return r;
    }
    // The mission's soldiers unarmed: their shots would put him down while he fires at the wall.
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    sampletest::Fingers fingers(game);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            game.Frame();
    };
    auto tap = [&](std::array<int, 2> const& button) {
        fingers.Tap(sampletest::HudOnScreen(float(button[0]), float(button[1])));
    };
    auto put = [&](float x, float z, float yaw) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->SetRotation(vec3(0.0f, yaw, 0.0f));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    auto reserve = [&] { return CharacterInventory(*player).GetAmmo(player->GetAmmoTypeAt(player->GetCurrentWeaponIndex())); };
    sampletest::ScreenPoint const fire =
        sampletest::HudOnScreen(float(sample::kHudFireButton[0]), float(sample::kHudFireButton[1]));
    // A press of the fire button: held a few frames, let go, and the frames after.
    auto press = [&] {
        std::uint32_t const finger = fingers.Down(fire);
        frames(4);
        fingers.Up(finger, fire);
        frames(3);
    };
    // Presses until the reward comes (or the magazine is well below the par).
    auto fireString = [&](String& s) {
        s.reserveBefore = reserve();
        for (int i = 0; i < 30 && player->GetHeldWeaponAmmo() >= sample::kGalleryPar - 4; ++i) {
            press();
            int const magazine = player->GetHeldWeaponAmmo();
            if (reserve() != s.reserveBefore) {
                s.magazineAtReward = magazine;
                s.reward = reserve() - s.reserveBefore;
                break;
            }
            s.lowestUnrewarded = magazine;
        }
        s.timerAfterReward = hud->GetTimerValue();
    };
    // His view turned on the camera stick until it has turned past the lane's sweep (a few
    // degrees more), and the frames until the lane opens.
    auto sweep = [&](int& framesToOpen) {
        float const yaw = player->GetRotation().Y;
        sampletest::ScreenPoint const stick =
            sampletest::HudOnScreen(float(sample::kHudCameraStick[0]), float(sample::kHudCameraStick[1]));
        sampletest::ScreenPoint const pushed =
            sampletest::HudOnScreen(float(sample::kHudCameraStick[0] + sample::kHudStickReach / 4), float(sample::kHudCameraStick[1]));
        std::uint32_t const thumb = fingers.Down(stick);
        frames(1);
        fingers.Move(thumb, pushed);
        float const enough = float(sample::kGallerySweepDegrees + 3) * 3.14159265f / 180.0f;
        for (int i = 0; i < 60 && std::fabs(std::remainder(player->GetRotation().Y - yaw, 6.2831853f)) < enough; ++i)
            game.Frame();
        fingers.Up(thumb, pushed);
        for (framesToOpen = 0; framesToOpen < 15 && hud->GetTimerValue() < 0; ++framesToOpen)
            game.Frame();
        return std::fabs(std::remainder(player->GetRotation().Y - yaw, 6.2831853f)) * 180.0f / 3.14159265f;
    };
    float const gapX = float(sample::kGalleryStalls[0][0] + sample::kGalleryStalls[1][0]) / 2.0f;
    float const stallZ = float(sample::kGalleryStalls[0][1]);
    float const facing = float(sample::kGalleryHeading) * 3.14159265f / 180.0f;
    float const away = facing + 3.14159265f;

    // Through the doorway into room b, then between the stalls facing the wall.
    put(sample::kRoomSize + 15.0f, 500.0f, facing);
    frames(2);
    r.timerBefore = hud->GetTimerValue();
    put(gapX, stallZ, facing);
    frames(15);
    r.timerInGap = hud->GetTimerValue();
    // In the first stall, turned away from the wall.
    put(float(sample::kGalleryStalls[0][0]), stallZ, away);
    frames(15);
    r.timerFacingAway = hud->GetTimerValue();
    // Turned to it, he stands there: nothing until he looks along the lane; then it opens.
    put(float(sample::kGalleryStalls[0][0]), stallZ, facing);
    frames(15);
    r.timerBeforeSweep = hud->GetTimerValue();
    r.swept = sweep(r.openFrames);
    r.timerAtOpen = hud->GetTimerValue();

    // A few shots before he aims: nothing.
    {
        int const before = reserve();
        for (int i = 0; i < 3; ++i)
            press();
        r.unaimedMagazine = player->GetHeldWeaponAmmo();
        r.unaimedReward = reserve() - before;
    }
    // Through the sight: his string down past the par.
    tap(sample::kHudSightButton);
    r.sighted.aimed = player->IsInIronSight();
    fireString(r.sighted);
    player->StartAction_Reload();
    frames(3);
    r.sighted.timerAtEnd = hud->GetTimerValue();
    for (int i = 0; i < 120 && player->IsPerformingAction_Reload(); ++i)
        game.Frame();
    r.sighted.ended = !player->IsPerformingAction_Reload();
    if (player->IsInIronSight())
        tap(sample::kHudSightButton);

    // Out of the stall, into stall k facing the wall, and his look along the lane: the countdown.
    auto enterStall = [&](std::size_t k) {
        put(gapX, stallZ - 150.0f, facing);
        frames(5);
        put(float(sample::kGalleryStalls[k][0]), stallZ, facing);
        frames(10);
        int n = 0;
        sweep(n);
        return hud->GetTimerValue();
    };
    // Into the second, crouched.
    r.timerSecondOpen = enterStall(1);
    tap(sample::kHudCrouchButton);
    r.crouched.aimed = player->IsCrouched() && !player->IsInIronSight();
    fireString(r.crouched);
    r.crouched.ended = player->StartAction_SwitchToWeapon(1);
    frames(3);
    r.crouched.timerAtEnd = hud->GetTimerValue();
    for (int i = 0; i < 60 && player->IsPerformingAction_SwitchWeapon(); ++i)
        game.Frame();
    tap(sample::kHudCrouchButton);

    // Once more in the first stall, and out before a shot.
    auto reopen = [&] { return enterStall(0) > 0; };
    bool const reopened = reopen();
    put(gapX, stallZ - 150.0f, facing);
    frames(5);
    r.timerStepOut = reopened ? hud->GetTimerValue() : 0;
    // And again, the guard brought into the second stall, facing the wall beside him.
    Character* guard = nullptr;
    for (GameObject* o = world->GetGameObjectManager()->Head(); o && !guard; o = o->m_next)
        if (o->GetName() && std::string(o->GetName()) == sample::kSoldierNames[0])
            guard = Character::Cast(o);
    if (!guard || !reopen()) {
        r.missing = !guard ? "no guard" : "the lane did not open again";
        return r;
    }
    guard->SetPosition(vec3(float(sample::kGalleryStalls[1][0]), guard->GetPosition().Y, stallZ));
    guard->SetRotation(vec3(0.0f, facing, 0.0f));
    guard->InitRoom();
    guard->UpdateFloor(false);
    frames(3);
    r.timerSoldierIn = hud->GetTimerValue();
    // He is still in his stall: the lane waits for him to step in again.
    frames(15);
    r.timerStillIn = hud->GetTimerValue();
    return r;
}

TEST(SampleGalleryMesa, AnAimedStringDownPastTheParEarnsRoundsInEitherStallFacingTheWall)
{
    Gallery r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = PlayTheGallery(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(r.missing, "");
    int const frame = SampleGame::kFrameMs;

    // Nothing between the stalls, nor facing away.
    EXPECT_LT(r.timerBefore, 0);
    EXPECT_LT(r.timerInGap, 0) << "the lane opened between the stalls";
    EXPECT_LT(r.timerFacingAway, 0) << "the lane opened for a player facing away";
    // Facing the wall: nothing until he looks along the lane, still facing it; then the
    // countdown, a frame or two after.
    EXPECT_LT(r.timerBeforeSweep, 0) << "the lane opened before he looked along it";
    EXPECT_GT(r.swept, float(sample::kGallerySweepDegrees));
    EXPECT_LT(r.swept, 30.0f) << "turned away from the wall";
    EXPECT_LE(r.openFrames, 4);
    EXPECT_GE(r.timerAtOpen, sample::kGallerySeconds * 1000 - 4 * frame);
    EXPECT_LE(r.timerAtOpen, sample::kGallerySeconds * 1000);

    // Unaimed shots: the magazine went down, no rounds came.
    EXPECT_LT(r.unaimedMagazine, sample::kRifleMagazine);
    EXPECT_GT(r.unaimedMagazine, sample::kGalleryPar);
    EXPECT_EQ(r.unaimedReward, 0);

    for (String const* s : {&r.sighted, &r.crouched}) {
        std::string const way = s == &r.sighted ? "through the sight" : "crouched";
        EXPECT_TRUE(s->aimed) << way;
        EXPECT_EQ(s->reward, sample::kGalleryRounds) << way;
        // Not before the magazine passed the par, and at the press that took it past.
        EXPECT_GE(s->lowestUnrewarded, sample::kGalleryPar) << way;
        EXPECT_LT(s->magazineAtReward, sample::kGalleryPar) << way;
        EXPECT_GE(s->magazineAtReward, sample::kGalleryPar - 2) << way;
        EXPECT_GT(s->timerAfterReward, 0) << way << ": the countdown stopped at the reward";
        EXPECT_TRUE(s->ended) << way;
        EXPECT_LT(s->timerAtEnd, 0) << way << ": the countdown still runs after the string's end";
    }
    // The second stall opens the lane as the first.
    EXPECT_GE(r.timerSecondOpen, sample::kGallerySeconds * 1000 - 12 * frame);
    // Stepping out stops it.
    EXPECT_LT(r.timerStepOut, 0) << "the countdown ran on after he stepped out";
    // So does a soldier stepping into a stall, and it stays stopped while he is still in his.
    EXPECT_LT(r.timerSoldierIn, 0) << "the countdown ran on with the guard in the other stall";
    EXPECT_LT(r.timerStillIn, 0) << "the lane opened again without his stepping in";
}

} // namespace samplegallery
