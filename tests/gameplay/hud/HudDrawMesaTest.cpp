// On Mesa, read back: the HUD's draw pass over a generated HUD movie. The protected target's
// health bar (a green bar the movie scales by the frame it is sent) stands where the layout puts
// it and is as long as the target's health; the reticle (a white square) is drawn at its layout
// position while the player lives and is armed, and is gone once the player is dead. In a match
// an enemy is a radar blip only while something gives him away (a sensor zone among them); a
// match's start hides the damage overlays.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Layout/HudClipVecta.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/rendergl/FlashMesaFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
using A = As2Assembler;
namespace gd = vntools::gamedata;

constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kWhite{250, 250, 250};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{220, 30, 30};
constexpr int kBarX = 100, kBarY = 60, kBarLength = 200;
constexpr int kReticleX = 512, kReticleY = 300;
// The radar's top left corner; a blip at radar (x, y) in [0, 1] lies 80 x, 80 y pixels from it.
constexpr int kRadarX = 800, kRadarY = 100;
// The first damage overlay's centre (a magenta square 20 pixels wide).
constexpr int kOverlayX = 100, kOverlayY = 400;
constexpr Rgb kMagenta{200, 40, 200};

// Characters of a world of their own, outside the fixture the Flash test stands on.
struct Characters : CharacterWorld {
    void TestBody() override {}
};

// The level's characters as the radar sees them.
struct Level : HudTargetView {
    std::vector<Character*> characters;
    std::vector<Character*> Characters() const override { return characters; }
};

// A HUD whose objective protects the given character.
class ProtectingHud : public Hud {
public:
    using Hud::Hud;
    GameObject* ObjectiveBarTarget() const override { return target; }
    Character* target = nullptr;
};

class HudDrawMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        // The bar's clip holds the bar itself, drawn rightwards from its origin; its "setFrame"
        // scales it to 100 minus the frame, in percent.
        PlaceObject2 barShape = place(1, 1);
        PlaceObject2 bar = place(2, 1);
        bar.name = "bar";
        PlaceObject2 barClip = place(3, 1);
        barClip.name = "health_bar_target";
        PlaceObject2 reticleShape = place(4, 1);
        PlaceObject2 reticle = place(5, 2);
        reticle.name = "reticle";
        PlaceObject2 blipShape = place(7, 1);
        PlaceObject2 blip = place(8, 1);
        blip.name = "enemy_0";
        PlaceObject2 radar = place(9, 3);
        radar.name = "radar";
        PlaceObject2 overlayShape = place(10, 1);
        PlaceObject2 overlay = place(11, 4);
        overlay.name = "damage1";
        PlaceObject2 screen = place(6, 1);
        screen.name = "menu_newHUD";
        A a;
        a.pushString("menu_newHUD").op(A::kGetVariable).pushString("health_bar_target").op(A::kGetMember);
        a.pushString("setFrame");
        a.defineFunction("", {"value"});
        a.pushString("menu_newHUD").op(A::kGetVariable).pushString("health_bar_target").op(A::kGetMember);
        a.pushString("bar").op(A::kGetMember);
        a.pushString("_xscale").pushNumber(100).pushString("value").op(A::kGetVariable).op(A::kSubtract);
        a.op(A::kSetMember);
        a.endFunction();
        a.op(A::kSetMember);
        MovieHeader h;
        h.frame = {0, vectatest::kScreenW * 20, 0, vectatest::kScreenH * 20};
        Bytes const file = swfwriter::movie(
            h,
            concat({rectShape(1, 0, -10, kBarLength, 10, {30, 200, 40, 255}),
                    defineSprite(2, 1, concat({placeObject2(barShape), showFrame(), endTag()})),
                    defineSprite(3, 1, concat({placeObject2(bar), showFrame(), endTag()})),
                    rectShape(4, -12, -12, 12, 12, {250, 250, 250, 255}),
                    defineSprite(5, 1, concat({placeObject2(reticleShape), showFrame(), endTag()})),
                    rectShape(7, -5, -5, 5, 5, {220, 30, 30, 255}),
                    defineSprite(8, 1, concat({placeObject2(blipShape), showFrame(), endTag()})),
                    defineSprite(9, 1, concat({placeObject2(blip), showFrame(), endTag()})),
                    rectShape(10, -10, -10, 10, 10, {200, 40, 200, 255}),
                    defineSprite(11, 1, concat({placeObject2(overlayShape), showFrame(), endTag()})),
                    defineSprite(6, 1,
                                 concat({placeObject2(barClip), placeObject2(reticle), placeObject2(radar),
                                         placeObject2(overlay), showFrame(), endTag()})),
                    placeObject2(screen), doAction(a.finish()), showFrame(), endTag()}),
            false);
        hud = std::make_unique<ProtectingHud>(hudtest::ReferenceScreen());
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        gd::HudLayoutControl barControl = hudtest::Control(1, "health_bar_target", kBarX, kBarY, -1, -1);
        barControl.clipPath = "health_bar_target";
        gd::HudLayoutControl reticleControl = hudtest::Control(1, "Reticle", kReticleX, kReticleY, -1, -1);
        reticleControl.clipPath = "reticle";
        gd::HudLayoutControl radarControl = hudtest::Control(1, "radar_control", kRadarX, kRadarY, -1, -1);
        radarControl.clipPath = "radar";
        gd::HudLayoutControl overlayControl = hudtest::Control(1, "damage_overlay1", kOverlayX, kOverlayY, -1, -1);
        overlayControl.clipPath = "damage1";
        root.children = {barControl, reticleControl, radarControl, overlayControl};
        ASSERT_TRUE(Load(*hud, file, root));

        player = chars.Player();
        CharacterWorld::Arm(player, rifle);
        hud->AttachCharacter(player);
        hud->target = chars.Soldier("hostage", 100);
        hud->target->SetMaxHealthPoints(100);
        hud->SetTargetView(&level);
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    void Draw() { HudMovieFixture::Draw(*hud); }
    // An enemy 1250 units straight ahead: half way to the radar's rim, so at (0.5, 0.25).
    Character* EnemyAhead()
    {
        Character* enemy = chars.Soldier("enemy", 100);
        enemy->SetHealthPoints(100.0f);
        lumora::core::vector3df ahead = player->GetDirection();
        ahead.normalize();
        enemy->SetPosition(player->GetPosition() + ahead * 1250.0f);
        level.characters = {player, enemy};
        return enemy;
    }
    static constexpr int kAheadX = kRadarX + 40, kAheadY = kRadarY + 20;
    // Where the bar of a target with this much health out of 100 ends.
    static int BarEnd(int health) { return kBarX + kBarLength * health / 100; }

    Characters chars;
    TestRifle rifle;
    Level level;
    std::unique_ptr<ProtectingHud> hud;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudDrawMesaTest, TheTargetsHealthBarAndTheReticleStandWhereTheLayoutPutsThem)
{
    hud->target->SetHealthPoints(60.0f);
    Draw();
    Expect(kBarX + 4, kBarY, kGreen, "bar start");
    Expect(BarEnd(60) - 4, kBarY, kGreen, "bar at 60");
    Expect(BarEnd(60) + 4, kBarY, kBlack, "beyond 60");
    Expect(kBarX - 4, kBarY, kBlack, "before the bar");
    Expect(kReticleX, kReticleY, kWhite, "reticle");
    Expect(kReticleX + 8, kReticleY - 8, kWhite, "reticle corner");
    Expect(kReticleX + 16, kReticleY, kBlack, "beside the reticle");

    // The target is hurt: the bar shortens to 25.
    hud->target->SetHealthPoints(25.0f);
    Draw();
    Expect(BarEnd(25) - 4, kBarY, kGreen, "bar at 25");
    Expect(BarEnd(25) + 4, kBarY, kBlack, "beyond 25");
    Expect(BarEnd(60) - 4, kBarY, kBlack, "where 60 was");

    // Without a protected target the bar goes; a dead player has no reticle.
    hud->target = nullptr;
    player->SetHealthPoints(0.0f);
    Draw();
    Expect(kBarX + 4, kBarY, kBlack, "no bar");
    Expect(kReticleX, kReticleY, kBlack, "no reticle");
}

TEST_F(HudDrawMesaTest, AnUnarmedPlayerHasNoReticle)
{
    hud->target->SetHealthPoints(100.0f);
    player->SetWeapons({});
    player->SetCurrentWeaponIndex(-1);
    Draw();
    Expect(kReticleX, kReticleY, kBlack, "no reticle");
    Expect(BarEnd(100) - 4, kBarY, kGreen, "full bar");
}

TEST_F(HudDrawMesaTest, AnEnemyAheadIsABlipAboveTheRadarsCentreThatFadesWhereItWasLastSeen)
{
    // 1250 units straight ahead: half way to the rim (2500), so at (0.5, 0.25) of the radar.
    Character* enemy = EnemyAhead();
    int const x = kAheadX, y = kAheadY;
    hud->m_frameTime = 33;
    Draw();
    Expect(x, y, kRed, "blip");
    Expect(x, y + 10, kBlack, "below the blip");
    Expect(kRadarX + 40, kRadarY + 40, kBlack, "the player's place");

    // Dead, it is no longer reported: the blip stays, then fades out after 34 frames of 33 ms.
    enemy->SetHealthPoints(0.0f);
    hud->target = nullptr;
    for (int i = 0; i < 33; ++i)
        hud->Render();
    EXPECT_TRUE(hud->m_radar.Get(HudRadar::kEnemy).active);
    Draw();
    Expect(x, y, kBlack, "faded");
    EXPECT_FALSE(hud->m_radar.Get(HudRadar::kEnemy).active);
}

// In a match an enemy is on the radar only while something gives him away: his unsilenced fire,
// a sensor zone he stands in (which camouflage beats), or being the VIP.
TEST_F(HudDrawMesaTest, InAMatchAnEnemyIsABlipOnlyWhileSomethingGivesHimAway)
{
    Character* enemy = EnemyAhead();
    TestRifle enemyRifle;
    CharacterWorld::Arm(enemy, enemyRifle);
    hud->m_multiplayer = true;
    hud->m_frameTime = 33;
    struct Case {
        char const* what;
        bool sensed, camouflaged, firing, silenced, vip, shown;
    };
    Case const cases[] = {
        {"nothing gives him away", false, false, false, false, false, false},
        {"in a sensor zone", true, false, false, false, false, true},
        {"camouflaged in a sensor zone", true, true, false, false, false, false},
        {"firing", false, false, true, false, false, true},
        {"firing silenced", false, false, true, true, false, false},
        {"camouflaged, firing", true, true, true, false, false, true},
        {"camouflaged VIP", false, true, false, false, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        hud->m_radar.Clear();
        enemy->SetSensed(c.sensed);
        enemy->SetSkillMask(c.camouflaged ? 1u << 4 : 0u);
        enemy->SetAction(c.firing ? Character::ACTION_SHOOT : Character::ACTION_NONE);
        enemyRifle.silenced = c.silenced;
        enemy->SetVip(c.vip);
        Draw();
        Expect(kAheadX, kAheadY, c.shown ? kRed : kBlack, c.what);
    }

    // The zone's mark cleared: no longer reported, the blip stays where he was and fades.
    hud->m_radar.Clear();
    enemy->SetAction(Character::ACTION_NONE);
    enemy->SetSkillMask(0);
    enemy->SetVip(false);
    enemy->SetSensed(true);
    Draw();
    Expect(kAheadX, kAheadY, kRed, "sensed");
    enemy->SetSensed(false);
    for (int i = 0; i < 33; ++i)
        hud->Render();
    Draw();
    Expect(kAheadX, kAheadY, kBlack, "faded once out of the zone");

    // Outside a match the same enemy always shows.
    hud->m_multiplayer = false;
    Draw();
    Expect(kAheadX, kAheadY, kRed, "single player");
}

// A match's start hides the damage overlays the first spawn showed.
TEST_F(HudDrawMesaTest, AMatchStartHidesTheDamageOverlays)
{
    hud->FirstSpawnMP();
    Draw();
    Expect(kOverlayX, kOverlayY, kMagenta, "shown at the first spawn");
    Expect(kOverlayX + 14, kOverlayY, kBlack, "beside the overlay");
    hud->HideDamageOverlay();
    Draw();
    Expect(kOverlayX, kOverlayY, kBlack, "hidden");
    hud->FirstSpawnMP();
    Draw();
    Expect(kOverlayX, kOverlayY, kMagenta, "shown again");
}
