#include "InputManagerImpl.h"

#include "platform/Events.h"

namespace vnf {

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

InputManager::Impl::~Impl() = default;

void InputManager::Impl::EnableAccelerometer(bool enable, float interval)
{
    mAccelerometerEnabled = enable;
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
                // Key releases are ignored. The symbol is not echoed anywhere: typed text can
                // be a password.
                if (!(flags & plat::kKeyDown))
                    continue;
                int symbol = 0;
                plat::GetScreenEventProperty(event, plat::kEventPropertyKeySym, &symbol, 1);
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
