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

// The state only says "walk". The character's prefix and the "_lsdb" ending complete it to
// guard_walk_lsdb, the name the folder gives the animation file. The test follows that lookup from
// the files on disk to the model.
TEST(CharacterStateAnims, ALoadedCharactersStatesHaveTheirAnimationsAndTheFirstUpdatePlaysThem)
{
    gametest::GameDataFolder folder;
    gd::ObjectStateFields walk;
    walk.anim = "walk";
    ASSERT_TRUE(folder.WriteGameData({{{"data/sm/guard.sm", "guard_sm"}, gd::StateMachineFile({gd::ObjectState(13, {}, walk)})},
                                      {{"data/anims/guard_walk.bin", "guard_walk_lsdb"}, "x"}}));
    // Ids are asked from FileManager::s_mgr further down, so Init has to come first, and the files
    // it is to know are written before it.
    ASSERT_TRUE(FileManager::Init());
    // The cast to AnimatedModel below relies on this scene: the character's 3D object must be of
    // that type.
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
    // Checked before Update, so the animation must come from loading. It also keeps the comparison
    // at the end from passing on two equal negative results.
    EXPECT_GE(model->FindAnim(walkId), 0) << "the walk is loaded into the model with the character";
    guard->Update(33);
    EXPECT_EQ(model->GetCurrentAnim(), model->FindAnim(walkId)) << "the move state plays it";
}

struct StanceCase {
    bool crouched;
    std::vector<int> secondary;
    int expected;
};

struct StateAnimByStance : CharacterWorld {};

TEST_F(StateAnimByStance, ACrouchedCharacterPlaysTheSecondaryTableOfAPlainOrMoveState)
{
    Character* soldier = Soldier();
    for (int type : {int(GameObjectState::kPlain), int(GameObjectState::kMove)}) {
        // Main holds animation 1. Standing gives 1 even with a secondary table, and crouching with
        // {2} gives 2. An empty table or an entry of -1 counts as no animation, so the crouched
        // character falls back to 1.
        for (StanceCase const& c : {StanceCase{false, {2}, 1}, StanceCase{true, {2}, 2}, StanceCase{true, {}, 1},
                                    StanceCase{true, {-1}, 1}}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", crouched " << c.crouched << ", "
                                            << c.secondary.size() << " secondary");
            Structs::GameObjectState record;
            record.type = type;
            GameObjectState state{record};
            state.m_main.Set({1});
            state.m_secondary.Set(c.secondary);
            soldier->SetCrouched(c.crouched);
            float weight = 0, weight2 = 0;
            EXPECT_EQ(soldier->GetStateAnim(state, weight, weight2), c.expected);
        }
    }
}

// The secondary table is filled with 2 on purpose: getting 1 shows that a plain object ignores it,
// not that there was nothing to choose.
TEST_F(StateAnimByStance, AnObjectThatIsNoCharacterKeepsTheMainTable)
{
    GameObject crate(GameObject::kTypeObject, nullptr, &world);
    Structs::GameObjectState record;
    GameObjectState state{record};
    state.m_main.Set({1});
    state.m_secondary.Set({2});
    float weight = 0, weight2 = 0;
    EXPECT_EQ(crate.GetStateAnim(state, weight, weight2), 1);
}

} // namespace
