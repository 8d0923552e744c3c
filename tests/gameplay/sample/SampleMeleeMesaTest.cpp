// On Mesa, the player's strike: the HUD's melee button is drawn only while the post sentry stands
// within his reach in front of him; a tap on it plays the arms' strike, whose hit takes the
// player's melee damage off the sentry, and the button goes again once he steps back out of reach.
// The sentry strikes back a player within its own reach, for its melee damage.
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/FileManager.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Scene/Objects/SceneObject.h"
#include "World/World.h"

#include "vntools/SampleArms.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

// Game time given to each step.
constexpr int kSettleMs = 1500;

// Pixels in the melee button's colour inside its square.
int MeleeButtonPixels()
{
    int count = 0;
    int const h = sample::kHudMeleeHalfSize - 2;
    for (int y = sample::kHudMeleeButton[1] - h; y < sample::kHudMeleeButton[1] + h; y += 2)
        for (int x = sample::kHudMeleeButton[0] - h; x < sample::kHudMeleeButton[0] + h; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudMeleeColour, 12) ? 1 : 0;
        }
    return count;
}

struct Strike {
    std::string missing;
    bool shownAtStart = true;
    int pixelsAtStart = -1;
    bool shownInReach = false;
    int pixelsInReach = -1;
    float healthBefore = 0, healthAfter = 0;
    int meleeClip = -1, clipWhileStriking = -2;
    bool struck = false, stillStriking = true;
    bool shownOutOfReach = true;
    int pixelsOutOfReach = -1;
};

// The player stood `distance` in front of the sentry, facing it.
void StandBefore(Character& player, Character const& sentry, float distance)
{
    vec3 const post = sentry.GetPosition();
    player.SetPosition(vec3(post.X, player.GetPosition().Y, post.Z + distance));
    player.UpdateFloor(false);
    vec3 const d = post - player.GetPosition();
    player.SetRotation({0.0f, std::atan2(-d.X, d.Z), 0.0f});
}

Strike StrikeTheSentry(SampleGame& game)
{
    Strike s;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* sentry = sampletest::NamedCharacter(game, sample::kPostSentryName);
    Hud* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
    HUDControl* button = hud && hud->GetEngine() ? hud->GetEngine()->FindControlByName("MeleeBack") : nullptr;
    auto* arms = dynamic_cast<FPArms*>(player ? player->GetFPArms() : nullptr);
    LevelSceneObject* armsModel = arms ? arms->Get3DObject() : nullptr;
    if (!player || !sentry || !button || !armsModel || !FileManager::s_mgr || !sampletest::HasMesaFrame()) {
        s.missing = !player ? "no player" : !sentry ? "no sentry" : !button ? "no melee button" : !armsModel ? "no arms" : "no frame";
        return s;
    }
    s.meleeClip = armsModel->FindAnim(FileManager::s_mgr->_GetId(
        (std::string(sample::kArmsAnimPrefix) + sample::ArmsClipName(sample::ArmsClip::Melee) + "_lsdb").c_str()));
    auto frames = [&game](int ms) {
        for (int t = 0; t < ms; t += SampleGame::kFrameMs)
            game.Frame();
    };
    // From the start, the sentry is far behind him: no button.
    frames(kSettleMs);
    s.shownAtStart = button->IsActive();
    s.pixelsAtStart = MeleeButtonPixels();

    // Within reach in front of it: the button comes once he sees it, and is still there a frame
    // later before the tap.
    float const inReach = static_cast<float>(sample::kPlayerMeleeReach) * 0.7f;
    for (int t = 0; t < kSettleMs && !(button->IsActive() && MeleeButtonPixels() > 0); t += SampleGame::kFrameMs) {
        StandBefore(*player, *sentry, inReach);
        game.Frame();
    }
    StandBefore(*player, *sentry, inReach);
    game.Frame();
    s.shownInReach = button->IsActive();
    s.pixelsInReach = MeleeButtonPixels();
    s.healthBefore = sentry->GetHealthPoints();

    sampletest::Fingers fingers(game);
    fingers.Tap(sampletest::HudOnScreen(float(sample::kHudMeleeButton[0]), float(sample::kHudMeleeButton[1])));
    for (int t = 0; t < sample::kArmsMeleeClipMs + 500; t += SampleGame::kFrameMs) {
        if (!s.struck && player->CurrentAction() == Character::ACTION_MELEE)
            s.clipWhileStriking = armsModel->GetCurrentAnim();
        s.struck = s.struck || player->CurrentAction() == Character::ACTION_MELEE;
        StandBefore(*player, *sentry, inReach);
        game.Frame();
    }
    s.healthAfter = sentry->GetHealthPoints();
    s.stillStriking = player->CurrentAction() == Character::ACTION_MELEE;

    // Stepped back beyond his reach (still in front of it): the button goes.
    float const outOfReach = static_cast<float>(sample::kPlayerMeleeReach) * 1.5f;
    for (int t = 0; t < kSettleMs; t += SampleGame::kFrameMs) {
        StandBefore(*player, *sentry, outOfReach);
        game.Frame();
    }
    s.shownOutOfReach = button->IsActive();
    s.pixelsOutOfReach = MeleeButtonPixels();
    return s;
}

TEST(SampleMeleeMesa, TheMeleeButtonShowsOnlyWithTheSentryInReachAndItsTapStrikesItForThePlayersDamage)
{
    Strike s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = StrikeTheSentry(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;

    EXPECT_FALSE(s.shownAtStart);
    EXPECT_EQ(s.pixelsAtStart, 0);

    EXPECT_TRUE(s.shownInReach);
    // Most of the square is the button's face (its rim and mark take the rest).
    int const side = sample::kHudMeleeHalfSize - 2;
    EXPECT_GT(s.pixelsInReach, side * side / 2) << "melee button pixels in reach";

    EXPECT_FLOAT_EQ(s.healthBefore, static_cast<float>(sample::kPostSentryHealth));
    EXPECT_TRUE(s.struck);
    EXPECT_GE(s.meleeClip, 0);
    EXPECT_EQ(s.clipWhileStriking, s.meleeClip) << "the arms do not play their strike";
    EXPECT_FLOAT_EQ(s.healthAfter, static_cast<float>(sample::kPostSentryHealth - sample::kPlayerMeleeDamage));
    EXPECT_FALSE(s.stillStriking);

    EXPECT_FALSE(s.shownOutOfReach);
    EXPECT_EQ(s.pixelsOutOfReach, 0);
}

struct Struck {
    std::string missing;
    bool struck = false;
    float healthAtWindUp = 0, healthAfter = 0;
    int stateAfter = -1;
};

// The player stood within the sentry's reach in front of it until it has struck him once.
Struck StruckByTheSentry(SampleGame& game)
{
    Struck s;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* sentry = sampletest::NamedCharacter(game, sample::kPostSentryName);
    if (!player || !sentry) {
        s.missing = !player ? "no player" : "no sentry";
        return s;
    }
    float const near = static_cast<float>(sample::kPostSentryMeleeReach) * 0.6f;
    bool windingUp = false;
    for (int t = 0; t < 4 * kSettleMs && !s.struck; t += SampleGame::kFrameMs) {
        StandBefore(*player, *sentry, near);
        game.Frame();
        int const state = StateIndex(*sentry);
        if (state == sample::kPostSentryStrike && !windingUp) {
            windingUp = true;
            s.healthAtWindUp = player->GetHealthPoints();
        }
        if (windingUp && state == sample::kPostSentryAim) {
            s.struck = true;
            s.healthAfter = player->GetHealthPoints();
        }
    }
    s.stateAfter = StateIndex(*sentry);
    return s;
}

TEST(SampleMeleeMesa, TheSentryStrikesAPlayerWithinItsReachForItsMeleeDamage)
{
    Struck s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = StruckByTheSentry(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_TRUE(s.struck) << "last state " << s.stateAfter;
    EXPECT_FLOAT_EQ(s.healthAtWindUp - s.healthAfter, static_cast<float>(sample::kPostSentryMeleeDamage));
}

} // namespace
