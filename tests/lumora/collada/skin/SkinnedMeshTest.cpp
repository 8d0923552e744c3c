// Skinned meshes built from a generated scene database: the source geometry deformed by joint
// nodes found under the root, posed at two times, their node placement, and skins the file
// cannot back.
#include "../file/DatabaseFixture.h"
#include "SkinTestSupport.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/shader/IShaderManager.h"
#include "vntools/LsdbScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::collada;

namespace {

// Joint lookup goes by scope id, so a plain empty node that reports a chosen id is enough to stand
// for a joint. The ids given in SetUp must equal the names in the skin's joint list, or the joint
// counts as absent.
class JointNode : public scene::CEmptySceneNode {
public:
    explicit JointNode(std::string scope) : Scope(std::move(scope)) {}
    // The pointer stays valid for the node's lifetime because the string is set once in the
    // constructor and not changed afterwards.
    const char* getScopeID() const override { return Scope.c_str(); }

private:
    std::string Scope;
};

// Packs one 8-byte record per vertex: the joint index in byte 0, three zero index bytes, then a
// single float weight. The pair {7, 1} becomes 07 00 00 00 followed by the four bytes of 1.0f.
// This layout fits skins with one influence; more influences would need more floats per record.
std::string weights(std::initializer_list<std::pair<std::uint8_t, float>> records)
{
    std::string out;
    for (auto [joint, w] : records) {
        const char bytes[4] = {static_cast<char>(joint), 0, 0, 0};
        // The explicit length matters, since the record holds zero bytes that a C-string append
        // would stop at.
        out.append(bytes, 4);
        out.append(reinterpret_cast<const char*>(&w), 4);
    }
    return out;
}

// Builds a two-joint, one-influence skin whose parts have to agree: two inverse bind matrices for
// two joint names, and four weight records for the four vertices of one quad. The callers vary
// just the id, the source reference and the weight table, so each refused skin differs from the
// good one in a single respect.
vntools::lsdb::Controller skinController(const std::string& id, const std::string& source, std::string table)
{
    vntools::lsdb::Skin skin;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With identity inverse binds a palette matrix reduces to the joint's transformation times the
    // bind shape, which lets the tests work out expected positions by plain addition.
    skin.InverseBindMatrices.assign(identity, identity + 16);
    skin.InverseBindMatrices.insert(skin.InverseBindMatrices.end(), identity, identity + 16);
    skin.BindShape = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}; // moved by x + 0.5
    skin.Source = source;
    skin.Joints = {"hip", "knee"};
    skin.WeightVertexCount = 4;
    skin.Weights = std::move(table);
    skin.MaxInfluences = 1;
    vntools::lsdb::Controller c;
    c.Kind = 0;
    c.Id = id;
    c.SkinData = skin;
    return c;
}

// Holds one usable skin and four broken ones next to each other, so a single file serves both the
// drawing tests and the refusal test.
vntools::lsdb::Database skinDatabase()
{
    vntools::lsdb::Database db;
    vntools::lsdb::Geometry quads;
    quads.Id = "quads";
    quads.MeshData = vntools::lsdb::QuadsMesh(1);
    db.Geometries.push_back(quads);
    // Vertices 0 and 1 follow the hip, 2 and 3 the knee.
    db.Controllers.push_back(skinController("skin", "#quads", weights({{0, 1}, {0, 1}, {1, 1}, {1, 1}})));
    // No geometry or controller has the id "nothing", so the source reference cannot be resolved.
    db.Controllers.push_back(skinController("lost", "#nothing", weights({{0, 1}, {0, 1}, {1, 1}, {1, 1}})));
    // Vertex 1 asks for joint 7 while the skin has joints 0 and 1.
    db.Controllers.push_back(skinController("bad-joint", "#quads", weights({{0, 1}, {7, 1}, {1, 1}, {1, 1}})));
    // Two skins, each the other's source.
    db.Controllers.push_back(skinController("loop-a", "#loop-b", weights({{0, 1}, {0, 1}, {1, 1}, {1, 1}})));
    db.Controllers.push_back(skinController("loop-b", "#loop-a", weights({{0, 1}, {0, 1}, {1, 1}, {1, 1}})));
    return db;
}

// Gives each test its own database file and a small joint tree, root to hip to knee. Meshes come
// from make() and their output is read back through skinnedPositions(), so the tests move Hip and
// Knee and look at the resulting vertices.
class SkinnedMeshTest : public lsdbtest::CacheTest {
protected:
    void SetUp() override
    {
        // The file has to be written before the database is opened from it on the next line.
        Write("skin.lsdb", skinDatabase());
        Db = CColladaDatabase("skin.lsdb");
        ASSERT_TRUE(Db.isLoaded());
        Root = new CRootSceneNode(Db);
        Hip = new JointNode("hip");
        Knee = new JointNode("knee");
        Root->addChild(Hip);
        // The knee is a child of the hip, so a hip move carries vertices 2 and 3 along as well as
        // 0 and 1.
        Hip->addChild(Knee);
    }

    // Null comes back both for an unknown id and for a skin that create() refuses. A test that
    // expects a refusal therefore also has to look at the log to tell the two apart.
    boost::intrusive_ptr<CSkinnedMesh> make(const char* id)
    {
        const SController* controller = Db.getController(id);
        return controller ? CSkinnedMesh::create(Db, Driver.get(), *controller, Root.get()) : nullptr;
    }

    // Runs one prepare and release cycle on buffer 0 and returns x, y, z for the four vertices, 12
    // floats in vertex order. Without a position buffer the result is empty, so callers check the
    // size before indexing.
    std::vector<float> skinnedPositions(CSkinnedMesh& mesh)
    {
        std::vector<float> out;
        const auto code = mesh.onPrepareBufferForRendering(EPBS_RENDERING, Driver.get(), 0);
        EXPECT_TRUE((code & video::EDAR_SUCCESS) != 0) << code;
        const video::SVertexStream* pos = mesh.getMeshBuffer(0)->getVertexStreams()->getStream(video::EVA_POSITION);
        if (pos == nullptr || !pos->Buffer)
            return out;
        {
            // The inner block ends the life of the mapping before the process buffer is released
            // below; the floats have been copied out by then.
            video::SVertexStream::SMapBuffer<const float> p(*pos, video::EBRMA_READ);
            for (int v = 0; v < 4; ++v)
                out.insert(out.end(), {(&p[v])[0], (&p[v])[1], (&p[v])[2]});
        }
        mesh.releaseProcessBuffer(Driver.get(), 0);
        return out;
    }

    // The cast gives the null pointer a type, which selects the constructor taking a driver host.
    boost::intrusive_ptr<video::IVideoDriver> Driver{new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    CColladaDatabase Db;
    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<scene::ISceneNode> Hip, Knee;
};

// The quad's corners (-1,-1) (1,-1) (1,1) (-1,1), moved by the bind shape (+0.5 x), follow their
// joints; posed twice, the second pose shows without rebuilding anything.
TEST_F(SkinnedMeshTest, FollowsItsJointsAtTwoTimes)
{
    boost::intrusive_ptr<CSkinnedMesh> mesh = make("skin");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getType(), ECMT_SKINNED);
    EXPECT_EQ(mesh->getMeshBufferCount(), 1u);
    mesh->init(Driver.get(), true);
    mesh->attach(Root.get());

    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // In the first pose the hip rests at the origin and the knee is 2 up, in the second the hip is
    // at x = 3 and the knee at (3, -1, 5). Vertex 2 then goes from (1.5, 3, 0) to (4.5, 0, 5).
    for (const auto& pose : {std::pair{core::vector3df(0, 0, 0), core::vector3df(0, 2, 0)},
                             std::pair{core::vector3df(3, 0, 0), core::vector3df(0, -1, 5)}}) {
        Hip->setPosition(pose.first);
        Knee->setPosition(pose.second);
        // Setting a position changes the node's relative placement. The absolute transformations
        // that the palette is built from have to be brought up to date before the mesh is animated
        // and skinned.
        Root->updateAbsolutePosition(true);
        mesh->onAnimate(0.0f);
        const std::vector<float> p = skinnedPositions(*mesh);
        // This must be fatal: the loop below indexes p up to 11 and would run past an empty
        // result.
        ASSERT_EQ(p.size(), 12u);
        for (int v = 0; v < 4; ++v) {
            core::vector3df expected(corners[v][0] + 0.5f, corners[v][1], 0.0f);
            expected += pose.first;
            if (v >= 2)
                expected += pose.second; // the knee hangs under the hip
            EXPECT_NEAR(p[3 * v], expected.X, 1e-5f) << v;
            EXPECT_NEAR(p[3 * v + 1], expected.Y, 1e-5f) << v;
            EXPECT_NEAR(p[3 * v + 2], expected.Z, 1e-5f) << v;
        }
        // The box follows the joints' positions (the skin has no joint boxes).
        const core::aabbox3d<float>& box = mesh->getBoundingBox();
        // Joint origins, not vertices, span the box. In the second pose both joints have x = 3, so
        // the minimum is 3 although vertex 0 is drawn at x = 2.5, and the maximum z is the knee's
        // 5.
        EXPECT_NEAR(box.MinEdge.X, std::min(pose.first.X, pose.first.X + pose.second.X), 1e-5f);
        EXPECT_NEAR(box.MaxEdge.Z, std::max(pose.first.Z, pose.first.Z + pose.second.Z), 1e-5f);
    }
}

// Skins kept on demand are read when the first mesh of the controller is built; a mesh that
// goes while another still draws from the weights leaves it a copy, and the block is freed with
// the last mesh.
TEST_F(SkinnedMeshTest, SkinsOnDemandAreReadOnFirstUseAndFreedWithTheLastMesh)
{
    vntools::lsdb::Database described = skinDatabase();
    described.ControllersOnDemand = true;
    Write("skin-demand.lsdb", described);
    // Only the database is replaced. Root and the joints from SetUp stay in use, which works
    // because the new file's skin names the same joints.
    Db = CColladaDatabase("skin-demand.lsdb");
    ASSERT_TRUE(Db.isLoaded());
    // This pointer identifies the skin's block in the file image, and the load state and use count
    // below are looked up by it.
    const auto* pointer = Db.get(Db.getController("skin")->Data.as<res::SOnDemandPointer>());
    ASSERT_NE(pointer, nullptr);
    const res::File& image = Db.getResFile()->getImage();
    EXPECT_EQ(image.loadedData(*pointer), nullptr);

    boost::intrusive_ptr<CSkinnedMesh> first = make("skin");
    boost::intrusive_ptr<CSkinnedMesh> second = make("skin");
    ASSERT_TRUE(first && second);
    // Each of the two meshes holds its own use of the one block.
    EXPECT_EQ(image.useCount(*pointer), 2u);
    for (CSkinnedMesh* mesh : {first.get(), second.get()}) {
        mesh->init(Driver.get(), true);
        mesh->attach(Root.get());
    }
    Knee->setPosition(0.0f, 2.0f, 0.0f);
    Root->updateAbsolutePosition(true);
    second->onAnimate(0.0f);
    const std::vector<float> before = skinnedPositions(*second);
    ASSERT_EQ(before.size(), 12u);
    // Vertex 2 starts at y = 1 and the knee lifts it by 2, giving 3; its y is element 3 * 2 + 1 =
    // 7.
    EXPECT_NEAR(before[3 * 2 + 1], 3.0f, 1e-5f) << "vertex 2 follows the knee";

    first.reset();
    // The text is compared exactly, spelling included, so it has to change together with the
    // logged message. Exactly one line is expected, since one mesh went while the other was still
    // using the data.
    EXPECT_EQ(std::count_if(Log->Lines.begin(), Log->Lines.end(),
                            [](const auto& l) { return l.second == "Dyanmic Data is used somewhere else, clone the data"; }),
              1);
    EXPECT_TRUE(Log->has(ELL_INFORMATION, "Dyanmic Data is used somewhere else, clone the data"));
    ASSERT_NE(image.loadedData(*pointer), nullptr) << "the second mesh still holds the block";
    // Animating and skinning once more after the first mesh is gone makes the comparison cover the
    // data the second mesh is left with. The pose is unchanged, so the floats must be equal
    // without a tolerance.
    second->onAnimate(0.0f);
    EXPECT_EQ(skinnedPositions(*second), before);

    second.reset();
    EXPECT_EQ(image.useCount(*pointer), 0u);
    EXPECT_EQ(image.loadedData(*pointer), nullptr);
}

// While skinning is on the node sits at the origin (the vertices are in world space); switched
// off, it is its own placement times the bind shape.
TEST_F(SkinnedMeshTest, NodeReportsWorldSpaceWhileSkinning)
{
    boost::intrusive_ptr<CSkinnedMesh> mesh = make("skin");
    ASSERT_TRUE(mesh);
    mesh->init(Driver.get(), true);
    mesh->attach(Root.get());
    CColladaFactory factory;
    boost::intrusive_ptr<scene::ISceneNode> node = factory.createSkinNode(Db, mesh, nullptr);
    ASSERT_TRUE(node);
    EXPECT_EQ(static_cast<std::uint32_t>(node->getType()), 0x73656164u);
    // This placement must have no effect while skinning is on. The joints already put the vertices
    // in the world, and applying the node's move as well would shift them twice.
    node->setPosition(10.0f, 0.0f, 0.0f);
    node->updateAbsolutePosition(false);
    EXPECT_TRUE(node->getAbsoluteTransformation().getDefinitelyIdentityMatrix());

    // No position update follows the switch, so the transformation read next must already include
    // the change: 10 from the node plus 0.5 from the bind shape.
    static_cast<CSkinnedMeshSceneNode&>(*node).setIsSkinningEnabled(false);
    const core::matrix4& m = node->getAbsoluteTransformation();
    EXPECT_NEAR(m[12], 10.5f, 1e-6f);
    EXPECT_NEAR(m[0], 1.0f, 1e-6f);
    // The addresses are compared, so the transformed box has to be the very same object as the
    // plain box and not an equal copy.
    EXPECT_EQ(&node->getTransformedBoundingBox(), &node->getBoundingBox());
}

// Skins the file cannot back give no mesh and say why, rather than a mesh without a source or
// one that reads past its palette.
TEST_F(SkinnedMeshTest, RefusesSkinsWithoutSourceOrWithJointsPastThePalette)
{
    // Either half of the loop shows the problem, so "loop-b" is not built separately.
    for (const char* id : {"lost", "bad-joint", "loop-a"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(make(id));
    }
    // A null mesh alone would also result from a mistyped id. The three messages prove that each
    // skin was found and turned down for its own reason.
    EXPECT_TRUE(Log->has(ELL_ERROR, "names no mesh"));
    EXPECT_TRUE(Log->has(ELL_ERROR, "its sources nest too deeply or loop"));
    EXPECT_TRUE(Log->has(ELL_ERROR, "uses joint 7 of 2"));
    CColladaFactory factory;
    EXPECT_FALSE(factory.createSkin(Db, Driver.get(), Db.getController("lost"), Root.get()));
}

// A program reading the given vertex attributes, with a palette of `palette` matrices.
class SkinProgram : public renderertest::TableShader {
public:
    // The definitions declare the palette and the influence mask for every such program. Just the
    // vertex attribute mask and the palette size vary, with one mask bit per attribute.
    SkinProgram(unsigned short id, std::uint32_t mask, unsigned short palette)
        : TableShader(id, {renderertest::def("bonematrices", video::ESPT_BONE_MATRICES, video::ESPVT_FLOAT4X4, palette),
                           renderertest::def("weightmask", video::ESPT_WEIGHT_MASK, video::ESPVT_FLOAT4)},
                      0)
    {
        VertexAttributeMask = mask;
    }
};

// Each buffer is skinned by the shader when its material's technique can, else on the
// processor, chosen again when the material changes; the shader technique uploads the palette
// and the influence mask.
TEST_F(SkinnedMeshTest, ChoosesTheTechniquePerMaterialAndUploadsThePalette)
{
    // Everything that depends on the started library lives in the inner block, so the driver,
    // materials and mesh are gone before exit() runs.
    lumora::init();
    {
        boost::intrusive_ptr<video::IVideoDriver> driver(new video::CNullDriver(Device.get()));
        video::CMaterialRendererManager& manager = *driver->getMaterialRendererManager();
        // Registers a program and wraps it in a renderer with one technique and one pass. The
        // begin and end calls must nest in this order, and the program has to be with the shader
        // manager before the pass refers to it.
        auto renderer = [&](const char* name, std::uint32_t mask) {
            boost::intrusive_ptr<video::IShader> program(
                new SkinProgram(driver->getShaderManager()->getNextId(), mask, 8));
            driver->getShaderManager()->addShader(program);
            EXPECT_TRUE(manager.beginMaterialRenderer(name, true));
            manager.beginTechnique("t", true);
            manager.addRenderPass(program, {});
            manager.endTechnique(true, 0);
            return manager.get(manager.endMaterialRenderer());
        };
        // Both materials' programs declare the same 8-matrix palette; these two stream bits are
        // the only capability that differs, so they decide which technique is chosen.
        const std::uint32_t skinStreams = (1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES);
        boost::intrusive_ptr<video::CMaterial> shaderSkinned =
            video::CMaterial::allocate(renderer("ShaderSkinned", 1u | skinStreams), "hw");
        boost::intrusive_ptr<video::CMaterial> plain = video::CMaterial::allocate(renderer("Plain", 1u), "sw");
        ASSERT_TRUE(shaderSkinned && plain);

        const SController* controller = Db.getController("skin");
        boost::intrusive_ptr<CSkinnedMesh> mesh = CSkinnedMesh::create(Db, driver.get(), *controller, Root.get());
        ASSERT_TRUE(mesh);
        // The material is set before init() so that the first choice of technique is already made
        // for it.
        mesh->setMaterial(0, shaderSkinned, nullptr);
        mesh->init(driver.get(), true);
        mesh->attach(Root.get());
        Hip->setPosition(1.0f, 2.0f, 3.0f);
        Root->updateAbsolutePosition(true);
        EXPECT_EQ(mesh->getSkinBuffer(0).Technique, mesh->getHardwareTechnique());
        EXPECT_FALSE(mesh->needOutputBuffer());
        // With the shader doing the blending there is no processor-skinned output to hand over, so
        // unavailable is the expected answer here and not a failure. The same call is what brings
        // the palette and mask into the material, read back below.
        EXPECT_EQ(mesh->onPrepareBufferForRendering(EPBS_RENDERING, driver.get(), 0), video::EDAR_UNAVAILABLE);
        const video::CMaterialRenderer& r = *shaderSkinned->getMaterialRenderer();
        core::matrix4 uploaded;
        ASSERT_TRUE(shaderSkinned->getParameter(r.getParameterID(video::ESPT_BONE_MATRICES, 0, false), 0u, uploaded));
        EXPECT_NEAR(uploaded[12], 1.5f, 1e-6f); // the hip's move after the bind shape's
        EXPECT_NEAR(uploaded[14], 3.0f, 1e-6f);
        core::vector4d<float> weightMask;
        ASSERT_TRUE(shaderSkinned->getParameter(r.getParameterID(video::ESPT_WEIGHT_MASK, 0, false), 0u, weightMask));
        // The skin has one influence, so the first weight counts and the other three are masked
        // out.
        EXPECT_EQ(weightMask, core::vector4d<float>(1, 0, 0, 0));

        mesh->setMaterial(0, plain, nullptr);
        // Changing the material is followed by a prepare call before the technique is checked; the
        // registration step is enough for the new choice to show, with no second init().
        mesh->onPrepareBufferForRendering(EPBS_REGISTRATION, driver.get(), 0);
        EXPECT_EQ(mesh->getSkinBuffer(0).Technique, mesh->getSoftwareTechnique());
        EXPECT_TRUE(mesh->needOutputBuffer());
    }
    lumora::exit();
}

} // namespace
