// Modular skinned meshes from a generated database: the catalogue, processor-skinned modules
// combined into one buffer with offset indices (16-bit, and 32-bit past 65536 vertices), the
// modules' poses written into it at two times, module selection, the sizing policy, shader-
// skinned modules kept apart, category bindings and the node that offers and saves the
// selection.
#include "ModularFixture.h"
#include "support/CaseName.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/io/CAttributeImpl.h"
#include "lumora/io/CAttributes.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/shader/IShaderManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace modulartest {
namespace {

class TexturedProgram : public renderertest::TableShader {
public:
    explicit TexturedProgram(unsigned short id) : TableShader(id, {}, 0)
    {
        VertexAttributeMask = (1u << video::EVA_POSITION) | (1u << video::EVA_NORMAL) | (1u << video::EVA_TEXCOORD0);
    }
};

// A null driver that records draws; a placeholder drawn while compiling gets a binding, as the
// batch would give it one naming its segment.
class RecordingDriver : public video::CNullDriver {
public:
    using CNullDriver::CNullDriver;
    bool draw(const boost::intrusive_ptr<const video::CVertexStreams>& streams, const video::CPrimitiveStream& p,
              video::CDriverBinding** binding, const boost::intrusive_ptr<const scene::CMeshBuffer>& buffer) override
    {
        Draws.emplace_back(streams ? streams->getVertexCount() : 0u, p.IndexCount);
        if (buffer && buffer->getDriverBinding() == nullptr)
            const_cast<scene::CMeshBuffer&>(*buffer).setDriverBinding(createBinding(), true);
        return CNullDriver::draw(streams, p, binding, buffer);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Draws; // (vertices, indices)
};

class ModularTest : public lsdbtest::CacheTest {
protected:
    void SetUp() override { lumora::init(); }
    void Open(const vntools::lsdb::Database& db, const char* name = "modular.lsdb")
    {
        Device->setVideoDriver(Driver);
        Write(name, db);
        Db = CColladaDatabase(name);
        ASSERT_TRUE(Db.isLoaded());
        Root = new CRootSceneNode(Db);
        boost::intrusive_ptr<CRootSceneNode> joints = Db.constructNode(Driver.get(), "hip");
        ASSERT_TRUE(joints);
        Root->addChild(joints);
        Hip = Root->getSceneNodeFromScopeID("hip").get();
        Knee = Root->getSceneNodeFromScopeID("knee").get();
        ASSERT_TRUE(Hip && Knee);
        Root->onPostLoad();
    }
    void TearDown() override
    {
        Textured.reset();
        Root.reset();
        Db = CColladaDatabase();
        Device->setVideoDriver(nullptr);
        Driver.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<CModularSkinnedMesh> Make(int policy = -1)
    {
        const SInstanceModularSkin* record = ModularRecord(Db);
        EXPECT_NE(record, nullptr);
        return record ? new CModularSkinnedMesh(Db, record, Root.get(), policy, true, nullptr) : nullptr;
    }

    // The positions of the combined buffer i, prepared for drawing, then given back.
    std::vector<core::vector3df> Skinned(CModularSkinnedMesh& mesh, std::uint32_t i)
    {
        std::vector<core::vector3df> out;
        const auto code = mesh.onPrepareBufferForRendering(EPBS_RENDERING, Driver.get(), i);
        EXPECT_TRUE((code & video::EDAR_SUCCESS) != 0) << code;
        boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh.getMeshBuffer(i);
        const video::SVertexStream* pos = buffer->getVertexStreams()->getStream(video::EVA_POSITION);
        if (pos->Buffer) {
            video::SVertexStream::SMapBuffer<const float> p(*pos, video::EBRMA_READ);
            for (std::uint32_t v = 0; v < buffer->getVertexStreams()->getVertexCount(); ++v)
                out.emplace_back((&p[v])[0], (&p[v])[1], (&p[v])[2]);
        }
        mesh.releaseProcessBuffer(Driver.get(), i);
        return out;
    }

    // Gives every module a material whose program reads positions, normals and texture
    // coordinates (the null driver's reads positions only), then rebuilds.
    void UseTexturedMaterial(CModularSkinnedMesh& mesh)
    {
        video::CMaterialRendererManager& manager = *Driver->getMaterialRendererManager();
        boost::intrusive_ptr<video::IShader> program(new TexturedProgram(Driver->getShaderManager()->getNextId()));
        Driver->getShaderManager()->addShader(program);
        ASSERT_TRUE(manager.beginMaterialRenderer("Textured", true));
        manager.beginTechnique("t", true);
        manager.addRenderPass(program, {});
        manager.endTechnique(true, 0);
        Textured = video::CMaterial::allocate(manager.get(manager.endMaterialRenderer()), "textured");
        for (int c = 0; c < mesh.getCategoryCount(); ++c)
            if (mesh.getModule(c))
                mesh.getModule(c)->setMaterial(0, Textured, nullptr);
        mesh.updateBuffer(true);
    }

    boost::intrusive_ptr<RecordingDriver> Driver{new RecordingDriver(Device.get())};
    boost::intrusive_ptr<video::CMaterial> Textured;
    CColladaDatabase Db;
    boost::intrusive_ptr<CRootSceneNode> Root;
    scene::ISceneNode* Hip = nullptr;
    scene::ISceneNode* Knee = nullptr;
};

std::vector<std::uint32_t> Indices(const scene::CMeshBuffer& buffer)
{
    const video::CPrimitiveStream& p = buffer.getPrimitiveStream();
    std::vector<std::uint32_t> out;
    const auto* bytes = static_cast<const std::uint8_t*>(p.IndexBuffer->map(video::EBRMA_READ));
    const unsigned size = p.IndexType == video::EIT_32BIT ? 4u : 2u;
    for (std::uint32_t k = 0; k < p.IndexCount; ++k) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes + std::size_t(k) * size, size);
        out.push_back(v);
    }
    p.IndexBuffer->unmap();
    return out;
}

TEST_F(ModularTest, CatalogueAnswersByCategoryAndModule)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getType(), ECMT_MODULAR_SKINNED);
    EXPECT_EQ(mesh->getCategoryCount(), 3);
    EXPECT_STREQ(mesh->getCategoryName(1), "arm");
    EXPECT_EQ(mesh->getCategoryName(3), nullptr);
    EXPECT_EQ(mesh->getCategoryName(-1), nullptr);
    EXPECT_EQ(mesh->getCategoryModuleCount(0), 2);
    EXPECT_STREQ(mesh->getModuleName(0, 1), "#helmet");
    EXPECT_EQ(mesh->getModuleName(0, 2), nullptr);
    EXPECT_EQ(mesh->getModuleName(5, 0), nullptr);
    EXPECT_EQ(mesh->getCategoryId("hat"), 2);
    EXPECT_EQ(mesh->getCategoryId("tail"), -1);
    EXPECT_EQ(mesh->getModuleId("#armB"), 1);
    EXPECT_EQ(mesh->getModuleId("#head"), 0) << "the index in the first category offering it";
    EXPECT_EQ(mesh->getModuleId("#nothing"), -1);
    // Defaults: head and armB; the hat's default names nothing.
    EXPECT_EQ(mesh->getCurrentModuleId(0), 0);
    EXPECT_STREQ(mesh->getCurrentModuleName(1), "#armB");
    EXPECT_EQ(mesh->getCurrentModuleId(2), -1);
    EXPECT_EQ(mesh->getCurrentModuleName(2), nullptr);
    // The category past the table exists without a module or a default read for it.
    EXPECT_EQ(mesh->getCurrentModuleId(3), -1);
    EXPECT_FALSE(mesh->getModule(3));
    EXPECT_FALSE(mesh->getModule(7));
}

// A catalogue that lies outside the file is refused with an error: no categories, no buffers.
TEST_F(ModularTest, CatalogueOutsideTheFileBuildsNothing)
{
    vntools::lsdb::Database db = CharacterDatabase();
    vntools::lsdb::Instance& modular = db.VisualScenes[0].Nodes[1].Instances[0];
    modular.Categories.clear();
    modular.Words = {5, 0x7FFFFFF0u, 3, 0};
    Open(db);
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getCategoryCount(), 0);
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getCategoryName(0), nullptr);
    EXPECT_TRUE(Log->has(ELL_ERROR, "category table lies outside the file"));
}

// Processor-skinned modules with alike materials share one buffer: vertices and indices add
// up, and each module's indices move past the vertices before it; past 65536 vertices the
// indices are 32-bit instead of wrapping onto the first module. Skins kept on demand build the
// same modules.
struct CombineCase {
    const char* name;
    int bigQuads;
    video::E_INDEX_TYPE type;
    bool skinsOnDemand;
};

class ModularCombineTest : public ModularTest, public ::testing::WithParamInterface<CombineCase> {};

TEST_P(ModularCombineTest, CombinesModulesWithOffsetIndices)
{
    const CombineCase& c = GetParam();
    vntools::lsdb::Database db = CharacterDatabase(c.bigQuads);
    db.ControllersOnDemand = c.skinsOnDemand;
    Open(db);
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    UseTexturedMaterial(*mesh);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    const CModularSkinnedMesh::SModularBuffer& x = mesh->getModularBuffer(0);
    EXPECT_TRUE(x.Combined);
    ASSERT_EQ(x.Entries.size(), 2u);
    EXPECT_EQ(x.Entries[1], (std::pair<std::uint32_t, std::uint32_t>(1, 0)));
    EXPECT_TRUE(mesh->needOutputBuffer());
    boost::intrusive_ptr<scene::CMeshBuffer> combined = mesh->getMeshBuffer(0);
    const std::uint32_t vertices = 4u + 4u * static_cast<std::uint32_t>(c.bigQuads);
    EXPECT_EQ(combined->getVertexStreams()->getVertexCount(), vertices);
    const video::CPrimitiveStream& p = combined->getPrimitiveStream();
    EXPECT_EQ(p.IndexCount, 6u + 6u * static_cast<std::uint32_t>(c.bigQuads));
    EXPECT_EQ(p.VertexEnd, vertices);
    EXPECT_EQ(p.IndexType, c.type);
    const std::vector<std::uint32_t> indices = Indices(*combined);
    ASSERT_EQ(indices.size(), p.IndexCount);
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // The last quad of the second module.
    const std::uint32_t last = 4 + 4 * static_cast<std::uint32_t>(c.bigQuads - 1);
    EXPECT_EQ(std::vector<std::uint32_t>(indices.end() - 6, indices.end()),
              (std::vector<std::uint32_t>{last, last + 1, last + 2, last, last + 2, last + 3}));
    // Unskinned attributes were copied once, the second module's after the first's.
    const video::SVertexStream* uv = combined->getVertexStreams()->getStream(video::EVA_TEXCOORD0);
    ASSERT_TRUE(uv != combined->getVertexStreams()->getStreamsEnd() && uv->Buffer);
    video::SVertexStream::SMapBuffer<const float> t(*uv, video::EBRMA_READ);
    EXPECT_FLOAT_EQ((&t[4])[0], 5.0f);
    EXPECT_FLOAT_EQ((&t[vertices - 1])[1], static_cast<float>(10 * (c.bigQuads - 1) + 3));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModularCombineTest,
                         ::testing::Values(CombineCase{"sixteen_bit", 3, video::EIT_16BIT, false},
                                           CombineCase{"skins_on_demand", 3, video::EIT_16BIT, true},
                                           CombineCase{"past_sixteen_bit", 16400, video::EIT_32BIT, false}),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// Each preparation writes the modules' current poses into the combined buffer, module after
// module; the joints are posed twice.
TEST_F(ModularTest, SkinsEveryModuleIntoTheCombinedBuffer)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    for (const auto& [hip, knee] : {std::pair{core::vector3df(0, 0, 0), core::vector3df(0, 2, 0)},
                                    std::pair{core::vector3df(3, 1, 0), core::vector3df(-1, 0, 4)}}) {
        Hip->setPosition(hip);
        Knee->setPosition(knee);
        Root->updateAbsolutePosition(true);
        mesh->onAnimate(0.0f);
        const std::vector<core::vector3df> p = Skinned(*mesh, 0);
        ASSERT_EQ(p.size(), 16u);
        // Module 1 is the quad at x 0; module 2 the three quads from x 5.
        for (std::uint32_t v = 0; v < 16; ++v) {
            const std::uint32_t q = v < 4 ? 0 : (v - 4) / 4;
            const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            const float x0 = v < 4 ? 0.0f : 5.0f + static_cast<float>(q);
            core::vector3df expected(x0 + corner[v % 4][0], corner[v % 4][1], 0.0f);
            expected += hip;
            if (v % 4 >= 2)
                expected += knee;
            EXPECT_NEAR(p[v].X, expected.X, 1e-5f) << v;
            EXPECT_NEAR(p[v].Y, expected.Y, 1e-5f) << v;
            EXPECT_NEAR(p[v].Z, expected.Z, 1e-5f) << v;
        }
        const core::aabbox3d<float>& box = mesh->getBoundingBox();
        EXPECT_NEAR(box.MaxEdge.Y, std::max(hip.Y, hip.Y + knee.Y), 1e-5f);
    }
}

// Clearing a category rebuilds without it; the grow-only policy keeps the larger storage while
// the exact one shrinks it.
struct PolicyCase {
    const char* name;
    int policy;
    bool shrinks;
};

class ModularPolicyTest : public ModularTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ModularPolicyTest, SelectionRebuildsAndSizesByPolicy)
{
    const PolicyCase& c = GetParam();
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make(c.policy);
    ASSERT_TRUE(mesh);
    UseTexturedMaterial(*mesh);
    mesh->setCategoryModule(0, -1, true);
    EXPECT_EQ(mesh->getCurrentModuleName(0), nullptr);
    EXPECT_FALSE(mesh->getModule(0));
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getModularBuffer(0).Entries.size(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 12u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getPrimitiveStream().IndexCount, 18u);

    mesh->setCategoryModule("arm", "#armA", false);
    mesh->getModule(1)->setMaterial(0, Textured, nullptr);
    mesh->updateBuffer(true);
    EXPECT_EQ(mesh->getCurrentModuleId(1), 0);
    const CModularSkinnedMesh::SModularBuffer& x = mesh->getModularBuffer(0);
    EXPECT_EQ(x.MeshBuffer->getVertexStreams()->getVertexCount(), 4u);
    EXPECT_EQ(x.MeshBuffer->getPrimitiveStream().IndexCount, 6u);
    const std::uint32_t stride = x.MeshBuffer->getVertexStreams()->getStream(video::EVA_TEXCOORD0)->Stride;
    EXPECT_EQ(x.VertexBuffer->getSize(), (c.shrinks ? 4u : 16u) * stride);
    EXPECT_EQ(x.MeshBuffer->getPrimitiveStream().IndexBuffer->getSize(), c.shrinks ? 12u : 48u);
    // The kept storage still holds the new module's attributes at the front.
    video::SVertexStream::SMapBuffer<const float> t(*x.MeshBuffer->getVertexStreams()->getStream(video::EVA_TEXCOORD0),
                                                    video::EBRMA_READ);
    EXPECT_FLOAT_EQ((&t[3])[1], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Policies, ModularPolicyTest,
                         ::testing::Values(PolicyCase{"grow_only", -1, false}, PolicyCase{"exact", 0, true}),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// With skinning off nothing is skinned and every buffer answers 16; switching it off does
// nothing while buffers are skinned at drawing time.
TEST_F(ModularTest, SkinningOffSkinsNothing)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    mesh->setIsSkinningEnabled(false);
    EXPECT_TRUE(mesh->isSkinningEnabled()) << "no kept buffers: the call does nothing";
    mesh->ISkinnedMesh::setIsSkinningEnabled(false);
    for (E_PREPARE_BUFFER_STEP step : {EPBS_REGISTRATION, EPBS_RENDERING})
        EXPECT_EQ(mesh->onPrepareBufferForRendering(step, Driver.get(), 0), video::EDAR_UNAVAILABLE);
    EXPECT_FALSE(mesh->getMeshBuffer(0)->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer);
}

// A program with a bone palette: buffers drawn with it are skinned by the shader.
class PaletteProgram : public renderertest::TableShader {
public:
    PaletteProgram(unsigned short id)
        : TableShader(id, {renderertest::def("bonematrices", video::ESPT_BONE_MATRICES, video::ESPVT_FLOAT4X4, 8)}, 0)
    {
        VertexAttributeMask = 1u | (1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES);
    }
};

// A shader-skinned module keeps its own buffer: the modular buffer answers the module's proxy.
TEST_F(ModularTest, ShaderSkinnedModuleIsNotCombined)
{
    {
        Open(CharacterDatabase());
        boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
        ASSERT_TRUE(mesh);
        video::CMaterialRendererManager& manager = *Driver->getMaterialRendererManager();
        boost::intrusive_ptr<video::IShader> program(new PaletteProgram(Driver->getShaderManager()->getNextId()));
        Driver->getShaderManager()->addShader(program);
        ASSERT_TRUE(manager.beginMaterialRenderer("Palette", true));
        manager.beginTechnique("t", true);
        manager.addRenderPass(program, {});
        manager.endTechnique(true, 0);
        boost::intrusive_ptr<video::CMaterial> palette =
            video::CMaterial::allocate(manager.get(manager.endMaterialRenderer()), "palette");
        ISkinnedMesh& arm = *mesh->getModule(1);
        arm.setMaterial(0, palette, nullptr);
        arm.updateTechnique(0);
        mesh->updateBuffer(true);
        ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
        EXPECT_TRUE(mesh->getModularBuffer(0).Combined);
        EXPECT_FALSE(mesh->getModularBuffer(1).Combined);
        EXPECT_EQ(mesh->getMeshBuffer(1), arm.getMeshBuffer(0));
        EXPECT_EQ(mesh->getMaterial(1), palette);
        EXPECT_EQ(mesh->getMaterial(2), nullptr);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 4u);
        EXPECT_EQ(mesh->onPrepareBufferForRendering(EPBS_RENDERING, Driver.get(), 1), video::EDAR_UNAVAILABLE);
    }
}

// A binding takes effect at forceUpdateBuffer: the bound module leaves the combined buffer for
// its segment, and a combined buffer whose every entry is bound is drawn by batches (5).
TEST_F(ModularTest, BoundCategoriesLeaveTheCombinedBuffer)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    auto segment = [&] {
        boost::intrusive_ptr<scene::CMeshBuffer> b(new scene::CMeshBuffer(
            video::CVertexStreams::allocate(1u), video::CPrimitiveStream(nullptr, 0, 0, 0, 16, video::EIT_16BIT,
                                                                         video::EPT_TRIANGLES)));
        b->setDriverBinding(Driver->createBinding(), true);
        return b;
    };
    boost::intrusive_ptr<scene::CMeshBuffer> armSegment = segment(), headSegment = segment();
    mesh->setCategoryMaterialBinding(1, mesh->getModule(1)->getMaterial(0), armSegment);
    EXPECT_EQ(mesh->getCategoryMaterialBinding(1, mesh->getModule(1)->getMaterial(0)), armSegment);
    EXPECT_EQ(mesh->getCategoryMaterialBinding(0, mesh->getModule(1)->getMaterial(0)), nullptr);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 16u) << "nothing changes yet";

    mesh->forceUpdateBuffer();
    EXPECT_EQ(mesh->getFlags() & CModularSkinnedMesh::EF_REBUILD, CModularSkinnedMesh::EF_REBUILD);
    mesh->onPrepareBufferForRendering(EPBS_RENDERING, Driver.get(), 0);
    mesh->releaseProcessBuffer(Driver.get(), 0);
    EXPECT_EQ(mesh->getFlags() & CModularSkinnedMesh::EF_REBUILD, 0u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 4u) << "only the head is combined";
    EXPECT_EQ(mesh->getFlags() & (CModularSkinnedMesh::EF_BOUND_BATCHED | CModularSkinnedMesh::EF_WRITTEN_COMBINED),
              CModularSkinnedMesh::EF_BOUND_BATCHED | CModularSkinnedMesh::EF_WRITTEN_COMBINED);

    mesh->setCategoryMaterialBinding(0, mesh->getModule(0)->getMaterial(0), headSegment);
    mesh->forceUpdateBuffer();
    EXPECT_EQ(mesh->onPrepareBufferForRendering(EPBS_REGISTRATION, Driver.get(), 0), video::EDAR_SOURCE);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 0u);
}

// The largest modules of a category, per set of alike materials: what the compile step reserves.
TEST_F(ModularTest, BiggestModulesPerMaterial)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    for (const auto& [category, vertices, indices] : {std::tuple{0, 8u, 12u}, std::tuple{1, 12u, 18u}, std::tuple{2, 4u, 6u}}) {
        SCOPED_TRACE(category);
        std::vector<CModularSkinnedMesh::SBiggest> list;
        mesh->findBiggestModules(category, list);
        ASSERT_EQ(list.size(), 1u) << "m0 and m1 are alike";
        EXPECT_EQ(list[0].second, std::make_pair(vertices, indices));
    }
    EXPECT_EQ(mesh->getCurrentModuleId(1), 1) << "the selection stays";
}

// Each module is built once for its sizes: asking again measures nothing anew, so a root that
// has not finished loading queues one skin per module, not one per ask.
TEST_F(ModularTest, BiggestModulesAreMeasuredOnce)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CRootSceneNode> loading(new CRootSceneNode(Db));
    const SInstanceModularSkin* record = ModularRecord(Db);
    ASSERT_NE(record, nullptr);
    boost::intrusive_ptr<CModularSkinnedMesh> mesh(new CModularSkinnedMesh(Db, record, loading.get(), -1, true, nullptr));
    EXPECT_EQ(loading->getSkinsToAttachCount(), 2u) << "#head and #armB are selected";
    std::vector<std::vector<CModularSkinnedMesh::SBiggest>> first(3);
    for (int c = 0; c < 3; ++c)
        mesh->findBiggestModules(c, first[c]);
    // #helmet, #armA and the hat's #head are built; the selected ones are measured as they are.
    EXPECT_EQ(loading->getSkinsToAttachCount(), 5u);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        std::vector<CModularSkinnedMesh::SBiggest> again;
        mesh->findBiggestModules(c, again);
        EXPECT_EQ(again, first[c]);
        ASSERT_EQ(again.size(), 1u);
    }
    EXPECT_EQ(loading->getSkinsToAttachCount(), 5u) << "no module is built again";
    EXPECT_EQ(first[1][0].second, std::make_pair(12u, 18u));
    EXPECT_EQ(mesh->getCurrentModuleId(1), 1) << "the selection stays";
}

// Compiling the node reserves, per category and set of alike materials, a segment of the
// largest module's size and binds it; the next preparation writes every bound module there, so
// the combined buffer is left empty and drawn by the batch (5).
TEST_F(ModularTest, CompileReservesTheLargestModulePerCategory)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    boost::intrusive_ptr<scene::CSceneManager> manager(
        new scene::CSceneManager(Driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr));
    CModularSkinnedMeshSceneNode node(mesh);
    node.setSceneManager(manager.get());
    node.renderCompile(nullptr);
    EXPECT_EQ(Driver->Draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{8, 12}, {12, 18}, {4, 6}}));
    // The head's segment is keyed by its own material; the arm's by #armA's (m1), which the
    // selected #armB (m0) draws alike with.
    EXPECT_TRUE(mesh->getCategoryMaterialBinding(0, mesh->getModule(0)->getMaterial(0)));
    EXPECT_FALSE(mesh->getCategoryMaterialBinding(1, mesh->getModule(1)->getMaterial(0)));
    EXPECT_EQ(mesh->onPrepareBufferForRendering(EPBS_REGISTRATION, Driver.get(), 0), video::EDAR_SOURCE);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 0u);
    node.setSceneManager(nullptr);
}

// The node offers the catalogue, saves the selection as one enumeration per category (module
// names and "not used (-1)") and restores it; the factory makes it for a modular mesh only.
TEST_F(ModularTest, NodeSavesAndRestoresTheSelection)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CModularSkinnedMesh> mesh = Make();
    ASSERT_TRUE(mesh);
    CColladaFactory factory;
    EXPECT_FALSE(factory.createModularSkinNode(Db, nullptr, nullptr));
    boost::intrusive_ptr<scene::ISceneNode> made = factory.createModularSkinNode(Db, mesh, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<std::uint32_t>(made->getType()), 0x4D656164u);
    auto& node = static_cast<CModularSkinnedMeshSceneNode&>(*made);
    EXPECT_EQ(node.getCategoryCount(), 3);
    node.setCategoryModule(0, 1, true);
    EXPECT_STREQ(node.getCurrentModuleName(0), "#helmet");

    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes);
    node.serializeAttributes(attributes.get(), nullptr);
    std::vector<std::string> literals;
    attributes->getAttributeEnumerationLiteralsOfEnumeration("head", literals);
    EXPECT_EQ(literals, (std::vector<std::string>{"#head", "#helmet", "not used (-1)"}));
    EXPECT_STREQ(attributes->getEnum("head"), "#helmet");
    EXPECT_STREQ(attributes->getEnum("hat"), "not used (-1)");

    attributes->setAttribute("head", "not used (-1)", nullptr);
    attributes->setAttribute("hat", "#head", nullptr);
    node.deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(node.getCurrentModuleId(0), -1);
    EXPECT_EQ(node.getCurrentModuleId(2), 0);
    EXPECT_STREQ(node.getCurrentModuleName(1), "#armB");
}

// A database whose scene holds a modular skin builds its node through the factory, with the
// default modules selected and found joints.
TEST_F(ModularTest, ConstructedSceneHoldsTheModularNode)
{
    Open(CharacterDatabase());
    boost::intrusive_ptr<CRootSceneNode> root = Db.constructScene(Driver.get(), 0);
    ASSERT_TRUE(root);
    boost::intrusive_ptr<scene::ISceneNode> character = root->getSceneNodeFromUID("character");
    ASSERT_TRUE(character);
    ASSERT_EQ(character->getChildren().size(), 1u);
    const scene::ISceneNode& child = *character->getChildren().begin();
    EXPECT_EQ(static_cast<std::uint32_t>(child.getType()), 0x4D656164u);
    const auto& node = static_cast<const CModularSkinnedMeshSceneNode&>(child);
    EXPECT_STREQ(node.getCurrentModuleName(0), "#head");
    EXPECT_EQ(node.getModularMesh().getMeshBufferCount(), 1u);
    EXPECT_EQ(child.getRenderingLayer(), 2);
}

} // namespace
} // namespace modulartest
