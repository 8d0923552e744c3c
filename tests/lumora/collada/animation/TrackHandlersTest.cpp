// Per-track handlers on players of generated databases: a handled track's value goes to its
// handler instead of its target, the handling type picks the value (plain, reference, motion,
// left alone) also across the range end, handlers run in a fixed order, filters still apply,
// values written for a blender carry the handled values, and a tree without handlers (or with
// an empty table) plays as before.
#include "PlayerFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/core/CProcessBufferHeap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace animtest {
namespace {

const KeyTrack kMove{"a", 1, 3, {0, 400, 1000}, {{0, 0, 0}, {40, -20, 8}, {100, 10, 8}}};
const KeyTrack kLift{"b", 1, 3, {0, 400, 1000}, {{1, 1, 1}, {1, 5, 1}, {1, 1, 1}}};
const KeyTrack kTurn{"c", 1, 3, {0, 1000}, {{0, 0, 0}, {0, 0, 50}}};

// What a handler was given.
struct Call {
    void* Target;
    SAnimationTrackHandlingType Handling;
    std::vector<float> Value;
    const IAnimationTrackEx* Applicator;
};

void Record(const IAnimationTrackEx* applicator, void* target, const CApplicatorInfo*,
            SAnimationTrackHandlingType handling, const void* value, void* user)
{
    std::vector<float> v(static_cast<std::size_t>(applicator->getValueSize()) / sizeof(float));
    std::memcpy(v.data(), value, v.size() * sizeof(float));
    static_cast<std::vector<Call>*>(user)->push_back({target, handling, v, applicator});
}

// Handling type of three components, code c0 for x, c1 for y, c2 for z.
constexpr SAnimationTrackHandlingType Codes(int c0, int c1, int c2)
{
    return static_cast<SAnimationTrackHandlingType>(c0 | c1 << 2 | c2 << 4);
}

// For its scope, scratch buffers come from the general heap, where a write past their end is
// caught: the thread's scratch heap (when it has one) is taken up whole.
class ScratchFromGeneralHeap {
public:
    ScratchFromGeneralHeap()
    {
        const int free = core::getProcessBufferHeapAvailableMemory();
        if (core::getProcessBufferHeap() && free > 0)
            Filler.reset(static_cast<std::uint8_t*>(core::allocProcessBuffer(free)));
    }

private:
    core::SScopedProcessBufferExcess Excess;
    core::SScopedProcessArray<std::uint8_t> Filler;
};

class TrackHandlers : public AnimationSetTest {
protected:
    boost::intrusive_ptr<CSceneNodeAnimatorSet> Play(const Db& db, const std::string& name)
    {
        Database = Open(name, db);
        EXPECT_TRUE(Database.isLoaded());
        for (const auto& node : db.VisualScenes[0].Nodes)
            Nodes[node.Id] = Root->add(node.Id);
        boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(Database));
        Root->addAnimator(player);
        return player;
    }
    static int Track(const CSceneNodeAnimatorSet& player, const std::string& uid)
    {
        for (int t = 0; t < player.getTargetCount(); ++t)
            if (uid == player.getTargetID(t))
                return t;
        ADD_FAILURE() << "no track for " << uid;
        return -1;
    }
    boost::intrusive_ptr<CAnimationTrackHandlers> Handlers(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
    {
        boost::intrusive_ptr<CAnimationTrackHandlers> handlers(new CAnimationTrackHandlers(cookie));
        handlers->setUserValue(&Calls);
        cookie->setTrackHandlers(handlers);
        return handlers;
    }
    scene::ISceneNode& Node(const std::string& id) { return *Nodes.at(id); }

    CColladaDatabase Database;
    boost::intrusive_ptr<TestRoot> Root{new TestRoot};
    std::map<std::string, boost::intrusive_ptr<UidNode>> Nodes;
    std::vector<Call> Calls;
};

// The value a handling type makes of track kMove after a step from `from` to `to` on a looping
// 0 .. 1000 timeline (wrapping when from + step passes 1000); components left alone keep `held`.
std::vector<float> Handled(SAnimationTrackHandlingType type, float from, float step, float held)
{
    const bool wraps = from + step > 1000.0f;
    const float to = wraps ? from + step - 1000.0f : from + step;
    const std::vector<float> prev = Expected(kMove, from), next = Expected(kMove, to);
    const std::vector<float> end = Expected(kMove, 1000), start = Expected(kMove, 0);
    std::vector<float> v(3);
    for (std::size_t c = 0; c < 3; ++c) {
        const int code = type >> (2 * c) & 3;
        if (code == 0)
            v[c] = wraps ? start[c] : prev[c];
        else if (code == 1)
            v[c] = wraps ? (end[c] - prev[c]) + (next[c] - start[c]) : next[c] - prev[c];
        else
            v[c] = held;
    }
    return v;
}

struct HandlingCase {
    const char* name;
    bool shared;
    SAnimationTrackHandlingType handling;
    float from;
    float step;
};

class HandlingTest : public TrackHandlers, public ::testing::WithParamInterface<HandlingCase> {};

TEST_P(HandlingTest, HandlerGetsTheValueInsteadOfTheTarget)
{
    const HandlingCase& c = GetParam();
    auto player = Play(KeyedDatabase({kMove, kLift}, c.shared, 0, 1000), std::string(c.name) + ".lsdb");
    player->getTimelineCtrl()->setLoop(true);
    player->getTimelineCtrl()->jumpTo(c.from);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    const float held = 7.0f;
    Node("a").setPosition(core::vector3df(held, held, held));
    Handlers(cookie)->setHandler(Track(*player, "a"), Record, c.handling);

    {
        // A player's tree stacks no values: the handling step's working space is its own.
        ScratchFromGeneralHeap scratch;
        player->animateNode(Root.get(), c.step);
    }

    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Target, static_cast<scene::ISceneNode*>(&Node("a")));
    EXPECT_EQ(Calls[0].Handling, c.handling);
    EXPECT_EQ(Calls[0].Applicator, player->getAnimationSet()->getAnimationTrackEx(Track(*player, "a")));
    const std::vector<float> want =
        c.handling == 0 ? Expected(kMove, player->getTimelineCtrl()->getCurrentTime()) : Handled(c.handling, c.from, c.step, held);
    ASSERT_EQ(Calls[0].Value.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Calls[0].Value[i], want[i], 1e-4f) << "component " << i;
    ExpectPosition(Node("a"), {held, held, held}, "the handled target is left alone");
    ExpectPosition(Node("b"), Expected(kLift, player->getTimelineCtrl()->getCurrentTime()), "plain track applied");
}

INSTANTIATE_TEST_SUITE_P(
    Types, HandlingTest,
    ::testing::Values(HandlingCase{"plain_value", false, 0, 100, 300},
                      HandlingCase{"plain_value_shared_keys", true, 0, 100, 300},
                      HandlingCase{"motion", false, Codes(1, 1, 1), 100, 300},
                      HandlingCase{"motion_shared_keys", true, Codes(1, 1, 1), 100, 300},
                      HandlingCase{"reference", false, 0x40, 100, 300},
                      HandlingCase{"mixed_components", false, Codes(1, 0, 2), 100, 300},
                      HandlingCase{"motion_across_the_end", false, Codes(1, 1, 1), 900, 300},
                      HandlingCase{"motion_across_the_end_shared_keys", true, Codes(1, 1, 1), 900, 300},
                      HandlingCase{"reference_across_the_end", false, Codes(0, 0, 3), 900, 300}),
    [](const auto& info) { return vntest::CaseName(info.param.name); });

// The handling step serves its tracks first, in track order; the tracks whose handlers take the
// plain value follow in track order.
TEST_F(TrackHandlers, HandlersRunInOrder)
{
    auto player = Play(KeyedDatabase({kMove, kLift, kTurn}, false, 0, 1000), "order.lsdb");
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    auto handlers = Handlers(cookie);
    for (const char* uid : {"c", "b", "a"})
        handlers->setHandler(Track(*player, uid), Record, std::string(uid) == "b" ? 0 : Codes(1, 1, 1));
    player->animateNode(Root.get(), 250.0f);

    std::vector<int> handled, plain;
    for (int t = 0; t < 3; ++t)
        (handlers->getHandlingType(t) != 0 ? handled : plain).push_back(t);
    std::vector<void*> want;
    for (int t : handled)
        want.push_back(cookie->getTarget(t));
    for (int t : plain)
        want.push_back(cookie->getTarget(t));
    std::vector<void*> got;
    for (const Call& call : Calls)
        got.push_back(call.Target);
    EXPECT_EQ(got, want);
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[2].Handling, 0);
    EXPECT_EQ(Calls[2].Value, Expected(kLift, 250));
}

// An empty table, a cookie without one and a removed handler all leave the plain application;
// handlers set after the table was given to the cookie take effect at the next frame.
TEST_F(TrackHandlers, WithoutHandlersTheTreePlaysAsBefore)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, true, 0, 1000), "plain.lsdb");
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 100), "no table");
    auto handlers = Handlers(cookie);
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 200), "empty table");
    ExpectPosition(Node("b"), Expected(kLift, 200), "empty table");

    handlers->setHandler(Track(*player, "a"), Record, Codes(1, 1, 1));
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 200), "handled: left alone");
    EXPECT_EQ(Calls.size(), 1u);

    handlers->setHandler(Track(*player, "a"), nullptr);
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 400), "handler removed");
    EXPECT_EQ(Calls.size(), 1u);

    cookie->setTrackHandlers(nullptr);
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 500), "table removed");
}

// A handled track the cookie's filter disables is neither handled nor applied; the time still
// moves.
TEST_F(TrackHandlers, FilteredHandledTrackIsSkipped)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, false, 0, 1000), "filtered.lsdb");
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    Handlers(cookie)->setHandler(Track(*player, "a"), Record, Codes(1, 1, 1));
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie));
    filter->disableAnimation(Track(*player, "a"));
    cookie->setFilter(filter);
    player->animateNode(Root.get(), 300.0f);
    EXPECT_TRUE(Calls.empty());
    ExpectPosition(Node("a"), {0, 0, 0}, "disabled");
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 300);
    ExpectPosition(Node("b"), Expected(kLift, 300), "enabled");
}

// Values written for a blender: handled tracks carry their handled value in the caller's slot,
// plain-handler tracks their plain value, and nothing else of the block is touched. A player
// tree stacks no values, so the handled values' working space must not come from the block.
TEST_F(TrackHandlers, ComputedValuesCarryTheHandledValue)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, false, 0, 1000), "compute.lsdb");
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    auto handlers = Handlers(cookie);
    const int a = Track(*player, "a"), b = Track(*player, "b");
    handlers->setHandler(a, Record, Codes(1, 1, 1));
    handlers->setHandler(b, Record, 0);
    cookie->compile();
    player->getTimelineCtrl()->jumpTo(100);

    // Slot 1 of 2: track t at 2 * offset(t) + size(t).
    std::vector<float> block(2 * 6, -1.0f);
    {
        ScratchFromGeneralHeap scratch;
        player->computeAnimationValues(300, cookie, block.data(), 1, 2);
    }
    const auto at = [&](int t) {
        const std::size_t first = (2u * cookie->getTrackValueOffsets()[t] + cookie->getTrackValueSizes()[t]) / 4;
        return std::vector<float>(block.begin() + static_cast<std::ptrdiff_t>(first),
                                  block.begin() + static_cast<std::ptrdiff_t>(first + 3));
    };
    // The block's slot starts out at -1: components are all motion, so none keeps it.
    EXPECT_EQ(at(a), Handled(Codes(1, 1, 1), 100, 300, -1.0f));
    EXPECT_EQ(at(b), Expected(kLift, 400));
    int untouched = 0;
    for (float v : block)
        untouched += v == -1.0f ? 1 : 0;
    EXPECT_EQ(untouched, 6) << "slot 0 stays as it was";
    EXPECT_TRUE(Calls.empty()) << "values for a blender call no handler";
    ExpectPosition(Node("a"), {0, 0, 0}, "nothing applied");

    // Two absolute times: the handled value between them, the timeline stays.
    std::fill(block.begin(), block.end(), -1.0f);
    player->getAnimationValues(200, 700, cookie, block.data(), 0, 1);
    EXPECT_EQ(std::vector<float>(block.begin() + cookie->getTrackValueOffsets()[a] / 4,
                                 block.begin() + cookie->getTrackValueOffsets()[a] / 4 + 3),
              Handled(Codes(1, 1, 1), 200, 500, -1.0f));
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 400);
}

// A blender of players: the players write handled values, the blender weighs them and hands the
// combined value to the handler; the other track is blended onto its node.
TEST_F(TrackHandlers, BlenderOfPlayersHandsTheBlendedValueToTheHandler)
{
    Database = Open("blend.lsdb", KeyedDatabase({kMove, kLift}, false, 0, 1000));
    ASSERT_TRUE(Database.isLoaded());
    for (const char* id : {"a", "b"})
        Nodes[id] = Root->add(id);
    boost::intrusive_ptr<CSceneNodeAnimatorSet> slow(new CSceneNodeAnimatorSet(Database));
    boost::intrusive_ptr<CSceneNodeAnimatorSet> fast(new CSceneNodeAnimatorSet(Database));
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> blender(new CSceneNodeAnimatorBlender);
    blender->addAnimator(slow);
    blender->addAnimator(fast);
    blender->setWeight(0, 1.0f);
    blender->setWeight(1, 3.0f);
    fast->getTimelineCtrl()->setScale(2.0f);
    Root->addAnimator(blender);
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = blender->getCookie();
    ASSERT_TRUE(cookie);
    const int a = Track(*slow, "a");
    Handlers(cookie)->setHandler(a, Record, Codes(1, 1, 1));

    {
        ScratchFromGeneralHeap scratch;
        blender->animateNode(Root.get(), 100.0f);
    }

    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Target, static_cast<scene::ISceneNode*>(&Node("a")));
    const std::vector<float> m0 = Handled(Codes(1, 1, 1), 0, 100, 0), m1 = Handled(Codes(1, 1, 1), 0, 200, 0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Calls[0].Value[i], 0.25f * m0[i] + 0.75f * m1[i], 1e-4f) << "component " << i;
    ExpectPosition(Node("a"), {0, 0, 0}, "handled: left alone");
    const std::vector<float> b0 = Expected(kLift, 100), b1 = Expected(kLift, 200);
    ExpectPosition(Node("b"), {0.25f * b0[0] + 0.75f * b1[0], 0.25f * b0[1] + 0.75f * b1[1], 0.25f * b0[2] + 0.75f * b1[2]},
                   "blended onto the node");
}

} // namespace
} // namespace animtest
