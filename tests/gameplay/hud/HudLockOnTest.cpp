// Lock-on weapons on the HUD, read back from Mesa: in iron sight the flagged target under the
// reticle is locked, and once held for 1.5 s the lock-on marker leaves its place for the target
// and shows its distance; a held lock survives leaving iron sight; another weapon has no marker.
// Which targets each kind of weapon may lock.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Menus/ClipMember.h"
#include "swfwriter/As2Assembler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
using A = As2Assembler;

constexpr Rgb kYellow{230, 220, 20};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kMarkerX = 100, kMarkerY = 500;

struct Level : WeaponWorld {
    void TestBody() override {}
    // A launcher whose record locks on (count 1), or locks nothing (0).
    Weapon* Launcher(Character* owner, int lockOn)
    {
        gd::ObjectRecord r = gd::WeaponRecord("launcher", Weapon::CLASS_ASSAULT, 7);
        r.ints[35] = lockOn;
        return Give(owner, r);
    }
};

class HudLockOnTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        if (IsSkipped())
            return;
        // The marker: a yellow square (centred) whose "setDistance" keeps its text.
        A a;
        a.defineFunction("setDistance", {"d"});
        a.pushString("this").op(A::kGetVariable).pushString("distance").pushString("d").op(A::kGetVariable).op(A::kSetMember);
        a.endFunction();
        PlaceObject2 marker = place(2, 1);
        marker.name = "lockon";
        Bytes const definitions = concat({rectShape(1, -12, -12, 12, 12, {230, 220, 20, 255}),
                                          defineSprite(2, 1, concat({placeObject2(place(1, 1)), doAction(a.finish()), showFrame(), endTag()})),
                                          defineSprite(3, 1, concat({placeObject2(marker), showFrame(), endTag()}))});
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        // Aiming picks its targets around the reticle, at the screen's centre.
        root.children = {HiddenControl(9, "weapon_lock_on", "lockon", kMarkerX, kMarkerY),
                         hudtest::Control(1, "Reticle", 480, 320, -1, -1)};
        ASSERT_TRUE(Load(*hud, ScreenMovie(definitions, 3), root));
        player = level.Player();
        hud->AttachCharacter(player);
        hud->SetTargetView(&view);
        hud->m_frameTime = 33;
    }
    void TearDown() override
    {
        hud.reset();
        HudMovieFixture::TearDown();
    }
    void Draw() { HudMovieFixture::Draw(*hud); }
    // Frames until ms have passed.
    void Frames(int ms)
    {
        for (int t = 0; t < ms; t += 33)
            hud->Render();
    }
    Character* Target(float x, float z)
    {
        Character* c = level.Soldier("target");
        c->SetCharacterFlag(Hud::kLockOnTargetFlag, true);
        // Pickable by aiming as a level's soldier is (the test record leaves the scale at 0).
        c->SetAutoLockZoneScale(100);
        c->m_position = {x, 0, z};
        view.seen.push_back(c);
        return c;
    }

    Level level;
    hudtest::CameraView view;
    std::unique_ptr<Hud> hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
    Character* player = nullptr;
};

} // namespace

TEST_F(HudLockOnTest, TheMarkerFollowsATargetHeldForOneAndAHalfSecondsOnMesa)
{
    level.Launcher(player, 1);
    player->SetCurrentWeaponIndex(0);
    // Straight ahead 300 units: the camera puts it at (480, 460); in iron sight the reticle is
    // the screen's centre (480, 320), inside its box.
    Character* target = Target(0, 300);
    player->SetIronSightState(false);
    Draw();
    Expect(kMarkerX, kMarkerY, kYellow, "the marker waits at its place");
    Expect(480, 460, kBlack, "nothing on the target");

    player->SetIronSightState(true);
    Frames(1000);
    Draw();
    EXPECT_EQ(hud->GetLockedOnTarget(), nullptr) << "not held long enough";
    Expect(kMarkerX, kMarkerY, kBlack, "hidden at its place in iron sight");
    Frames(600);
    Draw();
    EXPECT_EQ(hud->GetLockedOnTarget(), target);
    Expect(480, 460, kYellow, "the marker on the target");
    Expect(kMarkerX, kMarkerY, kBlack, "no longer at its place");
    auto* clip = dynamic_cast<HudClipVecta*>(dynamic_cast<HUDControlSWF*>(hud->GetEngine()->FindControlByName("weapon_lock_on"))->GetClip());
    ASSERT_NE(clip, nullptr);
    vecta::String buffer;
    EXPECT_STREQ(ClipMember::Get(clip->GetHandle(), "distance").toString(buffer).c_str(), "3 m");

    // Out of iron sight a held lock stays; the target moves and the marker with it.
    player->SetIronSightState(false);
    target->m_position = {-200, 0, 300};
    Draw();
    Expect(280, 460, kYellow, "the marker follows");

    // A weapon that locks nothing: no marker at all.
    level.Launcher(player, 0);
    player->SetCurrentWeaponIndex(1);
    Draw();
    Expect(280, 460, kBlack, "gone with the launcher");
    Expect(kMarkerX, kMarkerY, kBlack, "gone with the launcher");
}

TEST_F(HudLockOnTest, LockOnWeaponsLockFlaggedTargetsOnlyAndALiveLockHolds)
{
    Weapon* launcher = level.Launcher(player, 1);
    Weapon* plainLauncher = level.Launcher(player, 0);
    EXPECT_TRUE(launcher->IsLockOnWeapon());
    EXPECT_FALSE(plainLauncher->IsLockOnWeapon());
    Character* flagged = Target(0, 300);
    Character* plain = level.Soldier("plain");
    struct Case {
        int weapon;
        Character* target;
        bool lockable;
    } const cases[] = {{0, flagged, true}, {0, plain, false}, {1, flagged, false}, {1, plain, true}};
    for (Case const& c : cases) {
        player->SetCurrentWeaponIndex(c.weapon);
        EXPECT_EQ(hud->CanLockTarget(c.target), c.lockable) << c.weapon << " " << c.target->GetName();
    }
    // A live lock refuses every other target until it dies.
    player->SetCurrentWeaponIndex(0);
    player->SetIronSightState(true);
    hud->UpdateAutoAim(33);
    Character* second = Target(50, 300);
    EXPECT_FALSE(hud->CanLockTarget(second));
    flagged->SetHealthPoints(0.0f);
    EXPECT_TRUE(hud->CanLockTarget(second));
}
