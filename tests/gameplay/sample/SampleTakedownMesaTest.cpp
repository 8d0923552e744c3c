// On Mesa, the takedown from behind in the sample mission: the player stands within reach behind
// room c's guard, the HUD draws its melee button, and a finger's tap on it takes the guard down:
// the level's rig is placed under the guard, the guard has no health left and falls, the player
// moves onto the rig's bone behind it, and the rig, triggered, plays its clip, the player's view
// going with the clip's bone, then goes out of play. The guard dies
// as a killed one does, the player's kill: counted in the mission's kills and melee kills, paid
// as a head shot's, its rifle left on the floor, its body staying where it fell. The same tap in
// front of the guard is a plain strike. Later, the console's cutscene having aimed the arms at the
// console, they stay idle, not hung on it. After it the melee button, shown again in front of
// room a's post sentry, takes the tap: a plain strike. Behind the post sentry at its post the tap
// takes it down; held with its back to the wall, the tap is a plain strike: there is no floor
// behind it for the taker.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Profiles/PlayerProfileLocal.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"
#include "vntools/SampleTakedown.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampletakedown {

namespace sample = vntools::sample;
using vec3 = GameObject::vec3;

// Where the guard is held: on room c's floor, between its patrol points.
constexpr float kGuardX = 2500.0f, kGuardZ = 500.0f;
constexpr float kReach = 110.0f;  // the player's distance from the guard, within his reach
// Behind the post sentry, within the player's reach and in the room its post leaves him.
constexpr float kBehindThePost = 70.0f;
// The post sentry held with its back to the wall: the player still fits behind it, the taker's
// place (kTakedownRigBehind behind it) lies past the wall.
constexpr float kBackToTheWall = sample::kWallThickness + 110.0f;

struct Seen {
    std::string missing;
    bool rigFound = false, rigSpawnedBefore = false;
    int buttonPixels = 0;
    int framesToTakedown = -1;
    bool playerInTakedown = false, guardInTakedown = false, guardTargetsRig = false;
    float guardHealthBefore = 0, guardHealth = 0;
    vec3 rigAt, rigTurn, playerAt;
    bool rigOutAfter = false, guardDead = false, playerBackToStand = false;
    // The death's account, before and after the strike.
    int kills[2] = {}, meleeKills[2] = {}, playerKills[2] = {}, credits[2] = {};
    bool giftBefore = false, giftAfter = false;
    vec3 giftAt, guardAt;
    bool bodyInPlay = false;
    int guardState = -1;
    // Each frame from the takedown on: the rig's clip (its time, or -1 while it plays none), the
    // view's camera and the player.
    struct Step {
        int clipMs = -1;
        vec3 camera, player;
    };
    bool cameraRead = true;
    std::vector<Step> steps;
};

// A spawned object of the metatype, or null.
GameObject* SpawnedOf(World& world, int metatype)
{
    IterationConditionMetatypes condition(&metatype, 1);
    GameObjectManager* objects = world.GetGameObjectManager();
    int count = 0;
    objects->FillList(&condition, -1, nullptr, count, false);
    std::vector<GameObject*> found(static_cast<std::size_t>(count));
    objects->FillList(&condition, count, found.data(), count, false);
    for (GameObject* o : found)
        if (o && !o->IsUnspawned())
            return o;
    return nullptr;
}

// Frames, `hold` before each, until `done` or `frames` have gone.
template <class Hold, class Done>
void HoldFor(sampletest::SampleGame& game, int frames, Hold const& hold, Done const& done)
{
    for (int i = 0; i < frames && !done(); ++i) {
        hold();
        game.Frame();
    }
}

// A finger's tap on the HUD's button at `button`, `hold` keeping the player where he stands (and
// his victim still) while it is down: the button's machine acts when the finger lifts.
template <class Hold>
void TapHolding(sampletest::Fingers& fingers, sampletest::SampleGame& game, std::array<int, 2> const& button, Hold const& hold)
{
    sampletest::ScreenPoint const at = sampletest::HudOnScreen(float(button[0]), float(button[1]));
    std::uint32_t const finger = fingers.Down(at);
    HoldFor(game, 3, hold, [] { return false; });
    fingers.Up(finger, at);
}

Seen Strike(sampletest::SampleGame& game, bool fromBehind)
{
    Seen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Hud* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* guard = objects ? Character::Cast(objects->GetGameObjectByName(sample::kSoldierNames[1])) : nullptr;
    if (!hud || !player || !guard || !sampletest::HasMesaFrame()) {
        s.missing = !hud ? "no HUD" : !player ? "no player" : !guard ? "no guard" : "no frame";
        return s;
    }
    GameObject* rig = world->GetTakedownRig();
    s.rigFound = rig && rig == objects->GetGameObjectByName(sample::kTakedownRigName);
    s.rigSpawnedBefore = rig && !rig->IsUnspawned();
    // The guard faces +z; the player stands on the -z side (its back) or the +z side, facing it.
    float const side = fromBehind ? -1.0f : 1.0f;
    float const guardYaw = 0.0f, playerYaw = fromBehind ? 0.0f : 3.1415927f;
    auto hold = [&] {
        guard->SetPosition({kGuardX, guard->GetPosition().Y, kGuardZ});
        guard->SetRotation({guard->GetRotation().X, guardYaw, guard->GetRotation().Z});
        guard->InitRoom();
        player->SetPosition({kGuardX, player->GetPosition().Y, kGuardZ + side * kReach});
        player->SetRotation({player->GetRotation().X, playerYaw, player->GetRotation().Z});
        player->InitRoom();
    };
    // The mission settled first, as a player would find it.
    for (int i = 0; i < 45; ++i)
        game.Frame();
    hold();
    guard->InitFloor();
    player->InitFloor();
    HUDControl const* melee = hud->GetEngine()->FindControlByName("MeleeBack");
    HoldFor(game, 60, hold, [&] { return melee && melee->IsActive(); });
    hold();
    game.Frame();
    if (!melee || !melee->IsActive()) {
        s.missing = "the melee button is not offered within reach of the guard";
        return s;
    }
    s.buttonPixels = sampletest::HudBoxPixels({sample::kHudMeleeButton[0] - sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[1] - sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[0] + sample::kHudMeleeHalfSize,
                                               sample::kHudMeleeButton[1] + sample::kHudMeleeHalfSize},
                                              sample::kHudMeleeColour, 14);
    s.guardHealthBefore = guard->GetHealthPoints();
    PlayerProfileLocal* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfileLocal() : nullptr;
    auto account = [&](int at) {
        s.kills[at] = world->GetLevelStats().kills;
        s.meleeKills[at] = world->GetLevelStats().meleeKills;
        s.playerKills[at] = player->GetKills();
        s.credits[at] = profile ? profile->GetTotalCredits() : -1;
    };
    account(0);
    s.giftBefore = SpawnedOf(*world, sample::kGiftMetatype) != nullptr;
    sampletest::Fingers fingers(game);
    // The guard held still till the finger lifts, as if it stood at its post.
    TapHolding(fingers, game, sample::kHudMeleeButton, hold);
    for (int i = 0; i < 20 && s.framesToTakedown < 0; ++i) {
        if (!player->IsPerformingAction())
            hold();
        game.Frame();
        if (player->IsInTakedown())
            s.framesToTakedown = i;
    }
    s.playerInTakedown = player->IsInTakedown();
    s.guardInTakedown = guard->IsInTakedown();
    s.guardTargetsRig = rig && guard->GetTarget() == rig;
    if (rig) {
        s.rigAt = rig->GetPosition();
        s.rigTurn = rig->GetRotation();
    }
    // The warp's time, the rig's clip, then the strike's end.
    constexpr int kFrameMs = sampletest::SampleGame::kFrameMs;
    for (int i = 0; i < (sample::kTakedownWarpMs + sample::kTakedownRigMs + 700) / kFrameMs; ++i) {
        game.Frame();
        Seen::Step step;
        if (rig && !rig->IsUnspawned() && rig->IsPlayingAnim() && rig->Get3DObject())
            step.clipMs = rig->Get3DObject()->GetAnimTime();
        s.cameraRead = world->GetScene().GetActiveCameraPosition(step.camera) && s.cameraRead;
        step.player = player->GetPosition();
        s.steps.push_back(step);
        // On the bone as the warp has put him, before the rig's clip moves it.
        if (step.clipMs < 0 && s.steps.size() * kFrameMs <= sample::kTakedownWarpMs + 4 * kFrameMs)
            s.playerAt = step.player;
    }
    s.guardHealth = guard->GetHealthPoints();
    s.rigOutAfter = rig && rig->IsUnspawned();
    s.guardDead = guard->IsDead();
    s.playerBackToStand = !player->IsPerformingAction();
    account(1);
    if (GameObject const* gift = SpawnedOf(*world, sample::kGiftMetatype)) {
        s.giftAfter = true;
        s.giftAt = gift->GetPosition();
    }
    // Seconds on, the body still lies there, at rest in its last state.
    fingers.Frames(3000 / kFrameMs);
    s.guardAt = guard->GetPosition();
    s.bodyInPlay = !guard->IsUnspawned();
    s.guardState = sampletest::StateIndex(*guard);
    return s;
}

// Over the rig's clip the view and the player go with the rig's bone (where the written clip
// puts it at the rig's time on each frame): once the arms hang on it, a frame or two into the
// clip, the view stands the same way off the bone on every frame while the bone goes
// kTakedownRigLean toward the guard; the clip over, he stays where it left him.
void ExpectTheViewFollowsTheBone(Seen const& s)
{
    auto const bone = [&s](int ms) {
        std::array<float, 3> const local = sample::TakedownRigBone(ms);
        // The rig stands under the guard turned like it: yaw 0, its frame the level's.
        return vec3(s.rigAt.X + local[0], s.rigAt.Y + local[1], s.rigAt.Z + local[2]);
    };
    // The frames of the clip playing (its last, held at its end, lets the arms go).
    std::vector<Seen::Step> clip;
    std::size_t after = 0;
    for (std::size_t i = 0; i < s.steps.size(); ++i)
        if (s.steps[i].clipMs >= 0 && s.steps[i].clipMs < sample::kTakedownRigMs - 1) {
            clip.push_back(s.steps[i]);
            after = i + 1;
        }
    ASSERT_GE(clip.size(), static_cast<std::size_t>(sample::kTakedownRigMs / sampletest::SampleGame::kFrameMs - 3))
        << "the rig did not play its clip";
    // The clip plays once, from its start to its end.
    EXPECT_LE(clip.front().clipMs, 2 * sampletest::SampleGame::kFrameMs);
    EXPECT_GE(clip.back().clipMs, sample::kTakedownRigMs - 3 * sampletest::SampleGame::kFrameMs);
    for (std::size_t i = 1; i < clip.size(); ++i)
        EXPECT_GT(clip[i].clipMs, clip[i - 1].clipMs) << "the clip started again";
    constexpr std::size_t kHung = 3;  // frames into the clip when the arms hang on the bone
    ASSERT_GT(clip.size(), kHung + 10);
    vec3 const off = clip[kHung].camera - bone(clip[kHung].clipMs);
    for (std::size_t i = kHung; i < clip.size(); ++i) {
        SCOPED_TRACE(clip[i].clipMs);
        vec3 const at = bone(clip[i].clipMs);
        EXPECT_NEAR(clip[i].camera.X - at.X, off.X, 0.5f);
        EXPECT_NEAR(clip[i].camera.Z - at.Z, off.Z, 0.5f);
        EXPECT_NEAR(clip[i].player.Z - clip[i].camera.Z, clip[kHung].player.Z - clip[kHung].camera.Z, 0.5f);
    }
    float const went = bone(clip.back().clipMs).Z - bone(clip[kHung].clipMs).Z;
    EXPECT_GT(went, 0.7f * sample::kTakedownRigLean);
    EXPECT_NEAR(clip.back().camera.Z - clip[kHung].camera.Z, went, 0.5f) << "the view went with the bone";
    // Where the clip left him, he stays.
    ASSERT_LT(after, s.steps.size());
    EXPECT_NEAR(s.steps.back().player.Z, clip.back().player.Z, 3.0f);
    EXPECT_NEAR(s.steps.back().player.X, clip.back().player.X, 3.0f);
}

TEST(SampleTakedownMesa, ATapOnTheMeleeButtonBehindTheGuardTakesItDownOnTheLevelsRig)
{
    EXPECT_STREQ(World::kTakedownRigName, sample::kTakedownRigName);
    struct Case {
        char const* what;
        bool fromBehind;
    };
    for (Case const c : {Case{"from behind", true}, Case{"from the front", false}}) {
        SCOPED_TRACE(c.what);
        Seen s;
        sampletest::MesaRun const run =
            sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = Strike(game, c.fromBehind); });
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_TRUE(s.missing.empty()) << s.missing;
        EXPECT_TRUE(s.rigFound) << "the world holds the level's rig";
        EXPECT_TRUE(s.rigSpawnedBefore);
        int const side = 2 * sample::kHudMeleeHalfSize * 600 / 640;
        EXPECT_GT(s.buttonPixels, side * side / 3) << "the melee button is drawn";
        EXPECT_EQ(s.guardHealthBefore, static_cast<float>(sample::kCharacterHealth));
        if (!c.fromBehind) {
            // A plain strike: no takedown, the guard hurt by the player's blow only.
            EXPECT_LT(s.framesToTakedown, 0);
            EXPECT_FALSE(s.guardInTakedown);
            EXPECT_FALSE(s.rigOutAfter) << "the rig is left alone";
            EXPECT_NEAR(s.guardHealth, s.guardHealthBefore - static_cast<float>(sample::kPlayerMeleeDamage), 0.01f);
            EXPECT_EQ(s.kills[1], s.kills[0]);
            EXPECT_EQ(s.meleeKills[1], s.meleeKills[0]);
            EXPECT_EQ(s.credits[1], s.credits[0]);
            EXPECT_FALSE(s.giftAfter);
            continue;
        }
        EXPECT_GE(s.framesToTakedown, 0) << "the strike behind the guard is a takedown";
        EXPECT_LE(s.framesToTakedown, 6);
        EXPECT_TRUE(s.playerInTakedown);
        EXPECT_TRUE(s.guardInTakedown);
        EXPECT_TRUE(s.guardTargetsRig);
        // The rig under the guard, turned like it; the player on its bone, behind the guard.
        EXPECT_NEAR(s.rigAt.X, kGuardX, 1.0f);
        EXPECT_NEAR(s.rigAt.Z, kGuardZ, 1.0f);
        EXPECT_NEAR(s.rigTurn.Y, 0.0f, 0.01f);
        EXPECT_NEAR(s.playerAt.X, kGuardX, 2.0f);
        EXPECT_NEAR(s.playerAt.Z, kGuardZ - sample::kTakedownRigBehind, 2.0f);
        EXPECT_LE(s.guardHealth, 0.0f);
        EXPECT_TRUE(s.guardDead);
        EXPECT_TRUE(s.rigOutAfter) << "the triggered rig goes out of play";
        EXPECT_TRUE(s.playerBackToStand);
        ASSERT_TRUE(s.cameraRead);
        ExpectTheViewFollowsTheBone(s);
        // The player's kill, as any other: counted, paid as a head shot, the rifle left.
        EXPECT_EQ(s.kills[1], s.kills[0] + 1) << "the mission counts the kill";
        EXPECT_EQ(s.meleeKills[1], s.meleeKills[0] + 1) << "a melee kill";
        EXPECT_EQ(s.playerKills[1], s.playerKills[0] + 1) << "credited to the player";
        ASSERT_GE(s.credits[0], 0) << "no player profile";
        EXPECT_EQ(s.credits[1], s.credits[0] + 10) << "paid as a head shot's kill";
        EXPECT_FALSE(s.giftBefore);
        EXPECT_TRUE(s.giftAfter) << "the guard left no rifle";
        EXPECT_NEAR(s.giftAt.X, kGuardX, 60.0f);
        EXPECT_NEAR(s.giftAt.Z, kGuardZ, 60.0f);
        EXPECT_TRUE(s.bodyInPlay) << "the body left play";
        EXPECT_EQ(s.guardState, sample::kSoldierDead) << "the body lies at rest";
        EXPECT_NEAR(s.guardAt.X, kGuardX, 20.0f);
        EXPECT_NEAR(s.guardAt.Z, kGuardZ, 20.0f);
    }
}

// The arms' machine's first state: idle, playing their own clip.
constexpr int kArmsIdle = 0;

struct Later {
    std::string missing;
    bool tookDown = false, cutsceneRan = false, cutsceneOver = false, armsOnConsole = false, consolePlays = false;
    bool idleAtEnd = false;
};

// The takedown, then the console's cutscene left unanswered: the arms' target is the console
// then, resting on its own pose, a clip.
Later AfterTheConsole(sampletest::SampleGame& game)
{
    Later l;
    Seen const s = Strike(game, true);
    l.tookDown = s.missing.empty() && s.guardDead && s.playerBackToStand;
    if (!l.tookDown) {
        l.missing = s.missing.empty() ? "no takedown" : s.missing;
        return l;
    }
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    World* world = game.Game()->GetWorld();
    GameObject* console = world->GetGameObjectManager()->GetGameObjectByName(sample::kConsoleName);
    GameObject* arms = m.player ? m.player->GetFPArms() : nullptr;
    if (!m.hud || !m.player || !console || !arms) {
        l.missing = "no HUD, player, console or arms";
        return l;
    }
    sampletest::Fingers fingers(game);
    auto const atConsole = [&] {
        m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                               float(sample::kConsoleZonePosition[1])});
        m.player->SetRotation({0.0f, 0.0f, 0.0f});
        m.player->InitRoom();
        m.player->InitFloor();
    };
    HoldFor(game, 60, atConsole, [&] { return m.hud->IsClickableIconActive(); });
    // The use button's tap, the player held where he stands while it lasts.
    HoldFor(game, 4, atConsole, [] { return false; });
    TapHolding(fingers, game, sample::kHudUseButton, atConsole);
    for (int i = 0; i < 30 && !world->IsQteActive(); ++i)
        game.Frame();
    l.cutsceneRan = world->IsQteActive();
    for (int i = 0; i < 300 && (world->GetCutsceneId() != 0 || m.hud->IsInCutscene()); ++i)
        game.Frame();
    l.cutsceneOver = world->GetCutsceneId() == 0 && !m.hud->IsInCutscene();
    // Back at his start, out of the console's zone (where the arms would reach for it again).
    m.player->SetPosition({float(sample::kPlayerStart[0]), m.player->GetPosition().Y, float(sample::kPlayerStart[2])});
    m.player->InitRoom();
    m.player->InitFloor();
    fingers.Frames(20);
    l.armsOnConsole = arms->GetTarget() == console;
    l.consolePlays = console->IsPlayingAnim();
    // Two seconds on, the arms are idle, ready for his next strike (hung on the console, which
    // rests on its pose for good, they would never be).
    fingers.Frames(2000 / sampletest::SampleGame::kFrameMs);
    l.idleAtEnd = sampletest::StateIndex(*arms) == kArmsIdle;
    return l;
}

// The takedown is over with its strike: the arms, later aimed at another object playing a clip,
// do not hang on that object's bone as they did on the rig's.
TEST(SampleTakedownMesa, AfterTheTakedownTheArmsDoNotHangOnTheConsoleItsCutsceneLeftThemAimedAt)
{
    Later l;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { l = AfterTheConsole(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(l.missing.empty()) << l.missing;
    ASSERT_TRUE(l.cutsceneRan) << "the console's cutscene did not start";
    ASSERT_TRUE(l.cutsceneOver);
    // What makes the case: the arms left aimed at an object playing a clip.
    ASSERT_TRUE(l.armsOnConsole);
    ASSERT_TRUE(l.consolePlays);
    EXPECT_TRUE(l.idleAtEnd) << "the arms hang on the console";
}

// A tap on the melee button in front of room a's post sentry, with or without a takedown of room
// c's guard first: whether the button was offered, the sentry his melee target, a strike started
// and the sentry's health before and after it.
struct PostStrike {
    std::string missing;
    bool offered = false, sentryTargeted = false, struck = false;
    float healthBefore = 0, healthAfter = 0;
    bool tookDown = false, rigStayed = true, sentryDead = false;
};

// The player stands `side` of the sentry: in front of it (+z), or behind it (-z, between it and
// the wall at its back), facing it; the sentry is held at `postZ` (its post's by default).
enum class PostSide { Front, Behind };

PostStrike StrikeThePostSentry(sampletest::SampleGame& game, bool takedownFirst, PostSide side = PostSide::Front,
                               float postZ = float(sample::kPostSentryPosition[1]))
{
    PostStrike p;
    if (takedownFirst) {
        Seen const s = Strike(game, true);
        if (!s.missing.empty() || !s.guardDead || !s.playerBackToStand) {
            p.missing = s.missing.empty() ? "no takedown" : s.missing;
            return p;
        }
    } else {
        for (int i = 0; i < 45; ++i)
            game.Frame();
    }
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    World* world = game.Game()->GetWorld();
    Character* sentry = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kPostSentryName));
    if (!m.hud || !m.player || !sentry) {
        p.missing = "no HUD, player or post sentry";
        return p;
    }
    // The sentry faces +z at its post; the player stands in front of it within his reach, or
    // behind it as far from it as the wall lets him, facing it.
    bool const behind = side == PostSide::Behind;
    float const away = behind ? -kBehindThePost : kReach;
    auto const hold = [&] {
        sentry->SetPosition({float(sample::kPostSentryPosition[0]), sentry->GetPosition().Y, postZ});
        sentry->SetRotation({sentry->GetRotation().X, 0.0f, sentry->GetRotation().Z});
        sentry->InitRoom();
        m.player->SetPosition({float(sample::kPostSentryPosition[0]), m.player->GetPosition().Y, postZ + away});
        m.player->SetRotation({m.player->GetRotation().X, behind ? 0.0f : 3.1415927f, m.player->GetRotation().Z});
        m.player->InitRoom();
    };
    hold();
    sentry->InitFloor();
    m.player->InitFloor();
    HUDControl const* melee = m.hud->GetEngine()->FindControlByName("MeleeBack");
    HoldFor(game, 60, hold, [&] { return melee && melee->IsActive() && m.player->GetMeleeTarget() == sentry; });
    // Shown a few frames before the finger comes, as a player sees it first.
    HoldFor(game, 5, hold, [] { return false; });
    p.offered = melee && melee->IsActive();
    p.sentryTargeted = m.player->GetMeleeTarget() == sentry;
    p.healthBefore = sentry->GetHealthPoints();
    sampletest::Fingers fingers(game);
    // The rig where the level put it: a takedown places it under the victim.
    vec3 const rigAt = world->GetTakedownRig() ? world->GetTakedownRig()->GetPosition() : vec3();
    TapHolding(fingers, game, sample::kHudMeleeButton, hold);
    for (int i = 0; i < 1500 / sampletest::SampleGame::kFrameMs; ++i) {
        // A takedown moves them both: let go from then on.
        if (!p.tookDown)
            hold();
        game.Frame();
        p.struck = p.struck || m.player->CurrentAction() == Character::ACTION_MELEE;
        p.tookDown = p.tookDown || m.player->IsInTakedown() || sentry->IsInTakedown();
        GameObject const* rig = world->GetTakedownRig();
        p.rigStayed = p.rigStayed && (!rig || rig->GetPosition().getDistanceFrom(rigAt) < 1.0f);
    }
    p.healthAfter = sentry->GetHealthPoints();
    p.sentryDead = sentry->IsDead();
    return p;
}

// After the takedown the player strikes as before: a tap in front of the post sentry starts a
// plain strike and takes the player's blow off its health, as the same tap does with no takedown
// before it.
TEST(SampleTakedownMesa, AfterTheTakedownATapInFrontOfThePostSentryStrikesIt)
{
    for (bool const takedownFirst : {false, true}) {
        SCOPED_TRACE(takedownFirst ? "after a takedown" : "with no takedown before");
        PostStrike p;
        sampletest::MesaRun const run =
            sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { p = StrikeThePostSentry(game, takedownFirst); });
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_TRUE(p.missing.empty()) << p.missing;
        EXPECT_TRUE(p.offered) << "the melee button is not offered in front of the post sentry";
        EXPECT_TRUE(p.sentryTargeted) << "the post sentry is not the melee target";
        EXPECT_EQ(p.healthBefore, static_cast<float>(sample::kPostSentryHealth));
        EXPECT_TRUE(p.struck) << "the tap started no strike";
        EXPECT_NEAR(p.healthAfter, p.healthBefore - static_cast<float>(sample::kPlayerMeleeDamage), 0.01f);
    }
}

// Held with its back to the wall, the post sentry has no floor behind it where a taker would
// stand (it lies past the wall), so a tap behind it within reach is a plain strike, and the rig
// stays where it was.
TEST(SampleTakedownMesa, BehindThePostSentryHeldWithItsBackToTheWallATapIsAPlainStrikeTheWallLeavingNoFloorForTheTakedown)
{
    static_assert(kBackToTheWall - sample::kTakedownRigBehind < sample::kWallThickness,
                  "the post sentry's back is nearer the wall than a taker stands behind his victim");
    static_assert(kBackToTheWall - kBehindThePost > sample::kWallThickness + 30.0f, "the player fits behind it");
    PostStrike p;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) { p = StrikeThePostSentry(game, false, PostSide::Behind, kBackToTheWall); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(p.missing.empty()) << p.missing;
    EXPECT_TRUE(p.offered) << "the melee button is not offered behind the post sentry";
    EXPECT_TRUE(p.sentryTargeted) << "the post sentry is not the melee target";
    EXPECT_TRUE(p.struck) << "the tap started no strike";
    EXPECT_FALSE(p.tookDown) << "a takedown with no floor behind the sentry";
    EXPECT_TRUE(p.rigStayed) << "the rig was placed for a takedown";
    EXPECT_NEAR(p.healthAfter, p.healthBefore - static_cast<float>(sample::kPlayerMeleeDamage), 0.01f);
}

// At its post the sentry has floor behind it for the taker: the same tap behind it within reach
// takes it down, whatever its health, the rig placed under it.
TEST(SampleTakedownMesa, BehindThePostSentryAtItsPostATapTakesItDown)
{
    PostStrike p;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) { p = StrikeThePostSentry(game, false, PostSide::Behind); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(p.missing.empty()) << p.missing;
    EXPECT_TRUE(p.offered) << "the melee button is not offered behind the post sentry";
    EXPECT_TRUE(p.sentryTargeted) << "the post sentry is not the melee target";
    EXPECT_EQ(p.healthBefore, static_cast<float>(sample::kPostSentryHealth));
    EXPECT_TRUE(p.tookDown) << "no takedown behind the post sentry at its post";
    EXPECT_FALSE(p.rigStayed) << "the rig was not placed under the sentry";
    EXPECT_LE(p.healthAfter, 0.0f);
    EXPECT_TRUE(p.sentryDead);
}

} // namespace sampletakedown
