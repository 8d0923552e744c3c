/*
 * Runs the scene-node traversals over a small tree of eight nodes with known ids, names and flags,
 * and over very deep parent-child chains. Calling traverse() returns the number of nodes reached,
 * which includes a node that is reached and then skipped. Effects are read back from search
 * results, absolute positions, flag bits or a Journal of text lines. Tests that read the journal
 * clear it after their setup, so what remains comes from the step under test. The log traversal is
 * checked through a console sink that is swapped in for one test and put back afterwards.
 */
#include "NodeTestSupport.h"

#include "lumora/scene/node/SceneNodeTraversals.h"
#include "vnf/console/Console.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

// root - a(hidden) - a1 - a11
//      |           - a2
//      - b(animation off) - b1
//      - c(id 5, name "Target")
struct FixedTree {
    // Declared first because the nodes below take its address in their initialisers. Members are
    // destroyed in reverse order, so the journal also outlives the references held here.
    Journal Log;
    boost::intrusive_ptr<TestNode> Root = makeNode("root", &Log, 1);
    boost::intrusive_ptr<TestNode> A = makeNode("a", &Log, 2);
    // Id 5 is shared by a1, b1 and c, and id 3 by a11 and a2. With duplicates, the result of an id
    // search depends on the visiting order and on whether the search stops at its first match.
    boost::intrusive_ptr<TestNode> A1 = makeNode("a1", &Log, 5);
    boost::intrusive_ptr<TestNode> A11 = makeNode("a11", &Log, 3);
    boost::intrusive_ptr<TestNode> A2 = makeNode("a2", &Log, 3);
    boost::intrusive_ptr<TestNode> B = makeNode("b", &Log, 4);
    boost::intrusive_ptr<TestNode> B1 = makeNode("b1", &Log, 5);
    boost::intrusive_ptr<TestNode> C = makeNode("Target", &Log, 5);

    FixedTree()
    {
        Root->addChild(A);
        A->addChild(A1);
        A1->addChild(A11);
        A->addChild(A2);
        Root->addChild(B);
        B->addChild(B1);
        Root->addChild(C);
        A->setVisible(false);
        B->setFlag(ISceneNode::EF_ANIMATION_ENABLED, false);
        // Drops anything logged while the tree was built, so each test starts with an empty
        // journal.
        Log.Lines.clear();
    }
};

// Run creates its traversal inside the call, so no search state passes from one case to the next.
// Name becomes part of the gtest case name unchanged, so it may hold only letters, digits and
// underscores and must be unique.
struct CountCase {
    const char* Name;
    std::function<int(FixedTree&)> Run;
    int Expected;
};

class TraversalCounts : public testing::TestWithParam<CountCase> {};

TEST_P(TraversalCounts, ReachedNodeCountOnTheFixedTree)
{
    FixedTree tree;
    EXPECT_EQ(GetParam().Run(tree), GetParam().Expected);
}

// Id 5 is first met at the third node: root, a, a1. A walk from a covers a, a1, a11 and a2, giving
// 4, while one from a1 covers a1 and a11, giving 2, because siblings of the start node lie outside
// the walk. With a log depth of 2, the nodes a1, a2 and b1 are counted though not printed, and
// only a11 is not reached, giving 7.
const CountCase CountCases[] = {
    // a is hidden: reached and skipped, its three descendants are not reached.
    {"update_time", [](FixedTree& t) { return SUpdateTimeTraversal(1.0f).traverse(t.Root.get()); }, 5},
    {"animate_and_update", [](FixedTree& t) { return SAnimateAndUpdateAbsolutePositionTraversal(1.0f).traverse(t.Root.get()); }, 5},
    // b has animation off: skipped with its child as well.
    {"update_absolute_position", [](FixedTree& t) { return SUpdateAbsolutePositionTraversal().traverse(t.Root.get()); }, 4},
    {"shadow_caster", [](FixedTree& t) { return SSetAsShadowCasterTraversal(true).traverse(t.Root.get()); }, 8},
    {"id_stops_at_first_match", [](FixedTree& t) { return SGetSceneNodeFromIDTraversal(5).traverse(t.Root.get()); }, 3},
    {"name_not_found", [](FixedTree& t) { return SGetSceneNodeFromNameTraversal("nobody").traverse(t.Root.get()); }, 8},
    {"any_type_stops_at_root", [](FixedTree& t) { return SGetSceneNodeFromTypeTraversal(ESNT_ANY).traverse(t.Root.get()); }, 1},
    {"collect_never_stops", [](FixedTree& t) { SceneNodeArray out; return SGetSceneNodesFromIDTraversal(&out, 5).traverse(t.Root.get()); }, 8},
    {"subtree_only", [](FixedTree& t) { return SGetSceneNodeFromNameTraversal("nobody").traverse(t.A.get()); }, 4},
    {"root_with_siblings", [](FixedTree& t) { return SSetAsShadowCasterTraversal(true).traverse(t.A1.get()); }, 2},
    {"log_depth_two", [](FixedTree& t) { return SLogTreeTraversal(2).traverse(t.Root.get()); }, 7},
};

INSTANTIATE_TEST_SUITE_P(Traversal, TraversalCounts, testing::ValuesIn(CountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.Name); });

// The start node counts as reached even when a search finds no match in it. A null start is
// accepted and gives 0.
TEST(Traversal, LoneRootIsReachedOnceByEveryTraversal)
{
    auto node = makeNode("lone");
    SceneNodeArray out;
    EXPECT_EQ(SUpdateTimeTraversal(0.0f).traverse(node.get()), 1);
    EXPECT_EQ(SAnimateAndUpdateAbsolutePositionTraversal(0.0f).traverse(node.get()), 1);
    EXPECT_EQ(SUpdateAbsolutePositionTraversal().traverse(node.get()), 1);
    EXPECT_EQ(SGetSceneNodesFromTypeTraversal(&out, ESNT_MESH).traverse(node.get()), 1);
    EXPECT_EQ(SGetSceneNodeFromUIDTraversal("x").traverse(node.get()), 1);
    EXPECT_EQ(SGetSceneNodeFromScopeIDTraversal("x").traverse(node.get()), 1);
    EXPECT_EQ(SUpdateTimeTraversal(0.0f).traverse(nullptr), 0);
}

TEST(Traversal, SearchesFindTheFirstMatchAndCollectionsEveryMatch)
{
    FixedTree t;
    SGetSceneNodeFromIDTraversal byId(5);
    byId.traverse(t.Root.get());
    EXPECT_EQ(byId.Result, t.A1.get());

    // Names are compared without regard to case, so "TARGET" finds "Target". The count is still 8
    // because c is the last node in visiting order.
    SGetSceneNodeFromNameTraversal byName("TARGET");
    EXPECT_EQ(byName.traverse(t.Root.get()), 8);
    EXPECT_EQ(byName.Result, t.C.get());

    // The start node is tested before its children, so a search for its own id ends after one
    // node.
    SGetSceneNodeFromIDTraversal self(2);
    EXPECT_EQ(self.traverse(t.A.get()), 1);
    EXPECT_EQ(self.Result, t.A.get());

    SceneNodeArray out;
    SGetSceneNodesFromIDTraversal(&out, 5).traverse(t.Root.get());
    // The size is asserted because the lines below index the array. The order is depth first with
    // parents before children, and the hidden a does not keep a1 out of the result: flags that
    // stop an update do not stop a search.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].get(), t.A1.get());
    EXPECT_EQ(out[1].get(), t.B1.get());
    EXPECT_EQ(out[2].get(), t.C.get());

    out.clear();
    SGetSceneNodesFromNameTraversal(&out, "a2").traverse(t.A1.get());
    EXPECT_TRUE(out.empty());
}

TEST(Traversal, HiddenSubtreeGetsNoTime)
{
    FixedTree t;
    t.A1->addAnimator(boost::intrusive_ptr<ISceneNodeAnimator>(new RecordingAnimator(&t.Log, "hidden")));
    t.C->addAnimator(boost::intrusive_ptr<ISceneNodeAnimator>(new RecordingAnimator(&t.Log, "shown")));
    t.Log.Lines.clear();
    SUpdateTimeTraversal(9.0f).traverse(t.Root.get());
    // One animator sits on a1, below the hidden a, and the other on c. Only the second is called,
    // with the time given to the traversal.
    EXPECT_EQ(t.Log.Lines, (std::vector<std::string>{"time shown 9"}));
}

TEST(Traversal, HiddenNodeIsAnimatedWhenItDoesNotSkipWhileHidden)
{
    FixedTree t;
    t.A->addAnimator(boost::intrusive_ptr<ISceneNodeAnimator>(new RecordingAnimator(&t.Log, "x")));
    // Being hidden is not enough to be skipped; this flag must be set too. With it cleared, the
    // same pass animates a and recomputes its position.
    t.A->setFlag(ISceneNode::EF_SKIP_WHEN_HIDDEN, false);
    t.A->setPosition({0, 3, 0});
    t.Log.Lines.clear();
    SAnimateAndUpdateAbsolutePositionTraversal(4.0f).traverse(t.Root.get());
    EXPECT_EQ(t.Log.Lines, (std::vector<std::string>{"animate x a 4"}));
    EXPECT_FLOAT_EQ(t.A->getAbsolutePosition().Y, 3.0f);
    // Outside a scene manager a's hiding is not handed down: a1 is visible and follows a.
    EXPECT_FLOAT_EQ(t.A1->getAbsolutePosition().Y, 3.0f);
}

TEST(Traversal, MovedNodesAndTheirVisitedDescendantsAreRecomputedAndCleared)
{
    FixedTree t;
    // Both nodes must be switched on, or the walk would skip them and leave a11, a2 and b1 with
    // old positions.
    t.A->setVisible(true);
    t.B->setFlag(ISceneNode::EF_ANIMATION_ENABLED, true);
    // This first walk settles the bits left from building the tree, so the second one answers only
    // to the two moves below. a11 is not moved itself, yet it gets x = 1 from root and y = 2 from
    // a1.
    SUpdateAbsolutePositionTraversal().traverse(t.Root.get());
    t.Root->setPosition({1, 0, 0});
    t.A1->setPosition({0, 2, 0});

    SUpdateAbsolutePositionTraversal().traverse(t.Root.get());

    EXPECT_FLOAT_EQ(t.A11->getAbsolutePosition().X, 1.0f);
    EXPECT_FLOAT_EQ(t.A11->getAbsolutePosition().Y, 2.0f);
    EXPECT_FLOAT_EQ(t.B1->getAbsolutePosition().X, 1.0f);
    for (const ISceneNode* node : {t.Root.get(), t.A.get(), t.A1.get(), t.A11.get(), t.A2.get(), t.B.get(), t.B1.get(), t.C.get()})
        EXPECT_FALSE(node->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED)) << node->getName();
}

TEST(Traversal, SkippedNodesKeepTheirMovedBit)
{
    FixedTree t;
    SUpdateAbsolutePositionTraversal().traverse(t.Root.get());
    // b is reached but skipped, and a1 is not reached because its parent is skipped. Their bits
    // stay set, so the pending recomputation is not lost to a later walk that does visit them.
    EXPECT_TRUE(t.B->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
    EXPECT_TRUE(t.A1->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
    EXPECT_FALSE(t.C->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
}

TEST(Traversal, MillionDeepChainIsWalkedWithoutRecursion)
{
    constexpr int Depth = 1000000;
    // Holds a reference to each node, so removing a node from its parent in the last loop does not
    // destroy it there.
    std::vector<boost::intrusive_ptr<TestNode>> chain;
    chain.reserve(Depth);
    chain.push_back(makeNode("top"));
    for (int i = 1; i < Depth; ++i) {
        chain.push_back(makeNode(i == Depth - 1 ? "bottom" : ""));
        chain[i - 1]->addChild(chain[i]);
    }
    chain[0]->setPosition({0, 1, 0});

    EXPECT_EQ(SUpdateAbsolutePositionTraversal().traverse(chain[0].get()), Depth);
    EXPECT_FLOAT_EQ(chain.back()->getAbsolutePosition().Y, 1.0f);
    SGetSceneNodeFromNameTraversal search("bottom");
    EXPECT_EQ(search.traverse(chain[0].get()), Depth);
    EXPECT_EQ(search.Result, chain.back().get());

    // Taken apart from the bottom, so no release runs down the chain.
    for (int i = Depth - 1; i > 0; --i)
        chain[i]->remove();
}

TEST(Traversal, DeepChainIsReleasedFromTheTopWithoutDeepDestruction)
{
    constexpr int Depth = 200000;
    Journal log;
    auto manager = makeManager(&log);
    boost::intrusive_ptr<TestNode> top = makeNode("top");
    top->setSceneManager(manager.get());
    // A raw pointer is enough, because the parent keeps the new node after the local pointer goes
    // out of scope. The chain therefore hangs from top alone, and resetting top releases all of
    // it.
    ISceneNode* last = top.get();
    for (int i = 1; i < Depth; ++i) {
        auto next = makeNode("");
        last->addChild(next);
        last = next.get();
    }
    boost::intrusive_ptr<TestNode> kept = makeNode("kept");
    last->addChild(kept);
    log.Lines.clear();

    top.reset();

    // Every level was detached and told about, and a node held elsewhere survives on its own.
    std::size_t detached = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The expected number is the 199,999 chain nodes below top plus the kept node, which makes
    // 200,000.
    for (const std::string& line : log.Lines)
        if (line.rfind("hierarchy null", 0) != 0)
            ++detached;
    EXPECT_EQ(detached, static_cast<std::size_t>(Depth));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

// The sink function receives only the text piece, so it finds its target string through this
// pointer. It must be set before the sink is installed and cleared only after the previous sink is
// back.
std::string* capturedText = nullptr;

void captureConsole(const char* piece)
{
    capturedText->append(piece);
}

TEST(Traversal, LogTreePrintsIndentedLinesUpToTheDepthLimit)
{
    FixedTree t;
    t.C->setName("c");
    std::string text;
    capturedText = &text;
    const auto previousSink = vnf::detail::SetConsoleSink(&captureConsole);
    const bool previousOutput = vnf::Console::SetOutputDebugString(true);

    // The checks made while the sink is swapped are EXPECTs, which let the test go on after a
    // failure. An ASSERT here would return before the console is restored and leave the pointer
    // aimed at a dead string.
    SLogTreeTraversal(0).traverse(t.Root.get());
    EXPECT_EQ(text, "");
    SLogTreeTraversal(1).traverse(t.Root.get());
    EXPECT_EQ(text, "uid= name=root scope= type=unkn\n");
    text.clear();
    SLogTreeTraversal(2).traverse(t.Root.get());

    vnf::Console::SetOutputDebugString(previousOutput);
    vnf::detail::SetConsoleSink(previousSink);
    capturedText = nullptr;
    EXPECT_EQ(text, "uid= name=root scope= type=unkn\n"
                    " uid= name=a scope= type=unkn\n"
                    " uid= name=b scope= type=unkn\n"
                    " uid= name=c scope= type=unkn\n");
}

} // namespace
