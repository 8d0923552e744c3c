// The weapon's side of aiming down the sights without a first-person view on screen: the aim
// state follows the request and no camera moves; a scoped weapon is raised to the eye by the
// player's next update and again after anything lowered it.
#include "WeaponFixture.h"

TEST_F(WeaponWorld, WithoutTheFirstPersonViewTheSightChangesNoCamera)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    EXPECT_FALSE(w->SwitchIronSightCamera(true, -1)) << "no rig, no sight camera";
    p->EnterIronSight(-1);
    EXPECT_TRUE(p->IsInIronSight());
    EXPECT_FALSE(w->HasCameraFocus());
    EXPECT_FALSE(w->SwitchIronSightCamera(false, -1)) << "the sight never held the view";
    p->ExitIronSight(-1);
    EXPECT_FALSE(p->IsInIronSight());
}

TEST_F(WeaponWorld, TheSightsBlendTimesComeFromTheRecord)
{
    Weapon* w = Rifle(Player());
    struct Case {
        int enter, wantEnter;
    };
    for (Case const c : {Case{0, 0}, Case{1, 1}, Case{2, 62}, Case{200, 260}}) {
        w->m_animBlendIronSight = c.enter;
        EXPECT_EQ(w->IronSightEnterMs(), c.wantEnter) << c.enter;
    }
    w->m_animBlendHip = 150;
    EXPECT_EQ(w->IronSightExitMs(), 150);
}

TEST_F(WeaponWorld, AScopedWeaponIsRaisedToTheEyeByThePlayersUpdate)
{
    struct Case {
        bool player, scoped, alive, raised;
    };
    for (Case const c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, true, false},
                         Case{true, true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "player " << c.player << " scoped " << c.scoped << " alive " << c.alive);
        Character* ch = c.player ? Player() : Soldier();
        Weapon* w = Rifle(ch);
        ch->SetCurrentWeaponIndex(0);
        w->m_alwaysIronSight = c.scoped;
        if (!c.alive)
            ch->SetHealthPoints(0.0f);
        ch->Update(16);
        EXPECT_EQ(ch->IsInIronSight(), c.raised);
        if (!c.raised)
            continue;
        ch->ExitIronSight(0);
        ch->Update(16);
        EXPECT_TRUE(ch->IsInIronSight()) << "raised again";
    }
}
