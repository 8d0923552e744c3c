// Scene construction: a database with every instance kind becomes the expected tree through
// the factory's hooks, called in order; materials are shared through the root; the root's
// directory; and the factory's cases on the null driver.
#include "ConstructionTestSupport.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/special/CLightSceneNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace constructiontest {
namespace {

// A group turned about z, scaled and moved, with one geometry instance.
lsdb::Node TurnedGroup(const std::string& id, float x, float turn, float scale)
{
    lsdb::Node n;
    n.Id = id;
    n.Position[0] = x;
    // y follows x at minus one half, so one argument moves the group in two axes: x = 3 gives (3,
    // -1.5), and the inner groups' x = -1.5 gives y = 0.75.
    n.Position[1] = -0.5f * x;
    // Sine and cosine of one angle in z and w keep the quaternion at unit length. A quaternion
    // holds half the angle it turns by, so turn = 0.3 turns the group by 0.6 radians, and turn = 0
    // gives exactly z = 0 and w = 1, which is no turn.
    n.Rotation[2] = std::sin(turn);
    n.Rotation[3] = std::cos(turn);
    n.Scale[0] = scale;
    // x and z are scaled inversely while y is left alone: scale 2 gives 2 in x and 0.5 in z, and
    // scale 1 leaves the group unscaled. Zero must not be passed, as z divides by it.
    n.Scale[2] = 1.0f / scale;
    // The instance names its geometry by id, so the database that takes this record must hold a
    // geometry called "quad". The instance becomes one mesh node below the group, and the node
    // counts expected of the tree comparisons include it.
    n.Instances = {lsdb::GeometryInstance("#quad", {0})};
    return n;
}

// A mesh that holds nothing: stands for the controller meshes whose classes live elsewhere.
class StubMesh : public IMesh {
public:
    // The caller picks the type that getType answers later. The factory below passes ECMT_MORPHING
    // or ECMT_MODULAR_SKINNED, and the hook order test expects the first to go on to
    // createMeshNode and the second to createModularSkinNode.
    StubMesh(const CColladaDatabase& db, const char* id, E_MESH_TYPE type) : IMesh(db, id), Type(type) {}
    boost::intrusive_ptr<scene::IMesh> clone() const override { return nullptr; }
    // Zero buffers is what makes the null answers of the getters below consistent: a caller that
    // loops up to this count does not ask for a buffer or a material.
    std::uint32_t getMeshBufferCount() const override { return 0; }
    boost::intrusive_ptr<scene::CMeshBuffer> getMeshBuffer(std::uint32_t) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t) const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(std::uint32_t) const override
    {
        return nullptr;
    }
    void setMaterial(std::uint32_t, const boost::intrusive_ptr<video::CMaterial>&,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>&) override
    {
    }
    const core::aabbox3d<float>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<float>& box) override { Box = box; }
    E_MESH_TYPE getType() const override { return Type; }
    const SMesh* getSourceMesh() const override { return nullptr; }
    // One entry is kept for each call, so a test can check both how often init ran and with which
    // flag: {true} means exactly one call, with sharing on.
    void init(video::IVideoDriver*, bool share) override { Inits.push_back(share); }
    // Keeps a plain pointer and no reference, so the stub does not keep the root alive. A second
    // attach overwrites the first, which a later test uses when it gives one skin to two roots.
    void attach(CRootSceneNode* root) override { AttachedTo = root; }

    E_MESH_TYPE Type;
    core::aabbox3d<float> Box;
    std::vector<bool> Inits;
    CRootSceneNode* AttachedTo = nullptr;
};

// Logs every construction hook it is asked, with the record's id, and makes stand-ins for
// the node kinds the default factory leaves to others.
class RecordingFactory : public CColladaFactory {
public:
    // Hook names in call order, with the record's id after a colon where the hook logs one.
    // Nothing clears the list, so a second build with the same factory appends to it.
    std::vector<std::string> Calls;

    boost::intrusive_ptr<CRootSceneNode> createScene(const CColladaDatabase& db) override
    {
        // The call is logged before the default factory runs. Hooks reached from inside the
        // default work therefore stand after their caller in the list, as "createNode:kind1"
        // stands after "createScene".
        Calls.push_back("createScene");
        return CColladaFactory::createScene(db);
    }
    boost::intrusive_ptr<scene::ISceneNode> createNode(const CColladaDatabase& db, const SNode* node) override
    {
        Calls.push_back(std::string("createNode:") + db.text(node->Id));
        return CColladaFactory::createNode(db, node);
    }
    boost::intrusive_ptr<scene::ISceneNode> createBillboard(const CColladaDatabase& db, const SNode* node) override
    {
        Calls.push_back(std::string("createBillboard:") + db.text(node->Id));
        return new CSceneNode(db, node);
    }
    boost::intrusive_ptr<IMesh> createGeometry(const CColladaDatabase& db, video::IVideoDriver* driver,
                                               const SGeometry* geometry) override
    {
        Calls.push_back(std::string("createGeometry:") + db.text(geometry->Id));
        return CColladaFactory::createGeometry(db, driver, geometry);
    }
    boost::intrusive_ptr<IMesh> createMorph(const CColladaDatabase& db, video::IVideoDriver*,
                                            const SController* controller, CRootSceneNode*) override
    {
        Calls.push_back(std::string("createMorph:") + db.text(controller->Id));
        // The raw pointer converts to the returned intrusive_ptr, which takes the first reference.
        // Tests may cast what the root answers for this id back to StubMesh, because this hook is
        // what made it.
        return new StubMesh(db, db.text(controller->Id), ECMT_MORPHING);
    }
    boost::intrusive_ptr<IMesh> createModularSkin(const CColladaDatabase& db, const SInstanceModularSkin*,
                                                  CRootSceneNode*) override
    {
        Calls.push_back("createModularSkin");
        return new StubMesh(db, "modular", ECMT_MODULAR_SKINNED);
    }
    boost::intrusive_ptr<scene::ISceneNode> createMeshNode(const CColladaDatabase& db,
                                                           const boost::intrusive_ptr<IMesh>& mesh,
                                                           const SUserProperty* data) override
    {
        Calls.push_back("createMeshNode");
        // Mesh nodes come from the default factory, so they are real CMeshSceneNode objects. The
        // tests rely on that when they cast a mesh node with static_cast.
        return CColladaFactory::createMeshNode(db, mesh, data);
    }
    boost::intrusive_ptr<scene::ISceneNode> createSkinNode(const CColladaDatabase&, const boost::intrusive_ptr<IMesh>&,
                                                           const SUserProperty*) override
    {
        // The expected hook list has no such entry. A morph controller sent here instead of to
        // createMeshNode would show at once as a different log.
        Calls.push_back("createSkinNode");
        return new scene::CEmptySceneNode();
    }
    boost::intrusive_ptr<scene::ISceneNode> createModularSkinNode(const CColladaDatabase&,
                                                                  const boost::intrusive_ptr<IMesh>&,
                                                                  const SUserProperty*) override
    {
        Calls.push_back("createModularSkinNode");
        return new scene::CEmptySceneNode();
    }
    boost::intrusive_ptr<scene::CLightSceneNode> createLight(const CColladaDatabase& db, const SLight* light) override
    {
        Calls.push_back(std::string("createLight:") + db.text(light->Id));
        return new scene::CLightSceneNode();
    }
    boost::intrusive_ptr<scene::ICameraSceneNode> createCameraNode(const CColladaDatabase& db,
                                                                  const SCamera* camera) override
    {
        Calls.push_back(std::string("createCameraNode:") + db.text(camera->Id));
        return new scene::CCameraSceneNode(0, core::vector3df(), core::vector3df(0, 0, -1));
    }
    boost::intrusive_ptr<scene::ISceneNode> createCoronas(const CColladaDatabase& db, video::IVideoDriver*,
                                                          const SCoronas* coronas, CRootSceneNode*) override
    {
        Calls.push_back(std::string("createCoronas:") + db.text(coronas->Id));
        return new scene::CEmptySceneNode();
    }
    boost::intrusive_ptr<scene::ISceneNode> createParticleSystem(const CColladaDatabase& db, video::IVideoDriver*,
                                                                 const SEmitter* emitter,
                                                                 const res::vector<res::String>*,
                                                                 CRootSceneNode*) override
    {
        Calls.push_back(std::string("createParticleSystem:") + db.text(emitter->Id));
        return new scene::CEmptySceneNode();
    }
    boost::intrusive_ptr<scene::ISceneNode> createLumoraNewParticleSystem(const CColladaDatabase& db,
                                                                          video::IVideoDriver*,
                                                                          const SNimbusEmitter* emitter,
                                                                          const res::vector<res::String>*,
                                                                          CRootSceneNode*) override
    {
        Calls.push_back(std::string("createLumoraNewParticleSystem:") + db.text(emitter->Id));
        return new scene::CEmptySceneNode();
    }
    boost::intrusive_ptr<scene::ISceneNode> createParticleSystemWindForce(const CColladaDatabase& db,
                                                                          const SForce* force) override
    {
        Calls.push_back(std::string("createParticleSystemWindForce:") + db.text(force->Id));
        return new scene::CEmptySceneNode();
    }
};

// Shared ground for the tests below. The test framework makes a new fixture object for each test,
// so Factory starts with an empty log every time. Driver, Manager, Log and Write are not declared
// here and come from the base class.
class SceneConstruction : public ConstructionTest {
protected:
    // Writes the database and builds its scene with the recording factory. The file name is always
    // "scene.lsdb", so a test can open the same file again after the build. The result may be
    // null, so callers assert it before use.
    boost::intrusive_ptr<CRootSceneNode> Build(const lsdb::Database& d)
    {
        Write("scene.lsdb", d);
        return CColladaDatabase::constructScene(Driver.get(), "scene.lsdb", 0, &Factory);
    }
    // Copies the child list into a vector, so a test can index the children and goes on unharmed
    // if the list itself changes. The pointers add no reference: they hold only while the parent
    // keeps the children, and the reference count checks further down depend on that.
    static std::vector<scene::ISceneNode*> Children(const scene::ISceneNode& node)
    {
        std::vector<scene::ISceneNode*> out;
        for (const scene::ISceneNode& child : node.getChildren())
            out.push_back(const_cast<scene::ISceneNode*>(&child));
        return out;
    }
    // Looks at direct children only and compares ids exactly, case included. The first match wins,
    // and null is the answer when there is none.
    static scene::ISceneNode* Child(const scene::ISceneNode& node, const char* uid)
    {
        for (scene::ISceneNode* child : Children(node))
            if (std::strcmp(child->getUID(), uid) == 0)
                return child;
        return nullptr;
    }
    // The same shape, node by node in the same order, with the same world and rest matrices,
    // boxes and marks, bit for bit. Answers how many nodes it compared.
    static int CompareTrees(const scene::ISceneNode& got, const scene::ISceneNode& want)
    {
        // An explicit stack replaces recursion. The pair pushed last is compared first, so the
        // walk goes depth first from the last child. That order does not affect the result, since
        // each pair is judged on its own; the pairing by child index does.
        std::vector<std::pair<const scene::ISceneNode*, const scene::ISceneNode*>> pending = {{&got, &want}};
        int compared = 0;
        while (!pending.empty()) {
            const auto [g, w] = pending.back();
            pending.pop_back();
            SCOPED_TRACE(w->getUID());
            ++compared;
            EXPECT_EQ(typeid(*w), typeid(*g));
            // Nodes of different classes are not compared any further. The early return also gives
            // a smaller count, so the lower bound the callers put on the count can fail as well.
            if (typeid(*w) != typeid(*g))
                return compared;
            // Bytes are compared, not values. With == a NaN would differ from itself and -0 would
            // equal +0; here equal NaN bits pass and a changed sign of zero fails. The tests with
            // infinite, NaN and negative zero input need both.
            EXPECT_EQ(0, std::memcmp(w->getAbsoluteTransformation().pointer(), g->getAbsoluteTransformation().pointer(),
                                     16 * sizeof(float)));
            // The identity mark is kept beside the sixteen floats, so the comparison of bytes
            // above does not see it. Two matrices with equal numbers can still differ in this
            // mark.
            EXPECT_EQ(w->getAbsoluteTransformation().getDefinitelyIdentityMatrix(),
                      g->getAbsoluteTransformation().getDefinitelyIdentityMatrix());
            EXPECT_EQ(0, std::memcmp(&w->getBoundingBox(), &g->getBoundingBox(), sizeof(core::aabbox3df)));
            // The marks before the rest matrix is asked for (asking builds it).
            EXPECT_EQ(w->getFlags(), g->getFlags());
            EXPECT_EQ(0, std::memcmp(w->getRelativeTransformation().pointer(), g->getRelativeTransformation().pointer(),
                                     16 * sizeof(float)));
            const std::vector<scene::ISceneNode*> gs = Children(*g);
            const std::vector<scene::ISceneNode*> ws = Children(*w);
            // The counts must agree before the loop below indexes both lists with one counter. On
            // a mismatch the function returns, as gs[i] could otherwise run past its end.
            EXPECT_EQ(ws.size(), gs.size());
            if (ws.size() != gs.size())
                return compared;
            for (std::size_t i = 0; i < ws.size(); ++i)
                pending.emplace_back(gs[i], ws[i]);
        }
        return compared;
    }
    // A root built with post-load's steps done as two separate walks.
    static void PostLoadAsTwoWalks(CRootSceneNode& root)
    {
        // Attaching comes first, then the transforms of the whole tree, then the boxes. Keeping
        // the last two apart makes this the plain reference against which a combined walk is
        // measured.
        root.attachSkin();
        root.attachCameras();
        root.attachParticleSystems();
        root.updateAbsolutePosition(true);
        root.computeBoundingBox();
        // CompareTrees compares the marks of the roots too. Post-load leaves this mark set on its
        // root, so the reference root must carry it as well or the first pair would already
        // differ.
        root.setFlag(scene::ISceneNode::EF_BOX_STALE, true);
    }
    // Databases and builds are given the address of this object. As a member it outlives the local
    // databases and roots of a test body.
    RecordingFactory Factory;
};

TEST_F(SceneConstruction, EveryInstanceKindBuildsItsNodeThroughTheHooksInOrder)
{
    boost::intrusive_ptr<CRootSceneNode> root = Build(lsdb::EveryInstanceDatabase());
    ASSERT_TRUE(root);
    // A second database on the same file, opened to learn the name it goes by. It is given no
    // factory, so it adds nothing to Factory.Calls.
    CColladaDatabase db("scene.lsdb");
    // The list reads depth first: a node's own hook, then the hooks of its instances, then its
    // child records. For kind3 that is createNode, createGeometry, createMeshNode and only then
    // createNode:child. The node instance in kind10 runs createScene again and repeats the whole
    // kind3 sequence, so its geometry is made anew there. The billboard record takes
    // createBillboard in place of createNode.
    const std::vector<std::string> want = {
        "createScene",
        "createNode:kind1", "createCameraNode:cam",
        "createNode:kind2", "createMorph:morph", "createMeshNode",
        "createNode:kind3", "createGeometry:quads", "createMeshNode", "createNode:child",
        "createNode:kind4", "createLight:sun",
        "createNode:kind5",
        "createNode:kind8", "createParticleSystem:sparks",
        "createNode:kind9", "createLumoraNewParticleSystem:smoke",
        "createNode:kind10", "createScene", "createNode:kind3", "createGeometry:quads", "createMeshNode",
        "createNode:child",
        "createNode:kind11", "createCoronas:glow",
        "createNode:kind12", "createParticleSystemWindForce:wind",
        "createNode:kind13", "createModularSkin", "createModularSkinNode",
        "createBillboard:board", "createGeometry:quads", "createMeshNode",
    };
    EXPECT_EQ(Factory.Calls, want);

    EXPECT_EQ(root->getType(), static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daer")));
    EXPECT_EQ(std::string(root->getUID()), db.getFileName()) << "the name the file is cached under";
    EXPECT_STREQ(root->getName(), "Scene");
    EXPECT_TRUE(root->isPostLoaded());
    // One child for each top record: kind1 to kind5, kind8 to kind13, and board, which is 5 + 6 +
    // 1 = 12. kind5 counts although its instance builds nothing, and the child of kind3 does not,
    // as it sits one level down.
    ASSERT_EQ(Children(*root).size(), 12u);

    // Plain nodes carry their record's name and transformation.
    scene::ISceneNode* kind3 = Child(*root, "kind3");
    ASSERT_NE(kind3, nullptr);
    EXPECT_EQ(kind3->getType(), CSceneNode::Type);
    EXPECT_STREQ(kind3->getName(), "kind3-name");
    EXPECT_EQ(kind3->getPosition(), core::vector3df(10, 0, 0));
    auto kind3Children = Children(*kind3);
    ASSERT_EQ(kind3Children.size(), 2u);
    // Nodes made from instances come before nodes made from child records, so index 0 is the mesh
    // node and index 1 is "child". Other tests index children by the same rule.
    EXPECT_EQ(kind3Children[0]->getType(), CMeshSceneNode::Type);
    EXPECT_EQ(kind3Children[0]->getRenderingLayer(), 2);
    EXPECT_STREQ(kind3Children[1]->getUID(), "child");
    EXPECT_FALSE(kind3Children[1]->isVisible()) << "the record's visible word";
    // The root's box gathers the mesh nodes below it.
    EXPECT_EQ(root->getBoundingBox(), core::aabbox3df(-1, -1, -1, 14, 1, 1)) << "plain nodes count with their unit box";

    // A morph controller gives a mesh node, not a skin node, with frustum-box culling.
    auto kind2 = Children(*Child(*root, "kind2"));
    ASSERT_EQ(kind2.size(), 1u);
    EXPECT_EQ(kind2[0]->getType(), CMeshSceneNode::Type);
    EXPECT_EQ(kind2[0]->getAutomaticCulling(), scene::EAC_FRUSTUM_BOX);
    EXPECT_EQ(kind2[0]->getRenderingLayer(), 5);
    ASSERT_NE(root->getMorphingMesh("morph"), nullptr);
    // The cast holds because RecordingFactory::createMorph made this mesh. The expected list has
    // one element: init ran once, with sharing on.
    EXPECT_EQ(static_cast<StubMesh*>(root->getMorphingMesh("morph"))->Inits, std::vector<bool>{true});

    auto kind4 = Children(*Child(*root, "kind4"));
    ASSERT_EQ(kind4.size(), 1u);
    EXPECT_EQ(kind4[0]->getType(), scene::ESNT_LIGHT);
    EXPECT_EQ(kind4[0]->getRenderingLayer(), 3);
    EXPECT_EQ(root->getLights().size(), 1u);
    EXPECT_EQ(root->getCameras().size(), 1u);
    EXPECT_EQ(root->getParticleSystems().size(), 2u);
    EXPECT_TRUE(Children(*Child(*root, "kind5")).empty()) << "kind 5 builds nothing";

    // A node instance becomes a root of its own holding the named node.
    auto kind10 = Children(*Child(*root, "kind10"));
    ASSERT_EQ(kind10.size(), 1u);
    // The nested root adds a level: kind10 holds a root, and that root holds the copy of kind3.
    // Code that searches for kind3 by id must go through it.
    EXPECT_EQ(kind10[0]->getType(), CRootSceneNode::Type);
    ASSERT_EQ(Children(*kind10[0]).size(), 1u);
    EXPECT_STREQ(Children(*kind10[0])[0]->getUID(), "kind3");

    auto kind13 = Children(*Child(*root, "kind13"));
    ASSERT_EQ(kind13.size(), 1u);
    EXPECT_EQ(kind13[0]->getRenderingLayer(), 4);
    EXPECT_EQ(kind13[0]->getAutomaticCulling(), scene::EAC_FRUSTUM_BOX);
}

TEST_F(SceneConstruction, MaterialsAreSharedThroughTheRootAndLeaveItWithTheirLastHolder)
{
    boost::intrusive_ptr<CRootSceneNode> root = Build(lsdb::EveryInstanceDatabase());
    ASSERT_TRUE(root);
    // Index 0 is the mesh node of the record's geometry instance. Both pointers here are plain
    // ones, good only while the tree keeps the nodes; after the removals at the end of the test
    // they must not be used.
    auto* mesh = static_cast<CMeshSceneNode*>(Children(*Child(*root, "kind3"))[0]);
    auto* board = static_cast<CMeshSceneNode*>(Children(*Child(*root, "board"))[0]);
    ASSERT_TRUE(mesh->getMaterial(0));
    EXPECT_STREQ(mesh->getMaterial(0)->getName(), "m0");
    EXPECT_STREQ(mesh->getMaterial(1)->getName(), "m1");
    EXPECT_EQ(board->getMaterial(0), mesh->getMaterial(0)) << "one instance per material record";
    // Two material records are in use, m0 and m1, and the cache holds one instance of each,
    // however many mesh nodes share them.
    EXPECT_EQ(root->getCachedMaterialCount(), 2u);
    EXPECT_EQ(root->getMaterial(0u), mesh->getMaterial(0));
    EXPECT_FALSE(root->getMaterial(2u)) << "past the cache";
    // The count a scene node reports for its own materials is separate from the size of the root's
    // cache: here it is 0 while the cache holds 2.
    EXPECT_EQ(root->getMaterialCount(), 0u);
    // The board lists one material for its two groups: its second buffer has none.
    EXPECT_FALSE(board->getMaterial(1));
    // Dropping every node of m1 drops it from the cache.
    Child(*root, "kind3")->removeAll();
    // kind10 holds a second copy of kind3 whose mesh node uses m1 as well, so emptying kind3 alone
    // is not enough. Board still holds m0, which leaves 2 - 1 = 1 material in the cache.
    Child(*root, "kind10")->removeAll();
    EXPECT_EQ(root->getCachedMaterialCount(), 1u);
}

TEST_F(SceneConstruction, GeometryInstanceWithFewerMaterialsThanGroupsRegistersOnlyItsMaterials)
{
    boost::intrusive_ptr<CRootSceneNode> root = Build(lsdb::EveryInstanceDatabase());
    ASSERT_TRUE(root);
    scene::ISceneNode* board = Children(*Child(*root, "board"))[0];
    // The node hands its buffers to its scene manager when it registers, so the manager must be
    // set first. Its Entries list then shows what was registered.
    board->setSceneManager(Manager.get());
    EXPECT_TRUE(board->onRegisterSceneNode(nullptr));
    ASSERT_EQ(Manager->Entries.size(), 1u);
    // The render data is the buffer's index plus one, passed as a pointer-sized number and not as
    // an address. Buffer 0 gives 1 here, and the call below passes 2 to mean buffer 1, the one
    // without a material.
    EXPECT_EQ(Manager->Entries[0].RenderData, 1u);
    // Asked to draw the buffer without a material anyway, the node draws nothing.
    board->render(reinterpret_cast<void*>(std::uintptr_t{2}));
}

TEST_F(SceneConstruction, SingleNodeAndVisualSceneForms)
{
    Write("scene.lsdb", lsdb::EveryInstanceDatabase());
    CColladaDatabase db("scene.lsdb", &Factory);
    ASSERT_TRUE(db.isLoaded());
    // A single node comes back inside a root of its own, already post-loaded, so a caller treats
    // it just as it would a whole scene.
    boost::intrusive_ptr<CRootSceneNode> one = db.constructNode(Driver.get(), "kind3");
    ASSERT_TRUE(one);
    ASSERT_EQ(Children(*one).size(), 1u);
    EXPECT_STREQ(Children(*one)[0]->getUID(), "kind3");
    EXPECT_TRUE(one->isPostLoaded());
    // An unknown id gives null and not an empty root. The unknown visual scene and the absent file
    // below answer the same way, so a caller has to test the result.
    EXPECT_FALSE(db.constructNode(Driver.get(), "missing"));
    EXPECT_FALSE(db.constructVisualScene(Driver.get(), "missing"));
    boost::intrusive_ptr<CRootSceneNode> scene = db.constructVisualScene(Driver.get(), "scene");
    ASSERT_TRUE(scene);
    EXPECT_EQ(Children(*scene).size(), 12u);
    EXPECT_FALSE(CColladaDatabase::constructScene(Driver.get(), "absent.lsdb", 0, &Factory));
    // A geometry of a kind other than a mesh builds nothing.
    lsdb::Database other;
    // The second field is the geometry's kind: 0 is a mesh in the other databases of these tests,
    // and 1 is something else. Mesh data is present all the same, so it is the kind, not a lack of
    // data, that makes constructGeometry answer null.
    other.Geometries = {lsdb::Geometry{"curve", 1, lsdb::QuadsMesh(1)}};
    Write("other.lsdb", other);
    CColladaDatabase curves("other.lsdb", &Factory);
    EXPECT_FALSE(curves.constructGeometry(Driver.get(), "curve"));
}

TEST_F(SceneConstruction, GeometryOfAnotherFileIsFoundBesideTheDatabaseOrLogged)
{
    lsdb::Database shapes;
    shapes.Geometries = {lsdb::Geometry{"quad", 0, lsdb::QuadsMesh(1)}};
    // Both files go into "level/", while the instance below names just "shapes.lsdb". The geometry
    // can therefore be found only if the name is resolved against the directory of the database
    // that asks for it.
    Write("level/shapes.lsdb", shapes);
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = "scene";
    lsdb::Node n;
    n.Id = "outside";
    lsdb::Instance i = lsdb::GeometryInstance("#quad", {});
    i.File = std::string("shapes.lsdb");
    lsdb::Node missing;
    missing.Id = "missing";
    // Copied after File is set, so the two instances differ in the file name alone. Whatever
    // differs between the two built nodes comes from that name.
    lsdb::Instance j = i;
    j.File = std::string("nowhere.lsdb");
    n.Instances = {i};
    missing.Instances = {j};
    scene.Nodes = {n, missing};
    d.VisualScenes = {scene};
    Write("level/main.lsdb", d);
    boost::intrusive_ptr<CRootSceneNode> root =
        CColladaDatabase::constructScene(Driver.get(), "level/main.lsdb", 0, nullptr);
    ASSERT_TRUE(root);
    auto outside = Children(*Child(*root, "outside"));
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_STREQ(static_cast<CMeshSceneNode*>(outside[0])->getDatabaseMesh()->getDatabase().getFileName(),
                 static_cast<CMeshSceneNode*>(outside[0])->getDatabaseMesh()->getDatabase().getFileName());
    // A search for the name within the string, as the database's own name may carry a directory in
    // front of it.
    EXPECT_NE(std::string(static_cast<CMeshSceneNode*>(outside[0])->getDatabaseMesh()->getDatabase().getFileName())
                  .find("shapes.lsdb"),
              std::string::npos);
    // The record whose geometry file cannot be opened still gives its node; that node is just left
    // without a mesh child, and the error goes to the log.
    EXPECT_TRUE(Children(*Child(*root, "missing")).empty());
    EXPECT_TRUE(Log->has(ELL_ERROR, "geometry file not found: nowhere.lsdb"));
}

TEST_F(SceneConstruction, NodeThatInstancesItselfStopsWithAnError)
{
    lsdb::Database d = lsdb::ManyNodesDatabase(2);
    lsdb::Instance self;
    // Kind 10 is the node instance, the same kind the record kind10 uses above. It builds the
    // named node again, with that node's instances.
    self.Kind = 10;
    self.Url = std::string("#n0");
    // n0 now holds an instance of n0, so building it asks for n0 again without end. The build has
    // to stop by itself and log the error; the test would not return otherwise.
    d.VisualScenes[0].Nodes[0].Instances.push_back(self);
    boost::intrusive_ptr<CRootSceneNode> root = Build(d);
    ASSERT_TRUE(root);
    EXPECT_TRUE(Log->has(ELL_ERROR, "nest too deep or loop"));
    EXPECT_EQ(Children(*root).size(), 2u) << "the rest of the scene is still built";
}

TEST_F(SceneConstruction, VisualSceneWhoseNodesRunPastTheFileIsLogged)
{
    std::string bytes = lsdb::WriteDatabase(lsdb::ManyNodesDatabase(2));
    std::uint32_t count = 0;
    {
        // The undamaged bytes are opened once from memory just to find where the node count lies.
        // The same bytes are changed afterwards, so the place found here is valid for them.
        boost::intrusive_ptr<CResFile> file(new CResFile("probe.lsdb", iotest::MemoryFile(bytes, "probe.lsdb"), false));
        CColladaDatabase db(file);
        const SVisualScene* scene = db.getVisualScene("scene");
        ASSERT_NE(scene, nullptr);
        // Checks that the word about to be overwritten really is the count of the two nodes
        // written above.
        ASSERT_EQ(scene->NodeCount, 2);
        // Turns the address of the field inside the loaded image into its position in the file.
        // The position is a plain number, so it stays usable after the block ends and the probe's
        // database and file handle are gone.
        count = file->getImage().refOf(&scene->NodeCount);
    }
    ASSERT_NE(count, 0u);
    // The largest positive signed 32-bit value. No file of this size can hold that many records,
    // and a check that multiplies the count by a record size in 32 bits would overflow.
    lsdbtest::SetWord(bytes, count, 0x7fffffffu);
    Write("past.lsdb", bytes);
    boost::intrusive_ptr<CRootSceneNode> root =
        CColladaDatabase::constructScene(Driver.get(), "past.lsdb", 0, &Factory);
    // A node list that cannot be read does not fail the whole build: the root is still made, has
    // no children, and the log names the cause.
    ASSERT_TRUE(root);
    EXPECT_TRUE(Children(*root).empty());
    EXPECT_TRUE(Log->has(ELL_ERROR, "visual scene")) << "a damaged node list says so";
    EXPECT_TRUE(Log->has(ELL_ERROR, "lie outside the file"));
}

TEST_F(SceneConstruction, DamagedDatabasesBuildWhatTheyCanWithoutCrashing)
{
    // Both ways of storing geometries are run with 150 damaged copies each, 300 in all. The test
    // has no expectation on the results; it passes if nothing crashes.
    for (bool onDemand : {false, true}) {
        lsdb::Database d = lsdb::EveryInstanceDatabase();
        d.GeometriesOnDemand = onDemand;
        const std::string bytes = lsdb::WriteDatabase(d);
        // A fixed start value, set again for each of the two passes, makes the damage the same in
        // every run, so a failing copy can be made again.
        std::uint32_t state = 12345;
        auto next = [&state] {
            // A linear congruential generator. Unsigned arithmetic wraps modulo 2^32, which is
            // well defined. The low bits of such a generator repeat after short periods, so the
            // lowest eight are shifted away and 24 bits are returned.
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        for (int i = 0; i < 150; ++i) {
            // Each round starts again from the undamaged bytes, so damage does not pile up from
            // one copy to the next.
            std::string damaged = bytes;
            // Six bytes are overwritten. 60 + next() % (size - 60) lies between 60 and size - 1,
            // so the first 60 bytes stay whole and the index stays inside the string. Two draws
            // may hit the same byte, and a draw may write the value that was already there, so a
            // copy has at most six changed bytes.
            for (int k = 0; k < 6; ++k)
                damaged[60 + next() % (damaged.size() - 60)] = static_cast<char>(next());
            // The bool turns into 0 or 1, so the names run from damaged0_0.lsdb to
            // damaged1_149.lsdb. Files are cached by name, and distinct names keep one damaged
            // copy from standing in for another.
            const std::string name = "damaged" + std::to_string(onDemand) + "_" + std::to_string(i) + ".lsdb";
            boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(
                Driver.get(), iotest::MemoryFile(damaged, name.c_str()), CColladaDatabase::ECF_IN_PLACE, &Factory);
            // A refusal to build is a valid outcome for a damaged file, so null is skipped and not
            // reported.
            if (!root)
                continue;
            // Registering and drawing what was built reads the meshes' buffers.
            std::vector<scene::ISceneNode*> stack{root.get()};
            while (!stack.empty()) {
                scene::ISceneNode* node = stack.back();
                stack.pop_back();
                if (node->getType() == CMeshSceneNode::Type) {
                    // Cleared before each mesh node, so the loop below draws this node with its
                    // own entries. Render data left from another node could name a buffer this one
                    // does not have.
                    Manager->Entries.clear();
                    node->setSceneManager(Manager.get());
                    node->onRegisterSceneNode(nullptr);
                    for (const auto& entry : Manager->Entries)
                        node->render(reinterpret_cast<void*>(entry.RenderData));
                }
                for (scene::ISceneNode* child : Children(*node))
                    stack.push_back(child);
            }
        }
    }
}

TEST_F(SceneConstruction, DatabaseNodeKeepsItsRecordAndGathersMeshBoxes)
{
    lsdb::Database d = lsdb::ManyNodesDatabase(1);
    d.VisualScenes[0].Nodes[0].ScopeId = std::string("scope");
    d.VisualScenes[0].Nodes[0].UserProperty = std::string("prop");
    Write("scene.lsdb", d);
    CColladaDatabase db("scene.lsdb");
    const SNode* record = db.getNode("n0");
    ASSERT_NE(record, nullptr);
    boost::intrusive_ptr<CSceneNode> node(new CSceneNode(db, record));
    EXPECT_STREQ(node->getUID(), "n0");
    EXPECT_STREQ(node->getScopeID(), "scope");
    EXPECT_STREQ(node->getUserPropertyStr(), "prop");
    node->setPosition(core::vector3df(5, 5, 5));
    node->resetTransform(false);
    EXPECT_EQ(node->getPosition(), core::vector3df(0, 0, 0));

    // A group may be made without a record. Its id and scope id then read as empty strings, while
    // the user property reads as null, so a caller must not treat the three alike.
    boost::intrusive_ptr<CSceneNode> bare(new CSceneNode(db, nullptr));
    EXPECT_STREQ(bare->getUID(), "");
    EXPECT_STREQ(bare->getScopeID(), "");
    EXPECT_EQ(bare->getUserPropertyStr(), nullptr);
    // A mesh child at x = 10 with the box (-1,-1,0)-(1,1,0); then the same child turned 90
    // degrees about Z; a light child does not count.
    boost::intrusive_ptr<CMeshSceneNode> mesh(new CMeshSceneNode(db.constructGeometry(Driver.get(), "quad")));
    // The move places the quad's x range of -1 to 1 at 9 to 11. The box expected below is exactly
    // that, so the light added next to it contributes nothing.
    mesh->setPosition(core::vector3df(10, 0, 0));
    bare->addChild(mesh);
    bare->addChild(new scene::CLightSceneNode());
    bare->computeBoundingBox();
    EXPECT_EQ(bare->getBoundingBox(), core::aabbox3df(9, -1, 0, 11, 1, 0));
    boost::intrusive_ptr<CMeshSceneNode> turned(new CMeshSceneNode(db.constructGeometry(Driver.get(), "quad")));
    // 0.70710678 is the sine and cosine of 45 degrees, half of the 90 degree turn. It is rounded,
    // so the turned edges may miss -1 and 1 by a little, which is why x is compared with a
    // tolerance below.
    turned->setRotation(core::quaternion(0, 0, 0.70710678f, 0.70710678f));
    bare->addChild(turned);
    bare->computeBoundingBox();
    const core::aabbox3df box = bare->getBoundingBox();
    // The turned quad sits at the origin and reaches from -1 to 1 in x, the moved one from 9 to
    // 11. Joined, they give -1 to 11.
    EXPECT_NEAR(box.MinEdge.X, -1, 1e-5);
    EXPECT_NEAR(box.MaxEdge.X, 11, 1e-5);
}

// A group's box is its children's boxes carried through their rest matrices: per axis, the move
// plus the smaller (larger) of each column's two products with the box's edges, summed in
// column order, with std::min/std::max's choice between equal values (signed zeros survive
// only when every term of an axis is a zero). Bit for bit, on rest matrices of every shape.
TEST_F(SceneConstruction, GroupBoxIsEachChildsBoxThroughItsRestMatrixBitForBit)
{
    lsdb::Database d = lsdb::ManyNodesDatabase(1);
    Write("boxes.lsdb", d);
    CColladaDatabase db("boxes.lsdb");
    ASSERT_TRUE(db.isLoaded());
    // A slow and literal version of the calculation, used as the measure. It works in float and
    // adds in a fixed order, because a wider type or another order could round differently and the
    // results are compared by their bits.
    const auto reference = [](const core::aabbox3df& box, const core::matrix4& rest) {
        const float* m = rest.pointer();
        const float mins[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
        const float maxs[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
        float lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            // Elements 12 to 14 hold the move, and both edges start from it. Starting from 0 and
            // adding the move last could round differently and would lose a negative zero.
            lo[i] = m[12 + i];
            hi[i] = m[12 + i];
            for (int j = 0; j < 3; ++j) {
                // Element 4 * j + i is row i of column j. A negative factor swaps the edges: with
                // -1 and the edges -1 and 1 the products are a = 1 and b = -1, so the lower edge
                // takes b and the upper one a.
                const float a = m[4 * j + i] * mins[j], b = m[4 * j + i] * maxs[j];
                // std::min and std::max return their first argument when the two are equal or
                // cannot be ordered, so the order (a, b) is part of the result. For 0 times the
                // edges -1 and 1, a is -0 and b is +0, and both calls pick -0. In the quarter turn
                // case this keeps z at -0, where (b, a) would turn it into +0.
                lo[i] += std::min(a, b);
                hi[i] += std::max(a, b);
            }
        }
        return core::aabbox3df(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char* Name;
        std::array<float, 16> Rest;
    };
    const SCase cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"a move only", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4.5f, -2, 0.25f, 1}},
        // Zero columns times edges of both signs give -0 and +0: the order of the pick shows.
        {"a quarter turn, mirrored in z, moved by negative zeros",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, -0.0f, -0.0f, -0.0f, 1}},
        {"negative zeros on the diagonal", {-0.0f, 0, 0, 0, 0, -0.0f, 0, 0, 0, 0, -0.0f, 0, -0.0f, 0, -0.0f, 1}},
        {"turned, scaled unevenly, moved",
         {0.36f, -0.48f, 0.8f, 0, 1.6f, 1.2f, 0, 0, -0.288f, 0.384f, 0.48f, 0, -3, 7.5f, 1e-3f, 1}},
        {"mirrored in x with a shear", {-2, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0.25f, 1, 0, 0, 0, 0, 1}},
        {"an infinite scale", {inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"a value that is not a number", {1, nan, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nan, 2, 3, 1}},
        {"a huge move", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3e38f, -3e38f, 1e-38f, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        core::matrix4 rest;
        // The sixteen values are copied as bytes, so negative zeros and NaN reach the matrix
        // unchanged.
        std::memcpy(rest.pointer(), c.Rest.data(), sizeof c.Rest);
        // Writing through pointer() goes past the matrix's identity mark, so the mark is cleared
        // by hand. Were it still set, code that trusts it could skip the numbers just written.
        // This holds for the "identity" case too, which therefore goes through the numbers.
        rest.setDefinitelyIdentityMatrix(false);
        boost::intrusive_ptr<CSceneNode> group(new CSceneNode(db, nullptr));
        boost::intrusive_ptr<CMeshSceneNode> mesh(new CMeshSceneNode(db.constructGeometry(Driver.get(), "quad")));
        mesh->setRelativeTransformation(rest);
        group->addChild(mesh);
        group->computeBoundingBox();
        // The reference reads the matrix back from the node and not from the case, so it works on
        // the same numbers the group sees.
        const core::aabbox3df want = reference(mesh->getBoundingBox(), mesh->getRelativeTransformation());
        const core::aabbox3df got = group->getBoundingBox();
        EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want))
            << got.MinEdge.X << " " << got.MinEdge.Y << " " << got.MinEdge.Z << " / " << got.MaxEdge.X << " "
            << got.MaxEdge.Y << " " << got.MaxEdge.Z;

        // Two children: the second box is added to the first.
        boost::intrusive_ptr<CMeshSceneNode> second(new CMeshSceneNode(db.constructGeometry(Driver.get(), "quad")));
        // The second quad spans 19 to 21 in x and -21 to -19 in y, at z = 5. It lies away from the
        // first box in most cases, so the joined box has to grow.
        second->setPosition(core::vector3df(20, -20, 5));
        group->addChild(second);
        group->computeBoundingBox();
        // Starts from the first child's box and adds the second, in the order of the children.
        // With NaN edges the order of the comparisons can show in the result.
        core::aabbox3df both = want;
        both.addInternalBox(reference(second->getBoundingBox(), second->getRelativeTransformation()));
        EXPECT_EQ(0, std::memcmp(&both, &group->getBoundingBox(), sizeof both));
    }
}

TEST_F(SceneConstruction, NullDriverMapsAreNoneAndTheRootDirectoryFindsById)
{
    boost::intrusive_ptr<CRootSceneNode> root = Build(lsdb::EveryInstanceDatabase());
    ASSERT_TRUE(root);
    auto* mesh = static_cast<CMeshSceneNode*>(Children(*Child(*root, "kind3"))[0]);
    EXPECT_FALSE(mesh->getDatabaseMesh()->getMaterialVertexAttributeMap(0)) << "no binding table on the null driver";
    // Cameras by id ignoring case; lights exactly.
    scene::ICameraSceneNode* camera = root->getCameras().front();
    // Gives the camera a name that differs from its id. The lookup below still finds it by the id,
    // so the name plays no part.
    camera->setName("ignored");
    EXPECT_EQ(root->getCamera(camera->getUID()), camera);
    EXPECT_EQ(root->getLight("SUN"), nullptr);
    // A skin registered after post-load is attached at once.
    boost::intrusive_ptr<StubMesh> skin(new StubMesh(CColladaDatabase(), "skin", ECMT_SKINNED));
    // This root was post-loaded by the build, so the skin does not wait: it is attached during the
    // call and the waiting list stays empty.
    root->attachSkin(skin.get());
    EXPECT_EQ(skin->AttachedTo, root.get());
    EXPECT_EQ(root->getSkinsToAttachCount(), 0u);
    CRootSceneNode fresh;
    // A root that has not been post-loaded puts the skin on its waiting list, which makes the
    // count 1. onPostLoad then attaches it and empties the list. AttachedTo moves from the first
    // root to this one.
    fresh.attachSkin(skin.get());
    EXPECT_EQ(fresh.getSkinsToAttachCount(), 1u);
    fresh.onPostLoad();
    EXPECT_EQ(skin->AttachedTo, &fresh);
    EXPECT_EQ(fresh.getSkinsToAttachCount(), 0u);
    // A skin its maker drops before post-load is still whole when it is attached.
    CRootSceneNode later;
    // The plain pointer owns nothing. The block below takes the first reference and gives it up at
    // its end, so from then on the skin lives only if the waiting list holds a reference of its
    // own. Once onPostLoad has emptied the list the skin may be gone, so dropped must not be read
    // after it.
    StubMesh* dropped = new StubMesh(CColladaDatabase(), "dropped", ECMT_SKINNED);
    {
        boost::intrusive_ptr<StubMesh> held(dropped);
        later.attachSkin(held.get());
    }
    later.onPostLoad();
    EXPECT_EQ(later.getSkinsToAttachCount(), 0u);
}

// After building, the root sets every world transform and gathers the boxes. It may do both in
// one walk; the results must be those of the two walks one after the other (the transforms of
// the whole tree, then the boxes), bit for bit, on trees of plain groups and on trees with nodes
// of other kinds, hidden nodes or nodes not animated.
TEST_F(SceneConstruction, PostLoadGivesTheTransformsAndBoxesOfTheTwoWalks)
{
    enum EChange { ENone, EHidden, ENotAnimated, EBillboard, EOtherKindFirst, EOtherKindLast };
    struct SCase {
        const char* Name;
        EChange Change;
    };
    const SCase cases[] = {
        {"plain groups", ENone},
        {"a hidden group", EHidden},
        {"a group not animated", ENotAnimated},
        {"a billboard among the groups", EBillboard},
        {"a node of another kind in the first group", EOtherKindFirst},
        {"a node of another kind in the last group", EOtherKindLast},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A database without nodes that still supplies the scene, the material and the geometry
        // "quad" the groups refer to. The nodes are then added by hand.
        lsdb::Database d = lsdb::ManyNodesDatabase(0);
        for (int i = 0; i < 3; ++i) {
            const auto f = static_cast<float>(i);
            // The three top groups differ in place and turn: i = 0 stands at x = 3 without a turn,
            // i = 1 at x = 6 with 0.3, i = 2 at x = 9 with 0.6. The scale of 2 is undone in part
            // by the 0.5 of the groups inside.
            lsdb::Node top = TurnedGroup("g" + std::to_string(i), 3.0f * (f + 1.0f), 0.3f * f, 2.0f);
            for (int j = 0; j < 2; ++j)
                top.Children.push_back(TurnedGroup("g" + std::to_string(i) + std::to_string(j), -1.5f, 0.7f, 0.5f));
            d.VisualScenes[0].Nodes.push_back(std::move(top));
        }
        if (c.Change == EHidden)
            d.VisualScenes[0].Nodes[1].Children[0].Visible = 0;
        // It is the presence of a value that makes the record a billboard; the array's contents
        // may all be zero.
        if (c.Change == EBillboard)
            d.VisualScenes[0].Nodes[1].Children[1].Billboard = std::array<std::uint32_t, 8>{};
        // c refers to the array element itself, so the difference of addresses is the case's index
        // and each case gets its own file name, such as postload_0.lsdb. A loop by value would
        // break this.
        const std::string name = std::string("postload_") + std::to_string(&c - cases) + ".lsdb";
        Write(name, d);
        CColladaDatabase db(name.c_str());
        ASSERT_TRUE(db.isLoaded());
        // Two separate trees from one database. constructVisualScene leaves post-load to the
        // caller, so both are still unwalked here and can be finished in two different ways.
        std::array<boost::intrusive_ptr<CRootSceneNode>, 2> roots = {db.constructVisualScene(Driver.get(), 0),
                                                                     db.constructVisualScene(Driver.get(), 0)};
        for (const boost::intrusive_ptr<CRootSceneNode>& root : roots) {
            ASSERT_TRUE(root);
            ASSERT_EQ(Children(*root).size(), 3u);
            // The second top group's child at index 0 is its mesh node, so index 1 is its first
            // inner group, g10. It is the same group the hidden case changes in the record.
            scene::ISceneNode& middle = *Children(*Children(*root)[1])[1];
            if (c.Change == ENotAnimated)
                middle.setFlag(scene::ISceneNode::EF_ANIMATION_ENABLED, false);
            scene::ISceneNode& holder = *Children(*root)[c.Change == EOtherKindLast ? 2 : 0];
            if (c.Change == EOtherKindFirst || c.Change == EOtherKindLast) {
                // Changes made to the nodes are done to both trees and before either is walked, so
                // the way of walking stays the one difference between them.
                boost::intrusive_ptr<scene::ISceneNode> other(new scene::CEmptySceneNode());
                other->setPosition(core::vector3df(0, 7, 0));
                holder.addChild(other);
            }
        }
        roots[0]->onPostLoad();
        CRootSceneNode& want = *roots[1];
        PostLoadAsTwoWalks(want);

        // The tree has 1 root, 3 top groups, 6 inner groups and 9 mesh nodes, which makes 19. The
        // cases with a node of another kind have one more, so this is a lower bound.
        EXPECT_GE(CompareTrees(*roots[0], want), 19);
        // The groups' boxes hold their meshes: the walks did work.
        EXPECT_FALSE(want.getBoundingBox().isEmpty());
        // The outer groups stand at x = 3 and x = 9, 6 apart, so a gathered box must be wider than
        // 5. Without this check two trees with equally empty boxes would pass the comparison.
        EXPECT_GT(want.getBoundingBox().MaxEdge.X - want.getBoundingBox().MinEdge.X, 5.0f);
    }
}

// The rest matrix a database group builds from its record while it is made must not keep it
// from following what is set later: it reads as a fresh node's given the same parts.
TEST_F(SceneConstruction, RestMatrixOfABuiltGroupFollowsLaterChangesAsAFreshNodes)
{
    lsdb::Database d = lsdb::ManyNodesDatabase(1);
    lsdb::Node& record = d.VisualScenes[0].Nodes[0];
    record.Position[1] = 2.5f;
    // Half angles again: this is a turn of 0.7 radians about x. The later change to turned is 1.2
    // radians about y, so an old rotation left in the matrix cannot pass for the new one.
    record.Rotation[0] = std::sin(0.35f);
    record.Rotation[3] = std::cos(0.35f);
    record.Scale[2] = 3.0f;
    Write("rest.lsdb", d);
    const core::quaternion turned(0.0f, std::sin(0.6f), 0.0f, std::cos(0.6f));
    enum EChange { ENone, EPosition, ERotation, EScale, EAll };
    // The scene is built again for each change, so every case starts from the matrix made during
    // construction and not from one already rebuilt. ENone checks that first matrix itself.
    for (const EChange change : {ENone, EPosition, ERotation, EScale, EAll}) {
        SCOPED_TRACE(static_cast<int>(change));
        boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(Driver.get(), "rest.lsdb", 0, nullptr);
        ASSERT_TRUE(root);
        ASSERT_EQ(Children(*root).size(), 1u);
        scene::ISceneNode& built = *Children(*root)[0];
        // The reference node goes through the setters alone. It is put under the same root as the
        // built group, so both have the same parent matrix when the world matrices are compared.
        boost::intrusive_ptr<scene::ISceneNode> fresh(new scene::CEmptySceneNode());
        root->addChild(fresh);
        fresh->setPosition(built.getPosition());
        fresh->setRotation(built.getRotation());
        fresh->setScale(built.getScale());
        // Both nodes get the same changes through the same calls. A difference afterwards can only
        // come from how the built group got its first matrix.
        for (scene::ISceneNode* node : {&built, fresh.get()}) {
            if (change == EPosition || change == EAll)
                node->setPosition(core::vector3df(-4.0f, 0.5f, 9.0f));
            if (change == ERotation || change == EAll)
                node->setRotation(turned);
            if (change == EScale || change == EAll)
                node->setScale(core::vector3df(0.5f, 2.0f, 1.0f));
        }
        EXPECT_EQ(0, std::memcmp(built.getRelativeTransformation().pointer(),
                                 fresh->getRelativeTransformation().pointer(), 16 * sizeof(float)));
        // And the walk after a change gives the world matrix from it.
        root->updateAbsolutePosition(true);
        EXPECT_EQ(0, std::memcmp(built.getAbsoluteTransformation().pointer(),
                                 fresh->getAbsoluteTransformation().pointer(), 16 * sizeof(float)));
    }
}

// Whatever a factory's node hook makes takes its record's name and transform, as a group made
// from that very record has them already.
TEST_F(SceneConstruction, NodeFromAFactoryHookTakesItsRecordsNameAndTransform)
{
    // The four things a hook may hand back: a node that knows no record, a group made without one,
    // a group that already carries the wrong record's values, and a group made from the right
    // record. The same expectations hold for all four.
    enum EMade { EEmpty, EGroupWithoutRecord, EGroupOfAnotherRecord, EGroupOfItsRecord };
    class HookFactory : public CColladaFactory {
    public:
        EMade Made = EEmpty;
        boost::intrusive_ptr<scene::ISceneNode> createNode(const CColladaDatabase& db, const SNode* node) override
        {
            switch (Made) {
            case EEmpty: return new scene::CEmptySceneNode();
            case EGroupWithoutRecord: return new CSceneNode(db, nullptr);
            // Swaps the two records: for "top" the group is made from "other", and for any other
            // node from "top". The comparison is by address, so it relies on getNode answering the
            // very record the build passes in.
            case EGroupOfAnotherRecord: return new CSceneNode(db, db.getNode(node == db.getNode("top") ? "other" : "top"));
            case EGroupOfItsRecord: break;
            }
            return new CSceneNode(db, node);
        }
    };
    lsdb::Database d = lsdb::ManyNodesDatabase(2);
    // A reference into the node list. It is read again after the scenes are built, so the list
    // must not grow or be replaced while it is in use.
    lsdb::Node& top = d.VisualScenes[0].Nodes[0];
    top.Id = "top";
    top.Name = std::string("Top name");
    top.Position[0] = 1.0f;
    top.Position[1] = -2.0f;
    top.Position[2] = 3.5f;
    top.Rotation[0] = std::sin(0.3f);
    top.Rotation[3] = std::cos(0.3f);
    top.Scale[0] = 2.0f;
    lsdb::Node& other = d.VisualScenes[0].Nodes[1];
    other.Id = "other";
    other.Name = std::string("Other name");
    other.Position[0] = 0.0f;
    other.Position[1] = 9.0f;
    // Differs from top in name, position and scale. Values of the wrong record left in place would
    // show: a scale of (1, 1, 0.5) where (2, 1, 1) is expected.
    other.Scale[2] = 0.5f;
    Write("hooked.lsdb", d);
    for (const EMade made : {EEmpty, EGroupWithoutRecord, EGroupOfAnotherRecord, EGroupOfItsRecord}) {
        SCOPED_TRACE(static_cast<int>(made));
        // Declared before the root inside the loop, so it is destroyed after it and is there for
        // the whole life of the tree it helped to make.
        HookFactory factory;
        factory.Made = made;
        boost::intrusive_ptr<CRootSceneNode> root =
            CColladaDatabase::constructScene(Driver.get(), "hooked.lsdb", 0, &factory);
        ASSERT_TRUE(root);
        ASSERT_EQ(Children(*root).size(), 2u);
        const scene::ISceneNode& built = *Children(*root)[0];
        EXPECT_STREQ(built.getName(), "Top name");
        EXPECT_EQ(built.getPosition(), core::vector3df(1.0f, -2.0f, 3.5f));
        const core::quaternion rotation = built.getRotation();
        // Compared exactly, as the quaternion should pass from the record to the node unchanged. A
        // step that normalised it on the way could alter the last bits.
        EXPECT_EQ(rotation.X, top.Rotation[0]);
        EXPECT_EQ(rotation.Y, 0.0f);
        EXPECT_EQ(rotation.Z, 0.0f);
        EXPECT_EQ(rotation.W, top.Rotation[3]);
        EXPECT_EQ(built.getScale(), core::vector3df(2.0f, 1.0f, 1.0f));
        EXPECT_STREQ(Children(*root)[1]->getName(), "Other name");
        EXPECT_EQ(Children(*root)[1]->getPosition(), core::vector3df(0.0f, 9.0f, 0.0f));
    }
}

// A group whose record only moves it writes just the move into its rest matrix. Records that
// look unrotated or unscaled but are not bit for bit (-0, -1, a tiny turn, a scale other than 1)
// must come out as a fresh node given the same parts: the same rest matrix and marks, the same
// world matrix after the walk, and again after a later move.
TEST_F(SceneConstruction, RestMatrixOfAGroupThatOnlyMovesIsAFreshNodesBitForBit)
{
    const float negZero = -0.0f;
    const float nan = std::nanf("");
    struct SCase {
        const char* Name;
        std::array<float, 4> Rotation;
        std::array<float, 3> Scale;
    };
    // The first case is the one where only the move matters. The others are near misses: -0 equals
    // 0 under ==, a turn of 1e-30 is lost when added to 1, and w of -1 is the same rotation as w
    // of 1, yet each may leave other bits in the matrix or its marks.
    const SCase cases[] = {
        {"unrotated, unscaled", {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"-0 in x", {negZero, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"-0 in y", {0.0f, negZero, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"-0 in z", {0.0f, 0.0f, negZero, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"w of -1", {0.0f, 0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},
        {"w of 2", {0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 1.0f}},
        {"a tiny turn", {0.0f, 1e-30f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"w of nan", {0.0f, 0.0f, 0.0f, nan}, {1.0f, 1.0f, 1.0f}},
        {"scaled in x", {0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 1.0f}},
        {"scaled in y", {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 1.0f}},
        {"mirrored in z", {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, -1.0f}},
        {"scale of nan", {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, nan, 1.0f}},
    };
    const auto sameBits = [](const core::matrix4& a, const core::matrix4& b) {
        return std::memcmp(a.pointer(), b.pointer(), 16 * sizeof(float)) == 0 &&
               a.getDefinitelyIdentityMatrix() == b.getDefinitelyIdentityMatrix();
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        lsdb::Database d = lsdb::ManyNodesDatabase(1);
        lsdb::Node& record = d.VisualScenes[0].Nodes[0];
        record.Position[0] = 3.0f;
        // The move itself holds a negative zero as well, so writing just the move has to agree
        // with the setters on the sign of zero too.
        record.Position[1] = negZero;
        record.Position[2] = -7.25f;
        std::copy(c.Rotation.begin(), c.Rotation.end(), record.Rotation);
        std::copy(c.Scale.begin(), c.Scale.end(), record.Scale);
        Write("moves.lsdb", d);
        boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(Driver.get(), "moves.lsdb", 0, nullptr);
        ASSERT_TRUE(root);
        ASSERT_EQ(Children(*root).size(), 1u);
        scene::ISceneNode& built = *Children(*root)[0];
        // A fresh node through the setters, walked as the built one was.
        boost::intrusive_ptr<scene::ISceneNode> fresh(new scene::CEmptySceneNode(0));
        fresh->setPosition(core::vector3df(record.Position[0], record.Position[1], record.Position[2]));
        fresh->setRotation(core::quaternion(c.Rotation[0], c.Rotation[1], c.Rotation[2], c.Rotation[3]));
        fresh->setScale(core::vector3df(c.Scale[0], c.Scale[1], c.Scale[2]));
        boost::intrusive_ptr<CRootSceneNode> freshRoot(new CRootSceneNode());
        // The reference has its own root and is walked separately, since the built tree was
        // already walked during construction and must be compared as it came out of that.
        freshRoot->addChild(fresh);
        // And its mesh node's world, as a fresh node at the origin below it gets it.
        boost::intrusive_ptr<scene::ISceneNode> freshChild(new scene::CEmptySceneNode(0));
        fresh->addChild(freshChild);
        freshRoot->updateAbsolutePosition(true);
        EXPECT_TRUE(sameBits(built.getRelativeTransformation(), fresh->getRelativeTransformation()));
        EXPECT_TRUE(sameBits(built.getAbsoluteTransformation(), fresh->getAbsoluteTransformation()));
        EXPECT_EQ(built.getFlags(), fresh->getFlags());
        // The single child is the mesh node of the record's geometry instance. It has no transform
        // of its own, so its world matrix is compared with that of an empty node at the origin.
        ASSERT_EQ(Children(built).size(), 1u);
        EXPECT_TRUE(sameBits(Children(built)[0]->getAbsoluteTransformation(), freshChild->getAbsoluteTransformation()));
        // Both nodes now get a move through the setter. A shortcut taken during construction must
        // not leave a mark that makes the next rebuild of the matrix skip the rotation or scale.
        for (scene::ISceneNode* node : {&built, fresh.get()})
            node->setPosition(core::vector3df(-1.5f, 4.0f, 0.25f));
        root->updateAbsolutePosition(true);
        freshRoot->updateAbsolutePosition(true);
        EXPECT_TRUE(sameBits(built.getRelativeTransformation(), fresh->getRelativeTransformation()));
        EXPECT_TRUE(sameBits(built.getAbsoluteTransformation(), fresh->getAbsoluteTransformation()));
        EXPECT_EQ(built.getFlags(), fresh->getFlags());
    }
}

// A whole scene built at once does the walk after construction on each top node as it is
// attached. The tree must come out as if post-load had walked it afterwards (transforms of the
// whole tree, then the boxes), bit for bit, whatever the top nodes hold; and it must go on
// from there as such a tree does.
TEST_F(SceneConstruction, AWholeSceneComesOutAsPostLoadsWalksLeaveIt)
{
    lsdb::Instance light;
    // Kind 4 is the light instance, as in the record kind4 above. It needs the light record "sun",
    // which is added to the database of every case, used or not.
    light.Kind = 4;
    light.Url = std::string("#sun");
    enum EChange { ENone, EHiddenInside, EHiddenTop, EBillboardLast, ELightFirst, ELightInside, ENegativeZero, EMoved,
                   EEmptyGroup };
    struct SCase {
        const char* Name;
        EChange Change;
    };
    const SCase cases[] = {
        {"plain groups, turned, scaled and moved, two deep", ENone},
        {"a hidden group inside", EHiddenInside},
        {"a hidden top group", EHiddenTop},
        {"a billboard after plain groups", EBillboardLast},
        {"a light in the first group", ELightFirst},
        {"a light in a group inside the last", ELightInside},
        {"negative zeros in a rest matrix and a box", ENegativeZero},
        {"unturned groups that only move", EMoved},
        {"a group without content or children", EEmptyGroup},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        lsdb::Database d = lsdb::ManyNodesDatabase(0);
        lsdb::Light sun;
        sun.Id = "sun";
        d.Lights = {sun};
        for (int i = 0; i < 4; ++i) {
            const auto f = static_cast<float>(i);
            const bool moved = c.Change == EMoved;
            // The case of groups that only move passes turn 0 and scale 1, which gives z = 0, w =
            // 1 and no scaling. In the others group 3, for example, stands at x = 12 with turn 0.9
            // and scale 2.
            lsdb::Node top = TurnedGroup("g" + std::to_string(i), 3.0f * (f + 1.0f), moved ? 0.0f : 0.3f * f, moved ? 1.0f : 2.0f);
            for (int j = 0; j < 2; ++j)
                top.Children.push_back(
                    TurnedGroup("g" + std::to_string(i) + std::to_string(j), -1.5f, moved ? 0.0f : 0.7f, moved ? 1.0f : 0.5f));
            d.VisualScenes[0].Nodes.push_back(std::move(top));
        }
        std::vector<lsdb::Node>& tops = d.VisualScenes[0].Nodes;
        switch (c.Change) {
        case EHiddenInside: tops[1].Children[0].Visible = 0; break;
        case EHiddenTop: tops[2].Visible = 0; break;
        case EBillboardLast: tops[3].Billboard = std::array<std::uint32_t, 8>{}; break;
        case ELightFirst: tops[0].Instances.push_back(light); break;
        case ELightInside: tops[3].Children[1].Instances.push_back(light); break;
        case ENegativeZero:
            tops[0].Position[2] = -0.0f;
            // Only z is replaced; w keeps the cosine of 0.3, about 0.955, so this rotation is no
            // longer of unit length. Both trees must treat it alike.
            tops[1].Rotation[2] = -0.0f;
            tops[1].Children[0].Position[1] = -0.0f;
            break;
        case EEmptyGroup:
            tops[1].Instances.clear();
            tops[1].Children.clear();
            break;
        default: break;
        }
        const std::string name = std::string("whole_") + std::to_string(&c - cases) + ".lsdb";
        Write(name, d);
        // The tree under test: built in one call by the default factory, with the walk done during
        // construction. The other tree below is made by constructVisualScene and then finished by
        // the two separate walks.
        boost::intrusive_ptr<CRootSceneNode> got = CColladaDatabase::constructScene(Driver.get(), name.c_str(), 0, nullptr);
        CColladaDatabase db(name.c_str());
        ASSERT_TRUE(db.isLoaded());
        boost::intrusive_ptr<CRootSceneNode> want = db.constructVisualScene(Driver.get(), 0);
        ASSERT_TRUE(got);
        ASSERT_TRUE(want);
        PostLoadAsTwoWalks(*want);
        EXPECT_TRUE(got->isPostLoaded());
        // With the root, 12 groups and 12 mesh nodes the plain tree has 25 nodes. Emptying one top
        // group removes its mesh node and two inner groups with theirs, leaving 20. The bound of
        // 13 lies below both, as a guard against a comparison that stops early.
        EXPECT_GE(CompareTrees(*got, *want), 13);
        EXPECT_GT(want->getBoundingBox().MaxEdge.X - want->getBoundingBox().MinEdge.X, 5.0f);

        // Later changes: a top group moved, one inside turned, one hidden; the root moved.
        for (CRootSceneNode* root : {got.get(), want.get()}) {
            scene::ISceneNode& first = *Children(*root)[0];
            first.setPosition(core::vector3df(1.0f, 2.0f, 3.0f));
            Children(*Children(*root)[3])[1]->setRotation(core::quaternion(0.0f, 0.0f, std::sin(1.0f), std::cos(1.0f)));
            Children(*root)[1]->setVisible(false);
            root->setPosition(core::vector3df(0.0f, -7.0f, 0.0f));
            root->updateAbsolutePosition(true);
            root->computeBoundingBox();
        }
        EXPECT_GE(CompareTrees(*got, *want), 13);
    }
}

// Every instance kind (cameras, controllers, lights, particle systems, node instances...) in one
// scene built at once by the default factory: the same tree as post-load's walks leave.
TEST_F(SceneConstruction, AWholeSceneOfEveryInstanceKindComesOutAsPostLoadsWalksLeaveIt)
{
    Write("every.lsdb", lsdb::EveryInstanceDatabase());
    // The default factory is used here, not the recording one, so the nodes are the ones it makes
    // itself for each kind.
    boost::intrusive_ptr<CRootSceneNode> got = CColladaDatabase::constructScene(Driver.get(), "every.lsdb", 0, nullptr);
    CColladaDatabase db("every.lsdb");
    boost::intrusive_ptr<CRootSceneNode> want = db.constructVisualScene(Driver.get(), 0);
    ASSERT_TRUE(got);
    ASSERT_TRUE(want);
    PostLoadAsTwoWalks(*want);
    EXPECT_GE(CompareTrees(*got, *want), 12);
}

// Most records of a large scene are groups holding only instances of one geometry with one
// material and no children. Built at once by the default factory, each must come out as the
// general construction and post-load's two walks leave it, bit for bit, whatever its transform,
// visibility or instances, and among records of other shapes; each node held by its parent alone.
TEST_F(SceneConstruction, LeafRecordsOfAWholeSceneComeOutAsPostLoadsWalksLeaveThem)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase {
        const char* Name;
        // A plain function pointer, so the lambdas in the table can capture nothing. That is why
        // the infinity comes in as the second argument; changes that do not need it leave it
        // unnamed.
        void (*Change)(lsdb::Node&, float);
        // The changed records; the first one of a geometry makes its mesh, the next one leaves
        // it to first use, and only those after are built as the remembered geometry's.
        std::vector<int> Changed{2, 3, 5};
    };
    const SCase cases[] = {
        {"moved", [](lsdb::Node& n, float) { n.Position[2] = 4.5f; }},
        {"turned and scaled",
         [](lsdb::Node& n, float) {
             n.Rotation[1] = std::sin(0.4f);
             n.Rotation[3] = std::cos(0.4f);
             n.Scale[0] = 2.5f;
         }},
        {"hidden", [](lsdb::Node& n, float) { n.Visible = 0; }},
        {"a negative zero in its move", [](lsdb::Node& n, float) { n.Position[1] = -0.0f; }},
        {"an infinite move", [](lsdb::Node& n, float big) { n.Position[0] = big; }},
        {"a move that is not a number", [](lsdb::Node& n, float) { n.Position[2] = std::numeric_limits<float>::quiet_NaN(); }},
        {"named", [](lsdb::Node& n, float) { n.Name = std::string("a leaf whose name outgrows a short string"); }},
        {"two instances on their own layers",
         [](lsdb::Node& n, float) {
             // Set before the second instance is added, because push_back may move the list. The
             // new instance is then reached through back().
             n.Instances[0].RenderingLayer = 2;
             n.Instances.push_back(lsdb::GeometryInstance("#quad", {0}));
             n.Instances.back().RenderingLayer = 5;
         }},
        {"an instance without material", [](lsdb::Node& n, float) { n.Instances = {lsdb::GeometryInstance("#quad", {})}; }},
        {"an instance of the other material", [](lsdb::Node& n, float) { n.Instances = {lsdb::GeometryInstance("#quad", {1})}; }},
        {"no instance", [](lsdb::Node& n, float) { n.Instances.clear(); }},
        {"an instance of a geometry of another box",
         [](lsdb::Node& n, float) { n.Instances = {lsdb::GeometryInstance("#wide", {0})}; }},
        // A product with the rest matrix's zeros gives no zero for such an edge.
        {"instances of a geometry whose box has no end",
         [](lsdb::Node& n, float) { n.Instances = {lsdb::GeometryInstance("#endless", {0})}; },
         {2, 3, 4, 5}},
        {"instances of a geometry whose box is not a number",
         [](lsdb::Node& n, float) { n.Instances = {lsdb::GeometryInstance("#unknown", {0})}; },
         {2, 3, 4, 5}},
        {"a child", [](lsdb::Node& n, float) { n.Children.push_back(TurnedGroup(n.Id + "c", 1.0f, 0.2f, 1.5f)); }},
        {"a light beside its geometry",
         [](lsdb::Node& n, float) {
             lsdb::Instance light;
             light.Kind = 4;
             light.Url = std::string("#sun");
             n.Instances.push_back(light);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Seven records, 0 to 6. For "quad", records 0 and 1 take the first two roles named above,
        // so the changed records 2, 3 and 5 come after them, with the plain ones 4 and 6 in
        // between. For "endless" and "unknown" records 2 and 3 take those roles, so 4 and 5 are
        // needed as well.
        lsdb::Database d = lsdb::ManyNodesDatabase(7);
        // Gives the case that lists material 1 a record to refer to, next to the material the
        // database already has.
        d.Materials.push_back(lsdb::Material{"m1", {}, {}, 0, {}});
        d.Geometries.push_back(lsdb::Geometry{"wide", 0, lsdb::QuadsMesh(1)});
        const float wideBox[6] = {-3.0f, -0.5f, 0.0f, 6.0f, 2.0f, 0.25f};
        // Six floats, the lower edge and then the upper one. The box is uneven on purpose of the
        // check: -3 to 6 in x differs from the quad's -1 to 1, so a box remembered from the wrong
        // geometry would show in the group's box.
        std::copy(std::begin(wideBox), std::end(wideBox), d.Geometries.back().MeshData->Box);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // One infinite and one NaN edge. Infinity times 0 is NaN, so even a matrix that only moves
        // cannot be handled by adding the move to the edges and still give the general result.
        const std::pair<const char*, std::array<float, 6>> odd[] = {
            {"endless", {-3.0f, -0.5f, -inf, 6.0f, 2.0f, 0.25f}}, {"unknown", {-3.0f, nan, 0.0f, 6.0f, 2.0f, 0.25f}}};
        for (const auto& [id, box] : odd) {
            d.Geometries.push_back(lsdb::Geometry{id, 0, lsdb::QuadsMesh(1)});
            std::copy(box.begin(), box.end(), d.Geometries.back().MeshData->Box);
        }
        lsdb::Light sun;
        sun.Id = "sun";
        d.Lights = {sun};
        // The first record makes the mesh; the changed ones stand among plain ones.
        for (int i : c.Changed)
            c.Change(d.VisualScenes[0].Nodes[static_cast<std::size_t>(i)], inf);
        const std::string name = std::string("leaves_") + std::to_string(&c - cases) + ".lsdb";
        Write(name, d);
        boost::intrusive_ptr<CRootSceneNode> got = CColladaDatabase::constructScene(Driver.get(), name.c_str(), 0, nullptr);
        CColladaDatabase db(name.c_str());
        ASSERT_TRUE(db.isLoaded());
        boost::intrusive_ptr<CRootSceneNode> want = db.constructVisualScene(Driver.get(), 0);
        ASSERT_TRUE(got);
        ASSERT_TRUE(want);
        PostLoadAsTwoWalks(*want);
        EXPECT_TRUE(got->isPostLoaded());
        // The plain scene has 1 root, 7 records and 7 mesh nodes, which makes 15. The case without
        // instances loses three mesh nodes and comes to exactly 12.
        EXPECT_GE(CompareTrees(*got, *want), 12);
        EXPECT_EQ(0, std::memcmp(&got->getBoundingBox(), &want->getBoundingBox(), sizeof(core::aabbox3df)));
        const std::vector<scene::ISceneNode*> gots = Children(*got), wants = Children(*want);
        ASSERT_EQ(gots.size(), wants.size());
        for (std::size_t i = 0; i < gots.size(); ++i) {
            const scene::ISceneNode& g = *gots[i];
            const scene::ISceneNode& w = *wants[i];
            EXPECT_STREQ(g.getUID(), w.getUID());
            EXPECT_STREQ(g.getName(), w.getName());
            // Children returns plain pointers, so the parent's reference is the only one expected.
            // A higher count means that the build kept a reference, and the node would outlive its
            // removal from the tree.
            EXPECT_EQ(g.getReferenceCount(), 1);
            const std::vector<scene::ISceneNode*> gm = Children(g), wm = Children(w);
            ASSERT_EQ(gm.size(), wm.size());
            for (std::size_t k = 0; k < gm.size(); ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(gm[k]->getReferenceCount(), 1);
                EXPECT_EQ(gm[k]->getRenderingLayer(), wm[k]->getRenderingLayer());
                EXPECT_EQ(gm[k]->getMaterialCount(), wm[k]->getMaterialCount());
                // The two trees have separate roots and so separate material objects. Their
                // pointers cannot be compared with each other, only whether a material is there at
                // all.
                EXPECT_EQ(static_cast<bool>(gm[k]->getMaterial(0)), static_cast<bool>(wm[k]->getMaterial(0)));
                // Each root shares one material a record: the first record's or another, alike.
                EXPECT_EQ(gm[k]->getMaterial(0) == Children(*gots[0])[0]->getMaterial(0),
                          wm[k]->getMaterial(0) == Children(*wants[0])[0]->getMaterial(0));
            }
        }
        // Changes after: the scene goes on as one built the general way does.
        for (CRootSceneNode* root : {got.get(), want.get()}) {
            // Records 2 and 3 are changed ones in every case. Record 3 is moved and record 2 is
            // made visible, which for the hidden case brings a node back that was hidden when it
            // was built.
            Children(*root)[3]->setPosition(core::vector3df(1.0f, 2.0f, 3.0f));
            Children(*root)[2]->setVisible(true);
            root->setPosition(core::vector3df(0.0f, -7.0f, 0.0f));
            root->updateAbsolutePosition(true);
            root->computeBoundingBox();
        }
        EXPECT_GE(CompareTrees(*got, *want), 12);
    }
}

} // namespace
} // namespace constructiontest
