// On Mesa, the warden of room c's far side and its alarm: with the player far away it walks its
// patrol from one point to the other and back, and the alarm stays quiet; the player coming into
// its sight has it raise the alarm (the HUD's countdown starts and runs) and fight him; hurt
// below half its health it dashes back to its point and fights on from there, reloading when its
// magazine runs dry; its death silences
// the alarm (the countdown stops), the store's gate is no longer drawn nor in the way, and the
// store's rounds come into play for the player to walk over. Left to run out, the countdown
// fails the mission.
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

constexpr int kPatrolMs = 14000;
constexpr int kRaiseMs = 3000;
constexpr int kFallBackMs = 7000;
constexpr int kSilenceMs = 1000;
// Where the player stands to look at the gate: in room c, clear of the warden's sight from
// its fallback point.
constexpr float kGateViewX = 2300.0f, kGateViewZ = 560.0f;
// Where he fights the warden from once the alarm is up.
constexpr float kFightX = 2350.0f, kFightZ = 600.0f;
// The game counts a point off the walkable grid as reached within 75 units in x and in z.
constexpr float kReached = 80.0f;

// The HUD's countdown on the frame presented last: how many pixels of its box show its white
// text.
int CountdownPixels()
{
    std::vector<unsigned char> const& frame = sampletest::MesaFrame();
    if (!sampletest::HasMesaFrame())
        return -1;
    auto const pixel = [](int units) { return static_cast<int>(static_cast<float>(units) / sampletest::kHudPerPixel); };
    int n = 0;
    for (int y = pixel(sample::kHudTimer[1]); y < pixel(sample::kHudTimer[1] + sample::kHudTimerHeight); ++y)
        for (int x = pixel(sample::kHudTimer[0]); x < pixel(sample::kHudTimer[0] + sample::kHudTimerWidth); ++x) {
            // Rows are read from the bottom of the screen.
            std::size_t const i = (static_cast<std::size_t>(sampletest::kMesaHeight - 1 - y) * sampletest::kMesaWidth + x) * 4;
            bool white = true;
            for (std::size_t c = 0; c < 3; ++c)
                white = white && frame[i + c] > 195;
            n += white ? 1 : 0;
        }
    return n;
}

// The HUD's radar on the frame presented last: how many pixels of its box show its own colour
// (fewer while it blinks faint).
int RadarPixels()
{
    std::vector<unsigned char> const& frame = sampletest::MesaFrame();
    if (!sampletest::HasMesaFrame())
        return -1;
    auto const pixel = [](int units) { return static_cast<int>(static_cast<float>(units) / sampletest::kHudPerPixel); };
    int n = 0;
    for (int y = pixel(sample::kHudRadar[1]); y < pixel(sample::kHudRadar[1] + sample::kHudRadarSize); ++y)
        for (int x = pixel(sample::kHudRadar[0]); x < pixel(sample::kHudRadar[0] + sample::kHudRadarSize); ++x) {
            std::size_t const i = (static_cast<std::size_t>(sampletest::kMesaHeight - 1 - y) * sampletest::kMesaWidth + x) * 4;
            bool own = true;
            for (std::size_t c = 0; c < 3; ++c)
                own = own && std::abs(frame[i + c] - sample::kHudRadarColour[c]) <= 6;
            n += own ? 1 : 0;
        }
    return n;
}

// The fewest and the most radar pixels over a run of frames.
struct RadarSpan {
    int fewest = 1 << 30, most = -1;
    void Add(int n)
    {
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    }
};

float Distance(GameObject const& o, std::array<std::int32_t, 2> const& p)
{
    return std::hypot(o.GetPosition().X - static_cast<float>(p[0]), o.GetPosition().Z - static_cast<float>(p[1]));
}

bool IsGate(sampletest::Pixel p)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - sample::kSabotageDeviceColour[i]) > 8)
            return false;
    return true;
}

int GatePixelsIn(std::vector<unsigned char> const& frame, GameObject::ScreenRect const& r)
{
    int n = 0;
    for (int y = std::max(static_cast<int>(r.minY), 0); y < std::min(static_cast<int>(r.maxY) + 1, sampletest::kMesaHeight); ++y)
        for (int x = std::max(static_cast<int>(r.minX), 0); x < std::min(static_cast<int>(r.maxX) + 1, sampletest::kMesaWidth); ++x) {
            std::size_t const i = (static_cast<std::size_t>(sampletest::kMesaHeight - 1 - y) * sampletest::kMesaWidth +
                                   static_cast<std::size_t>(x)) * 4;
            n += IsGate({frame[i], frame[i + 1], frame[i + 2]}) ? 1 : 0;
        }
    return n;
}

struct Room {
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    Character* warden = nullptr;
    GameObject* alarm = nullptr;
    GameObject* gate = nullptr;
    GameObject* store = nullptr;
    std::string missing;
};

Room FindTheRoom(SampleGame& game)
{
    Room r;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    r.world = game.Game() ? game.Game()->GetWorld() : nullptr;
    GameObjectManager* objects = r.world ? r.world->GetGameObjectManager() : nullptr;
    r.hud = m.hud;
    r.player = m.player;
    r.warden = sampletest::NamedCharacter(game, sample::kWardenName);
    if (objects) {
        r.alarm = objects->GetGameObjectByName(sample::kAlarmName);
        r.gate = objects->GetGameObjectByName(sample::kGateName);
        r.store = objects->GetGameObjectByName(sample::kStoreName);
    }
    r.missing = !r.player ? "no player" : !r.hud ? "no HUD" : !r.warden ? "no warden" : !r.alarm ? "no alarm" : !r.gate ? "no gate"
              : !r.store ? "no store" : !sampletest::HasMesaFrame() ? "no frame" : "";
    return r;
}

void Put(Character& player, float x, float z, vec3 const& facing)
{
    player.SetPosition(vec3(x, player.GetPosition().Y, z));
    player.UpdateFloor(false);
    sampletest::Face(player, facing);
}

// Into room c through the doorways, a frame at each side of them, so that the camera's room
// follows him.
void WalkIntoRoomC(SampleGame& game, Character& player)
{
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        Put(player, x, 500.0f, vec3(x + 100.0f, player.GetPosition().Y, 500.0f));
        game.Frame();
    }
}

// The player, kept alive, stands in front of the warden (along its heading) until the alarm is
// up; the ms that took, -1 when it did not come.
int StepIntoTheWardensSight(SampleGame& game, Room const& r)
{
    WalkIntoRoomC(game, *r.player);
    vec3 const w = r.warden->GetPosition();
    float const yaw = r.warden->GetRotation().Y;
    float const x = std::clamp(w.X - 150.0f * std::sin(yaw), 2100.0f, 2900.0f);
    float const z = std::clamp(w.Z - 150.0f * std::cos(yaw), 100.0f, 900.0f);
    for (int ms = 0; ms < kRaiseMs; ms += SampleGame::kFrameMs) {
        Put(*r.player, x, z, r.warden->GetPosition());
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        if (StateIndex(*r.alarm) == sample::kAlarmUp)
            return ms;
    }
    return -1;
}

struct Watch {
    std::string missing;
    // The player far away.
    float nearestSecondAfter = 1e9f, nearestFirstAgain = 1e9f;
    bool quietThroughout = true;
    int timerBefore = 0;
    bool gateShownBefore = false, storeActiveBefore = true;
    // Seen.
    int raisedMs = -1;
    int timerRaised = -1, timerLater = -1;
    int wardenStateRaised = -1, awarenessRaised = -1;
    bool shotAtPlayer = false;
    // Hurt.
    int fellBackMs = -1;
    float fallbackDistance = 1e9f;
    bool shotFromFallback = false;
    // Dry.
    int reloadStartMs = -1, reloadMs = -1, magazineReloaded = -1;
    int reserveWardenBefore = -1, reserveWardenAfter = -1;
    // Killed.
    int silencedMs = -1;
    int timerSilenced = 0;
    int countdownDrawnBefore = -1, countdownDrawnRaised = -1, countdownDrawnSilenced = -1;
    RadarSpan radarQuiet, radarUp, radarSilenced;
    bool gateShownAfter = true, gateObstructsAfter = true, storeActiveAfter = false;
    GameObject::ScreenRect gateBox;
    int gatePixelsBefore = 0, gatePixelsAfter = -1;
    bool failed = true;
    // The store walked over.
    int reserveBefore = -1, reserveAfter = -1;
};

Watch PatrolSightHurtAndDeath(SampleGame& game)
{
    Watch s;
    Room const r = FindTheRoom(game);
    if (!r.missing.empty()) {
        s.missing = r.missing;
        return s;
    }
    s.timerBefore = r.hud->GetTimerValue();
    game.Frame();
    s.countdownDrawnBefore = CountdownPixels();
    s.gateShownBefore = (r.gate->m_flags & GameObject::VISIBLE) != 0;
    s.storeActiveBefore = (r.store->m_flags & GameObject::ACTIVE) != 0;
    // Its patrol: to the second point, then back to the first.
    int leg = 0;
    for (int ms = 0; ms < kPatrolMs && leg < 3; ms += SampleGame::kFrameMs) {
        game.Frame();
        float const first = Distance(*r.warden, sample::kWardenPatrol[0]);
        float const second = Distance(*r.warden, sample::kWardenPatrol[1]);
        s.quietThroughout = s.quietThroughout && StateIndex(*r.alarm) == sample::kAlarmQuiet;
        s.radarQuiet.Add(RadarPixels());
        if (leg == 0)
            leg = second < kReached ? 1 : 0;
        if (leg == 1) {
            s.nearestSecondAfter = std::min(s.nearestSecondAfter, second);
            leg = first < kReached ? 2 : 1;
        }
        if (leg == 2) {
            s.nearestFirstAgain = std::min(s.nearestFirstAgain, first);
            leg = 3;
        }
    }
    // Seen: the alarm is raised and the countdown runs.
    s.raisedMs = StepIntoTheWardensSight(game, r);
    if (s.raisedMs < 0)
        return s;
    s.timerRaised = r.hud->GetTimerValue();
    s.wardenStateRaised = StateIndex(*r.warden);
    s.awarenessRaised = r.warden->GetAwarenessLevel();
    // He steps back into the room, out of the warden's way to its fallback point and within
    // the sight it has on the lookout.
    for (int ms = 0; ms < 1500; ms += SampleGame::kFrameMs) {
        Put(*r.player, kFightX, kFightZ, r.warden->GetPosition());
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        s.shotAtPlayer = s.shotAtPlayer || r.warden->GetShootingTarget() == r.player;
        s.radarUp.Add(RadarPixels());
    }
    s.timerLater = r.hud->GetTimerValue();
    s.countdownDrawnRaised = CountdownPixels();
    sampletest::KeepMesaShot("warden-countdown");
    // Hurt below half: it falls back to its point.
    r.warden->DamageHealth(r.player, 0.6f * static_cast<float>(sample::kCharacterHealth), Character::DAMAGE_BULLET);
    for (int ms = 0; ms < kFallBackMs && s.fellBackMs < 0; ms += SampleGame::kFrameMs) {
        Put(*r.player, kFightX, kFightZ, r.warden->GetPosition());
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        int const state = StateIndex(*r.warden);
        if (state == sample::kWardenHold || state == sample::kWardenHoldFire) {
            s.fellBackMs = ms;
            s.fallbackDistance = Distance(*r.warden, sample::kWardenFallback);
        }
    }
    // It fights on from there.
    for (int ms = 0; ms < 3000 && !s.shotFromFallback; ms += SampleGame::kFrameMs) {
        Put(*r.player, kFightX, kFightZ, r.warden->GetPosition());
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        s.shotFromFallback = r.warden->GetShootingTarget() == r.player && StateIndex(*r.warden) >= sample::kWardenHold;
    }
    // Its magazine run dry: it reloads from what it carries, for its time, and fights on.
    if (auto* rifle = dynamic_cast<Weapon*>(r.warden->GetCurrentWeapon())) {
        rifle->SetAmmo(0);
        s.reserveWardenBefore = r.warden->GetReserveAmmo(sample::kRifleAmmoType);
        int started = -1;
        for (int ms = 0; ms < 4000 && s.reloadMs < 0; ms += SampleGame::kFrameMs) {
            Put(*r.player, kFightX, kFightZ, r.warden->GetPosition());
            r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
            game.Frame();
            int const state = StateIndex(*r.warden);
            if (started < 0 && state == sample::kWardenReload)
                started = ms;
            if (started >= 0 && (state == sample::kWardenHold || state == sample::kWardenHoldFire))
                s.reloadMs = ms - started;
            if (started < 0)
                s.reloadStartMs = ms;
        }
        s.magazineReloaded = rifle->GetAmmo();
        s.reserveWardenAfter = r.warden->GetReserveAmmo(sample::kRifleAmmoType);
    }
    // The gate seen from the room before the warden falls.
    Put(*r.player, kGateViewX, kGateViewZ, r.gate->GetPosition());
    for (int ms = 0; ms < 300; ms += SampleGame::kFrameMs) {
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        Put(*r.player, kGateViewX, kGateViewZ, r.gate->GetPosition());
    }
    s.gateBox = r.gate->CalculateScreenBoundingBox();
    if (s.gateBox.valid)
        s.gatePixelsBefore = GatePixelsIn(sampletest::MesaFrame(), s.gateBox);
    // Killed: the alarm silenced, the gate open and the store stocked.
    // A blow of its whole health: a smaller one may leave it a last stand by chance.
    r.warden->DamageHealth(r.player, static_cast<float>(r.warden->GetMaxHealthPoints()), Character::DAMAGE_BULLET);
    for (int ms = 0; ms < kSilenceMs && s.silencedMs < 0; ms += SampleGame::kFrameMs) {
        r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        Put(*r.player, kGateViewX, kGateViewZ, r.gate->GetPosition());
        if (StateIndex(*r.alarm) == sample::kAlarmStocked)
            s.silencedMs = ms;
    }
    // The gate opens on its own machine's next steps.
    for (int ms = 0; ms < 500 && (r.gate->m_flags & GameObject::VISIBLE) != 0; ms += SampleGame::kFrameMs)
        game.Frame();
    game.Frame();
    s.timerSilenced = r.hud->GetTimerValue();
    game.Frame();
    s.countdownDrawnSilenced = CountdownPixels();
    for (int ms = 0; ms < 1500; ms += SampleGame::kFrameMs) {
        game.Frame();
        s.radarSilenced.Add(RadarPixels());
    }
    s.gateShownAfter = (r.gate->m_flags & GameObject::VISIBLE) != 0;
    s.gateObstructsAfter = (r.gate->m_flags & GameObject::OBSTRUCT) != 0;
    s.storeActiveAfter = (r.store->m_flags & GameObject::ACTIVE) != 0;
    if (s.gateBox.valid)
        s.gatePixelsAfter = GatePixelsIn(sampletest::MesaFrame(), s.gateBox);
    // Onto the store.
    s.reserveBefore = r.player->GetReserveAmmo(sample::kRifleAmmoType);
    for (int ms = 0; ms < 500; ms += SampleGame::kFrameMs) {
        Put(*r.player, static_cast<float>(sample::kStorePosition[0]), static_cast<float>(sample::kStorePosition[1]),
            r.gate->GetPosition() + vec3(-100.0f, 0.0f, 0.0f));
        game.Frame();
    }
    s.reserveAfter = r.player->GetReserveAmmo(sample::kRifleAmmoType);
    s.failed = r.world->IsMissionFailed();
    return s;
}

TEST(SampleWardenMesa, ItPatrolsRaisesTheAlarmOnSeeingThePlayerFallsBackHurtAndItsDeathOpensTheStore)
{
    Watch s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = PatrolSightHurtAndDeath(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    // Before: no countdown, the gate shut, the store out of play.
    EXPECT_EQ(s.timerBefore, -1);
    EXPECT_TRUE(s.gateShownBefore);
    EXPECT_FALSE(s.storeActiveBefore);
    // The patrol: the second point reached, then the first again, the alarm quiet.
    EXPECT_LT(s.nearestSecondAfter, kReached) << "the second point not reached";
    EXPECT_LT(s.nearestFirstAgain, kReached) << "not back at the first point";
    EXPECT_TRUE(s.quietThroughout);
    // Seen: the alarm up at once, the countdown started at its length and running, the warden on
    // the lookout and fighting him.
    ASSERT_GE(s.raisedMs, 0) << "no alarm within " << kRaiseMs << " ms in front of the warden";
    EXPECT_GT(s.timerRaised, sample::kAlarmSeconds * 1000 - kRaiseMs);
    EXPECT_LE(s.timerRaised, sample::kAlarmSeconds * 1000);
    EXPECT_LT(s.timerLater, s.timerRaised - 1000);
    EXPECT_GT(s.timerLater, 0);
    // The countdown drawn on the HUD while the alarm is up, and only then.
    EXPECT_EQ(s.countdownDrawnBefore, 0);
    EXPECT_GT(s.countdownDrawnRaised, 20) << "the countdown is not drawn";
    EXPECT_EQ(s.countdownDrawnSilenced, 0) << "the countdown is still drawn";
    // The radar blinks while the alarm is up: its colour comes and goes; steady before and after
    // (its blips move, so a little).
    EXPECT_GT(s.radarQuiet.fewest, 0);
    EXPECT_LT(s.radarQuiet.most - s.radarQuiet.fewest, s.radarQuiet.most / 10) << "the radar blinks before the alarm";
    EXPECT_GT(s.radarUp.most - s.radarUp.fewest, s.radarUp.most / 2) << "the radar does not blink (" << s.radarUp.fewest << " to "
                                                                       << s.radarUp.most << " pixels)";
    EXPECT_LT(s.radarSilenced.most - s.radarSilenced.fewest, s.radarSilenced.most / 10) << "the radar still blinks";
    EXPECT_GE(s.radarSilenced.fewest, s.radarQuiet.fewest - s.radarQuiet.fewest / 10) << "the radar stays faint";
    EXPECT_GE(s.wardenStateRaised, sample::kWardenRaise);
    EXPECT_LE(s.wardenStateRaised, sample::kWardenFire);
    EXPECT_EQ(s.awarenessRaised, 3);
    EXPECT_TRUE(s.shotAtPlayer);
    // Hurt: at its fallback point, fighting from there.
    ASSERT_GE(s.fellBackMs, 0) << "not holding its fallback point within " << kFallBackMs << " ms";
    // It dashes there: at the point, in the dash's time.
    EXPECT_LE(s.fellBackMs, sample::kWardenDashMs + 4 * SampleGame::kFrameMs);
    EXPECT_LT(s.fallbackDistance, 10.0f);
    EXPECT_TRUE(s.shotFromFallback) << "not fighting from its fallback point";
    // Dry: the reload starts at once, takes its time and fills the magazine from its rounds; it
    // holds its point.
    ASSERT_GE(s.reloadMs, 0) << "no reload back to the fight";
    EXPECT_LE(s.reloadStartMs, 3 * SampleGame::kFrameMs);
    EXPECT_GE(s.reloadMs, sample::kWardenReloadMs);
    EXPECT_LE(s.reloadMs, sample::kWardenReloadMs + 4 * SampleGame::kFrameMs);
    EXPECT_EQ(s.magazineReloaded, sample::kRifleMagazine);
    EXPECT_EQ(s.reserveWardenAfter, s.reserveWardenBefore - sample::kRifleMagazine);
    // Killed: the alarm silenced within a frame or two, the gate gone from sight and from the
    // way, the store in play; no failure.
    ASSERT_GE(s.silencedMs, 0);
    EXPECT_LE(s.silencedMs, 4 * SampleGame::kFrameMs);
    EXPECT_EQ(s.timerSilenced, -1);
    EXPECT_FALSE(s.gateShownAfter);
    EXPECT_FALSE(s.gateObstructsAfter);
    EXPECT_TRUE(s.storeActiveAfter);
    ASSERT_TRUE(s.gateBox.valid);
    EXPECT_GT(s.gatePixelsBefore, 200) << "the gate not drawn";
    EXPECT_EQ(s.gatePixelsAfter, 0) << "the gate still drawn";
    EXPECT_EQ(s.reserveAfter, s.reserveBefore + sample::kStoreRounds);
    EXPECT_FALSE(s.failed);
}

// The alarm up, how the mission fails: its countdown run out, or the player killed before it
// does (the countdown running out while he lies dead changes nothing); each gives its own
// reason on the failure screen, and the countdown is no longer shown over it.
struct Ending {
    char const* name;
    bool playerKilled;
    std::int32_t reasonText;
    char const* reason;
};

struct Expiry {
    std::string missing;
    int raisedMs = -1;
    bool failedBefore = true;
    int failedMs = -1;
    std::int32_t failText = -1;
    std::string reasonShown;
    int timerAtFailure = 0;
};

std::string FailReasonShown()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* fail = menus ? menus->GetMenuByName("menu_fail", MenuManager::kAllMovies) : nullptr;
    if (!fail || !fail->IsVisible())
        return "(no failure screen)";
    vecta::CharacterHandle const label = fail->getOwner()->find("lblReason", fail->getCharacter());
    return label.isValid() ? label.getText().c_str() : "(no reason label)";
}

class SampleAlarmEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(SampleAlarmEnding, TheMissionFailsWithItsOwnReason)
{
    Ending const e = GetParam();
    Expiry s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](SampleGame& game) {
            Room const r = FindTheRoom(game);
            if (!r.missing.empty()) {
                s.missing = r.missing;
                return;
            }
            s.raisedMs = StepIntoTheWardensSight(game, r);
            if (s.raisedMs < 0)
                return;
            s.failedBefore = r.world->IsMissionFailed();
            // The countdown's last half second; killed, the player falls with a moment of it
            // left, which runs out while he lies dead.
            r.hud->StartTimer(500);
            if (e.playerKilled)
                r.player->DamageHealth(r.warden, static_cast<float>(r.player->GetMaxHealthPoints()) * 2.0f, Character::DAMAGE_BULLET);
            for (int ms = 0; ms < 8000 && s.failedMs < 0; ms += SampleGame::kFrameMs) {
                if (!e.playerKilled)
                    r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
                game.Frame();
                if (r.world->IsMissionFailed())
                    s.failedMs = ms;
            }
            s.failText = r.world->GetFailTextId();
            s.timerAtFailure = r.hud->GetTimerValue();
            // The failure screen comes up over a few frames once the player has lain dead.
            for (int ms = 0; ms < 8000 && FailReasonShown().front() == '('; ms += SampleGame::kFrameMs)
                game.Frame();
            s.reasonShown = FailReasonShown();
            sampletest::KeepMesaShot(e.playerKilled ? "alarm-ending-killed" : "alarm-ending-run-out");
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_GE(s.raisedMs, 0);
    EXPECT_FALSE(s.failedBefore);
    ASSERT_GE(s.failedMs, 0) << "the mission did not fail";
    if (!e.playerKilled) {
        EXPECT_GE(s.failedMs, 500 - SampleGame::kFrameMs);
        EXPECT_LE(s.failedMs, 500 + 3 * SampleGame::kFrameMs);
    }
    EXPECT_EQ(s.failText, e.reasonText);
    EXPECT_EQ(s.timerAtFailure, -1) << "the countdown still runs over the failure";
    EXPECT_EQ(s.reasonShown, e.reason);
}

INSTANTIATE_TEST_SUITE_P(, SampleAlarmEnding,
                         ::testing::Values(Ending{"CountdownRunOut", false, sample::kAlarmFailedText, sample::kAlarmFailedReason},
                                           Ending{"PlayerKilled", true, sample::MissionText(sample::kFailed), "You were killed"}),
                         [](::testing::TestParamInfo<Ending> const& info) { return std::string(info.param.name); });

// The store's gate shut: the player who comes up to it is told who keeps it, once he is near
// and not before; again after he has gone away and come back. The alarm raised, the hint goes
// (its panel would cover the countdown) and coming back tells him nothing while the countdown
// runs. The warden down and the gate open, coming up to the store tells him nothing.
struct GateVisit {
    char const* name;
    bool wardenDown, alarmRaised;
};

struct GateHints {
    std::string missing;
    bool shownFar = true, shownNear = false, shownAgain = false;
    bool raised = false, shownRaised = true;
    std::string text;
};

bool HintUp(Hud& hud)
{
    MenuHUD const* hints = hud.GetHintOverlay();
    return hints && hints->GetPanel().GetState() == HudHintPanel::kShown;
}

std::string HintText(Hud& hud)
{
    MenuHUD* hints = hud.GetHintOverlay();
    if (!hints || !hints->getOwner())
        return "(no hint overlay)";
    vecta::CharacterHandle const field = hints->getOwner()->find("mc_hint.text_hint", hints->getCharacter());
    return field.isValid() ? field.getText().c_str() : "(no hint field)";
}

class SampleGateHint : public ::testing::TestWithParam<GateVisit> {};

TEST_P(SampleGateHint, ThePlayerNearTheShutGateIsToldWhoKeepsIt)
{
    GateVisit const v = GetParam();
    GateHints s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](SampleGame& game) {
            Room const r = FindTheRoom(game);
            if (!r.missing.empty() || !r.hud->GetHintOverlay()) {
                s.missing = r.missing.empty() ? "no hint overlay" : r.missing;
                return;
            }
            // The objective's strip shares the hint's panel: it is put away first.
            if (MenuHUD* hints = r.hud->GetHintOverlay())
                hints->HideHint();
            game.Frame();
            if (v.wardenDown) {
                r.warden->DamageHealth(r.player, static_cast<float>(r.warden->GetMaxHealthPoints()), Character::DAMAGE_BULLET);
                for (int ms = 0; ms < 1000; ms += SampleGame::kFrameMs)
                    game.Frame();
            }
            WalkIntoRoomC(game, *r.player);
            vec3 const gate = r.gate->GetPosition();
            // The gate stands by the warden's patrol: it is kept at its far point looking away,
            // so that it does not see him come.
            vec3 const away(static_cast<float>(sample::kWardenPatrol[1][0]), r.warden->GetPosition().Y,
                            static_cast<float>(sample::kWardenPatrol[1][1]));
            // From the doorway, a step short of the hint's reach, then inside it.
            auto const standAt = [&](float distance, int ms) {
                for (int t = 0; t < ms; t += SampleGame::kFrameMs) {
                    if (!v.wardenDown) {
                        r.warden->SetPosition(away);
                        sampletest::Face(*r.warden, away + vec3(100.0f, 0.0f, 0.0f));
                    }
                    Put(*r.player, gate.X + distance * 0.6f, gate.Z - distance * 0.8f, gate);
                    r.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
                    game.Frame();
                }
            };
            standAt(static_cast<float>(sample::kGateHintReach) + 40.0f, 600);
            s.shownFar = HintUp(*r.hud);
            standAt(static_cast<float>(sample::kGateHintReach) - 60.0f, 600);
            s.shownNear = HintUp(*r.hud);
            s.text = HintText(*r.hud);
            if (s.shownNear)
                sampletest::KeepMesaShot("gate-hint");
            if (v.alarmRaised) {
                // As the warden's machine raises it.
                r.alarm->Trigger(r.warden, 1, nullptr);
                for (int ms = 0; ms < 300; ms += SampleGame::kFrameMs)
                    game.Frame();
                s.raised = StateIndex(*r.alarm) == sample::kAlarmUp;
                s.shownRaised = HintUp(*r.hud);
            }
            // Away beyond the slack, the hint put away, and back.
            standAt(static_cast<float>(sample::kGateHintReach + sample::kGateHintSlack) + 60.0f, 300);
            r.hud->GetHintOverlay()->HideHint();
            standAt(static_cast<float>(sample::kGateHintReach + sample::kGateHintSlack) + 60.0f, 300);
            standAt(static_cast<float>(sample::kGateHintReach) - 60.0f, 600);
            s.shownAgain = HintUp(*r.hud);
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    EXPECT_FALSE(s.shownFar) << "a hint beyond the gate's reach";
    if (v.wardenDown) {
        EXPECT_FALSE(s.shownNear) << "the open store still tells who keeps it (\"" << s.text << "\")";
        EXPECT_FALSE(s.shownAgain);
    } else {
        EXPECT_TRUE(s.shownNear) << "no hint by the shut gate";
        EXPECT_EQ(s.text, sample::kGateHint);
        if (v.alarmRaised) {
            ASSERT_TRUE(s.raised) << "the warden raised no alarm";
            EXPECT_FALSE(s.shownRaised) << "the hint stays up over the alarm's countdown";
            EXPECT_FALSE(s.shownAgain) << "a hint by the gate while the countdown runs";
        } else {
            EXPECT_TRUE(s.shownAgain) << "no hint on coming back to the gate";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SampleGateHint,
                         ::testing::Values(GateVisit{"WardenStanding", false, false}, GateVisit{"AlarmRaised", false, true},
                                           GateVisit{"WardenDown", true, false}),
                         [](::testing::TestParamInfo<GateVisit> const& info) { return std::string(info.param.name); });

// The hint's panel on the frame presented last: how many pixels of its box show its blue.
int HintPanelPixels()
{
    std::vector<unsigned char> const& frame = sampletest::MesaFrame();
    if (!sampletest::HasMesaFrame())
        return -1;
    auto const pixel = [](int units) { return static_cast<int>(static_cast<float>(units) / sampletest::kHudPerPixel); };
    int n = 0;
    for (int y = pixel(sample::kHudHintPanel[1]); y < pixel(sample::kHudHintPanel[3]); ++y)
        for (int x = pixel(sample::kHudHintPanel[0]); x < pixel(sample::kHudHintPanel[2]); ++x) {
            std::size_t const i = (static_cast<std::size_t>(sampletest::kMesaHeight - 1 - y) * sampletest::kMesaWidth + x) * 4;
            bool blue = true;
            for (std::size_t c = 0; c < 3; ++c)
                blue = blue && std::abs(frame[i + c] - sample::kHudHintColour[c]) <= 12;
            n += blue ? 1 : 0;
        }
    return n;
}

std::string TopMenu()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

// Told by the shut gate who keeps it and killed there, the player retries from the second
// doorway's checkpoint: the hint and its panel are gone, and come again only once he comes back
// to the gate.
TEST(SampleGateHintRetry, ARetryFromTheDoorwayTakesTheGatesHintAway)
{
    struct {
        std::string missing;
        int index = -1, panelNear = -1, panelAfter = -1, panelAgain = -1;
        bool shownNear = false, failed = false, playing = false, shownAfter = true, shownAgain = false;
    } s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](SampleGame& game) {
            Room r = FindTheRoom(game);
            if (!r.missing.empty() || !r.hud->GetHintOverlay()) {
                s.missing = r.missing.empty() ? "no hint overlay" : r.missing;
                return;
            }
            // The objective's strip shares the hint's panel: it is put away first.
            r.hud->GetHintOverlay()->HideHint();
            game.Frame();
            // Through the first doorway, and the second's checkpoint zone a step a frame.
            for (float x : {900.0f, 1100.0f}) {
                Put(*r.player, x, 500.0f, vec3(x + 100.0f, r.player->GetPosition().Y, 500.0f));
                game.Frame();
            }
            for (float x = 1960.0f; x <= 2100.0f; x += 10.0f) {
                Put(*r.player, x, 500.0f, vec3(x + 100.0f, r.player->GetPosition().Y, 500.0f));
                game.Frame();
            }
            s.index = r.world->GetCheckPointIndex();
            // By the gate, the warden kept at its far point looking away.
            auto const byTheGate = [&game](Room const& in, int ms) {
                vec3 const gate = in.gate->GetPosition();
                vec3 const away(static_cast<float>(sample::kWardenPatrol[1][0]), in.warden->GetPosition().Y,
                                static_cast<float>(sample::kWardenPatrol[1][1]));
                float const d = static_cast<float>(sample::kGateHintReach) - 60.0f;
                for (int t = 0; t < ms; t += SampleGame::kFrameMs) {
                    in.warden->SetPosition(away);
                    sampletest::Face(*in.warden, away + vec3(100.0f, 0.0f, 0.0f));
                    Put(*in.player, gate.X + d * 0.6f, gate.Z - d * 0.8f, gate);
                    in.player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
                    game.Frame();
                }
            };
            byTheGate(r, 600);
            s.shownNear = HintUp(*r.hud);
            s.panelNear = HintPanelPixels();
            r.player->DamageHealth(nullptr, r.player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
            for (int i = 0; i < sample::kMissionFailDelayMs / SampleGame::kFrameMs + 150 && TopMenu() != "menu_fail"; ++i)
                game.Frame();
            sampletest::Fingers fingers(game);
            fingers.Frames(6);
            s.failed = TopMenu() == "menu_fail";
            if (!s.failed)
                return;
            std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
            fingers.Tap(*sample::FindButton(*sample::FindScreen(inGame, "menu_fail"), "btn_retry"));
            s.playing = game.RunUntil(SampleGame::kPlay, 60);
            fingers.Frames(20);
            r = FindTheRoom(game);
            if (!r.missing.empty()) {
                s.missing = "after the retry: " + r.missing;
                return;
            }
            s.shownAfter = HintUp(*r.hud);
            s.panelAfter = HintPanelPixels();
            if (s.shownAfter || s.panelAfter > 0)
                sampletest::KeepMesaShot("gate-hint-after-retry");
            byTheGate(r, 600);
            s.shownAgain = HintUp(*r.hud);
            s.panelAgain = HintPanelPixels();
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    EXPECT_GE(s.index, 1) << "the doorway's zone saved no checkpoint";
    ASSERT_TRUE(s.shownNear) << "no hint by the shut gate";
    // The panel's pixels; over half of them blue, its white letters aside.
    float const w = static_cast<float>(sample::kHudHintPanel[2] - sample::kHudHintPanel[0]) / sampletest::kHudPerPixel;
    float const h = static_cast<float>(sample::kHudHintPanel[3] - sample::kHudHintPanel[1]) / sampletest::kHudPerPixel;
    int const panel = static_cast<int>(w * h);
    EXPECT_GT(s.panelNear, panel / 2) << "the hint's panel is not drawn";
    ASSERT_TRUE(s.failed) << "his death did not fail the mission";
    ASSERT_TRUE(s.playing) << "no play after the retry";
    EXPECT_FALSE(s.shownAfter) << "the gate's hint outlived the retry";
    EXPECT_EQ(s.panelAfter, 0) << "the hint's panel is drawn after the retry";
    EXPECT_TRUE(s.shownAgain) << "no hint on coming back to the gate";
    EXPECT_GT(s.panelAgain, panel / 2);
}

// The mission's patrols with the player far away: each patrolling soldier walks from one of its
// points to the other and back, each way in about the time the walk and its look round take,
// rather than creeping back towards the point it has just left.
constexpr int kPatrolWatchMs = 20000;

struct Patrol {
    char const* name;
    std::array<std::int32_t, 2> first, second;
    int lookRoundMs;
    // A walk counts a point reached within 75 units along each axis: on a slant, its corner.
    float reach = kReached;
};

class SamplePatrolMesa : public ::testing::TestWithParam<Patrol> {};

TEST_P(SamplePatrolMesa, EachWayTakesAboutItsWalkAndItsLookRound)
{
    Patrol const p = GetParam();
    std::string missing;
    // When it reached its second point, then its first again, then its second again.
    int second = -1, first = -1, secondAgain = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        Character* soldier = sampletest::NamedCharacter(game, p.name);
        if (!soldier) {
            missing = "no " + std::string(p.name);
            return;
        }
        for (int ms = 0; ms < kPatrolWatchMs && secondAgain < 0; ms += SampleGame::kFrameMs) {
            game.Frame();
            if (second < 0 && Distance(*soldier, p.second) < p.reach)
                second = ms;
            else if (second >= 0 && first < 0 && Distance(*soldier, p.first) < p.reach)
                first = ms;
            else if (first >= 0 && Distance(*soldier, p.second) < p.reach)
                secondAgain = ms;
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(missing.empty()) << missing;
    // A way: its look round, its walk at the walking pace, and some slack for the turns.
    float const length = std::hypot(static_cast<float>(p.second[0] - p.first[0]), static_cast<float>(p.second[1] - p.first[1]));
    int const wayMs = p.lookRoundMs + static_cast<int>(length / sample::kWalkSpeed * 1000.0f) + 1500;
    ASSERT_GE(second, 0) << "the second point not reached in " << kPatrolWatchMs << " ms";
    ASSERT_GE(first, 0) << "not back at the first point";
    ASSERT_GE(secondAgain, 0) << "not at the second point again";
    EXPECT_LE(first - second, wayMs);
    EXPECT_LE(secondAgain - first, wayMs);
}

INSTANTIATE_TEST_SUITE_P(, SamplePatrolMesa,
                         // The soldiers' machine looks round for a second at each point.
                         ::testing::Values(Patrol{sample::kObjectiveTarget, sample::kGuardPatrol[0], sample::kGuardPatrol[1], 1000},
                                           Patrol{sample::kWardenName, sample::kWardenPatrol[0], sample::kWardenPatrol[1],
                                                  sample::kWardenLookRoundMs},
                                           Patrol{sample::kGiftCarrier, sample::kRoomCPatrol[0], sample::kRoomCPatrol[1], 1000,
                                                  110.0f}),
                         [](::testing::TestParamInfo<Patrol> const& info) {
                             return std::string(info.index == 0 ? "guard" : info.index == 1 ? "warden" : "roomc");
                         });

} // namespace

namespace {

// soldier_c seeing the player through room b's opening gives up its patrol: it fights from
// where it stands (it has no cover to run to), so that in play it stays between its points.
TEST(SampleRoomCGuardMesa, SeenThroughTheOpeningItStopsWhereItStandsAndFights)
{
    std::string missing;
    bool patrolled = false;
    int fightingMs = -1;
    float strayed = 0.0f;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        Character* soldier = sampletest::NamedCharacter(game, sample::kGiftCarrier);
        Character* player = sampletest::NamedCharacter(game, "player");
        if (!soldier || !player) {
            missing = "no soldier_c or no player";
            return;
        }
        // On its way back from its second point, facing room b, with the player out of its sight.
        bool atSecond = false;
        for (int ms = 0; ms < 12000 && !patrolled; ms += SampleGame::kFrameMs) {
            game.Frame();
            atSecond = atSecond || Distance(*soldier, sample::kRoomCPatrol[1]) < 110.0f;
            patrolled = atSecond && StateIndex(*soldier) == sample::kSoldierWalk;
        }
        player->SetPosition({1700.0f, player->GetPosition().Y, 500.0f});
        vec3 at;
        for (int ms = 0; ms < 4000 && fightingMs < 0; ms += SampleGame::kFrameMs) {
            game.Frame();
            int const state = StateIndex(*soldier);
            if (state == sample::kSoldierAim || state == sample::kSoldierFire) {
                fightingMs = ms;
                at = soldier->GetPosition();
            }
        }
        if (fightingMs < 0)
            return;
        for (int ms = 0; ms < 4000; ms += SampleGame::kFrameMs) {
            game.Frame();
            strayed = std::max(strayed, (soldier->GetPosition() - at).getLength());
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_TRUE(patrolled) << "not on its patrol before the player came into sight";
    ASSERT_GE(fightingMs, 0) << "it did not take aim at the player in room b";
    EXPECT_LT(strayed, 10.0f) << "it walked on while fighting";
}

} // namespace
