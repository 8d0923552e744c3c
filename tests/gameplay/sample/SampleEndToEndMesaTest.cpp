// The whole game as a player meets it, on Mesa: the real program started on the sample data,
// every step taken by fingers through the framework's touch events. The main menu's taps lead
// to the mission, the loading screen's Start plays it, the movement stick walks the player into
// the room of the objective's guard (out of sight from the start), the camera stick turns the
// view to it and the fire button shoots until the guard is dead; the
// objective completes and the chapter's second section loads under its checkpoint screen, where
// the player, back at the start with his rifle as he left it, turns to its guard and shoots it;
// its fall slows the world, the debriefing shows and its Continue goes back to the menus. Frames
// read back at those steps show the HUD's health bar of the guard (whole, then gone), the guard
// growing as the player nears it, and the debriefing screen; the sound engine's capture sink
// hears the level's music and the rifle's shots over it.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::Pixel;
using sampletest::PixelText;
using sampletest::SampleGame;
using sampletest::ScreenPoint;
using Colour = std::array<std::uint8_t, 3>;

constexpr unsigned kGenerousMs = 20000;
// Frames of the capture measured at a time.
constexpr std::size_t kWindow = 512;
// Bounds of the steps, in game frames (33 ms each).
constexpr int kWalkFrames = 300;
constexpr int kFirePresses = 30;

Pixel EndToEndPixel(ScreenPoint p)
{
    return sampletest::MesaPixel(p.x, p.y);
}

// Pixels of colour c in the frame read back last, every second row and column.
int CountColour(Colour c)
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; y += 2)
        for (int x = 0; x < sampletest::kMesaWidth; x += 2)
            n += NearColour(sampletest::MesaPixel(x, y), c, 6) ? 1 : 0;
    return n;
}

// The health bar's pixels along its middle row.
int HealthBarLength()
{
    int const row = sampletest::HudOnScreen(0, static_cast<float>(sample::kHudHealthBar[1])).y;
    int n = 0;
    for (int x = 0; x < sampletest::kMesaWidth; ++x)
        n += NearColour(sampletest::MesaPixel(x, row), sample::kHudHealthColour) ? 1 : 0;
    return n;
}

// White label pixels within a stage rectangle of a movie.
int LabelPixels(int x0, int y0, int x1, int y1)
{
    ScreenPoint const a = sampletest::StageOnScreen(static_cast<float>(x0), static_cast<float>(y0));
    ScreenPoint const b = sampletest::StageOnScreen(static_cast<float>(x1), static_cast<float>(y1));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            n += NearColour(EndToEndPixel({x, y}), {255, 255, 255}, 40) ? 1 : 0;
    return n;
}

std::string TopScreen(int movie)
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(movie) : nullptr;
    return top ? top->getName().c_str() : "";
}

// What the test saw, kept for the checks after the program is gone.
struct Seen {
    std::string why;
    int fallSeenMs = 0;  // from the objective's completion to the next section's loading
    // The second section: its checkpoint screen while it loaded, no debriefing before it; the
    // player at the start with the rounds he left with; its guard in view, turned to, shot.
    bool sectionScreen = false, debriefedEarly = false, sectionPlays = false;
    lumora::core::vector3df sectionStart;
    int sectionRounds = -1, sectionGuardSeen = 0, sectionPresses = 0;
    float sectionOffAxis = 1;
    bool sectionGuardDead = false;
    float slowest = 1;    // the world's speed factor, least while the guard fell
    int sectionEndMs = 0;  // from its death to the debriefing
    std::vector<std::string> menus;  // the main movie's top screen before and after each tap
    bool playing = false;
    // Before the walk: the guard's bar, the guard's pixels.
    int barBefore = 0, guardBefore = 0;
    float healthBefore = 0;
    // The walk: where the player started and stopped, how far the guard was left.
    lumora::core::vector3df start, stop;
    float distanceLeft = 0;
    // The look: the view's yaw before, after the right thumb pushed the camera stick right, and
    // once it brought the view back.
    float yawBefore = 0, yawTurned = 0, yawBack = 0;
    bool guardHidden = false;  // a wall between the player's start and the guard
    float offAxis = 1;         // the guard's angle off the view's axis once turned to
    int guardNear = 0;         // the soldiers' pixels once the player faces the guard
    bool guardSeesPlayer = false;
    // The fight: rounds before and after, presses of the fire button, the guard's health.
    int roundsBefore = -1, roundsAfter = -1, presses = 0;
    // Fire sounds the player's rifle played during the presses (the guard fires its own).
    int playerFireSounds = -1;
    bool guardDead = false;
    // The player's credits in his profile before the fight and once the guard is dead: an
    // enemy's kill pays.
    int creditsBefore = -1, creditsAfter = -1;
    int barAfter = -1;
    int objective = Objective::kRunning;
    // The capture: the music's level and its frame-to-frame change.
    double musicLevel = -1, musicChange = -1;
    // The loudest frame-to-frame change of the capture while the fire button was pressed.
    double shotChange = -1;
    // The debriefing: its screen over the level, its back and button, its title's label.
    std::string endScreen;
    Pixel debriefingBack{}, continueButton{};
    int titleLabel = 0;
    int timeLine = 0;
    // Back in the menus.
    bool backInMenus = false;
    std::string creditsTop, afterCredits, menuTop;
    Pixel campaignButton{};
};

void PlayTheMenus(SampleGame& game, sampletest::Fingers& fingers, Seen& seen)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    if (!game.RunUntil(SampleGame::kMenu, 6)) {
        seen.why = "no menu state";
        return;
    }
    fingers.Frames(6);
    seen.menus.push_back(TopScreen(MenuManager::kCurrentMovie));
    fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_Logo"), "btn_start"));
    seen.menus.push_back(TopScreen(MenuManager::kCurrentMovie));
    fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_StartMenu"), "btn_campaign"));
    seen.menus.push_back(TopScreen(MenuManager::kCurrentMovie));
    fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_MissionSelect"), "btn_mission1"));
    if (!game.RunUntil(SampleGame::kLoading, 10)) {
        seen.why = "the mission's button did not start its loading";
        return;
    }
    auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(SampleGame::kLoading));
    for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
        game.Frame();
    fingers.Frames(6);
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    fingers.Tap(*sample::FindButton(*sample::FindScreen(inGame, "menu_LOADING"), "btn_start"));
    seen.playing = game.RunUntil(SampleGame::kPlay, 30);
    if (!seen.playing)
        seen.why = "the loading screen's Start did not play the level";
    // The mission-start intro holds the controls for its time: the player waits it out.
    ::Gameplay* gameplay = game.Game();
    for (int i = 0; seen.playing && i < 120 && (gameplay->m_introActive || gameplay->IsShowingIntroScreen()); ++i)
        game.Frame();
}

void Play(SampleGame& game, audex::CaptureSink& sink, Seen& seen)
{
    sampletest::Fingers fingers(game);
    PlayTheMenus(game, fingers, seen);
    if (!seen.playing)
        return;
    // The world hides its first frames while it settles.
    fingers.Frames(12);
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay->GetWorld();
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget))
                        : nullptr;
    ObjectiveEngine* objectives = gameplay->GetObjectiveEngine();
    Objective* objective = objectives ? objectives->GetObjective(0) : nullptr;
    if (!player || !guard || !objective || !sampletest::HasMesaFrame()) {
        seen.why = !player ? "no player" : !guard ? "no guard" : !objective ? "no objective" : "no frame";
        return;
    }
    auto rounds = [&player] {
        auto const* w = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
        return w ? w->GetAmmo() : -1;
    };
    seen.barBefore = HealthBarLength();
    seen.guardBefore = CountColour(sample::kSoldierColour);
    // From the start the guard is out of sight: a ray from the player's eyes to its chest meets
    // a wall first.
    lumora::core::vector3df const eye = player->GetPosition() + lumora::core::vector3df(0.0f, 150.0f, 0.0f);
    lumora::core::vector3df const chest = guard->GetPosition() + lumora::core::vector3df(0.0f, 150.0f, 0.0f);
    PhysicalMap::CollisionResult const wall = world->CollideRay(player, eye, chest - eye, nullptr, nullptr, true);
    seen.guardHidden = wall.m_distance > 0.0f && wall.m_distance < eye.getDistanceFrom(chest) - 30.0f;
    seen.healthBefore = guard->GetHealthPoints();
    seen.start = player->GetPosition();

    // The music so far, settled: its level over the last windows of the capture, taken before
    // the walk brings the player into the guard's sight (its shots would ring in the windows).
    sink.WaitForFrames(sink.FrameCount() + static_cast<int64_t>(4 * kWindow), kGenerousMs);
    std::vector<int16_t> const music = sink.Samples();
    if (music.size() / 2 >= 2 * kWindow) {
        std::size_t const at = music.size() / 2 - 2 * kWindow;
        seen.musicLevel = sampletest::CaptureRms(music, at, kWindow, false);
        seen.musicChange = sampletest::CaptureRms(music, at, kWindow, true);
    }

    // The right thumb on the camera stick: pushed right for a few frames the view turns; pushed
    // gently left it turns back, let go once it is where it was.
    auto hud = [](std::array<int, 2> p, int dx, int dy) {
        return sampletest::HudOnScreen(static_cast<float>(p[0] + dx), static_cast<float>(p[1] + dy));
    };
    seen.yawBefore = player->GetRotation().Y;
    std::uint32_t look = fingers.Down(hud(sample::kHudCameraStick, 0, 0));
    fingers.Frames(1);
    fingers.Move(look, hud(sample::kHudCameraStick, sample::kHudStickReach, 0));
    fingers.Frames(8);
    fingers.Up(look, hud(sample::kHudCameraStick, sample::kHudStickReach, 0));
    fingers.Frames(2);
    seen.yawTurned = player->GetRotation().Y;
    float const turned = seen.yawTurned - seen.yawBefore;
    look = fingers.Down(hud(sample::kHudCameraStick, 0, 0));
    fingers.Frames(1);
    fingers.Move(look, hud(sample::kHudCameraStick, -sample::kHudStickReach / 5, 0));
    for (int i = 0; i < kWalkFrames && (player->GetRotation().Y - seen.yawBefore) * turned > 0.0f; ++i)
        fingers.Frames(1);
    fingers.Up(look, hud(sample::kHudCameraStick, -sample::kHudStickReach / 5, 0));
    fingers.Frames(2);
    seen.yawBack = player->GetRotation().Y;

    // The left thumb on the movement stick's centre, pushed all the way up, held until the player
    // is in the second room, beside the guard's patrol.
    ScreenPoint const stick = hud(sample::kHudMoveStick, 0, 0);
    ScreenPoint const pushed = hud(sample::kHudMoveStick, 0, -sample::kHudStickReach - 20);
    std::uint32_t const thumb = fingers.Down(stick);
    fingers.Frames(1);
    fingers.Move(thumb, pushed);
    float const inRoomB = static_cast<float>(sample::kGuardPatrol[0][0]);
    for (int i = 0; i < kWalkFrames && player->GetPosition().X < inRoomB; ++i)
        fingers.Frames(1);
    fingers.Up(thumb, pushed);
    fingers.Frames(2);
    seen.stop = player->GetPosition();
    seen.distanceLeft = guard->GetPosition().getDistanceFrom(player->GetPosition());

    // The right thumb turns the view to the guard: gently, the way that brings it nearer to
    // straight ahead, until it is.
    auto offAxis = [&] {
        lumora::core::vector3df const d = player->GetDirection();
        lumora::core::vector3df const g = guard->GetPosition() - player->GetPosition();
        return std::atan2(d.X * g.Z - d.Z * g.X, d.X * g.X + d.Z * g.Z);
    };
    float const before = offAxis();
    int const push = sample::kHudStickReach / 4;
    look = fingers.Down(hud(sample::kHudCameraStick, 0, 0));
    fingers.Frames(1);
    fingers.Move(look, hud(sample::kHudCameraStick, push, 0));
    fingers.Frames(2);
    int const toward = std::fabs(offAxis()) < std::fabs(before) ? push : -push;
    fingers.Move(look, hud(sample::kHudCameraStick, toward, 0));
    for (int i = 0; i < kWalkFrames && std::fabs(offAxis()) > 0.05f; ++i) {
        fingers.Frames(1);
        seen.guardSeesPlayer = seen.guardSeesPlayer || guard->GetClosestVisibleEnemy(guard->GetAttackRange(), false) == player;
    }
    fingers.Up(look, hud(sample::kHudCameraStick, toward, 0));
    fingers.Frames(2);
    seen.offAxis = offAxis();
    seen.guardNear = CountColour(sample::kSoldierColour);


    // The right thumb on the fire button, pressed again and again until the guard falls.
    seen.roundsBefore = rounds();
    auto credits = [] {
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        return profile ? profile->GetTotalCredits() : -1;
    };
    seen.creditsBefore = credits();
    int const fireSoundsBefore = player->GetFireSounds().Count();
    ScreenPoint const fire = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                     static_cast<float>(sample::kHudFireButton[1]));
    std::size_t const firing = sink.Samples().size() / 2;
    for (; seen.presses < kFirePresses && !guard->IsDead(); ++seen.presses) {
        std::uint32_t const finger = fingers.Down(fire);
        for (int i = 0; i < 10 && !guard->IsDead(); ++i) {
            fingers.Frames(1);
            // The guard, shot at, has the player as its closest visible enemy within its range.
            seen.guardSeesPlayer = seen.guardSeesPlayer || guard->GetClosestVisibleEnemy(guard->GetAttackRange(), false) == player;
        }
        fingers.Up(finger, fire);
        fingers.Frames(2);
    }
    seen.roundsAfter = rounds();
    seen.playerFireSounds = player->GetFireSounds().Count() - fireSoundsBefore;
    sink.WaitForFrames(sink.FrameCount() + static_cast<int64_t>(4 * kWindow), kGenerousMs);
    std::vector<int16_t> const fight = sink.Samples();
    for (std::size_t at = firing; at + kWindow <= fight.size() / 2; at += kWindow / 2)
        seen.shotChange = std::max(seen.shotChange, sampletest::CaptureRms(fight, at, kWindow, true));
    seen.guardDead = guard->IsDead();
    seen.creditsAfter = credits();
    fingers.Frames(2);
    seen.barAfter = HealthBarLength();

    // The guard's death completes the objective; the level's end shows the debriefing.
    for (int i = 0; i < 10 && objective->GetState() == Objective::kRunning; ++i)
        fingers.Frames(1);
    seen.objective = objective->GetState();
    int const fallen = game.now;
    // The mission's end: the chapter's second section loads at once, under its checkpoint
    // screen, and plays without a start to take.
    auto watchScreens = [&] {
        std::string const top = TopScreen(MenuManager::kAllMovies);
        seen.sectionScreen = seen.sectionScreen || top == "menu_checkpoint";
        seen.debriefedEarly = seen.debriefedEarly || top == "menu_DEBRIEFING";
    };
    for (int i = 0; i < sample::kMissionEndDelayMs / SampleGame::kFrameMs + 20 && game.In(SampleGame::kPlay); ++i) {
        fingers.Frames(1);
        watchScreens();
    }
    seen.fallSeenMs = game.now - fallen;
    for (int i = 0; i < 300 && !game.In(SampleGame::kPlay); ++i) {
        fingers.Frames(1);
        watchScreens();
    }
    sample::SampleData const data = sample::MakeSampleData();
    seen.sectionPlays = game.In(SampleGame::kPlay) && gameplay->m_worldToLoad == data.Id(sample::kSectionDescriptorName);
    if (!seen.sectionPlays) {
        seen.why = "the second section did not play";
        return;
    }
    for (int i = 0; i < 120 && (gameplay->m_introActive || gameplay->IsShowingIntroScreen()); ++i)
        fingers.Frames(1);
    fingers.Frames(12);
    world = gameplay->GetWorld();
    player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    Character* second = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard)) : nullptr;
    if (!player || !second) {
        seen.why = !player ? "no player in the second section" : "no guard in the second section";
        return;
    }
    seen.sectionStart = player->GetPosition();
    seen.sectionRounds = rounds();
    seen.sectionGuardSeen = CountColour(sample::kSoldierColour);
    // The right thumb turns the view to it, then the fire button shoots until it falls.
    auto offSecond = [&] {
        lumora::core::vector3df const d = player->GetDirection();
        lumora::core::vector3df const g = second->GetPosition() - player->GetPosition();
        return std::atan2(d.X * g.Z - d.Z * g.X, d.X * g.X + d.Z * g.Z);
    };
    for (int step = 0; step < 20 && std::fabs(offSecond()) > 0.03f; ++step) {
        int const way = offSecond() > 0 ? -push / 2 : push / 2;
        look = fingers.Down(hud(sample::kHudCameraStick, 0, 0));
        fingers.Frames(1);
        fingers.Move(look, hud(sample::kHudCameraStick, way, 0));
        fingers.Frames(1);
        fingers.Up(look, hud(sample::kHudCameraStick, way, 0));
        fingers.Frames(1);
    }
    seen.sectionOffAxis = offSecond();
    for (; seen.sectionPresses < kFirePresses && !second->IsDead(); ++seen.sectionPresses) {
        std::uint32_t const finger = fingers.Down(fire);
        for (int i = 0; i < 10 && !second->IsDead(); ++i)
            fingers.Frames(1);
        fingers.Up(finger, fire);
        fingers.Frames(2);
    }
    seen.sectionGuardDead = second->IsDead();
    int const secondFell = game.now;
    for (int i = 0; i < 3 * sample::kSectionSlowMs / SampleGame::kFrameMs + 20 && TopScreen(MenuManager::kAllMovies) != "menu_DEBRIEFING"; ++i) {
        fingers.Frames(1);
        if (World const* w = gameplay->GetWorld())
            seen.slowest = std::min(seen.slowest, w->GetSpeedFactor());
    }
    seen.sectionEndMs = game.now - secondFell;
    fingers.Frames(6);
    seen.endScreen = TopScreen(MenuManager::kAllMovies);
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    sample::MenuScreen const& debriefing = *sample::FindScreen(inGame, "menu_DEBRIEFING");
    sample::MenuButton const& next = *sample::FindButton(debriefing, "btn_continue");
    seen.debriefingBack = EndToEndPixel(sampletest::StageOnScreen(20, 20));
    seen.continueButton = EndToEndPixel(sampletest::StageOnScreen(static_cast<float>(next.x0) + 10.0f, static_cast<float>(next.y0) + 6.0f));
    seen.titleLabel = LabelPixels(0, 0, sample::kMenuStageWidth, next.y0);
    seen.timeLine = LabelPixels(sample::kDebriefingTimeX0, sample::kDebriefingTimeY0,
                                sample::kDebriefingTimeX0 + sample::kDebriefingTimeWidth, sample::kDebriefingTimeY0 + 30);

    // Its Continue: back to the menus.
    fingers.Tap(next);
    seen.backInMenus = game.RunUntil(SampleGame::kMenu, 30);
    fingers.Frames(8);
    // The campaign's last section is over: its credits over the title screen, then back to
    // the title and from it on to the start menu.
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    seen.creditsTop = TopScreen(MenuManager::kCurrentMovie);
    fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_credit"), "btn_back"));
    fingers.Frames(8);
    seen.afterCredits = TopScreen(MenuManager::kCurrentMovie);
    fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_Logo"), "btn_start"));
    fingers.Frames(8);
    seen.menuTop = TopScreen(MenuManager::kCurrentMovie);
    sample::MenuButton const& campaign = *sample::FindButton(*sample::FindScreen(screens, "menu_StartMenu"), "btn_campaign");
    seen.campaignButton =
        EndToEndPixel(sampletest::StageOnScreen(static_cast<float>(campaign.x0) + 10.0f, static_cast<float>(campaign.y0) + 6.0f));
}

TEST(SampleEndToEndMesa, AFingerPlaysTheMissionFromTheMenuToTheDebriefingAndBack)
{
    audex::CaptureSink sink;
    audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &sink);
    Seen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                                    [&](SampleGame& game) { Play(game, sink, seen); });
    audex::SetPcmDeviceFactory(nullptr, nullptr);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(seen.playing) << seen.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_EQ(seen.menus, (std::vector<std::string>{"menu_Logo", "menu_StartMenu", "menu_MissionSelect"}));

    // In play: the guard unhurt, its bar whole (at least its length in screen pixels: the HUD may
    // widen its clips to the screen's shape), the guard itself in view through the portal.
    int const barLength = sampletest::HudOnScreen(static_cast<float>(sample::kHudHealthBarLength), 0).x;
    EXPECT_GE(seen.barBefore, barLength - 2);
    EXPECT_GT(seen.guardBefore, 0);

    // The camera stick turned the view by a visible step (over 5 degrees) and back within one
    // frame's gentle turn.
    EXPECT_GT(std::fabs(seen.yawTurned - seen.yawBefore), 0.09f) << "the camera stick turns the view";
    EXPECT_NEAR(seen.yawBack, seen.yawBefore, 0.03f);

    // The guard is not to be seen from the start: the player goes to find it. The stick walked
    // the player straight ahead (+x, the way it faces) into the second room, the view turned to
    // the guard, which fills more of the screen than the far soldier seen before.
    EXPECT_TRUE(seen.guardHidden) << "the guard in sight of the player's start";
    EXPECT_GT(seen.stop.X - seen.start.X, 500.0f);
    EXPECT_NEAR(seen.stop.Z, seen.start.Z, 20.0f);
    EXPECT_LE(seen.distanceLeft, 500.0f);
    EXPECT_LT(std::fabs(seen.offAxis), 0.1f) << "the view turned to the guard";
    EXPECT_GT(seen.guardNear, 2 * seen.guardBefore);
    EXPECT_TRUE(seen.guardSeesPlayer) << "the guard perceives the player as an enemy in range";

    // The fire button shot it dead with a few rounds; its bar went with it.
    EXPECT_TRUE(seen.guardDead) << "after " << seen.presses << " presses";
    EXPECT_LT(seen.roundsAfter, seen.roundsBefore);
    // A body shot's kill pays 5, a head shot's 10.
    EXPECT_GE(seen.creditsBefore, 0);
    EXPECT_TRUE(seen.creditsAfter - seen.creditsBefore == 5 || seen.creditsAfter - seen.creditsBefore == 10)
        << seen.creditsBefore << " -> " << seen.creditsAfter;
    // A round deals at most the rifle's damage on the head: the guard's whole health takes at
    // least that many rounds.
    EXPECT_EQ(seen.healthBefore, static_cast<float>(sample::kCharacterHealth));
    int const fewestRounds = static_cast<int>(std::ceil(sample::kCharacterHealth / (sample::kRiflePlayerDamage * sample::kRifleHeadScale)));
    EXPECT_GE(seen.roundsBefore - seen.roundsAfter, fewestRounds)
        << sample::kRiflePlayerDamage << " damage a shot against the guard's " << seen.healthBefore;
    EXPECT_EQ(seen.barAfter, 0) << "a dead target has no bar";

    // The level's music heard through the sound engine: a steady chord, smooth from frame to frame.
    EXPECT_GT(seen.musicLevel, 300.0) << "the level's music in the capture";
    EXPECT_LT(seen.musicChange, seen.musicLevel * 0.5);
    // The fire button's shots heard over it: the rifle's fire sound, a burst of noise; the
    // guard shoots back with its own, so the player's rifle is seen playing one for each round.
    EXPECT_GT(seen.shotChange, 4.0 * seen.musicChange + 500.0) << "no shot over the music";
    EXPECT_EQ(seen.playerFireSounds, seen.roundsBefore - seen.roundsAfter) << "one fire sound a round";

    // The objective complete, the mission's end after the guard's fall was seen: the second
    // section under its checkpoint screen, no debriefing yet.
    EXPECT_EQ(seen.objective, static_cast<int>(Objective::kComplete));
    EXPECT_GE(seen.fallSeenMs, sample::kMissionEndDelayMs - 3 * SampleGame::kFrameMs) << "the guard's fall seen before it";
    EXPECT_TRUE(seen.sectionScreen) << "no checkpoint screen while the second section loaded";
    EXPECT_FALSE(seen.debriefedEarly) << "the debriefing came after the first section";
    // There: the player back at the start, his rifle as it was; the guard ahead, shot dead.
    EXPECT_NEAR(seen.sectionStart.X, static_cast<float>(sample::kPlayerStart[0]), 60.0f);
    EXPECT_NEAR(seen.sectionStart.Z, static_cast<float>(sample::kPlayerStart[2]), 60.0f);
    EXPECT_EQ(seen.sectionRounds, seen.roundsAfter) << "the rifle's rounds did not go with the player";
    EXPECT_GT(seen.sectionGuardSeen, 0) << "the second guard is not in view from the start";
    EXPECT_LT(std::fabs(seen.sectionOffAxis), 0.1f) << "the view turned to the second guard";
    EXPECT_TRUE(seen.sectionGuardDead) << "after " << seen.sectionPresses << " presses";
    // Its fall slowed the world to half its speed, so the end took nearly twice its slow time.
    EXPECT_NEAR(seen.slowest, sample::kSectionSlowPercent / 100.0f, 0.03f) << "no slow motion";
    EXPECT_GE(seen.sectionEndMs, 2 * sample::kSectionSlowMs * 9 / 10);
    // The debriefing over the level: its background, its Continue button, its title.
    EXPECT_EQ(seen.endScreen, "menu_DEBRIEFING");
    EXPECT_TRUE(NearColour(seen.debriefingBack, sample::kMenuBackgroundColour)) << PixelText(seen.debriefingBack);
    EXPECT_TRUE(NearColour(seen.continueButton, sample::kMenuButtonColour)) << PixelText(seen.continueButton);
    EXPECT_GT(seen.titleLabel, 100) << "\"Mission complete\"";
    EXPECT_GT(seen.timeLine, 20) << "the debriefing shows no play time";

    // Continue: the menus again, the credits first, then their start menu drawn.
    EXPECT_TRUE(seen.backInMenus);
    EXPECT_EQ(seen.creditsTop, "menu_credit") << "the campaign's end shows its credits";
    EXPECT_EQ(seen.afterCredits, "menu_Logo");
    EXPECT_EQ(seen.menuTop, "menu_StartMenu");
    EXPECT_TRUE(NearColour(seen.campaignButton, sample::kMenuButtonColour)) << PixelText(seen.campaignButton);
}

} // namespace
