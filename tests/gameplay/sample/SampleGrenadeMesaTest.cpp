// On Mesa, the HUD's grenade button in a match the program hosts: the player comes with his
// rank's grenade, the button is drawn with his count on it, and a finger's tap on it throws the
// grenade along his view; it flies out across the room and goes off, its blast dealt by the host.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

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

// Pixels of a colour anywhere on the screen.
int PixelsOf(sample::Colour const& colour)
{
    int count = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            count += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, 10) ? 1 : 0;
    return count;
}

// The object of a metatype in play nearest to a point, if any.
GameObject* Nearest(World& world, int metatype, GameObject::vec3 const& to)
{
    GameObject* nearest = nullptr;
    GameObjectManager* objects = world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == metatype && !o->IsUnspawned() &&
            (!nearest || o->GetPosition().getDistanceFrom(to) < nearest->GetPosition().getDistanceFrom(to)))
            nearest = o;
    return nearest;
}

// Level of the left channel's second difference over frames from first: noise keeps most of
// its level (more than its frame-to-frame change), while the music's notes, a few hundred Hz
// at 32 kHz, fall to a tenth of their change, so a crack of noise stands far clear of them.
double CaptureRoughness(std::vector<int16_t> const& s, std::size_t first, std::size_t frames)
{
    double sum = 0;
    for (std::size_t i = first + 2; i < first + frames; ++i) {
        double const v = double(s[2 * i]) - 2.0 * double(s[2 * (i - 1)]) + double(s[2 * (i - 2)]);
        sum += v * v;
    }
    return std::sqrt(sum / double(frames - 2));
}

// Whether an object of a metatype is in play.
bool InPlay(World& world, int metatype)
{
    GameObjectManager* objects = world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == metatype && !o->IsUnspawned())
            return true;
    return false;
}

// The match's grenade in play (taken or thrown), if any.
GameObject* LiveGrenade(World& world)
{
    GameObjectManager* objects = world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == sample::kMatchGrenadeMetatype && !o->IsUnspawned())
            return o;
    return nullptr;
}

// What the grenade button's tap did in the match.
struct Thrown {
    std::string why;
    int buttonPixels = -1;
    int pooled = -1, before = -1, after = -1, kind = -1;
    bool flew = false, wentOff = false, thrownByHim = false;
    float reach = -1.0f;  // from the hand it left to where it went off, across the floor
    // Where it left his hand from his feet: up, and ahead along his facing.
    float handUp = -1.0f, handAhead = -1.0f;
    int deaths = -1;
    bool dead = false;
    int fireBefore = -1, fireAtBlast = -1;  // the explosion's pixels before the throw, and at most after it went off
    int sparksAtBlast = -1;                 // the impact's sparks' pixels at most after it went off
    float flashFromBlast = -1.0f;           // from where it went off to the explosion put there
    bool impactThere = false;               // a bullet's impact put there instead
    bool explosionGone = false;             // the explosion out of play once its fire has died
};

// Hosts the match, taps the grenade button and follows the grenade until it goes off. With
// standInTheBlast the test puts the player where the flying grenade is, so that he is caught.
Thrown TapTheGrenade(bool standInTheBlast)
{
    Thrown seen;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        Gameplay* gameplay = game.Game();
        World* world = gameplay->GetWorld();
        WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
        Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
        if (!player || !sync) {
            seen.why = "no player";
            return;
        }
        for (int i = 0; i < 30 && !player->IsStandingOnFloor(); ++i)
            game.Frame();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        seen.buttonPixels = GrenadeButtonPixels();
        seen.fireBefore = PixelsOf(sample::kExplosionColour);
        seen.pooled = world->CountAvailableObjects(sample::kMatchGrenadeMetatype);
        seen.kind = player->GetCurrentGrenadeId();
        seen.before = player->GetNumGrenades(0);
        GameObject::vec3 const from = player->GetPosition();
        GameObject::vec3 const facing = player->GetDirection();
        // The tap, held three frames, and the grenade followed in his hand until it leaves it.
        sampletest::Fingers fingers(game);
        sampletest::ScreenPoint const button =
            sampletest::HudOnScreen(float(sample::kHudGrenadeButton[0]), float(sample::kHudGrenadeButton[1]));
        std::uint32_t const finger = fingers.Down(button);
        GameObject* grenade = nullptr;
        GameObject::vec3 hand;
        for (int i = 0; i < 60 && !(grenade && !player->GetHeldGrenade()); ++i) {
            if (i == 3)
                fingers.Up(finger, button);
            if (GameObject* held = player->GetHeldGrenade()) {
                grenade = held;
                hand = held->GetPosition();
            }
            game.Frame();
        }
        if (!grenade)
            grenade = LiveGrenade(*world);
        else {
            GameObject::vec3 const off = hand - from;
            float const across = std::hypot(facing.X, facing.Z);
            seen.handUp = off.Y;
            seen.handAhead = across > 0.0f ? (off.X * facing.X + off.Z * facing.Z) / across : 0.0f;
        }
        GameObject::vec3 last;
        for (int i = 0; i < 200 && grenade && !grenade->IsUnspawned(); ++i) {
            last = grenade->GetPosition();
            seen.flew = seen.flew || (grenade != player->GetHeldGrenade() && last.getDistanceFrom(hand) > 100.0f);
            seen.thrownByHim = seen.thrownByHim || grenade->GetThrower() == player;
            if (standInTheBlast && seen.flew) {
                GameObject::vec3 at = last;
                at.Y = from.Y;
                player->SetPosition(at);
                player->InitRoom();
            }
            game.Frame();
        }
        seen.after = player->GetNumGrenades(0);
        seen.wentOff = grenade && grenade->IsUnspawned();
        seen.reach = std::hypot(last.X - hand.X, last.Z - hand.Z);
        GameObject* flash = Nearest(*world, sample::kExplosionMetatype, last);
        if (flash)
            seen.flashFromBlast = flash->GetPosition().getDistanceFrom(last);
        GameObject* impact = Nearest(*world, sample::kImpactMetatype, last);
        seen.impactThere = impact && impact->GetPosition().getDistanceFrom(last) < 100.0f;
        seen.fireAtBlast = PixelsOf(sample::kExplosionColour);
        seen.sparksAtBlast = PixelsOf(sample::kImpactColour);
        for (int i = 0; i < 6; ++i) {
            game.Frame();
            seen.fireAtBlast = std::max(seen.fireAtBlast, PixelsOf(sample::kExplosionColour));
            seen.sparksAtBlast = std::max(seen.sparksAtBlast, PixelsOf(sample::kImpactColour));
        }
        // Its fire dies within its time (frames of 33 ms, and as many again to spare).
        for (int i = 0; i < 2 * sample::kExplosionEffectMs / 33 && flash && !flash->IsUnspawned(); ++i)
            game.Frame();
        seen.explosionGone = flash && flash->IsUnspawned();
        seen.dead = player->IsDead();
        seen.deaths = sync->GetMatchStateBlock().players[sync->GetLocalPlayerId()].GetDeaths();
    });
    if (!run.ready)
        seen.why = "not ready";
    else if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SampleGrenadeMesa, ATapOnTheGrenadeButtonThrowsTheRanksGrenadeAcrossTheRoomWhereItGoesOff)
{
    Thrown const seen = TapTheGrenade(false);
    if (seen.why == "not ready")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_GT(seen.buttonPixels, 200) << "the grenade button is not drawn";
    EXPECT_EQ(seen.pooled, sample::kMatchGrenadePool) << "the match level pools no grenades";
    EXPECT_EQ(seen.kind, 0);
    EXPECT_EQ(seen.before, 1) << "the first rank's grenade is not in the player's loadout";
    EXPECT_TRUE(seen.flew) << "the tap threw no grenade";
    EXPECT_TRUE(seen.thrownByHim);
    // It leaves from his left hand at the front of his forearm, not from his feet.
    EXPECT_NEAR(seen.handUp, sample::kArmsLeftForearm[1], 40.0f) << "the grenade did not leave from his hand";
    EXPECT_NEAR(seen.handAhead, sample::kArmsLeftForearm[2] + sample::kArmsForearmLength, 40.0f)
        << "the grenade did not leave from his hand";
    EXPECT_EQ(seen.after, 0) << "the throw did not use the grenade";
    EXPECT_TRUE(seen.wentOff) << "the grenade never went off";
    // Out of its own blast's reach of the thrower (who stands a forearm behind his hand), as far
    // as a player across the middle room.
    EXPECT_GT(seen.reach, 400.0f);
    EXPECT_LT(seen.reach, 700.0f);
    EXPECT_FALSE(seen.dead);
    EXPECT_EQ(seen.deaths, 0);
    // Its explosion where it went off, in the thrower's view: its own fire, not a bullet's
    // sparks, gone again once its fire has died.
    EXPECT_GE(seen.flashFromBlast, 0.0f) << "no explosion where the grenade went off";
    EXPECT_LT(seen.flashFromBlast, 60.0f);
    EXPECT_FALSE(seen.impactThere) << "a bullet's impact stands for the explosion";
    EXPECT_LT(seen.fireBefore, 20);
    EXPECT_GT(seen.fireAtBlast, seen.fireBefore + 2000) << "the explosion's fire is not drawn";
    EXPECT_LT(seen.sparksAtBlast, 20) << "the explosion draws a bullet's sparks";
    EXPECT_TRUE(seen.explosionGone) << "the explosion stays in play";
}

TEST(SampleGrenadeMesa, APlayerWhereTheGrenadeGoesOffDiesAndHisDeathCounts)
{
    Thrown const seen = TapTheGrenade(true);
    if (seen.why == "not ready")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_TRUE(seen.flew) << "the tap threw no grenade";
    EXPECT_TRUE(seen.wentOff);
    EXPECT_TRUE(seen.dead) << "the blast did not kill the player in it";
    EXPECT_EQ(seen.deaths, 1);
}

// The sound the program plays, into a capture sink: the grenade's bang is heard where it goes
// off, and not before the throw: its crack of noise, and its own low tone, strong and far above
// the frequencies beside it (a shot's noise burst has no such tone).
TEST(SampleGrenadeMesa, TheGrenadeGoingOffIsHeard)
{
    constexpr std::size_t kWindow = 512;
    constexpr unsigned kGenerousMs = 20000;
    audex::CaptureSink sink;
    audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &sink);
    std::string why;
    double before = -1.0, after = -1.0;
    // Long windows, so that the low tone stands apart from its neighbours (16 Hz apart at 32 kHz).
    constexpr std::size_t kToneWindow = 2048;
    int toneBefore = -1, toneAfter = -1;
    double loudestTone = 0.0;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
        if (!player) {
            why = "no player";
            return;
        }
        // Each frame followed by some output, as a device would take it.
        auto frame = [&] {
            game.Frame();
            sink.WaitForFrames(sink.FrameCount() + 256, kGenerousMs);
        };
        for (int i = 0; i < 60; ++i)
            frame();
        if (InPlay(*world, sample::kExplosionMetatype)) {
            why = "an explosion before the throw";
            return;
        }
        std::size_t const thrown = static_cast<std::size_t>(sink.FrameCount());
        sampletest::Fingers fingers(game);
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudGrenadeButton[0]), float(sample::kHudGrenadeButton[1])));
        GameObject* grenade = LiveGrenade(*world);
        // Where the output stood as the frame that put its explosion in play began: its machine
        // puts the explosion there before its bang, and leaves play only after. On a slow
        // machine each frame is followed by far more output than 256 frames, so the output
        // after the grenade has left play can be well past the bang's crack.
        std::size_t wentOff = 0;
        bool exploded = false;
        for (int i = 0; i < 200 && grenade && !grenade->IsUnspawned(); ++i) {
            std::size_t const at = static_cast<std::size_t>(sink.FrameCount());
            frame();
            if (!exploded && InPlay(*world, sample::kExplosionMetatype)) {
                exploded = true;
                wentOff = at;
            }
        }
        if (!grenade || !grenade->IsUnspawned()) {
            why = "the grenade never went off";
            return;
        }
        if (!exploded) {
            why = "no explosion where the grenade went off";
            return;
        }
        // Play on until the output holds the whole bang, and as much again, past that mark: a
        // late sound thread starts it late.
        constexpr std::size_t kFramesPerMs = 32;  // the capture's 32 kHz
        std::size_t const tail = std::size_t(2 * sample::kExplosionMs) * kFramesPerMs;
        for (int i = 0; i < 12 || (i < 400 && static_cast<std::size_t>(sink.FrameCount()) < wentOff + tail); ++i)
            frame();
        std::vector<int16_t> const samples = sink.Samples();
        std::size_t const end = samples.size() / 2;
        before = 0.0;
        for (std::size_t at = thrown > 16 * kWindow ? thrown - 16 * kWindow : 0; at + kWindow <= thrown; at += kWindow / 2)
            before = std::max(before, CaptureRoughness(samples, at, kWindow));
        after = 0.0;
        for (std::size_t at = wentOff > 4 * kWindow ? wentOff - 4 * kWindow : 0; at + kWindow <= end; at += kWindow / 2)
            after = std::max(after, CaptureRoughness(samples, at, kWindow));
        auto const toneAt = [&](std::size_t at) {
            return sampletest::ToneHeard(samples, at, kToneWindow, sample::kExplosionTone, {0.6, 0.8});
        };
        toneBefore = toneAfter = 0;
        for (std::size_t at = thrown > 8 * kToneWindow ? thrown - 8 * kToneWindow : 0; at + kToneWindow <= thrown; at += kToneWindow / 2)
            toneBefore += toneAt(at) ? 1 : 0;
        for (std::size_t at = wentOff > 2 * kToneWindow ? wentOff - 2 * kToneWindow : 0; at + kToneWindow <= end; at += kToneWindow / 2) {
            toneAfter += toneAt(at) ? 1 : 0;
            loudestTone = std::max(loudestTone, sampletest::TonePower(samples, at, kToneWindow, sample::kExplosionTone));
        }
    });
    audex::SetPcmDeviceFactory(nullptr, nullptr);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    EXPECT_GT(after, 4.0 * before + 500.0) << "no bang: its crack " << after << " against " << before << " before the throw";
    EXPECT_EQ(toneBefore, 0) << "the bang's tone before the throw";
    EXPECT_GE(toneAfter, 4) << "the bang's own tone is not heard (its power at most " << loudestTone << ")";
}

// The mission's player carries no grenade: the mission switches the button off as it starts,
// and it stays off as he plays on.
TEST(SampleGrenadeMesa, TheMissionShowsNoGrenadeButton)
{
    int atStart = -1, later = -1, grenades = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        for (int i = 0; i < 6; ++i)
            game.Frame();
        atStart = GrenadeButtonPixels();
        for (int i = 0; i < 60; ++i)
            game.Frame();
        later = GrenadeButtonPixels();
        World* world = game.Game()->GetWorld();
        if (Character* player = Character::Cast(world ? world->GetPlayer() : nullptr))
            grenades = player->GetNumGrenades(player->GetCurrentGrenadeId());
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_EQ(grenades, 0) << "the mission's player has a grenade";
    EXPECT_EQ(atStart, 0) << "the grenade button shows in the mission";
    EXPECT_EQ(later, 0) << "the grenade button came back in the mission";
}

// A player who took grenades at the rack, and one who carries none: whether the button shows
// for him out of a ride.
struct RideCase {
    int grenades;
    bool shown;
};
constexpr RideCase kRideCases[] = {{2, true}, {0, false}};

// The mission played on Mesa, the player, its HUD and the ride's object (by name) found, a few
// frames settled and the player given `grenades` as the rack's refill gives them, with the button
// it brings; then `ride(game, player, hud, object)`. `missing` names what the game lacked.
template <typename Ride>
sampletest::MesaRun RideWithGrenades(int grenades, char const* object, char const* what, std::string& missing, Ride const& ride)
{
    return sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
        GameObject* rideObject = objects ? objects->GetGameObjectByName(object) : nullptr;
        if (!hud || !player || !rideObject) {
            missing = !hud ? "no HUD" : !player ? "no player" : std::string("no ") + what;
            return;
        }
        for (int i = 0; i < 10; ++i)
            game.Frame();
        player->SetNumGrenades(grenades, 0);
        if (grenades > 0)
            hud->ActivateElement(7);
        ride(game, *player, *hud, *rideObject);
    });
}

// Back from the gunship the button follows his grenades: a player who took some at the rack can
// throw them, one who carries none sees no button.
TEST(SampleGrenadeMesa, BackFromTheGunshipTheGrenadeButtonShowsOnlyForAPlayerWithGrenades)
{
    for (RideCase const c : kRideCases) {
        std::string missing;
        bool flew = false, landed = false;
        int onGunship = -1, back = -1;
        auto const fly = [&](sampletest::SampleGame& game, Character& player, Hud& hud, GameObject& zone) {
            HudDisplayModes* modes = hud.GetDisplayModes();
            if (!modes) {
                missing = "no display modes";
                return;
            }
            zone.SetPosition(player.GetPosition());
            for (int i = 0; i < 90 && !modes->m_ac130; ++i)
                game.Frame();
            flew = modes->m_ac130;
            for (int i = 0; i < 5; ++i)
                game.Frame();
            onGunship = GrenadeButtonPixels();
            for (int i = 0; i < 2000 && modes->m_ac130; ++i)
                game.Frame();
            landed = !modes->m_ac130;
            for (int i = 0; i < 20; ++i)
                game.Frame();
            back = GrenadeButtonPixels();
        };
        sampletest::MesaRun const run = RideWithGrenades(c.grenades, sample::kGunshipZoneName, "gunship zone", missing, fly);
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        SCOPED_TRACE(c.grenades);
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_EQ(missing, "");
        ASSERT_TRUE(flew) << "the zone did not put him on the gunship";
        ASSERT_TRUE(landed) << "the gunship's display stayed";
        EXPECT_EQ(onGunship, 0) << "a grenade button on the gunship's display";
        if (c.shown)
            EXPECT_GT(back, 20) << "no grenade button for his grenades after the gunship";
        else
            EXPECT_EQ(back, 0) << "a grenade button after the gunship with no grenade";
    }
}

// Out of the ride at its way's end the button follows his grenades too: the vehicle that lets
// him out keeps it for a player who took some at the rack and takes it away from one without.
TEST(SampleGrenadeMesa, OutOfTheRideTheGrenadeButtonShowsOnlyForAPlayerWithGrenades)
{
    for (RideCase const c : kRideCases) {
        std::string missing;
        bool gotIn = false, out = false;
        int before = -1, back = -1, kept = -1;
        auto const drive = [&](sampletest::SampleGame& game, Character& player, Hud&, GameObject& vehicle) {
            game.Frame();
            game.Frame();
            before = GrenadeButtonPixels();
            // Into the ride's zone, beside the vehicle.
            player.SetPosition({860.0f, player.GetPosition().Y, 130.0f});
            player.UpdateFloor(false);
            for (int ms = 0; ms < 12000 && !out; ms += sampletest::SampleGame::kFrameMs) {
                game.Frame();
                bool const riding = player.m_followObject == &vehicle;
                gotIn = gotIn || riding;
                out = gotIn && !riding;
            }
            for (int i = 0; i < 20; ++i)
                game.Frame();
            back = GrenadeButtonPixels();
            sampletest::KeepMesaShot(c.shown ? "ride_out_grenades" : "ride_out_none");
            // And it stays as he stands there.
            for (int i = 0; i < 60; ++i)
                game.Frame();
            kept = GrenadeButtonPixels();
        };
        sampletest::MesaRun const run = RideWithGrenades(c.grenades, sample::kVehicleName, "vehicle", missing, drive);
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        SCOPED_TRACE(c.grenades);
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_EQ(missing, "");
        ASSERT_TRUE(gotIn) << "the zone did not put him in the vehicle";
        ASSERT_TRUE(out) << "the vehicle did not let him out";
        if (c.shown) {
            EXPECT_GT(before, 20) << "no grenade button for his grenades before the ride";
            EXPECT_GT(back, 20) << "no grenade button for his grenades out of the ride";
            EXPECT_GT(kept, 20) << "the grenade button went after the ride";
        } else {
            EXPECT_EQ(back, 0) << "a grenade button out of the ride with no grenade";
            EXPECT_EQ(kept, 0) << "a grenade button came back after the ride with no grenade";
        }
    }
}

} // namespace
