// The rooms a character keeps awake: an alerted soldier within its chase depth of the player's
// room wakes its own room each update; calm ones, the player's room mates and soldiers farther
// away do not. A knife shown in the hand is in its holder's room.
#include "CharacterFixture.h"

#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/SceneRoom.h"

namespace {

// A world over three rooms in a row, so that a room's index is also its distance from room 0,
// where the tests first put the player. The world keeps a raw pointer to the room manager, which
// is why it is made after the base's set-up and reset before the base's tear-down.
class CharacterRooms : public roomlevel::NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        roomlevel::Builder level{*manager};
        level.RowOfThree();
        for (char const* name : {"room_a", "room_b", "room_c"}) {
            rooms.push_back(manager->PickRoomByName(name));
            ASSERT_NE(rooms.back(), nullptr) << name;
        }
        world = std::make_unique<World>(scene);
        world->SetRoomScene(manager.get());
        objects = &world->CreateGameObjectManager();
    }
    void TearDown() override
    {
        world.reset();
        NullScene::TearDown();
    }
    Character* In(int room, std::uint32_t flags)
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, world.get(), &context);
        c->SetHasHeadBone(true);
        c->Load(CharacterRecord("c", flags, 100));
        objects->Add(c, false);
        c->SetPosition(roomlevel::Builder::Centre(room, 0, 10.0f));
        // Set by hand to match the position, so a test need not run an update to place the
        // character.
        c->m_room = rooms[static_cast<std::size_t>(room)];
        return c;
    }
    void Sleep()
    {
        // With the three rooms asleep, one found active afterwards was woken by the call that
        // followed.
        for (SceneRoom* r : rooms)
            r->Desactivate();
    }

    CharacterContext context;
    WorldScene scene;
    std::unique_ptr<World> world;
    GameObjectManager* objects = nullptr;
    std::vector<SceneRoom*> rooms;
};

TEST_F(CharacterRooms, AnAlertedSoldierWithinItsChaseDepthOfThePlayersRoomWakesItsOwn)
{
    Character* player = In(0, Character::CF_MAIN);
    world->SetPlayer(player);
    struct Case {
        int room, depth, awareness;
        bool woken;
    };
    // The player is in room 0. Room 2 is two rooms away: depth 1 falls short, depth 2 reaches it.
    // Awareness 3 wakes the room, 2 leaves it asleep; depth 0 does not reach room 1, and the
    // player's own room is not woken even at depth 2.
    for (Case const k : {Case{1, 1, 3, true}, Case{2, 1, 3, false}, Case{2, 2, 3, true}, Case{1, 1, 2, false},
                         Case{1, 0, 3, false}, Case{0, 2, 3, false}}) {
        SCOPED_TRACE(::testing::Message() << "room " << k.room << " depth " << k.depth << " awareness " << k.awareness);
        Character* s = In(k.room, Character::CF_VULNERABLE);
        s->SetRoomChaseDepth(k.depth);
        s->SetAwarenessLevel(k.awareness);
        Sleep();
        s->UpdateRooms();
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(rooms[static_cast<std::size_t>(r)]->IsActive(), k.woken && r == k.room) << "room " << r;
        s->Unspawn(false);
    }
}

TEST_F(CharacterRooms, TheUpdateWakesTheRoomAndThePlayerWakesNone)
{
    Character* player = In(0, Character::CF_MAIN);
    world->SetPlayer(player);
    Character* s = In(1, Character::CF_VULNERABLE);
    s->SetRoomChaseDepth(1);
    s->SetAwarenessLevel(3);
    Sleep();
    s->Update(16);
    EXPECT_EQ(s->m_room, rooms[1]);
    EXPECT_TRUE(rooms[1]->IsActive());
    Sleep();
    // The same depth and awareness let the soldier wake this room a moment ago; the player with
    // them leaves it asleep.
    player->SetRoomChaseDepth(1);
    player->SetAwarenessLevel(3);
    player->m_room = rooms[1];
    player->UpdateRooms();
    EXPECT_FALSE(rooms[1]->IsActive());
}

TEST_F(CharacterRooms, AShownKnifeGoesIntoItsHoldersRoomAndAHiddenOneStays)
{
    Character* player = In(0, Character::CF_MAIN);
    world->SetPlayer(player);
    auto* left = new GameObject(0, player, world.get());
    auto* right = new GameObject(0, player, world.get());
    for (GameObject* knife : {left, right}) {
        objects->Add(knife, false);
        knife->ChangeRoom(rooms[0]);
        ASSERT_EQ(knife->m_room, rooms[0]);
    }
    player->SetKnives(left, right);
    left->SetVisible(true);
    right->SetVisible(false);
    player->m_room = rooms[1];
    player->UpdateRooms();
    EXPECT_EQ(left->m_room, rooms[1]);
    EXPECT_EQ(right->m_room, rooms[0]) << "a hidden knife is not drawn anywhere";
    // Once shown, the right knife catches up from room 0 straight to the holder's room 2, without
    // passing room 1.
    right->SetVisible(true);
    player->m_room = rooms[2];
    player->UpdateRooms();
    EXPECT_EQ(left->m_room, rooms[2]);
    EXPECT_EQ(right->m_room, rooms[2]);
    // The player lets go of the knives before the world is taken down.
    player->SetKnives(nullptr, nullptr);
}

} // namespace
