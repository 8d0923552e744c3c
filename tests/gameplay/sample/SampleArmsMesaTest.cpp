// On Mesa, the program plays the sample mission seen through the player's first-person arms: the
// right forearm is drawn in its colour where its joint and hand fall on the screen, in the lower
// part of the view, and is gone from there once the player holds no weapon (the arms hide their
// hands). The same in a match the program hosts, seen by its own player once spawned. A reload
// plays the arms' clip of the weapon class in hand, and the rifle its own reload clip.
#include "gameplay/sample/SampleMatchHost.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Weapons/Weapon.h"
#include "Data/FileManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/Gameplay.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

// Screen rectangle (pixels from the top left).
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

int ArmsPixels(Area const& a)
{
    int count = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            bool near = true;
            for (std::size_t i = 0; i < 3; ++i)
                near = near && std::abs(p[i] - sample::kArmsColour[i]) <= 8;
            count += near ? 1 : 0;
        }
    return count;
}

// What the view shows of the player's right forearm.
struct Forearm {
    std::string missing;  // why nothing was measured
    float jointY = -1, handY = -1;
    Area area;
    int shown = -1, hidden = -1, elsewhere = -1;
};

// With the world playing: where the right forearm's joint and hand fall on the screen, the arms'
// pixels around them and in the upper half of the view, and around them again once the player
// holds no weapon.
Forearm MeasureForearm(sampletest::SampleGame& game)
{
    Forearm f;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* arms = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
    CustomSceneManager* scene = world ? world->GetScene().GetSceneManager() : nullptr;
    if (!arms || !arms->GetModelNode() || !scene) {
        f.missing = !world ? "no world" : !arms ? "no arms" : !scene ? "no scene" : "no arms model";
        return f;
    }
    game.Frame();
    if (!sampletest::HasMesaFrame()) {
        f.missing = "no frame";
        return f;
    }
    // Where the right forearm's joint and its hand (the gun hold at its front end) fall on
    // the screen as drawn.
    lumora::scene::ISceneNode* joint = SceneObject::FindNodeByNameInThisLSDBOnly(arms->GetModelNode(), sample::kArmsJoints[1]);
    lumora::scene::ISceneNode* hand = SceneObject::FindNodeByNameInThisLSDBOnly(arms->GetModelNode(), sample::kArmsGunHold);
    if (!joint || !hand) {
        f.missing = "no forearm nodes";
        return f;
    }
    SceneObject::ForceUpdateAbsoluteTransformation(joint);
    SceneObject::ForceUpdateAbsoluteTransformation(hand);
    lumora::core::vector2df const a = scene->GetScreenPosition(joint->getAbsolutePosition(), false);
    lumora::core::vector2df const b = scene->GetScreenPosition(hand->getAbsolutePosition(), false);
    f.jointY = a.Y;
    f.handY = b.Y;
    // The forearm lies between them, as wide as the nearer end draws it: a margin covers it
    // and the overlay's slightly wider view.
    int const margin = 24;
    f.area.x0 = std::clamp(static_cast<int>(std::min(a.X, b.X)) - margin, 0, sampletest::kMesaWidth);
    f.area.x1 = std::clamp(static_cast<int>(std::max(a.X, b.X)) + margin, 0, sampletest::kMesaWidth);
    f.area.y0 = std::clamp(static_cast<int>(std::min(a.Y, b.Y)) - margin, 0, sampletest::kMesaHeight);
    f.area.y1 = std::clamp(static_cast<int>(std::max(a.Y, b.Y)) + margin, 0, sampletest::kMesaHeight);
    f.shown = ArmsPixels(f.area);
    // Nothing of the arms' colour in the upper half of the view.
    f.elsewhere = ArmsPixels({0, 0, sampletest::kMesaWidth, sampletest::kMesaHeight / 2});

    // With no weapon to hold the arms hide their hands.
    std::vector<bool> const unlocked = CharacterInventory(*player).UnlockFlags();
    CharacterInventory(*player).SetUnlockFlags(std::vector<bool>(unlocked.size(), false));
    game.Frame();
    game.Frame();
    f.hidden = ArmsPixels(f.area);
    CharacterInventory(*player).SetUnlockFlags(unlocked);
    return f;
}

void ExpectTheForearmLowInTheView(Forearm const& f)
{
    ASSERT_TRUE(f.missing.empty()) << f.missing;
    // Both ends in the lower half of the view, right of its centre.
    EXPECT_GT(f.jointY, sampletest::kMesaHeight / 2.0f);
    EXPECT_GT(f.handY, sampletest::kMesaHeight / 2.0f);
    EXPECT_GT(f.area.x0, sampletest::kMesaWidth / 2 - 24);
    // A forearm 10 units thick seen from a few tens of units away covers a few hundred pixels.
    EXPECT_GT(f.shown, 200) << "the forearm in its colour where it falls (" << f.area.x0 << "," << f.area.y0 << ")-("
                            << f.area.x1 << "," << f.area.y1 << ")";
    EXPECT_EQ(f.elsewhere, 0);
    EXPECT_EQ(f.hidden, 0) << "the arms' colour left with the hands hidden";
}

TEST(SampleArmsMesa, TheRightForearmIsDrawnLowInTheViewAndGoesWithTheHands)
{
    Forearm f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { f = MeasureForearm(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ExpectTheForearmLowInTheView(f);
}

// The same in a match the program hosts, once its own player has spawned.
TEST(SampleArmsMesa, InAMatchTheHostsPlayerSeesItsRightForearmLowInTheView)
{
    Forearm f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) { f = MeasureForearm(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ExpectTheForearmLowInTheView(f);
}

// What a reload shows of the arms with the weapon in hand: the clip the arms play, and their
// pixels before it and at its deepest.
struct ReloadSeen {
    int clip = -1;
    int rest = 0, deepest = -1;
};

struct Reloads {
    std::string missing;
    int rifleClip = -1, launcherClip = -1;
    std::vector<ReloadSeen> rifle, launcher;
};

Reloads WatchReloads(sampletest::SampleGame& game)
{
    Reloads r;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* arms = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
    LevelSceneObject* model = arms ? arms->Get3DObject() : nullptr;
    FileManager* files = FileManager::s_mgr;
    if (!model || !files || !sampletest::HasMesaFrame()) {
        r.missing = !player ? "no player" : !model ? "no arms model" : !files ? "no files" : "no frame";
        return r;
    }
    auto clipOf = [&](sample::ArmsClip c) {
        return model->FindAnim(files->_GetId((std::string(sample::kArmsAnimPrefix) + sample::ArmsClipName(c) + "_lsdb").c_str()));
    };
    r.rifleClip = clipOf(sample::ArmsClip::Reload);
    r.launcherClip = clipOf(sample::ArmsClip::LauncherReload);
    Area const view = {0, 0, sampletest::kMesaWidth, sampletest::kMesaHeight};
    // An emptied magazine reloaded while the frames are watched, until the reload ends.
    auto reload = [&](std::vector<ReloadSeen>& seen) {
        auto* weapon = dynamic_cast<CharacterWeaponInfo*>(player->GetCurrentWeapon());
        if (!weapon)
            return;
        weapon->SetMagazineAmmo(0);
        game.Frame();
        ReloadSeen s;
        s.rest = ArmsPixels(view);
        s.deepest = s.rest;
        player->StartAction_Reload();
        for (int i = 0; i < 120 && player->IsPerformingAction_Reload(); ++i) {
            game.Frame();
            if (i == 2)
                s.clip = model->GetCurrentAnim();
            s.deepest = std::min(s.deepest, ArmsPixels(view));
        }
        for (int i = 0; i < 10; ++i)
            game.Frame();
        seen.push_back(s);
    };
    reload(r.rifle);
    reload(r.rifle);
    if (!player->StartAction_SwitchToWeapon(1)) {
        r.missing = "the switch to the launcher was refused";
        return r;
    }
    for (int i = 0; i < 60 && player->IsPerformingAction_SwitchWeapon(); ++i)
        game.Frame();
    reload(r.launcher);
    reload(r.launcher);
    return r;
}

// The arms' reload state plays the clip of the weapon class in hand: the rifle's lowers the
// forearms a little, the launcher's takes them much further down, each reload alike.
TEST(SampleArmsMesa, EachWeaponsReloadPlaysItsClassesClipInTheArms)
{
    Reloads r;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = WatchReloads(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    ASSERT_GE(r.rifleClip, 0);
    ASSERT_GE(r.launcherClip, 0);
    ASSERT_NE(r.rifleClip, r.launcherClip);
    ASSERT_EQ(r.rifle.size(), 2u);
    ASSERT_EQ(r.launcher.size(), 2u);
    // The share of the arms' pixels left in view at the reload's deepest.
    auto kept = [](ReloadSeen const& s) { return static_cast<double>(s.deepest) / static_cast<double>(s.rest); };
    for (ReloadSeen const& s : r.rifle) {
        EXPECT_EQ(s.clip, r.rifleClip);
        ASSERT_GT(s.rest, 1000);
        EXPECT_GT(kept(s), 0.1) << "the rifle's reload keeps part of the forearms in view";
    }
    for (std::size_t i = 0; i < r.launcher.size(); ++i) {
        ReloadSeen const& s = r.launcher[i];
        EXPECT_EQ(s.clip, r.launcherClip);
        ASSERT_GT(s.rest, 1000);
        EXPECT_LT(kept(s), kept(r.rifle[i]) / 2) << s.deepest << " of " << s.rest << " against the rifle's "
                                                  << r.rifle[i].deepest << " of " << r.rifle[i].rest;
    }
}

// The rifle's pixels in the view: their count and mean column.
struct RifleSeen {
    int pixels = 0;
    double column = 0.0;
};

RifleSeen SeeRifle()
{
    RifleSeen r;
    double sum = 0.0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kRifleColour, 6)) {
                ++r.pixels;
                sum += x;
            }
    r.column = r.pixels ? sum / r.pixels : 0.0;
    return r;
}

struct WeaponReload {
    std::string missing;
    int reloadClip = -1, clipDuring = -2, clipAfter = -2;
    RifleSeen rest, after;
    double widest = 0.0;  // the rifle's furthest mean column from where it rested
    bool filled = false;
};

// The player's rifle reloaded with the frames watched: the rifle model's clip and where its
// pixels go.
WeaponReload WatchRifleReload(sampletest::SampleGame& game)
{
    WeaponReload r;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
    LevelSceneObject* model = rifle ? rifle->Get3DObject() : nullptr;
    FileManager* files = FileManager::s_mgr;
    if (!model || !files || !sampletest::HasMesaFrame()) {
        r.missing = !player ? "no player" : !model ? "no rifle model" : !files ? "no files" : "no frame";
        return r;
    }
    r.reloadClip = model->FindAnim(files->_GetId((std::string(sample::kArmsRifleReloadClip) + "_lsdb").c_str()));
    rifle->SetMagazineAmmo(0);
    game.Frame();
    r.rest = SeeRifle();
    player->StartAction_Reload();
    for (int i = 0; i < 120 && player->IsPerformingAction_Reload(); ++i) {
        game.Frame();
        if (i == 2)
            r.clipDuring = model->GetCurrentAnim();
        RifleSeen const now = SeeRifle();
        if (now.pixels > r.rest.pixels / 4)
            r.widest = std::max(r.widest, std::abs(now.column - r.rest.column));
    }
    r.filled = rifle->MagazineAmmo() > 0;
    for (int i = 0; i < 10; ++i)
        game.Frame();
    r.clipAfter = model->GetCurrentAnim();
    r.after = SeeRifle();
    return r;
}

// The arms' reload state has the weapon in hand play its own reload: the rifle's clip slides it
// aside in the hands (the arms' own clip only lowers them) and it is back where it was after.
TEST(SampleArmsMesa, TheRiflePlaysItsOwnReloadClipWhileTheArmsReloadIt)
{
    WeaponReload r;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = WatchRifleReload(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    ASSERT_GE(r.reloadClip, 0) << "the rifle's model has its reload clip";
    EXPECT_EQ(r.clipDuring, r.reloadClip);
    EXPECT_NE(r.clipAfter, r.reloadClip);
    EXPECT_TRUE(r.filled);
    ASSERT_GT(r.rest.pixels, 500);
    EXPECT_GT(r.widest, 15.0) << "the rifle slid aside by " << r.widest << " columns";
    EXPECT_NEAR(r.after.column, r.rest.column, 2.0);
}

} // namespace
