// The damage display: the health overlay grows as the player's health falls and the death
// overlay while he lies dead; the splatter facing each attacker lights and fades; the
// low-health alert shows below a quarter and leaves the out-of-ammunition alert alone; the
// flash overlay fades; clearing takes every effect away; the hit mark goes to the targetter; a
// HUD whose world goes keeps none of its attackers.
#include "Core/MathConstants.h"
#include "HudTestSupport.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "Data/GameSettings.h"
#include "Hud/Widgets/HudDamageSplatter.h"
#include "Level/CheckPointPlayer.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "support/TempDir.h"

#include "lumora/core/Init.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string>

using namespace hudtest;

namespace {

// The flash overlay's filter and the sound it stops.
struct FlashSounds : SoundManager {
    std::vector<float> dsp;
    std::vector<std::pair<int, int>> stopped;
    void SetFlashDsp(float level) override { dsp.push_back(level); }
    void Stop(int id, int fadeMs) override { stopped.push_back({id, fadeMs}); }
};

struct HudDamageTest : WeaponWorld {
    void SetUp() override
    {
        vntools::gamedata::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        auto add = [&](char const* name, int x, int y, int type = 1) -> vntools::gamedata::HudLayoutControl& {
            rig.movie.clips[name] = {40, 40};
            vntools::gamedata::HudLayoutControl c = Control(type, name, x, y, -1, -1);
            c.clipPath = name;
            root.children.push_back(c);
            return root.children.back();
        };
        add("damage_overlay1", 480, 320, 2).typeInts = {3, 0};
        add("damage_overlay2", 480, 320);
        add("flash_overlay", 480, 320);
        add("alertMessage", 480, 100).defaultAnim = 0;
        add("ReticleTargetter", 500, 300);
        vntools::gamedata::HudLayoutControl& mark = add("hit_success_x", 100, 100);
        mark.visibleAtStart = false;
        for (char const* name : HudDamageSplatter::kNames)
            add(name, 480, 320, 2).typeInts = {4, 0};
        add("radar_control", 40, 40);
        ASSERT_TRUE(SetLayout(rig.hud, &rig.tracker, root));
        hud().SetTargetView(&view);
        hud().SetDamageRandom([this] {
            int const r = randoms.empty() ? 0 : randoms.front();
            if (!randoms.empty())
                randoms.pop_front();
            return r;
        });
        player = Player(100);
        player->SetHealthPoints(100.0f);
        hud().AttachCharacter(player);
        // As after a world load: nothing shows.
        hud().ClearDamage();
    }
    // The HUD's controls log into the rig's movie, which goes first.
    void TearDown() override { rig.hud.SetEngine(nullptr); }
    Hud& hud() { return rig.hud; }
    HUDControl* C(char const* name) { return rig.hud.GetEngine()->FindControlByName(name); }
    int Alpha(char const* name) { return C(name)->GetAlpha(); }
    // A soldier 500 units away at the direction (degrees clockwise from where the player looks,
    // as the HUD measures it).
    Character* AttackerAt(float degrees)
    {
        Character* s = Soldier("attacker", 100);
        float const heading = hud().GetTargetView().CameraHeading(*player) + degrees * kPi / 180.0f + kPi / 2.0f;
        s->SetPosition(player->GetPosition() + lumora::core::vector3df(std::cos(heading), 0.0f, std::sin(heading)) * 500.0f);
        return s;
    }
    // The splatters lit (alpha above 0), by name.
    std::vector<std::string> Lit()
    {
        std::vector<std::string> lit;
        for (char const* name : HudDamageSplatter::kNames)
            if (Alpha(name) > 0)
                lit.push_back(name);
        return lit;
    }

    Rig rig;
    CameraView view;
    Character* player = nullptr;
    std::deque<int> randoms;
};

} // namespace

TEST_F(HudDamageTest, TheHealthOverlayGrowsAsHealthFalls)
{
    for (float health : {100.0f, 75.0f, 40.0f, 1.0f, 150.0f}) {
        player->SetHealthPoints(health);
        hud().RefreshDamage(33);
        int const alpha = std::max(0, static_cast<int>((1.0f - health / 100.0f) * 255.0f));
        EXPECT_EQ(Alpha("damage_overlay1"), alpha) << "health " << health;
        EXPECT_EQ(Alpha("damage_overlay2"), 0) << "health " << health;
    }
}

TEST_F(HudDamageTest, TheDeathOverlayGrowsWhileDeadAndFadesSlowlyOnceAlive)
{
    player->SetHealthPoints(0.0f);
    hud().RefreshDamage(150);
    EXPECT_EQ(Alpha("damage_overlay1"), 255);
    EXPECT_EQ(Alpha("damage_overlay2"), 25) << "150 of 1500 ms";
    for (int i = 0; i < 20; ++i)
        hud().RefreshDamage(150);
    EXPECT_EQ(Alpha("damage_overlay2"), 255) << "held at full";

    // Alive again: it loses 150 / 1500 of full each 150 ms; once gone the health overlay's next
    // look is drawn (3 looks: 8 gives look 2).
    player->SetHealthPoints(100.0f);
    randoms = {8};
    hud().RefreshDamage(150);
    EXPECT_EQ(Alpha("damage_overlay2"), 229);
    EXPECT_EQ(randoms.size(), 1u) << "no look drawn while it shows";
    for (int i = 0; i < 10; ++i)
        hud().RefreshDamage(150);
    EXPECT_EQ(Alpha("damage_overlay2"), 0);
    EXPECT_TRUE(randoms.empty());
    hud().ClearDamage();
    EXPECT_EQ(C("damage_overlay1")->GetAnim(), 2) << "the clear shows the drawn look";
}

TEST_F(HudDamageTest, InAMatchADeathFadesTheHealthOverlayOutFast)
{
    HudDamageOverlays o;
    o.deathAlpha = 255.0f;
    struct Step {
        int dt;
        float ratio, health, death;
    } const steps[] = {{50, 0.0f, 255.0f, 170.0f}, {50, 1.0f / 3.0f, 170.0f, 85.0f}, {100, 2.0f / 3.0f, 85.0f, 0.0f},
                       {100, 1.0f, 0.0f, 0.0f}};
    for (Step const& s : steps) {
        HudDamageOverlays::Frame const f = o.Update(0.0f, 100.0f, s.dt, true);
        EXPECT_TRUE(f.fast);
        EXPECT_NEAR(f.ratio, s.ratio, 1e-5f);
        EXPECT_NEAR(o.healthAlpha, s.health, 1e-3f);
        EXPECT_NEAR(o.deathAlpha, s.death, 1e-3f);
    }
    EXPECT_EQ(o.deathFade, HudDamageOverlays::kDeathFadeMs);
}

TEST_F(HudDamageTest, TheLowHealthAlertShowsBelowAQuarterOnly)
{
    struct Case {
        float health;
        int before, after;
    } const cases[] = {
        {24, 0, 2}, {25, 0, 0}, {0, 0, 0}, {24, 1, 2}, {25, 2, 2}, {26, 2, 0}, {26, 1, 1}, {24, 3, 3},
    };
    for (Case const& c : cases) {
        hud().m_alertState = c.before;
        player->SetHealthPoints(c.health);
        hud().RefreshDamage(33);
        EXPECT_EQ(hud().m_alertState, c.after) << "health " << c.health << " from " << c.before;
    }
    // Without hints it shows only on the easiest difficulty.
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_hints = false;
    settings.m_difficulty = 1;
    hud().m_alertState = 0;
    player->SetHealthPoints(10);
    hud().RefreshDamage(33);
    EXPECT_EQ(hud().m_alertState, 0);
    settings.m_difficulty = 0;
    hud().RefreshDamage(33);
    EXPECT_EQ(hud().m_alertState, 2);
}

// The alert's field carries the text of whatever shows it: the low health's, a warning's.
TEST_F(HudDamageTest, TheAlertShowsTheTextOfWhatRaisedIt)
{
    StringMgr strings;
    ASSERT_TRUE(LoadStringIds(strings, {{331, "Health low"}, {400, "Get to cover"}}));
    rig.movie.clips["alertMessage.text"] = {40, 10};
    struct Case {
        char const* what;
        std::function<void()> raise;
        char const* shown;
    } const cases[] = {
        {"low health",
         [&] {
             player->SetHealthPoints(10.0f);
             hud().RefreshDamage(33);
         },
         "alertMessage.text: html Health low"},
        {"a warning", [&] { hud().ShowWarningMessage(true, 400, 3000); }, "alertMessage.text: html Get to cover"},
    };
    for (Case const& c : cases) {
        hud().m_alertState = 0;
        rig.movie.log.calls.clear();
        c.raise();
        EXPECT_EQ(std::count(rig.movie.log.calls.begin(), rig.movie.log.calls.end(), c.shown), 1) << c.what;
    }
}

TEST_F(HudDamageTest, AnAttackerLightsTheSplatterFacingHim)
{
    struct Case {
        float degrees;
        char const* splatter;
    } const cases[] = {
        {0.5f, "damage_splatter_Up"},         {21.5f, "damage_splatter_Up"},       {-22.5f, "damage_splatter_Up"},
        {22.5f, "damage_splatter_UpRight"},   {-24.5f, "damage_splatter_UpLeft"},  {90.5f, "damage_splatter_Right"},
        {135.5f, "damage_splatter_DownRight"}, {180.5f, "damage_splatter_Down"},   {-90.5f, "damage_splatter_Left"},
    };
    for (Case const& c : cases) {
        hud().ClearDamage();
        Character* attacker = AttackerAt(c.degrees);
        player->AddAttacker(attacker);
        hud().RefreshDamageDirection(33);
        player->ClearAttackers();
        EXPECT_EQ(Lit(), std::vector<std::string>{c.splatter}) << c.degrees;
        EXPECT_EQ(Alpha(c.splatter), 255);
        EXPECT_EQ(hud().GetDamageDirection(0).source, attacker);
        EXPECT_EQ(hud().GetDamageDirection(0).time, HudDamageDirections::kShowMs - 33);
    }
}

// What the player sees is the scene's camera: at his eyes looking where he faces, or turned
// apart from his body (as a turret or a cutscene turns it). An attacker 1000 units away on a side
// of that view (its x axis is the screen's right) lights the splatter of that side, and his radar
// blip stands on that side of the centre, a fifth of the radar's size away.
TEST_F(HudDamageTest, AnAttackerLightsTheSplatterAndTheBlipOnHisSideOfTheView)
{
    using vec3 = lumora::core::vector3df;
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        boost::intrusive_ptr<CustomSceneManager> scene(new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr));
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
            new lumora::scene::CCameraSceneNode(0, vec3(0, 0, 0), vec3(0, 0, 100)));
        scene->getRootSceneNode()->addChild(camera);
        scene->setActiveCamera(camera);
        world.SetRoomScene(scene.get());
        view.SetWorld(&world);
        Character* attacker = Soldier("attacker", 100);
        attacker->SetHasHeadBone(true);
        view.characters = {attacker};
        player->SetPosition({300, 0, -200});

        struct Side {
            float degrees;
            char const* splatter;
        } const sides[] = {
            {0, "damage_splatter_Up"},         {45, "damage_splatter_UpRight"}, {90, "damage_splatter_Right"},
            {135, "damage_splatter_DownRight"}, {180, "damage_splatter_Down"},  {225, "damage_splatter_DownLeft"},
            {270, "damage_splatter_Left"},      {315, "damage_splatter_UpLeft"},
        };
        // The player's yaw; the camera's look on the ground (none: the player's facing).
        struct View {
            float yaw;
            vec3 look;
        } const views[] = {
            {0.0f, {}}, {1.2f, {}}, {-2.5f, {}}, {3.1f, {}}, {0.3f, {1.0f, 0.0f, -0.4f}}, {-1.0f, {-0.2f, 0.0f, -1.0f}},
        };
        for (View const& v : views) {
            player->SetRotation({0.0f, v.yaw, 0.0f});
            vec3 const eye = player->GetPosition() + vec3(0, 160, 0);
            vec3 const look = v.look.getLengthSQ() > 0.0f ? v.look : player->GetDirection();
            camera->setPosition(eye);
            camera->setTarget(eye + look * 100.0f);
            camera->updateAbsolutePosition(false);
            camera->recalculateMatrices();
            float const* m = camera->getViewMatrix().pointer();
            vec3 const right = vec3(m[0], m[4], m[8]).normalize();
            vec3 const ahead = vec3(look).normalize();
            for (Side const& side : sides) {
                SCOPED_TRACE(::testing::Message() << "yaw " << v.yaw << ", look " << look.X << " " << look.Z << ", "
                                                  << side.degrees << " degrees");
                float const a = side.degrees * kPi / 180.0f;
                attacker->SetPosition(player->GetPosition() + (ahead * std::cos(a) + right * std::sin(a)) * 1000.0f);
                hud().ClearDamage();
                hud().DamageSplatterAdd(attacker);
                EXPECT_EQ(Lit(), std::vector<std::string>{side.splatter});
                hud().Render();
                HudRadar::Blip const* blip = nullptr;
                for (int i = 0; i < HudRadar::kBlips; ++i)
                    if (hud().m_radar.Get(i).active && hud().m_radar.Get(i).object == attacker)
                        blip = &hud().m_radar.Get(i);
                if (!blip) {
                    ADD_FAILURE() << "no blip";
                    continue;
                }
                EXPECT_NEAR(blip->x, 0.5f + 0.2f * std::sin(a), 1e-3f);
                EXPECT_NEAR(blip->y, 0.5f - 0.2f * std::cos(a), 1e-3f);
            }
        }
        view.characters.clear();
        view.SetWorld(nullptr);
        world.SetRoomScene(nullptr);
        scene->setActiveCamera(nullptr);
        scene->clear();
    }
    lumora::exit();
}

TEST_F(HudDamageTest, ASplatterFadesOutAndAHitWhileItShowsKeepsItsLook)
{
    Character* attacker = AttackerAt(90.5f);
    char const* right = "damage_splatter_Right";
    randoms = {6};  // 4 looks: look 2
    hud().DamageDirectionAdd(attacker);
    EXPECT_EQ(C(right)->GetAnim(), 2);
    // Slowly: 1 of 255 per 33 ms frame.
    hud().RefreshDamage(33);
    EXPECT_EQ(Alpha(right), 254);
    // Hit again while it shows: the look stays, the alpha is full again.
    randoms = {5};
    hud().DamageDirectionAdd(attacker);
    EXPECT_EQ(C(right)->GetAnim(), 2);
    EXPECT_EQ(Alpha(right), 255);
    EXPECT_EQ(randoms.size(), 1u);
    // 5 s takes it away; then it drops its look.
    hud().RefreshDamage(2500);
    EXPECT_EQ(Alpha(right), 128);
    hud().RefreshDamage(5000);
    EXPECT_EQ(Alpha(right), 0);
    hud().RefreshDamage(33);
    EXPECT_EQ(C(right)->GetAnim(), -1);
    // Gone, a new hit draws a new look.
    hud().DamageDirectionAdd(attacker);
    EXPECT_EQ(C(right)->GetAnim(), 1);
}

TEST_F(HudDamageTest, AFifthAttackerTakesTheSlotClosestToExpiry)
{
    Character* a[5];
    for (int i = 0; i < 5; ++i)
        a[i] = AttackerAt(static_cast<float>(i * 45) + 0.5f);
    for (int i = 0; i < 4; ++i) {
        hud().DamageDirectionAdd(a[i]);
        hud().RefreshDamageDirection(10);
    }
    // Slot 0 is the oldest (960 ms left).
    hud().DamageDirectionAdd(a[4]);
    EXPECT_EQ(hud().GetDamageDirection(0).source, a[4]);
    EXPECT_EQ(hud().GetDamageDirection(1).source, a[1]);
    EXPECT_EQ(hud().GetDamageDirection(4).source, nullptr) << "no fifth slot";
}

// The HUD lives on into the next section while its world goes: the damage marks no longer point
// at that world's attackers, nor the HUD at its player.
TEST_F(HudDamageTest, WhenItsWorldGoesTheHudKeepsNoAttackerNorPlayerOfIt)
{
    for (float degrees : {0.5f, 90.5f})
        hud().DamageDirectionAdd(AttackerAt(degrees));
    ASSERT_NE(hud().GetDamageDirection(1).source, nullptr);
    hud().WorldUnloaded();
    for (int k = 0; k < HudDamageDirections::kSlots; ++k) {
        EXPECT_EQ(hud().GetDamageDirection(k).source, nullptr) << k;
        EXPECT_LE(hud().GetDamageDirection(k).time, 0) << k;
    }
    EXPECT_EQ(hud().GetAttachedCharacter(), nullptr);
}

// A retry from the checkpoint makes the level's objects again: the marks let go of the attackers
// of the attempt that went (drawing them would read the freed objects).
TEST_F(HudDamageTest, ARestartFromTheCheckpointKeepsNoAttackerOfTheLastAttempt)
{
    for (float degrees : {0.5f, 90.5f, 180.5f})
        hud().DamageDirectionAdd(AttackerAt(degrees));
    ASSERT_NE(hud().GetDamageDirection(2).source, nullptr);
    static_cast<CheckPointHud&>(hud()).OnRestart();
    for (int k = 0; k < HudDamageDirections::kSlots; ++k) {
        EXPECT_EQ(hud().GetDamageDirection(k).source, nullptr) << k;
        EXPECT_LE(hud().GetDamageDirection(k).time, 0) << k;
    }
    // A hit after the restart shows again.
    hud().DamageDirectionAdd(AttackerAt(0.5f));
    EXPECT_EQ(hud().GetDamageDirection(0).time, HudDamageDirections::kShowMs);
    EXPECT_NE(hud().GetDamageDirection(0).source, nullptr);
}

TEST_F(HudDamageTest, ClearingTakesEveryDamageEffectAwayButTheAmmunitionAlert)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    for (int alert : {1, 2}) {
        player->SetHealthPoints(10.0f);
        hud().DamageDirectionAdd(AttackerAt(0.5f));
        hud().DamageDirectionAdd(AttackerAt(180.5f));
        hud().Flash();
        hud().RefreshOverlays(33);
        player->SetHealthPoints(0.0f);
        hud().RefreshDamage(500);
        ASSERT_GT(Alpha("damage_overlay1"), 0);
        ASSERT_GT(Alpha("damage_overlay2"), 0);
        ASSERT_GT(Alpha("flash_overlay"), 0);
        ASSERT_EQ(Lit().size(), 2u);

        hud().m_alertState = alert;
        hud().ClearDamage();
        for (char const* name : {"damage_overlay1", "damage_overlay2", "flash_overlay"})
            EXPECT_EQ(Alpha(name), 0) << name;
        EXPECT_TRUE(Lit().empty());
        for (int i = 0; i < HudDamageDirections::kSlots; ++i)
            EXPECT_EQ(hud().GetDamageDirection(i).time, 0);
        EXPECT_EQ(hud().m_alertState, alert == 1 ? 1 : 0) << "only the low-health alert goes";
        EXPECT_FLOAT_EQ(hud().GetDamageOverlays().deathAlpha, 0.0f);
    }

    // In god mode every frame clears it.
    player->SetHealthPoints(10.0f);
    settings.m_godMode = true;
    hud().DamageDirectionAdd(AttackerAt(0.5f));
    hud().RefreshDamage(33);
    EXPECT_EQ(Alpha("damage_overlay1"), 0);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(HudDamageTest, TheFlashOverlayFadesAndStopsItsSoundOnceGone)
{
    FlashSounds sounds;
    SoundManager* const before = SoundManager::s_instance;
    SoundManager::s_instance = &sounds;
    hud().m_frameTime = 33;
    // While the player is flashed the overlay holds; the filter follows the flash time.
    hud().Flash();
    player->SetFlashTime(2000);
    hud().RefreshOverlays(33);
    EXPECT_EQ(Alpha("flash_overlay"), 255);
    ASSERT_EQ(sounds.dsp.size(), 1u);
    EXPECT_FLOAT_EQ(sounds.dsp.back(), 0.75f);
    // Then it loses 9.9 a frame at 33 ms.
    player->SetFlashTime(0);
    hud().RefreshOverlays(33);
    EXPECT_EQ(Alpha("flash_overlay"), 245);
    EXPECT_NEAR(sounds.dsp.back(), 245.1f / 255.0f * 0.5f, 1e-4f);
    int frames = 1;
    while (Alpha("flash_overlay") > 0 && frames < 100) {
        hud().RefreshOverlays(33);
        ++frames;
    }
    EXPECT_EQ(frames, 26);
    ASSERT_EQ(sounds.stopped.size(), 1u);
    EXPECT_EQ(sounds.stopped[0], (std::pair<int, int>{11, 3500}));
    EXPECT_FLOAT_EQ(sounds.dsp.back(), 0.0f);
    hud().RefreshOverlays(33);
    EXPECT_EQ(sounds.stopped.size(), 1u) << "stopped once";
    SoundManager::s_instance = before;
}

TEST_F(HudDamageTest, TheHitMarkBlinksOnTheTargetterOrAtItsPlace)
{
    HUDControl* mark = C("hit_success_x");
    HUDControl* targetter = C("ReticleTargetter");
    targetter->SetAbsolutePosition({520, 280});
    hud().ShowHitMark();
    EXPECT_TRUE(mark->IsVisible());
    EXPECT_TRUE(mark->IsBlinking());
    EXPECT_EQ(mark->GetAbsolutePosition(), HUDControl::Vec(520, 280));
    hud().HideHitMark();
    EXPECT_FALSE(mark->IsVisible());

    targetter->SetVisible(false);
    hud().ShowHitMark();
    EXPECT_TRUE(mark->IsVisible());
    EXPECT_EQ(mark->GetAbsolutePosition(), HUDControl::Vec(100, 100)) << "its layout place";
}
