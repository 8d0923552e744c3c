// The track blender over leaves that write known values: the outcome of every track over the
// two blend weights, the per-track weights and additive or normal blending, through compute
// and apply; which tracks each leaf is steered to compute; the caller's filter.
#include "AnimationSetFixture.h"
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CAnimationTrackWeights.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CSceneNodeAnimatorTrackBlender.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

namespace animtest {
namespace {

using V4 = std::array<float, 4>;
// Tracks 0 to 2 move nodes n0 to n2; track 3 turns node n3.
constexpr int kTracks = 4;
constexpr int kRotation = 3;
const float kTrackWeights[kTracks] = {1.0f, 0.0f, 0.25f, 0.25f};

V4 TurnZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {0, 0, std::sin(half), std::cos(half)};
}

// The leaves' values per track: positions, then a turn about Z (0 degrees for the second leaf,
// 90 for the first, so a blend of fraction x turns by 90 x degrees).
const V4 kFirst[kTracks] = {{{1, 2, 3, 0}}, {{4, 5, 6, 0}}, {{8, 0, -8, 0}}, TurnZ(90)};
const V4 kSecond[kTracks] = {{{10, 20, 30, 0}}, {{40, 50, 60, 0}}, {{0, 16, 0, 0}}, TurnZ(0)};

// A leaf that writes (or applies) fixed values for every track its cookie's list and filter
// let through, and remembers which.
class ValueLeaf : public collada::ISceneNodeAnimator {
public:
    ValueLeaf(boost::intrusive_ptr<CAnimationSet> set, const V4* values) : Set(std::move(set)), Values(values) {}
    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return Set; }
    void animateEx(float, boost::intrusive_ptr<CAnimationTreeCookie>&) override {}
    void computeAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override
    {
        for (int t : Visible(*cookie)) {
            Computed.insert(t);
            std::memcpy(static_cast<std::uint8_t*>(block) + slotCount * cookie->getTrackValueOffsets()[t] +
                            slot * cookie->getTrackValueSizes()[t],
                        Values[t].data(), cookie->getTrackValueSizes()[t]);
        }
    }
    void applyAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override
    {
        for (int t : Visible(*cookie)) {
            Applied.insert(t);
            Set->getAnimationTrackEx(t)->applyValue(Values[t].data(), cookie->getTarget(t), nullptr);
        }
    }
    int getTargetCount() const override { return Set->getTrackCount(); }
    const char* getTargetID(int track) const override { return Set->getTargetName(track); }
    int getTrackType(int track) const override { return Set->getTrackKind(track); }
    void getAnimationValue(int, float, void*) override {}

    static std::vector<int> Visible(const CAnimationTreeCookie& cookie)
    {
        std::vector<int> out;
        const CAnimationFilter* filter = cookie.getFilter().get();
        for (std::uint16_t t : cookie.getCurrentTargets()->get())
            if (cookie.getTarget(t) && (!filter || filter->isEnabled(t)))
                out.push_back(t);
        return out;
    }

    boost::intrusive_ptr<CAnimationSet> Set;
    const V4* Values;
    std::set<int> Computed;
    std::set<int> Applied;
};

class TrackBlender : public AnimationSetTest {
protected:
    void SetUp() override
    {
        Db db = SceneOf({});
        for (int t = 0; t < kTracks; ++t)
            db.Animations.push_back(KeyedAnimation("a" + std::to_string(t), "n" + std::to_string(t),
                                                   t == kRotation ? 5 : 1, t == kRotation ? 4 : 3, 0, 1));
        db.DefaultClip = {"all", 0, 1000};
        Set = new CAnimationSet;
        Set->addAnimationLibrary(Open("track.lsdb", db));
        ASSERT_TRUE(Set->compile());
        ASSERT_EQ(Set->getTrackCount(), kTracks);
        for (int t = 0; t < kTracks; ++t)
            Nodes[t] = new UidNode("n" + std::to_string(t));
        Reset();
    }

    void Reset()
    {
        for (int t = 0; t < kTracks; ++t) {
            Nodes[t]->setPosition(core::vector3df(-1, -1, -1));
            Nodes[t]->setRotation(core::quaternion(0, 0, 0, 1));
        }
        First = new ValueLeaf(Set, kFirst);
        Second = new ValueLeaf(Set, kSecond);
        Blender = new CSceneNodeAnimatorTrackBlender;
        Blender->setAnimators(First, Second);
        Cookie = new CAnimationTreeCookie(nullptr, Set, Blender->getMaxStackedAnimator());
        for (int t = 0; t < kTracks; ++t)
            Cookie->setTarget(t, static_cast<scene::ISceneNode*>(Nodes[t].get()), nullptr);
        Cookie->compile();
        Blender->onBindEx(nullptr, Cookie);
        boost::intrusive_ptr<CAnimationTrackWeights> weights(new CAnimationTrackWeights(Cookie));
        for (int t = 0; t < kTracks; ++t)
            weights->setWeight(t, kTrackWeights[t]);
        Blender->setTrackWeights(weights);
    }

    V4 Applied(int t) const
    {
        if (t == kRotation) {
            const core::quaternion q = Nodes[t]->getRotation();
            return {q.X, q.Y, q.Z, q.W};
        }
        const core::vector3df p = Nodes[t]->getPosition();
        return {p.X, p.Y, p.Z, 0};
    }
    V4 Packed(const std::vector<std::uint8_t>& block, int t, int slot, int slots) const
    {
        V4 v{};
        std::memcpy(v.data(),
                    block.data() + slots * Cookie->getTrackValueOffsets()[t] + slot * Cookie->getTrackValueSizes()[t],
                    Cookie->getTrackValueSizes()[t]);
        return v;
    }

    boost::intrusive_ptr<CAnimationSet> Set;
    boost::intrusive_ptr<UidNode> Nodes[kTracks];
    boost::intrusive_ptr<ValueLeaf> First;
    boost::intrusive_ptr<ValueLeaf> Second;
    boost::intrusive_ptr<CSceneNodeAnimatorTrackBlender> Blender;
    boost::intrusive_ptr<CAnimationTreeCookie> Cookie;
};

void ExpectNear(const V4& got, const V4& want, int t)
{
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-5f) << "track " << t << " component " << c;
}

// What a track becomes, worked out here: nullopt when the call leaves it alone.
std::optional<V4> Expected(float w0, float w1, bool additive, bool apply, int t)
{
    const int active = (w0 != 0.0f) + (w1 != 0.0f);
    if (active == 0)
        return std::nullopt;
    if (w1 == 1.0f && (!apply || !additive))
        return kSecond[t];
    // Normal blending scales the active weights to sum 1; with one of them active the first
    // becomes 1, and with a zero sum too.
    float a0 = w0;
    float a1 = w1;
    if (!additive) {
        const float sum = active == 2 ? w0 + w1 : w0;
        if (active == 2 && sum != 0.0f) {
            a0 = w0 / sum;
            a1 = w1 / sum;
        } else {
            a0 = 1.0f;
        }
    }
    const float tw = kTrackWeights[t];
    if (tw == 0.0f)
        return kSecond[t];
    // A track of weight 1 is the first animator's alone while the second has weight 0 (apply
    // adds it onto the second's weighted 0 when additive).
    if (tw == 1.0f && w1 == 0.0f && !(additive && apply))
        return kFirst[t];
    const float x = a0 * tw;
    if (t == kRotation)
        return TurnZ(90.0f * x);
    const float ws = additive ? a1 : 1.0f - x;
    V4 out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = ws * kSecond[t][c] + x * kFirst[t][c];
    return out;
}

TEST_F(TrackBlender, OutcomeOfEveryTrackThroughComputeAndApply)
{
    struct Case {
        const char* Name;
        float W0, W1;
        bool Additive;
    };
    const Case cases[] = {
        {"first drives weight-1 tracks", 1, 0, false},
        {"both halves", 0.5f, 0.5f, false},
        {"normalised 0.8 and 0.2", 2, 0.5f, false},
        {"second at 1 alone", 1, 1, false},
        {"both at 1 additive", 1, 1, true},
        {"additive halves", 0.5f, 0.5f, true},
        {"additive without the second", 0.5f, 0, true},
        {"no weights", 0, 0, false},
    };
    for (const Case& c : cases) {
        for (bool apply : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (apply ? ", apply" : ", compute"));
            Reset();
            Blender->setAdditive(c.Additive);
            Blender->setWeight(0, c.W0);
            Blender->setWeight(1, c.W1);
            // Slot 1 of 2: slot 0 must stay as it was.
            std::vector<std::uint8_t> block(static_cast<std::size_t>(2 * Cookie->getValueSize()), 0xab);
            if (apply)
                Blender->animateEx(40.0f, Cookie);
            else
                Blender->computeAnimationValues(40.0f, Cookie, block.data(), 1, 2);
            for (int t = 0; t < kTracks; ++t) {
                if (c.Additive && t == kRotation)
                    continue;
                const std::optional<V4> want = Expected(c.W0, c.W1, c.Additive, apply, t);
                if (!apply) {
                    const std::size_t at = 2u * Cookie->getTrackValueOffsets()[t];
                    for (std::size_t i = 0; i < Cookie->getTrackValueSizes()[t]; ++i)
                        ASSERT_EQ(block[at + i], 0xab) << "slot 0 of track " << t;
                }
                if (!want) {
                    if (apply)
                        ExpectNear(Applied(t), t == kRotation ? V4{0, 0, 0, 1} : V4{-1, -1, -1, 0}, t);
                    else
                        EXPECT_EQ(block[Cookie->getTrackValueOffsets()[t] * 2u + Cookie->getTrackValueSizes()[t]],
                                  0xab)
                            << "track " << t << " written";
                    continue;
                }
                ExpectNear(apply ? Applied(t) : Packed(block, t, 1, 2), *want, t);
            }
            EXPECT_FALSE(Cookie->getFilter()) << "the caller had no filter and gets none back";
        }
    }
}

// With the second animator at weight 0, each leaf computes only the tracks it contributes to:
// the first the tracks of weight other than 0, the second those of weight other than 1.
TEST_F(TrackBlender, EachAnimatorComputesOnlyTheTracksItContributesTo)
{
    Blender->setWeight(0, 1);
    Blender->animateEx(16.0f, Cookie);
    EXPECT_EQ(First->Computed, (std::set<int>{0, 2, 3}));
    EXPECT_EQ(Second->Computed, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(First->Applied.empty() && Second->Applied.empty()) << "the blender applies, not the leaves";
}

// A caller's filter: tracks outside it are computed and applied by no one, and the caller's
// filter is the cookie's again afterwards.
TEST_F(TrackBlender, CallersFilterLimitsEveryStepAndComesBack)
{
    boost::intrusive_ptr<CAnimationFilter> caller(new CAnimationFilter(Cookie));
    caller->disableAnimation(0);
    caller->disableAnimation(2);
    Cookie->setFilter(caller);
    Cookie->compile();
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "apply" : "compute");
        Reset();
        Cookie->setFilter(caller);
        Cookie->compile();
        Blender->setWeight(0, 0.5f);
        Blender->setWeight(1, 0.5f);
        std::vector<std::uint8_t> block(static_cast<std::size_t>(Cookie->getValueSize()), 0xab);
        if (apply)
            Blender->animateEx(16.0f, Cookie);
        else
            Blender->computeAnimationValues(16.0f, Cookie, block.data(), 0, 1);
        EXPECT_EQ(Cookie->getFilter(), caller);
        EXPECT_EQ(First->Computed, (std::set<int>{3}));
        EXPECT_EQ(Second->Computed, (std::set<int>{1, 3}));
        for (int t : {0, 2}) {
            if (apply) {
                ExpectNear(Applied(t), {-1, -1, -1, 0}, t);
            } else {
                for (std::size_t i = 0; i < 12; ++i)
                    ASSERT_EQ(block[Cookie->getTrackValueOffsets()[t] + i], 0xab) << "track " << t;
            }
        }
        ExpectNear(apply ? Applied(1) : Packed(block, 1, 0, 1), kSecond[1], 1);
        ExpectNear(apply ? Applied(3) : Packed(block, 3, 0, 1), TurnZ(90.0f * 0.5f * 0.25f), 3);
    }
}

// Until the per-track weights are attached (or when they belong to another tree) the second
// animator plays alone; with one animator nothing plays.
TEST_F(TrackBlender, WithoutUsablePerTrackWeightsTheSecondPlaysAlone)
{
    Blender->setWeight(0, 1);
    Blender->setWeight(1, 0.5f);
    Blender->setTrackWeights(nullptr);
    Blender->animateEx(16.0f, Cookie);
    EXPECT_EQ(Second->Applied, (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(First->Computed.empty() && First->Applied.empty());

    Reset();
    // Weights made for no tree hold no track.
    boost::intrusive_ptr<CAnimationTrackWeights> foreign(
        new CAnimationTrackWeights(boost::intrusive_ptr<CAnimationTreeCookie>()));
    Blender->setTrackWeights(foreign);
    Blender->setWeight(0, 1);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(Cookie->getValueSize()), 0);
    Blender->computeAnimationValues(16.0f, Cookie, block.data(), 0, 1);
    EXPECT_TRUE(First->Computed.empty()) << "weights of a tree with another track count are not used";
    EXPECT_EQ(Second->Computed, (std::set<int>{0, 1, 2, 3}));
    First->Computed.clear();

    boost::intrusive_ptr<CSceneNodeAnimatorTrackBlender> lone(new CSceneNodeAnimatorTrackBlender);
    lone->addAnimator(First);
    lone->setWeight(0, 1);
    lone->onBindEx(nullptr, Cookie);
    lone->animateEx(16.0f, Cookie);
    EXPECT_TRUE(First->Applied.empty() && First->Computed.empty());
}

// With handlers, every value the blender would write into a target goes to the track's handler
// instead: the first's or second's alone, or the blend.
TEST_F(TrackBlender, HandlersGetTheValuesInsteadOfTheTargets)
{
    struct Seen {
        int User;
        void* Target;
        V4 Value;
    };
    static std::vector<Seen> seen;
    seen.clear();
    boost::intrusive_ptr<CAnimationTrackHandlers> handlers(new CAnimationTrackHandlers(Cookie));
    for (int t = 0; t < 3; ++t)
        handlers->setHandler(
            t, [](const IAnimationTrackEx* applicator, void* target, const CApplicatorInfo*, SAnimationTrackHandlingType,
                  const void* value, void* user) {
                V4 v{};
                std::memcpy(v.data(), value, static_cast<std::size_t>(applicator->getValueSize()));
                seen.push_back({*static_cast<int*>(user), target, v});
            });
    int user = 7;
    handlers->setUserValue(&user);
    Cookie->setTrackHandlers(handlers);
    Blender->setWeight(0, 1);
    Blender->animateEx(16.0f, Cookie);
    ASSERT_EQ(seen.size(), 3u);
    // In the order the blender hands them over: the first's tracks, the second's, the blends.
    const V4 want[3] = {kFirst[0], kSecond[1], *Expected(1, 0, false, true, 2)};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(seen[static_cast<std::size_t>(t)].User, 7) << "the table's user value";
        EXPECT_EQ(seen[static_cast<std::size_t>(t)].Target, static_cast<scene::ISceneNode*>(Nodes[t].get()));
        ExpectNear(seen[static_cast<std::size_t>(t)].Value, want[t], t);
        ExpectNear(Applied(t), {-1, -1, -1, 0}, t);
    }
    ExpectNear(Applied(kRotation), TurnZ(90.0f * 0.25f), kRotation);
}

TEST_F(TrackBlender, WorkingFilterLivesFromBindToUnbind)
{
    EXPECT_TRUE(Blender->getWorkingFilter());
    EXPECT_EQ(Blender->getMaxStackedAnimator(), 2);
    EXPECT_EQ(Blender->getAnimator(0), First);
    EXPECT_EQ(Blender->getAnimator(1), Second);
    Blender->onUnbindEx(nullptr, Cookie);
    EXPECT_FALSE(Blender->getWorkingFilter());
}

} // namespace
} // namespace animtest
