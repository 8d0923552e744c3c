// A lost enemy is chased through the rooms: in the chaser's room, and as many rooms on as its
// record allows; farther, the chase ends and the target is dropped. Rooms a, b and c stand in a
// row, joined a-b and b-c.
#include "CharacterFixture.h"

#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/SceneRoom.h"

namespace {

using namespace roomlevel;

class Chase : public NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        Builder level{*manager};
        level.RowOfThree();
        for (char const* name : {"room_a", "room_b", "room_c"})
            rooms.push_back(manager->PickRoomByName(name));
    }
    void TearDown() override
    {
        world.reset();
        NullScene::TearDown();
    }
    Character* Make(char const* name, int faction)
    {
        auto r = CharacterRecord(name, Character::CF_VULNERABLE, 100);
        r->params[35] = faction;
        r->params[64] = 1;  // one room beyond the next
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, world.get(), &context);
        c->SetHasHeadBone(true);
        c->Load(std::move(r));
        world->GetGameObjectManager()->Add(c, false);
        return c;
    }

    CharacterContext context;
    WorldScene scene;
    std::unique_ptr<World> world = std::make_unique<World>(scene);
    GameObjectManager& objects = world->CreateGameObjectManager();
    std::vector<SceneRoom*> rooms;
};

TEST_F(Chase, ALostEnemyIsChasedWithinTheRecordsRoomDepth)
{
    for (SceneRoom* room : rooms)
        ASSERT_NE(room, nullptr);
    Character* chaser = Make("chaser", 2);
    Character* enemy = Make("enemy", 1);
    EXPECT_EQ(chaser->GetRoomChaseDepth(), 1);
    chaser->m_room = rooms[0];
    struct Row {
        int enemyRoom;  // -1: in no room
        int depth;
        bool chased;
    } const rows[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}, {2, 1, false}, {2, 2, true}, {-1, 2, false}};
    for (Row const& row : rows) {
        enemy->m_room = row.enemyRoom >= 0 ? rooms[static_cast<std::size_t>(row.enemyRoom)] : nullptr;
        enemy->m_position = {500, 0, 0};
        chaser->SetRoomChaseDepth(row.depth);
        chaser->SetLastShootTarget(enemy);
        chaser->SetTarget(enemy);
        chaser->SetActiveCommand(0);
        chaser->RefreshObjectivePosition();
        EXPECT_EQ(chaser->GetTarget() == enemy, row.chased) << row.enemyRoom << " " << row.depth;
        EXPECT_EQ(chaser->GetLastShootTarget() == enemy, row.chased);
        if (row.chased)
            EXPECT_EQ(chaser->GetObjectivePos().X, 500.0f);
        else
            EXPECT_EQ(chaser->GetActiveCommand(), -1);
    }
    // A target that is not the lost enemy is followed whatever its room.
    chaser->SetLastShootTarget(nullptr);
    chaser->SetTarget(enemy);
    chaser->RefreshObjectivePosition();
    EXPECT_EQ(chaser->GetTarget(), enemy);
}

} // namespace
