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
