#pragma once
// The input manager's platform part: the devices of this platform and the poll of the
// platform's event queue.
#include "vnf/input/InputManager.h"
#include "vnf/input/Keyboard.h"
#include "vnf/input/Mouse.h"
#include "vnf/input/TabletController.h"
#include "vnf/thread/Thread.h"

#include <atomic>
#include <cstdint>

namespace vnf {

class InputManager::Impl : public input::ImplBase {
public:
    static constexpr int kGamepadCursors = 4;

    // Reads the accelerometer device and raises the gamepad's accelerometer events until its
    // run bit is cleared.
    class AccelerometerThread : public Thread {
    public:
        static constexpr uint32_t kRun = 1;
        static constexpr uint32_t kIntervalChanged = 2;

        explicit AccelerometerThread(Gamepad* gamepad) : Thread(0u), mGamepad(gamepad) {}
        void Run() override;

        std::atomic<uint32_t> flags{0};
        std::atomic<float> interval{0.1f}; // seconds

    private:
        void SleepWhileRunning(unsigned ms);

        Gamepad* mGamepad;
    };

    explicit Impl(InputManager* manager);
    ~Impl() override;

    void EnableAccelerometer(bool enable, float interval) override;
    // Before the devices are reset: notes whether the gamepad's button went down last frame.
    void BeginFrame();
    void UpdateFrame() override;

    bool IsAccelerometerEnabled() const { return mAccelerometerEnabled; }

    Keyboard& GetKeyboard() { return mKeyboard; }
    Mouse& GetMouse() { return mMouse; }
    TabletController& GetGamepad() { return mGamepad; }

    TabletHooks hooks;

private:
    [[maybe_unused]] InputManager* mManager;
    bool mAccelerometerEnabled = false;
    Keyboard mKeyboard;
    Mouse mMouse;
    TabletController mGamepad;
    Cursor mGamepadCursors[kGamepadCursors];
    TouchPad mTouchPad;
    SimpleButton mGamepadButton;
    bool mPolling = true;
    bool mButtonPressed = false;
    AccelerometerThread mAccelerometer{&mGamepad};
};

} // namespace vnf
