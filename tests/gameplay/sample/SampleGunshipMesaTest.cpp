// On Mesa, the sample mission's gunship section: with the player in its zone, the zone's machine
// gives him the gunship's guns and puts the HUD on the gunship's display. "GUNSHIP" and the
// gunship's weapon selector are drawn, the walking controls and the radar go; the selector's
// mark stands on the slot of the gun in hand, the zoom on its view, the reload bar grows while
// it reloads; the view is thermal, and the colours' switch inverts it.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Effects/DecimatedEffect.h"
#include "Effects/PostEffects.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplegunship {

namespace sample = vntools::sample;

// Pixels of a colour in a HUD box (left, top, right, bottom in HUD units).
int PixelsIn(int x0, int y0, int x1, int y1, std::array<std::uint8_t, 3> colour, int tolerance = 12)
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(x0), float(y0));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(x1), float(y1));
    int n = 0;
    for (int y = std::max(a.y, 0); y < std::min(b.y, sampletest::kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, sampletest::kMesaWidth); ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

struct Display {
    int text = 0, panel = 0, radar = 0;
    int ammo = 0;  // the ammunition panel's pixels
    bool stick = false;  // the move stick's control shown
    std::array<int, 3> marks{};  // the mark's pixels in each slot
};

Display See(Hud& hud)
{
    Display d;
    int const tx = sample::kHudGunshipText[0], ty = sample::kHudGunshipText[1];
    int const tw = sample::kHudGunshipTextWidth / 2, th = sample::kHudGunshipTextHeight / 2;
    d.text = PixelsIn(tx - tw, ty - th, tx + tw, ty + th + 6, {255, 255, 255}, 40);
    int const sx = sample::kHudGunshipSelector[0], sy = sample::kHudGunshipSelector[1];
    int const sw = sample::kHudGunshipSlotWidth, sh = sample::kHudGunshipSelectorHeight;
    d.panel = PixelsIn(sx, sy, sx + 3 * sw, sy + sh, sample::kHudGunshipSelectorColour);
    // Each slot within a few units of its edges, which the screen's stretch blurs.
    for (int k = 0; k < 3; ++k)
        d.marks[static_cast<std::size_t>(k)] =
            PixelsIn(sx + k * sw + 8, sy + 6, sx + (k + 1) * sw - 8, sy + sh - 6, sample::kHudGunshipMarkColour);
    HUDControl const* stick = hud.GetEngine()->FindControlByName("Thumbstick_move");
    d.stick = stick && stick->IsVisible() && stick->IsActive();
    d.radar = PixelsIn(sample::kHudRadar[0], sample::kHudRadar[1], sample::kHudRadar[0] + sample::kHudRadarSize,
                       sample::kHudRadar[1] + sample::kHudRadarSize, sample::kHudRadarColour);
    int const ax = sample::kHudAmmoPanel[0], ay = sample::kHudAmmoPanel[1];
    int const aw = sample::kHudAmmoHalfWidth - 6, ah = sample::kHudAmmoHalfHeight - 6;
    d.ammo = PixelsIn(ax - aw, ay - ah, ax + aw, ay + ah, sample::kHudPanelColour);
    return d;
}

// What the gunship tests need of the mission in play, or what is missing.
struct InPlay {
    World* world = nullptr;
    Hud* hud = nullptr;
    Character* player = nullptr;
    GameObject* zone = nullptr;
    HudDisplayModes* modes = nullptr;
    std::string missing;
};

InPlay FindInPlay(sampletest::SampleGame& game)
{
    InPlay in;
    in.world = game.Game() ? game.Game()->GetWorld() : nullptr;
    in.hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
    in.player = in.world ? Character::Cast(in.world->GetPlayer()) : nullptr;
    in.zone = in.world ? in.world->GetGameObjectManager()->GetGameObjectByName(sample::kGunshipZoneName) : nullptr;
    in.modes = in.hud ? in.hud->GetDisplayModes() : nullptr;
    in.missing = !in.hud ? "no HUD" : !in.player ? "no player" : !in.zone ? "no gunship zone" : !in.modes ? "no display modes"
               : !sampletest::HasMesaFrame() ? "no frame" : "";
    return in;
}

TEST(SampleGunshipMesa, ThePlayerInTheGunshipZoneGetsTheGunshipsDisplay)
{
    std::string missing;
    Display before, on, third;
    bool modeBefore = true, modeOn = false;
    int frames = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
        GameObject* zone = objects ? objects->GetGameObjectByName(sample::kGunshipZoneName) : nullptr;
        HudDisplayModes* modes = hud ? hud->GetDisplayModes() : nullptr;
        if (!hud || !player || !zone || !modes || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !zone ? "no gunship zone" : !modes ? "no display modes" : "no frame";
            return;
        }
        // Away from the player, the zone waits.
        for (int i = 0; i < 20; ++i)
            game.Frame();
        before = See(*hud);
        modeBefore = modes->m_ac130;
        // The zone comes to the player.
        zone->SetPosition(player->GetPosition());
        for (frames = 0; frames < 60 && !modes->m_ac130; ++frames)
            game.Frame();
        for (int i = 0; i < 3; ++i)
            game.Frame();
        modeOn = modes->m_ac130;
        on = See(*hud);
        // The HUD marks the gun in hand: the HUD's choice of the third gun takes it.
        Weapon const* held = nullptr;
        for (int i = 0; i < 60 && !(held && held->GetWeaponClass() == sample::kGunshipGunClasses[2]); ++i) {
            hud->SetAC130Weapon(2);
            game.Frame();
            held = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
        }
        for (int i = 0; i < 5; ++i)
            game.Frame();
        third = See(*hud);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_FALSE(modeBefore) << "the gunship's display before the player was in its zone";
    EXPECT_EQ(before.panel + before.marks[0], 0) << "the gunship's selector drawn before";
    EXPECT_GT(before.radar, 100) << "no radar before";
    EXPECT_TRUE(before.stick) << "no move stick before";
    ASSERT_TRUE(modeOn) << "the zone did not put up the gunship's display";
    EXPECT_GT(on.text, 40) << "\"GUNSHIP\" is not drawn";
    EXPECT_GT(on.panel, 200) << "the gunship's selector is not drawn";
    EXPECT_GT(on.marks[0], 200) << "the selector marks no first gun";
    EXPECT_EQ(on.marks[1] + on.marks[2], 0);
    EXPECT_EQ(on.radar, 0) << "the radar stays on the gunship's display";
    EXPECT_FALSE(on.stick) << "the move stick stays on the gunship's display";
    // The ammunition panel is the weapon panel's: it stays, counting the gun's rounds.
    EXPECT_GT(before.ammo, 1000) << "no ammunition panel before";
    EXPECT_GT(on.ammo, before.ammo * 9 / 10) << "the ammunition panel went with the gunship's display";
    EXPECT_GT(third.ammo, before.ammo * 9 / 10) << "the ammunition panel went with the third gun";
    EXPECT_GT(third.marks[2], 200) << "the selector's mark did not move to the third gun";
    EXPECT_EQ(third.marks[0] + third.marks[1], 0);
}

} // namespace samplegunship

namespace samplegunship {

Weapon* Held(Character& c)
{
    return dynamic_cast<Weapon*>(c.GetCurrentWeapon());
}

int HeldClass(Character& c)
{
    Weapon const* w = Held(c);
    return w ? w->GetWeaponClass() : -1;
}

// The selector's mark in the middle third of each slot: the screen's width stretches the
// selector's clip about its left edge, so a slot's edges move by more than the margins of See.
std::array<int, 3> SlotMarks()
{
    std::array<int, 3> marks{};
    int const sx = sample::kHudGunshipSelector[0], sy = sample::kHudGunshipSelector[1];
    int const sw = sample::kHudGunshipSlotWidth, sh = sample::kHudGunshipSelectorHeight;
    for (int k = 0; k < 3; ++k)
        marks[static_cast<std::size_t>(k)] =
            PixelsIn(sx + k * sw + sw / 3, sy + 6, sx + k * sw + 2 * sw / 3, sy + sh - 6, sample::kHudGunshipMarkColour);
    return marks;
}

// Under "GUNSHIP": the zoom's mark in each of its slots, and the reload bar's pixels.
struct Gauges {
    std::array<int, 3> zoom{};
    int reload = 0;
};

Gauges SeeGauges()
{
    Gauges g;
    int const cx = sample::kHudGunshipText[0] + sample::kHudGunshipZoomOffset[0];
    int const cy = sample::kHudGunshipText[1] + sample::kHudGunshipZoomOffset[1];
    int const zw = sample::kHudGunshipZoomSlotWidth, zh = sample::kHudGunshipZoomHeight;
    for (int k = 0; k < 3; ++k) {
        int const x0 = cx - 3 * zw / 2 + k * zw;
        g.zoom[static_cast<std::size_t>(k)] =
            PixelsIn(x0 + 6, cy - zh / 2 + 5, x0 + zw - 6, cy + zh / 2 - 5, sample::kHudGunshipMarkColour);
    }
    int const rx = sample::kHudGunshipText[0] + sample::kHudGunshipReloadOffset[0];
    int const ry = sample::kHudGunshipText[1] + sample::kHudGunshipReloadOffset[1];
    int const half = sample::kHudGunshipReloadLength / 2, h = sample::kHudGunshipReloadHalfHeight;
    g.reload = PixelsIn(rx - half - 4, ry - h - 4, rx + half + 4, ry + h + 4, sample::kHudGunshipReloadColour);
    return g;
}

// The player in the gunship's zone, after the frames its machine needs.
bool IntoTheGunship(sampletest::SampleGame& game, Character& player, GameObject& zone, HudDisplayModes& modes)
{
    zone.SetPosition(player.GetPosition());
    for (int frames = 0; frames < 90 && !modes.m_ac130; ++frames)
        game.Frame();
    for (int i = 0; i < 5; ++i)
        game.Frame();
    return modes.m_ac130;
}

TEST(SampleGunshipMesa, TheZoneGivesTheGunshipsGunsEachTakenWithItsZoomAndTheReloadShown)
{
    std::string missing;
    int classBefore = -1, classOn = -1;
    std::array<bool, 5> unlockedBefore{}, unlockedOn{};
    std::array<int, 3> reserveBefore{}, reserveOn{};
    Gauges gaugesOn, early, late, done;
    int magazineOn = -1, magazineDone = -1, reserveDone = -1;
    bool reloading = false;
    struct Pick {
        int slot;
        int held = -1;
        std::array<int, 3> marks{};
        Gauges gauges;
    };
    std::vector<Pick> picks(3);
    for (int i = 0; i < 3; ++i)
        picks[static_cast<std::size_t>(i)].slot = (i + 1) % 3;  // the second, the third, the first
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        InPlay const in = FindInPlay(game);
        if (!in.missing.empty()) {
            missing = in.missing;
            return;
        }
        Hud* hud = in.hud;
        Character* player = in.player;
        GameObject* zone = in.zone;
        HudDisplayModes* modes = in.modes;
        sampletest::Fingers fingers(game);
        fingers.Frames(20);
        CharacterInventory const inventory(*player);
        auto record = [&](std::array<bool, 5>& unlocked, std::array<int, 3>& reserve) {
            for (int i = 0; i < 5; ++i)
                unlocked[static_cast<std::size_t>(i)] = inventory.IsIdWeaponUnlocked(i);
            for (int k = 0; k < 3; ++k)
                reserve[static_cast<std::size_t>(k)] = player->GetReserveAmmo(sample::kGunshipGunAmmoTypes[static_cast<std::size_t>(k)]);
        };
        classBefore = HeldClass(*player);
        record(unlockedBefore, reserveBefore);
        if (!IntoTheGunship(game, *player, *zone, *modes)) {
            missing = "the zone did not put up the gunship's display";
            return;
        }
        classOn = HeldClass(*player);
        record(unlockedOn, reserveOn);
        gaugesOn = SeeGauges();
        Weapon* gun = Held(*player);
        magazineOn = gun ? gun->GetAmmo() : -1;
        // Fire with the magazine empty: the gun reloads for its time, the bar growing.
        sampletest::ScreenPoint const fire =
            sampletest::HudOnScreen(float(sample::kHudFireButton[0]), float(sample::kHudFireButton[1]));
        std::uint32_t const finger = fingers.Down(fire);
        fingers.Frames(3);
        fingers.Up(finger, fire);
        reloading = gun && gun->m_reloadTimer > 0;
        int const reloadMs = sample::kGunshipGunReloadMs[0];
        while (gun && gun->m_reloadTimer > reloadMs * 3 / 4)
            fingers.Frames(1);
        fingers.Frames(1);
        early = SeeGauges();
        while (gun && gun->m_reloadTimer > reloadMs / 4)
            fingers.Frames(1);
        fingers.Frames(1);
        late = SeeGauges();
        for (int i = 0; i < 200 && gun && gun->m_reloadTimer > 0; ++i)
            fingers.Frames(1);
        fingers.Frames(3);
        done = SeeGauges();
        magazineDone = gun ? gun->GetAmmo() : -1;
        reserveDone = player->GetReserveAmmo(sample::kGunshipGunAmmoTypes[0]);
        for (Pick& p : picks) {
            // Asked on each frame, as a held button asks, until the last switch has ended.
            for (int i = 0; i < 60 && HeldClass(*player) != sample::kGunshipGunClasses[static_cast<std::size_t>(p.slot)]; ++i) {
                hud->SetAC130Weapon(p.slot);
                fingers.Frames(1);
            }
            fingers.Frames(5);
            p.held = HeldClass(*player);
            p.marks = SlotMarks();
            p.gauges = SeeGauges();
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    // Before: the rifle in hand, the gunship's guns locked and without rounds.
    EXPECT_EQ(classBefore, 2);
    EXPECT_EQ(unlockedBefore, (std::array<bool, 5>{true, true, false, false, false}));
    EXPECT_EQ(reserveBefore, (std::array<int, 3>{0, 0, 0}));
    // In the zone: the 20 mm in hand, every gun his with its rounds, the rifle and launcher kept.
    EXPECT_EQ(classOn, sample::kGunshipGunClasses[0]);
    EXPECT_EQ(unlockedOn, (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_EQ(reserveOn, sample::kGunshipGunRounds);
    EXPECT_EQ(magazineOn, 0) << "the magazines load on the first reload";
    // The 20 mm is the widest view: the zoom's third slot.
    EXPECT_GT(gaugesOn.zoom[2], 20) << "the zoom marks nothing for the 20 mm";
    EXPECT_EQ(gaugesOn.zoom[0] + gaugesOn.zoom[1], 0);
    EXPECT_EQ(gaugesOn.reload, 0) << "the reload bar shows before a reload";
    // The reload: the bar grows with the time gone, then goes; the magazine is full.
    EXPECT_TRUE(reloading) << "fire with an empty magazine did not start the reload";
    int const fullBar = (sampletest::HudOnScreen(float(sample::kHudGunshipReloadLength), 0).x) *
                        (sampletest::HudOnScreen(0, float(2 * sample::kHudGunshipReloadHalfHeight)).y);
    EXPECT_GT(early.reload, fullBar / 8) << "a quarter into the reload";
    EXPECT_LT(early.reload, fullBar / 2);
    EXPECT_GT(late.reload, fullBar * 5 / 8) << "three quarters into the reload";
    EXPECT_LT(late.reload, fullBar);
    EXPECT_EQ(done.reload, 0) << "the reload bar stays after the reload";
    EXPECT_EQ(magazineDone, sample::kGunshipGunMagazines[0]);
    EXPECT_EQ(reserveDone, sample::kGunshipGunRounds[0] - sample::kGunshipGunMagazines[0]);
    // Each gun the HUD is asked for is taken; the selector marks its slot, the zoom the gun's.
    for (Pick const& p : picks) {
        std::size_t const k = static_cast<std::size_t>(p.slot);
        EXPECT_EQ(p.held, sample::kGunshipGunClasses[k]) << "slot " << p.slot;
        for (std::size_t j = 0; j < 3; ++j) {
            if (j == k)
                EXPECT_GT(p.marks[j], 60) << "slot " << p.slot << ": the selector does not mark it";
            else
                EXPECT_EQ(p.marks[j], 0) << "slot " << p.slot << ": the selector marks slot " << j;
            if (j == 2 - k)
                EXPECT_GT(p.gauges.zoom[j], 20) << "slot " << p.slot << ": the zoom does not mark " << j;
            else
                EXPECT_EQ(p.gauges.zoom[j], 0) << "slot " << p.slot << ": the zoom marks " << j;
        }
    }
}

// A tap on a slot of the gunship's selector takes that slot's gun in hand, and the selector marks
// it; while the player walks, a tap where the selector stands takes no gun.
TEST(SampleGunshipMesa, ATapOnASlotOfTheSelectorTakesItsGun)
{
    std::string missing;
    int walkingBefore = -1, walkingAfter = -1;
    struct Pick {
        int slot;
        int held = -1;
        int taps = 0;
        std::array<int, 3> marks{};
    };
    std::vector<Pick> picks = {{1}, {2}, {0}};
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        InPlay const in = FindInPlay(game);
        if (!in.missing.empty()) {
            missing = in.missing;
            return;
        }
        Character* player = in.player;
        GameObject* zone = in.zone;
        HudDisplayModes* modes = in.modes;
        sampletest::Fingers fingers(game);
        auto slotAt = [](int slot) {
            return sampletest::HudOnScreen(
                float(sample::kHudGunshipSelector[0] + slot * sample::kHudGunshipSlotWidth + sample::kHudGunshipSlotWidth / 2),
                float(sample::kHudGunshipSelector[1] + sample::kHudGunshipSelectorHeight / 2));
        };
        fingers.Frames(20);
        walkingBefore = HeldClass(*player);
        fingers.Tap(slotAt(1));
        fingers.Frames(60);
        walkingAfter = HeldClass(*player);
        if (!IntoTheGunship(game, *player, *zone, *modes)) {
            missing = "the zone did not put up the gunship's display";
            return;
        }
        for (Pick& p : picks) {
            int const wanted = sample::kGunshipGunClasses[static_cast<std::size_t>(p.slot)];
            // A tap whose switch did not come is tapped again (a busy frame may lose it).
            for (; p.taps < 3 && HeldClass(*player) != wanted; ++p.taps) {
                fingers.Tap(slotAt(p.slot));
                for (int i = 0; i < 90 && HeldClass(*player) != wanted; ++i)
                    fingers.Frames(1);
            }
            fingers.Frames(5);
            p.held = HeldClass(*player);
            p.marks = SlotMarks();
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_EQ(walkingBefore, 2) << "the rifle is not in hand";
    EXPECT_EQ(walkingAfter, walkingBefore) << "a tap on the hidden selector changed the gun";
    for (Pick const& p : picks) {
        std::size_t const k = static_cast<std::size_t>(p.slot);
        EXPECT_EQ(p.held, sample::kGunshipGunClasses[k]) << "slot " << p.slot << " after " << p.taps << " taps";
        EXPECT_GE(p.taps, 1) << "slot " << p.slot << ": its gun was in hand before the tap";
        for (std::size_t j = 0; j < 3; ++j) {
            if (j == k)
                EXPECT_GT(p.marks[j], 60) << "slot " << p.slot << ": the selector does not mark it";
            else
                EXPECT_EQ(p.marks[j], 0) << "slot " << p.slot << ": the selector marks slot " << j;
        }
    }
}

// The view's pixels in a band of the screen no HUD control covers.
std::vector<sampletest::Pixel> ViewPixels()
{
    std::vector<sampletest::Pixel> out;
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(600, 90);
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(790, 170);
    for (int y = a.y; y < b.y; y += 3)
        for (int x = a.x; x < b.x; x += 3)
            out.push_back(sampletest::MesaPixel(x, y));
    return out;
}

bool Grey(sampletest::Pixel p, int tolerance)
{
    return std::abs(int(p[0]) - int(p[1])) <= tolerance && std::abs(int(p[1]) - int(p[2])) <= tolerance;
}

// The share of pixel pairs for which the rule holds, in percent.
template <typename Rule>
int Percent(std::vector<sampletest::Pixel> const& a, std::vector<sampletest::Pixel> const& b, Rule rule)
{
    std::size_t const n = std::min(a.size(), b.size());
    int hits = 0;
    for (std::size_t i = 0; i < n; ++i)
        hits += rule(a[i], b[i]) ? 1 : 0;
    return n ? static_cast<int>(100 * hits / static_cast<int>(n)) : 0;
}

TEST(SampleGunshipMesa, TheColoursSwitchInvertsTheThermalViewAndASecondTapTurnsItBack)
{
    std::string missing;
    std::vector<sampletest::Pixel> normal, thermal, inverted, back;
    int switchBefore = -1, switchOn = -1;
    bool infraOn = false, invertedFlag = false, backFlag = true;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        InPlay const in = FindInPlay(game);
        InfraEffect const* infra = PostEffects::s_instance ? PostEffects::s_instance->GetInfraEffect() : nullptr;
        if (!in.missing.empty() || !infra) {
            missing = !in.missing.empty() ? in.missing : "no thermal effect";
            return;
        }
        Character* player = in.player;
        GameObject* zone = in.zone;
        HudDisplayModes* modes = in.modes;
        sampletest::Fingers fingers(game);
        int const sx = sample::kHudGunshipInvertButton[0], sy = sample::kHudGunshipInvertButton[1];
        int const half = sample::kHudGunshipInvertHalfSize - 4;
        auto switchPixels = [&] { return PixelsIn(sx, sy - half, sx + half, sy + half, sample::kHudGunshipInvertColour); };
        fingers.Frames(20);
        normal = ViewPixels();
        switchBefore = switchPixels();
        if (!IntoTheGunship(game, *player, *zone, *modes)) {
            missing = "the zone did not put up the gunship's display";
            return;
        }
        infraOn = infra->IsEnabled();
        thermal = ViewPixels();
        switchOn = switchPixels();
        sampletest::ScreenPoint const tap = sampletest::HudOnScreen(float(sx), float(sy));
        fingers.Tap(tap);
        fingers.Frames(3);
        invertedFlag = infra->IsInverted();
        inverted = ViewPixels();
        fingers.Tap(tap);
        fingers.Frames(3);
        backFlag = infra->IsInverted();
        back = ViewPixels();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    ASSERT_FALSE(normal.empty());
    EXPECT_EQ(switchBefore, 0) << "the colours' switch is drawn before the gunship";
    EXPECT_GT(switchOn, 100) << "the colours' switch is not drawn on the gunship's display";
    // The rooms' colours, then thermal vision's greys.
    EXPECT_LT(Percent(normal, normal, [](auto p, auto) { return Grey(p, 6); }), 50) << "the rooms look grey already";
    EXPECT_TRUE(infraOn) << "the gunship's view is not thermal";
    EXPECT_GT(Percent(thermal, thermal, [](auto p, auto) { return Grey(p, 6); }), 95);
    // Inverted, each grey is the thermal one's complement; a second tap brings it back.
    EXPECT_TRUE(invertedFlag);
    EXPECT_GT(Percent(thermal, inverted,
                      [](auto t, auto i) { return Grey(i, 6) && std::abs(int(t[1]) + int(i[1]) - 255) <= 12; }),
              90);
    EXPECT_LT(Percent(thermal, inverted, [](auto t, auto i) { return std::abs(int(t[1]) - int(i[1])) <= 12; }), 10)
        << "the view did not change";
    EXPECT_FALSE(backFlag);
    EXPECT_GT(Percent(thermal, back, [](auto t, auto b) { return std::abs(int(t[1]) - int(b[1])) <= 8; }), 90);
}

} // namespace samplegunship

namespace samplegunship {

// The move stick held pushed forward for up to frames frames, or until done says so.
template <typename Done>
void WalkForward(sampletest::SampleGame& game, int frames, Done done)
{
    sampletest::HoldMoveStick(game, true, frames, done);
    sampletest::Fingers(game).Frames(3);
}

// The heading that faces along (x, z): heading 0 looks along +z, a positive one turns towards -x.
float HeadingAlong(float x, float z)
{
    return std::atan2(-x, z);
}

// In play: the player turned to room a's far corner walks into the gunship's zone, flies the
// gunship for its time and walks on with his rifle, the guns left behind.
TEST(SampleGunshipMesa, ThePlayerWhoWalksIntoTheFarCornerFliesTheGunshipThenWalksOnWithHisRifle)
{
    std::string missing;
    bool entered = false, left = false, stickOn = false, stickBack = false, infraOn = false, infraBack = true;
    int heldOn = -1, heldBack = -1;
    std::array<bool, 3> gunsBack{true, true, true};
    float walkedOn = 0.0f, walkedBack = 0.0f, nearerStart = 0.0f;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        HudDisplayModes* modes = hud ? hud->GetDisplayModes() : nullptr;
        InfraEffect const* infra = PostEffects::s_instance ? PostEffects::s_instance->GetInfraEffect() : nullptr;
        if (!hud || !player || !modes || !infra) {
            missing = !hud ? "no HUD" : !player ? "no player" : !modes ? "no display modes" : "no thermal effect";
            return;
        }
        auto stick = [&] {
            HUDControl const* c = hud->GetEngine()->FindControlByName("Thumbstick_move");
            return c && c->IsVisible() && c->IsActive();
        };
        for (int i = 0; i < 10; ++i)
            game.Frame();
        // Turned to the zone (yaw 0 faces +z, a positive yaw turns towards -x), he walks there.
        GameObject::vec3 const start = player->GetPosition();
        float const dx = float(sample::kGunshipZonePosition[0]) - start.X;
        float const dz = float(sample::kGunshipZonePosition[1]) - start.Z;
        player->SetRotation({0.0f, HeadingAlong(dx, dz), 0.0f});
        for (int i = 0; i < 3; ++i)
            game.Frame();
        WalkForward(game, 900, [&] { return modes->m_ac130; });
        entered = modes->m_ac130;
        if (!entered) {
            GameObject::vec3 const at = player->GetPosition();
            missing = "the walk did not reach the gunship (" + std::to_string(at.X) + ", " + std::to_string(at.Z) + ")";
            return;
        }
        for (int i = 0; i < 10; ++i)
            game.Frame();
        stickOn = stick();
        infraOn = infra->IsEnabled();
        heldOn = HeldClass(*player);
        // On the gunship the stick moves him nowhere.
        GameObject::vec3 const flying = player->GetPosition();
        WalkForward(game, 20, [] { return false; });
        walkedOn = (player->GetPosition() - flying).getLength();
        for (int i = 0; i < 2000 && modes->m_ac130; ++i)
            game.Frame();
        left = !modes->m_ac130;
        for (int i = 0; i < 20; ++i)
            game.Frame();
        stickBack = stick();
        infraBack = infra->IsEnabled();
        heldBack = HeldClass(*player);
        CharacterInventory const inventory(*player);
        for (int k = 0; k < 3; ++k)
            gunsBack[static_cast<std::size_t>(k)] = inventory.IsIdWeaponUnlocked(sample::kGunshipFirstGunIndex + k);
        // He walks on, back the way he came: turned round, towards the start.
        player->SetRotation({0.0f, HeadingAlong(-dx, -dz), 0.0f});
        GameObject::vec3 const before = player->GetPosition();
        WalkForward(game, 40, [] { return false; });
        walkedBack = (player->GetPosition() - before).getLength();
        auto flat = [&](GameObject::vec3 p) { return std::hypot(p.X - start.X, p.Z - start.Z); };
        nearerStart = flat(before) - flat(player->GetPosition());
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_TRUE(entered);
    EXPECT_FALSE(stickOn) << "the move stick stays on the gunship";
    EXPECT_TRUE(infraOn);
    EXPECT_EQ(heldOn, sample::kGunshipGunClasses[0]);
    EXPECT_LT(walkedOn, 5.0f) << "the gunship walked";
    EXPECT_TRUE(left) << "the gunship's display stayed";
    EXPECT_TRUE(stickBack) << "no move stick after the gunship";
    EXPECT_FALSE(infraBack) << "thermal vision stayed";
    EXPECT_EQ(heldBack, 2) << "not the rifle after the gunship";
    EXPECT_EQ(gunsBack, (std::array<bool, 3>{false, false, false})) << "the gunship's guns stayed his";
    EXPECT_GT(walkedBack, 50.0f) << "he does not walk after the gunship";
    EXPECT_GT(nearerStart, walkedBack * 0.9f) << "he did not walk back towards the start";
}

} // namespace samplegunship

namespace samplegunship {

// Over the section's ending the selector and the colours' switch blink: each comes and goes on
// the pictures, which it did not before, and both stop with the display. Times are counted back
// from the picture on which the display went.
TEST(SampleGunshipMesa, TheGunshipsControlsBlinkOverTheSectionsEndingUntilTheDisplayGoes)
{
    struct Seen {
        int panel = 0, invert = 0;
    };
    std::string missing;
    std::vector<Seen> seen;
    bool left = false, selectorBlinksAfter = true, invertBlinksAfter = true;
    Seen after;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        InPlay const in = FindInPlay(game);
        if (!in.missing.empty()) {
            missing = in.missing;
            return;
        }
        HUDControl const* selector = in.hud->GetEngine()->FindControlByName("weapon_selector_AC130");
        HUDControl const* invert = in.hud->GetEngine()->FindControlByName("AC130_InvertColor");
        if (!selector || !invert) {
            missing = "no gunship controls";
            return;
        }
        int const sx = sample::kHudGunshipSelector[0], sy = sample::kHudGunshipSelector[1];
        int const ix = sample::kHudGunshipInvertButton[0], iy = sample::kHudGunshipInvertButton[1];
        int const half = sample::kHudGunshipInvertHalfSize - 4;
        auto look = [&] {
            return Seen{PixelsIn(sx, sy, sx + 3 * sample::kHudGunshipSlotWidth, sy + sample::kHudGunshipSelectorHeight,
                                 sample::kHudGunshipSelectorColour),
                        PixelsIn(ix, iy - half, ix + half, iy + half, sample::kHudGunshipInvertColour)};
        };
        if (!IntoTheGunship(game, *in.player, *in.zone, *in.modes)) {
            missing = "the zone did not put up the gunship's display";
            return;
        }
        int const limit = 2 * sample::kGunshipSectionMs / sampletest::SampleGame::kFrameMs;
        for (int i = 0; i < limit && in.modes->m_ac130; ++i) {
            seen.push_back(look());
            game.Frame();
        }
        left = !in.modes->m_ac130;
        for (int i = 0; i < 10; ++i)
            game.Frame();
        after = look();
        selectorBlinksAfter = selector->IsBlinking();
        invertBlinksAfter = invert->IsBlinking();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    ASSERT_TRUE(left) << "the gunship's display stayed";
    int const frameMs = sampletest::SampleGame::kFrameMs;
    int const end = static_cast<int>(seen.size());
    // Steady up to half a second before the ending; blinking from a little into it to its end.
    int const steadyTo = end - (sample::kGunshipEndingMs + 500) / frameMs;
    int const blinkFrom = end - (sample::kGunshipEndingMs - 300) / frameMs;
    ASSERT_GT(steadyTo, 30) << "the display did not stay for its section";
    struct Range {
        int fewest = 1 << 30, most = 0;
    };
    auto range = [&](int from, int to, int Seen::*what) {
        Range r;
        for (int i = std::max(from, 0); i < std::min(to, end); ++i) {
            r.fewest = std::min(r.fewest, seen[static_cast<std::size_t>(i)].*what);
            r.most = std::max(r.most, seen[static_cast<std::size_t>(i)].*what);
        }
        return r;
    };
    struct Case {
        char const* name;
        int Seen::*what;
        int least;  // pixels a steady control shows at the least
    };
    for (Case const& c : {Case{"selector", &Seen::panel, 200}, Case{"colours' switch", &Seen::invert, 100}}) {
        Range const steady = range(5, steadyTo, c.what);
        Range const ending = range(blinkFrom, end - 1, c.what);
        EXPECT_GT(steady.fewest, c.least) << c.name << ": not drawn before the ending";
        EXPECT_GT(steady.fewest, steady.most * 9 / 10) << c.name << " blinks before the ending";
        // It fades to nearly nothing and comes back to near its steady look.
        EXPECT_LT(ending.fewest, steady.most / 4) << c.name << " does not fade over the ending";
        EXPECT_GT(ending.most, steady.most / 2) << c.name << " does not come back over the ending";
    }
    EXPECT_EQ(after.panel + after.invert, 0) << "the gunship's controls stayed after the display went";
    EXPECT_FALSE(selectorBlinksAfter);
    EXPECT_FALSE(invertBlinksAfter);
}

} // namespace samplegunship
