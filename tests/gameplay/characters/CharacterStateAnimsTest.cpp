// A character's machine finds its animations in the character's model when the character is
// loaded: the states play them from the first update on.
#include "CharacterFixture.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/world/AnimatedModel.h"

#include "Data/FileManager.h"
#include "World/States/GameObjectState.h"
#include "vntools/StateMachineFile.h"

namespace {

namespace gd = vntools::gamedata;

TEST(CharacterStateAnims, ALoadedCharactersStatesHaveTheirAnimationsAndTheFirstUpdatePlaysThem)
{
    gametest::GameDataFolder folder;
    gd::ObjectStateFields walk;
    walk.anim = "walk";
    ASSERT_TRUE(folder.WriteGameData({{{"data/sm/guard.sm", "guard_sm"}, gd::StateMachineFile({gd::ObjectState(13, {}, walk)})},
                                      {{"data/anims/guard_walk.bin", "guard_walk_lsdb"}, "x"}}));
    ASSERT_TRUE(FileManager::Init());
    gametest::AnimatedScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    CharacterContext context;
    auto r = CharacterRecord("guard", Character::CF_VULNERABLE, 100);
    r->meshId = 5;
    r->animPrefix = "guard_";
    r->stateMachineIds = {FileManager::s_mgr->_GetId("guard_sm")};
    auto* guard = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    guard->Load(std::move(r));
    manager.Add(guard, false);
    auto* model = static_cast<gametest::AnimatedModel*>(guard->Get3DObject());
    ASSERT_NE(model, nullptr);
    int const walkId = FileManager::s_mgr->_GetId("guard_walk_lsdb");
    EXPECT_GE(model->FindAnim(walkId), 0) << "the walk is loaded into the model with the character";
    guard->Update(33);
    EXPECT_EQ(model->GetCurrentAnim(), model->FindAnim(walkId)) << "the move state plays it";
}

} // namespace
