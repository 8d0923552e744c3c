// The game's start-up: the object classes above the world are known before a level loads, and
// the application's machine builds the real in-game state.
#include "support/GameplayStateHost.h"

#include "App/GameplayState.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Managers/LevelCharacterManagers.h"
#include "GameStart.h"
#include "Weapons/GrenadeRack.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "InGame/Gameplay.h"
#include "World/LevelData/LevelManagers.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(GameStart, RegistersTheObjectClassesAndInstallsTheInGameState)
{
    GameplayState::Factory const standIn = GameplayState::SetFactory(nullptr);
    LevelManagers::Maker const noManagers = LevelManagers::SetMaker(nullptr);
    std::unique_ptr<GameplayState> before(GameplayState::Create(gametest::Machine(), gametest::Record()));
    EXPECT_EQ(dynamic_cast<Gameplay*>(before.get()), nullptr) << "the stand-in until the game starts";
    before.reset();

    // Installed twice because a second call must not disturb anything that is checked below.
    GameStart::Install();
    GameStart::Install();
    std::initializer_list<int> const made = {GameObject::kTypeCharacter, GameObject::kTypeWeapon,
                                             GameObject::kTypeWeaponAttachment, GameObject::kTypeWeaponRack,
                                             GameObject::kTypePickable, GameObject::kTypeGrenade,
                                             GameObject::kTypeRocket, GrenadeRack::kTypeGrenadeRack,
                                             GameObject::kTypeTurret, GameObject::kTypeVehicle};
    for (int type : made)
        EXPECT_TRUE(GameObjectManager::HasObjectMaker(type)) << "type " << type;
    // The counterpart to the list above: it shows that HasObjectMaker does not simply answer true
    // for any type.
    EXPECT_FALSE(GameObjectManager::HasObjectMaker(GameObject::kTypeSpawnPoint)) << "a plain object";
    // The setter returns the spawner it replaces, which is how it is read here. It is put back at
    // once, since null would leave characters without one.
    CharacterContext::WeaponSpawner const spawner = CharacterContext::SetWeaponSpawner(nullptr);
    EXPECT_NE(spawner, nullptr) << "characters reach the inventory above them";
    CharacterContext::SetWeaponSpawner(spawner);

    std::unique_ptr<GameplayState> state(GameplayState::Create(gametest::Machine(), gametest::Record()));
    auto* gameplay = dynamic_cast<Gameplay*>(state.get());
    ASSERT_NE(gameplay, nullptr);
    EXPECT_EQ(GameplayState::s_instance, state.get());
    EXPECT_EQ(Gameplay::s_instance, gameplay);
    EXPECT_EQ(state->GetType(), gametest::GameplayStateHost::kGameplayStateType);
    // Destroyed here, ahead of the end of its scope, to show that both static pointers are cleared
    // with the state, Gameplay's own and its base's.
    state.reset();
    EXPECT_EQ(GameplayState::s_instance, nullptr);
    EXPECT_EQ(Gameplay::s_instance, nullptr);

    // Every level gets its characters' spawn budget, a match level the large one.
    WorldScene scene;
    World world(scene);
    // Make() goes through the maker that Install() set, so the cast below also shows that a maker
    // was put in place. The character manager keeps the world's address, so world is declared
    // outside the loop and outlives both sets of managers.
    for (bool multiplayer : {false, true}) {
        std::unique_ptr<LevelManagers> managers = LevelManagers::Make(world, multiplayer);
        auto* characters = dynamic_cast<LevelCharacterManagers*>(managers.get());
        ASSERT_NE(characters, nullptr);
        EXPECT_EQ(characters->GetCharacterManager().m_world, &world);
        EXPECT_EQ(characters->GetCharacterManager().m_maxCharacters,
                  multiplayer ? CharacterManager::kLargeBudget : CharacterManager::kDefaultBudget);
        // A level without characters has to get through an update; nothing more is expected of
        // this call.
        managers->Update(33);
    }

    GameplayState::SetFactory(standIn);
    LevelManagers::SetMaker(noManagers);
}

} // namespace
