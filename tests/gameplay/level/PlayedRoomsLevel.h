#pragma once
// A generated level, soldiers included, played by the game's in-game state over the game scene's
// rooms (three in a row along x, joined by portals) on the null driver.
#include "gameplay/scene/NullScene.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/world/LevelFolder.h"
#include "PlayedLevel.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "Characters/Character.h"
#include "Characters/Managers/LevelCharacterManagers.h"
#include "Data/GameSettings.h"
#include "Weapons/Weapon.h"
#include "InGame/Gameplay.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/LevelData/LevelManagers.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "lumora/scene/node/CEmptySceneNode.h"
#include "vntools/WeaponRecordFile.h"

#include <gtest/gtest.h>

#include <functional>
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
    // A test may give the models of the objects it makes; null from it: the stand-in's.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        if (std::unique_ptr<LevelSceneObject> given = models ? models(meshId) : nullptr)
            return given;
        return WorldScene::Add3DObject(meshId);
    }
    std::function<std::unique_ptr<LevelSceneObject>(int)> models;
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
        ASSERT_EQ(manager->GetNumRooms(), 3);
    }
    void TearDown() override
    {
        gameplay.reset();
        LevelManagers::SetMaker(previousManagers);
        GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr);
        NullScene::TearDown();
    }
    World& world() const { return *gameplay->GetWorld(); }
    // A waiting object of the metatype in the world's pools.
    GameObject* Pooled(int metatype)
    {
        auto* o = new GameObject(0, nullptr, &world());
        o->m_metatype = metatype;
        o->m_status |= GameObject::POOLED;
        world().GetGameObjectManager()->Add(o, false);
        o->Unspawn(false);
        return o;
    }
    // A rifle in the character's hands that traces and leaves an impact every shot, its muzzle
    // a node of the model given, hung this far from the character's feet (world axes).
    Weapon* HoldRifle(Character& c, boost::intrusive_ptr<lumora::scene::ISceneNode>& model, lumora::core::vector3df const& muzzle)
    {
        std::string const bytes = gd::ObjectRecordBytes(gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3));
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
        if (!record)
            return nullptr;
        auto* rifle = new Weapon(GameObject::kTypeWeapon, &c, &world());
        rifle->Load(std::move(record));
        world().GetGameObjectManager()->Add(rifle, false);
        c.AddWeapon(rifle);
        c.SetCurrentWeaponIndex(static_cast<int>(c.GetWeapons().size()) - 1);
        rifle->m_traceCycle = 1;
        rifle->m_impactCycle = 1;
        model = new lumora::scene::CEmptySceneNode;
        model->setName("rifle");
        boost::intrusive_ptr<lumora::scene::ISceneNode> node(new lumora::scene::CEmptySceneNode);
        node->setName("muzzle_flash");
        model->addChild(node);
        model->setPosition(c.GetPosition() + muzzle);
        manager->getRootSceneNode()->addChild(model);
        model->updateAbsolutePosition(true);
        rifle->BindScene(model.get(), manager.get());
        return rifle->GetMuzzleNode() ? rifle : nullptr;
    }
    Character* Player() const { return Character::Cast(world().GetPlayer()); }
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
