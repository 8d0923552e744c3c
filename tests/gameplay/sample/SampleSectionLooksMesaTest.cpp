// On Mesa, the screen effects the campaign's second section's script starts, against what the
// test computes from the frames the game draws:
// - the wake-up as the section starts: the view blurred, each pixel the blur's mix of itself
//   and its four neighbours at the blur's offset, the offset and the mix fading as the game's
//   curve gives them over 5 s; then the view is plain again.
// - the freeze after the guard's fall: the view holds the frame drawn as it began, whatever the
//   player does, for the script's time; then the section ends.
// - the checkpoint screen the section loaded under: gone as it plays, not drawn at its end.
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using Frame = std::vector<unsigned char>;

// Regions of the view clear of the HUD, which is drawn over the effect (its controls and the
// section's checkpoint notice, should it stand, in the middle): the ceiling's edge on the back wall, the crate at
// the right, the floor's edge left of the doorway, the arms and the rifle (left, top, right,
// bottom, from the top left).
constexpr int kSectionViewParts[][4] = {{240, 150, 600, 236}, {880, 250, 1024, 520}, {280, 380, 360, 470}, {370, 400, 690, 530}};

using sampletest::FilteredAt;

using sampletest::PlayOnToTheSecondSection;

struct WakeSeen {
    std::string why;
    int atStart = -2;                    // the timed effect as the section plays
    bool blurDefault = false;            // the blur the view is drawn through
    int curveSteps = 0, curveOff = 0;    // steps whose blur left the game's curve
    std::string firstOff;
    float t = -1, strength = -1, offset = -1;  // the frame compared
    Frame blurred, plain;
    int after = -2;                      // the timed effect past 5 s
    int endedMs = -1;                    // its time when it ended
};

TEST(SampleSectionWakeUpMesa, TheSectionStartsBlurredAsTheWakeUpsCurveGivesAndClearsAfterFiveSeconds)
{
    WakeSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        PostEffects* stack = PostEffects::s_instance;
        if (!stack || !sampletest::HasMesaFrame()) {
            s.why = !stack ? "no post effects" : "no frame";
            return;
        }
        if (!PlayOnToTheSecondSection(game, s.why))
            return;
        ScreenEffects& effects = game.Game()->GetScreenEffects();
        game.Frame();
        s.atStart = effects.Current();
        s.blurDefault = stack->GetDefaultEffect() == PostEffects::Blur;
        auto const& blur = stack->EffectAs<PostEffects::EffectParamBlur>(PostEffects::Blur);
        // Each step's blur as the curve gives it for the time before the step.
        while (effects.Current() == ScreenEffects::kWakeUp && effects.Time() < 4400) {
            game.Frame();
            float const t = static_cast<float>(effects.Time() - game.frameMs) / 1000.0f;
            float const strength = 4.0f - 3.0f * t / 5.0f;
            float const offset = 0.004f * std::sin(t * std::numbers::pi_v<float>) + 0.004f * (1.0f - t / 5.0f);
            ++s.curveSteps;
            if (std::fabs(blur.strength - strength) > 1e-4f || std::fabs(blur.blurOffsetX - offset) > 1e-5f ||
                blur.blurOffsetY != blur.blurOffsetX) {
                if (s.curveOff++ == 0)
                    s.firstOff = "at " + std::to_string(t) + " s: " + std::to_string(blur.strength) + ", " + std::to_string(blur.blurOffsetX);
            }
        }
        // Steps of no time: the view stands still while it is drawn blurred and then plain.
        int const frameMs = game.frameMs;
        game.frameMs = 0;
        game.Frame();
        s.t = static_cast<float>(effects.Time()) / 1000.0f;
        s.strength = blur.strength;
        s.offset = blur.blurOffsetX;
        s.blurred = sampletest::MesaFrame();
        sampletest::KeepMesaShot("section_wake_up");
        stack->DesactivateDefaultEffect();
        game.Frame();
        s.plain = sampletest::MesaFrame();
        game.frameMs = frameMs;
        for (int i = 0; i < 60 && effects.Current() == ScreenEffects::kWakeUp; ++i) {
            s.endedMs = effects.Time();
            game.Frame();
        }
        s.after = effects.Current();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.atStart, ScreenEffects::kWakeUp) << "the section's script started no wake-up";
    EXPECT_TRUE(s.blurDefault) << "the view is not drawn through the blur";
    EXPECT_GT(s.curveSteps, 100);
    EXPECT_EQ(s.curveOff, 0) << s.curveOff << " of " << s.curveSteps << " steps off the curve, the first " << s.firstOff;
    EXPECT_EQ(s.after, ScreenEffects::kNone) << "the wake-up did not end";
    EXPECT_GE(s.endedMs, 5000 - SampleGame::kFrameMs);
    EXPECT_LE(s.endedMs, 5000 + SampleGame::kFrameMs);
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.blurred.size(), size);
    ASSERT_EQ(s.plain.size(), size);
    ASSERT_GT(s.offset * static_cast<float>(sampletest::kMesaWidth), 3.0f) << "too small a blur to see";

    // Each pixel as the blur gives it from the plain frame: itself by 1 - 4 w and each of its
    // four neighbours at the offset by w, where w is a fifth of the strength.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    float const mix = 0.2f * s.strength;
    float const dx = s.offset * static_cast<float>(w), dy = s.offset * static_cast<float>(h);
    // Only where the blur shows: a pixel it changes by more than the frame's dither. The frame
    // keeps five bits of red and blue, dithered: each of the five samples carries its dither.
    sampletest::EffectMatch const m = sampletest::MatchEffect(kSectionViewParts, 12, [&](int x, int top, int& moved, int& d) {
        float const fx = static_cast<float>(x), fy = static_cast<float>(h - 1 - top);
        for (int c = 0; c < 3; ++c) {
            float const as = FilteredAt(s.plain, fx, fy, c);
            float const around = FilteredAt(s.plain, fx + dx, fy, c) + FilteredAt(s.plain, fx - dx, fy, c) +
                                 FilteredAt(s.plain, fx, fy + dy, c) + FilteredAt(s.plain, fx, fy - dy, c);
            float const want = std::clamp(as * (1.0f - 4.0f * mix) + around * mix, 0.0f, 255.0f);
            moved = std::max(moved, static_cast<int>(std::lround(std::fabs(want - as))));
            d = std::max(d, static_cast<int>(std::lround(std::fabs(want - FilteredAt(s.blurred, fx, fy, c)))));
        }
    });
    ASSERT_GT(m.changed, 200) << "the blur shows nowhere";
    EXPECT_EQ(m.matched, m.changed) << m.matched << " of " << m.changed << " as the blur gives them at " << s.t
                                    << " s, the worst off by " << m.worst << ", the first at " << m.first;
}

struct FreezeSeen {
    std::string why;
    bool slowed = false;     // the world slowed for the guard's fall before the freeze
    int startedAtMs = -1;    // the world's time from the fall to the freeze
    int heldMs = -1;         // the world's time the freeze held
    int heldFrames = 0, heldOff = 0, heldWorst = 0;
    int plainOff = 0;        // pixels of the live view unlike the frozen frame
    int compared = 0;
    bool ended = false;      // the section's end came after it
};

int SectionPixelsApart(Frame const& a, Frame const& b, int tolerance, int* worst = nullptr)
{
    int apart = 0;
    for (auto const& part : kSectionViewParts)
        for (int top = part[1]; top < part[3]; ++top)
            for (int x = part[0]; x < part[2]; ++x) {
                std::size_t const i = sampletest::FrameIndex(x, top);
                int d = 0;
                for (std::size_t c = 0; c < 3; ++c)
                    d = std::max(d, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])));
                if (worst)
                    *worst = std::max(*worst, d);
                apart += d > tolerance ? 1 : 0;
            }
    return apart;
}

TEST(SampleSectionFreezeMesa, AfterTheGuardsFallTheViewHoldsItsFrameForTheScriptsTimeWhileThePlayerTurns)
{
    FreezeSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        PostEffects* stack = PostEffects::s_instance;
        if (!stack || !sampletest::HasMesaFrame()) {
            s.why = !stack ? "no post effects" : "no frame";
            return;
        }
        if (!PlayOnToTheSecondSection(game, s.why))
            return;
        ::Gameplay* g = game.Game();
        World* world = g->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard)) : nullptr;
        if (!player || !guard) {
            s.why = !player ? "no player" : "no guard in the section";
            return;
        }
        ScreenEffects& effects = g->GetScreenEffects();
        for (int shot = 0; shot < 20 && !guard->IsDead(); ++shot) {
            guard->DamageHealth(player, 25.0f, Character::DAMAGE_BULLET);
            game.Frame();
        }
        if (!guard->IsDead()) {
            s.why = "the section's guard did not fall";
            return;
        }
        // The world's time from the fall to the freeze.
        float worldMs = 0;
        for (int i = 0; i < 3 * sample::kSectionSlowMs / SampleGame::kFrameMs && effects.Current() != ScreenEffects::kFreeze; ++i) {
            game.Frame();
            s.slowed = s.slowed || world->GetSpeedFactor() < 0.9f;
            worldMs += static_cast<float>(game.frameMs) * world->GetSpeedFactor();
        }
        if (effects.Current() != ScreenEffects::kFreeze) {
            s.why = "no freeze after the guard's fall";
            return;
        }
        s.startedAtMs = static_cast<int>(worldMs);
        // The frame after the script's start, which shows what the freeze took, then the
        // player turned aside: every frame the freeze holds shows the same.
        int held = static_cast<int>(static_cast<float>(game.frameMs) * world->GetSpeedFactor());
        game.Frame();
        Frame const frozen = sampletest::MesaFrame();
        sampletest::KeepMesaShot("section_freeze");
        lumora::core::vector3df const facing = player->GetRotation();
        player->SetRotation({facing.X, facing.Y + 0.4f, facing.Z});
        Frame last;
        for (int i = 0; i < 60 && effects.Current() == ScreenEffects::kFreeze; ++i) {
            held += static_cast<int>(static_cast<float>(game.frameMs) * world->GetSpeedFactor());
            game.Frame();
            if (effects.Current() != ScreenEffects::kFreeze)
                break;
            last = sampletest::MesaFrame();
            ++s.heldFrames;
            s.heldOff += SectionPixelsApart(frozen, last, 9, &s.heldWorst);
        }
        s.heldMs = held;
        s.ended = !g->GetHud()->m_missionEndScreen.empty() || g->GetQuitResult() != ::Gameplay::kNone;
        for (int i = 0; i < 10 && !s.ended; ++i) {
            game.Frame();
            s.ended = !g->GetHud()->m_missionEndScreen.empty() || g->GetQuitResult() != ::Gameplay::kNone;
        }
        // The live view the freeze hid, drawn in a step of no time with the effect let go.
        if (!last.empty()) {
            game.frameMs = 0;
            stack->DesactivateDefaultEffect();
            game.Frame();
            Frame const live = sampletest::MesaFrame();
            s.plainOff = SectionPixelsApart(frozen, live, 24);
        }
        for (auto const& part : kSectionViewParts)
            s.compared += (part[2] - part[0]) * (part[3] - part[1]);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_TRUE(s.slowed) << "the freeze came without the fall's slow motion";
    EXPECT_NEAR(s.startedAtMs, sample::kSectionSlowMs, 3 * SampleGame::kFrameMs) << "the freeze began as the slow motion ended";
    EXPECT_GE(s.heldMs, sample::kSectionFreezeMs - SampleGame::kFrameMs);
    EXPECT_LE(s.heldMs, sample::kSectionFreezeMs + 2 * SampleGame::kFrameMs);
    ASSERT_GT(s.heldFrames, 10);
    EXPECT_EQ(s.heldOff, 0) << "over " << s.heldFrames << " frames the held view moved, by up to " << s.heldWorst;
    EXPECT_GT(s.plainOff, s.compared / 4) << "the turn changed too little of the live view to tell";
    EXPECT_TRUE(s.ended) << "the section did not end after the freeze";
}

// The menus' top screen over every movie, or "" with none.
std::string SectionTopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

// The pixels of the panel's colour inside the checkpoint screen's panel, as the menus' stage
// is fitted to the window (by its height, centred), a margin in from its edges; and the count
// the panel would cover.
int CheckpointPanelPixels(int* area = nullptr)
{
    float const scale = static_cast<float>(sampletest::kMesaHeight) / static_cast<float>(sample::kMenuStageHeight);
    float const left = (static_cast<float>(sampletest::kMesaWidth) - scale * static_cast<float>(sample::kMenuStageWidth)) / 2;
    constexpr int kMargin = 8;
    int const x0 = static_cast<int>(left + scale * static_cast<float>(sample::kCheckpointPanel[0])) + kMargin;
    int const x1 = static_cast<int>(left + scale * static_cast<float>(sample::kCheckpointPanel[2])) - kMargin;
    int const y0 = static_cast<int>(scale * static_cast<float>(sample::kCheckpointPanel[1])) + kMargin;
    int const y1 = static_cast<int>(scale * static_cast<float>(sample::kCheckpointPanel[3])) - kMargin;
    if (area)
        *area = (x1 - x0) * (y1 - y0);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kMenuPanelColour) ? 1 : 0;
    return n;
}

struct PanelSeen {
    std::string why;
    std::string topAtStart = "(none)", topAtEnd = "(none)";
    int atStart = -1, atEnd = -1;  // the panel's pixels as the section plays, at its end
    int area = 0;
};

// The second section loads under the checkpoint screen and plays at once: the screen goes
// with the load, and neither the section's first frames nor its end (the freeze after the
// guard's fall) show it.
TEST(SampleSectionStartMesa, TheCheckpointScreenTheSectionLoadedUnderIsNotDrawnAsItPlaysNorAtItsEnd)
{
    PanelSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        if (!sampletest::HasMesaFrame()) {
            s.why = "no frame";
            return;
        }
        if (!PlayOnToTheSecondSection(game, s.why))
            return;
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.topAtStart = SectionTopScreen();
        s.atStart = CheckpointPanelPixels(&s.area);
        ::Gameplay* g = game.Game();
        World* world = g->GetWorld();
        auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard)) : nullptr;
        if (!guard) {
            s.why = "no guard in the section";
            return;
        }
        for (int shot = 0; shot < 20 && !guard->IsDead(); ++shot) {
            guard->DamageHealth(world->GetPlayer(), 25.0f, Character::DAMAGE_BULLET);
            game.Frame();
        }
        ScreenEffects& effects = g->GetScreenEffects();
        for (int i = 0; i < 3 * sample::kSectionSlowMs / SampleGame::kFrameMs && effects.Current() != ScreenEffects::kFreeze; ++i)
            game.Frame();
        if (effects.Current() != ScreenEffects::kFreeze) {
            s.why = "the section did not come to its end's freeze";
            return;
        }
        game.Frame();
        s.topAtEnd = SectionTopScreen();
        s.atEnd = CheckpointPanelPixels();
        sampletest::KeepMesaShot("section_end_no_checkpoint");
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_NE(s.topAtStart, "menu_checkpoint") << "the load's checkpoint screen stayed on the menus";
    EXPECT_NE(s.topAtEnd, "menu_checkpoint");
    // The sample's scene holds nothing of the panel's colour there.
    EXPECT_LT(s.atStart, s.area / 50) << "the checkpoint panel drawn over " << s.atStart << " of " << s.area << " pixels as the section plays";
    EXPECT_LT(s.atEnd, s.area / 50) << "the checkpoint panel drawn over " << s.atEnd << " of " << s.area << " pixels at the section's end";
}

} // namespace
