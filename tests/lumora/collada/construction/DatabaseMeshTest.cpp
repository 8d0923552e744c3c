// Database meshes and their scene nodes: buffer sharing, the on-demand life cycle with its
// copy-out, clones, the registration table and the preparation protocol when drawing.
#include "ConstructionTestSupport.h"

#include "support/CaseName.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace constructiontest {
namespace {

// Group g is a quad centred at x = 3 * g that reaches one unit to each side. Several expected
// numbers below rest on this: group 1 runs from x = 2 to x = 4.
lsdb::Database Quads(int groups, bool onDemand)
{
    lsdb::Database d;
    d.Geometries = {lsdb::Geometry{"quads", 0, lsdb::QuadsMesh(groups)}};
    d.GeometriesOnDemand = onDemand;
    return d;
}

// Counts the preparation calls and answers a chosen code; marks buffers prepared on request.
class PreparingMesh : public CMesh {
public:
    using CMesh::CMesh;
    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver*,
                                                                std::uint32_t buffer) override
    {
        // Calls are logged in order with their step, so a test can tell registration from drawing.
        Prepared.push_back({step, buffer});
        return Answer;
    }
    void releaseProcessBuffer(video::IVideoDriver*, std::uint32_t buffer) override { Released.push_back(buffer); }
    video::E_DRIVER_ALLOCATION_RESULT Answer = video::EDAR_UNAVAILABLE;
    std::vector<std::pair<E_PREPARE_BUFFER_STEP, std::uint32_t>> Prepared;
    std::vector<std::uint32_t> Released;
};

class DatabaseMesh : public ConstructionTest {
protected:
    // Writes the file and opens it by name. The file must stay in place for on-demand geometry,
    // because its block is read only when a mesh is made.
    CColladaDatabase Open(const lsdb::Database& d)
    {
        Write("scene.lsdb", d);
        return CColladaDatabase("scene.lsdb");
    }
    // Makes a mesh of geometry 0 directly, not through db.constructGeometry(), so that the test
    // chooses whether mesh buffers are shared.
    boost::intrusive_ptr<CMesh> Make(const CColladaDatabase& db, bool sharing)
    {
        return new CMesh(db, Driver.get(), *db.getGeometry(0), SBufferConfig(), SBufferConfig(), sharing);
    }
};

TEST_F(DatabaseMesh, MeshesOfOneGeometryShareMeshBuffersOnlyWithSharingOn)
{
    CColladaDatabase db = Open(Quads(2, false));
    ASSERT_TRUE(db.isLoaded());
    for (bool sharing : {true, false}) {
        SCOPED_TRACE(sharing);
        boost::intrusive_ptr<CMesh> a = Make(db, sharing);
        boost::intrusive_ptr<CMesh> b = Make(db, sharing);
        ASSERT_EQ(a->getMeshBufferCount(), 2u);
        ASSERT_EQ(b->getMeshBufferCount(), 2u);
        EXPECT_STREQ(a->getId(), "quads");
        for (std::uint32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(a->getMeshBuffer(i));
            // Compares the objects themselves: the same mesh buffer with sharing on, two different
            // ones with it off.
            EXPECT_EQ(a->getMeshBuffer(i) == b->getMeshBuffer(i), sharing);
            // The index and vertex data stay one copy however the mesh buffers are shared.
            EXPECT_EQ(a->getMeshBuffer(i)->getPrimitiveStream().IndexBuffer,
                      b->getMeshBuffer(i)->getPrimitiveStream().IndexBuffer);
            EXPECT_EQ(a->getMeshBuffer(i)->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer,
                      b->getMeshBuffer(i)->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer);
        }
        // The two quads are centred at x = 0 and x = 3, so the box runs from -1 to 3 + 1 = 4.
        EXPECT_EQ(a->getBoundingBox(), core::aabbox3df(-1, -1, 0, 4, 1, 0));
        EXPECT_EQ(a->getType(), ECMT_STATIC);
        // This geometry is not on demand, so the mesh refers to the database's own record.
        EXPECT_EQ(a->getSourceMesh(), db.getMesh(db.getGeometry(0)));
    }
}

TEST_F(DatabaseMesh, IndicesPastTheEntriesAnswerNothingAndChangeNothing)
{
    CColladaDatabase db = Open(Quads(2, false));
    boost::intrusive_ptr<CMesh> mesh = Make(db, true);
    boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(Renderer("solid", false));
    // Index 2 is the first one past the two entries, so the call must be ignored.
    mesh->setMaterial(2, material, nullptr);
    // Entries 0 and 1 are read as well, to show that the ignored call did not land in a valid
    // slot.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(mesh->getMaterial(i)) << i;
        EXPECT_FALSE(mesh->getMaterialVertexAttributeMap(i)) << i;
    }
    EXPECT_FALSE(mesh->getMeshBuffer(2));
    // The same call with a valid index works, so the check above did not pass merely because
    // materials are never stored.
    mesh->setMaterial(1, material, nullptr);
    EXPECT_EQ(mesh->getMaterial(1), material);
}

TEST_F(DatabaseMesh, OnDemandBlockIsReadOnceAndFreedWithTheLastMesh)
{
    CColladaDatabase db = Open(Quads(2, true));
    ASSERT_TRUE(db.isLoaded());
    // For on-demand geometry the Mesh field leads to a pointer record. The file image uses that
    // record as the key for the loaded data and its use count.
    const auto* pointer = db.get(db.getGeometry(0)->Mesh.as<res::SOnDemandPointer>());
    ASSERT_NE(pointer, nullptr);
    const res::File& image = db.getResFile()->getImage();
    boost::intrusive_ptr<CMesh> first = Make(db, true);
    // The block is in memory because making the first mesh loaded it.
    const void* data = image.loadedData(*pointer);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(first->getSourceMesh(), data);
    boost::intrusive_ptr<CMesh> second = Make(db, true);
    EXPECT_EQ(image.loadedData(*pointer), data) << "read once";
    // Each living mesh counts as one user, and the block goes when the count reaches 0.
    EXPECT_EQ(image.useCount(*pointer), 2u);
    boost::intrusive_ptr<scene::CMeshBuffer> kept = second->getMeshBuffer(1);
    first.reset();
    EXPECT_EQ(image.useCount(*pointer), 1u);
    ASSERT_NE(image.loadedData(*pointer), nullptr);
    // The survivor still reads its vertices.
    const video::SVertexStream* positions = kept->getVertexStreams()->getStream(video::EVA_POSITION);
    video::SVertexStream::SMapBuffer<const float> map(*positions, video::EBRMA_READ);
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(map[0], 2.0f) << "group 1 starts at x = 3 - 1";
    // Ends the mapping by hand, since the map object lives until the end of the test while the
    // buffer behind it is released next.
    map.unmap();
    // The extra reference goes before the last mesh does, so nothing outside still uses the data
    // when the block is freed.
    kept.reset();
    second.reset();
    EXPECT_EQ(image.useCount(*pointer), 0u);
    EXPECT_EQ(image.loadedData(*pointer), nullptr);
    // A later mesh reads the block again and builds its buffers anew.
    boost::intrusive_ptr<CMesh> third = Make(db, true);
    ASSERT_TRUE(third->getMeshBuffer(0));
    EXPECT_NE(image.loadedData(*pointer), nullptr);
}

TEST_F(DatabaseMesh, UnsharedMeshOfAGoneOnDemandOwnerKeepsItsDataCopied)
{
    CColladaDatabase db = Open(Quads(2, true));
    // Without sharing the meshes have their own mesh buffers but still use the same index and
    // vertex buffers, which is what makes the owner's end matter to the other mesh.
    boost::intrusive_ptr<CMesh> owner = Make(db, false);
    boost::intrusive_ptr<CMesh> other = Make(db, false);
    const boost::intrusive_ptr<scene::CMeshBuffer> buffer = other->getMeshBuffer(1);
    const boost::intrusive_ptr<video::IBuffer> indices = buffer->getPrimitiveStream().IndexBuffer;
    const boost::intrusive_ptr<video::IBuffer> vertices =
        buffer->getVertexStreams()->getStream(video::EVA_POSITION)->Buffer;
    // Until the owner goes, the buffer only points into the loaded block and has no memory of its
    // own.
    ASSERT_FALSE(indices->ownsData());
    owner.reset();
    const auto lines = Log->at(ELL_INFORMATION);
    // Two index buffers, one for each group, and one vertex source for both make two lines and
    // one. The texts are compared whole, so they must match what is logged letter for letter.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Dynamic Index Data is used somewhere else, clone the data"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Dyanmic Source Data is used somewhere else, clone the data"), 1);
    // The buffer objects are the same ones as before; only their data has moved into memory they
    // own.
    EXPECT_TRUE(indices->ownsData());
    EXPECT_TRUE(vertices->ownsData());
    video::SVertexStream::SMapBuffer<const float> map(*buffer->getVertexStreams()->getStream(video::EVA_POSITION),
                                                     video::EBRMA_READ);
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(map[2], 4.0f) << "the third vertex of group 1 at x = 3 + 1";
}

TEST_F(DatabaseMesh, MissingOnDemandFileGivesNoMeshAndAnError)
{
    CColladaDatabase db = Open(Quads(2, true));
    ASSERT_TRUE(db.isLoaded());
    // The database is already loaded, so only the later read of the on-demand block can fail.
    ASSERT_EQ(std::remove((Data.Path() + "/scene.lsdb").c_str()), 0);
    EXPECT_FALSE(db.constructGeometry(Driver.get(), "quads"));
    EXPECT_TRUE(Log->has(ELL_ERROR, "its on-demand data cannot be read"));
    // A constructor cannot answer null, so a mesh made directly comes out empty, with no buffers
    // and no source, where constructGeometry gives none at all.
    boost::intrusive_ptr<CMesh> mesh = Make(db, true);
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh->getSourceMesh(), nullptr);
}

TEST_F(DatabaseMesh, CloneSharesEntriesAndOutlivesItsSource)
{
    // Both modes are run because the vertex data lives in the database in one and in a loaded
    // block in the other.
    for (bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand);
        CColladaDatabase db = Open(Quads(2, onDemand));
        boost::intrusive_ptr<CMesh> source = Make(db, true);
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(Renderer("solid", false));
        source->setMaterial(0, material, nullptr);
        boost::intrusive_ptr<scene::IMesh> copy = source->clone();
        auto* clone = static_cast<CMesh*>(copy.get());
        EXPECT_EQ(clone->getMeshBufferCount(), 2u);
        EXPECT_EQ(clone->getMaterial(0), material);
        EXPECT_EQ(clone->getMeshBuffer(1), source->getMeshBuffer(1));
        EXPECT_EQ(clone->getBoundingBox(), source->getBoundingBox());
        // The clone answers an empty string as its id, not the source's id and not null.
        EXPECT_STREQ(clone->getId(), "");
        // From here on the clone is the only mesh left, and its vertices must still be readable.
        source.reset();
        ASSERT_TRUE(clone->getMeshBuffer(1));
        video::SVertexStream::SMapBuffer<const float> map(
            *clone->getMeshBuffer(1)->getVertexStreams()->getStream(video::EVA_POSITION), video::EBRMA_READ);
        ASSERT_NE(map.get(), nullptr);
        EXPECT_EQ(map[0], 2.0f);
    }
}

TEST_F(DatabaseMesh, MoreThanThirtyTwoBuffersTakePartInThePreparation)
{
    CColladaDatabase db = Open(Quads(40, false));
    boost::intrusive_ptr<PreparingMesh> mesh(
        new PreparingMesh(db, Driver.get(), *db.getGeometry(0), SBufferConfig(), SBufferConfig(), true));
    ASSERT_EQ(mesh->getMeshBufferCount(), 40u);
    // 35 is chosen because a 32-bit flag word would wrap it to 35 - 32 = 3, the buffer checked two
    // lines below.
    mesh->setBufferPrepared(35, true);
    EXPECT_TRUE(mesh->isBufferPrepared(35));
    EXPECT_FALSE(mesh->isBufferPrepared(3)) << "bit 35 does not wrap onto bit 3";
    EXPECT_FALSE(mesh->isBufferPrepared(39));
    boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(Renderer("solid", false));
    for (std::uint32_t i = 0; i < 40; ++i)
        mesh->setMaterial(i, material, nullptr);
    boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh));
    // The node registers its buffers with this manager, so it must be set before
    // onRegisterSceneNode.
    node->setSceneManager(Manager.get());
    EXPECT_TRUE(node->onRegisterSceneNode(nullptr));
    EXPECT_EQ(Manager->Entries.size(), 40u);
    // Registration has already logged its own preparation calls; clearing them leaves only those
    // made by render().
    mesh->Prepared.clear();
    // Render data is the buffer index plus one, so 36 draws buffer 35, the one marked prepared.
    node->render(reinterpret_cast<void*>(std::uintptr_t{36}));
    EXPECT_TRUE(mesh->Prepared.empty()) << "a prepared buffer is drawn as it is";
    // Buffer 39 is the last one and not marked, so drawing it asks for preparation once.
    node->render(reinterpret_cast<void*>(std::uintptr_t{40}));
    ASSERT_EQ(mesh->Prepared.size(), 1u);
    EXPECT_EQ(mesh->Prepared[0], std::make_pair(EPBS_RENDERING, 39u));
}

TEST_F(DatabaseMesh, RegistrationFilesEachBufferInThePassOfItsMaterial)
{
    CColladaDatabase db = Open(Quads(3, false));
    boost::intrusive_ptr<PreparingMesh> mesh(
        new PreparingMesh(db, Driver.get(), *db.getGeometry(0), SBufferConfig(), SBufferConfig(), true));
    boost::intrusive_ptr<video::CMaterial> solid = video::CMaterial::allocate(Renderer("solid", false));
    boost::intrusive_ptr<video::CMaterial> blended = video::CMaterial::allocate(Renderer("blended", true));
    mesh->setMaterial(0, solid, nullptr);
    mesh->setMaterial(1, blended, nullptr);
    mesh->setMaterial(2, solid, nullptr);
    boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh));
    node->setSceneManager(Manager.get());
    using E = RecordingSceneManager::SEntry;
    // Answer is what the mesh replies to each preparation call, and Want is the complete list of
    // registrations in order.
    struct Case {
        const char* Name;
        bool Caster;
        video::E_DRIVER_ALLOCATION_RESULT Answer;
        std::vector<E> Want;
    };
    scene::ISceneNode* n = node.get();
    // A shadow caster adds a second entry right after the normal one for the same buffer.
    // EDAR_UNAVAILABLE and EDAR_SUCCESS both let a buffer register, while EDAR_NO_DATA keeps it
    // out.
    const std::vector<Case> cases = {
        {"plain", false, video::EDAR_UNAVAILABLE,
         {{n, solid.get(), 1, scene::ESNRP_SOLID},
          {n, blended.get(), 2, scene::ESNRP_TRANSPARENT},
          {n, solid.get(), 3, scene::ESNRP_SOLID}}},
        {"process buffers", false, video::EDAR_SUCCESS,
         {{n, solid.get(), 1, scene::ESNRP_SOLID},
          {n, blended.get(), 2, scene::ESNRP_TRANSPARENT},
          {n, solid.get(), 3, scene::ESNRP_SOLID}}},
        {"shadow caster", true, video::EDAR_UNAVAILABLE,
         {{n, solid.get(), 1, scene::ESNRP_SOLID},
          {n, solid.get(), 1, scene::ESNRP_SHADOW_RECEIVERS},
          {n, blended.get(), 2, scene::ESNRP_TRANSPARENT},
          {n, blended.get(), 2, scene::ESNRP_SHADOW_RECEIVERS},
          {n, solid.get(), 3, scene::ESNRP_SOLID},
          {n, solid.get(), 3, scene::ESNRP_SHADOW_RECEIVERS}}},
        {"no buffer ready", false, video::EDAR_NO_DATA, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases use one manager, mesh and node, so logs, answer and caster flag are set anew
        // each time.
        Manager->Entries.clear();
        mesh->Prepared.clear();
        mesh->Answer = c.Answer;
        node->setAsShadowCaster(c.Caster);
        EXPECT_TRUE(node->onRegisterSceneNode(nullptr));
        EXPECT_EQ(Manager->Entries, c.Want);
        // Each buffer is asked about once even when none is ready and nothing gets registered.
        ASSERT_EQ(mesh->Prepared.size(), 3u);
        EXPECT_EQ(mesh->Prepared[2], std::make_pair(EPBS_REGISTRATION, 2u));
    }
}

TEST_F(DatabaseMesh, DrawingPreparesTheBufferAndGivesBackItsProcessBuffer)
{
    CColladaDatabase db = Open(Quads(3, false));
    boost::intrusive_ptr<PreparingMesh> mesh(
        new PreparingMesh(db, Driver.get(), *db.getGeometry(0), SBufferConfig(), SBufferConfig(), true));
    boost::intrusive_ptr<video::CMaterial> solid = video::CMaterial::allocate(Renderer("solid", false));
    for (std::uint32_t i = 0; i < 3; ++i)
        mesh->setMaterial(i, solid, nullptr);
    boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh));
    node->setSceneManager(Manager.get());
    // The process buffer is given back after EDAR_SUCCESS and EDAR_SOURCE. After EDAR_UNAVAILABLE
    // there is none to give back, so Released must stay empty.
    for (auto [answer, released] : {std::pair{video::EDAR_UNAVAILABLE, false}, {video::EDAR_SUCCESS, true},
                                    {video::EDAR_SOURCE, true}}) {
        SCOPED_TRACE(static_cast<int>(answer));
        mesh->Answer = answer;
        mesh->Prepared.clear();
        mesh->Released.clear();
        node->render(reinterpret_cast<void*>(std::uintptr_t{2}));
        ASSERT_EQ(mesh->Prepared.size(), 1u);
        EXPECT_EQ(mesh->Prepared[0], std::make_pair(EPBS_RENDERING, 1u)) << "render data 2 is buffer 1";
        // Exactly one release is expected, for the buffer that was drawn.
        EXPECT_EQ(mesh->Released, released ? std::vector<std::uint32_t>{1u} : std::vector<std::uint32_t>{});
    }
}

TEST_F(DatabaseMesh, MeshNodeAnswersForItsMesh)
{
    CColladaDatabase db = Open(Quads(2, false));
    boost::intrusive_ptr<IMesh> mesh = Make(db, true);
    boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh));
    EXPECT_STREQ(node->getUID(), "quads") << "without a node record: the mesh's id";
    EXPECT_EQ(node->getType(), static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daem")));
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_FRUSTUM_BOX);
    node->setAutomaticCulling(nullptr, scene::EAC_BOX);
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_BOX);
    // Setting null is ignored, and the node keeps the mesh it was made with.
    node->setMesh(nullptr);
    EXPECT_EQ(node->getMesh(), mesh);
    // Mesh nodes give no copy, so callers must expect an empty result.
    EXPECT_FALSE(node->clone());
    EXPECT_EQ(node->getMaterialCount(), 2u);
    // Render data 1 means buffer 0, whose single quad has 4 vertices.
    EXPECT_EQ(node->getRenderVertexCount(reinterpret_cast<void*>(std::uintptr_t{1})), 4);
}

TEST_F(DatabaseMesh, ExactBoxCoversTheVerticesOfEveryBufferAndTheChildren)
{
    CColladaDatabase db = Open(Quads(2, false));
    boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(Make(db, true)));
    boost::intrusive_ptr<CMeshSceneNode> child(new CMeshSceneNode(Make(db, true)));
    // The child's quads reach from y = 9 to y = 11, which sets the upper edge of the joint box;
    // its z comes from the parent's position.
    child->setPosition(core::vector3df(0, 10, 0));
    node->addChild(child);
    node->setPosition(core::vector3df(0, 0, 5));
    // The box is in world space, so the absolute positions of node and child must be current
    // before it is asked for.
    node->updateAbsolutePosition(true);
    node->setFlag(CMeshSceneNode::EF_EXACT_BOX, true);
    // Marking the box stale makes the next query work it out again with the exact flag on; the
    // query then clears the mark.
    node->setFlag(scene::ISceneNode::EF_BOX_STALE, true);
    const core::aabbox3df box = node->getTransformedBoundingBox();
    EXPECT_EQ(box.MinEdge, core::vector3df(-1, -1, 5));
    EXPECT_EQ(box.MaxEdge, core::vector3df(4, 11, 5));
    EXPECT_FALSE(node->hasFlag(scene::ISceneNode::EF_BOX_STALE));
}

} // namespace
} // namespace constructiontest
