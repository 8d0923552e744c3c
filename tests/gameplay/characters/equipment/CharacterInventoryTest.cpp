// A character's inventory: reserves (unlimited ones included), unlocking, the story inventory,
// switching, rack swaps, receiving, reloading, and the level loader making weapons.
#include "gameplay/weapons/WeaponFixture.h"

#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/WeaponRack.h"

// Weapons are given in a fixed order, so list index, id and ammunition type run in parallel: index
// 0 is id 10 with type 0, index 3 is id 13 with type 3. The tests below write these numbers as
// literals, so changing the order or the ids breaks them.
struct InventoryTest : WeaponWorld {
    // A player with a pistol (ammunition 0), a rifle (1), a shotgun (2) and a rocket launcher
    // (ammunition 2, class 6), the first `unlocked` of them unlocked and the first held.
    Character* Armed(int unlocked, Character* c = nullptr)
    {
        // Passing a character in lets the same guns go to a soldier or to a player built on
        // another context; with null a fresh player is made.
        c = c ? c : Player();
        struct Gun {
            char const* name;
            int weaponClass, id, ammoType;
        };
        for (Gun const g : {Gun{"p226", 1, 10, 0}, Gun{"m4", 2, 11, 1}, Gun{"spas", 3, 12, 2}, Gun{"rpg", 6, 13, 3}}) {
            gd::ObjectRecord r = gd::WeaponRecord(g.name, g.weaponClass, g.id);
            // The four guns have four different ammunition types, so a change to one gun's reserve
            // cannot be mistaken for a change to another's.
            r.ints[14] = g.ammoType;
            if (g.weaponClass == Weapon::CLASS_RPG)
                r.ints[61] = 1;
            Weapon* w = Give(c, r);
            // The metatype is a third way to name a weapon, beside index and id. The shotgun, id
            // 12, becomes 512, which is what SetUnlockedWeapon is given further down.
            w->m_metatype = 500 + g.id;
            // The weapons start out unspawned, so a test that later finds one spawned knows the
            // inventory did it.
            w->m_status |= GameObject::UNSPAWNED;
        }
        // The flags and the stored total are separate state and are set together here. For
        // unlocked = 2 the flags are true, true, false, false and the total is 2. Tests that want
        // them to disagree overwrite them afterwards.
        for (int i = 0; i < 4; ++i)
            c->SetWeaponUnlockedAt(i, i < unlocked);
        c->SetUnlockedWeaponTotal(unlocked);
        c->SetCurrentWeaponIndex(unlocked > 0 ? 0 : -1);
        // The reserve limit is 90 for each type, the base of the later figures: adding too much
        // stops at 90, and a skill worth 50 percent makes it 135. Only the capacities are set
        // here, so a test that depends on a reserve sets it itself.
        for (int t = 0; t < Character::kAmmoTypes; ++t)
            CharacterInventory(*c).SetAmmoCapacity(t, 90);
        return c;
    }
    // Takes a position in the weapon list, not an id: the rifle is At(c, 1), while its id is 11.
    Weapon* At(Character* c, int i) { return CharacterInventory(*c).WeaponAt(i); }
    // The player of a context of the test's own, armed as Armed(unlocked) arms him.
    Character* PlayerOf(CharacterContext& context, int unlocked)
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        c->Load(CharacterRecord("player", Character::CF_MAIN, 100));
        manager.Add(c, false);
        // Arming comes after Load because loading a record sets reserves and capacities too, and
        // would overwrite the 90 set by Armed.
        return Armed(unlocked, c);
    }
};

struct SkillContext : CharacterContext {
    // Answers 50 for one pair of skill and level only, so asking with the wrong skill or the wrong
    // level gives 0 and leaves the capacity at 90.
    int SkillValue(int skill, int level) const override { return skill == 6 && level == 2 ? 50 : 0; }
};

TEST_F(InventoryTest, UnlimitedReserveThroughTakeAddAndRefill)
{
    Character* c = Armed(2);
    CharacterInventory inv(*c);
    // A reserve of -1 means unlimited. It is a marker, not a count: taking 30 must hand out the
    // full 30 and leave -1, and adding 30 must not turn it into 29.
    CharacterInventory(*c).SetAmmo(1, -1);
    EXPECT_EQ(inv.TakeAmmo(1, 30), 30);
    EXPECT_EQ(c->GetReserveAmmo(1), -1);
    inv.AddAmmo(1, 30);
    EXPECT_EQ(c->GetReserveAmmo(1), -1);
    // The refill has to pass over the unlimited type while raising the counted type 0 to its
    // capacity of 90.
    inv.RefillAmmo();
    EXPECT_EQ(c->GetReserveAmmo(1), -1);
    EXPECT_EQ(c->GetReserveAmmo(0), 90);
    // Counted reserves.
    CharacterInventory(*c).SetAmmo(0, 12);
    // A counted reserve gives no more than it has: 30 are asked for, 12 are there, so 12 come back
    // and 0 remain.
    EXPECT_EQ(inv.TakeAmmo(0, 30), 12);
    EXPECT_EQ(c->GetReserveAmmo(0), 0);
    inv.AddAmmo(0, 200);
    EXPECT_EQ(c->GetReserveAmmo(0), 90);
    EXPECT_TRUE(inv.IsFullOfAmmo(0));
    // Types outside 0..7.
    EXPECT_EQ(inv.TakeAmmo(-1, 5), 0);
    EXPECT_EQ(inv.TakeAmmo(8, 5), 0);
    EXPECT_EQ(inv.GetAmmo(-1), 0);
    // Nothing can be read back for type 9, so the point is only that the call returns without
    // touching memory outside the reserves.
    inv.AddAmmo(9, 5);
    EXPECT_EQ(inv.GetMaxAmmo(8), 0);
}

TEST_F(InventoryTest, MoreAmmoSkillRaisesTheCapacityByItsValue)
{
    SkillContext skills;
    Character* c = PlayerOf(skills, 1);
    c->SetSkillMask(1u << 6);
    // Level 2 is given to the whole list, while the mask above names skill 6 alone.
    c->SetSkillLevels(std::vector<std::uint8_t>(Character::kSkills, 2));
    CharacterInventory inv(*c);
    // The stored capacity stays 90 and the skill's value is applied as a percentage when asked: 90
    // + 90 * 50 / 100 = 135. The addition below must clamp to this raised figure, not to the
    // stored one.
    EXPECT_EQ(inv.GetMaxAmmo(1), 135);
    inv.AddAmmo(1, 1000);
    EXPECT_EQ(c->GetReserveAmmo(1), 135);
}

TEST_F(InventoryTest, CurrentAndSecondaryWeapons)
{
    Character* c = Armed(3);
    CharacterInventory inv(*c);
    EXPECT_EQ(inv.GetCurrentWeapon(), At(c, 0));
    EXPECT_EQ(inv.GetSecondaryWeapon(), At(c, 1));
    c->SetCurrentWeaponIndex(2);
    // The secondary weapon is the next unlocked one after the held one, with wrapping: from index
    // 2 the search passes the locked 3 and arrives at 0.
    EXPECT_EQ(inv.GetSecondaryWeapon(), At(c, 0));
    // A locked held weapon is no weapon.
    c->SetCurrentWeaponIndex(3);
    EXPECT_EQ(inv.GetCurrentWeapon(), nullptr);
    EXPECT_EQ(inv.GetWeaponAmmo(), 0);
    c->SetCurrentWeaponIndex(0);
    // Locking everything spares the weapon in hand, so one stays unlocked. The search for a
    // secondary weapon then comes round to the held weapon itself. RemoveWeapons below leaves not
    // even that one.
    inv.SetUnlockedAllWeapons(false);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 1);
    EXPECT_EQ(inv.GetSecondaryWeapon(), At(c, 0));
    inv.RemoveWeapons();
    EXPECT_EQ(inv.GetSecondaryWeapon(), nullptr);
    EXPECT_EQ(inv.GetCurrentWeapon(), nullptr);
}

// A record that unlocks every weapon leaves the stored count at -1; the flags decide.
TEST_F(InventoryTest, TheHeldAndNextWeaponFollowTheFlagsWhateverTheStoredCount)
{
    // Each row sets the flags, the stored count and the held index independently, and the expected
    // results can be derived from the flags and the index alone.
    struct Case {
        char const* what;
        int storedCount;
        bool unlocked[4];
        int current;
        int held, next;  // weapon indices, -1 none
    };
    Case const cases[] = {
        {"all unlocked by the record, first held", -1, {true, true, true, true}, 0, 0, 1},
        {"all unlocked by the record, last held", -1, {true, true, true, true}, 3, 3, 0},
        {"all unlocked by the record, one locked since", -1, {true, false, true, true}, 0, 0, 2},
        {"all unlocked by the record, only the held one left", -1, {false, false, true, false}, 2, 2, 2},
        {"all unlocked by the record, all locked since", -1, {false, false, false, false}, 0, -1, -1},
        {"a counted story inventory", 2, {true, true, false, false}, 1, 1, 0},
        {"held weapon locked", 2, {true, true, false, false}, 3, -1, 0},
        {"nothing held", -1, {true, true, true, true}, -1, -1, 0},
    };
    for (Case const& k : cases) {
        Character* c = Armed(4);
        for (int i = 0; i < 4; ++i)
            c->SetWeaponUnlockedAt(i, k.unlocked[i]);
        // The count is set after the flags and may contradict them. In the row with only index 2
        // unlocked the count is still -1, yet the search runs over 3, 0 and 1, finds them locked
        // and ends at 2 again.
        c->SetUnlockedWeaponTotal(k.storedCount);
        c->SetCurrentWeaponIndex(k.current);
        CharacterInventory inv(*c);
        EXPECT_EQ(inv.GetCurrentWeapon(), k.held < 0 ? nullptr : At(c, k.held)) << k.what;
        // The search also needs a start when nothing valid is held: from -1 it begins at index 0,
        // and from the locked index 3 it wraps to 0.
        EXPECT_EQ(inv.GetSecondaryWeapon(), k.next < 0 ? nullptr : At(c, k.next)) << k.what;
        EXPECT_EQ(inv.GetWeaponAmmo(), k.held < 0 ? 0 : At(c, k.held)->GetAmmo()) << k.what;
    }
}

TEST_F(InventoryTest, TeamOneOfAMatchFindsTheLaterCopy)
{
    Character* c = Armed(4);
    // This fifth weapon lands at index 4 and shares id 11 with the rifle at index 1, so a lookup
    // by id has two candidates.
    Give(c, gd::WeaponRecord("m4_team1", 2, 11));
    CharacterInventory inv(*c);
    // Outside a match the first weapon with the id wins. Once the match flag and team 1 are both
    // set, the same question gives 4.
    EXPECT_EQ(inv.GetWeaponIndex(11), 1);
    context.inMatch = true;
    c->SetMatchTeam(1);
    EXPECT_EQ(inv.GetWeaponIndex(11), 4);
    // An id that no weapon carries gives -1, null and false from the three lookups, so callers
    // have to test the result before using it.
    EXPECT_EQ(inv.GetWeaponIndex(99), -1);
    EXPECT_EQ(inv.GetWeaponById(99), nullptr);
    EXPECT_FALSE(inv.IsWeaponUnlocked(99));
}

TEST_F(InventoryTest, UnlockingKeepsTheCountInStepWithTheFlags)
{
    Character* c = Armed(2);
    CharacterInventory inv(*c);
    inv.SetUnlockedWeapons(3, true);
    // Unlocking the same index twice must count once: the total goes from 2 to 3 and stays there.
    // Index 7 below lies outside the four weapons and must change nothing.
    inv.SetUnlockedWeapons(3, true);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 3);
    inv.SetUnlockedWeapons(7, true);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 3);
    inv.SetUnlockedAllWeapons(true);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 4);
    // This method takes a metatype, unlike SetUnlockedWeapons, which takes an index. 512 is the
    // shotgun at index 2: it is put in hand and the other three are locked, so the count drops
    // from 4 to 1.
    inv.SetUnlockedWeapon(512);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 2);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 1);
    // With a metatype nobody has, the locking still happens but nothing is unlocked, which leaves
    // an empty hand and a count of 0.
    inv.SetUnlockedWeapon(999);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 0);
}

TEST_F(InventoryTest, ThirdWeaponsLockNowOrAtTheNextSwitch)
{
    Character* c = Armed(3);
    At(c, 2)->m_thirdWeapon = true;
    CharacterInventory inv(*c);
    // The pistol is in hand, so the marked shotgun can be locked at once and the count falls from
    // 3 to 2.
    inv.LockThirdWeapon();
    EXPECT_FALSE(inv.IsIdWeaponUnlocked(2));
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 2);
    inv.SetUnlockedWeapons(2, true);
    c->SetCurrentWeaponIndex(2);
    // Now the marked weapon is the held one. Locking it here would leave the character holding a
    // locked weapon, so the lock is only noted as pending.
    inv.LockThirdWeapon();
    EXPECT_TRUE(inv.IsIdWeaponUnlocked(2));
    EXPECT_TRUE(c->IsThirdWeaponLockPending());
    // The switch moves from 2 past the locked 3 to 0, and only then is the shotgun out of hand and
    // the pending lock carried out and cleared.
    inv.PerformAction_SwitchWeapon(-1);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 0);
    EXPECT_FALSE(inv.IsIdWeaponUnlocked(2));
    EXPECT_FALSE(c->IsThirdWeaponLockPending());
}

TEST_F(InventoryTest, SwitchingWrapsBothWaysAndPassesLockedWeapons)
{
    Character* c = Armed(4);
    CharacterInventory inv(*c);
    // Locking index 1 leaves 0, 2 and 3, a gap that both directions have to step over.
    inv.SetUnlockedWeapons(1, false);
    struct Case {
        int from, action, index, to;
    };
    Case const cases[] = {
        {0, Character::ACTION_SWITCH_NEXT, -1, 2},       // passes the locked 1
        {3, Character::ACTION_SWITCH_NEXT, -1, 0},       // wraps forward
        {0, Character::ACTION_SWITCH_PREVIOUS, -1, 3},   // wraps backward
        {2, Character::ACTION_SWITCH_PREVIOUS, -1, 0},   // passes the locked 1 backward
        {0, Character::ACTION_SWITCH_TO, 1, 2},          // a chosen locked one moves on forward
        {0, Character::ACTION_SWITCH_TO, 3, 3},
        {2, Character::ACTION_SWITCH_TO, 9, 2},          // outside the list: nothing
    };
    for (Case const& k : cases) {
        c->SetCurrentWeaponIndex(k.from);
        // The direction comes from the character's action; the argument is a target index and
        // matters in the ACTION_SWITCH_TO rows. The other rows pass -1.
        c->SetAction(k.action);
        inv.PerformAction_SwitchWeapon(k.index);
        EXPECT_EQ(c->GetCurrentWeaponIndex(), k.to) << k.from << " " << k.action << " " << k.index;
    }
}

TEST_F(InventoryTest, SwitchingWithOneOrNoUnlockedWeapon)
{
    Character* c = Armed(1);
    CharacterInventory inv(*c);
    inv.PerformAction_SwitchWeapon(-1);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 0);
    inv.SetUnlockedWeapons(0, false);
    // The hand is pointed at a locked weapon while no weapon is unlocked. The search must stop
    // after visiting each index once, or it would never end.
    c->SetCurrentWeaponIndex(2);
    inv.PerformAction_SwitchWeapon(-1);  // one lap, then nothing
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 2);
    // A character without weapons has an empty list, so there is no length to wrap around, and the
    // index must stay -1.
    Character* bare = Player();
    CharacterInventory none(*bare);
    none.PerformAction_SwitchWeapon(-1);
    EXPECT_EQ(bare->GetCurrentWeaponIndex(), -1);
}

TEST_F(InventoryTest, WeaponSpawnFollowsTheHands)
{
    Character* c = Armed(2);
    c->SetPosition({100.0f, 80.0f, 0.0f});
    CharacterInventory inv(*c);
    // The rifle is not in hand and holds 3 rounds, so a refill during the update would show.
    At(c, 1)->SetAmmo(3);
    inv.UpdateWeaponSpawn();
    EXPECT_FALSE(At(c, 0)->IsUnspawned());
    EXPECT_EQ(At(c, 0)->GetOwner(), c);
    // The spawned weapon is placed relative to its owner: the character's Y of 80 less 50 gives
    // 30.
    EXPECT_FLOAT_EQ(At(c, 0)->GetPosition().Y, 30.0f);
    EXPECT_TRUE(At(c, 1)->IsUnspawned());
    EXPECT_EQ(At(c, 1)->GetAmmo(), 3);  // the player's magazines are his own
    // Changing the index does not by itself show the other weapon in this test; the update that
    // follows unspawns the old one and spawns the new one.
    c->SetCurrentWeaponIndex(1);
    inv.UpdateWeaponSpawn();
    EXPECT_TRUE(At(c, 0)->IsUnspawned());
    EXPECT_FALSE(At(c, 1)->IsUnspawned());

    Character* s = Armed(2, Soldier());
    At(s, 1)->SetAmmo(3);
    CharacterInventory(*s).UpdateWeaponSpawn();
    EXPECT_EQ(At(s, 1)->GetAmmo(), 30);  // a soldier's are refilled
}

TEST_F(InventoryTest, RackOfAnOwnedWeaponOnlyGivesAmmunition)
{
    Character* c = Armed(2);
    CharacterInventory(*c).SetAmmo(1, 10);
    CharacterInventory inv(*c);
    // False means that no swap was started, not that nothing happened: the rifle is already
    // unlocked, so the 25 rounds join its reserve, 10 + 25 = 35.
    EXPECT_FALSE(inv.StartAction_SwapWeapon(11, 25));
    EXPECT_EQ(c->GetReserveAmmo(1), 35);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(c->GetSwapWeaponIndex(), -1);
    // Id 77 is in no slot of the list and is refused. Id 12 is in the list but locked, and that is
    // the case that starts a swap and stores index 2.
    EXPECT_FALSE(inv.StartAction_SwapWeapon(77, 25));
    EXPECT_TRUE(inv.StartAction_SwapWeapon(12, 25));
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_SWAP_WEAPON);
    EXPECT_EQ(c->GetSwapWeaponIndex(), 2);
}

TEST_F(InventoryTest, RackWeaponIsAddedOrReplacesTheHeldOne)
{
    struct Case {
        int unlocked;
        bool thirdAmongThem, added;
    };
    // The rows pin the carrying limit: two weapons, or three when a third weapon is among them.
    // Below the limit the rack weapon is added (1 of 2, or 2 of 3); at the limit it replaces the
    // held one.
    for (Case const k : {Case{1, false, true}, Case{2, false, false}, Case{2, true, true}, Case{3, true, false}}) {
        Character* c = Armed(k.unlocked);
        At(c, 0)->m_thirdWeapon = k.thirdAmongThem;
        // Seventeen rounds mark the held weapon, so the callback's first argument can be
        // recognised as the magazine of the weapon given up.
        At(c, 0)->SetAmmo(17);
        CharacterInventory(*c).SetAmmo(3, 0);
        CharacterInventory inv(*c);
        ASSERT_TRUE(inv.StartAction_SwapWeapon(13, 0)) << k.unlocked;
        int told = -1;
        bool toldAdded = false;
        // The callback is the rack's half of the exchange. It is told the rounds left in the
        // weapon handed over, or 0 if none was, and returns the rounds that come with the new
        // weapon.
        inv.PerformAction_SwapWeapon([&](int kept, bool added) {
            told = kept;
            toldAdded = added;
            return 50;
        });
        EXPECT_EQ(toldAdded, k.added) << k.unlocked << k.thirdAmongThem;
        EXPECT_EQ(told, k.added ? 0 : 17);
        EXPECT_EQ(c->GetCurrentWeaponIndex(), 3);
        EXPECT_TRUE(inv.IsIdWeaponUnlocked(3));
        EXPECT_EQ(inv.IsIdWeaponUnlocked(0), k.added);
        // A replacement locks one weapon and unlocks another, so the count stays the same; an
        // addition raises it by one. The next line checks that the character's own count agrees.
        EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), k.unlocked + (k.added ? 1 : 0));
        EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), c->UnlockedWeaponCount());
        // Of the 50 rounds returned, 1 fills the launcher's magazine and 49 go to the reserve,
        // which was emptied beforehand so that nothing else is in the sum.
        EXPECT_EQ(At(c, 3)->GetAmmo(), 1);
        EXPECT_EQ(c->GetReserveAmmo(3), 49);
    }
}

TEST_F(InventoryTest, RackRifleFillsItsMagazineAndTheRestGoesToTheReserve)
{
    Character* c = Armed(1);
    CharacterInventory(*c).SetAmmo(1, 0);
    CharacterInventory inv(*c);
    ASSERT_TRUE(inv.StartAction_SwapWeapon(11, 0));
    // The rack's 50 rounds are split as 30 for the magazine and 20 for the reserve.
    inv.PerformAction_SwapWeapon([](int, bool) { return 50; });
    EXPECT_EQ(At(c, 1)->GetAmmo(), 30);
    EXPECT_EQ(c->GetReserveAmmo(1), 20);
}

TEST_F(InventoryTest, RocketLauncherFromARackHoldsOneRound)
{
    Character* c = Armed(1);
    CharacterInventory(*c).SetAmmo(3, 0);
    CharacterInventory inv(*c);
    ASSERT_TRUE(inv.StartAction_SwapWeapon(13, 0));
    inv.PerformAction_SwapWeapon([](int, bool) { return 3; });
    EXPECT_EQ(At(c, 3)->GetAmmo(), 1);
    EXPECT_EQ(c->GetReserveAmmo(3), 2);
}

TEST_F(InventoryTest, ReceivingGivesUpTheFirstOrSecondWeapon)
{
    struct Case {
        int unlocked;
        bool replaceFirst;
        int replaced;
    };
    // With two weapons unlocked the flag chooses between index 0 and index 1. With one unlocked
    // there is room for the new weapon, so nothing is given up and the index is -1 whatever the
    // flag says.
    for (Case const k : {Case{2, true, 0}, Case{2, false, 1}, Case{1, true, -1}, Case{1, false, -1}}) {
        Character* c = Armed(k.unlocked);
        CharacterInventory inv(*c);
        // The launcher is emptied first, so the one round found after the receipt must have been
        // put in by it.
        At(c, 3)->SetAmmo(0);
        EXPECT_TRUE(inv.StartAction_ReceiveWeapon(13, k.replaceFirst));
        EXPECT_EQ(c->CurrentAction(), Character::ACTION_RECEIVE_WEAPON);
        EXPECT_EQ(c->GetReplacedWeaponIndex(), k.replaced) << k.unlocked << k.replaceFirst;
        inv.PerformAction_ReceiveWeapon();
        EXPECT_EQ(c->GetCurrentWeaponIndex(), 3);
        EXPECT_EQ(At(c, 3)->GetAmmo(), 1);  // a full magazine of one round
        // -1 stands for no replaced weapon and is not an index, so the flag is only looked up when
        // there is one.
        if (k.replaced >= 0) {
            EXPECT_FALSE(inv.IsIdWeaponUnlocked(k.replaced));
        }
        EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), c->UnlockedWeaponCount());
    }
}

// The character's states run the receipt: the weapon handed over is taken, and the receipt's end
// forgets it.
TEST_F(InventoryTest, TheReceiveStateTakesTheWeaponAndItsEndForgetsIt)
{
    Character* c = Armed(2);
    ASSERT_TRUE(CharacterInventory(*c).StartAction_ReceiveWeapon(13, true));
    // Instruction 406 performs the exchange while the receive action is running: launcher in hand,
    // pistol locked. Instruction 422 then ends the action and resets the stored weapon index to
    // -1, so it cannot leak into a later swap.
    EXPECT_EQ(c->ProcessScriptInstruction(406, 0), 0);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 3);
    EXPECT_FALSE(CharacterInventory(*c).IsIdWeaponUnlocked(0));
    EXPECT_EQ(c->ProcessScriptInstruction(422, 0), 0);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(c->GetSwapWeaponIndex(), -1);
}

TEST_F(InventoryTest, ReloadFromUnlimitedCountedAndEmptyReserves)
{
    struct Case {
        int reserve, amount, magazineBefore, magazineAfter, reserveAfter;
    };
    // An amount of 0 means fill up: from 5 to 30 takes 25, so 100 becomes 75, while a reserve of
    // 10 gives only 5 + 10 = 15. An amount of 2 moves just two rounds. In the last row a magazine
    // of -1 counts as empty, so 2 rounds make 2 and not 1.
    Case const cases[] = {
        {-1, 0, 5, 30, -1}, {100, 0, 5, 30, 75}, {10, 0, 5, 15, 0}, {0, 0, 5, 5, 0}, {100, 2, 5, 7, 98}, {-1, 2, -1, 2, -1},
    };
    for (Case const& k : cases) {
        Character* c = Armed(2);
        // The reload works on the weapon in hand, so the rifle is made current before its reserve
        // and magazine are set.
        c->SetCurrentWeaponIndex(1);
        CharacterInventory(*c).SetAmmo(1, k.reserve);
        At(c, 1)->SetAmmo(k.magazineBefore);
        CharacterInventory(*c).PerformAction_Reload(k.amount);
        EXPECT_EQ(At(c, 1)->GetAmmo(), k.magazineAfter) << k.reserve << " " << k.amount;
        EXPECT_EQ(c->GetReserveAmmo(1), k.reserveAfter) << k.reserve << " " << k.amount;
    }
}

TEST_F(InventoryTest, StoryInventoryFromTheRecord)
{
    Character* c = Armed(4);
    Structs::Character r;
    // This entry is the number of weapons unlocked from the start of the list; 3 leaves the
    // launcher at index 3 locked, and its magazine and reserve are emptied.
    r.params[76] = 3;
    r.slotValues = {40, 0};       // pistol 40, rifle 0 (its magazine emptied), shotgun missing: 100
    // These are the capacities by type. A reserve above its capacity raises it, so type 0 ends at
    // 40 rather than 20, while type 2 keeps 150 because its reserve of 100 fits.
    r.slotValues2 = {20, 60, 150, 9, 9, 9, 9, 9};
    r.kindValues = {2, 0, 1};
    CharacterInventory inv(*c);
    inv.SetStoryWeaponsAvailable(r);
    EXPECT_FALSE(inv.IsIdWeaponUnlocked(3));
    EXPECT_EQ(At(c, 3)->GetAmmo(), 0);
    EXPECT_EQ(c->GetReserveAmmo(0), 40);
    EXPECT_EQ(CharacterInventory(*c).GetAmmoCapacity(0), 40);  // raised to the reserve
    EXPECT_EQ(c->GetReserveAmmo(1), 0);
    // A listed reserve of 0 differs from a missing one: it also empties the magazine, while a
    // missing entry gives 100 rounds.
    EXPECT_EQ(At(c, 1)->GetAmmo(), 0);
    EXPECT_EQ(c->GetReserveAmmo(2), 100);
    EXPECT_EQ(CharacterInventory(*c).GetAmmoCapacity(2), 150);
    EXPECT_EQ(c->GetReserveAmmo(3), 0);  // the rocket launcher is locked
    EXPECT_EQ(c->GetNumGrenades(0), 2);
    EXPECT_EQ(c->GetNumGrenades(2), 1);
    // Grenade counts are listed by type, and a type beyond the end of the list gets none.
    EXPECT_EQ(c->GetNumGrenades(5), 0);
}

TEST_F(InventoryTest, GrabAndDrop)
{
    Character* c = Armed(4);
    CharacterInventory inv(*c);
    c->SetAction(Character::ACTION_PICK_WEAPON);
    // The index is passed as -1, and with the pistol held the grab ends on index 3, the last of
    // the list. The weapon is spawned and the action finished in the same call.
    inv.PerformAction_GrabCurrentWeapon(-1);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 3);
    EXPECT_FALSE(At(c, 3)->IsUnspawned());
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    inv.PerformAction_DropCurrentWeapon();
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    EXPECT_TRUE(At(c, 3)->IsUnspawned());
}

TEST_F(InventoryTest, LevelLoaderMakesWeaponsTheCharacterCanAsk)
{
    // The maker has to be registered before LoadFrom, which needs it to turn a weapon record into
    // a Weapon.
    Weapon::RegisterObjectMaker();
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(gd::WeaponRecord("m4", 2, 3))});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    ASSERT_TRUE(manager.LoadFrom(in, "weapons"));
    // The registration is static and would outlast this test, so it is cleared once the level has
    // been read.
    GameObjectManager::RegisterObjectMaker(GameObject::kTypeWeapon, nullptr);
    auto* w = dynamic_cast<Weapon*>(manager.Head());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetAmmo(), 30);
    Character* p = Player();
    p->AddWeapon(w);
    p->SetUnlockedWeaponTotal(1);
    p->SetCurrentWeaponIndex(0);
    ASSERT_NE(p->CurrentWeaponInfo(), nullptr);
    EXPECT_EQ(p->CurrentWeaponInfo()->MagazineAmmo(), 30);
    // This record does not have its ints[14] set as Armed does, so type 1 is what the plain rifle
    // record yields.
    EXPECT_EQ(p->CurrentWeaponInfo()->AmmoType(), 1);
}

TEST_F(InventoryTest, AScriptSwapsTheRacksWeaponByButtonOrAWeaponById)
{
    Character* c = Armed(2);  // pistol and rifle in hand; shotgun and launcher locked
    CharacterInventory(*c).SetAmmo(1, 10);
    At(c, 1)->m_iconFrame = 4;
    At(c, 2)->m_iconFrame = 6;
    auto* rack = new WeaponRack(GameObject::kTypeWeaponRack, nullptr, &world);
    manager.Add(rack, false);
    // The rack's three lists run in parallel by button: button 0 is id 11 with frame 4 and 25
    // rounds, button 1 is id 12 with frame 6 and 30 rounds. The frames match the icon frames given
    // to the two weapons above.
    rack->m_buttonWeaponIds = {11, 12};
    rack->m_buttonFrames = {4, 6};
    rack->m_ammo = {25, 30};

    // The rifle is owned: the rack's cartridges for it go to the reserve, no swap starts.
    EXPECT_EQ(rack->ProcessScriptInstruction(428, 0), 0);
    EXPECT_EQ(c->m_triggerer, rack);
    EXPECT_EQ(c->GetReserveAmmo(1), 35);
    EXPECT_EQ(rack->m_ammo[0], 0);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    // The player is shown what he took; an emptied rack gives and shows nothing.
    using Shown = std::vector<std::pair<int, int>>;
    EXPECT_EQ(c->Context().m_shownAmmos, (Shown{{1, 25}}));
    rack->ProcessScriptInstruction(428, 0);
    EXPECT_EQ(c->GetReserveAmmo(1), 35);
    EXPECT_EQ(c->Context().m_shownAmmos, (Shown{{1, 25}}));
    // The shotgun is not: the swap starts, the rack keeps its cartridges for the exchange.
    rack->ProcessScriptInstruction(428, 1);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_SWAP_WEAPON);
    EXPECT_EQ(c->GetSwapWeaponIndex(), 2);
    EXPECT_EQ(rack->m_ammo[1], 30);
    // The swap is ended by hand so that the next one starts from no action and its stored index is
    // its own.
    c->EndAction();

    // Any other object names the weapon by id, and is not the triggerer.
    auto* lever = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(lever, false);
    // Here the parameter is the id itself, 13, which is found at index 3.
    lever->ProcessScriptInstruction(428, 13);
    EXPECT_EQ(c->GetSwapWeaponIndex(), 3);
    EXPECT_EQ(c->m_triggerer, rack);
    c->EndAction();
    lever->ProcessScriptInstruction(428, 77);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE) << "a weapon the player has no copy of";

    // Grenades: the rack's kind, or the type given.
    auto* grenades = new GrenadeRack(GameObject::kTypeGrenadeRack, nullptr, &world);
    manager.Add(grenades, false);
    grenades->m_grenadeType = 4;
    // The rack's own type 4 is used and the parameter 0 ignored; the lever below has no type of
    // its own, so its parameter 2 is taken.
    grenades->ProcessScriptInstruction(430, 0);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_SWAP_GRENADE);
    EXPECT_EQ(c->GetSwapGrenadeId(), 4);
    EXPECT_EQ(c->m_triggerer, grenades);
    lever->ProcessScriptInstruction(430, 2);
    EXPECT_EQ(c->GetSwapGrenadeId(), 2);

    // Every weapon taken away.
    lever->ProcessScriptInstruction(429, 0);
    EXPECT_EQ(CharacterInventory(*c).UnlockedCount(), 0);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(CharacterInventory(*c).IsIdWeaponUnlocked(i)) << i;
}

namespace {

// The profile's side of a match loadout; skill 6 (more ammunition) at level 2 adds half, skill 12
// (more grenades) at level 1 adds 2.
struct LoadoutContext : CharacterContext {
    int SkillValue(int skill, int level) const override
    {
        if (skill == 6 && level == 2)
            return 50;
        return skill == 12 && level == 1 ? 2 : 0;
    }
};

} // namespace

TEST_F(InventoryTest, AMatchLoadoutUnlocksThePresetsWeaponsWithFullReservesAndTheRanksGrenades)
{
    LoadoutContext profile;
    Character* c = PlayerOf(profile, 1);
    // The count comes first and the type second: five grenades of type 0, which the loadout must
    // later clear away.
    c->SetNumGrenades(5, 0);
    // Without a loadout nothing changes.
    CharacterInventory(*c).SetMultiPlayerWeaponsAvailable(false);
    EXPECT_FALSE(c->MatchLoadoutGiven());
    EXPECT_TRUE(CharacterInventory(*c).IsIdWeaponUnlocked(0));
    EXPECT_EQ(c->GetNumGrenades(0), 5);

    // The rifle (id 11) and the launcher (id 13), grenades of type 1, skills 6 and 12 upgraded.
    WeaponAttachment* scope = Part();
    // The number equals the loadout's first primary attachment, which is how the part is found and
    // mounted.
    scope->m_metatype = 29;
    scope->m_status |= GameObject::POOLED;
    At(c, 1)->m_attachmentOverride29 = -1;
    profile.m_hasMatchLoadout = true;
    CharacterContext::MatchLoadout& l = profile.m_matchLoadout;
    // The loadout names weapons by id, so 11 and 13 turn into indices 1 and 3 in the unlock flags
    // checked below.
    l.primary = 11;
    l.secondary = 13;
    l.primaryAttachments[0] = 29;
    l.grenadeType = 1;
    l.grenades = 3;
    l.skills = 1u << 6 | 1u << 12;
    l.skillUses[0] = 2;
    // The list is given its full size before single levels are written, since indexing does not
    // grow a vector.
    l.skillLevels.assign(Character::kSkills, 0);
    l.skillLevels[6] = 2;
    l.skillLevels[12] = 1;
    // The magazine is emptied so that a full one afterwards can only come from the loadout.
    At(c, 1)->SetAmmo(0);
    CharacterInventory(*c).SetMultiPlayerWeaponsAvailable(false);
    EXPECT_TRUE(c->MatchLoadoutGiven());
    // The pistol was unlocked before and is locked now: a loadout replaces the earlier inventory
    // instead of adding to it.
    EXPECT_EQ(CharacterInventory(*c).UnlockFlags(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(c->UnlockedWeaponCount(), 2);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 1) << "the primary in hand";
    EXPECT_EQ(At(c, 1)->GetAmmo(), At(c, 1)->GetMaxAmmo()) << "a full magazine";
    EXPECT_EQ(At(c, 3)->GetAmmo(), 1) << "a launcher holds one round";
    for (int t = 0; t < Character::kAmmoTypes; ++t)
        EXPECT_EQ(c->GetReserveAmmo(t), 135) << "full reserves, half again with the skill: type " << t;
    EXPECT_EQ(c->GetNumGrenades(0), 0);
    EXPECT_EQ(c->GetNumGrenades(1), 3 + 2) << "the rank's allowance and the skill's";
    EXPECT_EQ(c->GetCurrentGrenadeId(), 1);
    EXPECT_EQ(c->GetSkillMask(), l.skills);
    EXPECT_EQ(c->GetSkillUses(0), 2);
    EXPECT_EQ(c->GetSkillUses(1), -1);
    EXPECT_EQ(c->SkillLevel(6), 2);
    EXPECT_FALSE(scope->IsUnspawned()) << "the preset's attachment mounted on the primary";
    EXPECT_EQ(At(c, 1)->m_attachments[0], scope);
    // A preset weapon the character lacks stays without: no hand weapon when the primary is missing.
    l.primary = 40;
    CharacterInventory(*c).SetMultiPlayerWeaponsAvailable(false);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(c->UnlockedWeaponCount(), 1);
    EXPECT_TRUE(scope->IsUnspawned()) << "attachments come off first";
}

TEST_F(InventoryTest, AMatchsPlayerRespawnsWithHisLoadout)
{
    LoadoutContext profile;
    Character* c = PlayerOf(profile, 1);
    profile.m_hasMatchLoadout = true;
    profile.m_matchLoadout.primary = 12;
    // The same profile and loadout are used for both respawns; only the world's multiplayer flag
    // differs, so that flag alone decides whether the loadout is given.
    c->Respawn();
    EXPECT_FALSE(c->MatchLoadoutGiven()) << "outside a match the story inventory stays";
    world.SetMultiplayer(true);
    c->Respawn();
    EXPECT_TRUE(c->MatchLoadoutGiven());
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 2);
    EXPECT_EQ(CharacterInventory(*c).UnlockFlags(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(InventoryTest, TheLoadTimeInventoryIsTheStoryOneOrAMatchPlayersReservesAndLoadout)
{
    LoadoutContext profile;
    Structs::Character r;
    // PlayerOf below unlocks four weapons, but in the story row this 2 takes over, which is why
    // the shotgun's listed reserve of 7 is dropped.
    r.params[76] = 2;
    r.slotValues = {40, 0, 7};                // reserves of types 0-2
    r.slotValues2 = {20, 60};                 // capacities of types 0-1
    r.kindValues = {2};                       // the story's grenade stock
    r.availableWeapons = {4, 6, 8, 0, 0, 1};  // grenade capacities
    struct Case {
        char const* what;
        bool matchPlayer, loadout;
        int ammo[4], maxAmmo[4], grenades0;
        bool loadoutGiven;
    };
    Case const cases[] = {
        // Story: the unlocked pistol and rifle decide types 0 and 1; the locked shotgun's type 2 is empty.
        {"story", false, false, {40, 0, 0, 0}, {40, 60, 0, 0}, 2, false},
        // A match player: the listed reserves, capacities raised to them (type 2 has none listed),
        // 100 and 100 for the types the record does not list.
        {"match without loadout", true, false, {40, 0, 7, 100}, {40, 60, 7, 100}, 0, false},
        // With a loadout the reserves are filled to the capacities and the story grenades go.
        {"match with loadout", true, true, {40, 60, 7, 100}, {40, 60, 7, 100}, 0, true},
    };
    for (Case const& k : cases) {
        Character* c = PlayerOf(profile, 4);
        // The profile is shared by the rows, so its flag is set anew for each. The primary is set
        // in every row but only counts when the flag is on.
        profile.m_hasMatchLoadout = k.loadout;
        profile.m_matchLoadout.primary = 11;
        // No skills are set in this loadout, so the reserves are filled to the plain capacities,
        // 60 for the rifle, without the extra half.
        CharacterInventory(*c).SetAvailableWeapons(r, k.matchPlayer);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(c->GetReserveAmmo(t), k.ammo[t]) << k.what << " type " << t;
            EXPECT_EQ(CharacterInventory(*c).GetAmmoCapacity(t), k.maxAmmo[t]) << k.what << " type " << t;
        }
        EXPECT_EQ(c->GetNumGrenades(0), k.grenades0) << k.what;
        // The grenade capacities are read by type and are the same in all three rows; only the
        // stock in hand depends on story or match.
        EXPECT_EQ(c->GetMaxGrenades(0), 4) << k.what;
        EXPECT_EQ(c->GetMaxGrenades(2), 8) << k.what;
        EXPECT_EQ(c->GetMaxGrenades(5), 1) << k.what;
        EXPECT_EQ(c->GetMaxGrenades(6), 0) << k.what << ": a short list gives no capacity";
        EXPECT_EQ(c->MatchLoadoutGiven(), k.loadoutGiven) << k.what;
        if (k.loadoutGiven) {
            EXPECT_EQ(c->GetCurrentWeaponIndex(), 1) << "the primary in hand";
            // The primary is chosen as the current weapon but stays unspawned at this stage, so
            // being current and being spawned must not be treated as one state.
            EXPECT_TRUE(At(c, 1)->IsUnspawned()) << "not spawned while the level loads";
        }
    }
}

TEST_F(InventoryTest, LoadingGivesTheMatchPlayerHisReservesAndASoldierTheStoryOnes)
{
    // Both characters are loaded from the same lists, so any difference between them comes from
    // the flags and not from the data.
    auto record = [](char const* name, std::uint32_t flags) {
        auto r = CharacterRecord(name, flags, 100);
        r->slotValues = {40};
        r->slotValues2 = {20};
        r->availableWeapons = {3};
        return r;
    };
    // The flag has to be set before Load, since the choice between match and story reserves is
    // made while the record is loaded.
    world.SetMultiplayer(true);
    auto* player = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    player->Load(record("player", Character::CF_MAIN));
    manager.Add(player, false);
    auto* soldier = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    soldier->Load(record("soldier", 0));
    manager.Add(soldier, false);
    EXPECT_EQ(player->GetReserveAmmo(0), 40);
    // The record lists a capacity of 20 but a reserve of 40, and the capacity is raised to fit.
    EXPECT_EQ(CharacterInventory(*player).GetAmmoCapacity(0), 40);
    EXPECT_EQ(player->GetReserveAmmo(1), 100) << "a type the record does not list";
    // The soldier goes by the story rule even in a match. He has been given no weapons, so the
    // listed 40 rounds of type 0 have no unlocked weapon to belong to.
    EXPECT_EQ(soldier->GetReserveAmmo(0), 0) << "no weapon of his uses it";
    EXPECT_EQ(soldier->GetReserveAmmo(1), 0);
    EXPECT_EQ(player->GetMaxGrenades(0), 3);
    EXPECT_EQ(soldier->GetMaxGrenades(0), 3);
}
