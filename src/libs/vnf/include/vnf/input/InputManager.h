#pragma once
// The input manager owns the application's input devices (one keyboard, one mouse, one tablet
// gamepad) and, once a frame, resets the devices changed last frame and turns the platform's
// pending events into framework events: touches become touch-pad events of the gamepad, key
// presses go to the game's keyboard hook (the back and menu keys to the keyboard device) and
// window states to its pause/resume hook.
#include <cstddef>
#include <set>

namespace vnf {

class InputDevice;
class Keyboard;
class Mouse;
class Gamepad;

namespace input {

// The platform-neutral base of the manager's platform part: everything does nothing.
class ImplBase {
public:
    virtual ~ImplBase() = default;
    virtual void EnableAccelerometer(bool enable, float interval) {}
    virtual void EnableGyro(bool enable, float interval) {}
    virtual void EnableSensor(bool enable) {}
    virtual void UpdateFrame() {}
};

} // namespace input

// The game's entry points for what the platform poll hands straight to it. A hook left null
// drops its calls.
struct TabletHooks {
    // 0 when the window became full screen (resume), 1 when it became a thumbnail or
    // invisible (pause).
    int (*handleTabletEvent)(int state) = nullptr;
    // The key symbol of every key press.
    int (*tabletKeyBoard)(int symbol) = nullptr;
};

enum GamepadType { kGamepadTypeNone = 0 };

// Update period in milliseconds (25 to 1000) for a requested interval in seconds.
unsigned GetAccelerometerFrequency(float interval);

class InputManager {
public:
    class Impl;

    // Key codes of the tablet's menu and back keys on the keyboard device. The desktop's Pause
    // and Escape keys raise them (pressed and released); every other key press goes to the
    // game's keyboard hook only.
    static constexpr int kKeyMenu = 53;
    static constexpr int kKeyBack = 54;

    InputManager();
    virtual ~InputManager();
    InputManager(InputManager const&) = delete;
    InputManager& operator=(InputManager const&) = delete;

    // Resets the devices updated since the last frame, then polls the platform's events.
    void UpdateFrame();
    void AddUpdatedDevice(InputDevice* device);

    void SetTabletHooks(TabletHooks const& hooks);
    TabletHooks GetTabletHooks() const;

    unsigned GetKeyboardCount() const { return 1; }
    unsigned GetMouseCount() const { return 1; }
    unsigned GetGamepadCount() const { return 1; }
    // The single device of each kind, whatever the index.
    Keyboard* GetKeyboard(unsigned index = 0);
    Mouse* GetMouse(unsigned index = 0);
    Gamepad* GetGamepad(unsigned index = 0);
    // The device's index among devices of its kind; 0 when it is none of them.
    int GetKeyboardIndex(InputDevice const* device) const;
    int GetMouseIndex(InputDevice const* device) const;
    int GetGamepadIndex(InputDevice const* device) const;

    void EnableAccelerometer(bool enable, float interval);
    bool IsAccelerometerEnabled() const;
    void EnableGyro(bool enable, float interval);
    void EnableSensor(bool enable);
    void EmulateGamepadWin32(GamepadType type) {}

private:
    static constexpr std::size_t kImplSize = 65536;

    std::set<InputDevice*> mUpdated;
    alignas(alignof(std::max_align_t)) unsigned char mImplBuffer[kImplSize];
    Impl* mImpl;
};

} // namespace vnf
