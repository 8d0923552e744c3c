// The blender over children that write known values: which children take part, normalised or
// additive outcomes through compute and apply, a single active child passing through, nested
// blenders stacking their scratch values, and targets left alone with no active child.
#include "AnimationSetFixture.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace animtest {
namespace {

using V3 = std::array<float, 3>;
// The set built in SetUp has one track for node n0 and one for n1. SetUp asserts this count
// because the value tables are indexed by it.
constexpr int kTracks = 2;

// A leaf that answers fixed values per track: it writes them into its slot of the packed block,
// or applies them directly.
class ValueChild : public collada::ISceneNodeAnimator {
public:
    ValueChild(boost::intrusive_ptr<CAnimationSet> set, V3 track0, V3 track1) : Set(std::move(set))
    {
        Values[0] = track0;
        Values[1] = track1;
    }
    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return Set; }
    void animateEx(float, boost::intrusive_ptr<CAnimationTreeCookie>&) override {}
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override
    {
        // Both roads record their step, so a test can tell which children the blender ran and how
        // often.
        Steps.push_back(step);
        for (std::uint16_t t : cookie->getCurrentTargets()->get()) {
            // All slots of one track lie side by side, so the track's offset is scaled by the slot
            // count before the slot is added. With 12-byte values and 3 slots, track 1 at offset
            // 12 starts at 3 * 12 = 36, and its slot 2 is at 36 + 24 = 60.
            auto* at = static_cast<std::uint8_t*>(block) + slotCount * cookie->getTrackValueOffsets()[t] +
                       slot * cookie->getTrackValueSizes()[t];
            // The block is plain bytes, so the value is copied rather than written through a float
            // pointer. The track's value has to be three floats wide.
            std::memcpy(at, Values[t].data(), sizeof(V3));
        }
    }
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override
    {
        Steps.push_back(step);
        // Only the cookie's current targets are touched, so a track that the cookie leaves out
        // keeps its node's position.
        for (std::uint16_t t : cookie->getCurrentTargets()->get())
            Set->getAnimationTrackEx(t)->applyValue(Values[t].data(), cookie->getTarget(t), nullptr);
    }
    int getTargetCount() const override { return Set->getTrackCount(); }
    const char* getTargetID(int track) const override { return Set->getTargetName(track); }
    int getTrackType(int track) const override { return Set->getTrackKind(track); }
    void getAnimationValue(int, float, void*) override {}

    boost::intrusive_ptr<CAnimationSet> Set;
    V3 Values[kTracks];
    std::vector<float> Steps;
};

class Blender : public AnimationSetTest {
protected:
    void SetUp() override
    {
        // The database serves only to give the set two real tracks with their targets and value
        // sizes. The keyed values do not reach the results, because ValueChild answers its own.
        Db db = SceneOf({});
        db.Animations = {KeyedAnimation("a", "n0", 1, 3, 0, 1), KeyedAnimation("b", "n1", 1, 3, 0, 1)};
        db.DefaultClip = {"all", 0, 1000};
        Set = new CAnimationSet;
        Set->addAnimationLibrary(Open("blend.lsdb", db));
        ASSERT_TRUE(Set->compile());
        ASSERT_EQ(Set->getTrackCount(), kTracks);
        for (int t = 0; t < kTracks; ++t) {
            Nodes[t] = new UidNode("n" + std::to_string(t));
            // No expected blend gives (-1, -1, -1), so a node still at this position has not been
            // written to.
            Nodes[t]->setPosition(core::vector3df(-1, -1, -1));
        }
    }

    boost::intrusive_ptr<ValueChild> Child(V3 a, V3 b) { return new ValueChild(Set, a, b); }
    boost::intrusive_ptr<CAnimationTreeCookie> CookieFor(const collada::ISceneNodeAnimator& root)
    {
        // The last argument sizes the scratch space for stacked values. An animator that reports
        // 0, such as a blender without children, still gets room for one.
        boost::intrusive_ptr<CAnimationTreeCookie> cookie(
            new CAnimationTreeCookie(nullptr, Set, std::max(1, root.getMaxStackedAnimator())));
        // The cast fixes which address is stored: the handler test later compares an untyped
        // target pointer with this same ISceneNode address. All targets are set before the cookie
        // is compiled.
        for (int t = 0; t < kTracks; ++t)
            cookie->setTarget(t, static_cast<scene::ISceneNode*>(Nodes[t].get()), nullptr);
        cookie->compile();
        return cookie;
    }
    V3 Position(int t) const
    {
        const core::vector3df p = Nodes[t]->getPosition();
        return {p.X, p.Y, p.Z};
    }
    // The packed value of track t at slot 0 of a one-slot block.
    static V3 Packed(const CAnimationTreeCookie& cookie, const std::vector<std::uint8_t>& block, int t)
    {
        // With a single slot the place of a value is simply the track's offset, so no slot
        // arithmetic is needed here.
        V3 v;
        std::memcpy(v.data(), block.data() + cookie.getTrackValueOffsets()[t], sizeof(V3));
        return v;
    }

    boost::intrusive_ptr<CAnimationSet> Set;
    boost::intrusive_ptr<UidNode> Nodes[kTracks];
};

void ExpectNear(const V3& got, const V3& want)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[static_cast<std::size_t>(c)], want[static_cast<std::size_t>(c)], 1e-5f) << "component " << c;
}

// Indexed by child, then track. On track 1 each child has its own axis, so the result shows the
// weights directly: 1, 1 and 2 give (2.5, 2.5, 5).
const V3 kValues[3][kTracks] = {{{{1, 2, 3}}, {{10, 0, 0}}}, {{{5, 6, 7}}, {{0, 10, 0}}}, {{{-4, 0, 8}}, {{0, 0, 10}}}};

// Expected: normal blending divides by the sum of the non-zero weights (or, when they sum to
// 0, gives the first active child the weight 1); additive uses the weights as they are; one
// active child passes through whatever its weight.
V3 Expected(const std::vector<float>& w, bool additive, int t)
{
    // `active` holds the non-zero weights and `who` the matching child numbers. The two stay in
    // step, so active[k] belongs to child who[k].
    std::vector<float> active;
    std::vector<int> who;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (w[i] != 0.0f) {
            active.push_back(w[i]);
            who.push_back(static_cast<int>(i));
        }
    // This comes before any scaling, so a lone child at 0.3 gives its full value, in additive mode
    // too.
    if (active.size() == 1)
        return kValues[who[0]][t];
    if (!additive) {
        // Weights 1 and 3 become 0.25 and 0.75, which gives (4, 5, 6) on track 0. Negative weights
        // count in the sum as well: -1 and 3 add up to 2 and become -0.5 and 1.5.
        float sum = 0;
        for (float a : active)
            sum += a;
        // Dividing by a zero sum is avoided by setting only the first active weight and leaving
        // the others as they are. With 1 and -1, track 0 becomes (1 - 5, 2 - 6, 3 - 7) = (-4, -4,
        // -4).
        if (sum != 0)
            for (float& a : active)
                a /= sum;
        else
            active[0] = 1;
    }
    V3 out{0, 0, 0};
    for (std::size_t k = 0; k < active.size(); ++k)
        for (int c = 0; c < 3; ++c)
            out[static_cast<std::size_t>(c)] += active[k] * kValues[who[k]][t][static_cast<std::size_t>(c)];
    return out;
}

TEST_F(Blender, OutcomeTableThroughComputeAndApply)
{
    struct Case {
        const char* Name;
        std::vector<float> Weights;
        bool Additive;
    };
    const Case cases[] = {
        {"normal 1 and 3", {1, 3, 0}, false},         {"normal three", {1, 1, 2}, false},
        {"zero sum", {1, -1, 0}, false},               {"one active at 0.3", {0, 0.3f, 0}, false},
        {"additive halves", {0.5f, 0.5f, 0}, true},    {"additive three", {1, 0.5f, 0.25f}, true},
        {"negative weight kept", {-1, 0, 3}, false},
    };
    for (const Case& c : cases) {
        // Each case runs on both roads: computeAnimationValues leaves the blend in a packed block,
        // animateEx moves the nodes. Both must give the same numbers.
        for (bool apply : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (apply ? " apply" : " compute"));
            boost::intrusive_ptr<CSceneNodeAnimatorBlender> blender(new CSceneNodeAnimatorBlender);
            std::vector<boost::intrusive_ptr<ValueChild>> children;
            // Children are added in table order, so weight i acts on the child that answers
            // kValues[i].
            for (int i = 0; i < 3; ++i) {
                children.push_back(Child(kValues[i][0], kValues[i][1]));
                blender->addAnimator(children.back());
            }
            blender->setAdditive(c.Additive);
            for (std::size_t i = 0; i < c.Weights.size(); ++i)
                blender->setWeight(static_cast<int>(i), c.Weights[i]);
            // The cookie is made after the children are added, because its scratch space is sized
            // from the blender's stacking depth at that moment.
            auto cookie = CookieFor(*blender);
            std::vector<std::uint8_t> block(static_cast<std::size_t>(cookie->getValueSize() * 4), 0);
            if (apply)
                blender->animateEx(40.0f, cookie);
            else
                blender->computeAnimationValues(40.0f, cookie, block.data(), 0, 1);
            for (int t = 0; t < kTracks; ++t)
                ExpectNear(apply ? Position(t) : Packed(*cookie, block, t), Expected(c.Weights, c.Additive, t));
            // A child with weight 0 must not be called at all, and an active one exactly once,
            // with the step unchanged.
            for (int i = 0; i < 3; ++i) {
                const bool active = c.Weights[static_cast<std::size_t>(i)] != 0;
                EXPECT_EQ(children[static_cast<std::size_t>(i)]->Steps, active ? std::vector<float>{40.0f}
                                                                               : std::vector<float>{})
                    << "child " << i << " gets the step only when it takes part";
            }
        }
    }
}

TEST_F(Blender, WithoutActiveChildrenNothingIsWrittenOrApplied)
{
    // No weight is ever set here, and added children start at 0, so neither child is active.
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> blender(new CSceneNodeAnimatorBlender);
    blender->addAnimator(Child(kValues[0][0], kValues[0][1]));
    blender->addAnimator(Child(kValues[1][0], kValues[1][1]));
    auto cookie = CookieFor(*blender);
    // The block is filled with a non-zero pattern so that writing zeros would show up as well.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(cookie->getValueSize() * 3), 0xab);
    blender->computeAnimationValues(10.0f, cookie, block.data(), 0, 1);
    for (std::uint8_t b : block)
        ASSERT_EQ(b, 0xab);
    blender->animateEx(10.0f, cookie);
    ExpectNear(Position(0), {-1, -1, -1});
    ExpectNear(Position(1), {-1, -1, -1});
}

// A blender of (a blender of three, one more): stacked 2 + 3 deep; the inner blend is mixed
// again by the outer weights.
TEST_F(Blender, NestedBlendersStackTheirValues)
{
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> inner(new CSceneNodeAnimatorBlender);
    for (int i = 0; i < 3; ++i)
        inner->addAnimator(Child(kValues[i][0], kValues[i][1]));
    inner->setWeight(0, 1);
    inner->setWeight(1, 1);
    inner->setWeight(2, 2);
    // A blender over leaves needs one scratch value per child.
    EXPECT_EQ(inner->getMaxStackedAnimator(), 3);
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> outer(new CSceneNodeAnimatorBlender);
    outer->addAnimator(inner);
    outer->addAnimator(Child({{100, 100, 100}}, {{0, 0, 0}}));
    outer->setWeight(0, 3);
    outer->setWeight(1, 1);
    // The outer blender's two slots are still in use while the inner one mixes its three, so the
    // depths add up: 2 + 3 = 5. With less scratch space the inner values would overwrite the outer
    // ones.
    EXPECT_EQ(outer->getMaxStackedAnimator(), 5);
    auto cookie = CookieFor(*outer);
    EXPECT_EQ(cookie->getStackedValueSize(), 5 * cookie->getValueSize());
    outer->animateEx(16.0f, cookie);
    for (int t = 0; t < kTracks; ++t) {
        // On track 0 the inner blend is (-0.5, 2, 6.5). The outer weights 3 and 1 become 0.75 and
        // 0.25, so with (100, 100, 100) the node ends at (24.625, 26.5, 29.875).
        const V3 in = Expected({1, 1, 2}, false, t);
        const V3 other = t == 0 ? V3{100, 100, 100} : V3{0, 0, 0};
        V3 want;
        for (std::size_t c = 0; c < 3; ++c)
            want[c] = 0.75f * in[c] + 0.25f * other[c];
        ExpectNear(Position(t), want);
    }
}

TEST_F(Blender, ChildrenWeightsAndQueries)
{
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> blender(new CSceneNodeAnimatorBlender);
    auto a = Child(kValues[0][0], kValues[0][1]);
    // -2 is the answer for an animator that is not a child, both for an empty blender and, further
    // down, for one that has children.
    EXPECT_EQ(blender->getWeightIndex(a.get()), -2) << "no children";
    EXPECT_EQ(blender->getMaxStackedAnimator(), 0);
    EXPECT_FALSE(blender->getAnimationSet());
    EXPECT_EQ(blender->getTargetCount(), 0);
    blender->addAnimator(a);
    blender->setWeight(0, 0.5f);
    auto b = Child(kValues[1][0], kValues[1][1]);
    blender->addAnimator(b);
    // Only the weight set explicitly on the first child counts; adding the second leaves that
    // weight alone.
    EXPECT_EQ(blender->getNonZeroWeightCount(), 1) << "a new child starts at 0";
    EXPECT_EQ(blender->getWeight(1), 0.0f);
    EXPECT_EQ(blender->getWeightIndex(b.get()), 1);
    // The temporary child lives until the end of this statement, and a separate animator with
    // equal values must not be mistaken for the first child.
    EXPECT_EQ(blender->getWeightIndex(Child(kValues[0][0], kValues[0][1]).get()), -2);
    EXPECT_EQ(blender->getAnimationSet(), Set);
    // The blender has no tracks of its own. The set, target count and target names match those of
    // its children, which is why they were empty before the first one was added.
    EXPECT_EQ(blender->getTargetCount(), kTracks);
    EXPECT_STREQ(blender->getTargetID(1), "n1");
    EXPECT_EQ(blender->getTrackType(0), 1);
    EXPECT_EQ(blender->getAnimator(1), b);
}

// The handler road: a track with a handler gets the combined value (normal or additive) with its
// handling type and the table's user value, its node stays where it was; the other track is
// applied as before, and so is every track while the table holds no handler.
TEST_F(Blender, HandledTrackGetsTheCombinedValue)
{
    // Holds what the handler was last given and how often it ran. The call count tells a handler
    // that never ran from one that received zeros.
    struct Seen {
        void* Target = nullptr;
        SAnimationTrackHandlingType Handling = 0;
        V3 Value{};
        int Calls = 0;
    };
    // The lambda captures nothing and reaches its record through the user pointer. It copies the
    // value during the call instead of keeping the pointer.
    const CAnimationTrackHandlers::Handler record = [](const IAnimationTrackEx*, void* target, const CApplicatorInfo*,
                                                       SAnimationTrackHandlingType handling, const void* value,
                                                       void* user) {
        auto* seen = static_cast<Seen*>(user);
        seen->Target = target;
        seen->Handling = handling;
        std::memcpy(seen->Value.data(), value, sizeof(V3));
        ++seen->Calls;
    };
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive ? "additive" : "normal");
        boost::intrusive_ptr<CSceneNodeAnimatorBlender> blender(new CSceneNodeAnimatorBlender);
        for (int i = 0; i < 2; ++i)
            blender->addAnimator(Child(kValues[i][0], kValues[i][1]));
        blender->setAdditive(additive);
        blender->setWeight(0, 1);
        blender->setWeight(1, 3);
        auto cookie = CookieFor(*blender);
        boost::intrusive_ptr<CAnimationTrackHandlers> handlers(new CAnimationTrackHandlers(cookie));
        Seen seen;
        // The table keeps the address of `seen`, so the record has to stay in place for as long as
        // the blender is animated.
        handlers->setUserValue(&seen);
        cookie->setTrackHandlers(handlers);
        Nodes[0]->setPosition(core::vector3df(-1, -1, -1));
        Nodes[1]->setPosition(core::vector3df(-1, -1, -1));

        // The table is attached but holds no handler yet, so both nodes are still moved in the
        // usual way.
        blender->animateEx(16.0f, cookie);
        EXPECT_EQ(seen.Calls, 0) << "an empty table";
        ExpectNear(Position(0), Expected({1, 3}, additive, 0));

        // The run above moved node 0, so it is put back to show that the handled track leaves it
        // alone.
        Nodes[0]->setPosition(core::vector3df(-1, -1, -1));
        for (SAnimationTrackHandlingType handling : {0, 0x15}) {
            handlers->setHandler(0, record, handling);
            // The cookie is compiled again after each change to the table and before the next
            // animateEx.
            cookie->compile();
            // The record is reset in place, so the address held by the table stays valid.
            seen = Seen{};
            blender->animateEx(16.0f, cookie);
            // The second round sets a handler on the same track again. One call, not two, shows
            // that it replaced the first.
            ASSERT_EQ(seen.Calls, 1);
            EXPECT_EQ(seen.Target, static_cast<scene::ISceneNode*>(Nodes[0].get()));
            EXPECT_EQ(seen.Handling, handling);
            // The handler sees the finished blend of both children: weights 1 and 3 give (4, 5, 6)
            // in normal mode and (16, 20, 24) in additive mode.
            ExpectNear(seen.Value, Expected({1, 3}, additive, 0));
            ExpectNear(Position(0), {-1, -1, -1});
            ExpectNear(Position(1), Expected({1, 3}, additive, 1));
        }
    }
}

} // namespace
} // namespace animtest
