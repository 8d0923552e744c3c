// Transformation templates: entry order, matching channels to entries, rest values, the
// per-compile cycle of marks and template channels, and a set compiled through one.
#include "AnimationSetFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/animation/CAnimationSetTransformationTemplate.h"

#include <gtest/gtest.h>

namespace animtest {
namespace {

// The same hierarchy as TemplateDatabase, built as live scene nodes whose UIDs equal the record
// ids, so templates made from either source can be compared. Depth first it reads root, first,
// grandchild, second, which differs from level order because first has a child.
struct Tree {
    boost::intrusive_ptr<UidNode> root{new UidNode("root")};
    boost::intrusive_ptr<UidNode> first{new UidNode("first")};
    boost::intrusive_ptr<UidNode> second{new UidNode("second")};
    boost::intrusive_ptr<UidNode> grandchild{new UidNode("grandchild")};
    Tree()
    {
        root->addChild(first);
        root->addChild(second);
        first->addChild(grandchild);
    }
};

// Records for the nodes of Tree plus six one-component animations. Each id is the target followed
// by the kind, so {"second", 7} is looked up as "second7". The order of the list matters:
// SetCompiledThroughATemplate expects its tracks in this order.
Db TemplateDatabase()
{
    SceneNodeDesc root = NodeDesc("root", {NodeDesc("first", {NodeDesc("grandchild")}), NodeDesc("second")});
    // Children[1] is "second"; the 5 gives it a rest position that
    // DefaultValueFromTheEntriesDatabase can recognise.
    root.Children[1].Position[0] = 5;
    Db db = SceneOf({root});
    // Channels to offer: one per (target, kind) of the match table.
    for (auto [target, kind] : std::vector<std::pair<std::string, int>>{
             {"second", 7}, {"second", 2}, {"second", 0}, {"second", 14}, {"nobody", 5}, {"grandchild", 11}})
        db.Animations.push_back(KeyedAnimation(target + std::to_string(kind), target, kind, 1, 0, 1));
    db.DefaultClip = {"all", 0, 100};
    return db;
}

using TemplateTest = AnimationSetTest;

// Each node yields three consecutive entries with groups 1, 5 and 10, so entry i belongs to node i
// / 3 and has group i % 3. Entry 7, for example, is the grandchild's group 5. Four nodes give 12
// entries.
TEST_F(TemplateTest, EntriesInDepthFirstOrderByThrees)
{
    Tree tree;
    CColladaDatabase db = Open("t.lsdb", TemplateDatabase());
    CAnimationSetTransformationTemplate fromNodes(tree.root.get(), db);
    CAnimationSetTransformationTemplate fromRecords(db);
    const std::vector<std::string> order = {"root", "first", "grandchild", "second"};
    for (const CAnimationSetTransformationTemplate* t : {&fromNodes, &fromRecords}) {
        ASSERT_EQ(t->getEntries().size(), 3 * order.size());
        for (std::size_t i = 0; i < t->getEntries().size(); ++i) {
            const SAnimationTemplate& e = *t->getEntries()[i];
            static constexpr std::int32_t groups[] = {1, 5, 10};
            EXPECT_EQ(e.group, groups[i % 3]);
            // A template built from nodes identifies an entry by its node pointer, one built from
            // records by the uid string alone, so the name is taken from whichever is set.
            EXPECT_EQ(e.node ? std::string(e.node->getUID()) : e.uid, order[i / 3]);
            EXPECT_EQ(e.added, 0);
            EXPECT_EQ(e.channel, nullptr);
        }
    }
    EXPECT_EQ(fromNodes.getEntries()[3]->node, tree.first.get());
    EXPECT_EQ(fromRecords.getEntries()[3]->node, nullptr);
    // The constructor that takes just a string creates no entries.
    EXPECT_TRUE(CAnimationSetTransformationTemplate("unused").getEntries().empty());
}

struct MatchCase {
    const char* name;
    const char* animation;
    bool exists;
    int entry; // marked entry when it exists
};

// Runs each match case against a template built from nodes and one built from records, since both
// must accept the same channels.
class TemplateMatchTest : public AnimationSetTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(TemplateMatchTest, ChannelMatchesOneEntry)
{
    const MatchCase& c = GetParam();
    Tree tree;
    CColladaDatabase db = Open("t.lsdb", TemplateDatabase());
    for (bool fromRecords : {false, true}) {
        SCOPED_TRACE(fromRecords);
        // A fresh template for each pass: a successful isAnimationExist leaves its mark on the
        // entry, and a mark from an earlier pass would upset the counts below.
        std::unique_ptr<CAnimationSetTransformationTemplate> t =
            fromRecords ? std::make_unique<CAnimationSetTransformationTemplate>(db)
                        : std::make_unique<CAnimationSetTransformationTemplate>(tree.root.get(), db);
        const SChannel* channel = db.get(db.getAnimation(c.animation)->Channel);
        EXPECT_EQ(t->isAnimationExist(channel, db), c.exists);
        // All twelve entries are checked, so a channel that marks a second entry fails too. For a
        // channel without a match the expected mark is 0 everywhere.
        for (std::size_t i = 0; i < t->getEntries().size(); ++i)
            EXPECT_EQ(t->getEntries()[i]->added, c.exists && static_cast<int>(i) == c.entry ? 1 : 0) << i;
    }
}

// The entry index is 3 * node + group position. "second" is node 3, so its rotation is 3 * 3 + 1 =
// 10; "grandchild" is node 2, so its scale is 3 * 2 + 2 = 8.
INSTANTIATE_TEST_SUITE_P(Match, TemplateMatchTest,
                         ::testing::Values(MatchCase{"rotation_kind_7_of_second", "second7", true, 3 * 3 + 1},
                                           MatchCase{"position_kind_2_of_second", "second2", true, 3 * 3},
                                           MatchCase{"scale_component_of_grandchild", "grandchild11", true, 3 * 2 + 2},
                                           MatchCase{"kind_0_matches_nothing", "second0", false, -1},
                                           MatchCase{"kind_14_matches_nothing", "second14", false, -1},
                                           MatchCase{"unknown_target", "nobody5", false, -1}),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The offered channel selects an entry by target name and kind, but the value comes from the
// database the template was built with: "second" rests at x = 5 there, while the other database
// has no nodes at all.
TEST_F(TemplateTest, DefaultValueFromTheEntriesDatabase)
{
    Tree tree;
    CColladaDatabase db = Open("t.lsdb", TemplateDatabase());
    // The offered channel lives in another database; its target is not among the nodes.
    Db otherDesc = SceneOf({});
    otherDesc.Animations = {KeyedAnimation("p", "second", 1, 3, 0, 1), KeyedAnimation("q", "absent", 1, 3, 0, 1)};
    CColladaDatabase other = Open("o.lsdb", otherDesc);
    CAnimationSetTransformationTemplate t(tree.second.get(), db);
    const void* value = nullptr;
    // 12 is the byte size of the three floats copied out below.
    ASSERT_TRUE(t.getDefaultValue(other.get(other.getAnimation("p")->Channel), other, 12, &value));
    float position[3];
    std::memcpy(position, value, sizeof position);
    EXPECT_EQ(position[0], 5.0f);
    EXPECT_FALSE(t.getDefaultValue(other.get(other.getAnimation("q")->Channel), other, 12, &value));
    EXPECT_FALSE(t.getDefaultValue(other.get(other.getAnimation("p")->Channel), other, 1 << 30, &value))
        << "a value that does not fit the image";
}

// Built from the leaf "second", the template has just three entries: position, rotation and scale.
// Marks claim the first two, addChannels fills the third, and setUnAdded returns all three to
// their initial state for the next compile.
TEST_F(TemplateTest, CycleOfMarksAndTemplateChannels)
{
    Tree tree;
    CColladaDatabase db = Open("t.lsdb", TemplateDatabase());
    CAnimationSetTransformationTemplate t(tree.second.get(), db);
    // The two lists have different lengths, so the size checks after the second pass would also
    // notice them being swapped or resized to match.
    std::vector<const SChannel*> channels(2, nullptr);
    std::vector<const CAnimationTrackEx*> tracks(3, nullptr);
    // Every entry claimed: no template channel.
    for (const char* id : {"second2", "second7"})
        EXPECT_TRUE(t.isAnimationExist(db.get(db.getAnimation(id)->Channel), db));
    const SChannel* scale = nullptr;
    t.addChannels(&channels, &tracks);
    EXPECT_EQ(t.getEntries()[0]->channel, nullptr);
    EXPECT_EQ(t.getEntries()[1]->channel, nullptr);
    ASSERT_NE(t.getEntries()[2]->channel, nullptr);
    // Borrowed from the entry, so it is compared before setUnAdded clears the entry's channel and
    // not used afterwards.
    scale = t.getEntries()[2]->channel.get();
    EXPECT_EQ(scale->Kind, 10);
    for (const auto& e : t.getEntries())
        EXPECT_EQ(e->added, 1);
    // A second pass makes nothing new; the lists passed in keep their sizes.
    t.addChannels(&channels, &tracks);
    EXPECT_EQ(t.getEntries()[2]->channel.get(), scale);
    EXPECT_EQ(channels.size(), 2u);
    EXPECT_EQ(tracks.size(), 3u);
    t.setUnAdded();
    for (const auto& e : t.getEntries()) {
        EXPECT_EQ(e->added, 0);
        EXPECT_EQ(e->channel, nullptr);
    }
}

// Tracks follow the order of the database's animations, not that of the template's entries, which
// would put the grandchild first. Kinds 0 and 14 and the target "nobody" match no entry and give
// no track, and the nine entries nobody claims add none either.
TEST_F(TemplateTest, SetCompiledThroughATemplate)
{
    Tree tree;
    CColladaDatabase db = Open("t.lsdb", TemplateDatabase());
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->addAnimationLibrary(db);
    IAnimationSetTemplate* t = set->addAnimationTemplate(tree.root.get(), db);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(set->getAnimationTemplate(), t);
    ASSERT_TRUE(set->compile());
    // Only node transformations of the template's nodes are admitted.
    std::vector<std::string> targets;
    for (int i = 0; i < set->getTrackCount(); ++i)
        targets.push_back(set->getTargetName(i) + std::string(":") + std::to_string(set->getTrackKind(i)));
    EXPECT_EQ(targets, (std::vector<std::string>{"second:7", "second:2", "grandchild:11"}));
    // Compiling again gives the same tracks.
    ASSERT_TRUE(set->compile());
    EXPECT_EQ(set->getTrackCount(), 3);
    set->remAnimationTemplate();
    EXPECT_EQ(set->getAnimationTemplate(), nullptr);
}

} // namespace
} // namespace animtest
