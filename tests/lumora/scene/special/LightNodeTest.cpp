/*
 * Checks a scene node that owns a light: the box and culling type derived from the light's type
 * and radius, the position the light takes from the node's matrix, and its cloning, registration
 * and attributes. Tests change the light directly through getLight() and then ask the node,
 * because the node notices a new light type when its box is requested. The light reads its place
 * through a pointer to the node's absolute matrix, so a move shows after updateAbsolutePosition.
 * Registration is observed through a scene manager that writes each call to a Journal, and
 * rendering through the driver's list of dynamic lights.
 */
#include "lumora/scene/node/NodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

using LightNodePtr = boost::intrusive_ptr<CLightSceneNode>;

// Serves both as the radius of an unbounded light and as the edge value of an empty box, whose
// minimum lies above its maximum.
constexpr float Largest = std::numeric_limits<float>::max();

// One light setup with the box and culling type expected from it. HalfExtent is the reach in each
// direction from the node's origin.
struct ReachCase {
    const char* Name;
    video::E_LIGHT_TYPE Type;
    float Radius;
    float HalfExtent; // < 0: the box stays empty
    E_CULLING_TYPE Culling;
};

class LightReach : public testing::TestWithParam<ReachCase> {};

TEST_P(LightReach, BoxAndCullingFollowTypeAndRadius)
{
    const ReachCase& c = GetParam();
    LightNodePtr node(new CLightSceneNode(7, {0, 0, 0}, video::SColorf(1, 1, 1, 1), c.Radius));
    // The type is changed after construction, so the box cannot be the one the constructor would
    // have prepared for it. It has to be worked out again when it is asked for below.
    node->getLight()->setType(c.Type);
    const core::aabbox3df& box = node->getBoundingBox();
    if (c.HalfExtent < 0.0f) {
        EXPECT_EQ(box.MinEdge.X, Largest);
        EXPECT_EQ(box.MaxEdge.X, -Largest);
    } else {
        EXPECT_EQ(box, core::aabbox3df(-c.HalfExtent, -c.HalfExtent, -c.HalfExtent, c.HalfExtent, c.HalfExtent,
                                       c.HalfExtent));
    }
    EXPECT_EQ(node->getAutomaticCulling(), c.Culling);
}

// The reach is the larger of the radius and half its square: 10 gives 50, 4 gives 8, 1 gives 1
// instead of 0.5, and at 2 both are equal. An unbounded or directional light has no useful box, so
// its culling is off; otherwise it could vanish while still lighting the scene.
const ReachCase ReachCases[] = {
    {"point_radius_10", video::ELT_POINT, 10.0f, 50.0f, EAC_BOX},
    {"spot_radius_4", video::ELT_SPOT, 4.0f, 8.0f, EAC_BOX},
    // Below radius 2, radius squared over two would not hold the reach.
    {"point_radius_1", video::ELT_POINT, 1.0f, 1.0f, EAC_BOX},
    {"point_radius_2", video::ELT_POINT, 2.0f, 2.0f, EAC_BOX},
    {"unbounded_point", video::ELT_POINT, Largest, -1.0f, EAC_OFF},
    {"directional", video::ELT_DIRECTIONAL, 10.0f, 0.0f, EAC_OFF},
};

INSTANTIATE_TEST_SUITE_P(LightNode, LightReach, testing::ValuesIn(ReachCases),
                         [](const testing::TestParamInfo<ReachCase>& info) { return vntest::CaseName(info.param.Name); });

TEST(LightNode, DefaultNodeHoldsADefaultPointLightFollowingItsMatrix)
{
    LightNodePtr node(new CLightSceneNode());
    EXPECT_EQ(node->getType(), ESNT_LIGHT);
    EXPECT_EQ(node->getID(), -1);
    EXPECT_EQ(node->getLight()->getType(), video::ELT_POINT);
    // The default radius keeps its square finite.
    const float e = video::CLight::getDefaultRadius() * video::CLight::getDefaultRadius() * 0.5f;
    EXPECT_EQ(node->getBoundingBox().MaxEdge.X, e);
    EXPECT_EQ(node->getAutomaticCulling(), EAC_BOX);
    // The addresses are compared, not the values: the light refers to the node's own matrix, so no
    // copy has to be kept in step.
    EXPECT_EQ(node->getLight()->getAbsoluteTransformation(), &node->getAbsoluteTransformation());
    node->setPosition({1, 2, 3});
    // The matrix takes up the new position in this call, and the light sees it from there.
    node->updateAbsolutePosition(false);
    EXPECT_EQ(node->getLight()->getPosition(), core::vector3df(1, 2, 3));
}

TEST(LightNode, SwitchingToDirectionalThenAmbientKeepsTheZeroBox)
{
    LightNodePtr node(new CLightSceneNode(1, {0, 0, 0}, video::SColorf(1, 1, 1, 1), 10.0f));
    node->getLight()->setType(video::ELT_DIRECTIONAL);
    EXPECT_EQ(node->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    node->getLight()->setType(video::ELT_AMBIENT);
    EXPECT_EQ(node->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    // A new radius alone recomputes nothing.
    node->getLight()->setType(video::ELT_POINT);
    // Both the type and the radius are set before the box is asked for, so the box uses the new
    // radius: 4 * 4 / 2 = 8.
    node->getLight()->setRadius(4.0f);
    EXPECT_EQ(node->getBoundingBox().MaxEdge.X, 8.0f);
    // The type is unchanged, so the box stays at 8, although a radius of 6 would give 18. Code
    // that changes only the radius must not count on the box following.
    node->getLight()->setRadius(6.0f);
    EXPECT_EQ(node->getBoundingBox().MaxEdge.X, 8.0f);
}

TEST(LightNode, SpecularColourIsTheDiffuseLiftedTowardsWhite)
{
    LightNodePtr node(new CLightSceneNode(1, {0, 0, 0}, video::SColorf(1, 0, 0, 1), 10.0f));
    const video::SColorf& diffuse = node->getLight()->getDiffuseColor();
    EXPECT_EQ(diffuse.r, 1.0f);
    EXPECT_EQ(diffuse.g, 0.0f);
    const video::SColorf& specular = node->getLight()->getSpecularColor();
    // Each colour channel goes 0.3 of the way to white: 0 becomes 0.3, and 1 stays 1.
    EXPECT_FLOAT_EQ(specular.r, 1.0f);
    EXPECT_FLOAT_EQ(specular.g, 0.3f);
    EXPECT_FLOAT_EQ(specular.b, 0.3f);
    EXPECT_FLOAT_EQ(specular.a, 1.0f);
}

TEST(LightNode, CullingTypeIsTheNodesOwn)
{
    LightNodePtr node(new CLightSceneNode(1, {0, 0, 0}, video::SColorf(1, 1, 1, 1), 10.0f));
    node->setAutomaticCulling(nullptr, EAC_FRUSTUM_BOX);
    EXPECT_EQ(node->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    // The culling bits in the general node flags stay zero, so code that reads them directly would
    // miss this setting. It must be read through getAutomaticCulling.
    EXPECT_EQ(node->getFlags() & ISceneNode::EF_CULLING_MASK, 0u);
}

TEST(LightNode, CloneOwnsASeparateLightMovedByItsOwnMatrix)
{
    auto parent = makeNode("parent");
    LightNodePtr node(new CLightSceneNode(3, {1, 0, 0}, video::SColorf(0, 1, 0, 1), 10.0f));
    node->setName("lamp");
    parent->addChild(node);
    node->updateAbsolutePosition(false);

    // The temporary returned by clone lives to the end of the statement, so copy takes its own
    // reference before the temporary lets go.
    boost::intrusive_ptr<CLightSceneNode> copy(static_cast<CLightSceneNode*>(node->clone().get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getLight(), node->getLight());
    EXPECT_STREQ(copy->getName(), "lamp");
    EXPECT_EQ(copy->getID(), 3);
    EXPECT_EQ(copy->getLight()->getDiffuseColor().g, 1.0f);
    EXPECT_EQ(copy->getBoundingBox(), node->getBoundingBox());
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_BOX);
    // The copied light must be tied to the matrix of the copy. If it still pointed at the source's
    // matrix, it would move with the wrong node and be left dangling once that node is gone.
    EXPECT_EQ(copy->getLight()->getAbsoluteTransformation(), &copy->getAbsoluteTransformation());

    copy->setPosition({0, 9, 0});
    copy->updateAbsolutePosition(false);
    EXPECT_EQ(copy->getLight()->getPosition(), core::vector3df(0, 9, 0));
    EXPECT_EQ(node->getLight()->getPosition(), core::vector3df(1, 0, 0));
}

TEST(LightNode, LightStillHeldElsewhereKeepsTheNodesLastPlace)
{
    // Declared outside the block, so this reference outlives the node that is created and
    // destroyed inside it.
    boost::intrusive_ptr<video::CLight> held;
    {
        LightNodePtr node(new CLightSceneNode(1, {4, 5, 6}, video::SColorf(1, 1, 1, 1), 10.0f));
        held = node->getLight();
    }
    // While attached, the light reads its position through the node's matrix. The node's end must
    // therefore store the last position in the light and break the link, or the next read would go
    // to freed memory.
    EXPECT_FALSE(held->getTransformationSource().isAttached());
    EXPECT_EQ(held->getPosition(), core::vector3df(4, 5, 6));
    // The node has given up its own reference, so only the one held here is left.
    EXPECT_EQ(held->getReferenceCount(), 1u);
}

// Replaces registration completely: the call is logged and reported as successful without reaching
// the base class, so nothing is queued for drawing.
class LightRegistrar : public CSceneManager {
public:
    LightRegistrar(const boost::intrusive_ptr<video::IVideoDriver>& driver, Journal* journal)
        : CSceneManager(driver, nullptr, nullptr, nullptr, nullptr, nullptr), Log(journal)
    {
    }
    bool registerNode(ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>& material,
                      void* data, E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position, int layer) override
    {
        // The suffix appears if at least one of material, data and position is passed. A line
        // without it shows that all three were null.
        Log->add("register " + nameOf(node) + " pass " + std::to_string(pass) + " layer " + std::to_string(layer) +
                 (material || data || position ? " with extras" : ""));
        return true;
    }
    // Not owned; the journal must outlive the manager. The test below declares it first, so it is
    // destroyed last.
    Journal* Log;
};

TEST(LightNode, RegistersInTheLightPassAndHandsItsLightToTheDriver)
{
    Journal log;
    boost::intrusive_ptr<video::IVideoDriver> driver(new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
    boost::intrusive_ptr<LightRegistrar> manager(new LightRegistrar(driver, &log));
    LightNodePtr node(new CLightSceneNode(1, {0, 0, 0}, video::SColorf(1, 1, 1, 1), 10.0f));
    node->setName("lamp");
    // Without a scene manager, rendering and registering do nothing, and registering still reports
    // success.
    node->render(nullptr);
    EXPECT_TRUE(node->onRegisterSceneNode(nullptr));
    EXPECT_TRUE(log.Lines.empty());

    node->setSceneManager(manager.get());
    // The new light is appended, so the old count is also its index in the driver's list.
    const unsigned short before = driver->getDynamicLightCount();
    EXPECT_TRUE(node->onRegisterSceneNode(nullptr));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"register lamp pass 1 layer 2147483647"}));
    node->render(nullptr);
    ASSERT_EQ(driver->getDynamicLightCount(), before + 1);
    EXPECT_EQ(driver->getDynamicLight(before), node->getLight());
    // Empties the list again, so the driver does not keep the light after the test.
    driver->deleteAllDynamicLights();
}

TEST(LightNode, AttributesCarryTheLightInItsOwnGroup)
{
    LightNodePtr node(new CLightSceneNode(2, {1, 2, 3}, video::SColorf(0.5f, 0.25f, 1, 1), 10.0f));
    node->getLight()->setType(video::ELT_SPOT);
    node->getLight()->setOuterConeAngle(30.0f);
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    node->serializeAttributes(attributes.get(), nullptr);
    // This is the type of the node. The light's own type is stored apart from it, so the two do
    // not overwrite each other and the spot type survives the round trip.
    EXPECT_EQ(attributes->getString("Type"), "lght");

    // Starts with id -1 and a point light, so the id of 2 and the spot type checked below must
    // come from the attributes.
    LightNodePtr copy(new CLightSceneNode());
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(copy->getID(), 2);
    EXPECT_EQ(copy->getLight()->getType(), video::ELT_SPOT);
    EXPECT_EQ(copy->getLight()->getOuterConeAngle(), 30.0f);
    EXPECT_EQ(copy->getLight()->getRadius(), 10.0f);
    EXPECT_FLOAT_EQ(copy->getLight()->getDiffuseColor().g, 0.25f);
    // The box follows the restored type and radius: 10 * 10 / 2 = 50.
    EXPECT_EQ(copy->getBoundingBox().MaxEdge.X, 50.0f);
    // No updateAbsolutePosition is called here, so reading the attributes must also bring the
    // matrix that the light reads up to date.
    EXPECT_EQ(copy->getLight()->getPosition(), core::vector3df(1, 2, 3));
}

} // namespace
