// The played sample's gift: the guard that carries one (soldier_c) leaves its rifle on the floor
// where it falls, with the rifle's rounds beside it; the player walking over them takes them,
// once. A guard without the mark (soldier_b) leaves nothing.
#include "gameplay/sample/SampleMissionFixture.h"

#include "vntools/SampleMission.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"

#include <string>
#include <vector>

namespace sampletest {
namespace {

namespace sample = vntools::sample;

class SampleGift : public SampleMission {
protected:
    void SetUp() override
    {
        SampleMission::SetUp();
        world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        player = Character::Cast(world->GetPlayer());
        ASSERT_NE(player, nullptr);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mGame->Frame();
    }
    Character* Guard(char const* name) const
    {
        return Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(name));
    }
    // The one spawned object of the metatype, or null when none or several are.
    GameObject* Spawned(int metatype) const
    {
        IterationConditionMetatypes condition(&metatype, 1);
        GameObjectManager* objects = world->GetGameObjectManager();
        int count = 0;
        objects->FillList(&condition, -1, nullptr, count, false);
        std::vector<GameObject*> found(static_cast<std::size_t>(count));
        objects->FillList(&condition, count, found.data(), count, false);
        GameObject* spawned = nullptr;
        int n = 0;
        for (GameObject* o : found)
            if (o && !o->IsUnspawned()) {
                spawned = o;
                ++n;
            }
        return n == 1 ? spawned : nullptr;
    }
    // The guard, brought 300 units in front of the player and shot dead by him, has fallen.
    Character* KillInFront(char const* name)
    {
        Character* guard = Guard(name);
        if (!guard)
            return nullptr;
        guard->SetPosition({player->GetPosition().X + 300.0f, guard->GetPosition().Y, player->GetPosition().Z});
        Frames(3);
        guard->DamageHealth(player, 1000.0f, Character::DAMAGE_BULLET);
        Frames(10);
        return guard;
    }

    World* world = nullptr;
    Character* player = nullptr;
};

TEST_F(SampleGift, TheGuardWithAGiftLeavesItsRifleAndRoundsThePlayerTakesOnce)
{
    ASSERT_EQ(Spawned(sample::kGiftMetatype), nullptr) << "no gift before a death";
    ASSERT_EQ(Spawned(sample::kGiftAmmoMetatype), nullptr);
    Character* guard = KillInFront(sample::kGiftCarrier);
    ASSERT_NE(guard, nullptr);
    ASSERT_TRUE(guard->IsDead());

    // The rifle lies on the floor at the guard's feet, its rounds beside it.
    GameObject* gift = Spawned(sample::kGiftMetatype);
    ASSERT_NE(gift, nullptr) << "the dead guard left no gift";
    Character::vec3 const feet = guard->GetPosition();
    EXPECT_NEAR(gift->GetPosition().X, feet.X, 60.0f);
    EXPECT_NEAR(gift->GetPosition().Z, feet.Z, 60.0f);
    EXPECT_NEAR(gift->GetPosition().Y, feet.Y, 30.0f) << "on the floor";
    GameObject const* rifle = guard->GetCurrentWeapon();
    EXPECT_TRUE(rifle && !(rifle->m_flags & GameObject::VISIBLE)) << "the guard's own rifle is hidden";
    GameObject* rounds = Spawned(sample::kGiftAmmoMetatype);
    ASSERT_NE(rounds, nullptr) << "the gift put no rounds beside itself";
    EXPECT_LT((rounds->GetPosition() - gift->GetPosition()).getLength(), 60.0f);

    // Walked over, the rounds go to the player's reserve of the rifle's ammunition.
    int const before = 100;
    CharacterInventory(*player).SetAmmo(sample::kRifleAmmoType, before);
    Frames(5);
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), before) << "nothing taken from afar";
    Character::vec3 const at = rounds->GetPosition();
    player->SetPosition({at.X, player->GetPosition().Y, at.Z});
    Frames(5);
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), before + sample::kGiftRounds);
    // Taken, the rifle and its rounds leave the floor.
    EXPECT_TRUE(gift->IsUnspawned());
    EXPECT_TRUE(rounds->IsUnspawned());
    // Staying there, or coming back, gives nothing more.
    player->SetPosition({at.X - 200.0f, player->GetPosition().Y, at.Z});
    Frames(5);
    player->SetPosition({at.X, player->GetPosition().Y, at.Z});
    Frames(5);
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), before + sample::kGiftRounds) << "the rounds were taken once";
}

TEST_F(SampleGift, AGuardWithoutTheMarkLeavesNothing)
{
    Character* guard = KillInFront(sample::kObjectiveTarget);
    ASSERT_NE(guard, nullptr);
    ASSERT_TRUE(guard->IsDead());
    EXPECT_EQ(Spawned(sample::kGiftMetatype), nullptr);
    EXPECT_EQ(Spawned(sample::kGiftAmmoMetatype), nullptr);
}

} // namespace
} // namespace sampletest
