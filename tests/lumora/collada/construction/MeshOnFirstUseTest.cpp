// A geometry instance's mesh node built by the default factory may make its mesh when it is first
// asked for. Every answer must be the one a node whose mesh was made at construction gives: the
// same scene built through a factory of another class (which always builds meshes at once) is
// the reference, node by node.
#include "ConstructionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace constructiontest {
namespace {

// Same hooks as the default factory, another class: meshes are made at construction.
class EagerFactory : public CColladaFactory {};

struct SCase {
    const char* Name;
    int Groups;
    std::vector<std::int32_t> Materials;
};

lsdb::Database InstancesOf(const SCase& c)
{
    lsdb::Database d;
    d.Geometries = {lsdb::Geometry{"g", 0, lsdb::QuadsMesh(c.Groups)}};
    d.Materials = {lsdb::Material{"m0", {}, {}, 0, {}}, lsdb::Material{"m1", {}, {}, 0, {}}};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    for (int i = 0; i < 4; ++i) {
        lsdb::Node n;
        n.Id = "n" + std::to_string(i);
        n.Position[0] = static_cast<float>(5 * i);
        n.Instances = {lsdb::GeometryInstance("#g", {})};
        for (std::int32_t m : c.Materials) {
            lsdb::InstanceMaterial material;
            material.Index = m;
            n.Instances[0].Materials.push_back(material);
        }
        scene.Nodes.push_back(std::move(n));
    }
    d.VisualScenes = {scene};
    return d;
}

std::vector<CMeshSceneNode*> MeshNodes(const CRootSceneNode& root)
{
    std::vector<CMeshSceneNode*> out;
    for (const scene::ISceneNode& group : root.getChildren())
        for (const scene::ISceneNode& child : group.getChildren())
            out.push_back(dynamic_cast<CMeshSceneNode*>(const_cast<scene::ISceneNode*>(&child)));
    return out;
}

void ExpectBox(const core::aabbox3df& want, const core::aabbox3df& got)
{
    EXPECT_EQ(want.MinEdge, got.MinEdge);
    EXPECT_EQ(want.MaxEdge, got.MaxEdge);
}

class MeshOnFirstUse : public ConstructionTest {};

TEST_F(MeshOnFirstUse, EveryNodeAnswersAsOneWhoseMeshWasMadeAtConstruction)
{
    const SCase cases[] = {
        {"one group, one material", 1, {0}},
        {"two groups, one material", 2, {1}},
        {"one group, no material", 1, {}},
        {"two groups, two materials", 2, {0, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string("scene_") + std::to_string(&c - cases) + ".lsdb";
        Write(name, InstancesOf(c));
        EagerFactory eager;
        CColladaDatabase lazyDb(name.c_str());
        CColladaDatabase eagerDb(name.c_str(), &eager);
        ASSERT_TRUE(lazyDb.isLoaded());
        const int before = lazyDb.getResFile()->getReferenceCount();
        boost::intrusive_ptr<CRootSceneNode> lazy = lazyDb.constructScene(Driver.get(), 0);
        const int lazyHolds = lazyDb.getResFile()->getReferenceCount() - before;
        boost::intrusive_ptr<CRootSceneNode> made = eagerDb.constructScene(Driver.get(), 0);
        // One hold on the file per built object, either way.
        EXPECT_EQ(lazyHolds, lazyDb.getResFile()->getReferenceCount() - before - lazyHolds);
        ASSERT_TRUE(lazy && made);
        const std::vector<CMeshSceneNode*> got = MeshNodes(*lazy);
        const std::vector<CMeshSceneNode*> want = MeshNodes(*made);
        ASSERT_EQ(want.size(), 4u);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(lazy->getCachedMaterialCount(), made->getCachedMaterialCount());
        ExpectBox(made->getBoundingBox(), lazy->getBoundingBox());
        lazy->setSceneManager(Manager.get());
        made->setSceneManager(Manager.get());
        for (std::size_t n = 0; n < want.size(); ++n) {
            SCOPED_TRACE(n);
            CMeshSceneNode& g = *got[n];
            CMeshSceneNode& w = *want[n];
            // Box, id and world box before anything asks for the mesh.
            ExpectBox(w.getBoundingBox(), g.getBoundingBox());
            EXPECT_STREQ(w.getUID(), g.getUID());
            EXPECT_EQ(w.getType(), g.getType());
            EXPECT_EQ(w.getAutomaticCulling(), g.getAutomaticCulling());
            ExpectBox(w.getTransformedBoundingBox(), g.getTransformedBoundingBox());
            // Drawing registers the same buffers, materials and passes.
            Manager->Entries.clear();
            w.onRegisterSceneNode(nullptr);
            const auto wantEntries = Manager->Entries;
            Manager->Entries.clear();
            g.onRegisterSceneNode(nullptr);
            ASSERT_EQ(wantEntries.size(), Manager->Entries.size());
            for (std::size_t e = 0; e < wantEntries.size(); ++e) {
                EXPECT_EQ(wantEntries[e].RenderData, Manager->Entries[e].RenderData);
                EXPECT_EQ(wantEntries[e].Pass, Manager->Entries[e].Pass);
                EXPECT_STREQ(wantEntries[e].Material->getName(), Manager->Entries[e].Material->getName());
                EXPECT_EQ(Manager->Entries[e].Material, lazy->hasMaterial(Manager->Entries[e].Material->getName()));
                EXPECT_EQ(w.getRenderVertexCount(reinterpret_cast<void*>(wantEntries[e].RenderData)),
                          g.getRenderVertexCount(reinterpret_cast<void*>(Manager->Entries[e].RenderData)));
            }
            // The mesh: same kind, id, box, shared buffers, materials and maps.
            auto* gm = dynamic_cast<CMesh*>(g.getMesh().get());
            auto* wm = dynamic_cast<CMesh*>(w.getMesh().get());
            ASSERT_TRUE(gm && wm);
            EXPECT_EQ(g.getDatabaseMesh(), gm);
            EXPECT_STREQ(wm->getId(), gm->getId());
            EXPECT_EQ(wm->getGeometry(), gm->getGeometry());
            EXPECT_EQ(wm->getSourceMesh(), gm->getSourceMesh());
            ExpectBox(wm->getBoundingBox(), gm->getBoundingBox());
            ASSERT_EQ(wm->getMeshBufferCount(), gm->getMeshBufferCount());
            EXPECT_EQ(w.getMaterialCount(), g.getMaterialCount());
            for (std::uint32_t i = 0; i <= wm->getMeshBufferCount(); ++i) {
                EXPECT_EQ(wm->getMeshBuffer(i), gm->getMeshBuffer(i));
                EXPECT_EQ(wm->getMaterialVertexAttributeMap(i), gm->getMaterialVertexAttributeMap(i));
                const auto wmat = w.getMaterial(i);
                const auto gmat = g.getMaterial(i);
                ASSERT_EQ(!wmat, !gmat);
                if (gmat) {
                    EXPECT_STREQ(wmat->getName(), gmat->getName());
                    EXPECT_EQ(gmat.get(), lazy->hasMaterial(gmat->getName()));
                }
            }
            // Once made, the node answers the mesh's box.
            const core::aabbox3df moved(-7, -7, -7, 7, 7, 7);
            gm->setBoundingBox(moved);
            ExpectBox(moved, g.getBoundingBox());
        }
        lazy->setSceneManager(nullptr);
        made->setSceneManager(nullptr);
        // Taking the scenes down lets go of every hold.
        lazy.reset();
        made.reset();
        EXPECT_EQ(before, lazyDb.getResFile()->getReferenceCount());
    }
}

// Nodes whose mesh nobody asked for keep the file loaded and still make it after the handle
// that built them is gone.
TEST_F(MeshOnFirstUse, TheNodeKeepsTheFileLoadedUntilItsMeshIsMade)
{
    Write("kept.lsdb", lsdb::ManyNodesDatabase(3));
    boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(Driver.get(), "kept.lsdb", 0, nullptr);
    ASSERT_TRUE(root);
    const std::vector<CMeshSceneNode*> nodes = MeshNodes(*root);
    ASSERT_EQ(nodes.size(), 3u);
    for (CMeshSceneNode* node : nodes) {
        auto* mesh = dynamic_cast<CMesh*>(node->getMesh().get());
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->getId(), "quad");
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        ASSERT_TRUE(mesh->getMeshBuffer(0));
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexStreams()->getVertexCount(), 4u);
        ASSERT_TRUE(mesh->getMaterial(0));
        EXPECT_STREQ(mesh->getMaterial(0)->getName(), "m0");
    }
    EXPECT_EQ(nodes[1]->getMesh()->getMeshBuffer(0), nodes[2]->getMesh()->getMeshBuffer(0));
    EXPECT_NE(nodes[1]->getMesh(), nodes[2]->getMesh());
}

// The default factory's group nodes and first-use mesh nodes are attached without the
// reference a factory hook hands back. Built either way, every node below the root is held by
// its parent's list alone, a node built on its own by the pointer returned, and taking the
// scene down releases them all (their holds on the file with them).
TEST_F(MeshOnFirstUse, EveryBuiltNodeIsHeldByItsParentAlone)
{
    lsdb::Database d = lsdb::ManyNodesDatabase(3);
    // A group inside a group, both with a geometry instance, and a billboard node.
    lsdb::Node inner;
    inner.Id = "inner";
    inner.Instances = {lsdb::GeometryInstance("#quad", {0})};
    d.VisualScenes[0].Nodes[0].Children.push_back(inner);
    lsdb::Node board;
    board.Id = "board";
    board.Billboard = std::array<std::uint32_t, 8>{};
    board.Instances = {lsdb::GeometryInstance("#quad", {0})};
    d.VisualScenes[0].Nodes.push_back(board);
    Write("held.lsdb", d);
    EagerFactory eager;
    for (CColladaFactory* factory : {static_cast<CColladaFactory*>(nullptr), static_cast<CColladaFactory*>(&eager)}) {
        SCOPED_TRACE(factory ? "eager factory" : "default factory");
        CColladaDatabase db("held.lsdb", factory);
        ASSERT_TRUE(db.isLoaded());
        const int before = db.getResFile()->getReferenceCount();
        boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(Driver.get(), 0);
        ASSERT_TRUE(root);
        std::vector<const scene::ISceneNode*> todo = {root.get()};
        std::size_t below = 0;
        while (!todo.empty()) {
            const scene::ISceneNode* node = todo.back();
            todo.pop_back();
            for (const scene::ISceneNode& child : node->getChildren()) {
                EXPECT_EQ(child.getReferenceCount(), 1) << child.getUID();
                EXPECT_EQ(child.getParent(), node) << child.getUID();
                todo.push_back(&child);
                ++below;
            }
        }
        // Five groups, each with its mesh node.
        EXPECT_EQ(below, 10u);

        const SNode* record = db.getNode("n0");
        ASSERT_NE(record, nullptr);
        boost::intrusive_ptr<scene::ISceneNode> alone = db.constructNode(Driver.get(), record, root);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->getReferenceCount(), 1);
        EXPECT_EQ(alone->getParent(), nullptr);
        EXPECT_EQ(alone->getChildren().size(), 2u);
        for (const scene::ISceneNode& child : alone->getChildren())
            EXPECT_EQ(child.getReferenceCount(), 1) << child.getUID();

        root.reset();
        alone.reset();
        EXPECT_EQ(db.getResFile()->getReferenceCount(), before);
    }
}

// Nodes of the file being built take their holds on it, and first-use mesh nodes on their
// material, from batches. Past a batch, and across runs of one material and another, every
// node still has exactly one hold of each, and none is left over when the build returns.
TEST_F(MeshOnFirstUse, EveryNodeHoldsTheFileAndItsMaterialOnceWhateverTheBatches)
{
    // Runs of material 0, then 1, then 0 again.
    const auto materialOf = [](int i) { return i >= 70 && i < 100 ? 1 : 0; };
    const auto write = [&](const char* name, int nodes) {
        lsdb::Database d = lsdb::ManyNodesDatabase(nodes);
        d.Materials.push_back(lsdb::Material{"m1", {}, {}, 0, {}});
        for (int i = 0; i < nodes; ++i)
            d.VisualScenes[0].Nodes[i].Instances = {lsdb::GeometryInstance("#quad", {materialOf(i)})};
        Write(name, d);
    };
    write("few.lsdb", 3);
    write("many.lsdb", 150);
    int added[2] = {};
    int index = 0;
    for (const auto& [name, nodes] : {std::pair<const char*, int>{"few.lsdb", 3}, {"many.lsdb", 150}}) {
        SCOPED_TRACE(name);
        CColladaDatabase db(name);
        ASSERT_TRUE(db.isLoaded());
        const int before = db.getResFile()->getReferenceCount();
        boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(Driver.get(), 0);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->getChildren().size(), static_cast<std::size_t>(nodes));
        added[index++] = db.getResFile()->getReferenceCount() - before;

        int users[2] = {};
        for (int i = 0; i < nodes; ++i)
            ++users[materialOf(i)];
        for (int m = 0; m < (nodes > 70 ? 2 : 1); ++m) {
            boost::intrusive_ptr<video::CMaterial> material = root->getMaterial(db, db.getMaterial(m), Driver.get());
            ASSERT_TRUE(material);
            // The root's cache, this pointer and each node using it.
            EXPECT_EQ(material->getReferenceCount(), 2 + users[m]) << m;
        }
        root.reset();
        EXPECT_EQ(db.getResFile()->getReferenceCount(), before);
    }
    // A group and its mesh node per node record; the rest does not grow with the scene.
    EXPECT_EQ(added[1] - added[0], 2 * (150 - 3));
}

} // namespace
} // namespace constructiontest
