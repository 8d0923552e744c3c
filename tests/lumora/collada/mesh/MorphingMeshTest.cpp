// Morphing meshes built from a database's morph controllers: the positions and normals drawn
// are the weighted sum of the base's and the targets', in shared and kept buffer modes; damaged
// controllers are refused with an error; morph-weight tracks bind to the weights.
#include "lumora/collada/construction/ConstructionTestSupport.h"
#include "lumora/collada/construction/DrawRecordingDriver.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/mesh/CMorphingMesh.h"
#include "support/CaseName.h"
#include "vntools/LsdbLevels.h"

#include <array>
#include <string>

namespace constructiontest {
namespace {

using Vec = std::array<float, 3>;

// The quads the writer makes: vertex v of buffer b before any move.
Vec Corner(std::uint32_t buffer, std::uint32_t v)
{
    // Corners run anticlockwise from the lower left, and each buffer sits 3 further along x.
    // Vertex 2 of buffer 1 is therefore (4, 1, 0), and the 2-wide quads never overlap.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    return {3.0f * static_cast<float>(buffer) + corners[v][0], corners[v][1], 0.0f};
}

// Selects the kept mode by refusing to share for every controller. Tests pass a null factory to
// get the shared mode instead.
class KeptFactory : public CColladaFactory {
public:
    bool isSharingMorphingBuffer(const CColladaDatabase&, const SController*) override { return false; }
};

// Fixture that swaps the base fixture's driver and manager for recording ones, so a test can build
// a scene, draw one node and compare the vertex positions that reached the driver.
class Morphing : public ConstructionTest {
protected:
    Morphing()
    {
        // Recorder and Driver are the same object; Recorder keeps the concrete type so that Draws
        // can be read. The old manager goes before its driver is replaced, and the new one is made
        // only once Driver is the recorder.
        Recorder = new DrawRecordingDriver(Device.get());
        Manager.reset();
        Driver = Recorder;
        Manager = new RecordingSceneManager(Driver);
    }
    // Drops the scene first, while the recorder and the inherited driver and manager still exist.
    ~Morphing() override { Root.reset(); }

    void Build(std::uint32_t method, float w1, float w2, CColladaFactory* factory = nullptr)
    {
        Write("morphs.lsdb", lsdb::MorphDatabase(method, w1, w2));
        Root = CColladaDatabase::constructScene(Driver.get(), "morphs.lsdb", 0, factory);
        // A null root leaves Build here, before the next line would dereference it.
        ASSERT_TRUE(Root);
        Root->setSceneManager(Manager.get());
    }
    // Null both for an unknown id and for a mesh of another type. The raw pointer takes no
    // reference, so a test that needs the mesh after Root is gone must hold its own.
    CMorphingMesh* Morph(const char* id) const { return dynamic_cast<CMorphingMesh*>(Root->getMorphingMesh(id)); }
    CMeshSceneNode* NodeOf(const char* controller) const
    {
        // The node carrying the mesh is the first child of the node whose UID is "n-" plus the
        // controller id. It is returned uncounted and stays valid only while the scene holds it.
        boost::intrusive_ptr<scene::ISceneNode> top = Root->getSceneNodeFromUID((std::string("n-") + controller).c_str());
        if (!top || top->getChildren().empty())
            return nullptr;
        return dynamic_cast<CMeshSceneNode*>(const_cast<scene::ISceneNode*>(&*top->getChildren().begin()));
    }
    // Registers and draws the node; the positions of each draw, in order.
    std::vector<std::vector<float>> Drawn(CMeshSceneNode& node)
    {
        // Both lists are cleared so that the result covers this call alone. Registration fills
        // Entries, and each entry is then rendered with its own RenderData; a node that registers
        // nothing gives an empty result.
        Manager->Entries.clear();
        Recorder->Draws.clear();
        node.onRegisterSceneNode(nullptr);
        for (const auto& entry : Manager->Entries)
            node.render(reinterpret_cast<void*>(entry.RenderData));
        std::vector<std::vector<float>> out;
        for (const auto& draw : Recorder->Draws)
            out.push_back(draw.Positions);
        return out;
    }
    // Positions the base, t1 (+4 z) and t2 (+8 x) weighed: w0 base + w1 t1 + w2 t2.
    static std::vector<float> Expected(std::uint32_t buffer, float w0, float w1, float w2)
    {
        // All shapes share the same corners, so a corner scales by the sum of the weights and only
        // the offsets are weighed singly. Buffer 1 with weights 1, 0.5, 0 turns vertex 0 from (2,
        // -1, 0) into (3, -1.5, 2).
        std::vector<float> out;
        for (std::uint32_t v = 0; v < 4; ++v) {
            const Vec c = Corner(buffer, v);
            out.push_back((w0 + w1 + w2) * c[0] + 8.0f * w2);
            out.push_back((w0 + w1 + w2) * c[1]);
            out.push_back((w0 + w1 + w2) * c[2] + 4.0f * w1);
        }
        return out;
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
    {
        // A size mismatch returns here, so the loop cannot index past the end of want.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << "value " << i;
    }

    boost::intrusive_ptr<DrawRecordingDriver> Recorder;
    boost::intrusive_ptr<CRootSceneNode> Root;
};

// W1 and W2 are the weights written to the file; Base, T1 and T2 are what should be left after
// blending. Normalised gives the base 1 - W1 - W2, relative leaves it at 1.
struct BlendCase {
    const char* Name;
    std::uint32_t Method; // 0 normalised
    float W1, W2;
    float Base, T1, T2; // the weights the drawn positions show
};

// Morphing already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring a second one.
class MorphingBlend : public Morphing, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(MorphingBlend, DrawsTheWeighedPositionsAndNormals)
{
    const BlendCase& c = GetParam();
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "shared");
        KeptFactory keptFactory;
        Build(c.Method, c.W1, c.W2, kept ? &keptFactory : nullptr);
        CMorphingMesh* morph = Morph("morph");
        ASSERT_NE(morph, nullptr);
        EXPECT_EQ(morph->getType(), ECMT_MORPHING);
        ASSERT_EQ(morph->getMeshBufferCount(), 2u);
        // The base counts as target 0, so two morph targets make three.
        ASSERT_EQ(morph->getTargetCount(), 3u);
        // Index 2 is one past the two buffers and must give null.
        EXPECT_EQ(morph->getMaterial(2), nullptr);
        CMeshSceneNode* node = NodeOf("morph");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getDatabaseMesh(), morph);

        const auto drawn = Drawn(*node);
        ASSERT_EQ(drawn.size(), 2u);
        for (std::uint32_t b = 0; b < 2; ++b)
            ExpectNear(drawn[b], Expected(b, c.Base, c.T1, c.T2));
        EXPECT_EQ(morph->isBufferPrepared(0), kept) << "a scratch buffer goes back after drawing";

        if (kept) {
            // Normals (base +Z, t1 +Y, t2 +X) blend the same way and are not renormalised; the
            // kept buffer holds them (the test shader reads positions only, so a scratch buffer
            // takes none).
            const video::SVertexStream* normals =
                morph->getMeshBuffer(1)->getVertexStreams()->getStream(video::EVA_NORMAL);
            ASSERT_TRUE(normals->Buffer);
            video::SVertexStream::SMapBuffer<const unsigned char> map(*normals, video::EBRMA_READ);
            ASSERT_NE(map.get(), nullptr);
            float n[3];
            // Reads the last vertex, so a wrong stride would show. For RelativeAddsTheTargets the
            // normal is (1, 0.5, 1), of length 1.5.
            std::memcpy(n, map.get() + 3 * normals->Stride, 12);
            EXPECT_NEAR(n[0], c.T2, 1e-5f);
            EXPECT_NEAR(n[1], c.T1, 1e-5f);
            EXPECT_NEAR(n[2], c.Base, 1e-5f);
        }
        // The scene is released before keptFactory leaves scope at the end of the iteration.
        Root.reset();
    }
}

// Expected weights may round off what is negligible: in the last row t1 really weighs 1 - 1e-7,
// and the difference stays far below the 1e-5 tolerance at these coordinates.
const BlendCase kBlends[] = {
    {"NormalisedQuarters", 0, 0.25f, 0.25f, 0.5f, 0.25f, 0.25f},
    {"RelativeZeroCopiesTheBase", 1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {"RelativeAddsTheTargets", 1, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f},
    {"NormalisedOneIsTheTarget", 0, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    // 1 - 1e-7 - (1 - 1e-7) leaves the base at most 1e-7: it and the tiny first target are skipped.
    {"NegligibleLeadingWeightsAreSkipped", 0, 1e-7f, 1.0f - 1e-7f, 0.0f, 0.0f, 1.0f},
    {"NearlyAllOnTheFirstTarget", 0, 1.0f - 1e-7f, 1e-7f, 0.0f, 1.0f, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(Cases, MorphingBlend, ::testing::ValuesIn(kBlends),
                         [](const auto& info) { return vntest::CaseName(info.param.Name); });

TEST_F(Morphing, WeightsWrittenInPlaceShowAtTheNextDrawInBothModes)
{
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "shared");
        KeptFactory keptFactory;
        Build(1, 0.0f, 0.0f, kept ? &keptFactory : nullptr);
        CMorphingMesh* morph = Morph("morph");
        ASSERT_NE(morph, nullptr);
        CMeshSceneNode* node = NodeOf("morph");
        ASSERT_NE(node, nullptr);
        // Checked before the first draw, so a kept buffer cannot owe its state to drawing.
        EXPECT_EQ(morph->isBufferPrepared(0), kept) << "kept buffers are held from init on";
        ExpectNear(Drawn(*node)[1], Expected(1, 1, 0, 0));

        *morph->getWeightPtr(1) = 0.5f;
        ExpectNear(Drawn(*node)[1], Expected(1, 1, 0.5f, 0));
        EXPECT_EQ(morph->isBufferPrepared(0), kept);

        if (kept) {
            // Unchanged weights: the kept buffer is not blended again.
            const video::SVertexStream* p = morph->getMeshBuffer(0)->getVertexStreams()->getStream(video::EVA_POSITION);
            {
                // Overwrites x of vertex 0 in buffer 0. Another blend with weights 1, 0.5, 0 would
                // put -1.5 there, so finding 42 after a draw proves that none ran.
                video::SVertexStream::SMapBuffer<unsigned char> map(*p, video::EBMA_WRITE);
                const float marker = 42.0f;
                std::memcpy(map.get(), &marker, 4);
            }
            EXPECT_EQ(Drawn(*node)[0][0], 42.0f);
            // Giving back a kept buffer as if it were scratch storage keeps it.
            morph->releaseProcessBuffer(Driver.get(), 0);
            EXPECT_TRUE(morph->isBufferPrepared(0));
            EXPECT_EQ(Drawn(*node)[0][0], 42.0f);
        }
        Root.reset();
    }
}

// The base of "onbase" is the controller "morph", so its vertices must be blended before t1 is
// added. Vertex 0 of buffer 0 ends at (0, -2, 5): the weights sum to 2, with 8 * 0.25 added in x
// and 4 * 1.25 in z.
TEST_F(Morphing, MorphOfAMorphBlendsOverTheBlendedBase)
{
    Build(0, 0.25f, 0.25f);
    CMorphingMesh* onBase = Morph("onbase");
    ASSERT_NE(onBase, nullptr);
    EXPECT_NE(onBase->getTarget(0).Mesh->getType(), ECMT_STATIC);
    CMeshSceneNode* node = NodeOf("onbase");
    ASSERT_NE(node, nullptr);
    // Relative, t1 at weight 1 over (0.5 base + 0.25 t1 + 0.25 t2).
    ExpectNear(Drawn(*node)[0], Expected(0, 0.5f, 1.25f, 0.25f));
}

struct RefusedCase {
    const char* Name;
    const char* Controller;
    const char* Error;
};

class MorphingRefused : public Morphing, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MorphingRefused, ControllerIsRefusedWithAnErrorAndItsNodeShowsNothing)
{
    const RefusedCase& c = GetParam();
    Build(0, 0.25f, 0.25f);
    // Asks the root directly rather than through Morph(), whose cast would also give null for a
    // mesh of another type.
    EXPECT_EQ(Root->getMorphingMesh(c.Controller), nullptr);
    EXPECT_TRUE(Log->has(ELL_ERROR, c.Error)) << c.Error;
    // Refusal costs only the mesh: the scene is still built and the node stays in it, without a
    // mesh and drawing nothing.
    CMeshSceneNode* node = NodeOf(c.Controller);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getMesh(), nullptr);
    EXPECT_TRUE(Drawn(*node).empty());
    EXPECT_NE(Morph("morph"), nullptr) << "the sound morph beside it is built";
}

// These controllers come from the same database as the sound "morph", so the same Build call
// serves every row.
const RefusedCase kRefused[] = {
    {"TargetCountPastTheFile", "badcount", "Morph \"badcount\": its target count 1048576 does not match its weights"},
    {"TargetVertexCountDiffers", "badverts", "Morph \"badverts\": target 0 does not match its base"},
    {"BaseNamesNothing", "badbase", "Morph \"badbase\": its base \"#nothing\" names no mesh"},
    {"BasesThatLoop", "loopa", "base controllers nest too deep or loop"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MorphingRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return vntest::CaseName(info.param.Name); });

TEST_F(Morphing, MorphWeightTracksBindToTheWeightsOfTheConstructedMesh)
{
    lsdb::Database d = lsdb::MorphDatabase(0, 0.25f, 0.25f);
    // SubIndex counts targets without the base, so 0 and 1 mean weights 1 and 2. With three
    // targets, base included, 5 has nothing to bind to.
    for (std::uint8_t sub : {0, 1, 5}) {
        lsdb::Animation a;
        a.Id = "w" + std::to_string(sub);
        a.Target = "morph";
        a.ChannelKind = 18;
        a.Components = 1;
        a.KeyTimeArray = 0;
        a.ValueArray = 1;
        a.KeyStride = 4;
        a.SubIndex = sub;
        d.Animations.push_back(a);
    }
    d.DefaultClip = {"all", 0, 1000};
    Write("morphs.lsdb", d);
    Root = CColladaDatabase::constructScene(Driver.get(), "morphs.lsdb", 0, nullptr);
    ASSERT_TRUE(Root);
    CMorphingMesh* morph = Morph("morph");
    ASSERT_NE(morph, nullptr);

    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->addAnimationLibrary(CColladaDatabase("morphs.lsdb"));
    ASSERT_TRUE(set->compile());
    // The track for sub-index 5 is counted too; that it has no target shows only when the cookie
    // binds the set to the scene.
    ASSERT_EQ(set->getTrackCount(), 3);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(Root.get(), set, 1));
    // Compares addresses, since both weights are 0.25 and their values could not tell a swapped
    // binding apart.
    EXPECT_EQ(cookie->getTarget(0), morph->getWeightPtr(1)) << "target index 0 is the first after the base";
    EXPECT_EQ(cookie->getTarget(1), morph->getWeightPtr(2));
    EXPECT_EQ(cookie->getTarget(2), nullptr) << "past the targets";
    EXPECT_EQ(Root->getMorphTargetWeight("nothing", 0), nullptr);

    // A mesh kept past its root does not reach back into it when it goes.
    boost::intrusive_ptr<CMorphingMesh> kept(morph);
    // The cookie goes before the root it was bound to. The weight read afterwards shows that its
    // storage lives with the mesh, not with the root.
    cookie.reset();
    Root.reset();
    EXPECT_EQ(*kept->getWeightPtr(1), 0.25f);
    kept.reset();
}

} // namespace
} // namespace constructiontest
