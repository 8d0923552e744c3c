// The engine device over a test application with the null driver: the context-flags table,
// what the device owns, its per-frame run (timer tick, graphics tasks, resize check), events
// reaching the GUI environment it lists, sleeping with the timer paused, and the engine
// factory replaced by a subclass.
#include "support/TempDir.h"
#include "support/TestApp.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/device/CDeviceResizeEvent.h"
#include "lumora/core/COSOperator.h"
#include "lumora/device/CVnfDevice.h"
#include "lumora/core/Init.h"
#include "lumora/device/VOdeZorazoz.h"
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CMeshCache.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/app/Globals.h"
#include "vnf/input/Mouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace lumora;

namespace {

// Microseconds, moved by hand. It is not reset between tests, so a test sets it before installing
// fakeClock.
std::uint64_t gNow = 0;
std::uint64_t fakeClock()
{
    return gNow;
}

// A sandbox, the framework globals and an application whose settings ask for a driver.
class DeviceTest : public ::testing::Test {
protected:
    // Flags of 0 select EDT_NULL, so a device can be made without an OpenGL context. The settings
    // are read when createDeviceEx runs, so a test changes them before that call.
    DeviceTest()
    {
        vnf::init();
        app = new vntest::TestApp;
        settings().width = 1024;
        settings().height = 600;
        settings().contextFlags = 0; // the null driver
    }
    // The clock is a global setting that would outlive the test, so it is put back here. The
    // application goes before the framework globals, the reverse of the constructor. Devices are
    // locals of the test bodies and are already released by now.
    ~DeviceTest() override
    {
        os::Timer::setMicroSecondClock(nullptr);
        delete app;
        vnf::DestroyGlobals();
    }
    vnf::CreationSettings& settings() { return app->GetCreationSettings(); }

    // A member, so the sandbox is in place before the constructor body calls vnf::init and is
    // removed only after the destructor body has finished.
    vntest::ScopedSandboxHome home;
    vntest::TestApp* app = nullptr;
};

// Keeps what reaches it; consumes nothing.
class RecordingGUIEnvironment : public gui::CGUIEnvironment {
public:
    using CGUIEnvironment::CGUIEnvironment;
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        types.push_back(event.type);
        return false;
    }
    // Kept in order of delivery, so a test can compare the whole sequence and not just the set of
    // types.
    std::vector<int> types;
};

TEST(DeviceContextFlags, ChooseTheDriverType)
{
    struct Case {
        std::int32_t flags;
        std::int32_t type;
    };
    // The flags combine, and the table fixes which one wins. 3 is a case of its own and gives
    // EDT_OGLES2, while 6 and 7, which also contain 2, give EDT_OGLES2_ONLY. 33 is 32 + 1 and the
    // 1 wins. 32 and 64 count only alone: 96 holds both and gives EDT_NULL. Negative values are
    // read as bits too: -1 has them all, and -8 lacks 1, 2 and 4 but still contains 8.
    const Case cases[] = {
        {3, EDT_OGLES2},       {2, EDT_OGLES2_ONLY}, {6, EDT_OGLES2_ONLY}, {7, EDT_OGLES2_ONLY},
        {1, EDT_OGLES1},       {5, EDT_OGLES1},      {4, EDT_OGLES2},      {8, EDT_OGLES2},
        {16, EDT_OGLES2},      {32, EDT_DIRECT3D9},  {64, 1024},           {128, EDT_OGLES2},
        {0, EDT_NULL},         {33, EDT_OGLES1},     {96, EDT_NULL},       {256, EDT_NULL},
        {-1, EDT_OGLES2_ONLY}, {-8, EDT_OGLES2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVnfDevice::driverTypeFromContextFlags(c.flags), c.type) << "flags " << c.flags;
}

TEST(DeviceParameters, FromTheApplicationsSettings)
{
    // The values are chosen to show which fields are copied and which are changed: a singleBuffer
    // of 7 becomes 1, and an antiAlias of 2 splits into an on flag of 1 and a mode of 2.
    vnf::CreationSettings s;
    s.width = 1024;
    s.height = 600;
    s.colorBits = 16;
    s.depthBits = 24;
    s.stencil = 1;
    s.fullscreen = 1;
    s.vsync = 1;
    s.antiAlias = 2;
    s.singleBuffer = 7;
    s.deviceFlag = 3;
    s.contextFlags = 3;
    s.orientation = 8;
    vnf::PlatformInfo platform;
    // Only the address matters: it stands for a window handle that must come through unchanged.
    int window = 0;
    platform.window = &window;
    const SCreationParameters p = CVnfDevice::parametersFromSettings(s, platform);
    EXPECT_EQ(p.driverType, EDT_OGLES2);
    EXPECT_EQ(p.windowWidth, 1024);
    EXPECT_EQ(p.windowHeight, 600);
    EXPECT_EQ(p.colorBits, 16);
    EXPECT_EQ(p.depthBits, 24);
    EXPECT_EQ(p.stencil, 1);
    EXPECT_EQ(p.fullscreen, 1);
    EXPECT_EQ(p.vsync, 1);
    EXPECT_EQ(p.antiAlias, 1);
    EXPECT_EQ(p.antiAliasMode, 2);
    EXPECT_EQ(p.singleBuffer, 1);
    EXPECT_EQ(p.deviceFlag, 3);
    EXPECT_EQ(p.windowHandle, &window);
    EXPECT_EQ(p.orientation, 1);
    EXPECT_STREQ(p.sdkVersion, "0.1.0.2");
    EXPECT_EQ(p.appendBufferVertexBytes, 68608u);
    EXPECT_EQ(p.appendBufferIndexBytes, 8576u);

    struct Case {
        std::int32_t setting;
        std::int32_t antiAlias;
        std::int32_t mode;
        std::int32_t orientation;
    };
    // A nonzero setting turns antialiasing on, but the mode is kept only for 1 to 3. So 4 and -1
    // give antiAlias 1 with mode 0.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {3, 1, 3, 0}, {4, 1, 0, 0}, {-1, 1, 0, 0}};
    // Pairs of setting and result. The single bits 1, 2, 4 and 8 become 0, 2, 3 and 1. Anything
    // else, such as the combination 3 or the unknown bit 16, falls back to 0.
    const std::int32_t orientations[][2] = {{1, 0}, {2, 2}, {4, 3}, {8, 1}, {0, 0}, {3, 0}, {16, 0}};
    for (const Case& c : cases) {
        s.antiAlias = c.setting;
        const SCreationParameters q = CVnfDevice::parametersFromSettings(s, platform);
        EXPECT_EQ(q.antiAlias, c.antiAlias) << c.setting;
        EXPECT_EQ(q.antiAliasMode, c.mode) << c.setting;
    }
    for (const auto& o : orientations) {
        s.orientation = o[0];
        EXPECT_EQ(CVnfDevice::parametersFromSettings(s, platform).orientation, o[1]) << o[0];
    }
}

TEST_F(DeviceTest, FlagsWithoutAUsableDriverGiveNoDeviceAndSayWhy)
{
    struct Case {
        std::int32_t flags;
        const char* error; // null: no message
    };
    const Case cases[] = {
        {1, nullptr},
        {32, "DIRECT3D9 Driver was not compiled into this dll. Try another one."},
        {64, "Unable to create video driver of unknown type or type not cimpiled in."},
        // No context was made for this application, so the OpenGL driver cannot start.
        {3, "Could not create OpenGL|ES 2.0 driver."},
        {2, "Could not create OpenGL|ES 2.0 driver."},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so errors logged by an earlier one are not counted here.
        videotest::LogLines log;
        settings().contextFlags = c.flags;
        EXPECT_FALSE(createDeviceEx(app)) << c.flags;
        std::vector<std::string> errors;
        for (const videotest::LogLine& line : log.lines())
            if (line.level == ELL_ERROR)
                errors.push_back(line.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty()) << c.flags;
        } else {
            // Must be an ASSERT: with an empty list, errors[0] below would read past the end.
            ASSERT_EQ(errors.size(), 1u) << c.flags;
            EXPECT_EQ(errors[0], c.error);
        }
    }
    // A null application gives a null device, not a crash.
    EXPECT_FALSE(createDeviceEx(nullptr));
}

TEST_F(DeviceTest, OwnsWhatItMadeWithTheNullDriver)
{
    // Installed before the device is made, because the version line is logged during creation.
    videotest::LogLines log;
    settings().orientation = 4;
    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    EXPECT_TRUE(log.contains("Lumora Engine version 0.1.0.2", ELL_INFORMATION));
    EXPECT_EQ(device->getCreationParameters().driverType, EDT_NULL);
    ASSERT_NE(dynamic_cast<video::CNullDriver*>(device->getVideoDriver()), nullptr);
    EXPECT_EQ(device->getVideoDriver()->getDevice(), device.get());
    // The setting 4 becomes orientation 3 in the creation parameters, and the driver reports it as
    // EOO_270.
    EXPECT_EQ(device->getVideoDriver()->getOrientation(), video::EOO_270);
    ASSERT_NE(dynamic_cast<io::CVnfFileSystem*>(device->getFileSystem()), nullptr);
    ASSERT_NE(device->getOSOperator(), nullptr);
    EXPECT_STREQ(device->getOSOperator()->getOperationSystemVersion(), L"tablet - VNF");
    EXPECT_NE(device->getTimer(), nullptr);
    EXPECT_NE(device->getAnimationStreamingManager(), nullptr);
    EXPECT_NE(device->getGraphicsTaskHandler(), nullptr);
    ASSERT_NE(dynamic_cast<gui::CGUIEnvironment*>(device->getGUIEnvironment()), nullptr);
    // The GUI environment and the scene manager must work on the very objects the device hands
    // out, so pointers are compared and not just checked for null.
    EXPECT_EQ(device->getGUIEnvironment()->getVideoDriver(), device->getVideoDriver());
    EXPECT_EQ(device->getGUIEnvironment()->getFileSystem(), device->getFileSystem());
    EXPECT_EQ(device->getGUIEnvironment()->getOSOperator(), device->getOSOperator());
    scene::CSceneManager* scene = device->getSceneManager();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getVideoDriver(), device->getVideoDriver());
    EXPECT_EQ(scene->getFileSystem(), device->getFileSystem());
    EXPECT_EQ(scene->getCursorControl(), device->getCursorControl());
    EXPECT_EQ(scene->getGUIEnvironment(), device->getGUIEnvironment());
    // Made without a mesh cache, the scene manager makes its own.
    EXPECT_NE(dynamic_cast<scene::CMeshCache*>(scene->getMeshCache()), nullptr);
    EXPECT_NE(dynamic_cast<scene::CSceneGraphCuller*>(scene->getCuller()), nullptr);

    EXPECT_TRUE(device->checkVersion("0.1.0.2"));
    // A different version is reported twice, by the return value and by a warning naming both
    // versions. A null version is simply refused.
    EXPECT_FALSE(device->checkVersion("0.1.0.3"));
    EXPECT_TRUE(log.contains("Warning: The library version of the Lumora Engine (0.1.0.2) does not match the version "
                             "the application was compiled with (0.1.0.3). This may cause problems.",
                             ELL_WARNING));
    EXPECT_FALSE(device->checkVersion(nullptr));
    EXPECT_TRUE(device->isWindowActive());
    EXPECT_FALSE(device->isWindowMinimized());
    EXPECT_FALSE(device->isExitRequested());
    EXPECT_EQ(device->getColorFormat(), video::EPF_R5G6B5);
    // Only the test's pointer counts. The driver points back to the device without holding a
    // reference; if it held one, the two would keep each other alive and the device would never be
    // destroyed.
    EXPECT_EQ(device->getReferenceCount(), 1);
}

TEST_F(DeviceTest, MakesTheResourceFileCacheOverItselfAndDropsItWhenItGoes)
{
    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    ASSERT_NE(collada::CResFileManager::Inst, nullptr);
    EXPECT_EQ(collada::CResFileManager::Inst->getDevice(), device.get());
    EXPECT_EQ(collada::CResFileManager::Inst->getFileSystem(), device->getFileSystem());
    // Drops the last reference, so the device is destroyed here and must clear the global Inst,
    // which would otherwise point at a cache over a dead device.
    device = nullptr;
    EXPECT_EQ(collada::CResFileManager::Inst, nullptr);
}

TEST_F(DeviceTest, TakesOneEngineInitialisationForItsLife)
{
    const bool first = lumora::init(); // whatever an earlier test left, count from here
    {
        boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
        ASSERT_TRUE(device);
        // From a fresh start the test's init is the first, the device's the second and this one
        // the third, so it returns false. The exit below undoes only this one and is not the last,
        // so it returns false as well.
        EXPECT_FALSE(lumora::init());
        EXPECT_FALSE(lumora::exit());
    }
    // The device gave its initialisation back: this exit is the last one when ours was first.
    EXPECT_EQ(lumora::exit(), first);
}

TEST_F(DeviceTest, RunTicksTheTimerAndRunsQueuedGraphicsTasks)
{
    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    // Set before the clock is installed, so the timer sees a steady start. From here time moves
    // only when the test adds to gNow.
    gNow = 5'000'000;
    os::Timer::setMicroSecondClock(&fakeClock);
    device->getTimer()->setTime(1000);
    // The tick count is global and may already have been moved by earlier tests, so the checks are
    // relative to this value.
    const std::uint32_t ticks = os::Timer::getTickCount();

    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        auto* task = new task::CCpuGraphicsTask(
            [&] {
                ranOn = std::this_thread::get_id();
                ++ran;
            },
            true);
        task->push();
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0) << "a graphics task waits for the main thread's frame";

    // Each round moves the clock 16 ms before calling run. In frame 1 the timer still reads 1000
    // until the tick and 1016 after it; after frame 3 it reads 1048.
    for (int frame = 1; frame <= 3; ++frame) {
        gNow += 16'000;
        EXPECT_EQ(device->getTimer()->getTime(), 1000u + 16u * (frame - 1)) << "time moves only at the tick";
        EXPECT_TRUE(device->run());
        EXPECT_EQ(os::Timer::getTickCount(), ticks + frame);
        EXPECT_EQ(device->getTimer()->getTime(), 1000u + 16u * frame);
    }
    // Still 1 after three frames: a task leaves the queue when it has run. It ran on the thread
    // that called run, not on the worker that pushed it.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DeviceTest, SleepWithThePausedTimerKeepsVirtualTime)
{
    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    ITimer* timer = device->getTimer();
    timer->setTime(500);
    // The timer's value changes at the tick in run, so every reading that should show passed time
    // needs a run before it. No fake clock is installed here, because sleep waits in real time.
    device->run();
    const std::uint32_t before = timer->getTime();
    device->sleep(10, true);
    device->run();
    EXPECT_EQ(timer->getTime(), before) << "the sleep is not counted";
    // sleep stops the timer for the wait and must start it again when it was running before.
    EXPECT_FALSE(timer->isStopped());

    device->sleep(10, false);
    device->run();
    // At least, not exactly, since a real sleep may last longer than asked.
    EXPECT_GE(timer->getTime(), before + 10) << "without the pause it is";

    // Here the caller stopped the timer, so sleep must not start it when it wakes. Starting it
    // afterwards goes on from the frozen value, without the time spent stopped.
    timer->stop();
    const std::uint32_t frozen = timer->getTime();
    device->sleep(2, true);
    EXPECT_TRUE(timer->isStopped()) << "a stopped timer stays stopped";
    timer->start();
    EXPECT_EQ(timer->getTime(), frozen);
}

TEST_F(DeviceTest, KeyAndMouseEventsReachTheGUIEnvironmentWhileTheDeviceLives)
{
    // Constructing a VOdeZorazoz subclass makes it the current factory, so this object has to
    // exist before createDeviceEx is called.
    struct Factory : VOdeZorazoz {
        boost::intrusive_ptr<gui::IGUIEnvironment> createGUIEnvironment(
            const boost::intrusive_ptr<io::IFileSystem>& fs, const boost::intrusive_ptr<video::IVideoDriver>& driver,
            const boost::intrusive_ptr<IOSOperator>& os) override
        {
            // The typed pointer gives the test access to the recorded types. It is also a second
            // reference, which keeps the environment alive after the device is gone.
            made = new RecordingGUIEnvironment(fs, driver, os);
            return made;
        }
        boost::intrusive_ptr<RecordingGUIEnvironment> made;
    } factory;

    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    ASSERT_TRUE(factory.made);
    EXPECT_EQ(device->getGUIEnvironment(), factory.made.get());
    vnf::EventManager& events = *app->GetEventMgr();
    // Touchpad, gamepad and system events are mixed in to show that they are filtered out: nine
    // are sent and six arrive, in the order they were posted.
    const int sent[] = {vnf::IET_KEY_PRESSED,  vnf::IET_TOUCHPAD_BEGAN, vnf::IET_MOUSE_BTN_DOWN, vnf::IET_MOUSE_MOVED,
                        vnf::IET_MOUSE_WHEEL,  vnf::IET_MOUSE_BTN_UP,   vnf::IET_KEY_RELEASED,   vnf::IET_GAMEPAD_BUTTON_PRESSED,
                        vnf::AET_SYSTEM};
    for (int type : sent) {
        vnf::KeyboardEvent e; // large enough for every type sent here
        e.type = static_cast<std::uint16_t>(type);
        events.PostEvent(e);
    }
    device->run();
    // PostEvent only queues. The receivers are called from here.
    events.DispatchEvents();
    const std::vector<int> expected = {vnf::IET_KEY_PRESSED, vnf::IET_MOUSE_BTN_DOWN, vnf::IET_MOUSE_MOVED,
                                       vnf::IET_MOUSE_WHEEL, vnf::IET_MOUSE_BTN_UP,   vnf::IET_KEY_RELEASED};
    EXPECT_EQ(factory.made->types, expected);

    // Gone with the device: a later event does not reach it (nor a freed receiver).
    boost::intrusive_ptr<RecordingGUIEnvironment> kept = factory.made;
    // Leaves kept as the test's only reference, so the count of 1 at the end proves that the
    // destroyed device let go of the environment.
    factory.made = nullptr;
    device = nullptr;
    vnf::KeyboardEvent late;
    late.type = vnf::IET_KEY_PRESSED;
    events.PostEvent(late);
    events.DispatchEvents();
    EXPECT_EQ(kept->types.size(), expected.size());
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

TEST_F(DeviceTest, ResizeCheck)
{
    // The check of the framework device with sizes the test chooses.
    struct ResizingDevice : CVnfDevice {
        using CVnfDevice::CVnfDevice;
        using CVnfDevice::checkWindowSize;
    };
    struct Receiver : vnf::EventReceiver {
        bool OnEvent(const vnf::CoreEvent& e) override
        {
            // The cast is valid only after the type check. The event is copied because the
            // reference is good only during delivery.
            if (e.type == CDeviceResizeEvent::EVENT)
                seen.push_back(static_cast<const CDeviceResizeEvent&>(e));
            return false;
        }
        std::vector<CDeviceResizeEvent> seen;
    } receiver;
    vnf::EventManager& events = *app->GetEventMgr();
    events.AddEventReceiver(&receiver, 100);
    videotest::LogLines log;
    // Made directly and not with createDeviceEx, which would give a plain device without access to
    // checkWindowSize. The driver is therefore checked by the test itself.
    boost::intrusive_ptr<ResizingDevice> device(new ResizingDevice(app));
    ASSERT_TRUE(device->getVideoDriver());

    // The application reports the same size every frame: nothing happens.
    device->run();
    device->run();
    events.DispatchEvents();
    EXPECT_TRUE(receiver.seen.empty());

    // A width of 1 or a height of 0 is refused. Such a size is logged but neither sent as an event
    // nor remembered, as the old size of the first event shows.
    device->checkWindowSize(1, 600);
    device->checkWindowSize(800, 0);
    EXPECT_TRUE(log.contains("Ignoring resize operation to (1 600)", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("Ignoring resize operation to (800 0)", ELL_INFORMATION));
    device->checkWindowSize(800, 480);
    // The same size again is no change, so the three accepted sizes give only two events.
    device->checkWindowSize(800, 480);
    device->checkWindowSize(640, 360);
    events.DispatchEvents();
    EXPECT_TRUE(log.contains("Resizing window (800 480)", ELL_INFORMATION));
    ASSERT_EQ(receiver.seen.size(), 2u);
    EXPECT_EQ(events.GetEventName(CDeviceResizeEvent::EVENT), "lumora::CDeviceResizeEvent");
    EXPECT_EQ(events.GetEventSize(CDeviceResizeEvent::EVENT), 20u);
    // Old width and height, then new. The first event starts from 0, 0 because no resize had been
    // accepted before it; the second starts from the 800 by 480 of the first.
    const int expected[2][4] = {{0, 0, 800, 480}, {800, 480, 640, 360}};
    for (int i = 0; i < 2; ++i) {
        const CDeviceResizeEvent& e = receiver.seen[i];
        EXPECT_EQ(e.oldWidth, expected[i][0]);
        EXPECT_EQ(e.oldHeight, expected[i][1]);
        EXPECT_EQ(e.newWidth, expected[i][2]);
        EXPECT_EQ(e.newHeight, expected[i][3]);
    }
    ASSERT_NE(device->getVideoDriver()->getScreenFramebuffer(), nullptr);
    // The screen framebuffer follows the last accepted size.
    EXPECT_EQ(device->getVideoDriver()->getScreenFramebuffer()->getSize(), core::dimension2d<int>(640, 360));
    // The event manager holds a plain pointer to a local, so it must be removed before the
    // receiver goes out of scope.
    events.RemoveEventReceiver(&receiver);
}

TEST_F(DeviceTest, CursorControlReadsMouseZero)
{
    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    gui::ICursorControl* cursor = device->getCursorControl();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isVisible());
    app->GetInputMgr()->GetMouse(0)->RaiseMoveEvent(512.0f, 150.0f, false);
    app->GetEventMgr()->DispatchEvents(); // the mouse takes the move as it is delivered
    EXPECT_EQ(cursor->getPosition(), core::vector2d<int>(512, 150));
    // The position divided by the window size: 512 / 1024 is 0.5 and 150 / 600 is 0.25.
    EXPECT_EQ(cursor->getRelativePosition(), core::vector2d<float>(0.5f, 0.25f));
    cursor->setPosition(0.0f, 0.0f); // the pointer is a finger: it cannot be moved
    cursor->setPosition(core::vector2d<int>(3, 4));
    EXPECT_EQ(cursor->getPosition(), core::vector2d<int>(512, 150));

    // A window of no size gives 0, not a division by zero.
    boost::intrusive_ptr<gui::ICursorControl> sizeless(
        new CVnfDevice::CCursorControl(app->GetInputMgr()->GetMouse(0), device.get(), 0, 0));
    EXPECT_EQ(sizeless->getRelativePosition(), core::vector2d<float>(0.0f, 0.0f));
}

TEST(EngineFactory, DefaultIsMadeOnceAndASubclassTakesOver)
{
    // The first call makes the default factory and later calls return the same one.
    VOdeZorazoz* first = VOdeZorazoz::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VOdeZorazoz::getInstance(), first);
    {
        // The constructor takes over the global slot and the destructor gives it back, so a
        // replacement must live as long as devices are to be made with it.
        VOdeZorazoz replacement;
        EXPECT_EQ(VOdeZorazoz::getInstance(), &replacement);
    }
    // A replacement that went hands back to the default rather than leaving a dangling one.
    EXPECT_EQ(VOdeZorazoz::getInstance(), first);
}

TEST_F(DeviceTest, FactorySubclassOverridesFileSystemAndSceneManagerOnly)
{
    // Adds nothing. A type of its own lets dynamic_cast tell the factory's object from the one the
    // engine would make.
    struct CustomFileSystem : io::CVnfFileSystem {
        using CVnfFileSystem::CVnfFileSystem;
    };
    struct CustomSceneManager : scene::CSceneManager {
        using CSceneManager::CSceneManager;
    };
    struct Factory : VOdeZorazoz {
        // The counters show that the device calls each creation method exactly once and does not
        // make a second object on the side.
        boost::intrusive_ptr<io::IFileSystem> createFileSystem(vnf::Fs& fs) override
        {
            ++fileSystems;
            return new CustomFileSystem(fs);
        }
        boost::intrusive_ptr<scene::CSceneManager> createSceneManager(
            const boost::intrusive_ptr<video::IVideoDriver>& driver, const boost::intrusive_ptr<io::IFileSystem>& fs,
            const boost::intrusive_ptr<gui::ICursorControl>& cursor,
            const boost::intrusive_ptr<gui::IGUIEnvironment>& gui) override
        {
            ++sceneManagers;
            // Passes on the parts the device has already made, so the custom scene manager shares
            // them with the rest of the engine.
            return new CustomSceneManager(driver, fs, new scene::CSceneGraphCuller(), cursor, nullptr, gui);
        }
        int fileSystems = 0;
        int sceneManagers = 0;
    } factory;
    ASSERT_EQ(VOdeZorazoz::getInstance(), &factory);

    boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
    ASSERT_TRUE(device);
    EXPECT_EQ(factory.fileSystems, 1);
    EXPECT_EQ(factory.sceneManagers, 1);
    EXPECT_NE(dynamic_cast<CustomFileSystem*>(device->getFileSystem()), nullptr);
    EXPECT_NE(dynamic_cast<CustomSceneManager*>(device->getSceneManager()), nullptr);
    // The slot not overridden is the engine's.
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    ASSERT_NE(dynamic_cast<gui::CGUIEnvironment*>(gui), nullptr);
    // The engine's own environment is still wired to the replaced parts: the custom scene manager
    // refers to it, and it uses the custom file system.
    EXPECT_EQ(device->getSceneManager()->getGUIEnvironment(), gui);
    EXPECT_EQ(gui->getFileSystem(), device->getFileSystem());
}

TEST_F(DeviceTest, SharesTheInstalledLoggerAndLeavesItInstalled)
{
    videotest::LogLines log;
    // A plain pointer, so that looking at the logger does not add a reference and change what the
    // device finds when it goes.
    ILogger* installed = os::Printer::Logger.get();
    {
        boost::intrusive_ptr<IDevice> device = createDeviceEx(app);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getLogger(), installed);
    }
    EXPECT_EQ(os::Printer::Logger.get(), installed) << "still held by the test";

    // A logger nobody else holds any more goes with the last device sharing it.
    boost::intrusive_ptr<IDevice> device;
    {
        boost::intrusive_ptr<videotest::LineLogger> own(new videotest::LineLogger);
        os::Printer::Logger = own;
        device = createDeviceEx(app);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getLogger(), own.get());
        // The three holders are own, the global os::Printer::Logger and the device.
        EXPECT_EQ(own->getReferenceCount(), 3);
    }
    // own has gone with its block, leaving the global slot and the device. Releasing the device
    // then leaves the slot as the only holder, and the slot is emptied.
    EXPECT_NE(os::Printer::Logger.get(), nullptr);
    device = nullptr;
    EXPECT_EQ(os::Printer::Logger.get(), nullptr);
}

} // namespace
