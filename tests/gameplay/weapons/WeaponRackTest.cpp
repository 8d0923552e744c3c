// Racks offering weapons on buttons, dropped weapons, and ammunition pick-ups, from their records.
#include "WeaponFixture.h"

#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/PickableObject.h"
#include "Weapons/WeaponRack.h"
#include "World/GameplayHud.h"
#include "World/States/GameObjectState.h"

#include <algorithm>

// Builds racks and pick-ups from generated records and checks what they offer, what a swap leaves
// behind and what the HUD is told. Racks go through Rack, which writes a record to bytes and loads
// it back, so loading is tested along with the behaviour; Gun makes weapons that a swap can match
// by id and icon frame. A swap hands out the cartridges of the taken weapon's button and stores
// the given-up weapon in the rack or, for a dropped weapon, in a pooled pick-up. The later tests
// drive the same racks through script instructions and a condition, with the player's inventory on
// the other side.
struct RackTest : WeaponWorld {
    // The three lists are parallel: button i takes entry i of each. The number of frames sets the
    // number of buttons, and shorter ammo or ids lists are padded. The rack is handed to manager,
    // and no test deletes it.
    WeaponRack* Rack(std::vector<std::int32_t> ammo, std::vector<std::int32_t> frames, std::vector<std::int32_t> ids,
                     int type = GameObject::kTypeWeaponRack)
    {
        gd::ObjectRecord r;
        r.head.type = type;
        r.head.name = "rack";
        r.ints[1] = -1;
        r.intArrays[2] = ammo;
        r.intArrays[3] = frames;
        r.intArrays[4] = ids;
        auto* rack = new WeaponRack(type, nullptr, &world);
        // Kept in a named string because the reader below gets just a pointer and a length, so the
        // bytes must stay alive until Load is done.
        std::string const bytes = gd::ObjectRecordBytes(r);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        rack->Load(Structs::ReadLevelObjectRecord(in));
        manager.Add(rack, false);
        return rack;
    }
    // A weapon of the id whose icon is frame.
    Weapon* Gun(int id, int frame)
    {
        gd::ObjectRecord r = gd::WeaponRecord("gun", 2, id);
        // Field 76 of a weapon record is the icon frame, which a rack copies to the button when it
        // takes the weapon in a swap.
        r.ints[76] = frame;
        return Give(nullptr, r);
    }
};

TEST_F(RackTest, RecordAndButtons)
{
    // Three frames make three buttons although two amounts and one id are given: the third button
    // gets 0 cartridges, the second and third get id -1.
    WeaponRack* rack = Rack({30, 8}, {10, 20, 30}, {1});
    EXPECT_EQ(rack->ButtonCount(), 3);
    EXPECT_EQ(rack->GetWeaponIdFromButton(0), 1);
    EXPECT_EQ(rack->GetWeaponIdFromButton(2), -1);  // padded
    EXPECT_EQ(rack->GetWeaponIdFromButton(7), -1);
    EXPECT_EQ(rack->GetButtonAmmo(2), 0);
    // Buttons stand 80 apart about the middle of the width: 512 - 80, 512 and 512 + 80. A single
    // button sits at 512 itself.
    EXPECT_EQ(rack->ButtonPositions(1024), (std::vector<int>{432, 512, 592}));
    EXPECT_EQ(Rack({}, {5}, {2})->ButtonPositions(1024), (std::vector<int>{512}));
    EXPECT_FALSE(rack->IsEmpty());
    rack->m_ammo = {0, 0, 0};
    EXPECT_TRUE(rack->IsEmpty());
    // The amounts read from the record outlast changes to m_ammo, so a respawn can bring back the
    // 30 that was just overwritten with 0.
    rack->Respawn();
    EXPECT_EQ(rack->GetButtonAmmo(0), 30);
}

TEST_F(RackTest, SwappingPutsTheGivenUpWeaponOnTheTakenOnesButton)
{
    WeaponRack* rack = Rack({40, 12}, {10, 20}, {1, 2});
    Weapon* rifle = Gun(5, 50);
    Weapon* offered = Gun(2, 20);
    // The first weapon is given up with 17 cartridges and the second is taken. Weapon 2 is on
    // button 1, so the call returns that button's 12 and then writes id 5, frame 50 and 17 over
    // it.
    EXPECT_EQ(rack->SwitchButtonFromWeapons(rifle, offered, 17, false), 12);
    EXPECT_EQ(rack->GetWeaponIdFromButton(1), 5);
    EXPECT_EQ(rack->GetWeaponFrameFromButton(1), 50);
    EXPECT_EQ(rack->GetButtonAmmo(1), 17);
    // Owned already: the button keeps the weapon and gives its cartridges.
    Weapon* first = Gun(1, 10);
    EXPECT_EQ(rack->SwitchButtonFromWeapons(first, first, 0, false), 40);
    // The frame stays 10 although the button now holds 0 cartridges: the weapon was not given back
    // empty, which would show the icon tested below.
    EXPECT_EQ(rack->GetWeaponFrameFromButton(0), 10);
    EXPECT_EQ(rack->GetButtonAmmo(0), 0);
    // A weapon the rack does not show gives nothing; without buttons, nothing either.
    EXPECT_EQ(rack->SwitchButtonFromWeapons(rifle, Gun(9, 90), 3, false), 0);
    EXPECT_EQ(Rack({}, {}, {})->SwitchButtonFromWeapons(rifle, offered, 3, false), 0);
}

TEST_F(RackTest, EmptyWeaponGivenBackShowsTheEmptyIcon)
{
    // Weapon 5 has a button of its own here, so the rifle goes back to button 0 instead of
    // replacing weapon 2. Button 1 gives its 25 and is left with 0.
    WeaponRack* rack = Rack({0, 25}, {50, 20}, {5, 2});
    Weapon* rifle = Gun(5, 50);
    EXPECT_EQ(rack->SwitchButtonFromWeapons(rifle, Gun(2, 20), 0, false), 25);
    // The rifle's frame 50 plus one: the empty icon follows the normal one, and 0 cartridges
    // handed back selects it.
    EXPECT_EQ(rack->GetWeaponFrameFromButton(0), 51);
    EXPECT_EQ(rack->GetButtonAmmo(1), 0);
}

TEST_F(RackTest, DroppedWeaponLeavesTheGivenUpOnesPickUp)
{
    WeaponRack* dropped = Rack({60}, {20}, {2}, WeaponRack::kTypeDroppedWeapon);
    WeaponRack* pooled = Rack({0}, {50}, {5}, WeaponRack::kTypeDroppedWeapon);
    pooled->m_metatype = 801;
    // Waits in the pool, out of the world, until a swap needs a pick-up for the weapon given up.
    pooled->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
    dropped->SetPosition({10.0f, 0.0f, 20.0f});
    Weapon* rifle = Gun(5, 50);
    // Must equal pooled's metatype: this is how the swap finds the pick-up that stands for the
    // rifle. That pick-up then appears where dropped lay, with the rifle's 14 cartridges, while
    // dropped is emptied and unspawned.
    rifle->m_pickupTypeOther = 801;
    GameObject player(GameObject::kTypeCharacter, nullptr, &world);
    world.SetPlayer(&player);
    EXPECT_EQ(dropped->SwitchButtonFromWeapons(rifle, Gun(2, 20), 14, false), 60);
    EXPECT_EQ(pooled->m_user, &player) << "the player left it";
    EXPECT_TRUE(dropped->IsUnspawned());
    EXPECT_EQ(dropped->GetButtonAmmo(0), 0);
    EXPECT_FALSE(pooled->IsUnspawned());
    EXPECT_FLOAT_EQ(pooled->GetPosition().Z, 20.0f);
    EXPECT_EQ(pooled->GetButtonAmmo(0), 14);
    EXPECT_EQ(WeaponRack::GetSpawnableWeaponRack(&world, nullptr, 0), nullptr);
    // player lives on the stack, so the pointers to it in pooled and world are cleared before it
    // goes out of scope.
    pooled->SetUser(nullptr);
    world.SetPlayer(nullptr);
}

TEST_F(RackTest, PickUpGivesAmmunitionInItsZone)
{
    // Loading needs a maker for this object type, or the manager could not turn the record into a
    // PickableObject. The maker is registered for the class and not for this manager, hence the
    // removal after loading.
    PickableObject::RegisterObjectMaker();
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypePickable;
    r.head.name = "ammo";
    r.head.posX = 100;
    r.intArrays[16] = {2, 9, 4};  // kinds, one more than the amounts
    r.intArrays[17] = {30, 1};
    r.ints[18] = 40;
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(r)});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    ASSERT_TRUE(manager.LoadFrom(in, "pickups"));
    GameObjectManager::RegisterObjectMaker(GameObject::kTypePickable, nullptr);
    auto* pickup = dynamic_cast<PickableObject*>(manager.Head());
    ASSERT_NE(pickup, nullptr);
    // Kinds and amounts are paired by position and cut to the shorter list, so kind 4, which has
    // no amount, is dropped.
    EXPECT_EQ(pickup->m_kinds, (std::vector<int>{2, 9}));
    EXPECT_EQ(pickup->m_amounts, (std::vector<int>{30, 1}));
    pickup->ComputeZone();
    // The zone reaches 40 to either side, as field 18 says: from 100 it ends at 140 on X, so 139
    // is in and 141 is out, and -40 on Z still counts. Its height ends between 149 and 151.
    EXPECT_TRUE(pickup->IsInZone({139.0f, 149.0f, -40.0f}));
    EXPECT_FALSE(pickup->IsInZone({141.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(pickup->IsInZone({100.0f, 151.0f, 0.0f}));

    Character* p = Player();
    CharacterInventory(*p).SetAmmoCapacity(2, 100);
    CharacterInventory(*p).SetAmmo(2, 5);
    p->SetMaxGrenades(3, 0);
    // Kind 9 is one grenade of type 0, the selected type.
    EXPECT_EQ(pickup->Give(p), 2);
    // The 5 cartridges held plus 30 make 35, well below the capacity of 100, so nothing is cut
    // off. Give counted two kinds taken, this one and the grenade.
    EXPECT_EQ(p->GetReserveAmmo(2), 35);
    EXPECT_EQ(p->GetNumGrenades(0), 1);
    EXPECT_EQ(p->Context().m_shownAmmos, (std::vector<std::pair<int, int>>{{2, 30}, {9, 1}})) << "the player's HUD";
    EXPECT_EQ(pickup->Give(nullptr), 0);
    // Kind 8 lies past the ammunition types and before grenade kind 9, and -1 lies below them all,
    // so neither gives anything.
    EXPECT_FALSE(PickableObject::Pick(*p, 8, 5));
    EXPECT_FALSE(PickableObject::Pick(*p, -1, 5));
}

TEST_F(RackTest, AnActiveRacksButtonsGoToTheHudAboutTheScreensMiddle)
{
    WeaponRack* rack = Rack({30, 8, 4}, {10, 20, 30}, {1, 2, 3});
    GameplayHud hud;
    rack->m_flags &= ~GameObject::ACTIVE;
    rack->DisplayButtons(hud);
    EXPECT_TRUE(hud.m_scriptCalls.empty()) << "an inactive rack shows nothing";
    rack->m_flags |= GameObject::ACTIVE;
    rack->DisplayButtons(hud);
    // The numbers of a call are icon frame, button index and x position; the positions match those
    // of ButtonPositions for a width of 1024.
    EXPECT_EQ(hud.m_scriptCalls, (std::vector<std::string>{"ActivateWeaponRackButton 10 0 432", "ActivateWeaponRackButton 20 1 512",
                                                            "ActivateWeaponRackButton 30 2 592"}));
    // A viewport twice the screen's width: the row's middle is at 1024 x 1024 / (2 x 2048).
    struct WideHud : GameplayHud {
        int RackViewportWidth() const override { return 2048; }
    } wide;
    rack->UpdateButtons(wide);
    // The middle moves to 256, but the spacing of 80 is not scaled with the viewport: 176, 256,
    // 336.
    EXPECT_EQ(wide.m_scriptCalls, (std::vector<std::string>{"UpdateWeaponRackButton 10 0 176", "UpdateWeaponRackButton 20 1 256",
                                                             "UpdateWeaponRackButton 30 2 336"}));
    // The scripts switch the buttons on and off (the rack keeps the switch).
    rack->ProcessScriptInstruction(295, 0);
    EXPECT_TRUE(rack->m_flags & WeaponRack::kButtonsOn);
    rack->ProcessScriptInstruction(296, 0);
    EXPECT_FALSE(rack->m_flags & WeaponRack::kButtonsOn);
}

// The character's swap state takes the weapon from the rack the swap began at, giving up the
// held one there; without that rack, or on a turret, nothing changes. The end of the swap
// forgets the weapon taken.
TEST_F(RackTest, TheSwapStateTakesTheRacksWeaponAndGivesTheHeldOneBack)
{
    struct Case {
        bool fromRack, onTurret, swapped;
    };
    for (Case const k : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        WeaponRack* rack = Rack({40}, {20}, {2});
        Character* p = Player();
        for (auto [id, frame] : {std::pair{5, 50}, std::pair{7, 70}, std::pair{2, 20}}) {
            gd::ObjectRecord r = gd::WeaponRecord("gun", 2, id);
            r.ints[76] = frame;
            Give(p, r);
        }
        // Flags follow the order of the weapons just given: 5 and 7 are unlocked, while weapon 2
        // at index 2 is carried but locked, which is the one the rack offers.
        CharacterInventory(*p).SetUnlockFlags({true, true, false});
        p->SetUnlockedWeaponTotal(2);
        p->SetCurrentWeaponIndex(0);
        CharacterInventory inventory(*p);
        inventory.WeaponAt(0)->SetAmmo(17);
        ASSERT_TRUE(inventory.StartAction_SwapWeapon(2, 0));
        // Set after the swap has started and before instruction 404, which looks here for the rack
        // to take from.
        p->m_triggerer = k.fromRack ? rack : nullptr;
        p->SetUsingTurret(k.onTurret);
        EXPECT_EQ(p->ProcessScriptInstruction(404, 0), 0);
        EXPECT_EQ(p->GetCurrentWeaponIndex() == 2, k.swapped) << k.fromRack << k.onTurret;
        // A swap leaves the held weapon 5 and its 17 cartridges on the button; otherwise the
        // button must still show weapon 2 with its 40.
        EXPECT_EQ(rack->GetWeaponIdFromButton(0), k.swapped ? 5 : 2);
        EXPECT_EQ(rack->GetButtonAmmo(0), k.swapped ? 17 : 40);
        p->SetUsingTurret(false);
        // Instruction 420 ends the action in all three cases, so a swap that changed nothing also
        // clears the action and the weapon index.
        EXPECT_EQ(p->ProcessScriptInstruction(420, 0), 0);
        EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
        EXPECT_EQ(p->GetSwapWeaponIndex(), -1);
        // Empties the weapon list so that this case's three weapons do not stay with the
        // character.
        p->SetWeapons({});
    }
}

TEST_F(RackTest, TheUserInstructionPlacesAPickUpTheRackOwnsAndTakesAlong)
{
    auto* pickup = new PickableObject(GameObject::kTypePickable, nullptr, &world);
    pickup->m_metatype = 650;
    pickup->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
    manager.Add(pickup, false);
    // Without a user type nothing is placed.
    WeaponRack* none = Rack({30}, {10}, {1});
    EXPECT_EQ(none->ProcessScriptInstruction(297, 0), 0);
    EXPECT_TRUE(pickup->IsUnspawned());
    EXPECT_EQ(none->m_user, nullptr);

    WeaponRack* rack = Rack({30}, {10}, {1});
    // Matches the pick-up's metatype, so instruction 297 can find it in the pool, spawn it at the
    // rack and link the two as owner and user.
    rack->m_userObjectType = 650;
    rack->SetPosition({100, 0, 50});
    rack->ProcessScriptInstruction(297, 0);
    EXPECT_FALSE(pickup->IsUnspawned());
    EXPECT_EQ(pickup->GetOwner(), rack);
    EXPECT_EQ(rack->m_user, pickup);
    EXPECT_EQ(pickup->GetPosition(), rack->GetPosition());
    // None free: the oldest is taken again.
    pickup->SetPosition({0, 0, 0});
    // The one pick-up of this type is in use and was moved to the origin first, so finding it at
    // the rack shows that it was placed anew.
    rack->ProcessScriptInstruction(297, 0);
    EXPECT_EQ(rack->m_user, pickup);
    EXPECT_EQ(pickup->GetPosition(), rack->GetPosition());
    // The rack takes its pick-up along when it goes, and comes back without a user.
    rack->Unspawn(false);
    EXPECT_TRUE(pickup->IsUnspawned());
    EXPECT_EQ(rack->m_user, nullptr);
    // Gives the rack a user again, since Unspawn has cleared it; without this the check after
    // Respawn would pass on its own.
    rack->ProcessScriptInstruction(297, 0);
    rack->Respawn();
    EXPECT_EQ(rack->m_user, nullptr);
}

// Condition 262 asks whether the player has the first button's weapon unlocked: carried but
// locked, or another weapon unlocked, does not count; no player or no button answers 0.
TEST_F(RackTest, TheConditionAsksWhetherThePlayerHasTheFirstButtonsWeaponUnlocked)
{
    auto const ask = [](WeaponRack* rack) {
        Structs::GameObjectState record;
        GameObjectState const state{record};
        return rack->SA_CheckCondition(state, 262);
    };
    // Asked before Player() is called, while the world still has no player.
    EXPECT_EQ(ask(Rack({40}, {20}, {2})), 0) << "no player";
    Character* p = Player();
    // Weapon 5 gets index 0 and weapon 2 index 1, so the flags {false, true} unlock weapon 2
    // alone.
    for (auto [id, frame] : {std::pair{5, 50}, std::pair{2, 20}}) {
        gd::ObjectRecord r = gd::WeaponRecord("gun", 2, id);
        r.ints[76] = frame;
        Give(p, r);
    }
    struct Case {
        std::vector<bool> unlocked;
        std::vector<std::int32_t> ids;
        int want;
    };
    // With {2, 5} the unlocked weapon 5 is on the second button and does not count; weapon 7 is
    // not carried at all.
    for (Case const& k : {Case{{true, false}, {2}, 0}, Case{{false, true}, {2}, 1}, Case{{true, true}, {5, 2}, 1},
                          Case{{true, false}, {2, 5}, 0}, Case{{true, true}, {}, 0}, Case{{true, true}, {7}, 0}}) {
        CharacterInventory(*p).SetUnlockFlags(k.unlocked);
        // At least one frame is passed, so an empty id list still makes one button, whose id is
        // padded to -1 and matches no weapon.
        EXPECT_EQ(ask(Rack({40}, std::vector<std::int32_t>(std::max<std::size_t>(k.ids.size(), 1), 20), k.ids)), k.want)
            << k.unlocked[0] << k.unlocked[1] << " ids " << k.ids.size();
    }
}
