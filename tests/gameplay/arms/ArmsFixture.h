#pragma once
// The player's arms rig loaded from a record the game-data writer writes, owned by the player of
// the characters' world, with a node tree named as the arms model names its nodes (cameras
// under "FPSCamCutscene" and "FPSCamWeapon", the hands, the gun hold and the spine), each
// carrying the game's node data as the scene's factory gives it.
#include "../weapons/WeaponFixture.h"

#include "Arms/FPArms.h"
#include "Scene/Engine/CustomLumoraFactory.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <string>

// The rig's record: hit-shake reduction, run step distance and volume, sprint step distance and
// volume, step interval.
inline gd::ObjectRecord ArmsRecord(int reduce, int runDistance, int runVolume, int sprintDistance, int sprintVolume,
                                   int interval)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeFPArms;
    r.head.name = "fp_arms";
    r.head.animPrefix = "arms_";
    r.ints = {{1, reduce}, {2, runDistance}, {3, runVolume}, {4, sprintDistance}, {5, sprintVolume}, {6, interval}};
    return r;
}

inline std::unique_ptr<Structs::GameObjectBasic> ReadRecord(gd::ObjectRecord const& r)
{
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    return Structs::ReadLevelObjectRecord(in);
}

struct ArmsModel {
    using Node = boost::intrusive_ptr<lumora::scene::ISceneNode>;
    ArmsModel()
    {
        root->setName("fp_arms_model");
        SetupSceneNode(root.get());
        Add(root, "FPSCamCutscene_Dummy");
        cutscene = Add(root, "FPSCamCutscene");
        camera = Camera(cutscene, "FPSCam");
        upVector = Add(root, "UpVector", {0, 100, 0});
        weapon = Add(root, "FPSCamWeapon");
        weaponCamera = Camera(weapon, "FPSCamWeaponCam");
        spine = Add(root, "Bip01_Spine", {0, 10, 0});
        hands = Add(spine, "fp_hands");
        secondHand = Add(spine, "fp_hands_02");
        gunHold = Add(hands, "HandGunHold", {5, 0, 20});
        root->updateAbsolutePosition(true);
    }
    Node Add(Node const& parent, char const* name, lumora::core::vector3df const& at = {})
    {
        Node node(new lumora::scene::CEmptySceneNode());
        node->setName(name);
        node->setPosition(at);
        SetupSceneNode(node.get());
        parent->addChild(node);
        return node;
    }
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> Camera(Node const& parent, char const* name)
    {
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> c(
            new lumora::scene::CCameraSceneNode(-1, lumora::core::vector3df(0, 0, 0), lumora::core::vector3df(0, 0, 100)));
        c->setName(name);
        c->setFOV(0.8f);
        SetupSceneNode(c.get());
        parent->addChild(c);
        return c;
    }

    Node root{new lumora::scene::CEmptySceneNode()};
    Node cutscene, upVector, weapon, spine, hands, secondHand, gunHold;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera, weaponCamera;
};

struct ArmsWorld : WeaponWorld {
    // The player with a rig of the record, bound to the model's nodes.
    FPArms* Rig(gd::ObjectRecord const& record = ArmsRecord(40, 140, 80, 200, 90, 1000))
    {
        if (!player)
            player = Player();
        auto* rig = new FPArms(GameObject::kTypeFPArms, player, &world, &context);
        rig->Load(ReadRecord(record));
        manager.Add(rig, false);
        rig->BindScene(model.root.get(), nullptr);
        player->SetFPArms(rig);
        return rig;
    }
    // A human soldier at distance along x from the player.
    Character* Victim(float distance)
    {
        Character* s = Soldier();
        s->SetPosition({distance, 0, 0});
        return s;
    }

    ArmsModel model;
    Character* player = nullptr;
};
