#pragma once
// A generated level, soldiers included, played by the game's in-game state over the game scene's
// rooms (three in a row along x, joined by portals) on the null driver.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/world/LevelFolder.h"
#include "PlayedLevel.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "Characters/Character.h"
#include "Characters/LevelCharacterManagers.h"
#include "Data/GameSettings.h"
#include "World/Gameplay.h"
#include "World/Level/LevelManagers.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gametest {

namespace gd = vntools::gamedata;

inline gd::LevelOptions WithSoldiers()
{
    gd::LevelOptions o;
    o.objectsPerFile = 22;  // every object type, soldiers included
    return o;
}

// The game's scene layer as far as the world asks it for rooms: each level load makes three
// rooms in a row along x, joined by portals, where the generated objects stand; leaving the
// level empties the scene.
class RoomsScene : public WorldScene {
public:
    explicit RoomsScene(CustomSceneManager& rooms) : m_rooms(rooms) {}
    bool CreateRoomsAndPortalsFromFile(LevelSceneObject& mainScene, int roomId, std::string& error) override
    {
        if (!WorldScene::CreateRoomsAndPortalsFromFile(mainScene, roomId, error))
            return false;
        roomlevel::Builder level{m_rooms};
        level.Room("a", 0, 0);
        level.Room("b", 1, 0);
        level.Room("c", 2, 0);
        level.Portal("a", "b", 0, 0, 1, 0);
        level.Portal("b", "c", 1, 0, 1, 0);
        m_rooms.CreateRooms(level.root.get());
        m_rooms.CreatePortals(level.root.get());
        m_root = level.root;
        return true;
    }
    CustomSceneManager* GetRoomScene() const override { return &m_rooms; }
    void Clear() override
    {
        WorldScene::Clear();
        m_rooms.clear();
        m_root.reset();
    }

private:
    CustomSceneManager& m_rooms;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_root;
};

class PlayedLevel : public roomlevel::NullScene {
protected:
    // What a case changes in the level's files before it loads.
    virtual void PrepareData() {}
    void SetUp() override
    {
        ASSERT_TRUE(folder.Written());
        PrepareData();
        NullScene::SetUp();

        Character::RegisterObjectMaker();
        previousManagers = LevelManagers::SetMaker(&LevelCharacterManagers::Make);
        WorldSettings settings;
        settings.curtains = true;
        gameplay = std::make_unique<Gameplay>(gametest::Machine(), gametest::Record(),
                                              std::make_unique<RoomsScene>(*manager), settings);
        ASSERT_TRUE(gametest::PlayLevel(*gameplay, folder.DescriptorId()));
        ASSERT_NE(Player(), nullptr);
        ASSERT_EQ(manager->GetRoomCount(), 3);
    }
    void TearDown() override
    {
        gameplay.reset();
        LevelManagers::SetMaker(previousManagers);
        GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr);
        NullScene::TearDown();
    }
    World& world() const { return *gameplay->GetWorld(); }
    Character* Player() const { return Character::Cast(world().m_player); }
    Character* FirstSoldier() const
    {
        for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next)
            if (Character* c = Character::Cast(o); c && !c->IsMain() && !c->IsUnspawned())
                return c;
        return nullptr;
    }

    gametest::LevelFolder folder{WithSoldiers()};
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    LevelManagers::Maker previousManagers = nullptr;
    std::unique_ptr<Gameplay> gameplay;
};

} // namespace gametest
