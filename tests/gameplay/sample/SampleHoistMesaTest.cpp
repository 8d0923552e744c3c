// On Mesa, room b's cargo hoist as the player calls it: short of its pad the crate stays hidden
// and out of play in its bay; stepping on, the crate is shown and drawn along a straight line to
// the pad over the hoist's glide time (its script argument: the glide names no time), keeping its
// heading; landed, it is in play and the hoist turns like it; after the hold it is out of play,
// glides home over the same time, ends turned as its bay and is hidden, and the hoist lets go of
// it. A step off and on the pad while the hoist runs is forgotten when it is done; only a new step
// calls it again.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHoist.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplehoist {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

constexpr int kFrame = SampleGame::kFrameMs;
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// Frames on the pad after the run, with the call made during it forgotten.
constexpr int kWaitFrames = 30;

// One frame of the call, as the test saw it after the frame.
struct Moment {
    int ms = 0;  // since the player stepped on the pad
    int hoist = -1;
    vec3 cargo;
    float cargoHeading = 0, hoistHeading = 0;
    bool shown = false, active = false, letGo = false;
    int scriptArg = 0;
};

struct Call {
    std::string missing;
    bool shownBefore = true, activeBefore = true;
    int hoistBefore = -1;
    vec3 cargoBefore, bay, pad;
    float cargoHeadingBefore = 0, hoistHeadingBefore = 0;
    std::vector<Moment> run;
    int recalledAt = -1;          // ms of the step off and on during the run
    int stayedWaitingFrames = -1;  // with that step forgotten, on the pad
    int calledAgainMs = -1;       // after a new step
    bool shownAgain = false;
};

float Heading(GameObject const& o)
{
    return o.GetRotation().Y;
}

// The difference of two headings, within half a turn.
float Turn(float a, float b)
{
    float d = std::fmod(a - b, 2.0f * std::numbers::pi_v<float>);
    if (d > std::numbers::pi_v<float>)
        d -= 2.0f * std::numbers::pi_v<float>;
    if (d < -std::numbers::pi_v<float>)
        d += 2.0f * std::numbers::pi_v<float>;
    return std::fabs(d);
}

Call PlayTheHoist(SampleGame& game)
{
    Call c;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    auto named = [&](char const* name) { return objects ? objects->GetGameObjectByName(name) : nullptr; };
    GameObject* hoist = named(sample::kHoistName);
    GameObject* cargo = named(sample::kCargoName);
    GameObject* bay = named(sample::kCargoBayName);
    if (!player || !hoist || !cargo || !bay) {
        c.missing = !player ? "no player" : !hoist ? "no hoist" : !cargo ? "no crate" : "no bay";
        return c;
    }
    // The mission's soldiers unarmed: the guard in room b and room c's soldiers through the
    // opening would shoot him down by the pad.
    for (GameObject* o = objects->Head(); o; o = o->m_next)
        if (Character* s = Character::Cast(o); s && s != player && s->IsEnemy())
            s->RemoveWeapons();
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    float const padX = float(sample::kHoistPosition[0]), padZ = float(sample::kHoistPosition[1]);
    float const offZ = padZ + float(sample::kHoistZoneSize) / 2 + 120.0f;
    // Through the doorway into room b, a few steps short of the pad.
    put(sample::kRoomSize + 15.0f, 500.0f);
    game.Frame();
    for (int i = 0; i < 30; ++i) {
        put(padX, offZ);
        game.Frame();
    }
    c.shownBefore = (cargo->m_flags & GameObject::VISIBLE) != 0;
    c.activeBefore = (cargo->m_flags & GameObject::ACTIVE) != 0;
    c.hoistBefore = sampletest::StateIndex(*hoist);
    c.cargoBefore = cargo->GetPosition();
    c.cargoHeadingBefore = Heading(*cargo);
    c.hoistHeadingBefore = Heading(*hoist);
    c.bay = bay->GetPosition();
    c.pad = hoist->GetPosition();

    // On the pad, frame by frame, until the hoist is back waiting; a frame off the pad and back
    // once it holds the crate.
    for (int t = kFrame; t <= 8000; t += kFrame) {
        bool const off = c.recalledAt < 0 && sampletest::StateIndex(*hoist) == sample::kHoistTurned;
        if (off)
            c.recalledAt = t;
        put(padX, off ? offZ : padZ);
        game.Frame();
        Moment m;
        m.ms = t;
        m.hoist = sampletest::StateIndex(*hoist);
        m.cargo = cargo->GetPosition();
        m.cargoHeading = Heading(*cargo);
        m.hoistHeading = Heading(*hoist);
        m.shown = (cargo->m_flags & GameObject::VISIBLE) != 0;
        m.active = (cargo->m_flags & GameObject::ACTIVE) != 0;
        m.letGo = hoist->GetTarget() == nullptr;
        m.scriptArg = hoist->m_scriptArg;
        c.run.push_back(m);
        if (c.run.size() > 1 && m.hoist == sample::kHoistWaiting && c.run[c.run.size() - 2].hoist != sample::kHoistWaiting)
            break;
    }
    // Still on the pad: the step made during the run calls nothing.
    c.stayedWaitingFrames = 0;
    for (int i = 0; i < kWaitFrames; ++i) {
        put(padX, padZ);
        game.Frame();
        if (sampletest::StateIndex(*hoist) != sample::kHoistWaiting)
            break;
        ++c.stayedWaitingFrames;
    }
    // Off and on again: a new call.
    for (int i = 0; i < 5; ++i) {
        put(padX, offZ);
        game.Frame();
    }
    for (int ms = kFrame; ms <= 1000; ms += kFrame) {
        put(padX, padZ);
        game.Frame();
        if (sampletest::StateIndex(*hoist) != sample::kHoistWaiting) {
            c.calledAgainMs = ms;
            break;
        }
    }
    for (int i = 0; i < 5; ++i) {
        put(padX, padZ);
        game.Frame();
    }
    c.shownAgain = (cargo->m_flags & GameObject::VISIBLE) != 0;
    return c;
}

// The first moment at or after `from` whose hoist state is `state` or, with `later`, past it;
// or -1. The states a step leaves at once pass within one frame.
int FirstIn(std::vector<Moment> const& run, int state, int from = 0, bool later = false)
{
    for (int i = std::max(from, 0); i < static_cast<int>(run.size()); ++i) {
        int const h = run[static_cast<std::size_t>(i)].hoist;
        if (h == state || (later && h > state))
            return i;
    }
    return -1;
}

float Flat(vec3 const& a, vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

// A glide from `from` to `to` starting with moment `start` (-1: none): straight, at the glide
// time's even pace, keeping the heading or turning evenly from `fromHeading` to `toHeading`.
// Gives the ms it took to arrive (-1: never).
int CheckGlide(std::vector<Moment> const& m, int start, vec3 const& from, vec3 const& to, float fromHeading,
               float toHeading, char const* what)
{
    if (start < 0)
        return -1;
    float const way = Flat(from, to);
    int const t0 = m[static_cast<std::size_t>(start)].ms;
    for (int i = start; i < static_cast<int>(m.size()); ++i) {
        Moment const& f = m[static_cast<std::size_t>(i)];
        float const done = Flat(f.cargo, from) / way;
        float const pace = std::min(1.0f, float(f.ms - t0) / float(sample::kHoistGlideMs));
        EXPECT_NEAR(Flat(f.cargo, to), (1.0f - done) * way, 2.0f) << what << ": off the line at " << f.ms << " ms";
        EXPECT_NEAR(done, pace, 0.02f) << what << ": not the hoist's pace at " << f.ms << " ms";
        EXPECT_LT(Turn(f.cargoHeading, fromHeading + (toHeading - fromHeading) * pace), 0.02f)
            << what << ": heading " << f.cargoHeading << " at " << f.ms << " ms";
        EXPECT_TRUE(f.shown) << what << ": hidden on the way";
        EXPECT_FALSE(f.active) << what << ": in play on the way";
        if (Flat(f.cargo, to) < 0.5f)
            return f.ms - t0;
    }
    return -1;
}

TEST(SampleHoistMesa, ThePadCallsTheCrateOverTheHoistsTimeAndSendsItHomeTurnedAsItsBay)
{
    Call c;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { c = PlayTheHoist(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(c.missing, "");
    std::vector<Moment> const& m = c.run;
    ASSERT_FALSE(m.empty());
    float const heading = float(sample::kCargoHeading) * kDegree, bayHeading = float(sample::kCargoBayHeading) * kDegree;

    // Short of the pad: nothing moves.
    EXPECT_EQ(c.hoistBefore, sample::kHoistWaiting);
    EXPECT_FALSE(c.shownBefore) << "the crate is shown before the call";
    EXPECT_FALSE(c.activeBefore) << "the crate is in play before the call";
    EXPECT_LT(Flat(c.cargoBefore, c.bay), 0.5f) << "the crate is not in its bay";
    EXPECT_NEAR(c.cargoHeadingBefore, heading, 1e-3f);
    EXPECT_NEAR(c.hoistHeadingBefore, 0.0f, 1e-3f);
    ASSERT_GT(Flat(c.bay, c.pad), 100.0f);

    // Called: shown within a few frames with the hoist's time set, drawn to the pad in that time
    // without turning.
    int const drawing = FirstIn(m, sample::kHoistDrawing);
    ASSERT_GE(drawing, 0) << "the hoist never drew the crate";
    EXPECT_LE(m[static_cast<std::size_t>(drawing)].ms, 3 * kFrame);
    EXPECT_EQ(m[static_cast<std::size_t>(drawing)].scriptArg, sample::kHoistGlideMs);
    int const arrived = CheckGlide(m, drawing, c.bay, c.pad, heading, heading, "drawn");
    EXPECT_GE(arrived, sample::kHoistGlideMs) << "drawn in another time than the hoist's";
    EXPECT_LE(arrived, sample::kHoistGlideMs + kFrame) << "drawn in another time than the hoist's";

    // Landed: in play, and the hoist turned like it, for the hold.
    int const turned = FirstIn(m, sample::kHoistTurned, drawing);
    ASSERT_GT(turned, drawing) << "the crate never landed";
    int const released = FirstIn(m, sample::kHoistReleased, turned, true);
    ASSERT_GT(released, turned) << "the hoist never let the crate go";
    for (int i = turned; i < released; ++i) {
        Moment const& f = m[static_cast<std::size_t>(i)];
        EXPECT_LT(Flat(f.cargo, c.pad), 0.5f) << "the held crate moved";
        EXPECT_TRUE(f.active && f.shown) << "the landed crate is not shown in play at " << f.ms << " ms";
        EXPECT_LT(Turn(f.hoistHeading, heading), 1e-3f) << "the hoist did not turn like the crate";
    }
    // A timed step is taken on the frame after the one its time is up in.
    int const held = m[static_cast<std::size_t>(released)].ms - m[static_cast<std::size_t>(turned)].ms;
    EXPECT_GE(held, sample::kHoistHoldMs);
    EXPECT_LE(held, sample::kHoistHoldMs + 2 * kFrame);

    // Home, out of play, in the same time, turning to its bay's heading; then hidden and let go.
    int const returning = FirstIn(m, sample::kHoistReturning, released);
    ASSERT_GE(returning, released) << "the crate never went home";
    int const home = CheckGlide(m, returning, c.pad, c.bay, heading, bayHeading, "sent home");
    EXPECT_GE(home, sample::kHoistGlideMs) << "sent home in another time than the hoist's";
    EXPECT_LE(home, sample::kHoistGlideMs + kFrame) << "sent home in another time than the hoist's";
    Moment const& last = m.back();
    EXPECT_EQ(last.hoist, sample::kHoistWaiting);
    EXPECT_LT(Flat(last.cargo, c.bay), 0.5f);
    EXPECT_LT(Turn(last.cargoHeading, bayHeading), 1e-3f) << "not turned as its bay";
    EXPECT_FALSE(last.shown) << "the stowed crate is still shown";
    EXPECT_FALSE(last.active);
    EXPECT_TRUE(last.letGo) << "the hoist still holds the crate";

    // The step made while it ran is forgotten; a new one calls it.
    EXPECT_GT(c.recalledAt, 0) << "the test never stepped off and on during the run";
    int again = -1;
    for (int i = returning; i < static_cast<int>(m.size()) && again < 0; ++i)
        if (int const h = m[static_cast<std::size_t>(i)].hoist; h != sample::kHoistWaiting && h < sample::kHoistReturning)
            again = m[static_cast<std::size_t>(i)].ms;
    EXPECT_EQ(again, -1) << "the hoist ran again (ms) for a call made while it ran";
    EXPECT_EQ(c.stayedWaitingFrames, kWaitFrames) << "the hoist answered a call made while it ran";
    EXPECT_GT(c.calledAgainMs, 0) << "a new step on the pad did not call the hoist";
    EXPECT_LE(c.calledAgainMs, 3 * kFrame);
    EXPECT_TRUE(c.shownAgain);
}

} // namespace samplehoist
