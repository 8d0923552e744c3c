// Parametric animation sets and trees read from a database: the animation files found next to
// the database, clip names resolved, controllers made by kind, trees built from their records,
// and parameter points routed through controllers to the blenders' clips and weights, down to
// the pose of the scene.
#include "ParametricFixture.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/animation/CParametricAnimationSet.h"
#include "lumora/collada/animation/CParametricAnimationTree.h"
#include "lumora/collada/animation/CPlanarParametricController2d.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSynchronizedBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorTrackBlender.h"
#include "lumora/collada/animation/CSphericalParametricController2d.h"

namespace {

using namespace animtest;
using vntools::lsdb::Animator;
using vntools::lsdb::ParametricSet;

// Follows parametric sets from their database records to a posed scene. The fixture writes four
// walk files beside the hero database; a set loads them as animation libraries, resolves its clip
// names to animation and clip pairs, and builds its controllers. An animation tree made from the
// set connects blenders to controllers by name, so a parameter point picks clips and weights for
// the blender's animators. Later tests cover the hand-laid sample database, synchronized blenders
// and track blenders. Expected weights are compared within this tolerance.
constexpr float Eps = 1e-4f;

// Two axes, x and y, in the record's order; the z of a parameter point then has no effect.
const float PlaneAxes[6] = {1, 0, 0, 0, 1, 0};
// Forward first, then up, as the sphere's getUp() shows in the test of controller kinds.
const float SphereFrame[6] = {0, 0, 1, 0, 1, 0};

// One triangle (0, 0), (1, 0), (0, 1) at the default weights.
Blob UnitTriangleBlock(std::uint32_t projection, const float parameters[6], const std::vector<std::int32_t>& ids)
{
    // A planar controller serves for every projection here because only its grid is copied into
    // the block; the projection number and the six floats are written separately.
    CPlanarParametricController2d built({1, 0, 0}, {0, 1, 0});
    // The clip numbers of the built triangle are placeholders. The real choice is the ids list in
    // the block, which points into the set's clip list.
    const int none[3] = {0, 0, 0};
    core::vector2df corners[3] = {{0, 0}, {1, 0}, {0, 1}};
    built.addSurface(none, none, corners, SurfaceDefaultWeights);
    built.setup();
    return Block2d(projection, parameters, built, ids);
}

// Libraries w0 .. w3 (the four walk files); clips 0 .. 3 are their "full" clips, 4 .. 6 the
// "half" clips of w3, w2 and w1.
ParametricSet BlendSet()
{
    ParametricSet set;
    set.Id = "blend";
    for (int k = 0; k < 4; ++k)
        set.Libraries.push_back({"w" + std::to_string(k), WalkName(k)});
    // The entries are addressed by position: "reach" uses 0 to 3, and "aim" uses 4 to 6, which run
    // backwards through the files. Mixing up corner order and file order would therefore show in
    // the results.
    set.Clips = {{"w0", "full"}, {"w1", "full"}, {"w2", "full"}, {"w3", "full"},
                 {"w3", "half"}, {"w2", "half"}, {"w1", "half"}};
    set.Controllers.push_back(Controller("reach", 1, UnitVolumeBlock({0, 1, 2, 3})));
    set.Controllers.push_back(Controller("aim", 0, UnitTriangleBlock(0, PlaneAxes, {4, 5, 6})));
    const std::vector<Animator> four = {Player(), Player(), Player(), Player()};
    set.Trees.push_back({"reach", Blender(0, "reach", four)});
    set.Trees.push_back({"aim", Blender(0, "aim", four)});
    // The inner blender sits between two players, which makes the order in which blenders register
    // with the tree visible.
    set.Trees.push_back({"nested", Blender(0, "aim", {Player(), Blender(0, "reach", four), Player()})});
    // No animator is made for kind 3, so this tree comes out without a root.
    Animator odd;
    odd.Kind = 3;
    set.Trees.push_back({"odd", odd});
    set.Trees.push_back({"twice", Player()});
    set.Trees.push_back({"twice", Blender(0, "none", {Player()})});
    set.Trees.push_back({"shared", Blender(0, "reach", {Blender(0, "reach", four)})});
    Animator deep = Player();
    // Forty levels of nesting exceed the depth that tree construction accepts.
    for (int level = 0; level < 40; ++level)
        deep = Blender(0, "reach", {deep});
    set.Trees.push_back({"deep", deep});
    return set;
}

class ParametricSetTest : public AnimationSetTest {
protected:
    ParametricSetTest()
    {
        // The walk files must exist before a set is constructed, because that is when the set's
        // libraries are opened.
        for (int k = 0; k < 4; ++k)
            Write("anims/" + WalkName(k), WalkDatabase(k));
    }

    // The hero scene with the given sets, written as anims/hero.lsdb.
    CColladaDatabase Hero(std::vector<ParametricSet> sets)
    {
        Db db = HeroDatabase();
        // The sets are moved in before the file is written, as the database under test is read
        // back from that file.
        db.ParametricSets = std::move(sets);
        return Open("anims/hero.lsdb", db);
    }
};

TEST_F(ParametricSetTest, LoadsTheFilesNextToTheDatabaseAndResolvesClips)
{
    ParametricSet set;
    set.Id = "odd";
    // A file named twice shares one library; a missing file has none, and the libraries after
    // it keep their own clips.
    set.Libraries = {{"w0", "walk0.lsdb"}, {"w1", "walk1.lsdb"}, {"gone", "missing.lsdb"},
                     {"w2", "walk2.lsdb"}, {"w3", "walk3.lsdb"}, {"again", "walk1.lsdb"}};
    set.Clips = {{"w0", "full"},  {"nolib", "full"}, {"w1", "nosuch"}, {"w2", "full"},
                 {"w3", "half"},  {"again", "full"}, {"gone", "full"}};
    CColladaDatabase db = Hero({BlendSet(), set});
    ASSERT_TRUE(db.isLoaded());
    EXPECT_FALSE(db.constructParametricAnimationSet("nothing"));
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("odd");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->getId(), "odd");
    // Six names are listed, but one repeats walk1.lsdb and one file is missing, which leaves four
    // libraries.
    ASSERT_EQ(p->getAnimationSet()->getLibraryCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const std::string name = p->getAnimationSet()->getLibrary(k).getFileName();
        // The record holds a bare file name, so the directory in the result must come from the
        // place of the database.
        EXPECT_NE(name.find("anims"), std::string::npos) << name;
        EXPECT_NE(name.find(WalkName(k)), std::string::npos) << name;
    }
    EXPECT_TRUE(Log->has(ELL_ERROR, "missing.lsdb"));
    struct Want {
        int Animation, Clip;
    };
    // An unknown library name falls back to animation 0 and clip 0, and an unknown clip name to
    // clip 0 of its library. A library whose file is missing gives animation -1. The last two
    // libraries show the shift: w2 stands fourth in the record but becomes animation 2, and
    // "again" resolves to animation 1.
    const Want want[] = {{0, 1}, {0, 0}, {1, 0}, {2, 1}, {3, 0}, {1, 1}, {-1, 0}};
    ASSERT_EQ(p->getClipIDs().size(), std::size(want));
    for (std::size_t k = 0; k < std::size(want); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p->getClipIDs()[k].Animation, want[k].Animation);
        EXPECT_EQ(p->getClipIDs()[k].Clip, want[k].Clip);
    }
}

TEST_F(ParametricSetTest, ControllersByKindAndName)
{
    ParametricSet set;
    set.Id = "kinds";
    set.Libraries = {{"w0", "walk0.lsdb"}};
    set.Clips = {{"w0", "full"}};
    vntools::lsdb::ParametricSet::ControllerDesc unknown;
    unknown.Id = "two";
    unknown.Kind = 2;
    // The two controllers named "dup" differ in kind, so the type of the one found by name reveals
    // which record was chosen.
    set.Controllers = {unknown,
                       Controller("dup", 1, UnitVolumeBlock({0, 0, 0, 0})),
                       Controller("dup", 0, UnitTriangleBlock(0, PlaneAxes, {0, 0, 0})),
                       Controller("sphere", 0, UnitTriangleBlock(1, SphereFrame, {0, 0, 0})),
                       Controller("surface7", 0, UnitTriangleBlock(7, PlaneAxes, {0, 0, 0}))};
    set.TrackWeights = {{"arms", {{"hand", 1.0f}}}, {"arms", {}}, {"legs", {}}};
    CColladaDatabase db = Hero({set});
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("kinds");
    ASSERT_TRUE(p);
    const auto& controllers = p->getControllers();
    // Records that make nothing leave no gap: the fourth record is controller 2, so a position
    // here is not a record number.
    ASSERT_EQ(controllers.size(), 3u) << "kind 2 and surface kind 7 make nothing";
    EXPECT_EQ(controllers[0]->getType(), EPCT_3D);
    EXPECT_TRUE(dynamic_cast<CPlanarParametricController2d*>(controllers[1].get()));
    auto* sphere = dynamic_cast<CSphericalParametricController2d*>(controllers[2].get());
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->getUp(), vector3df(0, 1, 0));
    EXPECT_EQ(p->getParametricController("dup"), controllers[0]) << "the first of a name";
    EXPECT_FALSE(p->getParametricController("two"));
    // A null name is a legal question and finds nothing.
    EXPECT_FALSE(p->getParametricController(nullptr));
    const auto* arms = p->getTrackWeights("arms");
    ASSERT_TRUE(arms);
    EXPECT_EQ(arms->Count, 1) << "the first table of a name";
    EXPECT_FALSE(p->getTrackWeights("neck"));
    // Volumes address clips through the set's list.
    SAnimationWeight out[4];
    ASSERT_EQ(controllers[0]->getAnimationWeights(vector3df(0.1f, 0.1f, 0.1f), out), 4);
    // The quad names entry 0 of the clip list four times. That entry is "full" of w0, which is
    // clip 1, so the controller has translated list positions into clip ids.
    EXPECT_EQ(out[3].Clip, 1);
}

TEST_F(ParametricSetTest, TreesFromTheirRecords)
{
    CColladaDatabase db = Hero({BlendSet()});
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("blend");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->createAnimationTree("absent"));
    auto odd = p->createAnimationTree("odd");
    // A known record gives a tree object even when its root cannot be made, whereas an unknown
    // name gives no tree.
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->getRootAnimator()) << "animator kind 3 makes nothing";

    auto twice = p->createAnimationTree("twice");
    ASSERT_TRUE(twice);
    // Trees differ from controllers here: among controllers the first record of a name is the one
    // found.
    EXPECT_TRUE(dynamic_cast<CSceneNodeAnimatorBlender*>(twice->getRootAnimator().get())) << "the last record wins";
    EXPECT_TRUE(twice->getWeightsControllers().empty()) << "no controller of that name";

    // Children before their parents: the inner "reach" blender is weights controller 0.
    auto nested = p->createAnimationTree("nested");
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->getWeightsControllers().size(), 2u);
    EXPECT_EQ(nested->getWeightsControllerIndex("reach"), 0);
    // The outer blender is registered after its children, so it gets index 1 although it is the
    // root.
    EXPECT_EQ(nested->getWeightsControllerIndex("aim"), 1);
    EXPECT_EQ(nested->getWeightsControllerIndex("none"), -1);
    auto* root = dynamic_cast<CSceneNodeAnimatorBlender*>(nested->getRootAnimator().get());
    ASSERT_TRUE(root);
    ASSERT_EQ(root->getAnimatorCount(), 3);
    // Until a parameter point is set, the first child has the whole weight and the next one none.
    EXPECT_EQ(root->getWeight(0), 1.0f);
    EXPECT_EQ(root->getWeight(1), 0.0f);
    auto shared = p->createAnimationTree("shared");
    EXPECT_EQ(shared->getWeightsControllerIndex("reach"), 0) << "two of a name: the deeper first";

    Log->Lines.clear();
    auto deep = p->createAnimationTree("deep");
    ASSERT_TRUE(deep);
    // Going too deep drops the whole tree: neither a shortened root nor the weights controllers of
    // inner blenders remain.
    EXPECT_FALSE(deep->getRootAnimator());
    EXPECT_TRUE(deep->getWeightsControllers().empty());
    EXPECT_FALSE(Log->at(ELL_ERROR).empty());
}

// Weight routing: index, point, the clips and weights each child receives.
TEST_F(ParametricSetTest, ParametersChooseClipsAndWeights)
{
    CColladaDatabase db = Hero({BlendSet()});
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("blend");
    ASSERT_TRUE(p);
    struct Case {
        const char* Tree;
        vector3df Point;
        // What setWeightsControllerParameter must return: true when the point lies in the blend
        // space.
        bool Set;
        int Animations[4];
        int Clips[4];
        float Weights[4];
    };
    // In the first row (0.1, 0.2, 0.3) leaves 1 - 0.6 = 0.4 for the first clip. In the second,
    // (0.2, 0.3) leaves 0.5, and list entries 4, 5 and 6 resolve to animations 3, 2 and 1 at clip
    // 0. The last two points lie outside, so the children keep their starting state.
    const Case cases[] = {
        {"reach", {0.1f, 0.2f, 0.3f}, true, {0, 1, 2, 3}, {1, 1, 1, 1}, {0.4f, 0.1f, 0.2f, 0.3f}},
        // Three weights from a triangle: the fourth child keeps its animation, clip and weight.
        {"aim", {0.2f, 0.3f, 9.0f}, true, {3, 2, 1, 0}, {0, 0, 0, 0}, {0.5f, 0.2f, 0.3f, 0.0f}},
        {"reach", {0.9f, 0.9f, 0.9f}, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"aim", {-1.0f, 0.5f, 0.0f}, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Tree << " at " << c.Point.X << ", " << c.Point.Y << ", " << c.Point.Z);
        // A new tree for each row keeps one row's clips and weights out of the next, which the
        // rows that expect the starting state depend on.
        auto tree = p->createAnimationTree(c.Tree);
        ASSERT_TRUE(tree);
        EXPECT_FALSE(tree->setWeightsControllerParameter(-1, c.Point));
        // This tree has a single weights controller, so index 1 is already past the end; both bad
        // indices must be refused without changing the children.
        EXPECT_FALSE(tree->setWeightsControllerParameter(1, c.Point));
        EXPECT_EQ(tree->setWeightsControllerParameter(0, c.Point), c.Set);
        auto* blender = dynamic_cast<CSceneNodeAnimatorBlender*>(tree->getRootAnimator().get());
        ASSERT_TRUE(blender);
        ASSERT_EQ(blender->getAnimatorCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            auto* player = dynamic_cast<CSceneNodeAnimatorSet*>(blender->getAnimator(i).get());
            ASSERT_TRUE(player);
            // Clip numbers count within an animation, so the animation has to be right for the
            // clip check to mean anything.
            EXPECT_EQ(player->getCurrentAnimation(), c.Animations[i]);
            EXPECT_EQ(player->getTimelineCtrl()->getCurrentClipIndex(), c.Clips[i]);
            EXPECT_NEAR(blender->getWeight(i), c.Weights[i], Eps);
        }
    }
}

// End to end: a bound tree, a point, and the hand where the blend of the chosen clips puts it.
TEST_F(ParametricSetTest, ABoundTreePosesTheScene)
{
    CColladaDatabase db = Hero({BlendSet()});
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("blend");
    ASSERT_TRUE(p);
    boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(nullptr, 0);
    ASSERT_TRUE(root);
    auto tree = p->createAnimationTree("reach");
    ASSERT_TRUE(tree);
    // Binding connects the tree to the nodes of this scene, and it has to happen before onAnimate
    // for the hand to move.
    tree->bind(root.get());
    const int index = tree->getWeightsControllerIndex("reach");
    ASSERT_TRUE(tree->setWeightsControllerParameter(index, vector3df(0.1f, 0.2f, 0.3f)));
    // The four "full" clips have their last key at 1000, so the players stand at their end
    // positions.
    root->onAnimate(1000.0f);
    scene::ISceneNode* hand = root->findAnimatedNode("hand");
    ASSERT_TRUE(hand);
    const float w[4] = {0.4f, 0.1f, 0.2f, 0.3f};
    vector3df want(0, 0, 0);
    for (int k = 0; k < 4; ++k)
        want += HandEnd[k] * w[k];
    // The position is relative to the hip, so the hip's own (1, 2, 3) does not appear in it.
    EXPECT_NEAR(hand->getPosition().X, want.X, 1e-3f);
    EXPECT_NEAR(hand->getPosition().Y, want.Y, 1e-3f);
    EXPECT_NEAR(hand->getPosition().Z, want.Z, 1e-3f);
}

} // namespace

namespace {

using namespace animtest;

// The writer's sample (also a fuzz seed) holds blend spaces whose grids are laid out by hand.
TEST_F(ParametricSetTest, TheSampleBlendSpacesAnswer)
{
    CColladaDatabase db = Open("parametric.lsdb", vntools::lsdb::ParametricDatabase());
    boost::intrusive_ptr<CParametricAnimationSet> p = db.constructParametricAnimationSet("blend");
    ASSERT_TRUE(p);
    // The count is checked before the lookups by name, since a rejected kind would simply be
    // absent from the list.
    ASSERT_EQ(p->getControllers().size(), 3u);
    EXPECT_TRUE(Log->at(ELL_ERROR).size() <= 1u) << "only the absent second library";
    struct Case {
        const char* Controller;
        vector3df Point;
        int Count;
        float Weights[4];
        int Clips[4];
    };
    // The plane ignores the third coordinate, here 7, and answers with three weights. At 0.6 per
    // axis the coordinates sum to more than 1, so both points fall outside and the empty weight
    // and clip lists are not read.
    const Case cases[] = {
        {"reach", {0.1f, 0.2f, 0.3f}, 4, {0.4f, 0.1f, 0.2f, 0.3f}, {0, 1, 0, 0}},
        {"plane", {0.2f, 0.3f, 7.0f}, 3, {0.5f, 0.2f, 0.3f, 0}, {1, 0, 0, 0}},
        {"reach", {0.6f, 0.6f, 0.6f}, 0, {}, {}},
        {"plane", {0.6f, 0.6f, 0.0f}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Controller);
        auto controller = p->getParametricController(c.Controller);
        ASSERT_TRUE(controller);
        SAnimationWeight out[4];
        ASSERT_EQ(controller->getAnimationWeights(c.Point, out), c.Count);
        for (int k = 0; k < c.Count; ++k) {
            EXPECT_NEAR(out[k].Weight, c.Weights[k], Eps);
            EXPECT_EQ(out[k].Clip, c.Clips[k]);
        }
    }
    auto sphere = p->getParametricController("aim");
    // For the spherical controller the sample test checks the type, which shows that the
    // projection number in the block was honoured.
    ASSERT_TRUE(dynamic_cast<CSphericalParametricController2d*>(sphere.get()));
}

} // namespace

namespace {

using namespace animtest;

// A record that yields no animator, used to leave holes among the children of a blender.
Animator Nothing()
{
    Animator a;
    a.Kind = 3;
    return a;
}

class ParametricBlendersTest : public ParametricSetTest {
protected:
    boost::intrusive_ptr<CParametricAnimationSet> Build(std::vector<std::pair<std::string, Animator>> trees,
                                                        std::vector<ParametricSet::Weights> tables = {})
    {
        // Libraries, clips and controllers stay those of BlendSet, so the names "reach" and "aim"
        // keep their meaning while the trees and weight tables are replaced.
        ParametricSet set = BlendSet();
        set.Trees = std::move(trees);
        set.TrackWeights = std::move(tables);
        // The cache keeps a file while a handle holds it: let the last one go first.
        Db = CColladaDatabase();
        Db = Hero({set});
        return Db.constructParametricAnimationSet("blend");
    }
    // Kept in the fixture because tests also construct the scene from it after Build returns.
    // Inside this class the name means this handle and hides the database type Db.
    CColladaDatabase Db;
};

TEST_F(ParametricBlendersTest, SynchronizedBlendersTakeOnePlayerPerClip)
{
    // The child lists deliberately disagree with the controllers: one child for the four clips of
    // "reach", none for the three of "aim", and two where no controller exists.
    auto p = Build({{"reach", Blender(1, "reach", {Player()})}, {"aim", Blender(1, "aim", {})},
                    {"none", Blender(1, "nothing", {Player(), Player()})}});
    ASSERT_TRUE(p);
    struct Case {
        const char* Tree;
        int Count;
        vector3df Point;
        int Animations[4];
        int Clips[4];
        float Weights[4];
    };
    // The points and weights match those used for the ordinary blenders, so both kinds must route
    // a point the same way.
    const Case cases[] = {
        {"reach", 4, {0.1f, 0.2f, 0.3f}, {0, 1, 2, 3}, {1, 1, 1, 1}, {0.4f, 0.1f, 0.2f, 0.3f}},
        {"aim", 3, {0.2f, 0.3f, 0.0f}, {3, 2, 1}, {0, 0, 0}, {0.5f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tree);
        auto tree = p->createAnimationTree(c.Tree);
        ASSERT_TRUE(tree);
        auto* blender = dynamic_cast<CSceneNodeAnimatorSynchronizedBlender*>(tree->getRootAnimator().get());
        ASSERT_TRUE(blender);
        ASSERT_EQ(blender->getAnimatorCount(), c.Count) << "one per clip of the controller, children not read";
        EXPECT_EQ(blender->getWeight(0), 1.0f);
        ASSERT_EQ(tree->getWeightsControllers().size(), 1u);
        EXPECT_EQ(tree->getWeightsControllers()[0].BlenderKind, CParametricAnimationTree::EBK_SYNCHRONIZED);
        // The outside point comes before the valid one, while the starting weight of 1 on the
        // first animator is still there to be compared.
        EXPECT_FALSE(tree->setWeightsControllerParameter(0, vector3df(5, 5, 5)));
        EXPECT_EQ(blender->getWeight(0), 1.0f) << "a point outside changes nothing";
        ASSERT_TRUE(tree->setWeightsControllerParameter(0, c.Point));
        for (int i = 0; i < c.Count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(blender->getCurrentAnimation(i), c.Animations[i]);
            EXPECT_EQ(blender->getCurrentAnimationClip(i), c.Clips[i]);
            EXPECT_NEAR(blender->getWeight(i), c.Weights[i], Eps);
        }
    }
    auto none = p->createAnimationTree("none");
    auto* lonely = dynamic_cast<CSceneNodeAnimatorSynchronizedBlender*>(none->getRootAnimator().get());
    ASSERT_TRUE(lonely);
    // The number of animators comes from the controller, so the two children in the record do not
    // count.
    EXPECT_EQ(lonely->getAnimatorCount(), 0) << "without a controller the blender has no animators";
    EXPECT_TRUE(none->getWeightsControllers().empty());
}

TEST_F(ParametricBlendersTest, TrackBlendersTakeTheFirstTwoAnimatorsMade)
{
    // Under "skip" the second and fourth records are the first two that make an animator: a player
    // and a blender on "reach". The fifth would make one too, but comes after both places are
    // taken.
    auto p = Build({{"skip", Blender(2, "arms", {Nothing(), Player(), Nothing(), Blender(0, "reach", {Player()}),
                                                 Player()})},
                    {"one", Blender(2, "arms", {Player(), Nothing()})},
                    {"untabled", Blender(2, "legs", {Player(), Player()})}},
                   {{"arms", {{"hand", 1.0f}}}});
    ASSERT_TRUE(p);
    auto skip = p->createAnimationTree("skip");
    auto* track = dynamic_cast<CSceneNodeAnimatorTrackBlender*>(skip->getRootAnimator().get());
    ASSERT_TRUE(track);
    ASSERT_EQ(track->getAnimatorCount(), 2);
    EXPECT_TRUE(dynamic_cast<CSceneNodeAnimatorSet*>(track->getAnimator(0).get()));
    EXPECT_TRUE(dynamic_cast<CSceneNodeAnimatorBlender*>(track->getAnimator(1).get())) << "records that make nothing are passed over";
    EXPECT_EQ(track->getWeight(0), 1.0f);
    // Both weights start at 1, unlike the other blenders, where the first animator starts with the
    // whole weight.
    EXPECT_EQ(track->getWeight(1), 1.0f);
    EXPECT_EQ(skip->getWeightsControllers().size(), 1u) << "the later children are not made";
    ASSERT_EQ(skip->getWeightsTables().size(), 1u);
    EXPECT_STREQ(skip->getWeightsTables()[0].Name, "arms");

    auto one = p->createAnimationTree("one");
    auto* alone = dynamic_cast<CSceneNodeAnimatorTrackBlender*>(one->getRootAnimator().get());
    ASSERT_TRUE(alone);
    // The one player that could be made is not kept, so a track blender holds either two animators
    // or none.
    EXPECT_EQ(alone->getAnimatorCount(), 0) << "fewer than two animators: none";
    // No table is called "legs", so the tree has nothing to hand out when it is bound.
    EXPECT_EQ(p->createAnimationTree("untabled")->getWeightsTables().size(), 0u);
}

// Bound: once the owner lets the second weight go to 0, the table's nodes follow the first
// animator and the others the second. At the record's weights (1, 1) the second plays alone.
TEST_F(ParametricBlendersTest, BindingGivesTheTableItsTracks)
{
    struct Case {
        const char* Node;
        float Weight;
        float SecondWeight;
        int Follows; // the file whose end the hand reaches
    };
    // With the second weight at 0, the hand follows file 0 if the table gives it weight 1 and file
    // 1 if it gives 0. A table that names another node, or one that does not exist, leaves the
    // hand at 0 and so with file 1. The last row keeps the second weight at 1, and the second
    // animator wins in spite of the table.
    const Case cases[] = {{"hand", 1.0f, 0.0f, 0}, {"hand", 0.0f, 0.0f, 1}, {"hip", 1.0f, 0.0f, 1},
                          {"nowhere", 1.0f, 0.0f, 1}, {"hand", 1.0f, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Node << " " << c.Weight << " second at " << c.SecondWeight);
        // The node and its weight are part of the record, so the database is written and opened
        // again for each row.
        auto p = Build({{"arms", Blender(2, "arms", {Player(), Player()})}}, {{"arms", {{c.Node, c.Weight}}}});
        ASSERT_TRUE(p);
        auto tree = p->createAnimationTree("arms");
        auto* track = dynamic_cast<CSceneNodeAnimatorTrackBlender*>(tree->getRootAnimator().get());
        ASSERT_TRUE(track);
        // Both play their "full" clip: the first file 0, the second file 1.
        static_cast<CSceneNodeAnimatorSet*>(track->getAnimator(1).get())->setCurrentAnimation(1);
        for (int i = 0; i < 2; ++i)
            track->getAnimator(i)->setAnimationClip(1);
        boost::intrusive_ptr<CRootSceneNode> root = Db.constructScene(nullptr, 0);
        ASSERT_TRUE(root);
        // The table holds node names and needs the scene to turn them into tracks, so the track
        // weights are checked after this call.
        tree->bind(root.get());
        ASSERT_TRUE(track->getTrackWeights());
        // The hand is the only animated node, so there is one track even when the table names the
        // hip or an unknown node.
        ASSERT_EQ(track->getTrackWeights()->getTrackCount(), 1);
        EXPECT_EQ(track->getTrackWeights()->getWeight(0), c.Node == std::string("hand") ? c.Weight : 0.0f);
        EXPECT_EQ(track->getWeight(1), 1.0f);
        // Set after bind(), since the check above shows that the record's weight of 1 is still in
        // force at that point.
        track->setWeight(1, c.SecondWeight);
        root->onAnimate(1000.0f);
        scene::ISceneNode* hand = root->findAnimatedNode("hand");
        ASSERT_TRUE(hand);
        // The ends of files 0 and 1 are (0, 0, 1) and (1, 0, 0), so X and Z tell which animator
        // moved the hand.
        EXPECT_NEAR(hand->getPosition().X, HandEnd[c.Follows].X, 1e-3f);
        EXPECT_NEAR(hand->getPosition().Y, HandEnd[c.Follows].Y, 1e-3f);
        EXPECT_NEAR(hand->getPosition().Z, HandEnd[c.Follows].Z, 1e-3f);
    }
}

} // namespace
