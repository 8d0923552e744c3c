// An object flagged to activate rooms keeps its room awake each update, and the rooms of the
// object it follows and of the one it hangs on; without the flag it wakes none.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a level of three rooms in a row, a world on top of it, and bare objects set into the
// rooms by hand. The test puts the rooms to sleep, updates one object and looks at which rooms
// woke. The rooms belong to the scene's manager and are kept here as plain pointers, while the
// world and the objects are owned by the fixture.
class RoomActivation : public roomlevel::NullScene {
protected:
    void SetUp() override
    {
        NullScene::SetUp();
        roomlevel::Builder level{*manager};
        level.Room("a", 0, 0);
        level.Room("b", 1, 0);
        level.Room("c", 2, 0);
        manager->CreateRooms(level.root.get());
        for (char const* name : {"room_a", "room_b", "room_c"}) {
            // Pushed in the order of the names, so indices 0, 1 and 2 are rooms a, b and c
            // throughout.
            rooms.push_back(manager->PickRoomByName(name));
            ASSERT_NE(rooms.back(), nullptr) << name;
        }
        world = std::make_unique<World>(scene);
        world->SetRoomScene(manager.get());
    }
    void TearDown() override
    {
        // The objects hold a pointer to the world, and the world one to the scene's manager, so
        // they go in that order, before the base class takes the scene down.
        objects.clear();
        world.reset();
        NullScene::TearDown();
    }
    GameObject* Make(SceneRoom* room)
    {
        objects.push_back(std::make_unique<GameObject>(GameObject::kTypeObject, nullptr, world.get()));
        objects.back()->m_room = room;
        return objects.back().get();
    }
    void Sleep()
    {
        for (SceneRoom* r : rooms)
            r->Desactivate();
    }

    WorldScene scene;
    std::unique_ptr<World> world;
    std::vector<SceneRoom*> rooms;
    std::vector<std::unique_ptr<GameObject>> objects;
};

} // namespace

TEST_F(RoomActivation, TheRoomsOfTheObjectWhatItFollowsAndWhatItHangsOnWake)
{
    GameObject* leader = Make(rooms[1]);
    GameObject* post = Make(rooms[2]);
    GameObject* walker = Make(rooms[0]);
    walker->m_followObject = leader;
    walker->m_attachObject = post;
    walker->m_attachNode = 0;
    // Everything starts asleep, so a room found active afterwards was woken by the update.
    Sleep();
    walker->Update(16);
    EXPECT_FALSE(rooms[0]->IsActive() || rooms[1]->IsActive() || rooms[2]->IsActive()) << "without the flag";
    walker->m_flags |= GameObject::ACTIVATE_ROOMS;
    walker->Update(16);
    EXPECT_TRUE(rooms[0]->IsActive());
    EXPECT_TRUE(rooms[1]->IsActive()) << "the followed object's";
    EXPECT_TRUE(rooms[2]->IsActive()) << "the one it hangs on";
    Sleep();
    // Both links are still set; clearing the walker's own room alone is enough to stop the
    // followed object's room from waking.
    walker->m_room = nullptr;
    walker->Update(16);
    EXPECT_FALSE(rooms[1]->IsActive()) << "an object in no room wakes none";
    walker->m_followObject = nullptr;
}
