/*
 * Follows data sources and emitters through their handles: how copies are counted, when an engine
 * object dies and how a handle notices. Handles raise and lower a count on the object, and the
 * engine acts on it only in UpdateSources, so the tests drop handles first and then call that
 * update before looking at the source count. An emitter also keeps its source alive. The last two
 * tests need no running engine: one lets handles outlive it, the other exercises the container of
 * counted objects directly.
 */
#include <gtest/gtest.h>

#include "audex/core/DataObj.h"
#include "audex/core/HandlableContainer.h"
#include "audex/emitter/EmitterObj.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Engine : ::testing::Test, test::EngineFixtureBase {
    Engine() : EngineFixtureBase(New<test::FakeDriver>()) {}
    std::vector<int16_t> pcm = test::Sine16(1, 32000, 1000, 3200, 8000);
    // Follows the object pointer unchecked, so the handle must refer to a live source.
    int RefCount(DataHandle const& h) { return h.GetObjectPointer()->GetRefCount(); }
};
} // namespace

TEST_F(Engine, HandlesCountCopiesAssignmentsAndDestruction)
{
    DataHandle a = LoadPcm(pcm, 1, 32000);
    DataHandle b = LoadPcm(pcm, 1, 32000);
    ASSERT_EQ(RefCount(a), 1);
    {
        DataHandle copy(a);
        EXPECT_EQ(RefCount(a), 2);
        DataHandle& self = copy;
        // Assigning a handle to itself must neither add a count nor drop one.
        copy = self;
        EXPECT_EQ(RefCount(a), 2);
        copy = b;  // moves one count from a to b
        EXPECT_EQ(RefCount(a), 1);
        EXPECT_EQ(RefCount(b), 2);
    }
    EXPECT_EQ(RefCount(b), 1);
    EXPECT_TRUE(a == DataHandle(a));
    EXPECT_TRUE(DataHandle() == DataHandle());
    // Equality goes by the source referred to, not its contents: both were loaded from the same
    // samples.
    EXPECT_FALSE(a == b);
}

TEST_F(Engine, FirstDataSourceAndFirstEmitterBothGetIdOne)
{
    DataHandle d = LoadPcm(pcm, 1, 32000);
    EmitterHandle e = engine->CreateEmitter(d, 0, nullptr);
    // Sources and emitters are numbered separately, so an equal id does not mean the same object.
    EXPECT_EQ(d.GetId(), 1);
    EXPECT_EQ(e.GetId(), 1);
    DataHandle d2 = LoadPcm(pcm, 1, 32000);
    EXPECT_EQ(d2.GetId(), 2);
}

TEST_F(Engine, DeathInASlotSendsItsHandlesThroughTheSearchOnce)
{
    // 16 sources fill the 16 stamp slots; the 17th shares slot 0 with the first.
    std::vector<DataHandle> handles;
    for (int i = 0; i < 17; ++i)
        handles.push_back(LoadPcm(pcm, 1, 32000));
    unsigned stamp = 0, slot = 0;
    handles[16].GetTimeStamp(stamp, slot);
    EXPECT_EQ(slot, 0u);
    unsigned before = engine->GetStamp(0);
    // The release is explicit: handles[0] still refers to the source, so its count alone would not
    // end it.
    engine->ReleaseDatasource(handles[0]);
    engine->UpdateSources();
    engine->UpdateSources();
    EXPECT_NE(engine->GetStamp(0), before);
    EXPECT_FALSE(engine->IsValid(handles[0]));
    // The survivor of slot 0 finds its source through the id search and is refreshed.
    EXPECT_TRUE(engine->IsValid(handles[16]));
    handles[16].GetTimeStamp(stamp, slot);
    EXPECT_EQ(stamp, engine->GetStamp(0));
}

TEST_F(Engine, SourceWithoutHandlesOrEmittersDiesAtTheNextSourceUpdate)
{
    DebugInfo info;
    {
        DataHandle d = LoadPcm(pcm, 1, 32000);
        // An update while d is alive shows that a held source survives it.
        engine->UpdateSources();
        engine->GetDebugInfo(info);
        EXPECT_EQ(info.dataSourceCount, 1);
    }
    engine->GetDebugInfo(info);
    EXPECT_EQ(info.dataSourceCount, 1);  // only queued so far
    engine->UpdateSources();
    engine->GetDebugInfo(info);
    EXPECT_EQ(info.dataSourceCount, 0);
}

TEST_F(Engine, SourceWithAnEmitterLivesUntilTheEmitterIsKilled)
{
    EmitterHandle e;
    {
        DataHandle d = LoadPcm(pcm, 1, 32000);
        e = engine->CreateEmitter(d, 0, nullptr);
    }
    // No data handle is left, so only the emitter keeps the source through these updates.
    engine->UpdateSources();
    engine->UpdateSources();
    DataHandle data = engine->GetData(e);
    EXPECT_TRUE(engine->IsValid(data));
    engine->KillEmitter(e);
    EXPECT_FALSE(engine->IsValid(e));
    EXPECT_TRUE(engine->IsDone(e));
    // This handle would itself hold the source through the next update, so it is emptied first.
    data = DataHandle();
    engine->UpdateSources();
    DebugInfo info;
    engine->GetDebugInfo(info);
    EXPECT_EQ(info.dataSourceCount, 0);
}

TEST(AudexHandles, HandlesOutliveTheEngine)
{
    // Declared outside the block so that both are destroyed after the engine.
    DataHandle keep;
    EmitterHandle keepEmitter;
    {
        auto* driver = New<test::FakeDriver>();
        test::EngineFixtureBase f(driver);
        std::vector<int16_t> pcm = test::Sine16(1, 32000, 1000, 320, 8000);
        keep = f.LoadPcm(pcm, 1, 32000);
        keepEmitter = f.engine->CreateEmitter(keep, 0, nullptr);
        ASSERT_NE(keepEmitter.GetId(), -1);
    }
    EXPECT_EQ(AudexEngineInternal::s_audexEngineInternal, nullptr);
    // Copies, assignments and destruction count nothing once the engine is gone.
    DataHandle copy(keep);
    copy = DataHandle();
    EmitterHandle ecopy = keepEmitter;
    EXPECT_EQ(ecopy.GetId(), keepEmitter.GetId());
}

TEST(AudexHandlableContainer, AddDetachEraseAndMergeFollowTheirRules)
{
    HandlableContainer a, b;
    auto make = [](int64_t id) {
        auto* h = New<Handlable>();
        h->id = id;
        return h;
    };
    Handlable* one = make(1);
    Handlable* two = make(2);
    a.Add(one);
    a.Add(two);
    a.Add(nullptr);
    EXPECT_EQ(a.Size(), 2);
    EXPECT_EQ(a.Detach(5), nullptr);
    a.Erase(5);
    EXPECT_EQ(a.Size(), 2);
    Handlable* replacement = make(1);
    b.Add(replacement);
    a.Merge(&b);  // the merged-in pointer wins
    EXPECT_EQ(a.Find(1), replacement);
    // Both containers now hold the replacement, so b drops its entry without deleting it. The
    // displaced object and the detached one are left to the test, which deletes them.
    b.Forget();
    EXPECT_EQ(a.Detach(2), two);
    Delete(one);
    Delete(two);
    // Free ids come from a running count, not a search for gaps: 1 is handed out although the
    // replacement already has it.
    EXPECT_EQ(a.GetFreeHandleId(), 1);
    EXPECT_EQ(a.GetFreeHandleId(), 2);

    Handlable counted;
    // Releasing at zero leaves the count at zero, so the Retain below gives 1 and not 0.
    counted.Release();
    EXPECT_EQ(counted.GetRefCount(), 0);
    counted.Retain();
    EXPECT_EQ(counted.GetRefCount(), 1);
}
