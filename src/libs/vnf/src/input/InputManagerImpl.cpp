#include "InputManagerImpl.h"

#include "vnf/base/ByteReader.h"
#include "vnf/console/Console.h"

#include "platform/Accelerometer.h"
#include "platform/Events.h"

#include <bit>
#include <cfloat>

namespace vnf {

namespace {

// The update period goes into the second word of the device record, as a float.
void PutPeriod(unsigned char record[8], unsigned ms)
{
    uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(ms));
    for (int i = 0; i < 4; ++i)
        record[4 + i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

// Device values outside the float range would make the narrowing undefined.
float ToFloat(double v)
{
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

// The keyboard's key code of the tablet key a desktop key stands for; -1 for every other key.
int HardwareKeyCode(int symbol)
{
    switch (symbol) {
    case plat::kKeySymPause: return InputManager::kKeyMenu;
    case plat::kKeySymEscape: return InputManager::kKeyBack;
    default: return -1;
    }
}

} // namespace

void InputManager::Impl::AccelerometerThread::SleepWhileRunning(unsigned ms)
{
    // In slices, so that disabling (and destroying the manager) does not wait a whole period.
    constexpr unsigned kSlice = 10;
    for (unsigned slept = 0; slept < ms && (flags.load() & kRun); slept += kSlice)
        Thread::Sleep(ms - slept < kSlice ? ms - slept : kSlice);
}

void InputManager::Impl::AccelerometerThread::Run()
{
    unsigned period = GetAccelerometerFrequency(interval.load());
    flags.fetch_and(~kIntervalChanged);
    int const device = plat::OpenAccelerometer("/dev/accel");
    unsigned char record[8] = {};
    if (plat::AccelerometerControl(device, plat::kAccelerometerGet, record) != 0) {
        Console::Println("Accelerometer not supported - stopping accelerometer... ");
        plat::CloseAccelerometer(device);
        return;
    }
    PutPeriod(record, period);
    if (plat::AccelerometerControl(device, plat::kAccelerometerSet, record) != 0) {
        Console::Println("Accelerometer update frequency failed - stopping accelerometer...");
        plat::CloseAccelerometer(device);
        return;
    }
    while (flags.load() & kRun) {
        unsigned char reading[plat::kAccelerometerReadingSize];
        long const got = plat::ReadAccelerometer(device, reading, sizeof(reading));
        if (flags.load() & kIntervalChanged) {
            flags.fetch_and(~kIntervalChanged);
            period = GetAccelerometerFrequency(interval.load());
            PutPeriod(record, period);
            if (plat::AccelerometerControl(device, plat::kAccelerometerSet, record) != 0)
                Console::Println("Accelerometer update frequency failed...");
        }
        // A short or failed read carries no reading; posting it would repeat stale values.
        if (got == static_cast<long>(sizeof(reading))) {
            ByteReader r(reading, sizeof(reading));
            float const x = ToFloat(r.f64());
            float const y = ToFloat(r.f64());
            float const z = ToFloat(r.f64());
            mGamepad->RaiseAccelerometerEvent(x, y, z);
        }
        SleepWhileRunning(period);
    }
    plat::CloseAccelerometer(device);
}

InputManager::Impl::Impl(InputManager* manager) : mManager(manager)
{
    mGamepad.Buttons().Set(1, &mGamepadButton);
    mGamepad.Cursors().Set(kGamepadCursors, mGamepadCursors);
    mGamepad.TouchPads().Set(1, &mTouchPad);
    // The application's input manager is this one; naming it keeps a manager that is not the
    // application's (tests) from resetting another manager's devices.
    mKeyboard.SetInputManager(manager);
    mMouse.SetInputManager(manager);
    mGamepad.SetInputManager(manager);
}

InputManager::Impl::~Impl()
{
    mAccelerometer.flags.fetch_and(~AccelerometerThread::kRun);
    mAccelerometer.Join();
}

void InputManager::Impl::EnableAccelerometer(bool enable, float interval)
{
    mAccelerometerEnabled = enable;
    if (!enable) {
        mAccelerometer.flags.fetch_and(~AccelerometerThread::kRun);
        return;
    }
    mAccelerometer.interval.store(interval);
    // The run bit is set here rather than by the thread, so that a disable that comes before
    // the new thread runs is not undone by it.
    mAccelerometer.flags.fetch_or(AccelerometerThread::kIntervalChanged |
                                  AccelerometerThread::kRun);
    if (mAccelerometer.GetStatus() == Thread::STATUS_STOPPED)
        mAccelerometer.Start(Thread::PRIORITY_NORM);
}

void InputManager::Impl::BeginFrame()
{
    // Sampled before the frame's reset, which clears the press count that tells a press.
    SimpleButton* button = mGamepad.Buttons()[0];
    mButtonPressed = button && button->WasPressed();
}

void InputManager::Impl::UpdateFrame()
{

    plat::Event event;
    while (mPolling && plat::GetEvent(&event, 0)) {
        if (event.domain == plat::kDomainScreen) {
            int type = 0;
            if (plat::GetScreenEventProperty(event, plat::kEventPropertyType, &type, 1) != 0)
                continue;
            if (type == plat::kScreenEventKeyboard) {
                int flags = 0;
                plat::GetScreenEventProperty(event, plat::kEventPropertyKeyFlags, &flags, 1);
                int symbol = 0;
                plat::GetScreenEventProperty(event, plat::kEventPropertyKeySym, &symbol, 1);
                // The desktop's stand-ins for the tablet's back and menu keys are keys of the
                // keyboard device, pressed and released; they are not text.
                if (int const key = HardwareKeyCode(symbol); key >= 0) {
                    mKeyboard.RaiseButtonEvent(key, (flags & plat::kKeyDown) != 0);
                    continue;
                }
                // Other key releases are ignored. The symbol is not echoed anywhere: typed
                // text can be a password.
                if (!(flags & plat::kKeyDown))
                    continue;
                if (hooks.tabletKeyBoard)
                    hooks.tabletKeyBoard(symbol);
            } else if (type >= plat::kScreenEventMtouchTouch &&
                       type <= plat::kScreenEventMtouchRelease) {
                int id = 0;
                int position[2] = {0, 0};
                plat::GetScreenEventProperty(event, plat::kEventPropertyTouchId, &id, 1);
                plat::GetScreenEventProperty(event, plat::kEventPropertyPosition, position, 2);
                auto const eventType = static_cast<InputEventType>(
                    IET_TOUCHPAD_BEGAN + (type - plat::kScreenEventMtouchTouch));
                mGamepad.RaiseTouchEvent(0, eventType, static_cast<uint32_t>(id),
                                         static_cast<float>(position[0]),
                                         static_cast<float>(position[1]), true);
            }
        } else if (event.domain == plat::kDomainNavigator &&
                   event.code == plat::kNavigatorWindowState) {
            int state = -1;
            if (event.windowState == plat::kWindowFullscreen)
                state = 0;
            else if (event.windowState == plat::kWindowThumbnail ||
                     event.windowState == plat::kWindowInvisible)
                state = 1;
            if (state >= 0 && hooks.handleTabletEvent)
                hooks.handleTabletEvent(state);
        }
    }

    // A press of the gamepad's button lasts one frame. Released as an update of the device, so
    // that the release itself is reset with the next frame.
    if (mButtonPressed)
        mGamepad.UpdateButton(0, false);
    mButtonPressed = false;
}

} // namespace vnf
