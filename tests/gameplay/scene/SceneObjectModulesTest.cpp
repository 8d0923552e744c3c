// Modular characters choose one module per category from a packed code (four bits each, 15 for
// any): the random choice stays inside each category, and the same code is applied once.
#include "SceneTestWorld.h"

#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"

#include <cstdlib>

using namespace lumora;
using namespace scenetest;

namespace {

class SceneObjectModules : public SceneWorld {
protected:
    void SetUp() override
    {
        WriteData({{"data/models/trooper.lsdb", lsdb::WriteDatabase(lsdb::ModularCharacterDatabase(2, 0))},
                   {"data/models/crate.lsdb", lsdb::WriteDatabase(Model({MeshNode("crate")}))}});
        StartEngine();
    }
    static collada::CModularSkinnedMesh* Mesh(SceneObject const& o)
    {
        auto* node = dynamic_cast<collada::CMeshSceneNode*>(o.GetMeshNode());
        return node ? dynamic_cast<collada::CModularSkinnedMesh*>(node->getMesh().get()) : nullptr;
    }
};

TEST_F(SceneObjectModules, AnyModuleIsDrawnFromItsOwnCategory)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    collada::CModularSkinnedMesh* mesh = Mesh(trooper);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getCategoryCount(), 3);
    // head: 1, arm: any (2 modules), hat: any (1 module); fields above the categories are dropped.
    const int code = 1 | (15 << 4) | (15 << 8) | (7 << 12);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::srand(seed);
        const int arm = std::rand() % 2;
        const int hat = std::rand() % 1;
        std::srand(seed);
        EXPECT_EQ(trooper.ResolveModules(code), 1 | (arm << 4) | (hat << 8)) << seed;
    }
    SceneObject crate(Id("crate_lsdb"), false);
    EXPECT_EQ(crate.ResolveModules(code), -1) << "not a modular mesh";
}

TEST_F(SceneObjectModules, TheSameCodeIsAppliedOnce)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    collada::CModularSkinnedMesh* mesh = Mesh(trooper);
    ASSERT_NE(mesh, nullptr);
    trooper.UpdateModules(1 | (0 << 4));
    EXPECT_EQ(mesh->getCurrentModuleId(0), 1);
    EXPECT_EQ(mesh->getCurrentModuleId(1), 0);
    mesh->setCategoryModule(0, 0, true);
    trooper.UpdateModules(1 | (0 << 4));
    EXPECT_EQ(mesh->getCurrentModuleId(0), 0) << "an unchanged code changes nothing";
    trooper.UpdateModules(1 | (1 << 4));
    EXPECT_EQ(mesh->getCurrentModuleId(0), 1);
    EXPECT_EQ(mesh->getCurrentModuleId(1), 1);
}

} // namespace

#include "Scene/Engine/CustomModularSkinnedMesh.h"

namespace {

TEST_F(SceneObjectModules, BoneMappingSkipsEmptySlotsAndUnmappingIsSafe)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    collada::CModularSkinnedMesh* mesh = Mesh(trooper);
    ASSERT_NE(mesh, nullptr);
    const int hat = mesh->getCategoryId("hat");
    ASSERT_GE(hat, 0);
    EXPECT_EQ(mesh->getCurrentModuleId(hat), -1) << "the hat's default names no module";
    char const* from[] = {"knee"};
    char const* to[] = {"hip"};
    // An empty slot, a slot out of range, and an unmapping that was never mapped change nothing.
    CustomModularSkinnedMesh::MapBone(*mesh, hat, from, to, 1);
    CustomModularSkinnedMesh::MapBone(*mesh, 99, from, to, 1);
    CustomModularSkinnedMesh::MapBone(*mesh, -1, from, to, 1);
    CustomModularSkinnedMesh::UnmapBone(*mesh, mesh->getCategoryId("head"));
    // A module slot with a module takes the mapping and gives it back.
    const int arm = mesh->getCategoryId("arm");
    ASSERT_NE(mesh->getCurrentModuleId(arm), -1);
    CustomModularSkinnedMesh::MapBone(*mesh, arm, from, to, 1);
    CustomModularSkinnedMesh::UnmapBone(*mesh, arm);
    EXPECT_NE(mesh->getModule(arm), nullptr);
}

} // namespace

namespace {

TEST_F(SceneObjectModules, OnlyPlainSkinnedMeshesKeepSkinningDirtinessAndTheBoxIsTheMeshNodes)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    SceneObject crate(Id("crate_lsdb"), false);
    // Only plain skinned meshes keep the flag; modular and static ones always count as dirty.
    trooper.SetSkinningDirty(false);
    EXPECT_TRUE(trooper.IsSkinningDirty());
    crate.SetSkinningDirty(false);
    EXPECT_TRUE(crate.IsSkinningDirty()) << "a static mesh is always to be drawn as it is";
    crate.GetRootNode()->setPosition({10, 0, 0});
    SceneObject::ForceUpdateAbsoluteTransformation(crate.GetMeshNode());
    const core::aabbox3df box = crate.GetBoundingBox();
    EXPECT_FLOAT_EQ(box.MinEdge.X, 9.0f);
    EXPECT_FLOAT_EQ(box.MaxEdge.X, 11.0f);
    EXPECT_EQ(crate.GetCurrentLOD(), -1);
}

} // namespace

#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace {

// The writer's bones have ids but no names, which the load's clean-up would drop as exporter
// leftovers; the skin holds their transformations, so they stay and the skin follows them.
TEST_F(SceneObjectModules, UnnamedBonesAreKeptAndTheSkinFollowsThem)
{
    // As in the program, the device holds the driver: modules get their materials.
    device->setVideoDriver(driver);
    struct Release {
        testsupport::FileDevice& device;
        ~Release() { device.setVideoDriver(nullptr); }
    } release{*device};
    SceneObject trooper(Id("trooper_lsdb"), false);
    collada::CModularSkinnedMesh* mesh = Mesh(trooper);
    ASSERT_NE(mesh, nullptr);
    video::IVideoDriver* driver = CustomSceneManager::Get()->getVideoDriver();
    ASSERT_NE(mesh->getMeshBufferCount(), 0u);
    // Lowest skinned vertex before and after the hip rises three units.
    auto lowest = [&] {
        float y = 1e9f;
        const auto code = mesh->onPrepareBufferForRendering(collada::EPBS_RENDERING, driver, 0);
        EXPECT_TRUE((code & video::EDAR_SUCCESS) != 0) << code;
        boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh->getMeshBuffer(0);
        const video::SVertexStream* pos = buffer->getVertexStreams()->getStream(video::EVA_POSITION);
        EXPECT_TRUE(pos && pos->Buffer);
        if (pos && pos->Buffer) {
            video::SVertexStream::SMapBuffer<const float> p(*pos, video::EBRMA_READ);
            for (std::uint32_t v = 0; v < buffer->getVertexStreams()->getVertexCount(); ++v)
                y = std::min(y, (&p[v])[1]);
        }
        mesh->releaseProcessBuffer(driver, 0);
        return y;
    };
    // The first skinning reads every joint's transformation.
    const float before = lowest();
    boost::intrusive_ptr<scene::ISceneNode> hip = trooper.GetRootNode()->getSceneNodeFromScopeID("hip");
    boost::intrusive_ptr<scene::ISceneNode> knee = trooper.GetRootNode()->getSceneNodeFromScopeID("knee");
    ASSERT_TRUE(hip && knee) << "a skin's joints are not exporter leftovers";
    EXPECT_EQ(knee->getParent(), hip.get());
    hip->setPosition(hip->getPosition() + core::vector3df(0, 3, 0));
    SceneObject::ForceUpdateAbsoluteTransformation(knee.get());
    mesh->onAnimate(0.0f);
    EXPECT_NEAR(lowest(), before + 3.0f, 1e-4f);
}

} // namespace

#include "FakeParticles.h"

namespace {

// A model's particle systems handed to the scene manager are kept (those with live particles)
// and shown while the model is hidden; taken back, or the model reset, they leave the list.
TEST_F(SceneObjectModules, OrphanParticlesShowWhileTheirModelIsHiddenUntilTakenBack)
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    boost::intrusive_ptr<FakeParticles> smoke(new FakeParticles);
    boost::intrusive_ptr<FakeParticles> spent(new FakeParticles);
    smoke->live = 2;
    SceneObject crate(Id("crate_lsdb"), false);
    for (FakeParticles* system : {smoke.get(), spent.get()}) {
        crate.GetRootNode()->addChild(system);
        crate.GetRootNode()->addParticleSystem(system);
    }
    crate.RegisterOrphanParticles();
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 1u) << "a system with no live particles is not kept";
    crate.UnregisterOrphanParticles();
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u);
    crate.RegisterOrphanParticles();
    crate.ResetToInitialState();
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u) << "a reset takes them back";

    crate.RegisterOrphanParticles();
    crate.GetRootNode()->setVisible(false);
    ASSERT_EQ(manager->GetOrphanParticleSystemCount(), 1u);
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_TRUE(crate.GetRootNode()->isVisible()) << "the model's root is shown for it";
    EXPECT_FLOAT_EQ(smoke->birthRate, 5.0f);
    smoke->live = 0;
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u) << "it leaves once its particles are gone";
}

} // namespace
