// What ends a scene's construction and what the root does with the finished tree: the
// animator asked for by flag, light parameters bound by URL, camera targets, particle systems
// and forces wired to their nodes, coronas materials, inverse-kinematics solvers, and
// construction by library index.
#include "ConstructionTestSupport.h"

#include "lumora/collada/effect/EffectTestSupport.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/node/CCameraSceneNode.h"
#include "lumora/collada/node/CCoronasSceneNode.h"
#include "lumora/particles/forces/IForceSceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "vntools/LsdbSamples.h"

#include <string>
#include <vector>

namespace constructiontest {
namespace {

// A node of an interface that draws nothing.
template <class Interface>
class Drawless : public Interface {
public:
    using Interface::Interface;
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<scene::ISceneNode> clone() const override { return nullptr; }
    // getBoundingBox returns a reference, so the box has to live as long as the node does.
    core::aabbox3df Box;
};

// Writes its calls into a log owned by somebody else, so a test can check the order in which
// construction prepares and attaches the system. The log is held by reference and must outlive the
// node.
class TestParticleSystem : public Drawless<ps::IParticleSystemSceneNode> {
public:
    explicit TestParticleSystem(std::vector<std::string>& log) : Drawless(std::vector<std::string>{}), Log(log) {}
    void addMaterial(const boost::intrusive_ptr<video::CMaterial>& material) override
    {
        // A null material leaves no entry, so the log counts only materials that were really
        // delivered.
        if (material)
            Log.push_back("addMaterial");
    }
    void initParticleSystem(video::IVideoDriver*, bool, std::uint32_t,
                            const boost::intrusive_ptr<const scene::CMeshBuffer>&) override
    {
    }
    int getParticleCount() const override { return 0; }
    void* getParticleSystemParameter(const char*) override { return nullptr; }
    void updateRenderData(int) override {}
    bool init() override
    {
        Log.push_back("init");
        return true;
    }
    void attach(scene::ISceneNode* root) override
    {
        Log.push_back("attach");
        AttachedTo = root;
    }
    std::vector<std::string>& Log;
    scene::ISceneNode* AttachedTo = nullptr;
};

class TestForce : public Drawless<ps::IForceSceneNode> {
public:
    // Keeps a plain pointer on purpose: the node passed in is the force's own parent, which
    // already holds the force, and a counted pointer back to it would make a cycle that never
    // frees either.
    void setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node) override { Placement = node.get(); }
    scene::ISceneNode* Placement = nullptr;
};

// Particle systems, forces and cameras of the test's own classes.
class WiringFactory : public CColladaFactory {
public:
    // Shared by the particle systems this factory makes, in call order. Googletest builds a new
    // fixture for each test, so it starts empty there, but it is not cleared between two builds
    // within one test.
    std::vector<std::string> Log;
    // Read whenever a camera is created, so it has to be set before constructScene; changing it
    // later does not touch cameras already built.
    std::string CameraTarget;
    bool ExternAnimators = true;

    boost::intrusive_ptr<scene::ISceneNode> createParticleSystem(const CColladaDatabase&, video::IVideoDriver*,
                                                                 const SEmitter*, const res::vector<res::String>*,
                                                                 CRootSceneNode*) override
    {
        return new TestParticleSystem(Log);
    }
    boost::intrusive_ptr<scene::ISceneNode> createParticleSystemWindForce(const CColladaDatabase&,
                                                                          const SForce*) override
    {
        return new TestForce();
    }
    boost::intrusive_ptr<scene::ICameraSceneNode> createCameraNode(const CColladaDatabase& db,
                                                                  const SCamera* camera) override
    {
        boost::intrusive_ptr<CCameraSceneNode> node(new CCameraSceneNode(db, *camera));
        // The camera leaves here knowing its target only as a URL. Turning that into a node is the
        // work of the construction under test, since the target may not have been built yet.
        node->setTargetURL(CameraTarget.c_str());
        return node;
    }
    bool getCreateAndAddAnimatorsForExternEmitters(const CColladaDatabase&) override { return ExternAnimators; }
};

// Looks at direct children only and compares UIDs with exact case, unlike the camera target
// look-up tested below. Answers null when there is no match. The cast is needed because the loop
// sees the children as const.
scene::ISceneNode* ChildNamed(scene::ISceneNode& node, const char* uid)
{
    for (const scene::ISceneNode& child : node.getChildren())
        if (std::strcmp(child.getUID(), uid) == 0)
            return const_cast<scene::ISceneNode*>(&child);
    return nullptr;
}

// Accepts null so that it can wrap ChildNamed directly: a missing parent and a parent without
// children both come out as null, which the caller then asserts on.
scene::ISceneNode* FirstChild(scene::ISceneNode* node)
{
    return node == nullptr || node->getChildren().empty() ? nullptr
                                                          : const_cast<scene::ISceneNode*>(&node->getChildren().front());
}

class SceneCompletion : public ConstructionTest {
protected:
    // As a fixture member it outlives the scenes built inside a test body, which keeps the log
    // reference in each TestParticleSystem valid until the node is gone.
    WiringFactory Factory;
};

TEST_F(SceneCompletion, AnimatorIsBuiltOnlyWhenAskedAndTheDatabaseHasAnimations)
{
    lsdb::Database still = lsdb::SampleDatabase();
    // The same sample with animations and events removed, so the two files differ only in what an
    // animator could be made from.
    still.Animations.clear();
    still.Events.reset();
    Write("animated.lsdb", lsdb::SampleDatabase());
    Write("still.lsdb", still);
    struct Row {
        const char* File;
        unsigned Flags;
        std::size_t Animators;
    };
    // Each condition fails once on its own: animations without the flag give 0 animators, the flag
    // without animations gives 0, and only both together give 1.
    const Row rows[] = {
        {"animated.lsdb", 0, 0},
        {"animated.lsdb", CColladaDatabase::ECF_ANIMATOR, 1},
        {"still.lsdb", CColladaDatabase::ECF_ANIMATOR, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.File) + " flags " + std::to_string(row.Flags));
        boost::intrusive_ptr<CRootSceneNode> root =
            CColladaDatabase::constructScene(Driver.get(), row.File, row.Flags, nullptr);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->getAnimators().size(), row.Animators);
        if (row.Animators != 0) {
            EXPECT_NE(dynamic_cast<CSceneNodeAnimatorSet*>(root->getAnimators().front().get()), nullptr);
        }
    }
    // Without a scene there is no flag to ask with, so the result depends on the file alone. No
    // animations, no such file and a null file handle all give a null animator rather than an
    // error.
    EXPECT_TRUE(CColladaDatabase::constructAnimator("animated.lsdb", nullptr));
    EXPECT_FALSE(CColladaDatabase::constructAnimator("still.lsdb", nullptr));
    EXPECT_FALSE(CColladaDatabase::constructAnimator("absent.lsdb", nullptr));
    EXPECT_FALSE(CColladaDatabase::constructAnimator(boost::intrusive_ptr<io::IReadFile>(), nullptr));
}

TEST_F(SceneCompletion, NodeOfAnotherFilePlaysThatFilesAnimationsWhenTheFactorySaysSo)
{
    Write("level/animated.lsdb", lsdb::SampleDatabase());
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = "scene";
    lsdb::Node holder;
    holder.Id = "holder";
    lsdb::Instance other;
    other.Kind = 10;
    other.Url = std::string("#root");
    // The referring file is level/main.lsdb and the reference carries no directory, so the build
    // has to get from this bare name to level/animated.lsdb.
    other.File = std::string("animated.lsdb");
    // This instance leaves File unset, which makes it a reference within main.lsdb itself: the
    // control case for the factory's answer.
    lsdb::Instance same;
    same.Kind = 10;
    same.Url = std::string("#holder2");
    lsdb::Node holder2;
    holder2.Id = "holder2";
    holder.Instances = {other};
    holder2.Instances = {};
    lsdb::Node local;
    local.Id = "local";
    local.Instances = {same};
    // holder2 is a top-level node and also the target of local's instance, so it is built once in
    // its own place and once more below local.
    scene.Nodes = {holder, holder2, local};
    d.VisualScenes = {scene};
    Write("level/main.lsdb", d);
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        // The factory is asked during construction, so the answer must be in place before each
        // build. With true the foreign child carries 1 animator, with false 0, while the child
        // below local has none both times.
        Factory.ExternAnimators = answer;
        boost::intrusive_ptr<CRootSceneNode> root =
            CColladaDatabase::constructScene(Driver.get(), "level/main.lsdb", 0, &Factory);
        ASSERT_TRUE(root);
        scene::ISceneNode* child = FirstChild(ChildNamed(*root, "holder"));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getType(), CRootSceneNode::Type);
        EXPECT_EQ(child->getAnimators().size(), answer ? 1u : 0u);
        // A node of the same file names no file to take animations from.
        scene::ISceneNode* local = FirstChild(ChildNamed(*root, "local"));
        ASSERT_NE(local, nullptr);
        EXPECT_TRUE(local->getAnimators().empty());
    }
}

TEST_F(SceneCompletion, ParticleSystemsForcesCamerasAndCoronasAreWiredToTheFinishedTree)
{
    lsdb::Database d = lsdb::EveryInstanceDatabase();
    for (lsdb::Node& node : d.VisualScenes[0].Nodes) {
        // Two materials are named but only index 1 exists in the library. The particle system must
        // therefore log a single addMaterial, and the coronas node must end up with m1 as material
        // 0.
        if (node.Id == "kind8" || node.Id == "kind11") {
            node.Instances[0].Materials.resize(2);
            node.Instances[0].Materials[0].Index = 1;
            node.Instances[0].Materials[1].Index = 7; // outside the library: skipped
        }
    }
    Write("scene.lsdb", d);
    Factory.CameraTarget = "#KIND3";
    boost::intrusive_ptr<CRootSceneNode> root =
        CColladaDatabase::constructScene(Driver.get(), "scene.lsdb", 0, &Factory);
    ASSERT_TRUE(root);

    // The emitter's system gets its materials, is prepared, then attached once the tree is built.
    EXPECT_EQ(Factory.Log, (std::vector<std::string>{"addMaterial", "init", "attach"}));
    // The cast doubles as a check that the node came from WiringFactory and not from the default
    // hook.
    auto* system = dynamic_cast<TestParticleSystem*>(FirstChild(ChildNamed(*root, "kind8")));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->AttachedTo, root.get());
    // The Nimbus emitter's node comes from the default hook and is listed too.
    ASSERT_EQ(root->getParticleSystems().size(), 2u);
    EXPECT_EQ(root->getParticleSystems().front(), system);

    // The force takes its placement from the node that holds it.
    auto* force = dynamic_cast<TestForce*>(FirstChild(ChildNamed(*root, "kind12")));
    ASSERT_NE(force, nullptr);
    // The pointer is compared with the holding node, not with the root: a force placed by the root
    // would ignore the transformation of the node it was put under.
    EXPECT_EQ(force->Placement, ChildNamed(*root, "kind12"));

    // The camera's target is found by UID ignoring case.
    ASSERT_EQ(root->getCameras().size(), 1u);
    EXPECT_EQ(root->getCameras().front()->getTargetNode().get(), ChildNamed(*root, "kind3"));

    // Coronas take the instance's material by index in the file's library.
    auto* coronas = dynamic_cast<CCoronasSceneNode*>(FirstChild(ChildNamed(*root, "kind11")));
    ASSERT_NE(coronas, nullptr);
    ASSERT_TRUE(coronas->getMaterial(0));
    EXPECT_STREQ(coronas->getMaterial(0)->getName(), "m1");
}

TEST_F(SceneCompletion, CameraWithoutTargetOrWithAnUnknownOneHasNone)
{
    Write("scene.lsdb", lsdb::EveryInstanceDatabase());
    // An empty URL and one that matches no node are separate paths to the same result: the scene
    // still builds and still lists its camera, which merely has no target.
    for (const char* target : {"", "#nowhere"}) {
        SCOPED_TRACE(target);
        Factory.CameraTarget = target;
        boost::intrusive_ptr<CRootSceneNode> root =
            CColladaDatabase::constructScene(Driver.get(), "scene.lsdb", 0, &Factory);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->getCameras().size(), 1u);
        EXPECT_FALSE(root->getCameras().front()->getTargetNode());
    }
}

TEST_F(SceneCompletion, InverseKinematicsSolversAreFoundByNodeNameAndRegisteredEachFrame)
{
    Write("scene.lsdb", lsdb::EveryInstanceDatabase());
    boost::intrusive_ptr<CRootSceneNode> root =
        CColladaDatabase::constructScene(Driver.get(), "scene.lsdb", 0, &Factory);
    ASSERT_TRUE(root);
    // Building a scene does not create the animator; the first addIKSolver call does. This check
    // has to come before that call.
    EXPECT_FALSE(root->getIKAnimator());
    EXPECT_FALSE(root->addIKSolver("missing", 2, scene::EIKST_CCD));
    ASSERT_TRUE(root->getIKAnimator()) << "made on first use even when the node is missing";
    // Solvers are looked up by node name, so this is not the UID kind3 that the other tests use to
    // find the same kind of node.
    boost::intrusive_ptr<scene::CIKSolver> solver = root->addIKSolver("KIND3-NAME", 2, scene::EIKST_CCD);
    EXPECT_TRUE(solver);

    // Each frame the root hands its animator to the scene manager, which keeps it for the frame.
    const int before = root->getIKAnimator()->getReferenceCount();
    root->onAnimate(16.0f);
    EXPECT_EQ(root->getIKAnimator()->getReferenceCount(), before) << "no scene manager yet";
    // From here on onAnimate has somewhere to register the animator. The count then rises by
    // exactly one, the manager's hold, which shows a single registration per frame.
    root->setSceneManager(Manager.get());
    root->onAnimate(16.0f);
    EXPECT_EQ(root->getIKAnimator()->getReferenceCount(), before + 1);

    // The scene manager's hold from the last frame may still keep the animator alive, so the check
    // is that the root has let go of its own pointer, not that the object is destroyed.
    root->removeIKSolvers();
    EXPECT_FALSE(root->getIKAnimator());
    root->removeIKSolvers(); // nothing left to remove
}

TEST_F(SceneCompletion, VisualScenesAndGeometriesByLibraryIndex)
{
    lsdb::Database d = lsdb::EveryInstanceDatabase();
    lsdb::VisualScene second;
    second.Id = "second";
    second.Name = std::string("Second");
    // One node is enough to tell the scenes apart: index 0 must give 12 children and index 1 just
    // 1, so a build that ignored the index would fail.
    second.Nodes = {lsdb::ManyNodesDatabase(1).VisualScenes[0].Nodes[0]};
    d.VisualScenes.push_back(second);
    Write("scene.lsdb", d);
    CColladaDatabase db("scene.lsdb", &Factory);
    ASSERT_TRUE(db.isLoaded());
    struct Row {
        int Index;
        const char* Name; // null: nothing is built
        std::size_t Children;
    };
    // With two scenes in the library, 2 is the first index past the end and -1 lies before the
    // start. Both bounds are tested because the index is signed.
    const Row rows[] = {{0, "Scene", 12}, {1, "Second", 1}, {2, nullptr, 0}, {-1, nullptr, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Index);
        boost::intrusive_ptr<CRootSceneNode> root = db.constructVisualScene(Driver.get(), row.Index);
        if (row.Name == nullptr) {
            EXPECT_FALSE(root);
            // For a bad index a root passed in comes back unchanged, not replaced by null, so a
            // caller who supplies one cannot detect the failure from the returned pointer.
            boost::intrusive_ptr<CRootSceneNode> existing(new CRootSceneNode(db));
            EXPECT_EQ(db.constructVisualScene(Driver.get(), row.Index, existing), existing);
            EXPECT_TRUE(existing->getChildren().empty());
            continue;
        }
        ASSERT_TRUE(root);
        EXPECT_STREQ(root->getName(), row.Name);
        EXPECT_EQ(root->getChildren().size(), row.Children);
    }
    boost::intrusive_ptr<IMesh> mesh = db.constructGeometry(Driver.get(), 0);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getMeshBufferCount(), 2u);
    // Index 0 is the one geometry, so 1 and -1 are the nearest values outside on either side.
    EXPECT_FALSE(db.constructGeometry(Driver.get(), 1));
    EXPECT_FALSE(db.constructGeometry(Driver.get(), -1));
}

// Light parameters named by URL: a light of the scene, one of the engine scene found by the
// factory's default look-up, one the factory makes without a parent, and one nobody answers.
class LightURLs : public effecttest::EffectTest {
protected:
    // Adds a real scene manager to the test device, because the factory's default look-up searches
    // the engine scene and needs one with a root node to search.
    class SceneDevice : public lsdbtest::TestDevice {
    public:
        SceneDevice(vnf::Fs& fs, const boost::intrusive_ptr<video::IVideoDriver>& driver) : TestDevice(fs)
        {
            SceneManager = new scene::CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr,
                                                    nullptr, nullptr);
        }
        // This body runs before the base class is destroyed, so the scene manager and the nodes it
        // holds are released while the device is still whole.
        ~SceneDevice() override { SceneManager.reset(); }
    };

    // Answers one URL itself and leaves the rest to the base class, so a single resolve pass
    // covers both the factory's own light and the default look-up. The comparison includes the
    // '#', as the hook receives the URL unstripped.
    class MoonFactory : public CColladaFactory {
    public:
        boost::intrusive_ptr<scene::CLightSceneNode>
        getExternalLightSceneNode(const CColladaDatabase& db, const boost::intrusive_ptr<const video::CMaterialRenderer>& r,
                                  std::uint16_t parameter, std::uint32_t element, const char* url) override
        {
            if (std::strcmp(url, "#moon") == 0)
                return Moon;
            return CColladaFactory::getExternalLightSceneNode(db, r, parameter, element, url);
        }
        // Made without a parent, which is what lets the root adopt it. The factory keeps its own
        // reference, so the light can still be compared after the scene has taken it.
        boost::intrusive_ptr<scene::CLightSceneNode> Moon{new scene::CLightSceneNode()};
    };

    // Must stay declared before SceneCache: members are initialised in declaration order, and the
    // cache is built from this pointer. Destruction runs in reverse, so the cache goes before its
    // device.
    boost::intrusive_ptr<SceneDevice> Scene{new SceneDevice(Data.Fs(), Driver)};
    // The cache every database of the test opens through; its device has an engine scene.
    boost::intrusive_ptr<CResFileManager> SceneCache{new CResFileManager(Scene.get())};
    MoonFactory Lights;
};

TEST_F(LightURLs, EachLinkIsBoundToItsLightOrLogged)
{
    lsdb::Database d = lsdb::EveryInstanceDatabase();
    lsdb::Light lampRecord;
    lampRecord.Id = "lamp";
    d.Lights.push_back(lampRecord);
    Write("scene.lsdb", d);
    CColladaDatabase db("scene.lsdb", &Lights);
    boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(Driver.get(), 0);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->getURLsToResolve().empty());
    scene::CLightSceneNode* sun = root->getLight("sun");
    ASSERT_NE(sun, nullptr);
    // "lamp" lives in the engine scene, outside the built one.
    boost::intrusive_ptr<scene::CLightSceneNode> lamp = db.constructLight(db.getLight("lamp"), nullptr);
    ASSERT_TRUE(lamp);
    Scene->getSceneManager()->getRootSceneNode()->addChild(lamp);

    // One light parameter with several elements lets every link use its own slot, 0 to 3, so a
    // wrong binding cannot overwrite another link's result.
    boost::intrusive_ptr<video::CMaterialRenderer> r =
        HandBuilt("Lit", {renderertest::def("Lights", video::ESPT_CONSTANT, video::ESPVT_LIGHT, 4)});
    ASSERT_TRUE(r);
    const std::uint16_t id = r->getParameterID("Lights");
    boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(r, "lit", 0);
    ASSERT_TRUE(material);
    // These calls only queue the links; binding happens in resolveURLs. The third names the
    // renderer instead of a material, since both kinds of target can carry a light parameter.
    root->addURLToResolve(material, id, 0, "#sun");
    root->addURLToResolve(material, id, 1, "LAMP");
    root->addURLToResolve(r, id, 2, "#moon");
    root->addURLToResolve(material, id, 3, "#nowhere");
    // Taken before resolving so that the later count shows how many lights joined the root: of the
    // three lights found, just one may add a child.
    const std::size_t children = root->getChildren().size();
    root->resolveURLs();

    // Generic because it reads from a material and from a renderer alike. The output starts as
    // null, so for element 3 the read itself must succeed and yet deliver no light.
    auto lightOf = [&](auto& target, std::uint32_t element) {
        boost::intrusive_ptr<video::CLight> out;
        EXPECT_TRUE(target.getParameter(id, element, out));
        return out;
    };
    EXPECT_EQ(lightOf(*material, 0), sun->getLight()) << "a light of the scene, by '#' and UID";
    EXPECT_EQ(lightOf(*material, 1), lamp->getLight()) << "the engine scene's, by the whole URL ignoring case";
    EXPECT_EQ(lightOf(*r, 2), Lights.Moon->getLight()) << "the factory's own, on the renderer";
    EXPECT_FALSE(lightOf(*material, 3));
    EXPECT_TRUE(Log->has(ELL_ERROR, "failed to resolve light parameter"));
    // Only the light without a parent joins the scene.
    EXPECT_EQ(root->getChildren().size(), children + 1);
    EXPECT_EQ(Lights.Moon->getParent(), root.get());
    EXPECT_EQ(root->getLights().back(), Lights.Moon.get());
    // The lamp already had a parent, so binding it must not move it out of the engine scene.
    EXPECT_EQ(lamp->getParent(), Scene->getSceneManager()->getRootSceneNode());
    EXPECT_TRUE(root->getURLsToResolve().empty());

    // The default look-up answers lights only.
    EXPECT_EQ(getExternalLightSceneNodeDefault("x#lamp"), lamp);
    // A node of another type with a findable UID. The next line proves the engine scene does find
    // it, so the null that follows comes from its type and not from a failed search.
    Scene->getSceneManager()->getRootSceneNode()->addChild(new CSceneNode(db, db.getNode("kind3")));
    EXPECT_TRUE(Scene->getSceneManager()->getSceneNodeFromUID("kind3"));
    EXPECT_FALSE(getExternalLightSceneNodeDefault("#kind3")) << "a node that is not a light";
    EXPECT_FALSE(getExternalLightSceneNodeDefault(nullptr));
}

} // namespace
} // namespace constructiontest
