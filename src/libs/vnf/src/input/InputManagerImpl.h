#pragma once
// The input manager's platform part: the devices of this platform and the poll of the
// platform's event queue.
#include "vnf/input/InputManager.h"
#include "vnf/input/Keyboard.h"
#include "vnf/input/Mouse.h"
#include "vnf/input/TabletController.h"

namespace vnf {

class InputManager::Impl : public input::ImplBase {
public:
    static constexpr int kGamepadCursors = 4;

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
};

} // namespace vnf
