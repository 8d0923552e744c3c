// On Mesa, the HUD's perk button in a match the program hosts: it is drawn under the crouch
// button once the player has his loadout, and a finger's tap on it puts the gadget of his
// preset's perk (the claymore) down where he stands, in his room, using his charge; it stays
// drawn while he mans a mounted gun. In the mission, which has no perks, the button is not drawn.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;

// Pixels in the perk button's colour inside its square.
int PerkButtonPixels()
{
    int count = 0;
    int const h = sample::kHudPerkHalfSize - 2;
    for (int y = sample::kHudPerkButton[1] - h; y < sample::kHudPerkButton[1] + h; y += 2)
        for (int x = sample::kHudPerkButton[0] - h; x < sample::kHudPerkButton[0] + h; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudPerkColour, 12);
        }
    return count;
}

// What the perk's tap did in the match.
struct Placed {
    std::string why;
    int buttonPixels = -1;
    bool pooledBefore = false, down = false, owned = false, sameRoom = false;
    float dx = 1e9f, dz = 1e9f;
    int usesLeft = -1, action = -1;
};

Placed TapThePerk()
{
    Placed seen;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        Gameplay* gameplay = game.Game();
        World* world = gameplay->GetWorld();
        Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        MultiplayerArmory* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
        if (!player || !preset) {
            seen.why = "no player or armory preset";
            return;
        }
        // The preset carries the claymore (skill 0); the player holds one charge of it.
        preset->SetSkill(0);
        player->SetSkillUses(0, 1);
        GameObject* claymore = world->GetAvailableObject(sample::kClaymoreMetatype);
        seen.pooledBefore = claymore != nullptr;
        for (int i = 0; i < 30 && !player->IsStandingOnFloor(); ++i)
            game.Frame();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        seen.buttonPixels = PerkButtonPixels();
        if (!claymore)
            return;
        sampletest::Fingers fingers(game);
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudPerkButton[0]), float(sample::kHudPerkButton[1])));
        seen.down = !claymore->IsUnspawned();
        seen.owned = claymore->GetOwner() == player;
        GameObject::vec3 const at = claymore->GetPosition(), feet = player->GetPosition();
        seen.dx = std::abs(at.X - feet.X);
        seen.dz = std::abs(at.Z - feet.Z);
        int const room = player->Context().RoomAt(feet);
        seen.sameRoom = room >= 0 && player->Context().RoomAt(at) == room;
        seen.usesLeft = player->GetSkillUses(0);
        seen.action = player->CurrentAction();
    });
    if (!run.ready)
        seen.why = "not ready";
    else if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SamplePerkMesa, ATapOnThePerkButtonPutsTheClaymoreDownAtThePlayersFeet)
{
    Placed const seen = TapThePerk();
    if (seen.why == "not ready")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_GT(seen.buttonPixels, 200) << "the perk button is not drawn";
    ASSERT_TRUE(seen.pooledBefore) << "the match pools no claymore";
    EXPECT_TRUE(seen.down) << "the tap put no claymore down";
    EXPECT_TRUE(seen.owned);
    EXPECT_LT(seen.dx, 1.0f);
    EXPECT_LT(seen.dz, 1.0f);
    EXPECT_TRUE(seen.sameRoom) << "the claymore is not in the player's room";
    EXPECT_EQ(seen.usesLeft, 0) << "the charge is not used";
    EXPECT_EQ(seen.action, Character::ACTION_NONE) << "the placing did not end";
}

// The turret display switches the movement, crouch, sight, grenade and sprint controls off and
// leaves the perk's alone: in a match the button stays drawn while the player mans a gun.
TEST(SamplePerkMesa, OnAMountedGunInTheMatchThePerkButtonStays)
{
    std::string why;
    int onFoot = -1, mounted = -1;
    bool manned = false, gauge = false;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
        auto* hud = dynamic_cast<Hud*>(game.Game()->GetHud());
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        MultiplayerArmory* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
        GameObject* gun = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kMatchTurretNames[0]) : nullptr;
        if (!player || !preset || !hud || !gun) {
            why = "no player, armory preset, HUD or gun";
            return;
        }
        preset->SetSkill(0);
        player->SetSkillUses(0, 1);
        for (int i = 0; i < 30 && !player->IsStandingOnFloor(); ++i)
            game.Frame();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        onFoot = PerkButtonPixels();
        // Into the gun's zone: its machine mounts him.
        for (int i = 0; i < 90 && !player->IsUsingTurret(); ++i) {
            player->SetPosition({gun->GetPosition().X, player->GetPosition().Y, gun->GetPosition().Z});
            player->InitRoom();
            game.Frame();
        }
        manned = player->IsUsingTurret();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        HUDControl const* heat = hud->GetEngine()->FindControlByName("turret_heat");
        gauge = heat && heat->IsVisible();
        mounted = PerkButtonPixels();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    EXPECT_GT(onFoot, 200) << "the perk button is not drawn on foot";
    ASSERT_TRUE(manned) << "the gun's zone did not mount him";
    EXPECT_TRUE(gauge) << "not the turret display";
    EXPECT_GT(mounted, 200) << "the perk button went with the turret display";
}

TEST(SamplePerkMesa, TheMissionShowsNoPerkButton)
{
    int pixels = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        for (int i = 0; i < 6; ++i)
            game.Frame();
        pixels = PerkButtonPixels();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_EQ(pixels, 0);
}

} // namespace
