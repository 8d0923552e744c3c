/*
 * Exercises both halves of state notification: the query that tells whether an emitter has a
 * change to report, and the queue that delivers callback objects. The fixture keeps the emitter's
 * object beside its handle, so a test drives the engine through the handle and then polls the
 * object directly, without a callback having to run. The queue test needs no engine: each Recorder
 * writes its id to a shared log, which makes order and count visible.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audex/emitter/AudexCallbackManager.h"
#include "audex/emitter/EmitterObj.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// Bases are constructed in the order listed, so the holder is ready before EngineFixtureBase
// receives driver.
struct Notify : ::testing::Test, test::FakeDriverHolder, test::EngineFixtureBase {
    Notify() : EngineFixtureBase(driver)
    {
        pcm = test::Sine16(1, 32000, 1000, 32000, 1000);
        data = LoadPcm(pcm, 1, 32000);
        e = engine->CreateEmitter(data, 0, nullptr);
        obj = static_cast<EmitterObj*>(e.GetObjectPointer());
    }
    static void Callback(EmitterHandle&, void*, EmitterExternState) {}
    bool Query(EmitterExternState& state)
    {
        EmitterStateCallback cb = nullptr;
        void* user = nullptr;
        return obj->NeedToSendStateChangedCallback(cb, user, state);
    }
    std::vector<int16_t> pcm;
    DataHandle data;
    EmitterHandle e;
    EmitterObj* obj;
};

struct Recorder : AudexCallback {
    Recorder(std::vector<int>* log, int id) : log(log), id(id) {}
    void Send() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
};
} // namespace

TEST_F(Notify, AChangeBeforeRegistrationStaysPendingAndTwoChangesGiveOneNotification)
{
    engine->Play(e, false, 0.0f);
    engine->UpdateEmitters(0.1f);  // 0 -> 1 with nobody listening
    EmitterExternState state = EmitterExternState_Error;
    EXPECT_FALSE(Query(state));
    int marker = 0;
    engine->RegisterForEmitterStateChangeNotification(e, &Notify::Callback, &marker);
    EXPECT_TRUE(Query(state));
    EXPECT_EQ(state, EmitterExternState_Playing);
    // A successful query uses the change up, so asking again without a new update finds nothing.
    EXPECT_FALSE(Query(state));

    engine->Pause(e, 0.0f);
    engine->UpdateEmitters(0.1f);
    engine->Stop(e, 0.0f);
    engine->UpdateEmitters(0.1f);
    // Each update recorded one change, paused and then stopped, but only the latest state is
    // reported, and only once.
    EXPECT_TRUE(Query(state));
    EXPECT_EQ(state, EmitterExternState_Stopped);
    EXPECT_FALSE(Query(state));
    engine->UnregisterForEmitterStateChangeNotification(e);
}

TEST(AudexCallbackManager, SendAllDeliversInOrderAndFreesEverything)
{
    // Declared before the manager so that it is destroyed after it; every Recorder holds a bare
    // pointer to this log.
    std::vector<int> log;
    AudexCallbackManager manager;
    manager.Add(New<Recorder>(&log, 1));
    manager.Add(nullptr);
    manager.Add(New<Recorder>(&log, 2));
    // Three calls to Add but a size of 2: the null entry is dropped on the way in.
    EXPECT_EQ(manager.Size(), 2);
    manager.SendAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager.Size(), 0);
    manager.Add(New<Recorder>(&log, 3));  // freed by the destructor, undelivered (ASan watches)
}
