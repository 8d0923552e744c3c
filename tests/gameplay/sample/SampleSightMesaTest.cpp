// On Mesa, the player aiming through the rifle's sight on a device whose profile allows the
// overlay's depth of field: his arms and rifle are drawn blurred over the scene, whose own
// pixels stay as they were; leaving the sight makes them sharp again. Without the device's
// switch the sight changes nothing of the kind. The sight taken with the HUD's toggle settles
// the arms' lag and holds the rifle at the left hand's grip under the eye; leaving it gives the
// rifle back to the right hand.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Hud/Hud.h"
#include "Weapons/Weapon.h"
#include "Core/DeviceProfile.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/SceneSettings.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;

struct SightArea {
    int x0 = sampletest::kMesaWidth, y0 = sampletest::kMesaHeight, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where the arms and the rifle are drawn, a few pixels around.
SightArea SightOverlayArea()
{
    SightArea a;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x) {
            Pixel const p = sampletest::MesaPixel(x, y);
            if (!sampletest::NearColour(p, sample::kArmsColour, 6) && !sampletest::NearColour(p, sample::kRifleColour, 6))
                continue;
            a.x0 = std::min(a.x0, x - 4);
            a.y0 = std::min(a.y0, y - 4);
            a.x1 = std::max(a.x1, x + 5);
            a.y1 = std::max(a.y1, y + 5);
        }
    a.x0 = std::max(a.x0, 0);
    a.y0 = std::max(a.y0, 0);
    a.x1 = std::min(a.x1, sampletest::kMesaWidth);
    a.y1 = std::min(a.y1, sampletest::kMesaHeight);
    return a;
}

// The flat colours the area holds (each of at least 20 pixels): what a sharp frame is made of.
std::vector<Pixel> SightPalette(SightArea const& a)
{
    std::map<Pixel, int> counts;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            ++counts[sampletest::MesaPixel(x, y)];
    std::vector<Pixel> palette;
    for (auto const& [p, n] : counts)
        if (n >= 20)
            palette.push_back(p);
    return palette;
}

// Pixels of the area in none of the palette's colours: the blend of a blurred edge.
int SightBlended(SightArea const& a, std::vector<Pixel> const& palette)
{
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            Pixel const p = sampletest::MesaPixel(x, y);
            bool known = false;
            for (Pixel const& c : palette) {
                std::array<std::uint8_t, 3> const flat = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                                          static_cast<std::uint8_t>(c[2])};
                known = known || sampletest::NearColour(p, flat, 6);
            }
            n += known ? 0 : 1;
        }
    return n;
}

struct SightSeen {
    std::string why;
    SightArea area;
    int sharp = -1, blurred = -1, sharpAgain = -1;
    bool dofWithoutSwitch = true, dofInSight = false, dofAfter = true;
    Pixel topSharp{}, topBlurred{};
};

TEST(SampleSightMesa, AimingThroughTheSightBlursTheArmsAndRifleOverTheSharpScene)
{
    SightSeen seen;
    DeviceProfile profile;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        if (!player || !scene || !sampletest::HasMesaFrame()) {
            seen.why = !player ? "no player" : !scene ? "no scene" : "no frame";
            return;
        }
        auto frames = [&game](int n) {
            for (int i = 0; i < n; ++i)
                game.Frame();
        };
        // In the sight on this platform's profile (no overlay depth of field): sharp.
        profile = SceneSettings::Get();
        profile.overlayDepthOfField = false;
        SceneSettings::Install(&profile);
        player->EnterIronSight(0);
        frames(8);
        seen.dofWithoutSwitch = scene->IsOverlayDOF();
        seen.area = SightOverlayArea();
        if (seen.area.Empty()) {
            seen.why = "no arms or rifle drawn in the sight";
            SceneSettings::Install(nullptr);
            return;
        }
        std::vector<Pixel> const palette = SightPalette(seen.area);
        seen.sharp = SightBlended(seen.area, palette);
        seen.topSharp = sampletest::MesaPixel(sampletest::kMesaWidth / 2, 20);
        // A device that allows it: the same sight blurs the overlay.
        profile.overlayDepthOfField = true;
        frames(4);
        seen.dofInSight = scene->IsOverlayDOF();
        seen.blurred = SightBlended(seen.area, palette);
        seen.topBlurred = sampletest::MesaPixel(sampletest::kMesaWidth / 2, 20);
        // Out of the sight: sharp again.
        player->ExitIronSight(0);
        frames(8);
        seen.dofAfter = scene->IsOverlayDOF();
        seen.sharpAgain = SightBlended(SightOverlayArea(), SightPalette(SightOverlayArea()));
        SceneSettings::Install(nullptr);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_FALSE(seen.dofWithoutSwitch) << "this platform's profile has no overlay depth of field";
    EXPECT_TRUE(seen.dofInSight);
    EXPECT_FALSE(seen.dofAfter) << "leaving the sight ends it";
    // The blur's soft edges are colours the sharp frame did not have.
    EXPECT_GT(seen.blurred, 3 * seen.sharp + 100) << "sharp " << seen.sharp << ", blurred " << seen.blurred << " in "
                                                  << seen.area.x0 << "," << seen.area.y0 << " - " << seen.area.x1 << ","
                                                  << seen.area.y1;
    EXPECT_LT(seen.sharpAgain, seen.blurred / 3 + 20);
    // The scene behind stays as it was (the ceiling at the top of the view).
    EXPECT_EQ(seen.topBlurred, seen.topSharp) << sampletest::PixelText(seen.topSharp) << " then "
                                              << sampletest::PixelText(seen.topBlurred);
    EXPECT_TRUE(sampletest::NearColour(seen.topBlurred, sample::kCeilingColour)) << sampletest::PixelText(seen.topBlurred);
}

// Where the player's rifle is drawn (the view's lower part, below the guard; the sight's weapon
// camera lights it a shade differently): its pixels' columns.
constexpr int kRifleTop = 450;

std::vector<int> RifleColumns()
{
    std::vector<int> columns;
    for (int y = kRifleTop; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kRifleColour, 6))
                columns.push_back(x);
    return columns;
}

int LeftOf(std::vector<int> const& columns, int x)
{
    return static_cast<int>(std::count_if(columns.begin(), columns.end(), [x](int c) { return c < x; }));
}

std::string HoldOf(Weapon const* weapon)
{
    lumora::scene::ISceneNode const* model = weapon ? weapon->GetModelNode() : nullptr;
    lumora::scene::ISceneNode const* parent = model ? model->getParent() : nullptr;
    return parent ? parent->getName() : std::string("(none)");
}

struct GripSeen {
    std::string why;
    std::string holdAtHip, holdInSight, holdAfter, holdScripted;
    bool rightAtHip = false, rightInSight = true, rightAfter = false, rightScripted = false;
    bool inSight = false, outAfter = false;
    float swayBefore = 0.0f, swayYawInSight = 1.0f, swayPitchInSight = 1.0f;
    std::vector<int> hip, sight, back;
};

TEST(SampleSightMesa, TheHudsToggleSettlesTheArmsAndHoldsTheRifleAtTheLeftGripUntilTheSightIsLeft)
{
    GripSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
        auto* rig = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
        if (!hud || !rifle || !rig || !sampletest::HasMesaFrame()) {
            seen.why = !hud ? "no HUD" : !rifle ? "no rifle in hand" : !rig ? "no arms" : "no frame";
            return;
        }
        auto frames = [&game](int n) {
            for (int i = 0; i < n; ++i)
                game.Frame();
        };
        seen.holdAtHip = HoldOf(rifle);
        seen.rightAtHip = player->IsRightHand();
        seen.hip = RifleColumns();
        // The spine lags behind a turn; the sight taken by the HUD's toggle (event 26, what the
        // sight button raises) starts it from rest.
        CameraEffects::SpineInput turn;
        turn.yawChange = 0.4f;
        turn.pitchChange = -0.2f;
        rig->Effects().UpdateSpine(33, turn);
        seen.swayBefore = rig->Effects().SwayYaw();
        hud->SetEvent(26);
        game.Frame();
        seen.swayYawInSight = rig->Effects().SwayYaw();
        seen.swayPitchInSight = rig->Effects().SwayPitch();
        seen.inSight = player->IsInIronSight();
        seen.holdInSight = HoldOf(rifle);
        seen.rightInSight = player->IsRightHand();
        frames(30);
        seen.sight = RifleColumns();
        // The toggle again: out of the sight, and the body gives the rifle back to the right hand.
        hud->SetEvent(26);
        frames(30);
        seen.outAfter = !player->IsInIronSight();
        seen.holdAfter = HoldOf(rifle);
        seen.rightAfter = player->IsRightHand();
        seen.back = RifleColumns();
        // A sight a script takes (no toggle of the player's) leaves the rifle where it is.
        player->EnterIronSight(-1);
        frames(2);
        seen.holdScripted = HoldOf(rifle);
        seen.rightScripted = player->IsRightHand();
        player->ExitIronSight(-1);
        frames(30);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_EQ(seen.holdAtHip, sample::kArmsGunHold);
    EXPECT_TRUE(seen.rightAtHip);
    EXPECT_NE(seen.swayBefore, 0.0f);
    EXPECT_EQ(seen.swayYawInSight, 0.0f);
    EXPECT_EQ(seen.swayPitchInSight, 0.0f);
    ASSERT_TRUE(seen.inSight);
    EXPECT_EQ(seen.holdInSight, sample::kArmsLeftGunGrip);
    EXPECT_FALSE(seen.rightInSight);
    // From the hip the rifle is drawn in the right hand, right of the middle; at the grip, under
    // the eye, much of it is drawn left of where the right hand held it.
    ASSERT_GT(seen.hip.size(), 500u);
    int const hipLeft = *std::min_element(seen.hip.begin(), seen.hip.end());
    EXPECT_GT(hipLeft, sampletest::kMesaWidth / 2);
    EXPECT_GT(LeftOf(seen.sight, hipLeft), 1000) << "of " << seen.sight.size() << " rifle pixels in the sight";
    EXPECT_TRUE(seen.outAfter);
    EXPECT_EQ(seen.holdAfter, sample::kArmsGunHold);
    EXPECT_TRUE(seen.rightAfter);
    EXPECT_EQ(LeftOf(seen.back, hipLeft), 0) << "back in the right hand";
    EXPECT_NEAR(static_cast<double>(seen.back.size()), static_cast<double>(seen.hip.size()), 0.05 * seen.hip.size());
    EXPECT_EQ(seen.holdScripted, sample::kArmsGunHold);
    EXPECT_TRUE(seen.rightScripted);
}

} // namespace

namespace sightcamera {

using vec3 = lumora::core::vector3df;

// The way a camera looks: at its target.
vec3 Forward(lumora::scene::ICameraSceneNode const& camera)
{
    vec3 ahead = camera.getTarget() - camera.getAbsolutePosition();
    return ahead.normalize();
}

struct Seen {
    std::string why;
    bool inSight = false, throughArms = false;
    float beforeAlong = 1.0f, afterAlong = 0.0f, upAlong = 0.0f;
};

// In the sight the player looks through the arms' weapon camera; the world's camera-dependent
// preparation (run each frame once the camera is final) points it where the eye looks, with the
// arms' up node above it, whatever it pointed at before.
TEST(SampleSightMesa, TheWorldsCameraPreparationPointsTheWeaponCameraWhereTheEyeLooks)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
        auto* rig = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
        lumora::scene::ICameraSceneNode* eye = rig ? rig->GetCamera() : nullptr;
        lumora::scene::ICameraSceneNode* sight = rig ? rig->GetWeaponCamera() : nullptr;
        if (!hud || !rifle || !eye || !sight || !rig->GetCameraUpNode()) {
            seen.why = !hud ? "no HUD" : !rifle ? "no rifle in hand" : !eye ? "no eye" : !sight ? "no weapon camera" : "no up node";
            return;
        }
        hud->SetEvent(26);
        for (int i = 0; i < 30; ++i)
            game.Frame();
        seen.inSight = player->IsInIronSight();
        seen.throughArms = rifle->IsUsingFPArmWeaponCamera();
        // Pointed backwards, as a camera nothing aims would be left.
        vec3 const ahead = Forward(*eye);
        sight->updateAbsolutePosition(false);
        vec3 const from = sight->getAbsolutePosition();
        sight->setTarget(from - ahead * 100.0f);
        seen.beforeAlong = (sight->getTarget() - from).normalize().dotProduct(ahead);
        world->PrepareRenderForCameraDependentObjects();
        seen.afterAlong = (sight->getTarget() - from).normalize().dotProduct(ahead);
        vec3 up = sight->getUpVector();
        seen.upAlong = up.normalize().dotProduct(vec3(0.0f, 1.0f, 0.0f));
        hud->SetEvent(26);
        for (int i = 0; i < 30; ++i)
            game.Frame();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    ASSERT_TRUE(seen.inSight);
    ASSERT_TRUE(seen.throughArms);
    EXPECT_LT(seen.beforeAlong, -0.99f);
    EXPECT_GT(seen.afterAlong, 0.999f) << "the weapon camera looks where the eye looks";
    // The up node stands above the eye, the rig tilted a little with the view.
    EXPECT_GT(seen.upAlong, 0.9f);
}

} // namespace sightcamera

namespace sightbutton {

// Pixels in the sight button's colour inside its square.
int ButtonPixels()
{
    int count = 0;
    int const h = sample::kHudSightHalfSize - 2;
    for (int y = sample::kHudSightButton[1] - h; y < sample::kHudSightButton[1] + h; ++y)
        for (int x = sample::kHudSightButton[0] - h; x < sample::kHudSightButton[0] + h; ++x) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudSightColour, 12);
        }
    return count;
}

struct Seen {
    std::string why;
    int buttonPixels = 0;
    bool before = true, afterTap = false, afterSecondTap = true, afterTapBeside = false;
    std::string holdInSight;
};

// A finger's tap on the HUD's sight button takes the sight (the rifle at the left grip), a
// second tap leaves it; a tap just outside the button's box changes nothing.
TEST(SampleSightMesa, ATapOnTheSightButtonTakesTheSightAndASecondTapLeavesIt)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
        if (!rifle || !sampletest::HasMesaFrame()) {
            seen.why = !rifle ? "no rifle in hand" : "no frame";
            return;
        }
        sampletest::Fingers fingers(game);
        fingers.Frames(2);
        seen.buttonPixels = ButtonPixels();
        seen.before = player->IsInIronSight();
        sampletest::ScreenPoint const button =
            sampletest::HudOnScreen(float(sample::kHudSightButton[0]), float(sample::kHudSightButton[1]));
        fingers.Tap(button);
        fingers.Frames(20);
        seen.afterTap = player->IsInIronSight();
        seen.holdInSight = HoldOf(rifle);
        fingers.Tap(button);
        fingers.Frames(20);
        seen.afterSecondTap = player->IsInIronSight();
        // Left of the button's box (half size and 6 units of margin), clear of every other control.
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudSightButton[0] - sample::kHudSightHalfSize - 16),
                                            float(sample::kHudSightButton[1])));
        fingers.Frames(20);
        seen.afterTapBeside = player->IsInIronSight();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    int const side = 2 * (sample::kHudSightHalfSize - 2);
    EXPECT_GT(seen.buttonPixels, side * side / 3) << "the button is drawn";
    EXPECT_FALSE(seen.before);
    EXPECT_TRUE(seen.afterTap);
    EXPECT_EQ(seen.holdInSight, sample::kArmsLeftGunGrip);
    EXPECT_FALSE(seen.afterSecondTap);
    EXPECT_FALSE(seen.afterTapBeside);
}

} // namespace sightbutton
