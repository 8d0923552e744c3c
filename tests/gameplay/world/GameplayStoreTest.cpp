// The pause menu's store in a single-player level, through the game's natives' services: the
// local profile pays the store's price and keeps the goods, each purchase saved at once; armor
// absorbs the player's damage, a used-up one starts the arms' wait and the best one left is worn
// when it ends; bought grenades are the player's once his own run out.
#include "LevelFolder.h"
#include "gameplay/characters/CharacterFixture.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Natives/GameNativeServices.h"
#include "Profiles/PlayerProfileLocal.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace {

// The store's price list as the test sets it (-1: not priced).
class PricedServices : public GameNativeServices {
public:
    std::map<int, int> prices;
    int GetStorePrice(int category, int item) override
    {
        auto const it = prices.find(item);
        return category == 12 && it != prices.end() ? it->second : -1;
    }
};

class GameplayStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Written());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
        // The level's player, with the game's context.
        World& world = *gameplay.GetWorld();
        player = new Character(GameObject::kTypeCharacter, nullptr, &world, &CharacterContext::Default());
        player->Load(CharacterRecord("player", Character::CF_MAIN | Character::CF_VULNERABLE, 100));
        world.GetGameObjectManager()->Add(player, false);
        world.SetPlayer(player);
        profile = settings.GetPlayerProfileLocal();
        ASSERT_NE(profile, nullptr);
        services.prices = {{0, 50}, {1, 60}, {2, 70}, {3, 300}, {4, 700}, {5, 1200}, {6, 400}, {11, 5000}};
    }
    bool Saved()
    {
        bool const saved = std::ifstream(file).good();
        std::remove(file.c_str());
        return saved;
    }

    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    std::string const file = saves.Path() + "/SaveGame.bin";
    gametest::LevelFolder folder;
    Gameplay gameplay{gametest::Machine(), gametest::Record()};
    Character* player = nullptr;
    PlayerProfileLocal* profile = nullptr;
    PricedServices services;
};

} // namespace

TEST_F(GameplayStore, APurchasePaysTheStoresPriceKeepsTheGoodsAndIsSaved)
{
    EXPECT_TRUE(services.HasWorld());
    struct Case {
        int item;
        int price;
        bool bought;
    } const cases[] = {{4, 700, true}, {2, 70, true}, {6, 400, true}, {7, -1, false}, {11, 5000, false}, {12, -1, false}};
    int credits = profile->GetTotalCredits();
    for (Case const& c : cases) {
        int price = 0;
        EXPECT_EQ(services.BuySinglePlayerItem(c.item, price), c.bought) << c.item;
        EXPECT_EQ(price, c.price) << "the price is reported either way";
        credits -= c.bought ? c.price : 0;
        EXPECT_EQ(profile->GetTotalCredits(), credits) << c.item;
        EXPECT_EQ(Saved(), c.bought) << c.item;
    }
    EXPECT_EQ(profile->GetNumArmor(4), 1);
    EXPECT_EQ(profile->GetExtraGrenades(), 3);
    EXPECT_TRUE(profile->HasExtendedMag(2));
    EXPECT_FALSE(profile->HasExtendedMag(1));

    // Power ammunition goes to the profile; the ammunition refill to the player.
    int price = 0;
    ASSERT_TRUE(services.BuySinglePlayerItem(1, price));
    EXPECT_EQ(profile->GetPowerAmmo(), 30);
    EXPECT_EQ(services.BuySinglePlayerItem(0, price), true);
    EXPECT_EQ(price, 50);
    EXPECT_EQ(profile->GetTotalCredits(), credits - 60 - 50);
}

TEST_F(GameplayStore, ArmorTakesThePlayersDamageAndTheNextOneComesAfterTheWait)
{
    FPArms arms(GameObject::kTypeFPArms, player, gameplay.GetWorld(), &player->Context());
    GameObject* const before = player->GetFPArms();
    player->SetFPArms(&arms);
    int price = 0;
    ASSERT_TRUE(services.BuySinglePlayerItem(3, price));
    ASSERT_TRUE(services.BuySinglePlayerItem(5, price));
    CharacterContext& context = player->Context();
    EXPECT_EQ(context.GetExtraHP(), 96) << "the first armor is worn";
    context.RemoveExtraHP(40);
    EXPECT_EQ(profile->GetExtraHP(), 56);
    EXPECT_EQ(arms.m_armourTimer, -1);
    Saved();
    context.RemoveExtraHP(56);
    EXPECT_EQ(context.GetExtraHP(), 0);
    EXPECT_EQ(arms.m_armourTimer, PlayerProfileLocal::kArmorDelayMs) << "used up: the wait starts";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(profile->GetArmorPct(arms.m_armourTimer), 0) << "a full wait shows 0 %";
    arms.Update(30000);
    EXPECT_EQ(profile->GetArmorPct(arms.m_armourTimer), -50);
    arms.Update(30000);
    EXPECT_EQ(arms.m_armourTimer, -1);
    EXPECT_EQ(context.GetExtraHP(), 200) << "the best armor left is worn";
    EXPECT_EQ(profile->GetArmorType(), 3);

    // Bought grenades are the context's once the player's own run out, and are used up there.
    ASSERT_TRUE(services.BuySinglePlayerItem(2, price));
    EXPECT_EQ(context.ExtraGrenades(), 3);
    context.RemoveExtraGrenade();
    EXPECT_EQ(profile->GetExtraGrenades(), 2);
    EXPECT_TRUE(Saved());
    player->SetFPArms(before);
}
