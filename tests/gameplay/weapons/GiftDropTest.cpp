// A dead soldier's gift: the pick-up of its weapon respawns between its feet when a floor lies
// just below; a last-stand weapon is kept and the first slot's given; in a match only the
// player's victims give one; the script's instruction hides the soldier's weapon.
#include "WeaponFixture.h"

#include "gameplay/ai/pathing/AsciiGrid.h"

#include "Weapons/WeaponRack.h"

#include <memory>

namespace {

using vec3 = GameObject::vec3;

// The three numbers only need to differ: the test tells the racks apart by metatype, and so sees
// whether the rifle's team 0 pick-up, its other one or the pistol's was chosen.
constexpr int kPickup = 801;      // the weapon's pick-up for team 0
constexpr int kPickupOther = 802; // for any other team (and outside a match)
constexpr int kFirstSlotPickupOther = 812;

// The gift rack finder is a static hook of CharacterContext and outlives a single test, so the
// fixture saves it in SetUp and puts it back in TearDown.
struct GiftDrop : WeaponWorld {
    void SetUp() override
    {
        // Taken before OfferGifts, so that TearDown restores the finder from before the test and
        // not one set up here.
        previous = CharacterContext::SetGiftRackFinder(nullptr);
        WeaponRack::OfferGifts();
        // An open floor at height 0 from -400 to +400 on both axes.
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        // Eight cells of 100 units from -400 reach +400, so the case at x = 2000 has no floor
        // under it.
        grids.push_back(MakeAsciiGrid({"........", "........", "........", "........", "........", "........", "........",
                                       "........"},
                                      100, 0.0f, -400.0f)
                            .grid);
        world.SetPathFindingGrids(std::move(grids), 30);
    }
    void TearDown() override { CharacterContext::SetGiftRackFinder(previous); }

    WeaponRack* PooledRack(int metatype)
    {
        auto* rack = new WeaponRack(GameObject::kTypeDroppedWeapon, nullptr, &world);
        rack->m_metatype = metatype;
        // Both bits make the rack a free one that a gift can claim; a claimed rack shows by no
        // longer being unspawned.
        rack->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        // The snap bit is put in the initial flags so that the test can tell a drop that suspends
        // it for one respawn from one that loses it for good.
        rack->m_initialFlags = GameObject::SNAP_TO_FLOOR | GameObject::VISIBLE;
        manager.Add(rack, false);
        return rack;
    }
    // A gift-giving soldier holding a rifle (after a pistol in its first slot).
    Character* Giver(CharacterContext& of, vec3 const& at)
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &of);
        c->SetHasHeadBone(true);
        c->Load(CharacterRecord("giver", Character::CF_VULNERABLE | Character::CF_DROPS_GIFT, 100));
        manager.Add(c, false);
        c->SetPosition(at);
        // The order of giving fixes the slots: the pistol takes slot 0 and the rifle slot 1, which
        // index 1 below then selects.
        Weapon* pistol = Give(c, gd::WeaponRecord("pistol", Weapon::CLASS_PISTOL, 1));
        // Only the pick-up for other teams is set, since the one case that falls back to the
        // pistol runs outside a match.
        pistol->m_pickupTypeOther = kFirstSlotPickupOther;
        Weapon* rifle = Rifle(c);
        rifle->m_pickupType = kPickup;
        rifle->m_pickupTypeOther = kPickupOther;
        c->SetCurrentWeaponIndex(1);
        return c;
    }

    CharacterContext::GiftRackFinder previous = nullptr;
};

} // namespace

TEST_F(GiftDrop, ThePickUpOfTheWeaponRespawnsAtTheFeetWhenAFloorIsJustBelow)
{
    struct Case {
        char const* what;
        vec3 at;
        bool match, killedByPlayer, givesGifts, lastStand;
        int team;
        int pickup; // -1: none respawns
    };
    // The heights 60 and 150 bracket the limit without fixing it. The team 1 row also sets
    // lastStand and still expects the rifle's pick-up: in a match the fallback to the first slot
    // does not apply.
    for (Case const k : {Case{"standing on the floor", {0, 0, 0}, false, false, true, false, -1, kPickupOther},
                         Case{"a little above it", {100, 60, 0}, false, false, true, false, -1, kPickupOther},
                         Case{"too high above it", {0, 150, 0}, false, false, true, false, -1, -1},
                         Case{"off the floor", {2000, 0, 0}, false, false, true, false, -1, -1},
                         Case{"not a gift giver", {0, 0, 0}, false, false, false, false, -1, -1},
                         Case{"last-stand weapon kept", {0, 0, 0}, false, false, true, true, -1, kFirstSlotPickupOther},
                         Case{"match, the player's kill, team 0", {0, 0, 0}, true, true, true, false, 0, kPickup},
                         Case{"match, the player's kill, team 1", {0, 0, 0}, true, true, true, true, 1, kPickupOther},
                         Case{"match, another's kill", {0, 0, 0}, true, false, true, false, 0, -1}}) {
        SCOPED_TRACE(k.what);
        CharacterContext own;
        own.inMatch = k.match;
        Character* player = Player();
        Character* soldier = Soldier("other");
        Character* giver = Giver(own, k.at);
        giver->SetMatchTeam(k.team);
        if (!k.givesGifts)
            giver->SetCharacterFlag(Character::CF_DROPS_GIFT, false);
        // This field of the weapon in hand is what marks it as a last-stand weapon.
        static_cast<Weapon*>(giver->GetCurrentWeapon())->m_moveAnimVariant = k.lastStand;
        // Outside a match the attacker is the other soldier and a gift is still expected, so the
        // killer counts only in a match.
        giver->SetLastAttacker(k.killedByPlayer ? player : soldier);
        // All three racks are free in each case, so a wrong choice shows as the wrong rack
        // respawning and not just as a missing gift.
        WeaponRack* racks[] = {PooledRack(kPickup), PooledRack(kPickupOther), PooledRack(kFirstSlotPickupOther)};
        GameObject* gift = giver->DropGift();
        for (WeaponRack* rack : racks) {
            // With a pickup of -1 no rack matches, and all three have to stay unspawned.
            bool const expected = rack->m_metatype == k.pickup;
            EXPECT_EQ(!rack->IsUnspawned(), expected) << rack->m_metatype;
            if (!expected)
                continue;
            EXPECT_EQ(gift, rack);
            // Only X and Z are compared; the height, which matters for the giver at 60, is left
            // open.
            EXPECT_FLOAT_EQ(rack->GetPosition().X, k.at.X);
            EXPECT_FLOAT_EQ(rack->GetPosition().Z, k.at.Z);
            EXPECT_EQ(rack->m_flags & GameObject::SNAP_TO_FLOOR, 0u) << "respawned where it fell";
            EXPECT_NE(rack->m_initialFlags & GameObject::SNAP_TO_FLOOR, 0u) << "its record's flags restored";
        }
        if (k.pickup < 0) {
            EXPECT_EQ(gift, nullptr);
        }
        // This has to follow the checks, because they compare the metatypes it overwrites.
        for (WeaponRack* rack : racks)
            rack->m_metatype = -1; // out of the next case's pool
    }
}

TEST_F(GiftDrop, TheScriptsInstructionDropsTheGiftAndHidesTheWeapon)
{
    Giver(context, {0, 0, 0});
    Character* giver = Giver(context, {0, 0, 0});
    WeaponRack* rack = PooledRack(kPickupOther);
    GameObject* weapon = giver->GetCurrentWeapon();
    // Shown by hand first, so that the cleared bit below can only come from the instruction.
    weapon->SetVisible(true);
    giver->ProcessScriptInstruction(456, 0);
    EXPECT_FALSE(rack->IsUnspawned());
    EXPECT_EQ(weapon->m_flags & GameObject::VISIBLE, 0u);
    // Without a free pick-up nothing drops, and nothing breaks.
    rack->m_metatype = -1;
    EXPECT_EQ(giver->DropGift(), nullptr);
}
