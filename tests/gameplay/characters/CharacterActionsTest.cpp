// The action machine's guards and the trigger.
#include "CharacterFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Characters/Equipment/CharacterWeaponInfo.h"

namespace {

using Actions = CharacterWorld;

// Checks which calls may start, block or end a character's action, and when a pulled trigger stays
// pulled. A start reports refusal by returning false and must leave the running action alone, so
// the tests read the state back through CurrentAction and the IsPerforming calls. Gun supplies the
// weapon side: a test sets its magazine directly, and its ammunition type is 2, the type the
// trigger test stocks through CharacterInventory.
struct Gun : GameObject, CharacterWeaponInfo {
    Gun() : GameObject(GameObject::kTypeWeapon, nullptr, nullptr) {}
    int MagazineAmmo() const override { return magazine; }
    int AmmoType() const override { return 2; }
    bool AllowsLastStand() const override { return false; }
    int magazine = 0;
};

TEST_F(Actions, OneActionAtATime)
{
    Character* s = Soldier();
    EXPECT_TRUE(s->StartAction_Shoot());
    EXPECT_FALSE(s->StartAction_Reload());
    EXPECT_FALSE(s->StartAction_Kick());
    s->EndAction_Reload();
    EXPECT_TRUE(s->IsPerformingAction_Shoot());  // another action's end leaves it running
    s->EndAction_Shoot();
    EXPECT_FALSE(s->IsPerformingAction());
    EXPECT_TRUE(s->StartAction_Generic(2));
    // The argument and the id are different numbers: generic action 2 runs under id 11, and
    // PickWeapon(1) below under id 14.
    EXPECT_EQ(s->CurrentAction(), 11);
    EXPECT_TRUE(s->IsPerformingAction_Generic());
    // Ends whatever action is running, whereas a named end stops only its own.
    s->EndAction();
    EXPECT_TRUE(s->StartAction_PickWeapon(1));
    EXPECT_EQ(s->CurrentAction(), 14);
}

TEST_F(Actions, BurstLengthIsDrawnForSoldiers)
{
    Character* s = Soldier();
    s->SetBurstMin(3);
    s->SetBurstMax(7);
    context.Script({6});
    s->StartAction_Shoot();
    // The scripted draw is wrapped to the inclusive span and added to the minimum: 7 - 3 + 1 = 4
    // lengths, 6 % 4 = 2, so the burst is 5.
    EXPECT_EQ(s->GetBurstLength(), 3 + 6 % 4);
    // Without this the second start would be refused and the length would stay 5.
    s->EndAction();
    s->SetBurstMax(3);
    s->StartAction_Shoot();
    EXPECT_EQ(s->GetBurstLength(), 3);
}

TEST_F(Actions, SwitchingNeedsTwoUnlockedWeaponsAndOnlyAChosenWeaponBeatsAReload)
{
    Character* s = Soldier();
    s->SetWeapons(std::vector<GameObject*>(2, nullptr));
    // The inventory is a temporary over the character, and the flags it writes outlast it. Both
    // slots hold null, so the guard goes by these flags and not by weapon objects.
    CharacterInventory(*s).SetUnlockFlags({true, false});
    EXPECT_FALSE(s->StartAction_SwitchWeapon(true));
    CharacterInventory(*s).SetUnlockFlags({true, true});
    ASSERT_TRUE(s->StartAction_Reload());
    // Both weapons are unlocked by now, so only the running reload can be the reason for this
    // refusal.
    EXPECT_FALSE(s->StartAction_SwitchWeapon(true));
    EXPECT_TRUE(s->StartAction_SwitchToWeapon(1));
    EXPECT_EQ(s->CurrentAction(), Character::ACTION_SWITCH_TO);
    EXPECT_EQ(s->GetSwitchToWeapon(), 1);
    s->EndAction_SwitchWeapon();
    EXPECT_FALSE(s->IsPerformingAction());
}

TEST_F(Actions, PlayerMeleeNeedsAMeleeWeapon)
{
    Character* p = Player();
    p->SetCanUseMelee(false);
    EXPECT_FALSE(p->StartAction_Melee());
    p->SetCanUseMelee(true);
    EXPECT_TRUE(p->StartAction_Melee());
}

// Switching hands, dropping and swapping the held weapon: one action at a time, their own id,
// ended only by their own end; only the swap lowers the sight.
TEST_F(Actions, ScriptedWeaponHandlingActionsKeepTheirIdsAndGuards)
{
    struct Case {
        int id;
        // Lambdas without captures convert to plain function pointers. The weapon is passed in
        // each case, but only the swap uses it.
        bool (*start)(Character*, GameObject*);
        void (*end)(Character*, GameObject*);
        bool leavesSight;
    };
    Case const cases[] = {
        {26, [](Character* c, GameObject*) { return c->StartAction_SwitchHand(); },
         [](Character* c, GameObject*) { c->EndAction_SwitchHand(true); }, false},
        {27, [](Character* c, GameObject*) { return c->StartAction_DropCurrentWeapon(); },
         [](Character* c, GameObject*) { c->EndAction_DropCurrentWeapon(); }, false},
        {16, [](Character* c, GameObject* w) { return c->StartAction_SwapCurrentWeapon(w); },
         [](Character* c, GameObject* w) { c->EndAction_SwapCurrentWeapon(w); }, true},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.id);
        Character* s = Soldier();
        Gun gun;
        s->SetWeapons({&gun});
        s->SetCurrentWeaponIndex(0);
        s->EnterIronSight(0);
        ASSERT_TRUE(s->IsInIronSight());
        ASSERT_TRUE(s->StartAction_Reload());
        EXPECT_FALSE(k.start(s, &gun)) << "refused while an action runs";
        EXPECT_EQ(s->CurrentAction(), 8);
        k.end(s, &gun);
        EXPECT_EQ(s->CurrentAction(), 8) << "another action's end leaves it running";
        s->EndAction();
        // Raised again after the reload, so that the sight check below depends on k.start alone.
        s->EnterIronSight(0);
        ASSERT_TRUE(k.start(s, &gun));
        EXPECT_EQ(s->CurrentAction(), k.id);
        EXPECT_EQ(s->IsInIronSight(), !k.leavesSight);
        s->EndAction_Reload();
        EXPECT_EQ(s->CurrentAction(), k.id);
        k.end(s, &gun);
        EXPECT_FALSE(s->IsPerformingAction());
        // The gun lives for one pass of the loop, so the soldier must let go of its pointer first.
        s->SetWeapons({});
        s->SetCurrentWeaponIndex(-1);
    }
}

TEST_F(Actions, TriggerNeedsAmmunitionSomewhere)
{
    Character* p = Player();
    p->PressTrigger();
    EXPECT_TRUE(p->IsPressingTrigger());  // unarmed
    p->ReleaseTrigger();
    Gun gun;
    p->SetWeapons({&gun});
    p->SetCurrentWeaponIndex(0);
    p->PressTrigger();
    EXPECT_FALSE(p->IsPressingTrigger());
    // With the magazine still at 0, 30 rounds in reserve are enough for the press to hold.
    CharacterInventory(*p).SetAmmo(2, 30);
    p->PressTrigger();
    EXPECT_TRUE(p->IsPressingTrigger());
    p->ReleaseTrigger();
    CharacterInventory(*p).SetAmmo(2, 0);
    gun.magazine = -3;  // negative counts as empty
    p->PressTrigger();
    EXPECT_FALSE(p->IsPressingTrigger());
    // The reverse case: one round loaded and an empty reserve. No release is needed first, because
    // the refused press left the trigger up.
    gun.magazine = 1;
    p->PressTrigger();
    EXPECT_TRUE(p->IsPressingTrigger());
}

}  // namespace
