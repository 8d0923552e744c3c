// The scene manager's frame on a null driver: the update's time clamps, filing per pass and
// its refusals, the sort orders, the cut of the light list, the deletion queue, kept lists,
// the next-rendered record, compile filing, and a steady frame that allocates nothing.
#include "SceneManagerTestSupport.h"

#include "lumora/os/Timer.h"
#include "support/CaseName.h"
#include "vnf/memory/CustomAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace scenetest;

namespace {

// Files test nodes into the scene manager's per-pass lists, draws those lists on a driver that
// shows nothing, and reads back the result from the nodes and the event log. The usual path is
// makeNode, registerNode with a pass, renderLists, then a comparison of Log.Draws with the
// expected names. Passing true to renderLists empties the lists after drawing, while false keeps
// them for the next draw. The lists hold plain pointers to materials, so a test must keep its
// materials alive until the draw is over. Tests that need a special driver build their own manager
// on it and clear it at the end.
class SceneManagerFrame : public ::testing::Test, public SceneManagerFixture {};

// ---- update ----

struct UpdateCase {
    const char* name;
    // Each value is one step in milliseconds' place on the clock: the total is their sum, while
    // only the last one decides the stored step.
    std::vector<float> calls; // earlier calls, then the one looked at
    // Chooses the traversal: false runs the animating one, which is handed the clamped step; true
    // runs the one that only passes on the total time.
    bool timeOnly;
    float total;   // total time after the last call
    float step;    // the stored step
    float handed;  // what the node's traversal saw
};

class UpdateClamps : public ::testing::TestWithParam<UpdateCase>, public SceneManagerFixture {};

TEST_P(UpdateClamps, StepIsClampedAndTotalKeepsTheAdvance)
{
    const UpdateCase& c = GetParam();
    boost::intrusive_ptr<TestNode> node = makeNode("n", &Log, root());
    for (float t : c.calls)
        Manager->update(t, c.timeOnly);
    EXPECT_FLOAT_EQ(Manager->getTotalTime(), c.total);
    EXPECT_FLOAT_EQ(Manager->getTimeStep(), c.step);
    // The two traversals record into different lists, so reading the wrong one would find it empty
    // and stop at the next check.
    const std::vector<float>& seen = c.timeOnly ? node->UpdateTimes : node->AnimateTimes;
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back(), c.handed);
    EXPECT_EQ(Manager->getUpdateCount(), c.calls.size());
}

// The step is held between 0 and 100, but the total takes the full advance. Steps of 20 and -5
// leave a total of 15 and a step of 0. With timeOnly, 30 and 250 give a total of 280 and a step of
// 100, and the node sees 280.
INSTANTIATE_TEST_SUITE_P(Table, UpdateClamps,
                         ::testing::Values(UpdateCase{"InRange", {40.0f}, false, 40.0f, 40.0f, 40.0f},
                                           UpdateCase{"LongStepClampedTo100", {150.0f}, false, 150.0f, 100.0f, 100.0f},
                                           UpdateCase{"Exactly100", {100.0f}, false, 100.0f, 100.0f, 100.0f},
                                           UpdateCase{"NegativeStepIsZero", {20.0f, -5.0f}, false, 15.0f, 0.0f, 0.0f},
                                           UpdateCase{"TimeOnlyHandsTheTotal", {30.0f, 250.0f}, true, 280.0f, 100.0f, 280.0f}),
                         ByName());

TEST_F(SceneManagerFrame, TimerStepOnTheFirstUpdateIsTheWholeTimerClamped)
{
    const float before = static_cast<float>(os::Timer::getTime());
    // This exact value asks for the timer instead of being used as a step; taken literally, it
    // would make the total negative. The timer keeps running, so the total can only be pinned
    // between a reading before the call and one after it.
    Manager->update(-123456.0f, false);
    const float after = static_cast<float>(os::Timer::getTime());
    EXPECT_GE(Manager->getTotalTime(), before);
    EXPECT_LE(Manager->getTotalTime(), after);
    EXPECT_FLOAT_EQ(Manager->getTimeStep(), std::min(Manager->getTotalTime(), 100.0f));
}

// ---- filing ----

struct PassCase {
    const char* name;
    // The pass asked for when registering. It can differ from drawnIn, because the manager picks
    // the list for ESNRP_AUTO and redirects transparent entries while compiling.
    E_SCENE_NODE_RENDER_PASS pass;
    bool blended;
    // True files the node between beginCompile and endCompile.
    bool compiling;
    E_SCENE_NODE_RENDER_PASS drawnIn; // ESNRP_NONE: never drawn by renderLists
};

class Filing : public ::testing::TestWithParam<PassCase>, public SceneManagerFixture {};

// Records the pass the manager is drawing when it is drawn.
class PassNode : public TestNode {
public:
    using TestNode::TestNode;
    void render(void* context) override
    {
        // Asked before the base class draws, while the manager still reports the list it is
        // working through.
        DrawnIn.push_back(getSceneManager()->getSceneNodeRenderPass());
        TestNode::render(context);
    }
    std::vector<E_SCENE_NODE_RENDER_PASS> DrawnIn;
};

TEST_P(Filing, EachPassLandsInItsList)
{
    const PassCase& c = GetParam();
    Materials materials(Driver.get(), c.blended);
    boost::intrusive_ptr<PassNode> node(new PassNode("n", &Log));
    root()->addChild(node);
    // beginCompile is reached only in the compiling cases. Its answer goes back to endCompile,
    // which therefore gets false whenever no compile was begun here.
    const bool setHere = c.compiling && Manager->beginCompile();
    // Accepted in every case of the table, even for the shadow receiver that renderLists never
    // draws.
    EXPECT_TRUE(Manager->registerNode(node.get(), nullptr, materials.make(1.0f), nullptr, c.pass, nullptr, 0));
    Manager->endCompile(setHere);
    Manager->renderLists(Driver.get(), true);
    if (c.drawnIn == ESNRP_NONE) {
        EXPECT_TRUE(node->DrawnIn.empty());
    } else {
        ASSERT_EQ(node->DrawnIn.size(), 1u);
        EXPECT_EQ(node->DrawnIn[0], c.drawnIn);
    }
    // Every list is empty again: a second draw draws nothing.
    node->DrawnIn.clear();
    Manager->renderLists(Driver.get(), true);
    EXPECT_TRUE(node->DrawnIn.empty());
}

// ESNRP_AUTO follows the material: a solid one goes to the solid list, a blended one to the
// transparent list. While compiling, blended entries land in the solid list, even when
// ESNRP_TRANSPARENT was asked for by name.
INSTANTIATE_TEST_SUITE_P(
    Table, Filing,
    ::testing::Values(PassCase{"Camera", ESNRP_CAMERA, false, false, ESNRP_CAMERA},
                      PassCase{"Light", ESNRP_LIGHTS, false, false, ESNRP_LIGHTS},
                      PassCase{"SkyBox", ESNRP_SKY_BOX, false, false, ESNRP_SKY_BOX},
                      PassCase{"AutoSolid", ESNRP_AUTO, false, false, ESNRP_SOLID},
                      PassCase{"AutoBlended", ESNRP_AUTO, true, false, ESNRP_TRANSPARENT},
                      PassCase{"AutoBlendedWhileCompiling", ESNRP_AUTO, true, true, ESNRP_SOLID},
                      PassCase{"Solid", ESNRP_SOLID, false, false, ESNRP_SOLID},
                      PassCase{"ShadowVolume", ESNRP_SHADOW_VOLUMES, false, false, ESNRP_SHADOW_VOLUMES},
                      PassCase{"AfterShadows", ESNRP_AFTER_SHADOWS, false, false, ESNRP_AFTER_SHADOWS},
                      PassCase{"ShadowReceiverOnlyWithTargets", ESNRP_SHADOW_RECEIVERS, false, false, ESNRP_NONE},
                      PassCase{"Transparent", ESNRP_TRANSPARENT, false, false, ESNRP_TRANSPARENT},
                      PassCase{"TransparentWhileCompiling", ESNRP_TRANSPARENT, true, true, ESNRP_SOLID}),
    ByName());

TEST_F(SceneManagerFrame, RefusesPassesAboveEightAndASecondCameraEntry)
{
    boost::intrusive_ptr<TestNode> node = makeNode("cam", &Log, root());
    EXPECT_FALSE(Manager->registerNode(node.get(), nullptr, nullptr, nullptr, ESNRP_NONE, nullptr, 0));
    EXPECT_FALSE(Manager->registerNode(node.get(), nullptr, nullptr, nullptr,
                                       static_cast<E_SCENE_NODE_RENDER_PASS>(1000), nullptr, 0));
    // The first camera entry is taken and the same node is turned down the second time, so it is
    // drawn once although it was offered twice. The other refusals leave no entry either.
    EXPECT_TRUE(Manager->registerNode(node.get(), nullptr, nullptr, nullptr, ESNRP_CAMERA, nullptr, 0));
    EXPECT_FALSE(Manager->registerNode(node.get(), nullptr, nullptr, nullptr, ESNRP_CAMERA, nullptr, 0));
    EXPECT_FALSE(Manager->registerNode(nullptr, nullptr, nullptr, nullptr, ESNRP_SOLID, nullptr, 0));
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(node->Renders, 1);
    EXPECT_EQ(Manager->getSceneNodeRenderPass(), ESNRP_TRANSPARENT) << "the last list drawn";
}

// ---- orders ----

TEST_F(SceneManagerFrame, SolidEntriesSortByLayerThenMaterialThenVertexCount)
{
    Materials materials(Driver.get());
    const auto shared = materials.make(1.0f);
    const auto twin = materials.make(1.0f);
    // The tie the test rests on: two separate materials with equal values have equal hash codes,
    // so only the vertex count can order their entries.
    ASSERT_EQ(shared->getHashCode(), twin->getHashCode());
    auto low = makeNode("layer2", &Log, root());
    auto high = makeNode("layer5", &Log, root());
    auto bare = makeNode("noMaterial", &Log, root());
    auto many = makeNode("manyVertices", &Log, root());
    auto few = makeNode("fewVertices", &Log, root());
    low->setRenderingLayer(2);
    high->setRenderingLayer(5);
    many->Vertices = 900;
    few->Vertices = 30;
    // Registered in the reverse of the expected order.
    Manager->registerNode(many.get(), nullptr, shared, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    Manager->registerNode(few.get(), nullptr, twin, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    // ESNRP_NODE_LAYER as the last argument takes the layer from the node. This node has no
    // material and sorts ahead of those with one in the same layer, but behind higher layers.
    Manager->registerNode(bare.get(), nullptr, nullptr, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    Manager->registerNode(low.get(), nullptr, shared, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    Manager->registerNode(high.get(), nullptr, shared, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"layer5", "layer2", "noMaterial", "fewVertices", "manyVertices"}));
}

// Many materials and vertex counts in a scrambled filing: every neighbour pair of the drawn
// order keeps the order of the materials themselves (operator<, and the vertex count where the
// hash codes tie).
TEST_F(SceneManagerFrame, SolidDrawOrderIsTheMaterialsOwnOrderForManyEntries)
{
    Materials materials(Driver.get());
    // Holding the material here keeps it alive until the draw, since the filed entry does not.
    struct Drawn {
        boost::intrusive_ptr<TestNode> Node;
        boost::intrusive_ptr<video::CMaterial> Material;
    };
    std::vector<Drawn> drawn;
    for (int i = 0; i < 60; ++i) {
        // The factors scatter values 0 to 10 and vertex counts 0 to 16 over 60 nodes, so many
        // materials tie. Nodes 1 and 12 both get value 4, with 2 and 7 vertices, so n1 must come
        // before n12.
        Drawn d{makeNode("n" + std::to_string(i), &Log, root()), materials.make(static_cast<float>((i * 37) % 11))};
        d.Node->Vertices = (i * 53) % 17;
        drawn.push_back(d);
        Manager->registerNode(d.Node.get(), nullptr, d.Material, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    }
    Manager->renderLists(Driver.get(), true);
    ASSERT_EQ(Log.Draws.size(), drawn.size());
    // Finds the entry from the drawn name: "n12" is index 12.
    auto find = [&](const std::string& name) -> const Drawn& {
        return drawn[static_cast<std::size_t>(std::stoi(name.substr(1)))];
    };
    // Checking neighbours is enough to show the list is sorted, and it needs no fixed list of
    // names, as the order of materials with different values is theirs to define.
    for (std::size_t i = 1; i < Log.Draws.size(); ++i) {
        const Drawn& a = find(Log.Draws[i - 1]);
        const Drawn& b = find(Log.Draws[i]);
        if (a.Material->getHashCode() == b.Material->getHashCode())
            EXPECT_LE(a.Node->Vertices, b.Node->Vertices) << Log.Draws[i - 1] << " before " << Log.Draws[i];
        else
            EXPECT_TRUE(*a.Material < *b.Material) << Log.Draws[i - 1] << " before " << Log.Draws[i];
    }
}

// A value changed after the filing still counts: the order is taken when the list is sorted.
TEST_F(SceneManagerFrame, SolidOrderFollowsAMaterialChangedAfterItWasFiled)
{
    Materials materials(Driver.get());
    const auto first = materials.make(1.0f);
    const auto second = materials.make(2.0f);
    auto a = makeNode("a", &Log, root());
    auto b = makeNode("b", &Log, root());
    Manager->registerNode(a.get(), nullptr, first, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    Manager->registerNode(b.get(), nullptr, second, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    // Which of the two comes first is not known beforehand, so the order is noted here and
    // compared after the values are swapped.
    const bool aFirstBefore = *first < *second;
    first->setParameter(materials.ValueId, 0u, 2.0f);
    second->setParameter(materials.ValueId, 0u, 1.0f);
    // Without this the test could pass with an order taken at filing time, since both orders would
    // be the same.
    ASSERT_NE(aFirstBefore, *first < *second) << "the swap of values must swap the materials' order";
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (*first < *second ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"b", "a"}));
}

TEST_F(SceneManagerFrame, TransparentEntriesDrawFarToNearWithTheCameraOffsetOnTheSquaredDistance)
{
    Materials materials(Driver.get(), true);
    const auto m = materials.make(1.0f);
    auto near = makeNode("near", &Log, root());
    auto middle = makeNode("middle", &Log, root());
    auto far = makeNode("far", &Log, root());
    auto front = makeNode("frontLayer", &Log, root());
    // Squared distances 4, 25 and 100 from the camera at the origin; middle's offset of 80
    // takes it to 105 (an offset added to the distance itself would give 85).
    const core::vector3df p2(2, 0, 0), p5(5, 0, 0), p10(10, 0, 0);
    middle->setCameraOffset(80.0f);
    // As near as "near", yet drawn first: the higher layer outranks the distance. The others then
    // follow by 105, 100 and 4.
    front->setRenderingLayer(1);
    Manager->registerNode(near.get(), nullptr, m, nullptr, ESNRP_TRANSPARENT, &p2, ESNRP_NODE_LAYER);
    Manager->registerNode(far.get(), nullptr, m, nullptr, ESNRP_TRANSPARENT, &p10, ESNRP_NODE_LAYER);
    Manager->registerNode(middle.get(), nullptr, m, nullptr, ESNRP_TRANSPARENT, &p5, ESNRP_NODE_LAYER);
    Manager->registerNode(front.get(), nullptr, m, nullptr, ESNRP_TRANSPARENT, &p2, ESNRP_NODE_LAYER);
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"frontLayer", "middle", "far", "near"}));
}

TEST_F(SceneManagerFrame, TransparentTiesFallToVertexCountForMaterialsThatDrawAlike)
{
    Materials materials(Driver.get(), true);
    auto big = makeNode("big", &Log, root());
    auto small = makeNode("small", &Log, root());
    big->Vertices = 500;
    small->Vertices = 5;
    // Both entries share one position, so the squared distance is 9 for each and cannot separate
    // them.
    const core::vector3df p(3, 0, 0);
    // Entries hold plain material pointers: the materials must outlive the draw.
    const auto first = materials.make(2.0f);
    const auto second = materials.make(2.0f);
    // The larger node is filed first, so a list left in filing order would fail.
    Manager->registerNode(big.get(), nullptr, first, nullptr, ESNRP_TRANSPARENT, &p, 0);
    Manager->registerNode(small.get(), nullptr, second, nullptr, ESNRP_TRANSPARENT, &p, 0);
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"small", "big"}));
}

// A driver with room for eight dynamic lights.
class EightLightDriver : public videotest::TestDriver {
public:
    EightLightDriver() { DynamicLightCapacity = 8; }
};

TEST(SceneManagerLights, OnlyTheEightThatSortFirstAreDrawnAndBigBoxesComeFirst)
{
    boost::intrusive_ptr<EightLightDriver> driver(new EightLightDriver());
    boost::intrusive_ptr<CSceneManager> manager(
        new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr));
    EventLog log;
    // Keeps the nodes for filing after the update, because the loop that makes them has to finish
    // first.
    std::vector<boost::intrusive_ptr<TestNode>> lights;
    // Ten lights at distances 10 .. 1 (registered far first); "wide" sits at distance 1 too,
    // with a box whose diagonal outweighs the distance.
    for (int i = 10; i >= 1; --i) {
        auto node = makeNode("light" + std::to_string(i), &log, manager->getRootSceneNode());
        node->setPosition(core::vector3df(static_cast<float>(i), 0, 0));
        lights.push_back(node);
    }
    auto wide = makeNode("wide", &log, manager->getRootSceneNode());
    wide->setPosition(core::vector3df(1, 0, 0));
    // A box of 6 by 6 by 6 has a diagonal of about 10.4, well above the distance of 1. "light1"
    // stands at the same place with the default box, so the box alone puts "wide" first.
    wide->Box = core::aabbox3df(-3, -3, -3, 3, 3, 3);
    // The lights are filed without a position, so their distance has to come from the nodes. The
    // update visits the tree after the nodes were placed, and a step of 0 moves no time on.
    manager->update(0.0f, false);
    for (auto& l : lights)
        manager->registerNode(l.get(), nullptr, nullptr, nullptr, ESNRP_LIGHTS, nullptr, 0);
    manager->registerNode(wide.get(), nullptr, nullptr, nullptr, ESNRP_LIGHTS, nullptr, 0);
    manager->renderLists(driver.get(), true);
    // Eleven lights are filed and eight drawn. "wide" takes one place, so light8, light9 and
    // light10 fall off the end although they were filed before the nearer ones.
    EXPECT_EQ(log.Draws, (std::vector<std::string>{"wide", "light1", "light2", "light3", "light4", "light5",
                                                   "light6", "light7"}));
    manager->clear();
}

TEST_F(SceneManagerFrame, LightsOfALowerLayerComeFirst)
{
    auto nearHigh = makeNode("nearHigh", &Log, root());
    auto farLow = makeNode("farLow", &Log, root());
    // Lights sort the other way round from solid and transparent entries, where the higher layer
    // leads. "farLow" stays in the default layer and wins at distance 50 over a light at the
    // origin.
    nearHigh->setRenderingLayer(3);
    farLow->setPosition(core::vector3df(50, 0, 0));
    Manager->update(0.0f, false);
    Manager->registerNode(nearHigh.get(), nullptr, nullptr, nullptr, ESNRP_LIGHTS, nullptr, 0);
    Manager->registerNode(farLow.get(), nullptr, nullptr, nullptr, ESNRP_LIGHTS, nullptr, 0);
    // The null driver has room for one light.
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"farLow"}));
}

TEST_F(SceneManagerFrame, RenderDataOrdersShadowVolumes)
{
    auto a = makeNode("a", &Log, root());
    auto b = makeNode("b", &Log, root());
    auto c = makeNode("c", &Log, root());
    // The render data are small numbers cast to pointers; they lead to no object and act as sort
    // keys. Ascending order 10, 20, 30 gives b, c, a.
    Manager->registerNode(a.get(), nullptr, nullptr, reinterpret_cast<void*>(30), ESNRP_SHADOW_VOLUMES, nullptr, 0);
    Manager->registerNode(b.get(), nullptr, nullptr, reinterpret_cast<void*>(10), ESNRP_SHADOW_VOLUMES, nullptr, 0);
    Manager->registerNode(c.get(), nullptr, nullptr, reinterpret_cast<void*>(20), ESNRP_SHADOW_VOLUMES, nullptr, 0);
    Manager->renderLists(Driver.get(), true);
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"b", "c", "a"}));
}

// ---- drawing protocol ----

TEST_F(SceneManagerFrame, NextRenderedNodeIsNullDuringTheLastEntry)
{
    auto a = makeNode("a", &Log, root());
    auto b = makeNode("b", &Log, root());
    // Sky box entries are drawn in filing order here, so a is followed by b, and b by nothing.
    Manager->registerNode(a.get(), nullptr, nullptr, nullptr, ESNRP_SKY_BOX, nullptr, 0);
    Manager->registerNode(b.get(), nullptr, nullptr, nullptr, ESNRP_SKY_BOX, nullptr, 0);
    Manager->renderLists(Driver.get(), true);
    ASSERT_EQ(a->SeenNext.size(), 1u);
    ASSERT_EQ(b->SeenNext.size(), 1u);
    EXPECT_EQ(a->SeenNext[0], b.get());
    EXPECT_EQ(b->SeenNext[0], nullptr);
    EXPECT_EQ(Manager->getCurrentRenderedNode(), nullptr) << "outside drawing";
}

TEST_F(SceneManagerFrame, KeptListsDrawAgainWithWhatWasRegisteredSince)
{
    auto a = makeNode("a", &Log, root());
    auto b = makeNode("b", &Log, root());
    Manager->registerNode(a.get(), nullptr, nullptr, nullptr, ESNRP_SKY_BOX, nullptr, 0);
    // False keeps the list, so a stays filed without being registered again.
    Manager->renderLists(Driver.get(), false);
    Manager->registerNode(b.get(), nullptr, nullptr, nullptr, ESNRP_SKY_BOX, nullptr, 0);
    Manager->renderLists(Driver.get(), true);
    Manager->renderLists(Driver.get(), true);
    // The first draw gives a, the second a and b, and the third nothing, because the second one
    // emptied the list.
    EXPECT_EQ(Log.Draws, (std::vector<std::string>{"a", "a", "b"}));
}

// Queues itself for deletion while it is drawn.
class SelfDeletingNode : public TestNode {
public:
    using TestNode::TestNode;
    void render(void* context) override
    {
        TestNode::render(context);
        // Queueing only marks the node for removal. Taking it out at once would change the tree
        // while the lists are still being drawn, so the next line expects the parent to be still
        // set.
        getSceneManager()->addToDeletionQueue(this);
        StillAttachedWhenDrawn = getParent() != nullptr;
    }
    bool StillAttachedWhenDrawn = false;
};

// Reports whether the doomed node is still in the tree when the transparent list draws.
class WitnessNode : public TestNode {
public:
    using TestNode::TestNode;
    void render(void* context) override
    {
        TestNode::render(context);
        DoomedAttached = Doomed->getParent() != nullptr;
    }
    // Borrowed, and must be set before the draw, as render reads through it without a check. The
    // test's own pointer keeps the doomed node alive.
    ISceneNode* Doomed = nullptr;
    bool DoomedAttached = false;
};

TEST_F(SceneManagerFrame, NodeQueuedWhileDrawnIsRemovedAfterTheTransparentList)
{
    boost::intrusive_ptr<SelfDeletingNode> doomed(new SelfDeletingNode("doomed", &Log));
    boost::intrusive_ptr<WitnessNode> witness(new WitnessNode("witness", &Log));
    root()->addChild(doomed);
    root()->addChild(witness);
    witness->Doomed = doomed.get();
    // The doomed node draws in the solid list and the witness in the later transparent list, so
    // the witness looks after the node was queued but before the queue is emptied.
    Manager->registerNode(doomed.get(), nullptr, nullptr, nullptr, ESNRP_SOLID, nullptr, 0);
    Manager->registerNode(witness.get(), nullptr, nullptr, nullptr, ESNRP_TRANSPARENT, nullptr, 0);
    Manager->renderLists(Driver.get(), true);
    EXPECT_TRUE(doomed->StillAttachedWhenDrawn);
    EXPECT_TRUE(witness->DoomedAttached);
    EXPECT_EQ(doomed->getParent(), nullptr);
    // Only the test's own pointer is left: both the tree and the deletion queue have released
    // theirs.
    EXPECT_EQ(doomed->getReferenceCount(), 1) << "the queue let go";
}

// Records colour-mask changes.
class MaskDriver : public videotest::TestDriver {
public:
    // Four channels become one flag, true only when all are on, so a partly closed mask would be
    // recorded as off.
    void setColorMask(bool r, bool g, bool b, bool a) override { Masks.push_back(r && g && b && a); }
    std::vector<bool> Masks;
};

TEST(SceneManagerShadows, ColourWritesGoOffOnlyAroundANonEmptyShadowVolumeList)
{
    boost::intrusive_ptr<MaskDriver> driver(new MaskDriver());
    boost::intrusive_ptr<CSceneManager> manager(
        new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr));
    EventLog log;
    auto volume = makeNode("volume", &log, manager->getRootSceneNode());
    // Nothing is filed yet, so this draw must leave the colour mask alone.
    manager->renderLists(driver.get(), true);
    EXPECT_TRUE(driver->Masks.empty());
    manager->registerNode(volume.get(), nullptr, nullptr, nullptr, ESNRP_SHADOW_VOLUMES, nullptr, 0);
    manager->renderLists(driver.get(), true);
    // Off before the volumes and on again after them. A missing second change would leave
    // everything drawn later without colour.
    EXPECT_EQ(driver->Masks, (std::vector<bool>{false, true}));
    EXPECT_EQ(volume->Renders, 1);
    manager->clear();
}

TEST_F(SceneManagerFrame, ConstructionSetsTheStencilClearShadowColourAndDefaultFactory)
{
    EXPECT_EQ(Manager->getShadowColor().color, 0x96000000u);
    // Before the first draw no pass is current; after a draw the value stays at the last list.
    EXPECT_EQ(Manager->getSceneNodeRenderPass(), ESNRP_NONE);
    ASSERT_NE(Manager->getDefaultSceneNodeFactory(), nullptr);
    ASSERT_NE(Manager->getMeshCache(), nullptr);
    EXPECT_STREQ(root()->getName(), "Scene Manager Root");
    EXPECT_EQ(root()->getType(), ESNT_SCENE_MANAGER);
    EXPECT_EQ(root()->getID(), 0);
}

TEST_F(SceneManagerFrame, IKAnimatorsRunOnceWithTheClampedStep)
{
    class Recorder : public ISceneNodeAnimator {
    public:
        void animateNode(ISceneNode* node, float time) override { Calls.emplace_back(node, time); }
        // Required by the interface but not used in this test, so there is nothing to copy.
        boost::intrusive_ptr<ISceneNodeAnimator> clone() const override { return nullptr; }
        std::vector<std::pair<ISceneNode*, float>> Calls;
    };
    boost::intrusive_ptr<Recorder> ik(new Recorder());
    Manager->registerCCDIKAnimator(ik);
    // The step of 500 reaches the animator clamped to 100, with a null node, since it is not
    // attached to one.
    Manager->update(500.0f, false);
    Manager->update(10.0f, false);
    // Registration holds for a single update: the second update must not call the animator again.
    ASSERT_EQ(ik->Calls.size(), 1u);
    EXPECT_EQ(ik->Calls[0].first, nullptr);
    EXPECT_FLOAT_EQ(ik->Calls[0].second, 100.0f);
}

// ---- allocation ----

// Counts what this thread allocates while pushed; the blocks come from the C heap.
class CountingAllocator : public CustomAllocator {
public:
    ~CountingAllocator() override { Unregister(); }
    void* Alloc(std::size_t) override
    {
        // A bare count needs no ordering with other memory, so relaxed is enough.
        Count.fetch_add(1, std::memory_order_relaxed);
        // Null leaves the request to the C heap, so allocations are counted without being changed.
        return nullptr;
    }
    void Free(void*) override {}
    // No block ever came from this allocator, so it claims none; Free has nothing to do for the
    // same reason.
    bool Owns(void const*) const override { return false; }
    std::atomic<int> Count{0};
};

TEST_F(SceneManagerFrame, SteadyFrameAllocatesNothing)
{
    Materials solid(Driver.get());
    Materials blended(Driver.get(), true);
    std::vector<boost::intrusive_ptr<TestNode>> nodes;
    for (int i = 0; i < 200; ++i) {
        auto node = makeNode("n" + std::to_string(i), nullptr, root());
        // The nodes have no log and recording is off, so a growing record in the test itself does
        // not show up in the count.
        node->Record = false;
        node->setPosition(core::vector3df(static_cast<float>(i % 20), 0, static_cast<float>(i / 20)));
        // Seven material values shared by 200 nodes, so the solid list has both ties and
        // differences to sort.
        node->Filings.push_back({ESNRP_SOLID, solid.make(static_cast<float>(i % 7))});
        if (i % 3 == 0)
            node->Filings.push_back({ESNRP_TRANSPARENT, blended.make(1.0f)});
        if (i % 50 == 0)
            node->Filings.push_back({ESNRP_LIGHTS, nullptr});
        // Shadow casters with no receiver target: their entries must not pile up.
        if (i % 4 == 0)
            node->Filings.push_back({ESNRP_SHADOW_RECEIVERS, nullptr});
        nodes.push_back(node);
    }
    // Registration without a camera: the frame's own culling is shown elsewhere.
    auto frame = [&] {
        Manager->update(16.0f, false);
        Manager->drawInit(Driver.get());
        for (auto& n : nodes)
            n->onRegisterSceneNode(nullptr);
        Manager->renderLists(Driver.get(), true);
    };
    // The first frames may allocate while the lists grow to their working size. They run before
    // the counting starts.
    for (int i = 0; i < 3; ++i)
        frame();
    CountingAllocator counting;
    PushCustomAllocator(&counting);
    // Enough frames for a list that grows by a frame's entries to outrun its storage.
    for (int i = 0; i < 10; ++i)
        frame();
    // Popped before the checks, so that whatever the test framework allocates is not counted.
    PopCustomAllocator();
    EXPECT_EQ(counting.Count.load(), 0);
    // Drawn once per frame in each of its passes: solid, transparent and lights.
    EXPECT_EQ(nodes[0]->Renders, 13 * 3);
    EXPECT_EQ(nodes[1]->Renders, 13);
}

} // namespace
