// On Mesa, the flash grenade rack of room b and the grenade it gives: the player who took the
// grenade rack's frag grenades and walks up to the flash rack swaps them for its flash grenades
// (the frags left in a pile where it stands), the HUD's grenade button shows; a tap on it throws
// one at the objective's guard, whom it blinds for 6.5 s, and the player, who faces it, for up to
// 4 s by his nearness, his view whitening along the flash's 5 s curve.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "Weapons/PickableObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace flashrack {
namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;
using Frame = std::vector<unsigned char>;

// Regions of the view clear of the HUD (left, top, right, bottom, from the top left).
constexpr int kViewParts[][4] = {{150, 60, 740, 140}, {280, 240, 375, 370}, {420, 340, 600, 450}, {880, 250, 1024, 470}, {380, 480, 540, 565}};

// Where the player throws from: room b's middle, across from the guard's patrol.
constexpr float kThrowX = 1300.0f, kThrowZ = 600.0f;

void PutAt(Character& c, float x, float z)
{
    c.SetPosition(vec3(x, c.GetPosition().Y, z));
    c.UpdateFloor(false);
    c.InitRoom();
}

GameObject* InPlay(World& world, int metatype)
{
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == metatype && !o->IsUnspawned())
            return o;
    return nullptr;
}

// Pixels in the grenade button's colour inside its square.
int GrenadeButtonPixels()
{
    int count = 0;
    int const h = sample::kHudGrenadeHalfSize - 2;
    for (int y = sample::kHudGrenadeButton[1] - h; y < sample::kHudGrenadeButton[1] + h; y += 2)
        for (int x = sample::kHudGrenadeButton[0] - h; x < sample::kHudGrenadeButton[0] + h; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudGrenadeColour, 12);
        }
    return count;
}

struct Seen {
    std::string why;
    int frags = -1;                                  // taken at the grenade rack
    int buttonBefore = -1, buttonAfter = -1;         // the grenade button's pixels
    int kind = -1, flashes = -1, fragsKept = -1;     // after the flash rack
    int pileAmount = -1;
    float pileFromRack = -1.0f;
    int kindAgain = -1, flashesAgain = -1;           // after stepping away and back
    bool thrown = false, wentOff = false;
    int guardFlash = -1, guardFlashLater = -1, guardFlashEnd = -1;
    int playerFlash = -1, playerFlashWant = -1;
    int effect = -2;
    int curveSteps = 0, curveOff = 0;
    std::string firstOff;
    float threshold = -2.0f;
    Frame flashed;
    std::vector<Frame> before;
};

TEST(SampleFlashRackMesa, TheRackSwapsFragsForFlashGrenadesWhichBlindTheGuardAndThePlayerFacingIt)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        World* world = game.Game()->GetWorld();
        PostEffects* stack = PostEffects::s_instance;
        if (!m.player || !m.target || !world || !stack || !sampletest::HasMesaFrame()) {
            s.why = !m.player ? "no player" : !m.target ? "no guard" : !stack ? "no post effects" : "no frame";
            return;
        }
        Character& player = *m.player;
        Character& guard = *m.target;
        // The guard's shots would show the HUD's damage overlays over the flash: he is spared.
        player.SetCharacterFlags(player.CurrentCharacterFlags() & ~Character::CF_VULNERABLE);
        float const rackX = static_cast<float>(sample::kFlashRackPosition[0]), rackZ = static_cast<float>(sample::kFlashRackPosition[1]);
        // The frag grenades first, from the grenade rack's refill.
        PutAt(player, 1100.0f, 500.0f);
        game.Frame();
        PutAt(player, static_cast<float>(sample::kGrenadeRackPosition[0]), static_cast<float>(sample::kGrenadeRackPosition[1]));
        for (int i = 0; i < 15; ++i)
            game.Frame();
        s.frags = player.GetNumGrenades(0);
        s.buttonBefore = GrenadeButtonPixels();
        // At the flash rack.
        PutAt(player, rackX, rackZ);
        for (int i = 0; i < 30 && player.GetCurrentGrenadeId() != sample::kFlashGrenadeType; ++i)
            game.Frame();
        for (int i = 0; i < 5; ++i)
            game.Frame();
        s.kind = player.GetCurrentGrenadeId();
        s.flashes = player.GetNumGrenades(sample::kFlashGrenadeType);
        s.fragsKept = player.GetNumGrenades(0);
        if (GameObject* pile = InPlay(*world, sample::kFragPileMetatype)) {
            s.pileFromRack = std::hypot(pile->GetPosition().X - rackX, pile->GetPosition().Z - rackZ);
            if (auto* pickup = dynamic_cast<PickableObject*>(pile); pickup && !pickup->m_amounts.empty())
                s.pileAmount = pickup->m_amounts[0];
        }
        // Away and back, still holding the rack's kind: no second swap.
        PutAt(player, rackX - 300.0f, rackZ - 300.0f);
        for (int i = 0; i < 5; ++i)
            game.Frame();
        PutAt(player, rackX, rackZ);
        for (int i = 0; i < 10; ++i)
            game.Frame();
        s.kindAgain = player.GetCurrentGrenadeId();
        s.flashesAgain = player.GetNumGrenades(sample::kFlashGrenadeType);

        // The throw: from room b's middle toward the guard, a tap on the grenade button.
        PutAt(player, kThrowX, kThrowZ);
        sampletest::Face(player, guard.GetPosition());
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.buttonAfter = GrenadeButtonPixels();
        sampletest::Fingers fingers(game);
        sampletest::ScreenPoint const button =
            sampletest::HudOnScreen(float(sample::kHudGrenadeButton[0]), float(sample::kHudGrenadeButton[1]));
        std::uint32_t const finger = fingers.Down(button);
        GameObject* grenade = nullptr;
        for (int i = 0; i < 60 && !(grenade && !player.GetHeldGrenade()); ++i) {
            if (i == 3)
                fingers.Up(finger, button);
            if (GameObject* held = player.GetHeldGrenade())
                grenade = held;
            game.Frame();
        }
        if (!grenade || grenade->m_metatype != sample::kFlashGrenadeMetatype) {
            s.why = grenade ? "not a flash grenade" : "nothing thrown";
            return;
        }
        s.thrown = grenade->GetThrower() == &player;
        ScreenEffects& effects = game.Game()->GetScreenEffects();
        vec3 last;
        // The flash whitens the view it caught as it began: the frames before it are kept.
        for (int i = 0; i < 120 && !grenade->IsUnspawned(); ++i) {
            last = grenade->GetPosition();
            if (effects.Current() != ScreenEffects::kFlash) {
                s.before.push_back(sampletest::MesaFrame());
                if (s.before.size() > 3)
                    s.before.erase(s.before.begin());
            }
            game.Frame();
        }
        s.wentOff = grenade->IsUnspawned();
        s.guardFlash = guard.GetFlashTime();
        s.playerFlash = player.GetFlashTime();
        float const d = player.GetHeadPosition().getDistanceFrom(last + vec3(0.0f, 70.0f, 0.0f));
        s.playerFlashWant = static_cast<int>((1.0f - d / static_cast<float>(sample::kFlashGrenadeRadius)) * sample::kFlashPlayerMaxMs);
        s.effect = effects.Current();
        if (s.effect != ScreenEffects::kFlash)
            return;
        // Along the strong flash's 5 s curve: its amount from -1 to 1 by the time before each step.
        auto const& flash = stack->EffectAs<PostEffects::EffectParamFlash>(PostEffects::Flash);
        while (effects.Current() == ScreenEffects::kFlash && effects.Time() < 4000) {
            game.Frame();
            float const t = static_cast<float>(effects.Time() - game.frameMs) / 1000.0f;
            float const want = 2.0f * t / 5.0f - 1.0f;
            ++s.curveSteps;
            if (std::fabs(flash.threshold - want) > 1e-4f && s.curveOff++ == 0)
                s.firstOff = "at " + std::to_string(t) + " s: " + std::to_string(flash.threshold);
        }
        s.guardFlashLater = guard.GetFlashTime();
        // A step of no time: the amount the view is drawn with.
        int const frameMs = game.frameMs;
        game.frameMs = 0;
        game.Frame();
        s.threshold = flash.threshold;
        s.flashed = sampletest::MesaFrame();
        sampletest::KeepMesaShot("flash_grenade");
        game.frameMs = frameMs;
        // The guard sees again once his 6.5 s are out.
        for (int ms = 0; ms < sample::kFlashSoldierMs && guard.GetFlashTime() > 0; ms += SampleGame::kFrameMs)
            game.Frame();
        s.guardFlashEnd = guard.GetFlashTime();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_EQ(s.frags, sample::kGrenadeRefillCount) << "the grenade rack's refill";
    EXPECT_EQ(s.kind, sample::kFlashGrenadeType) << "the flash rack swapped nothing";
    EXPECT_EQ(s.flashes, sample::kFlashRackCount);
    EXPECT_EQ(s.fragsKept, sample::kGrenadeRefillCount) << "the old kind's stock itself is not changed";
    EXPECT_EQ(s.pileAmount, sample::kGrenadeRefillCount) << "no pile of the frags given up";
    EXPECT_GE(s.pileFromRack, 0.0f);
    EXPECT_LT(s.pileFromRack, 1.0f);
    EXPECT_EQ(s.kindAgain, sample::kFlashGrenadeType);
    EXPECT_EQ(s.flashesAgain, sample::kFlashRackCount) << "swapped again while holding the rack's kind";
    EXPECT_GT(s.buttonAfter, 20) << "the grenade button is not shown";
    EXPECT_TRUE(s.thrown);
    ASSERT_TRUE(s.wentOff) << "the flash grenade never went off";
    // Blinded within the frame it went off in.
    EXPECT_LE(s.guardFlash, sample::kFlashSoldierMs);
    EXPECT_GE(s.guardFlash, sample::kFlashSoldierMs - 2 * SampleGame::kFrameMs);
    EXPECT_GT(s.playerFlashWant, 0) << "the player stood out of its range";
    EXPECT_NEAR(s.playerFlash, s.playerFlashWant, 2 * SampleGame::kFrameMs + 80);
    ASSERT_EQ(s.effect, ScreenEffects::kFlash) << "the player's view is not flashed";
    EXPECT_GT(s.curveSteps, 60);
    EXPECT_EQ(s.curveOff, 0) << s.curveOff << " of " << s.curveSteps << " steps off the curve, the first " << s.firstOff;
    EXPECT_GT(s.guardFlashLater, 0) << "the guard's flash is over too soon";
    EXPECT_EQ(s.guardFlashEnd, 0) << "the guard's flash outlasts its time";

    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.flashed.size(), size);
    ASSERT_FALSE(s.before.empty());
    ASSERT_GT(s.threshold, 0.5f) << "too faint a flash to see";
    // Each pixel the flash's mix toward white of the view it caught (one of the last frames
    // before it, the guard and the grenade a step apart in them), in the parts of the view clear
    // of the HUD, which is drawn over the effect.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    int changed = 0, matched = 0, worst = 0;
    double ratio = 0.0;
    std::string first;
    for (Frame const& plain : s.before) {
        ASSERT_EQ(plain.size(), size);
        int c1 = 0, m1 = 0, w1 = 0;
        double sumWant = 0, sumSeen = 0;
        std::string f1;
        for (auto const& part : kViewParts)
            for (int top = part[1]; top < part[3]; ++top)
                for (int x = part[0]; x < part[2]; ++x) {
                    std::size_t const p = (static_cast<std::size_t>(h - 1 - top) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
                    int dd = 0, moved = 0;
                    for (std::size_t c = 0; c < 3; ++c) {
                        float const as = plain[p + c];
                        float const want = std::clamp(as + s.threshold * (255.0f - as), 0.0f, 255.0f);
                        moved = std::max(moved, static_cast<int>(std::lround(want - as)));
                        dd = std::max(dd, static_cast<int>(std::lround(std::fabs(want - static_cast<float>(s.flashed[p + c])))));
                        sumWant += want;
                        sumSeen += s.flashed[p + c];
                    }
                    if (moved <= 24)
                        continue;
                    ++c1;
                    // The frame keeps five bits of red and blue, dithered.
                    if (dd <= 12)
                        ++m1;
                    else if (f1.empty())
                        f1 = std::to_string(x) + ", " + std::to_string(top) + " by " + std::to_string(dd);
                    w1 = std::max(w1, dd);
                }
        if (c1 > 0 && (changed == 0 || static_cast<double>(m1) / c1 > static_cast<double>(matched) / changed)) {
            changed = c1, matched = m1, worst = w1, first = f1;
            ratio = sumSeen / sumWant;
        }
    }
    ASSERT_GT(changed, 20000) << "the flash shows too little at " << s.threshold;
    EXPECT_GE(matched, changed - changed / 100) << matched << " of " << changed << " as the flash gives them at " << s.threshold
                                                << ", the worst off by " << worst << ", the first at " << first;
    EXPECT_NEAR(ratio, 1.0, 0.02) << "the view's brightness is not the flash's";
}

} // namespace
} // namespace flashrack
