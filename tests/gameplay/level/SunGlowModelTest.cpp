// The level's sun glow on its real model: the world finds the glow and flare nodes of the scene
// database, draws its meshes behind everything, keeps it with the camera whatever the room, and
// the glow follows the camera, the sun's place and what hides it.
#include "../scene/RoomLevel.h"
#include "../scene/SceneTestWorld.h"

#include "Level/WorldEnvironment.h"
#include "Scene/Objects/SceneObject.h"
#include "gameplay/scene/GameSceneWorld.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include "vnf/base/FourCC.h"

namespace {

namespace lsdb = vntools::lsdb;
using lumora::core::vector3df;

lsdb::Node At(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    return scenetest::NodeAt(name, x, y, z, std::move(children));
}

class SunGlowModel : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        // The sun 5000 units ahead of the camera; the flare's quad at the root of its node.
        lsdb::Database sun = scenetest::Model({scenetest::Node(
            "sky", {At("sunGlow", 0, 0, 5000, {scenetest::MeshNode("glow")}),
                    At("lensFlare", 0, 0, 0, {scenetest::MeshNode("flare")})})});
        lsdb::Database plain = scenetest::Model({scenetest::Node("clouds", {scenetest::MeshNode("cloud")})});
        WriteData({{"data/models/sun.lsdb", lsdb::WriteDatabase(sun)},
                   {"data/models/clouds.lsdb", lsdb::WriteDatabase(plain)}});
        StartEngine();
        game.Start(*manager);
        // The level's start makes the node that draws whatever room the camera is in.
        manager->InitWorld(game.world.get(), &lodFactor);
    }
    void TearDown() override
    {
        game.Stop();
        SceneWorld::TearDown();
    }

    scenetest::GameSceneWorld game;
    float lodFactor = 1.0f;
};

TEST_F(SunGlowModel, TheGlowAndFlareNodesOfTheModelAreFoundAndDrawnBehindAllWithTheCamera)
{
    World& world = *game.world;
    ASSERT_TRUE(world.AddSunGlow(Id("sun_lsdb"), 0));
    lumora::scene::ISceneNode* root = world.GetSunGlow()->GetSceneNode();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(world.GetSunGlowNode(), nullptr);
    ASSERT_NE(world.GetLensFlareNode(), nullptr);
    EXPECT_STREQ(world.GetSunGlowNode()->getName(), "sunGlow");
    EXPECT_STREQ(world.GetLensFlareNode()->getName(), "lensFlare");
    EXPECT_EQ(root->getParent(), manager->GetAlwaysRenderNode()) << "drawn whatever room the camera is in";
    EXPECT_NE(SceneObject::GetGameData(root) & SceneObject::k_gameDataWholeSubtree, 0u);
    EXPECT_FALSE(world.GetSunGlow()->m_lighting);

    std::vector<boost::intrusive_ptr<lumora::scene::ISceneNode>> meshes;
    root->getSceneNodesFromType(static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daem")), meshes);
    ASSERT_EQ(meshes.size(), 2u);
    for (auto const& mesh : meshes)
        EXPECT_EQ(mesh->getRenderingLayer(), -256) << mesh->getName();
    EXPECT_EQ(world.GetSunGlowNode()->getRenderingLayer(), 0) << "only meshes change layer";

    // A model without the named nodes is a sun glow without glow or flare: nothing to drive.
    ASSERT_TRUE(world.AddSunGlow(Id("clouds_lsdb"), 0));
    EXPECT_EQ(world.GetSunGlowNode(), nullptr);
    EXPECT_EQ(world.GetLensFlareNode(), nullptr);
    EXPECT_FALSE(world.AddSunGlow(Id("missing_lsdb"), 0));
    EXPECT_EQ(world.GetSunGlow(), nullptr);
}

TEST_F(SunGlowModel, TheBoxesAreMarkedForTheRendererAndFollowTheCamera)
{
    World& world = *game.world;
    ASSERT_TRUE(world.AddSkyBox(Id("clouds_lsdb"), 0));
    ASSERT_TRUE(world.AddWeatherBox(Id("sun_lsdb"), 0));
    lumora::scene::ISceneNode* sky = world.GetSkyBox()->GetSceneNode();
    lumora::scene::ISceneNode* weather = world.GetWeatherBox()->GetSceneNode();
    EXPECT_NE(SceneObject::GetGameData(sky) & SceneObject::k_gameDataSky, 0u);
    EXPECT_NE(SceneObject::GetGameData(weather) & SceneObject::k_gameDataOverlay, 0u);
    EXPECT_EQ(sky->getParent(), manager->GetAlwaysRenderNode());
    EXPECT_EQ(weather->getParent(), manager->GetAlwaysRenderNode());
}

TEST_F(SunGlowModel, TheRealGlowGrowsWithTheSunInViewAndHidesBehindAWall)
{
    World& world = *game.world;
    ASSERT_TRUE(world.AddSunGlow(Id("sun_lsdb"), 0));
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera = roomlevel::Camera(*manager, {100, 20, -30}, {100, 20, 1000});
    WorldEnvironment environment(world, *manager);
    environment.m_sunRoot = world.GetSunGlow()->GetSceneNode();
    environment.m_sunGlowNode = world.GetSunGlowNode();
    environment.m_lensFlareNode = world.GetLensFlareNode();
    bool wall = false;
    environment.m_castRay = [&](vector3df const&, vector3df const&, lumora::core::triangle3df& hit) {
        hit = lumora::core::triangle3df({0, -1000, 500}, {1000, -1000, 500}, {0, 1000, 500});
        return wall;
    };
    for (int frame = 0; frame < 16; ++frame) {
        world.SetFrameCount(frame);
        environment.UpdateSunGlow(33);
    }
    lumora::scene::ISceneNode* root = world.GetSunGlow()->GetSceneNode();
    // The sun glow's root sits at the camera, so the sun stays 5000 ahead of the eye.
    EXPECT_EQ(root->getAbsolutePosition(), vector3df(100, 20, -30));
    EXPECT_EQ(world.GetSunGlowNode()->getAbsolutePosition(), vector3df(100, 20, 4970));
    EXPECT_TRUE(root->isVisible());
    EXPECT_NEAR(environment.Strength(), 1.0f, 1e-5f) << "the sun at the screen's centre";
    EXPECT_FLOAT_EQ(world.GetSunGlowNode()->getScale().X, 10.0f);
    EXPECT_NEAR(world.GetLensFlareNode()->getPosition().Z, 1000.0f, 1e-3f);

    wall = true;
    for (int frame = 16; frame < 60; ++frame) {
        world.SetFrameCount(frame);
        environment.UpdateSunGlow(33);
    }
    EXPECT_EQ(environment.m_sun.visibility, 0.0f);
    EXPECT_FALSE(root->isVisible()) << "hidden behind the wall";
    camera->remove();
}

TEST_F(SunGlowModel, TheAngleTurnsTheSunAboutTheVertical)
{
    World& world = *game.world;
    ASSERT_TRUE(world.AddSunGlow(Id("sun_lsdb"), 90));
    lumora::scene::ISceneNode* glow = world.GetSunGlowNode();
    SceneObject::ForceUpdateAbsoluteTransformation(glow);
    // A node turned by the rotation of the Euler angles (0, 90 degrees, 0), holding a point
    // 5000 ahead.
    boost::intrusive_ptr<lumora::scene::ISceneNode> turned(new lumora::scene::CEmptySceneNode);
    boost::intrusive_ptr<lumora::scene::ISceneNode> ahead(new lumora::scene::CEmptySceneNode);
    turned->addChild(ahead);
    turned->setRotation(lumora::core::quaternion(0.0f, 3.14159265f / 2, 0.0f));
    ahead->setPosition(vector3df(0, 0, 5000));
    turned->updateAbsolutePosition(true);
    vector3df const want = ahead->getAbsolutePosition();
    vector3df const got = glow->getAbsolutePosition();
    EXPECT_NEAR(got.X, want.X, 0.5f);
    EXPECT_NEAR(got.Z, want.Z, 0.5f);
}

} // namespace
