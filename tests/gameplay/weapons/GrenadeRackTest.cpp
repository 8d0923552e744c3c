// The grenade rack: its record, the swap that hands over the rack's count and leaves the old
// grenades as a pile, the refill pick-up and the player's selected-type condition.
#include "ProjectileFixture.h"

#include "Weapons/GrenadeRack.h"
#include "Weapons/PickableObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"

namespace {

// Racks are built from records, as a level would make them. Piles are put in the pool beforehand,
// because a swap or a refill respawns a waiting pile; a test that expects one has to add it first.
struct GrenadeRacks : ProjectileWorld {
    GrenadeRack* Rack(int grenadeType, int refillMetatype, int count)
    {
        gd::ObjectRecord r;
        r.head.type = GrenadeRack::kTypeGrenadeRack;
        r.head.name = "grenade_rack";
        r.head.posX = 500;
        // Keys 1 to 4 are the value, the grenade type, the metatype of the refill pick-up (-1 for
        // none) and the count.
        r.ints = {{1, 77}, {2, grenadeType}, {3, refillMetatype}, {4, count}};
        auto* rack = new GrenadeRack(GrenadeRack::kTypeGrenadeRack, nullptr, &world);
        rack->Load(ReadRecordAs<Structs::GrenadeRackZone>(r));
        manager.Add(rack, false);
        // Comes after Load, so that the rack starts from its record's values.
        rack->Respawn();
        return rack;
    }
    // A pooled pick-up pile of the metatype holding one entry.
    PickableObject* Pile(int metatype)
    {
        auto* p = new PickableObject(GameObject::kTypePickable, nullptr, &world);
        p->m_metatype = metatype;
        p->m_kinds = {9};
        // Starts at 0, so that a 2 or a 1 found here later must have been written by the swap.
        p->m_amounts = {0};
        p->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        manager.Add(p, false);
        return p;
    }
    int Ask(GameObject* o, int id)
    {
        Structs::GameObjectState record;
        GameObjectState const state{record};
        return o->SA_CheckCondition(state, id);
    }
};

TEST_F(GrenadeRacks, TheRecordGivesValueTypeRefillAndCount)
{
    GrenadeRack* rack = Rack(3, -1, 4);
    EXPECT_EQ(rack->m_value, 77);
    EXPECT_EQ(rack->m_grenadeType, 3);
    EXPECT_EQ(rack->m_refillMetatype, -1);
    EXPECT_EQ(rack->m_initialCount, 4);
    EXPECT_EQ(rack->m_count, 4);
    EXPECT_FLOAT_EQ(rack->GetPosition().X, 500.0f);
}

TEST_F(GrenadeRacks, ASwapLeavesThePlayersOldGrenadesAsAPileAndHandsOverTheRacksCount)
{
    GrenadeRack* rack = Rack(3, -1, 4);
    // Old grenades of type 0 go into a pile of this metatype; those of type 5, in a later test, go
    // into one of kPileMetatype.
    PickableObject* frags = Pile(GrenadeRack::kFragPileMetatype);
    Character* p = Player();
    p->SetCurrentGrenadeId(0);
    // The count comes first and the type second: two grenades of type 0.
    p->SetNumGrenades(2, 0);
    // Has to come before the swap, as it notes the wanted type that the end of the action resets
    // to -1.
    p->StartAction_SwapGrenade(3);
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_SWAP_GRENADE);
    rack->SwapGrenades(*p);
    EXPECT_EQ(p->GetCurrentGrenadeId(), 3);
    EXPECT_EQ(p->GetNumGrenades(3), 4);
    EXPECT_EQ(p->GetNumGrenades(0), 2);  // the old stock itself is not changed
    EXPECT_FALSE(frags->IsUnspawned());
    EXPECT_EQ(frags->GetPosition(), rack->GetPosition());
    EXPECT_EQ(frags->m_amounts, std::vector<int>{2});
    // The swap does not use up the rack: it still holds 4 for the next one.
    EXPECT_EQ(rack->m_count, 4);
    p->EndAction_SwapGrenade();
    EXPECT_EQ(p->GetSwapGrenadeId(), -1);
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
}

// The character's swap state swaps at the grenade rack the swap began at; without one it
// changes nothing. The end of the swap forgets the type asked for.
TEST_F(GrenadeRacks, TheSwapStateSwapsAtTheRackThatStartedIt)
{
    for (bool const fromRack : {true, false}) {
        GrenadeRack* rack = Rack(3, -1, 4);
        Character* p = Player();
        p->SetCurrentGrenadeId(0);
        p->SetNumGrenades(2, 0);
        p->StartAction_SwapGrenade(3);
        // The instruction finds its rack through this pointer; with null the player keeps type 0
        // and gets nothing of type 3.
        p->m_triggerer = fromRack ? rack : nullptr;
        // Instruction 405 makes the swap and 421 below ends the action, which it does even when
        // nothing was swapped.
        EXPECT_EQ(p->ProcessScriptInstruction(405, 0), 0);
        EXPECT_EQ(p->GetCurrentGrenadeId(), fromRack ? 3 : 0);
        EXPECT_EQ(p->GetNumGrenades(3), fromRack ? 4 : 0);
        EXPECT_EQ(p->ProcessScriptInstruction(421, 0), 0);
        EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
        EXPECT_EQ(p->GetSwapGrenadeId(), -1);
    }
}

TEST_F(GrenadeRacks, WithNoOldGrenadesThereIsNoPileAndSwappingTwiceGivesTheFullCountTwice)
{
    GrenadeRack* rack = Rack(5, -1, 3);
    PickableObject* pile = Pile(GrenadeRack::kPileMetatype);
    Character* p = Player();
    p->SetCurrentGrenadeId(1);
    // The selected type is 1 with a count of 0, so there is nothing to leave behind and the pile
    // must stay in its pool.
    p->SetNumGrenades(0, 1);
    p->StartAction_SwapGrenade(5);
    rack->SwapGrenades(*p);
    EXPECT_TRUE(pile->IsUnspawned());
    EXPECT_EQ(p->GetNumGrenades(5), 3);
    // Lowered from 3 to 1 so that the second swap shows two things: the pile gets 1, and the count
    // is set to the rack's 3 rather than raised to 4.
    p->SetNumGrenades(1, 5);
    p->StartAction_SwapGrenade(5);
    rack->SwapGrenades(*p);
    EXPECT_EQ(p->GetNumGrenades(5), 3);
    // The second swap gave up one grenade of type 5: a pile of another type than 0.
    EXPECT_FALSE(pile->IsUnspawned());
    EXPECT_EQ(pile->m_amounts, std::vector<int>{1});
}

TEST_F(GrenadeRacks, TheRefillInstructionPlacesAnOwnedPickUpOnlyWithARefillMetatype)
{
    GrenadeRack* none = Rack(0, -1, 2);
    // A free pile is there from the start, so it stays unspawned because of the rack's -1 and not
    // for want of a pile.
    PickableObject* refill = Pile(640);
    EXPECT_EQ(none->ProcessScriptInstruction(297, 0), 0);
    EXPECT_TRUE(refill->IsUnspawned());
    EXPECT_EQ(none->m_user, nullptr);

    GrenadeRack* rack = Rack(0, 640, 2);
    // Respawns the pile at the rack and links the two both ways: the pile's owner is the rack, and
    // the rack's m_user is the pile.
    rack->ProcessScriptInstruction(297, 0);
    EXPECT_FALSE(refill->IsUnspawned());
    EXPECT_EQ(refill->GetOwner(), rack);
    EXPECT_EQ(rack->m_user, refill);
    EXPECT_EQ(refill->GetPosition(), rack->GetPosition());
    // The rack takes its pick-up along when it goes.
    rack->Unspawn(false);
    EXPECT_TRUE(refill->IsUnspawned());
    // The pile is back in its pool, so the rack must not go on pointing at it.
    EXPECT_EQ(rack->m_user, nullptr);
}

TEST_F(GrenadeRacks, TheConditionAsksWhetherThePlayerHoldsTheRacksType)
{
    GrenadeRack* rack = Rack(3, -1, 2);
    EXPECT_EQ(Ask(rack, 262), 0);  // no player
    Character* p = Player();
    // No count is set for type 3, so the condition goes by the selected type and not by how many
    // the player has.
    p->SetCurrentGrenadeId(3);
    EXPECT_EQ(Ask(rack, 262), 1);
    p->SetCurrentGrenadeId(0);
    EXPECT_EQ(Ask(rack, 262), 0);
}

TEST_F(GrenadeRacks, ALevelsObjectFileMakesGrenadesRocketsAndRacks)
{
    // Makers are registered per type in a table shared by all tests, and they must be in place
    // before LoadFrom meets records of their types.
    Grenade::RegisterObjectMaker();
    Rocket::RegisterObjectMaker();
    GrenadeRack::RegisterObjectMaker();
    gd::ObjectRecord rocket;
    rocket.head.type = GameObject::kTypeRocket;
    rocket.head.name = "rocket";
    rocket.ints = {{1, 0}, {2, 2500}};
    gd::ObjectRecord rack;
    rack.head.type = GrenadeRack::kTypeGrenadeRack;
    rack.head.name = "rack";
    rack.ints = {{1, 0}, {2, 1}, {3, -1}, {4, 6}};
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(GrenadeRecordOf(215, 16, 0, 3500, -900, 30)),
                                             gd::ObjectRecordBytes(rocket), gd::ObjectRecordBytes(rack)});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    // The result is kept and asserted only after the makers are removed: a failed ASSERT leaves
    // the test at once and would leave them registered for later tests.
    bool const loaded = manager.LoadFrom(in, "projectiles");
    for (int type : {int(GameObject::kTypeGrenade), int(GameObject::kTypeRocket), int(GrenadeRack::kTypeGrenadeRack)})
        GameObjectManager::RegisterObjectMaker(type, nullptr);
    ASSERT_TRUE(loaded);
    Grenade* g = nullptr;
    Rocket* r = nullptr;
    GrenadeRack* k = nullptr;
    // Each pointer keeps the first object of its class, so the order of the manager's list does
    // not matter.
    for (GameObject* o = manager.Head(); o; o = o->m_next) {
        g = g ? g : dynamic_cast<Grenade*>(o);
        r = r ? r : dynamic_cast<Rocket*>(o);
        k = k ? k : dynamic_cast<GrenadeRack*>(o);
    }
    ASSERT_NE(g, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(g->GetDefaultExplodeTime(), 3500);
    // The record gives a size of 16, and the radius is half of it.
    EXPECT_FLOAT_EQ(g->m_radius, 8.0f);
    EXPECT_FLOAT_EQ(r->m_speed, 2500.0f);
    EXPECT_EQ(k->m_grenadeType, 1);
    EXPECT_EQ(k->m_count, 6);
}

} // namespace
