/*
 * Drives the input manager's accelerometer reader against a scripted device and checks what comes
 * out as gamepad events, console messages and device calls. The fixture diverts the console into a
 * string and registers a receiver; a test then installs a device, or none, enables the
 * accelerometer and pumps DispatchEvents until a condition holds. The reader has its own thread,
 * so counters and switches are atomic, while the list of periods and the console text are guarded
 * by mutexes. The device has to outlive the application, because destroying the application is
 * what joins the reader.
 */
#include "vnf/console/Console.h"
#include "vnf/input/Gamepad.h"
#include "vnf/input/InputManager.h"

#include "platform/Accelerometer.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Collects console lines, from whichever thread prints them.
std::mutex gConsoleMutex;
std::string gConsole;

// Appends instead of replacing, so a message printed in several pieces can still be found as one
// string.
void CaptureConsole(char const* piece)
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    gConsole += piece;
}

// Returns a copy made under the lock, so the caller can search it while the reader goes on
// printing.
std::string ConsoleText()
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    return gConsole;
}

// A scripted accelerometer: readings of three little-endian doubles, a record of every rate
// the reader sets, and switches to refuse commands or give short readings.
class FakeAccelerometer : public plat::AccelerometerDevice {
public:
    bool Get(unsigned char record[8]) override
    {
        ++gets;
        if (refuseGet)
            return false;
        std::memset(record, 0, 8);
        record[0] = 0x5A; // the driver's own word, to be kept
        return true;
    }
    bool Set(unsigned char const record[8]) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (record[0] != 0x5A)
            firstWordKept = false;
        // Bytes 4 to 7 hold the period as a little-endian float: 50.0f is 0x42480000 and arrives
        // as 00 00 48 42.
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(record[4 + i]) << (8 * i);
        periods.push_back(std::bit_cast<float>(bits));
        // The period is recorded before this answer, so a refused rate still shows up in
        // Periods().
        return !refuseSet;
    }
    long Read(unsigned char* out, std::size_t n) override
    {
        // Counts each attempt, short ones included, so tests can wait for reads that yield no
        // event.
        ++reads;
        unsigned char reading[32] = {};
        double const v[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            uint64_t bits = std::bit_cast<uint64_t>(v[k]);
            for (int i = 0; i < 8; ++i)
                reading[8 * k + i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
        }
        // Three doubles need 24 bytes. A full reading is 32, with the last 8 left zero; the short
        // one is 20, which cuts z in half.
        std::size_t give = shortRead ? 20 : 32;
        // Never writes past the caller's buffer, whatever size the reader asks for.
        if (give > n)
            give = n;
        std::memcpy(out, reading, give);
        return static_cast<long>(give);
    }
    std::vector<float> Periods()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return periods;
    }

    std::atomic<int> gets{0};
    std::atomic<int> reads{0};
    std::atomic<bool> refuseGet{false};
    std::atomic<bool> refuseSet{false};
    std::atomic<bool> shortRead{false};
    std::atomic<bool> firstWordKept{true};
    // Not atomic, so change them only while no reader runs. All three values are exact in float,
    // so narrowing to the event's fields loses nothing.
    double x = 1.5, y = -2.25, z = 9.75;

private:
    std::mutex mMutex;
    std::vector<float> periods;
};

class Accelerometer : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(gConsoleMutex);
            gConsole.clear();
        }
        // The old sink and output flag are kept for TearDown, since both are global and would
        // otherwise leak into later tests.
        mOldSink = vnf::detail::SetConsoleSink(&CaptureConsole);
        mOldOutput = vnf::Console::SetOutputDebugString(true);
        app = std::make_unique<vntest::TestApp>();
        app->GetEventMgr()->AddEventReceiver(&sensor, 300,
                                             {vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED});
    }
    void TearDown() override
    {
        // The order matters: the receiver leaves while the event manager still exists, the reader
        // is joined before its device is taken away, and the sink goes back last so that late
        // messages are still captured.
        app->GetEventMgr()->RemoveEventReceiver(&sensor);
        app.reset(); // joins the reader
        plat::InstallAccelerometerDevice(nullptr);
        vnf::Console::SetOutputDebugString(mOldOutput);
        vnf::detail::SetConsoleSink(mOldSink);
    }

    // Dispatches until `done` holds: at once when the reader thread gets its turn; the 20 s
    // only keep a broken run finite.
    template <class F>
    bool DispatchUntil(F done)
    {
        auto const deadline = Clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (Clock::now() >= deadline)
                return false;
            // Events reach the receiver through this call, so sleeping alone would never make a
            // sensor condition true.
            app->GetEventMgr()->DispatchEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    struct SensorLog : vnf::EventReceiver {
        std::atomic<int> count{0};
        vnf::GamepadSensorEvent last;
        bool OnEvent(vnf::CoreEvent const& e) override
        {
            // The unchecked cast holds because SetUp registers this receiver for the accelerometer
            // event alone.
            last = static_cast<vnf::GamepadSensorEvent const&>(e);
            // Raised after the event is stored, so a test that sees a count above zero finds
            // `last` filled in.
            ++count;
            return false;
        }
    } sensor;
    // Outlives the application, whose destruction joins the reader that uses it.
    FakeAccelerometer mDevice;
    std::unique_ptr<vntest::TestApp> app;
    vnf::detail::ConsoleSink mOldSink = nullptr;
    bool mOldOutput = false;
};

// No device is installed here, so the reader has nothing to open and gives up with its message.
TEST_F(Accelerometer, MissingDeviceStopsTheReaderWithItsMessage)
{
    vnf::InputManager* im = app->GetInputMgr();
    im->EnableAccelerometer(true, 0.1f);
    EXPECT_TRUE(im->IsAccelerometerEnabled());
    ASSERT_TRUE(DispatchUntil([] {
        return ConsoleText().find("Accelerometer not supported - stopping accelerometer... ") !=
               std::string::npos;
    }));
    EXPECT_TRUE(im->IsAccelerometerEnabled()) << "the flag stays as set";
    // Delivers anything still queued, so the zero below means that nothing was posted.
    app->GetEventMgr()->DispatchEvents();
    EXPECT_EQ(sensor.count.load(), 0);
}

TEST_F(Accelerometer, ReadingsArriveAsGamepadEventsAndTheRateFollowsTheInterval)
{
    FakeAccelerometer& device = mDevice;
    plat::InstallAccelerometerDevice(&device);
    vnf::InputManager* im = app->GetInputMgr();
    // 0.03 s would be 30 ms, yet the device is expected to be given 50, while 0.2 s below gives
    // 200: this short interval is raised.
    im->EnableAccelerometer(true, 0.03f);
    ASSERT_TRUE(DispatchUntil([this] { return sensor.count.load() > 0; }));
    EXPECT_FLOAT_EQ(sensor.last.x, 1.5f);
    EXPECT_FLOAT_EQ(sensor.last.y, -2.25f);
    EXPECT_FLOAT_EQ(sensor.last.z, 9.75f);
    EXPECT_EQ(sensor.last.source, im->GetGamepad(0));
    EXPECT_FLOAT_EQ(im->GetGamepad(0)->GetAccelerometer().z, 9.75f);

    im->EnableAccelerometer(true, 0.2f); // while running: a new rate, same thread
    // The reader thread applies the new rate some time after the call returns, so the test waits
    // for a second recorded period.
    ASSERT_TRUE(DispatchUntil([&device] { return device.Periods().size() >= 2; }));
    std::vector<float> periods = device.Periods();
    EXPECT_EQ(periods[0], 50.0f);
    EXPECT_EQ(periods.back(), 200.0f);
    EXPECT_TRUE(device.firstWordKept.load());
    // One Get over two rates shows that the running reader was kept and not replaced.
    EXPECT_EQ(device.gets.load(), 1);

    im->EnableAccelerometer(false, 0.0f);
    EXPECT_FALSE(im->IsAccelerometerEnabled());
    // Longer than the 200 ms period, so a reader caught in its sleep has time to wake and end
    // before the count is taken. The second wait would expose one that went on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int const reads = device.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(device.reads.load(), reads) << "the reader ended";

    im->EnableAccelerometer(true, 0.03f); // ended readers start anew
    ASSERT_TRUE(DispatchUntil([&device, reads] { return device.reads.load() > reads; }));
    EXPECT_EQ(device.gets.load(), 2);
}

TEST_F(Accelerometer, ShortReadingsPostNothing)
{
    FakeAccelerometer& device = mDevice;
    // Set before the reader starts, so not even the first reading is a full one.
    device.shortRead = true;
    plat::InstallAccelerometerDevice(&device);
    app->GetInputMgr()->EnableAccelerometer(true, 0.025f);
    // Reaching three reads also shows that a short reading does not end the reader.
    ASSERT_TRUE(DispatchUntil([&device] { return device.reads.load() >= 3; }));
    app->GetInputMgr()->EnableAccelerometer(false, 0.0f);
    app->GetEventMgr()->DispatchEvents();
    EXPECT_EQ(sensor.count.load(), 0);
}

TEST_F(Accelerometer, RefusedRateStopsTheReaderBeforeItReads)
{
    FakeAccelerometer& device = mDevice;
    device.refuseSet = true;
    plat::InstallAccelerometerDevice(&device);
    app->GetInputMgr()->EnableAccelerometer(true, 0.1f);
    ASSERT_TRUE(DispatchUntil([] {
        return ConsoleText().find(
                   "Accelerometer update frequency failed - stopping accelerometer...") !=
               std::string::npos;
    }));
    EXPECT_EQ(device.reads.load(), 0);
}

TEST_F(Accelerometer, DisablingRightAfterEnablingEndsTheReader)
{
    FakeAccelerometer& device = mDevice;
    plat::InstallAccelerometerDevice(&device);
    vnf::InputManager* im = app->GetInputMgr();
    im->EnableAccelerometer(true, 0.025f);
    im->EnableAccelerometer(false, 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // At this short interval a reader that missed the disable would read again within the second
    // wait.
    int const reads = device.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(device.reads.load(), reads) << "a disable before the thread ran is kept";
}

TEST_F(Accelerometer, DestroyingTheManagerStopsARunningReader)
{
    FakeAccelerometer& device = mDevice;
    plat::InstallAccelerometerDevice(&device);
    app->GetInputMgr()->EnableAccelerometer(true, 1.0f); // a 1000 ms period
    // After the first read the reader is in or near its 1000 ms sleep, which the 900 ms limit
    // below requires destruction to cut short.
    ASSERT_TRUE(DispatchUntil([&device] { return device.reads.load() >= 1; }));
    auto const start = Clock::now();
    app->GetEventMgr()->RemoveEventReceiver(&sensor);
    app.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900))
        << "the reader does not finish its whole sleep first";
    // TearDown calls app->GetEventMgr() without a null check, so it needs an application to work
    // on.
    app = std::make_unique<vntest::TestApp>();
}

} // namespace
