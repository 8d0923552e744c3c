// Track filters, per-track weights and the snapshot animator over trees bound from generated
// databases.
#include "PlayerFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTrackWeights.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"

#include <gtest/gtest.h>

namespace animtest {
namespace {

// A bound tree of n tracks: track t animates the position of node "n<t / 2>" (even t) or its
// rotation (odd t).
class BoundTree : public AnimationSetTest {
protected:
    // Three tracks, for example, give n0 position, n0 rotation and n1 position, so two nodes are
    // needed: (3 + 1) / 2. Meant to be called once per test, as Nodes is appended to and never
    // cleared.
    boost::intrusive_ptr<CAnimationTreeCookie> Bind(int tracks)
    {
        std::vector<KeyTrack> keys;
        for (int t = 0; t < tracks; ++t) {
            const std::string node = "n" + std::to_string(t / 2);
            if (t % 2 == 0)
                keys.push_back(KeyTrack{node, 1, 3, {0, 100}, {{0, 0, 0}, {1, 2, 3}}});
            else
                keys.push_back(KeyTrack{node, 5, 4, {0, 100}, {{0, 0, 0, 1}, {0, 0, 0, 1}}});
        }
        // With no tracks the set is compiled without any library, which gives the zero-track
        // filter case its tree.
        Set = new CAnimationSet;
        if (tracks > 0) {
            CColladaDatabase db = Open("tree" + std::to_string(tracks) + ".lsdb", KeyedDatabase(keys, false, 0, 100));
            Set->addAnimationLibrary(db);
            for (int n = 0; n < (tracks + 1) / 2; ++n)
                Nodes.push_back(Root->add("n" + std::to_string(n)));
        }
        // Compiled before the cookie is made, and the count confirms that no two tracks were
        // joined, so track numbers match the order of keys.
        EXPECT_TRUE(Set->compile());
        EXPECT_EQ(Set->getTrackCount(), tracks);
        return new CAnimationTreeCookie(Root.get(), Set, 1);
    }

    boost::intrusive_ptr<TestRoot> Root{new TestRoot};
    // Index n holds node "n<n>", which animates tracks 2n and 2n + 1.
    std::vector<boost::intrusive_ptr<UidNode>> Nodes;
    boost::intrusive_ptr<CAnimationSet> Set;
};

std::vector<std::uint32_t> Words(const CAnimationFilter& f) { return f.getWords(); }

// Whole-filter operations on N tracks.
struct WordCase {
    const char* name;
    int tracks;
    std::function<void(CAnimationFilter&)> op;
    // One bit per track, lowest bit first, 32 to a word. Forty tracks take two words, the second
    // with only its low 8 bits in use: 0xFF.
    std::vector<std::uint32_t> words;
    // True when no track is enabled.
    bool null;
};

class FilterWordsTest : public BoundTree, public ::testing::WithParamInterface<WordCase> {};

TEST_P(FilterWordsTest, Words)
{
    const WordCase& c = GetParam();
    // A new filter starts with every track enabled, so each operation works from a full mask.
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(Bind(c.tracks)));
    c.op(*filter);
    EXPECT_EQ(Words(*filter), c.words);
    EXPECT_EQ(filter->isNull(), c.null);
}

INSTANTIATE_TEST_SUITE_P(
    Whole, FilterWordsTest,
    ::testing::Values(WordCase{"forty_new", 40, [](CAnimationFilter&) {}, {0xFFFFFFFFu, 0xFFu}, false},
                      WordCase{"forty_disabled", 40, [](CAnimationFilter& f) { f.disableAnimation(); }, {0, 0}, true},
                      WordCase{"forty_inverse_of_full", 40, [](CAnimationFilter& f) { f.inverse(); }, {0, 0}, true},
                      WordCase{"forty_inverse_of_one",
                               40,
                               [](CAnimationFilter& f) {
                                   // Track 33 is bit 1 of the second word. Inverting clears just
                                   // that bit, 0xFF - 0x02 = 0xFD, and the bits above track 39
                                   // must stay 0, or the filter would claim tracks that do not
                                   // exist.
                                   f.disableAnimation();
                                   f.enableAnimation(33);
                                   f.inverse();
                               },
                               {0xFFFFFFFFu, 0xFDu},
                               false},
                      WordCase{"thirty_two_full_word", 32, [](CAnimationFilter& f) { f.enableAnimation(); }, {0xFFFFFFFFu}, false},
                      WordCase{"index_past_the_tracks_ignored",
                               32,
                               [](CAnimationFilter& f) {
                                   // Valid tracks are 0 to 31, so 32 is one past the end and -1 is
                                   // below the start. Neither may touch the mask.
                                   f.disableAnimation();
                                   f.enableAnimation(32);
                                   f.enableAnimation(-1);
                               },
                               {0u},
                               true},
                      WordCase{"no_track_one_word",
                               0,
                               [](CAnimationFilter& f) {
                                   // Even without tracks the filter holds one word, and neither
                                   // call may set a bit in it.
                                   f.enableAnimation();
                                   f.inverse();
                               },
                               {0u},
                               true}),
    [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST_F(BoundTree, FilterByTargetAndKind)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Bind(10);
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie));
    filter->disableAnimation();
    // Targets are matched by address. The cast to ISceneNode comes first because a void pointer
    // made straight from the derived node could hold a different address. Node 1 owns tracks 2 and
    // 3.
    filter->enableAnimation(static_cast<void*>(static_cast<scene::ISceneNode*>(Nodes[1].get())));
    EXPECT_EQ(Words(*filter), (std::vector<std::uint32_t>{(1u << 2) | (1u << 3)}));
    // Kind 5 is the rotation, so only track 3 is switched off and the position track remains.
    filter->disableAnimation(static_cast<void*>(static_cast<scene::ISceneNode*>(Nodes[1].get())), 5);
    EXPECT_EQ(Words(*filter), (std::vector<std::uint32_t>{1u << 2}));
    filter->enableAnimation(static_cast<void*>(nullptr));
    EXPECT_EQ(Words(*filter), (std::vector<std::uint32_t>{1u << 2})) << "no target matches null";

    // Intersecting with a rotation-only filter keeps the rotation tracks.
    boost::intrusive_ptr<CAnimationFilter> rotations(new CAnimationFilter(cookie));
    rotations->disableAnimation();
    // Covers the whole rotation group. The tracks here are of kind 5, the odd ones, so the mask is
    // 2 + 8 + 32 + 128 + 512 = 0x2AA.
    for (SChannel::Type kind : {5, 6, 7, 8, 9})
        rotations->enableAnimationOfType(kind);
    boost::intrusive_ptr<CAnimationFilter> all(new CAnimationFilter(cookie));
    all->intersect(*rotations);
    EXPECT_EQ(Words(*all), (std::vector<std::uint32_t>{0x2AAu}));
    // Merging adds the tracks of the other filter: bit 2 turns 0x2AA into 0x2AE.
    all->merge(*filter);
    EXPECT_EQ(Words(*all), (std::vector<std::uint32_t>{0x2AEu}));
    boost::intrusive_ptr<CAnimationFilter> copy(new CAnimationFilter(*all));
    EXPECT_EQ(Words(*copy), Words(*all));
    // Replaces the mask rather than combining it, leaving only track 2.
    copy->set(*filter);
    EXPECT_EQ(Words(*copy), Words(*filter));
}

TEST_F(BoundTree, FilterOutlivingItsCookie)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Bind(4);
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie));
    boost::intrusive_ptr<CAnimationTrackWeights> weights(new CAnimationTrackWeights(cookie));
    void* node = static_cast<scene::ISceneNode*>(Nodes[0].get());
    // Drops the last reference. The filter and the weights do not keep the cookie alive, and
    // getCookie then gives null instead of a stale pointer.
    cookie = nullptr;
    EXPECT_EQ(filter->getCookie(), nullptr);
    filter->disableAnimation(node);
    filter->enableAnimationOfType(1);
    EXPECT_EQ(Words(*filter), (std::vector<std::uint32_t>{0xFu})) << "per-target operations do nothing";
    // Finding the tracks of a target needs the cookie, so this leaves all four weights at 1.
    weights->setWeight(node, 0.0f);
    EXPECT_EQ(weights->getWeights(), (std::vector<float>{1, 1, 1, 1}));
    weights->setWeight(2, 0.0f);
    EXPECT_EQ(weights->getWeight(2), 0.0f) << "by index needs no cookie";
}

std::vector<std::uint32_t> Of(const boost::intrusive_ptr<CAnimationFilter>& f) { return f->getWords(); }

// Every track sits in exactly one of three filters, chosen by its weight: 1 takes the first input,
// 0 the second, and any other value is blended. Each setter must move the tracks it changes, so
// the three masks always add up to 0x3F.
TEST_F(BoundTree, WeightsKeepEachTrackInOneFilter)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = Bind(6);
    boost::intrusive_ptr<CAnimationTrackWeights> w(new CAnimationTrackWeights(cookie));
    auto check = [&](std::uint32_t first, std::uint32_t second, std::uint32_t blended, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Of(w->getApplyFilterPtr(0)), (std::vector<std::uint32_t>{first}));
        EXPECT_EQ(Of(w->getApplyFilterPtr(1)), (std::vector<std::uint32_t>{second}));
        EXPECT_EQ(Of(w->getBlendingFilterPtr()), (std::vector<std::uint32_t>{blended}));
    };
    check(0x3F, 0, 0, "new: every track from the first input");
    w->setWeight(0.5f);
    w->setWeight(3, 1.0f);
    check(1u << 3, 0, 0x3F & ~(1u << 3), "half, track 3 whole");
    // The nearest float is the next one above 1, which shows that the comparison with 1 is exact
    // and has no tolerance.
    w->setWeight(1.0000001f);
    check(0, 0, 0x3F, "just above one is blended");
    // Node 2 owns tracks 4 and 5, bits 0x30. The other four keep their weight just above 1.
    w->setWeight(static_cast<void*>(static_cast<scene::ISceneNode*>(Nodes[2].get())), 0.0f);
    check(0, 0x30, 0x0F, "node 2's tracks from the second input");
    // Tracks 0, 2 and 4 are positions, 0x15. Track 4 therefore leaves the second input, which
    // keeps only track 5.
    w->setWeightOfType(1, 1.0f);
    check(0x15, 0x20, 0x0A, "position tracks from the first input");
    // Node 0 and kind 5 pick out track 1 alone. It was already blended, so the masks checked next
    // are unchanged.
    w->setWeight(static_cast<void*>(static_cast<scene::ISceneNode*>(Nodes[0].get())), 5, 0.25f);
    EXPECT_EQ(w->getWeight(1), 0.25f);
    w->setWeight(static_cast<void*>(nullptr), 0.0f);
    check(0x15, 0x20, 0x0A, "a target bound to no track changes nothing");
    w->setWeight(17, 0.0f);
    EXPECT_EQ(w->getTrackCount(), 6) << "an index outside the tracks is ignored";
}

using SnapShotTest = BoundTree;

TEST_F(SnapShotTest, CaptureMoveApplyRestores)
{
    // The returned cookie is dropped at once, as only the set and the nodes are needed. The
    // animator gets its own cookie when it is added to the root.
    Bind(4);
    boost::intrusive_ptr<CSceneNodeAnimatorSnapShot> snap(new CSceneNodeAnimatorSnapShot(Set));
    EXPECT_FALSE(snap->captureFrame()) << "unbound";
    Root->addAnimator(snap);
    ASSERT_TRUE(snap->getCookie());
    // Sizes are in bytes: two positions of three floats and two rotations of four, 56 in all.
    EXPECT_EQ(snap->getPose().size(), 2u * (12 + 16));
    Nodes[0]->setPosition(core::vector3df(1, 2, 3));
    Nodes[0]->setRotation(core::quaternion(0, 0.6f, 0, 0.8f));
    // Before a capture nothing is applied.
    snap->animateNode(Root.get(), 16.0f);
    EXPECT_EQ(Nodes[0]->getPosition(), core::vector3df(1, 2, 3));
    ASSERT_TRUE(snap->captureFrame());
    // Moves the node away from the captured pose, so the checks below can pass only if animateNode
    // writes the pose back.
    Nodes[0]->setPosition(core::vector3df(9, 9, 9));
    Nodes[0]->setRotation(core::quaternion(0, 0, 0, 1));
    snap->animateNode(Root.get(), 1000.0f);
    EXPECT_EQ(Nodes[0]->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_FLOAT_EQ(Nodes[0]->getRotation().Y, 0.6f);
    EXPECT_FLOAT_EQ(Nodes[0]->getRotation().W, 0.8f);

    // Slot 1 of 2: track t at 2 * offset(t) + size(t), whatever the step.
    std::vector<float> block(2 * 14, -1.0f);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = snap->getCookie();
    // The block holds two slots of 14 floats, grouped by track. Track 0 has offset 0 and size 12,
    // so slot 1 starts at byte 12, float 3, and slot 0 before it must keep its -1.
    snap->computeAnimationValues(12345, cookie, block.data(), 1, 2);
    EXPECT_EQ(std::vector<float>(block.begin() + 3, block.begin() + 6), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(block[0], -1.0f);
    // Track 1 has offset 12 and size 16: 2 * 12 + 16 = 40 bytes, float 10, and y is the one after
    // it.
    EXPECT_FLOAT_EQ(block[(2 * 12 + 16) / 4 + 1], 0.6f) << "track 1 rotation, y";
    // The inherited queries evaluate the set, not the pose.
    float value[3];
    snap->getAnimationValue(0, 100.0f, value);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[2], 3.0f);
}

TEST_F(SnapShotTest, FilteredTrackIsStillCaptured)
{
    // The comma makes Bind run before Set is read. Until then Set is empty.
    boost::intrusive_ptr<CSceneNodeAnimatorSnapShot> snap(new CSceneNodeAnimatorSnapShot((Bind(2), Set)));
    Root->addAnimator(snap);
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(snap->getCookie()));
    filter->disableAnimation();
    // The filter now blocks every track on the animator's own cookie, yet the capture must still
    // read the node.
    snap->getCookie()->setFilter(filter);
    Nodes[0]->setPosition(core::vector3df(4, 5, 6));
    ASSERT_TRUE(snap->captureFrame());
    float position[3];
    // The pose is raw bytes, so it is copied out into floats. Track 0, the position, comes first.
    std::memcpy(position, snap->getPose().data(), sizeof position);
    EXPECT_EQ(position[1], 5.0f);
}

} // namespace
} // namespace animtest
