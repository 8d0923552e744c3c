/*
 * Checks that a mesh node registers once per kind of material it holds and draws just the parts
 * that suit the current pass, then covers its cloning, flags and attributes, and an empty node's
 * box. Registration ends in a journal instead of a render queue, so the tests set the pass and
 * call render themselves, and read the result from a driver that records draws. One scene struct
 * owns the journal, driver, mesh cache, manager and root node, and builds meshes from a single
 * shared cube buffer with solid or blended materials.
 */
#include "NodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"
#include "lumora/video/DrawTestSupport.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

constexpr std::uint32_t PositionNormalUv = 0x60003;

// A scene manager on a recording driver that records registrations and lets a test choose the
// current pass and the compiling flag.
class FrameRecorder : public CSceneManager {
public:
    FrameRecorder(const boost::intrusive_ptr<video::IVideoDriver>& driver, const boost::intrusive_ptr<IMeshCache>& cache,
                  Journal* journal)
        : CSceneManager(driver, nullptr, nullptr, nullptr, cache, nullptr), Log(journal)
    {
    }
    // Writes a line and does not call the base, so nothing is queued for drawing. The suffix
    // appears if a material, data or position is passed, so an expected line without it also
    // checks that the node passes none of them. The context is left out of the line.
    bool registerNode(ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>& material, void* data,
                      E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position, int layer) override
    {
        Log->add("register " + nameOf(node) + " pass " + std::to_string(pass) + " layer " + std::to_string(layer) +
                 (material || data || position ? " with extras" : ""));
        return true;
    }
    void setCompiling(bool on) { Compiling = on; }
    Journal* Log;
};

// Meshes by name, enough for a mesh node's attributes.
class NamedMeshes : public IMeshCache {
public:
    void addMesh(const char* name, const boost::intrusive_ptr<IMesh>& mesh) override { Meshes[name] = mesh; }
    void removeMesh(const boost::intrusive_ptr<const IMesh>&) override {}
    unsigned getMeshCount() const override { return static_cast<unsigned>(Meshes.size()); }
    int getMeshIndex(const boost::intrusive_ptr<const IMesh>&) const override { return -1; }
    // Lookup by index is stubbed out: the count is real, yet no index yields a mesh or a name.
    boost::intrusive_ptr<IMesh> getMesh(unsigned) const override { return {}; }
    boost::intrusive_ptr<IMesh> getMesh(const char* name) const override
    {
        auto it = Meshes.find(name);
        if (it == Meshes.end())
            return {};
        return it->second;
    }
    const char* getMeshName(unsigned) const override { return nullptr; }
    // Matches by identity, not content. A mesh held under two names gives the one that sorts
    // first. The result points into the map's key, so it is good only until that entry is removed.
    const char* getMeshName(const boost::intrusive_ptr<const IMesh>& mesh) const override
    {
        for (const auto& [name, held] : Meshes)
            if (held.get() == mesh.get())
                return name.c_str();
        return nullptr;
    }
    bool setMeshName(unsigned, const char*) override { return false; }
    bool setMeshName(const boost::intrusive_ptr<const IMesh>&, const char*) override { return false; }
    bool isMeshLoaded(const char* name) const override { return Meshes.count(name) != 0; }
    void clear() override { Meshes.clear(); }
    void clearUnusedMeshes() override {}

    std::map<std::string, boost::intrusive_ptr<IMesh>> Meshes;
};

// Members are initialised in declaration order and lean on earlier ones: the manager takes the
// driver, the cache and the journal's address, and the materials need Maker and Program. Moving a
// member up can make it use one that isn't built yet.
struct MeshScene {
    Journal Log;
    boost::intrusive_ptr<drawtest::RecordingDriver> Driver{new drawtest::RecordingDriver()};
    boost::intrusive_ptr<NamedMeshes> Cache{new NamedMeshes()};
    boost::intrusive_ptr<FrameRecorder> Manager{new FrameRecorder(Driver, Cache, &Log)};
    drawtest::RendererMaker Maker;
    boost::intrusive_ptr<video::IShader> Program = Maker.program(Driver.get(), "program");
    boost::intrusive_ptr<video::CMaterial> Solid = material("solid", false);
    boost::intrusive_ptr<video::CMaterial> Blended = material("blended", true);
    boost::intrusive_ptr<CMeshBuffer> Cube = createCubeMesh(PositionNormalUv, Driver.get(), 1, video::EBU_NONE)->getMeshBuffer(0);
    boost::intrusive_ptr<TestNode> Root = makeNode("root");

    MeshScene() { Root->setSceneManager(Manager.get()); }

    // The blend flag is the one render state that sets the two kinds apart; both use the same
    // program.
    boost::intrusive_ptr<video::CMaterial> material(const char* name, bool blend)
    {
        video::detail::renderpass::SRenderState state;
        state.setBlendEnable(blend);
        return video::CMaterial::allocate(Maker.build(Driver.get(), name, Program, {{state}}), name);
    }

    // One part per entry, solid or blended.
    boost::intrusive_ptr<CMesh> mesh(std::initializer_list<bool> blendedParts)
    {
        boost::intrusive_ptr<CMesh> m(new CMesh());
        for (bool blended : blendedParts)
            m->addMeshBuffer(Cube, blended ? Blended : Solid);
        // Comes after the last part so that the box can take in all of them.
        m->recalculateBoundingBox();
        return m;
    }

    // Hanging the node under the root is what connects it to the manager, as it is never given one
    // directly. The journal is wiped last, so it starts with the test's own calls; a second node
    // made here wipes the first one's lines too.
    boost::intrusive_ptr<CMeshSceneNode> node(const boost::intrusive_ptr<IMesh>& m, const char* name = "mesh")
    {
        boost::intrusive_ptr<CMeshSceneNode> n(new CMeshSceneNode(m));
        n->setName(name);
        Root->addChild(n);
        Log.Lines.clear();
        return n;
    }

    // Materials of the draws render made in the given pass.
    std::vector<std::string> drawnIn(CMeshSceneNode& n, E_SCENE_NODE_RENDER_PASS pass)
    {
        // Draws from an earlier call are dropped, so the list covers this render alone. It stays
        // in the driver afterwards for a test to inspect, and the pass stays set.
        Driver->draws.clear();
        Manager->setSceneNodeRenderPass(pass);
        n.render(nullptr);
        std::vector<std::string> names;
        for (const auto& d : Driver->draws)
            names.push_back(d.material == Solid.get() ? "solid" : d.material == Blended.get() ? "blended" : "other");
        return names;
    }
};

struct RegistrationCase {
    const char* Name;
    std::vector<bool> Parts;
    bool ShadowCaster;
    std::vector<std::string> Expected;
};

class MeshRegistration : public testing::TestWithParam<RegistrationCase> {};

TEST_P(MeshRegistration, RegistersOncePerKindOfMaterial)
{
    const RegistrationCase& c = GetParam();
    MeshScene scene;
    // Built by hand because the scene's mesh helper takes an initializer list, not the vector a
    // case holds.
    boost::intrusive_ptr<CMesh> m(new CMesh());
    for (bool blended : c.Parts)
        m->addMeshBuffer(scene.Cube, blended ? scene.Blended : scene.Solid);
    auto n = scene.node(m);
    n->setAsShadowCaster(c.ShadowCaster);
    EXPECT_TRUE(n->onRegisterSceneNode(nullptr));
    EXPECT_EQ(scene.Log.Lines, c.Expected);
}

// Lines are compared whole and in order. The mixed case has three parts but two lines, solid
// before blended, and a shadow caster adds a second line for its one solid part. Passes are
// printed as numbers, so renumbering the enum fails these cases.
const RegistrationCase RegistrationCases[] = {
    {"solid_parts", {false, false}, false, {"register mesh pass 4 layer 2147483647"}},
    {"blended_parts", {true, true}, false, {"register mesh pass 8 layer 2147483647"}},
    {"mixed_parts",
     {false, true, false},
     false,
     {"register mesh pass 4 layer 2147483647", "register mesh pass 8 layer 2147483647"}},
    {"shadow_caster",
     {false},
     true,
     {"register mesh pass 4 layer 2147483647", "register mesh pass 7 layer 2147483647"}},
    {"no_parts", {}, false, {}},
};

INSTANTIATE_TEST_SUITE_P(MeshNode, MeshRegistration, testing::ValuesIn(RegistrationCases),
                         [](const testing::TestParamInfo<RegistrationCase>& info) { return vntest::CaseName(info.param.Name); });

TEST(MeshNode, EachPartIsDrawnInThePassOfItsKind)
{
    MeshScene scene;
    auto n = scene.node(scene.mesh({false, true, false}));
    n->setPosition({3, 0, 0});
    // Brings the absolute transform up to date with the new position, so the world matrix checked
    // below is not just the identity.
    n->updateAbsolutePosition(false);
    n->onRegisterSceneNode(nullptr);
    EXPECT_EQ(n->getRenderCount(), 0u);

    EXPECT_EQ(scene.drawnIn(*n, ESNRP_SOLID), (std::vector<std::string>{"solid", "solid"}));
    EXPECT_EQ(scene.drawnIn(*n, ESNRP_TRANSPARENT), (std::vector<std::string>{"blended"}));
    // Drawn as a shadow caster: the solid parts only.
    EXPECT_EQ(scene.drawnIn(*n, ESNRP_SHADOW_RECEIVERS), (std::vector<std::string>{"solid", "solid"}));
    // Counts render calls, not draws: the three calls above made 2 + 1 + 2 = 5 draws. Registering
    // again sets the count back to 0.
    EXPECT_EQ(n->getRenderCount(), 3u);
    ASSERT_FALSE(scene.Driver->draws.empty());
    EXPECT_EQ(scene.Driver->draws.back().world, n->getAbsoluteTransformation());

    n->onRegisterSceneNode(nullptr);
    EXPECT_EQ(n->getRenderCount(), 0u);
}

TEST(MeshNode, CompilingDrawsEveryPartWhateverThePass)
{
    MeshScene scene;
    auto n = scene.node(scene.mesh({false, true}));
    scene.Manager->setCompiling(true);
    EXPECT_EQ(scene.drawnIn(*n, ESNRP_SOLID), (std::vector<std::string>{"solid", "blended"}));
}

TEST(MeshNode, NodeWithoutMeshRegistersAndDrawsNothing)
{
    MeshScene scene;
    auto n = scene.node(nullptr);
    EXPECT_TRUE(n->onRegisterSceneNode(nullptr));
    EXPECT_TRUE(scene.Log.Lines.empty());
    EXPECT_TRUE(scene.drawnIn(*n, ESNRP_SOLID).empty());
    EXPECT_EQ(n->getMaterialCount(), 0u);
    EXPECT_FALSE(n->getMaterial(0));
    EXPECT_EQ(n->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    // Still 0 although drawnIn has called render: without a mesh the call isn't counted.
    EXPECT_EQ(n->getRenderCount(), 0u);
}

TEST(MeshNode, MaterialsAndBoxComeFromTheMesh)
{
    MeshScene scene;
    auto m = scene.mesh({false, true});
    auto n = scene.node(m);
    EXPECT_EQ(n->getType(), ESNT_MESH);
    EXPECT_EQ(n->getType(), 0x6873656Du);
    EXPECT_EQ(n->getMaterialCount(), 2u);
    EXPECT_EQ(n->getMaterial(1), scene.Blended);
    EXPECT_FALSE(n->getMaterial(2));
    EXPECT_EQ(n->getBoundingBox(), m->getBoundingBox());
    EXPECT_EQ(n->getAutomaticCulling(), EAC_FRUSTUM_BOX);
}

TEST(MeshNode, CloneShowsACopyOfTheMeshWithTheSourceTransformAndSubtree)
{
    MeshScene scene;
    auto m = scene.mesh({false});
    auto n = scene.node(m);
    n->setPosition({1, 2, 3});
    n->setScale({2, 2, 2});
    n->setAutomaticCulling(nullptr, EAC_OFF);
    n->addChild(makeNode("child"));
    // Done before cloning, because the copy's absolute transform is compared below without being
    // updated itself.
    n->updateAbsolutePosition(false);

    // clone() returns a temporary pointer. The new one takes its own reference before that
    // temporary dies at the end of the statement, so the copy survives.
    auto copy = boost::intrusive_ptr<CMeshSceneNode>(static_cast<CMeshSceneNode*>(n->clone().get()));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->getMesh());
    EXPECT_NE(copy->getMesh(), n->getMesh());
    // The mesh object is new but the buffer is shared, so changing the buffer's contents through
    // the copy would change the source too.
    EXPECT_EQ(copy->getMesh()->getMeshBuffer(0), m->getMeshBuffer(0));
    // The source was set to EAC_OFF: the culling mode is not carried over.
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_EQ(copy->getPosition(), n->getPosition());
    EXPECT_EQ(copy->getAbsoluteTransformation(), n->getAbsoluteTransformation());
    ASSERT_EQ(copy->getChildren().size(), 1u);
    EXPECT_STREQ(copy->getChildren().front().getName(), "child");
    EXPECT_EQ(copy->getSceneManager(), nullptr);
}

TEST(MeshNode, ShadowCasterSwitchSetsTheFlagForTheWholeSubtree)
{
    MeshScene scene;
    auto n = scene.node(scene.mesh({false}));
    auto inner = boost::intrusive_ptr<CMeshSceneNode>(new CMeshSceneNode(scene.mesh({false})));
    n->addChild(inner);
    SSetAsShadowCasterTraversal(true).traverse(n.get());
    EXPECT_TRUE(n->hasFlag(ISceneNode::EF_SHADOW_CASTER));
    EXPECT_TRUE(inner->hasFlag(ISceneNode::EF_SHADOW_CASTER));
    // The node's own setter clears the same flag that the traversal set.
    n->setAsShadowCaster(false);
    EXPECT_FALSE(n->hasFlag(ISceneNode::EF_SHADOW_CASTER));
}

TEST(MeshNode, AttributesNameTheMeshByItsCacheName)
{
    MeshScene scene;
    auto cube = scene.mesh({false});
    auto sphere = scene.mesh({true});
    scene.Cache->addMesh("cube", cube);
    scene.Cache->addMesh("sphere", sphere);
    auto n = scene.node(cube);
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    // The name comes from looking the mesh up in the cache, so the mesh has to be added there
    // first.
    n->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getString("Mesh"), "cube");

    auto other = scene.node(sphere, "other");
    other->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(other->getMesh(), cube);
    // The name travels with the attributes as well, replacing "other".
    EXPECT_STREQ(other->getName(), "mesh");

    // An unknown or empty name keeps the mesh.
    attributes->setAttribute("Mesh", "teapot");
    other->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(other->getMesh(), cube);
    attributes->setAttribute("Mesh", "");
    other->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(other->getMesh(), cube);
}

TEST(EmptyNode, BoxIsTheUnitCubeUnderTheWorldTransform)
{
    boost::intrusive_ptr<CEmptySceneNode> node(new CEmptySceneNode(4));
    EXPECT_EQ(node->getType(), ESNT_EMPTY);
    EXPECT_EQ(node->getType(), 0x79746D65u);
    node->setPosition({5, 0, 0});
    node->setScale({2, 3, 4});
    node->updateAbsolutePosition(false);
    // The box reaches 1 each way from the origin and is scaled before it is moved: x runs from 5 -
    // 2 = 3 to 5 + 2 = 7, y spans 3 each way and z 4. Moving first would give 8 to 12 in x.
    EXPECT_EQ(node->getTransformedBoundingBox(), core::aabbox3df(3, -3, -4, 7, 3, 4));
    node->render(nullptr);
    EXPECT_TRUE(node->onRegisterSceneNode(nullptr));

    NodePtr copy = node->clone();
    EXPECT_EQ(copy->getType(), ESNT_EMPTY);
    EXPECT_EQ(copy->getID(), 4);
    EXPECT_EQ(copy->getBoundingBox(), node->getBoundingBox());
    EXPECT_EQ(copy->getTransformedBoundingBox(), node->getTransformedBoundingBox());
}

} // namespace
