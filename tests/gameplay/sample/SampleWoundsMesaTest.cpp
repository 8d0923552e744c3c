// On Mesa, the player's shot at a soldier shows what the hit did: the HUD's hit mark about the
// reticle while the hit mark option is on (none with it off), and, while the blood option is on,
// blood where the soldier was struck that leaves play with its time (none with it off). The
// soldier recoils through its wound states by the hit's size (thrown forward when hit from
// behind), stops flinching once it has recovered, and aims at the player again when it sees him.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleWounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

namespace sample = vntools::sample;

struct Case {
    char const* name;
    bool blood, hitMark;
    bool fromBehind = false;  // the soldier turned away from the player
    bool byWall = false;      // the two of them along room a's end wall, its wall behind the soldier
};

// The pooled objects the shot takes for blood: effects of the blood's look, and any other kind
// that shares their metatypes (the level's pooled grenades once did).
struct BloodPool {
    int effects = 0, others = 0;
};

struct Shot {
    std::string missing;
    int roundsFired = -1;
    float healthBefore = 0.0f, healthAfter = 0.0f;
    int markBefore = -1, markAfter = -1;    // hit mark pixels about the reticle
    int bloodBefore = -1, bloodAfter = -1;  // blood pixels anywhere
    int bloodInPlay = -1, bloodLater = -1, bloodPixelsLater = -1;
    int splashes = -1;  // blood on the wall behind the soldier just after the shot
    int flinchAtHit = -1, flinchLater = -1;
    std::set<int> states;  // the soldier's states from the shot on
    int stateLater = -1;
    BloodPool pool;
};

// The hit mark's dots lie kHudHitMarkOffset from the reticle's centre each way; a blink swells
// the mark by half at its start.
int MarkPixels()
{
    int const reach = sample::kHudHitMarkOffset * 2;
    int const x = sample::kHudReticle[0], y = sample::kHudReticle[1];
    return sampletest::HudBoxPixels({x - reach, y - reach, x + reach, y + reach}, sample::kHudHitMarkColour, 40);
}

int BloodPixels()
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kBloodColour, 10) ? 1 : 0;
    return n;
}

bool IsBlood(GameObject const& o)
{
    int const m = o.m_metatype;
    return m == sample::kBloodBodyMetatype || m == sample::kBloodHeadMetatype || m == sample::kBloodMarkMetatype ||
           m == sample::kHeadBloodMarkMetatype;
}

int SplashesInPlay(World& world)
{
    int n = 0;
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        n += (o->m_metatype == sample::kBloodMarkMetatype || o->m_metatype == sample::kHeadBloodMarkMetatype) && !o->IsUnspawned() ? 1 : 0;
    return n;
}

int BloodInPlay(World& world)
{
    int n = 0;
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        n += IsBlood(*o) && !o->IsUnspawned() ? 1 : 0;
    return n;
}

BloodPool PooledBlood(World& world)
{
    BloodPool p;
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (IsBlood(*o) && (o->m_status & GameObject::POOLED))
            (o->m_type == 0 ? p.effects : p.others) += 1;
    return p;
}

Shot ShootTheSoldier(sampletest::SampleGame& game, Case const& c)
{
    Shot s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* weapon = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
    auto* soldier = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[1])) : nullptr;
    GameSettings* settings = GameSettings::GetInstance();
    if (!weapon || !soldier || !settings) {
        s.missing = !weapon ? "no weapon" : !soldier ? "no soldier" : "no settings";
        return s;
    }
    s.pool = PooledBlood(*world);
    bool const blood = settings->m_dismemberment, hitMark = settings->m_hitMark;
    settings->m_dismemberment = c.blood;
    settings->m_hitMark = c.hitMark;
    // Room c's soldier brought 400 units before the player, who faces +x: the reticle, at the
    // view's centre, lies on it. By the wall both stand 200 units from room a's end wall, the
    // soldier 300 short of the far wall, which the shot's trace reaches past him.
    if (c.byWall)
        player->SetPosition({player->GetPosition().X, player->GetPosition().Y, 200.0f});
    float const ahead = c.byWall ? 500.0f : 400.0f;
    soldier->SetPosition({player->GetPosition().X + ahead, soldier->GetPosition().Y, player->GetPosition().Z});
    game.Frame();
    game.Frame();
    if (c.fromBehind)
        soldier->SetRotation({0.0f, -1.5707964f, 0.0f});
    s.markBefore = MarkPixels();
    s.bloodBefore = BloodPixels();
    s.healthBefore = soldier->GetHealthPoints();
    int const rounds = weapon->GetAmmo();
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const fire = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                                 static_cast<float>(sample::kHudFireButton[1]));
    std::uint32_t const finger = fingers.Down(fire);
    for (int frame = 0; frame < 10 && weapon->GetAmmo() == rounds; ++frame)
        game.Frame();
    fingers.Up(finger, fire);
    s.roundsFired = rounds - weapon->GetAmmo();
    s.flinchAtHit = soldier->GetFlinchType();
    s.bloodInPlay = BloodInPlay(*world);
    s.splashes = SplashesInPlay(*world);
    s.markAfter = MarkPixels();
    s.bloodAfter = BloodPixels();
    s.healthAfter = soldier->GetHealthPoints();
    s.states.insert(sampletest::StateIndex(*soldier));
    for (int frame = 0; frame < 3; ++frame) {
        game.Frame();
        s.markAfter = std::max(s.markAfter, MarkPixels());
        s.bloodAfter = std::max(s.bloodAfter, BloodPixels());
        s.states.insert(sampletest::StateIndex(*soldier));
    }
    // The slowest recoil, its recovery and a frame for the aim.
    int const recoilMs = sample::kSoldierHitClipMs * 100 / sample::kSoldierHitBigPercent;
    for (int ms = 0; ms < std::max(recoilMs, sample::kBloodMs) + 300; ms += sampletest::SampleGame::kFrameMs) {
        game.Frame();
        s.states.insert(sampletest::StateIndex(*soldier));
    }
    s.bloodLater = BloodInPlay(*world);
    s.bloodPixelsLater = BloodPixels();
    s.flinchLater = soldier->GetFlinchType();
    s.stateLater = sampletest::StateIndex(*soldier);
    settings->m_dismemberment = blood;
    settings->m_hitMark = hitMark;
    return s;
}

bool Saw(Shot const& s, int woundState)
{
    return s.states.count(sample::kSoldierWoundStates + woundState) > 0;
}

TEST(SampleWoundsMesa, AShotSoldierShowsTheHitMarkAndBleedsByTheOptionsAndRecoils)
{
    for (Case const& c : {Case{"blood and mark on", true, true}, Case{"blood off", false, true}, Case{"mark off", true, false},
                          Case{"from behind", true, true, true}, Case{"by a wall", true, true, false, true}}) {
        SCOPED_TRACE(c.name);
        Shot s;
        sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = ShootTheSoldier(game, c); });
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_TRUE(s.missing.empty()) << s.missing;
        EXPECT_EQ(s.pool.effects, 4 * sample::kBloodPool);
        EXPECT_EQ(s.pool.others, 0);
        ASSERT_EQ(s.roundsFired, 1);
        ASSERT_LT(s.healthAfter, s.healthBefore) << "the shot missed the soldier";
        EXPECT_GT(s.healthAfter, 0.0f);
        // Neither mark nor blood before the shot.
        EXPECT_EQ(s.markBefore, 0);
        EXPECT_EQ(s.bloodBefore, 0);
        // Four dots of six units, a little more than a pixel a unit wide: well over a hundred
        // pixels while they show.
        if (c.hitMark)
            EXPECT_GT(s.markAfter, 100) << "no hit mark after the hit";
        else
            EXPECT_EQ(s.markAfter, 0) << "a hit mark with the option off";
        if (c.blood) {
            // The puff on the body at least; a splash on the wall behind him where one stands near.
            EXPECT_GE(s.bloodInPlay, 1);
            if (c.byWall)
                EXPECT_EQ(s.splashes, 1) << "no blood on the wall behind him";
            else
                EXPECT_EQ(s.splashes, 0) << "a splash with no wall near behind him";
            EXPECT_GT(s.bloodAfter, 30) << "no blood where the soldier was hit";
        } else {
            EXPECT_EQ(s.bloodInPlay, 0);
            EXPECT_EQ(s.bloodAfter, 0) << "blood with the option off";
        }
        EXPECT_EQ(s.bloodLater, 0) << "the blood stayed in play";
        EXPECT_EQ(s.bloodPixelsLater, 0);
        // The rifle's 20 at this range is a medium flinch; a head shot's 40 a big one.
        EXPECT_TRUE(s.flinchAtHit == Character::FLINCH_MEDIUM || s.flinchAtHit == Character::FLINCH_BIG) << s.flinchAtHit;
        EXPECT_FALSE(Saw(s, sample::kSoldierHitSmall));
        if (c.fromBehind) {
            EXPECT_TRUE(Saw(s, sample::kSoldierHitFromBehind));
            EXPECT_FALSE(Saw(s, sample::kSoldierHitMedium) || Saw(s, sample::kSoldierHitBig));
        } else {
            EXPECT_TRUE(Saw(s, s.flinchAtHit == Character::FLINCH_BIG ? sample::kSoldierHitBig : sample::kSoldierHitMedium));
            EXPECT_FALSE(Saw(s, sample::kSoldierHitFromBehind));
        }
        // The recovery passes within its frame; the flinch it ends is over.
        EXPECT_EQ(s.flinchLater, Character::FLINCH_NONE);
        EXPECT_LT(s.stateLater, sample::kSoldierWoundStates) << s.stateLater;
        if (!c.fromBehind)
            EXPECT_TRUE(s.stateLater == sample::kSoldierAim || s.stateLater == sample::kSoldierFire) << s.stateLater;
    }
}

} // namespace
