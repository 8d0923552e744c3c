/*
 * Runs the per-frame cycle of the input devices and passes the other requests to a platform part
 * built in a buffer inside the manager. Devices changed during a frame collect in mUpdated;
 * UpdateFrame resets them, then polls for new input.
 */
#include "vnf/input/InputManager.h"

#include "InputManagerImpl.h"

#include <new>

namespace vnf {

// The interval is in seconds and the result is a period in milliseconds, rounded up to the next
// step: 0.12 gives 200, zero or less gives 25, above 0.9 gives 1000.
unsigned GetAccelerometerFrequency(float interval)
{
    static constexpr struct {
        float upTo;
        unsigned ms;
    } kPeriods[] = {{0.025f, 25}, {0.05f, 50}, {0.1f, 100}, {0.2f, 200}, {0.3f, 300},
                    {0.4f, 400},  {0.5f, 500}, {0.6f, 600}, {0.7f, 700}, {0.8f, 800},
                    {0.9f, 900}};
    for (auto const& p : kPeriods)
        if (interval <= p.upTo)
            return p.ms;
    return 1000;
}

InputManager::InputManager()
{
    static_assert(sizeof(Impl) <= kImplSize, "the platform part must fit its buffer");
    static_assert(alignof(Impl) <= alignof(std::max_align_t));
    mImpl = new (mImplBuffer) Impl(this);
}

InputManager::~InputManager()
{
    // The object lives in mImplBuffer, so it is destroyed in place; delete would try to free
    // memory that belongs to the manager.
    mImpl->~Impl();
}

void InputManager::UpdateFrame()
{
    mImpl->BeginFrame();
    for (InputDevice* device : mUpdated)
        device->ResetFrame();
    // Must come before the platform update, which may release the gamepad's button and so register
    // the gamepad again for the next reset.
    mUpdated.clear();
    mImpl->UpdateFrame();
}

void InputManager::AddUpdatedDevice(InputDevice* device)
{
    if (device)
        mUpdated.insert(device);
}

void InputManager::SetTabletHooks(TabletHooks const& hooks)
{
    mImpl->hooks = hooks;
}

TabletHooks InputManager::GetTabletHooks() const
{
    return mImpl->hooks;
}

Keyboard* InputManager::GetKeyboard(unsigned)
{
    return &mImpl->GetKeyboard();
}

Mouse* InputManager::GetMouse(unsigned)
{
    return &mImpl->GetMouse();
}

Gamepad* InputManager::GetGamepad(unsigned)
{
    return &mImpl->GetGamepad();
}

int InputManager::GetKeyboardIndex(InputDevice const*) const
{
    // One device of each kind: it has index 0, and so has every other device.
    return 0;
}

int InputManager::GetMouseIndex(InputDevice const*) const
{
    return 0;
}

int InputManager::GetGamepadIndex(InputDevice const*) const
{
    return 0;
}

void InputManager::EnableAccelerometer(bool enable, float interval)
{
    mImpl->EnableAccelerometer(enable, interval);
}

bool InputManager::IsAccelerometerEnabled() const
{
    return mImpl->IsAccelerometerEnabled();
}

void InputManager::EnableGyro(bool enable, float interval)
{
    mImpl->EnableGyro(enable, interval);
}

void InputManager::EnableSensor(bool enable)
{
    mImpl->EnableSensor(enable);
}

} // namespace vnf
