// The animation-set player on generated databases: node transforms at sampled times against
// values computed here, stepping, looping and clamping, interpolation modes, slot placement,
// filters, library selection and events on wrap.
#include "PlayerFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"

#include <gtest/gtest.h>

namespace animtest {
namespace {

// The gaps between keys differ (400 and 600), so the fraction depends on picking the right pair:
// at 650 it is 250/600, which gives (65, -7.5, 8).
const KeyTrack kMove{"a", 1, 3, {0, 400, 1000}, {{0, 0, 0}, {40, -20, 8}, {100, 10, 8}}};
// Uses the same key times as kMove because the shared form of KeyedDatabase stores only the first
// track's times. It starts at 1 rather than 0, so a node that was never written, still at the
// origin, can be told from one holding key 0.
const KeyTrack kLift{"b", 1, 3, {0, 400, 1000}, {{1, 1, 1}, {1, 5, 1}, {1, 1, 1}}};

class PlayerTest : public AnimationSetTest {
protected:
    // A player of one database bound to a root holding its nodes.
    boost::intrusive_ptr<CSceneNodeAnimatorSet> Play(const Db& db, const std::string& name = "play.lsdb")
    {
        // Kept in a member so the database stays open for the whole test, not just for this call.
        Database = Open(name, db);
        // An ASSERT macro returns void and cannot be used in a function that returns a value, so a
        // failed load is recorded here and the helper carries on.
        EXPECT_TRUE(Database.isLoaded());
        // The nodes go under Root before the animator is attached, so findAnimatedNode can already
        // resolve every target by then. KeyedDatabase lists one node per distinct target, so two
        // tracks on one target share a node.
        for (const auto& node : db.VisualScenes[0].Nodes)
            Nodes[node.Id] = Root->add(node.Id);
        boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(Database));
        Root->addAnimator(player);
        return player;
    }
    // at() throws on an id that was never added, where operator[] would insert a null pointer and
    // then dereference it.
    scene::ISceneNode& Node(const std::string& id) { return *Nodes.at(id); }

    CColladaDatabase Database;
    boost::intrusive_ptr<TestRoot> Root{new TestRoot};
    std::map<std::string, boost::intrusive_ptr<UidNode>> Nodes;
};

// Stepping through a generated animation: (step, expected time) per frame.
struct StepCase {
    const char* name;
    bool shared;
    bool loop;
    // One player runs through all the frames, so steps add up and each expected time depends on
    // the frames before it.
    std::vector<std::pair<float, float>> frames;
};

class PlayerStepTest : public PlayerTest, public ::testing::WithParamInterface<StepCase> {};

// Runs one player over both tracks and compares each node with Expected() at the time listed in
// the case, not at the time the player reports. A wrong timeline therefore shows up in the
// positions as well as in the time check.
TEST_P(PlayerStepTest, NodeTransformsFollowTheKeys)
{
    const StepCase& c = GetParam();
    auto player = Play(KeyedDatabase({kMove, kLift}, c.shared, 0, 1000));
    player->getTimelineCtrl()->setLoop(c.loop);
    for (const auto& [step, time] : c.frames) {
        const std::string what = "step " + std::to_string(step) + " to " + std::to_string(time);
        player->animateNode(Root.get(), step);
        EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), time) << what;
        ExpectPosition(Node("a"), Expected(kMove, time), what.c_str());
        ExpectPosition(Node("b"), Expected(kLift, time), what.c_str());
    }
}

// With looping, 900 + 300 passes the end by 200 and lands on 200; then 200 + 2050 = 2250 goes
// round twice and lands on 250. A step ending exactly on 1000 stays there instead of becoming 0.
// Without looping the time stops at 1000, and further steps leave it there.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlayerStepTest,
    ::testing::Values(
        StepCase{"forward", false, true, {{0, 0}, {100, 100}, {300, 400}, {250, 650}, {350, 1000}}},
        StepCase{"forward_shared_keys", true, true, {{0, 0}, {100, 100}, {300, 400}, {250, 650}, {350, 1000}}},
        StepCase{"wraps_when_looping", false, true, {{900, 900}, {300, 200}, {2050, 250}}},
        StepCase{"wraps_shared_keys", true, true, {{900, 900}, {300, 200}}},
        StepCase{"clamps_without_loop", false, false, {{900, 900}, {300, 1000}, {16, 1000}}},
        StepCase{"backwards", false, true, {{800, 800}, {-300, 500}, {-100, 400}}}),
    [](const auto& info) { return vntest::CaseName(info.param.name); });

// A scene built from the database is what players bind to in the game: its root finds the
// animated nodes by their record ids.
TEST_F(PlayerTest, PlaysOnTheNodesOfAConstructedScene)
{
    // Play() is not used because the root and its nodes must come from constructScene, not from
    // the fixture's TestRoot.
    Database = Open("built.lsdb", KeyedDatabase({kMove, kLift}, false, 0, 1000));
    ASSERT_TRUE(Database.isLoaded());
    boost::intrusive_ptr<CRootSceneNode> root = Database.constructScene(nullptr, 0);
    ASSERT_TRUE(root);
    scene::ISceneNode* a = root->findAnimatedNode("a");
    scene::ISceneNode* b = root->findAnimatedNode("b");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(root->findAnimatedNode("nowhere"), nullptr);
    boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(Database));
    root->addAnimator(player);
    // The last step goes from 650 to 1150 and is expected at 150, so this relies on the timeline
    // looping without a call to setLoop.
    for (const auto& [step, time] : std::vector<std::pair<float, float>>{{400, 400}, {250, 650}, {500, 150}}) {
        const std::string what = "at " + std::to_string(time);
        player->animateNode(root.get(), step);
        ExpectPosition(*a, Expected(kMove, time), what.c_str());
        ExpectPosition(*b, Expected(kLift, time), what.c_str());
    }
}

// Animations with key arrays of their own whose root says they share key times: one search
// serves every track, without the snapping of the two-array form. A track whose keys do not in
// fact match holds its last key rather than reading past it.
TEST_F(PlayerTest, OwnArraysSharingKeyTimes)
{
    // Two keys against three in the other tracks, so a key index found in the first track's times
    // can point at or beyond this track's last key.
    const KeyTrack shortTrack{"c", 1, 3, {0, 1000}, {{0, 0, 0}, {0, 0, 50}}};
    Db db = KeyedDatabase({kMove, kLift, shortTrack}, false, 0, 1000);
    // KeyedDatabase sets this only for the interleaved form. Setting it by hand keeps two arrays
    // per track while declaring the key times common.
    db.SharedKeyTimes = 1;
    auto player = Play(db);
    for (const auto& [step, time] : std::vector<std::pair<float, float>>{{100, 100}, {300, 400}, {250, 650},
                                                                         {-500, 150}, {900, 50}}) {
        const std::string what = "at " + std::to_string(time);
        player->animateNode(Root.get(), step);
        ExpectPosition(Node("a"), Expected(kMove, time), what.c_str());
        ExpectPosition(Node("b"), Expected(kLift, time), what.c_str());
    }
    // From 50 this reaches 650, which lies between keys 1 and 2 of the first track. Key 1 is the
    // last one of "c", so it gives Z = 50; its own times would have given 32.5.
    player->animateNode(Root.get(), 600.0f);
    ExpectPosition(Node("c"), shortTrack.Values[1], "key 1 of the first track's times: held");

    // Back to 0, so that the next step of 80 is also the time. 80 is a fifth of the way to the key
    // at 400, a fraction at which the two-array form would hold the first key.
    player->getTimelineCtrl()->jumpTo(0);
    player->setInterpolationMode(CSceneNodeAnimatorSet::EIM_SNAP);
    player->animateNode(Root.get(), 80.0f);
    ExpectPosition(Node("a"), Expected(kMove, 80), "mode 3 interpolates every fraction");
}

// Steps to just before a key, exactly onto it, and then to 700, halfway to the next one. Linear
// interpolation would give X = 70 there, while step mode keeps 40.
TEST_F(PlayerTest, StepModeGivesKeyValuesOnly)
{
    auto player = Play(KeyedDatabase({kMove}, false, 0, 1000));
    player->setInterpolationMode(EIM_STEP);
    player->animateNode(Root.get(), 399.0f);
    ExpectPosition(Node("a"), kMove.Values[0], "before the second key");
    player->animateNode(Root.get(), 1.0f);
    ExpectPosition(Node("a"), kMove.Values[1], "at the second key");
    player->animateNode(Root.get(), 300.0f);
    ExpectPosition(Node("a"), kMove.Values[1], "between keys");
}

// Mode 3 on a shared key-time array: near a key the key holds, in the middle half the pair is
// interpolated. With per-animation key times mode 3 interpolates every fraction.
struct SnapCase {
    const char* name;
    bool shared;
    // Serves as both step and time, since the player starts at 0 and takes a single step.
    float time;
    float expectedX;
};

class PlayerSnapTest : public PlayerTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(PlayerSnapTest, ModeThree)
{
    const SnapCase& c = GetParam();
    // X climbs from 0 to 100 over 1000, so plain interpolation gives time / 10. This track has to
    // come first in the shared form: its two times set how many keys are interleaved, and kLift's
    // third key is dropped. With kLift first, the loop would read a third value that this track
    // lacks.
    const KeyTrack line{"a", 1, 3, {0, 1000}, {{0, 0, 0}, {100, 0, 0}}};
    // Two tracks: per-animation key data then has four arrays, not the shared form's two.
    auto player = Play(KeyedDatabase({line, kLift}, c.shared, 0, 1000));
    player->setInterpolationMode(CSceneNodeAnimatorSet::EIM_SNAP);
    player->animateNode(Root.get(), c.time);
    EXPECT_NEAR(Node("a").getPosition().X, c.expectedX, 1e-3f);
}

// The same fractions run in both layouts. At 0.2 and 0.8 the shared form gives 0 and 100, while
// separate key arrays give 20 and 80.
INSTANTIATE_TEST_SUITE_P(Snap, PlayerSnapTest,
                         ::testing::Values(SnapCase{"shared_fifth_takes_first_key", true, 200, 0},
                                           SnapCase{"shared_four_fifths_takes_next_key", true, 800, 100},
                                           SnapCase{"shared_half_interpolates", true, 500, 50},
                                           SnapCase{"own_keys_fifth_interpolates", false, 200, 20},
                                           SnapCase{"own_keys_four_fifths_interpolates", false, 800, 80}),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// Samples at 400, exactly on key 1 of both tracks, so whole vectors can be compared without a
// tolerance. The block holds 2 tracks of 3 floats in 3 slots, 18 in all, prefilled with -1 to
// reveal stray writes. In slot 2, kMove lands at 0 + 6 and kLift at 9 + 6.
TEST_F(PlayerTest, SlotsPlaceValuesSideBySide)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, false, 0, 1000));
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    ASSERT_TRUE(cookie);
    cookie->compile();
    // Slot 2 of 3: track t at 3 * offset(t) + 2 * size(t).
    std::vector<float> block(3 * 6, -1.0f);
    player->computeAnimationValues(400, cookie, block.data(), 2, 3);
    EXPECT_EQ(std::vector<float>(block.begin() + 6, block.begin() + 9), kMove.Values[1]);
    EXPECT_EQ(std::vector<float>(block.begin() + 9 + 6, block.begin() + 9 + 9), kLift.Values[1]);
    for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14})
        EXPECT_EQ(block[static_cast<std::size_t>(i)], -1.0f) << "other slots untouched at " << i;
    // Values into a block leave the nodes alone.
    ExpectPosition(Node("a"), {0, 0, 0}, "not applied");
}

TEST_F(PlayerTest, FilteredTrackIsNeitherWrittenNorApplied)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, false, 0, 1000));
    boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie));
    // Tracks are numbered in the order given to KeyedDatabase, so 1 is kLift. Had it stayed
    // enabled, "b" would be at (1, 5, 1).
    filter->disableAnimation(1);
    cookie->setFilter(filter);
    player->animateNode(Root.get(), 400.0f);
    ExpectPosition(Node("a"), kMove.Values[1], "enabled");
    ExpectPosition(Node("b"), {0, 0, 0}, "disabled: untouched");
    std::vector<float> block(6, -1.0f);
    // The first argument acts as a step from the current time, not as an absolute time: 0 keeps
    // the timeline at 400, so X is 40 rather than the 0 of the first key.
    player->computeAnimationValues(0, cookie, block.data(), 0, 1);
    EXPECT_EQ(block[3], -1.0f);
    EXPECT_EQ(block[0], kMove.Values[1][0]);
}

TEST_F(PlayerTest, NoTimelineControllerPlacesTimeModuloTheRange)
{
    auto player = Play(KeyedDatabase({kMove}, false, 0, 1000));
    // Passing null does not leave the player without a controller; a CNoTimelineController takes
    // its place, so getTimelineCtrl() can still be dereferenced.
    player->setTimelineCtrl(nullptr);
    ASSERT_TRUE(dynamic_cast<CNoTimelineController*>(player->getTimelineCtrl().get()));
    // update() takes an absolute time here: 1250 modulo the range of 1000 is 250.
    player->getTimelineCtrl()->update(1250);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 250);
    // An empty range has no length to take a modulo by; the time is then expected to be 0.
    player->getTimelineCtrl()->setRange(0, 0, true);
    player->getTimelineCtrl()->update(1250);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 0);
}

TEST_F(PlayerTest, SelectingALibrary)
{
    Db first = KeyedDatabase({kMove}, false, 0, 1000);
    Db second = KeyedDatabase({KeyTrack{"a", 1, 3, {200, 700}, {{5, 5, 5}, {6, 6, 6}}}}, false, 200, 700);
    // Both libraries animate this one node, so its position shows which of them is playing. It is
    // added by hand because Play() opens only a single database.
    Nodes["a"] = Root->add("a");
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    // The order of adding gives the library index used below: 0 for the first, 1 for the second.
    set->addAnimationLibrary(Open("first.lsdb", first));
    set->addAnimationLibrary(Open("second.lsdb", second));
    ASSERT_TRUE(set->compile());
    boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(player);
    EXPECT_EQ(player->getAnimationCount(), 2);
    EXPECT_FLOAT_EQ(player->getLength(), 1000);
    // Selecting a library also replaces the timeline range and moves the time to its start, 200.
    // The binding row moves on by one full set of tracks.
    player->setCurrentAnimation(1);
    EXPECT_EQ(player->getBindingRow(), set->getTrackCount());
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getRangeStart(), 200);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getRangeEnd(), 700);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 200);
    EXPECT_FLOAT_EQ(player->getLength(), 500);
    EXPECT_FLOAT_EQ(player->getAnimationLength(1, 7), 500) << "no clips: the set's length";
    // 200 + 250 = 450 is halfway between the keys at 200 and 700, hence 5.5.
    player->animateNode(Root.get(), 250.0f);
    ExpectPosition(Node("a"), {5.5f, 5.5f, 5.5f}, "second library");
    player->setCurrentAnimation(5);
    EXPECT_EQ(player->getCurrentAnimation(), 1) << "an index outside the libraries is refused";
}

TEST_F(PlayerTest, LibraryWithClipsPlaysClipZero)
{
    Db db = KeyedDatabase({kMove}, false, 0, 1000);
    // Clip zero is the first in the list, not the earliest in time: "walk" starts at 400, after
    // "idle".
    db.Clips = {{"walk", 400, 1000}, {"idle", 0, 400}};
    auto player = Play(db);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getRangeStart(), 400);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 400);
    EXPECT_FLOAT_EQ(player->getLength(), 600);
    EXPECT_FLOAT_EQ(player->getAnimationStart(0, 1), 0);
    EXPECT_FLOAT_EQ(player->getAnimationLength(0, 1), 400);
    // Steps count from the clip's start, so 100 leads to 500, a sixth of the way from the key at
    // 400 to the one at 1000.
    player->animateNode(Root.get(), 100.0f);
    ExpectPosition(Node("a"), Expected(kMove, 500), "inside the clip");
}

TEST_F(PlayerTest, EventsFireOncePerCrossingAlsoOnWrap)
{
    Db db = KeyedDatabase({kMove}, false, 0, 1000);
    vntools::lsdb::EventTable events;
    events.KeyTimeEncoding = 4;
    // Has to match the number of entries in both Times and Names, which are paired by index.
    events.TimeCount = 2;
    events.Times = Bytes<std::int32_t>({100, 900});
    events.Names = {{"step"}, {"land"}};
    db.Events = events;
    auto player = Play(db);
    std::vector<std::string> fired;
    // The lambda captures nothing and reaches the vector through the user pointer, so fired must
    // outlive every step that can trigger an event.
    player->setEventsCallback(
        [](const STriggeredEvent& e, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(e.name); },
        &fired);
    ASSERT_TRUE(player->getEventsManager());
    player->animateNode(Root.get(), 50.0f);
    EXPECT_TRUE(fired.empty());
    player->animateNode(Root.get(), 100.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"step"}));
    // Moves from 150 to 850, between the two events. The zero step after it checks that standing
    // still does not fire anything again.
    player->animateNode(Root.get(), 700.0f);
    player->animateNode(Root.get(), 0.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"step"})) << "no new crossing";
    // 850 -> 1000 then 0 -> 150: both events once.
    player->animateNode(Root.get(), 300.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"step", "land", "step"}));
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 150);
}

TEST_F(PlayerTest, SetWithoutTracksOrEventsDoesNothing)
{
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->compile();
    boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(player);
    // Read from the player rather than assumed to be 0, since a set without libraries gives no
    // range to derive a start time from.
    const float before = player->getTimelineCtrl()->getCurrentTime();
    player->animateNode(Root.get(), 500.0f);
    EXPECT_EQ(player->getTimelineCtrl()->getCurrentTime(), before);
}

TEST_F(PlayerTest, ValueOfOneTrackAtATime)
{
    auto player = Play(KeyedDatabase({kMove, kLift}, false, 0, 1000));
    float value[3] = {};
    // 700 is halfway between the keys at 400 and 1000, giving X = 70 and Y = -5. The time is
    // absolute here, and the query must leave the timeline at 0.
    player->getAnimationValue(0, 700.0f, value);
    const auto expected = Expected(kMove, 700);
    EXPECT_NEAR(value[0], expected[0], 1e-4f);
    EXPECT_NEAR(value[1], expected[1], 1e-4f);
    EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), 0) << "the timeline does not move";
    EXPECT_STREQ(player->getTargetID(1), "b");
    EXPECT_EQ(player->getTrackType(1), 1);
    EXPECT_EQ(player->getTargetCount(), 2);
}

} // namespace
} // namespace animtest
