/*
 * Checks which named events fire as playback time moves, and with what elapsed time. Small event
 * tables are written into an in-memory database, an events manager is built over the loaded image,
 * and its callback appends every fired name to a list that is compared in order. Sweep cases run
 * several updates on one manager, because the last fired key carries over from step to step.
 * Further tests cover name lookup, a missing or default callback, malformed tables, and databases
 * damaged one word at a time.
 */
#include "AnimationFixture.h"
#include "support/CaseName.h"

#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/collada/animation/CTimelineController.h"

#include <gtest/gtest.h>

#include <utility>

using namespace animtest;

namespace {

using Fired = std::vector<std::pair<std::string, float>>;

// userData is the list handed to setCallback as a raw pointer, so that list has to outlive every
// update made on the manager.
void record(const STriggeredEvent& event, void* userData)
{
    static_cast<Fired*>(userData)->emplace_back(event.name, event.elapsed);
}

// Keys at 0, 500 and 1000 ms. The middle key carries two names, which shows that one key can fire
// several events.
vntools::lsdb::EventTable msTrack()
{
    vntools::lsdb::EventTable e;
    e.KeyTimeEncoding = EKT_MILLISECONDS_S32;
    e.TimeCount = 3;
    e.Times = Bytes<std::int32_t>({0, 500, 1000});
    e.Names = {{"start"}, {"step", "dust"}, {"end"}};
    return e;
}

// Key times here are frame numbers, 0, 15 and 30, held in single bytes. Two keys share the name
// "step", which the name lookup cases rely on.
vntools::lsdb::EventTable frameTrack()
{
    vntools::lsdb::EventTable e;
    e.KeyTimeEncoding = EKT_FRAMES_U8;
    e.TimeCount = 3;
    e.Times = Bytes<std::uint8_t>({0, 15, 30});
    e.Names = {{"start"}, {"step"}, {"step"}};
    return e;
}

// Loads the given event table through a complete written database. The lambda fills in the table
// first, since Db is built in the initialiser list.
struct Database {
    explicit Database(const vntools::lsdb::EventTable& events)
        : Db([&] {
              vntools::lsdb::Database d;
              d.Events = events;
              return d;
          }())
    {
    }
    // Tests declare the database and the list before the manager, so both are destroyed after it.
    boost::intrusive_ptr<CEventsManager> manager(Fired& fired) const
    {
        boost::intrusive_ptr<CEventsManager> m(new CEventsManager(Db.Image, Db.Image.get(Db.Image.root()->Events)));
        m->setCallback(record, &fired);
        return m;
    }
    LoadedDatabase Db;
};

// The four arguments of one onUpdate call: the step, then the playback range. A step with from
// greater than to has wrapped past the end of the range.
struct Update {
    float from, to, start, end;
};

vntools::lsdb::EventTable singleKeyTrack()
{
    vntools::lsdb::EventTable e;
    e.KeyTimeEncoding = EKT_MILLISECONDS_S32;
    e.TimeCount = 1;
    e.Times = Bytes<std::int32_t>({0});
    e.Names = {{"lap"}};
    return e;
}

enum Track { kMs, kFrames, kSingle };

vntools::lsdb::EventTable track(Track t)
{
    return t == kMs ? msTrack() : t == kFrames ? frameTrack() : singleKeyTrack();
}

struct SweepCase {
    const char* name;
    Track track;
    std::vector<Update> updates;
    Fired expected;
};

// Times of the frame track's second and third keys in milliseconds, the unit of the updates.
const float kF15 = 15.0f * kFrameMs;
const float kF30 = 30.0f * kFrameMs;

// The expected number is the time from the key to the end of the step: key 500 in the step 400 to
// 600 gives 100. After a wrap the range length is added, so key 1000 in the step 900 to 100 gives
// 100 + 1000 - 1000 = 100. A key exactly on the end of a step fires with 0 and must not fire again
// when the next step starts there.
const SweepCase kSweeps[] = {
    {"KeyAtZeroFiresFromZero", kMs, {{0, 100, 0, 1000}}, {{"start", 100}}},
    {"NamesOfOneKeyInListOrder", kMs, {{400, 600, 0, 1000}}, {{"step", 100}, {"dust", 100}}},
    {"KeyAtStepEndNotRefired", kMs, {{400, 500, 0, 1000}, {500, 600, 0, 1000}}, {{"step", 0}, {"dust", 0}}},
    {"EqualBoundsFireNothing", kMs, {{500, 500, 0, 1000}}, {}},
    {"WrapInOneStep", kMs, {{900, 100, 0, 1000}}, {{"end", 100}, {"start", 100}}},
    {"JumpBackToAKeyFiresIt", kMs, {{400, 500, 0, 1000}, {500, 500, 0, 1000}, {0, 10, 0, 1000}},
     {{"step", 0}, {"dust", 0}, {"start", 10}}},
    // The second half of a wrap starts at the range start: a lone key there fires every lap.
    {"WrapSweepsFireKeyAtStartEachLap", kMs,
     {{0, 100, 0, 1000}, {900, 1000, 0, 1000}, {0, 50, 0, 1000}, {900, 1000, 0, 1000}, {0, 50, 0, 1000}},
     {{"start", 100}, {"end", 0}, {"start", 50}, {"end", 0}, {"start", 50}}},
    {"LoneKeyAtStartFiresEachLap", kSingle,
     {{0, 100, 0, 1000}, {900, 1000, 0, 1000}, {0, 50, 0, 1000}, {900, 1000, 0, 1000}, {0, 50, 0, 1000}},
     {{"lap", 100}, {"lap", 50}, {"lap", 50}}},
    {"LoneKeyInOneStepWrap", kSingle, {{950, 50, 0, 1000}, {950, 50, 0, 1000}}, {{"lap", 50}, {"lap", 50}}},
    {"FrameKeysCompareInFrames", kFrames, {{400, 500, 0, 1000}}, {{"step", 500 - kF15}}},
    {"FrameWrapMeasuresPastTheEnd", kFrames, {{990, 10, 0, 1000}}, {{"step", 1010 - kF30}, {"start", 10}}},
};

class EventSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EventSweep, FiresEachKeyOncePerCrossing)
{
    const SweepCase& c = GetParam();
    Database db(track(c.track));
    // Stops before a manager is built over an image that did not load.
    ASSERT_TRUE(db.Db.Ok);
    Fired fired;
    auto m = db.manager(fired);
    // All updates go to the same manager, so each one starts from the state the previous one left.
    for (const Update& u : c.updates)
        m->onUpdate(u.from, u.to, u.start, u.end);
    ASSERT_EQ(fired.size(), c.expected.size());
    for (std::size_t i = 0; i < fired.size(); ++i) {
        EXPECT_EQ(fired[i].first, c.expected[i].first) << i;
        EXPECT_FLOAT_EQ(fired[i].second, c.expected[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventSweep, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The first step fires key 1, at 500. An empty step at 700 must not clear or move that memory, or
// a later step could fire the key twice.
TEST(EventsManager, EqualBoundsKeepTheLastFiredKey)
{
    Database db(msTrack());
    Fired fired;
    auto m = db.manager(fired);
    m->onUpdate(400, 500, 0, 1000);
    EXPECT_EQ(m->getLastFiredKey(), 1);
    m->onUpdate(700, 700, 0, 1000);
    EXPECT_EQ(m->getLastFiredKey(), 1);
}

// Without a range the step is open at its start and closed at its end: from 0 to 500 skips the key
// at 0 and fires the two names at 500. A backward step fires nothing rather than wrapping, and
// neither call records a last fired key.
TEST(EventsManager, TwoArgumentUpdateExcludesItsStart)
{
    Database db(msTrack());
    Fired fired;
    auto m = db.manager(fired);
    m->onUpdate(0, 500);
    m->onUpdate(900, 800);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], (std::pair<std::string, float>("step", 0)));
    EXPECT_EQ(fired[1], (std::pair<std::string, float>("dust", 0)));
    EXPECT_EQ(m->getLastFiredKey(), -1);
}

TEST(EventsManager, NoCallbackFiresNothing)
{
    Database db(msTrack());
    Fired fired;
    auto m = db.manager(fired);
    // Replaces the recorder that manager() installed. With no callback the update does not record
    // a key either, so the last fired key stays -1 although the step covers all three keys.
    m->setCallback(nullptr, nullptr);
    m->onUpdate(0, 1000, 0, 1000);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(m->getLastFiredKey(), -1);
}

TEST(EventsManager, DefaultCallbackReportsUnhandledEvents)
{
    Database db(msTrack());
    // Built directly, because manager() would install the recorder and hide the default callback.
    boost::intrusive_ptr<CEventsManager> m(new CEventsManager(db.Db.Image, db.Db.Image.get(db.Db.Image.root()->Events)));
    lsdbtest::LogCapture log;
    m->onUpdate(400, 500, 0, 1000);
    EXPECT_TRUE(log->has(ELL_INFORMATION, "Warning - Event not handled : See collada::CSceneNodeAnimator::setEventsCallback"));
    EXPECT_TRUE(log->has(ELL_INFORMATION, "dust"));
}

struct TimeCase {
    const char* name;
    bool frames;
    const char* event;
    int expected;
};

// When several keys share a name the later one wins: "step" sits at frames 15 and 30 and gives
// frame 30, converted to milliseconds and cut to a whole number. A name found nowhere gives -1.
const TimeCase kTimes[] = {
    {"MsKey", false, "dust", 500},
    {"Missing", false, "jump", -1},
    {"SharedNameGivesLaterKey", true, "step", static_cast<int>(30.0f * kFrameMs)},
    {"FrameZero", true, "start", 0},
};

class EventTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(EventTime, IsTheLastKeyCarryingTheName)
{
    const TimeCase& c = GetParam();
    Database db(c.frames ? frameTrack() : msTrack());
    Fired fired;
    EXPECT_EQ(db.manager(fired)->getEventTimeFromEventName(c.event), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventTime, ::testing::ValuesIn(kTimes),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(EventsManager, UnknownEncodingFiresNothing)
{
    auto e = msTrack();
    // An encoding the manager does not know. Both forms of update fire nothing, but the results
    // differ from a plain miss: the last fired key reads 0 and the lookup returns 0, not -1.
    e.KeyTimeEncoding = 2;
    Database db(e);
    Fired fired;
    auto m = db.manager(fired);
    m->onUpdate(0, 1000, 0, 1000);
    m->onUpdate(0, 1000);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(m->getLastFiredKey(), 0);
    EXPECT_EQ(m->getEventTimeFromEventName("dust"), 0);
}

TEST(EventsManager, NoNameListsGiveMinusOne)
{
    auto e = msTrack();
    // The keys keep their times but have no names, so the lookup finds nothing and a sweep over
    // all keys stays silent.
    e.Names.clear();
    Database db(e);
    Fired fired;
    auto m = db.manager(fired);
    EXPECT_EQ(m->getEventTimeFromEventName("dust"), -1);
    m->onUpdate(0, 1000, 0, 1000);
    EXPECT_TRUE(fired.empty());
}

TEST(EventsManager, KeyTimesOutsideTheImageGiveNoKeys)
{
    auto e = msTrack();
    // 16,777,216 keys of four bytes would need 64 MiB. The image itself still loads, and it is the
    // manager that reports the bad extent and falls back to zero keys.
    e.TimeCount = 1 << 24; // far more keys than bytes
    Database db(e);
    ASSERT_TRUE(db.Db.Ok);
    // Has to exist before the manager, since the error is logged while the manager is being
    // constructed.
    lsdbtest::LogCapture log;
    Fired fired;
    auto m = db.manager(fired);
    EXPECT_TRUE(log->has(ELL_ERROR, "outside"));
    EXPECT_EQ(m->getKeyCount(), 0);
    m->onUpdate(0, 1000, 0, 1000);
    EXPECT_TRUE(fired.empty());
}

TEST(EventsManager, FewerNameListsThanKeysLeaveTheRestSilent)
{
    auto e = msTrack();
    // Only key 0 keeps its names. The sweep still crosses the keys at 500 and 1000, which have no
    // list to read.
    e.Names.resize(1);
    Database db(e);
    Fired fired;
    auto m = db.manager(fired);
    m->onUpdate(0, 1000, 0, 1000);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, "start");
}

} // namespace

namespace {

// Every word of a written database with clips and events replaced by hostile values: whatever
// loads plays through a timeline and an events manager without reading outside the image.
TEST(EventsManager, DamagedDatabasesNeverReadOutside)
{
    vntools::lsdb::Database d;
    d.Clips = {{"Walk", 0, 1000}, {"Run", 1000, 1600}};
    d.Events = frameTrack();
    const std::string good = vntools::lsdb::WriteDatabase(d);
    lsdbtest::LogCapture log;
    int loaded = 0;
    // Damages one four-byte word at a time. Each attempt starts from a fresh copy, so faults never
    // add up.
    for (std::size_t at = 0; at + 4 <= good.size(); at += 4) {
        // As signed numbers these are -16, the largest positive value and a modest 256, so sizes
        // and offsets are tried as negative, huge and plausible.
        for (std::uint32_t value : {0xFFFFFFF0u, 0x7FFFFFFFu, 0x00000100u}) {
            std::string bytes = good;
            std::memcpy(bytes.data() + at, &value, 4);
            res::File image;
            // Refusing a damaged image is a valid outcome, so it is skipped.
            if (lsdbtest::LoadImage(image, bytes) != 0 || !image.root())
                continue;
            ++loaded;
            // The image is declared before the controller and the manager, which therefore go away
            // first while the memory they were given still exists.
            boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
            tl->setAnimationClips(&image, &image.root()->Clips);
            for (int i = 0; i < tl->getClipCount(); ++i) {
                tl->setClip(i);
                EXPECT_NE(tl->getClipName(i), nullptr);
            }
            Fired fired;
            CEventsManager events(image, image.get(image.root()->Events));
            events.setCallback(record, &fired);
            // One forward and one wrapped step, then a lookup. What fires is not checked, because
            // damaged data has no correct answer.
            events.onUpdate(0, 1000, 0, 1000);
            events.onUpdate(900, 100, 0, 1000);
            events.getEventTimeFromEventName("step");
        }
    }
    // Guards against the test passing with nothing played because every image was refused.
    EXPECT_GT(loaded, 0);
}

} // namespace
