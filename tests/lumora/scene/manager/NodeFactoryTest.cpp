// The default scene node factory: its name and code table, answers outside the table, and the
// nodes it makes (the camera becomes the active one; "cube" makes a plain mesh node).
#include "SceneManagerTestSupport.h"

#include "lumora/scene/node/CDefaultSceneNodeFactory.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include <gtest/gtest.h>

using namespace scenetest;

namespace {

class NodeFactory : public ::testing::Test, public SceneManagerFixture {
protected:
    CDefaultSceneNodeFactory& factory() { return static_cast<CDefaultSceneNodeFactory&>(*Manager->getDefaultSceneNodeFactory()); }
};

TEST_F(NodeFactory, NamesAndCodesInTableOrder)
{
    struct Row {
        std::uint32_t code;
        const char* name;
    };
    const Row rows[] = {{0x65627563, "cube"},    {0x72687073, "sphere"},       {0x74786574, "text"},
                        {0x72726574, "terrain"}, {0x5F796B73, "skyBox"},       {0x77646873, "shadowVolume"},
                        {0x6873656D, "mesh"},    {0x7468676C, "light"},        {0x79746D65, "empty"},
                        {0x5F6D6163, "camera"},  {0x6C6C6962, "billBoard"}};
    ASSERT_EQ(factory().getCreatableSceneNodeTypeCount(), 11u);
    for (unsigned i = 0; i < 11; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(static_cast<std::uint32_t>(factory().getCreateableSceneNodeType(i)), rows[i].code);
        EXPECT_STREQ(factory().getCreateableSceneNodeTypeName(i), rows[i].name);
        EXPECT_STREQ(factory().getCreateableSceneNodeTypeName(static_cast<E_SCENE_NODE_TYPE>(rows[i].code)), rows[i].name);
        EXPECT_EQ(static_cast<std::uint32_t>(factory().getTypeFromName(rows[i].name)), rows[i].code);
        EXPECT_STREQ(Manager->getSceneNodeTypeName(static_cast<E_SCENE_NODE_TYPE>(rows[i].code)), rows[i].name);
    }
}

TEST_F(NodeFactory, AnswersOutsideTheTable)
{
    EXPECT_EQ(factory().getCreateableSceneNodeType(11), ESNT_UNKNOWN);
    EXPECT_EQ(factory().getCreateableSceneNodeTypeName(11u), nullptr);
    EXPECT_EQ(factory().getTypeFromName("Mesh"), ESNT_UNKNOWN) << "names are case-sensitive";
    EXPECT_EQ(factory().getTypeFromName("mesh "), ESNT_UNKNOWN);
    EXPECT_EQ(factory().getTypeFromName(nullptr), ESNT_UNKNOWN);
    // A database mesh node has no name here, so scene files give it an empty type.
    EXPECT_EQ(factory().getCreateableSceneNodeTypeName(static_cast<E_SCENE_NODE_TYPE>(0x6D656164)), nullptr);
    EXPECT_EQ(Manager->getSceneNodeTypeName(static_cast<E_SCENE_NODE_TYPE>(0x6D656164)), nullptr);
    EXPECT_FALSE(Manager->addSceneNode("shadowVolume"));
    EXPECT_FALSE(Manager->addSceneNode("teapot"));
    EXPECT_TRUE(root()->getChildren().empty());
}

TEST_F(NodeFactory, CameraIsMadeUnderItsParentAndBecomesActive)
{
    boost::intrusive_ptr<ISceneNode> camera = Manager->addSceneNode("camera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->getType(), ESNT_CAMERA);
    EXPECT_EQ(camera->getParent(), root());
    EXPECT_EQ(Manager->getActiveCamera().get(), camera.get());

    // Straight through the factory with no parent: made and active, attached nowhere.
    boost::intrusive_ptr<ISceneNode> loose = factory().addSceneNode("camera", nullptr);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->getParent(), nullptr);
    EXPECT_EQ(Manager->getActiveCamera().get(), loose.get());
}

TEST_F(NodeFactory, StockNodesCarryTheirTypes)
{
    struct Row {
        const char* name;
        E_SCENE_NODE_TYPE type;
        int id;
    };
    // "cube" and "sphere" make plain mesh nodes showing the geometry creator's shapes.
    for (const Row& r : {Row{"empty", ESNT_EMPTY, 0}, Row{"mesh", ESNT_MESH, 0}, Row{"cube", ESNT_MESH, 0},
                         Row{"sphere", ESNT_MESH, 0}, Row{"light", ESNT_LIGHT, -1}}) {
        SCOPED_TRACE(r.name);
        boost::intrusive_ptr<ISceneNode> node = Manager->addSceneNode(r.name);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getType(), r.type);
        EXPECT_EQ(node->getID(), r.id);
        EXPECT_EQ(node->getParent(), root());
        const bool shaped = std::string(r.name) == "cube" || std::string(r.name) == "sphere";
        EXPECT_EQ(node->getMaterialCount() != 0, shaped);
    }
    // The drawn nodes with the factory's defaults: only the sky box takes id 0.
    for (const Row& r : {Row{"text", ESNT_TEXT, -1}, Row{"terrain", ESNT_TERRAIN, -1}, Row{"skyBox", ESNT_SKY_BOX, 0},
                         Row{"billBoard", ESNT_BILLBOARD, -1}}) {
        SCOPED_TRACE(r.name);
        boost::intrusive_ptr<ISceneNode> node = Manager->addSceneNode(r.name);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getType(), r.type);
        EXPECT_EQ(node->getID(), r.id);
        EXPECT_EQ(node->getParent(), root());
        EXPECT_EQ(node->getPosition(), core::vector3df(0, 0, 0));
    }
}

} // namespace
