#pragma once
// The thirteen HUD elements level scripts, menus and overlays switch on, off or blinking by
// number (0 movement stick, 1 camera stick, 2 pause, 3 crouch, 4 weapon selector, 5 iron sight,
// 6 fire, 7 grenade selector, 8 armor, 9 target health, 10 sprint, 11 radar, 12 perk). A state
// is kept even while the layout lacks the element's control, and is applied again to the
// controls of the next layout. Ids come from data: one outside 0 to 12 is ignored.
#include <array>

class HUDControl;
class HUDEngine;

class HudElementTable {
public:
    static constexpr int kCount = 13;
    enum State { kActive = 0, kDeactivated = 1, kBlinking = 2 };

    // Binds the rows to the live layout's controls; layout is the layout index modulo the
    // layout count (layout 1 moves the stick inside its container).
    void Bind(HUDEngine const& engine, int layout);
    void Clear();
    // Applies every row's state to its control.
    void Reapply();

    void Activate(int id);
    void Deactivate(int id);
    // An optional blink starts only while the hints option is on; the state is recorded anyway.
    void StartBlink(int id, bool optional);
    void StopBlink(int id);
    // 0 activate, 1 deactivate, 2 blink; any other state changes nothing.
    void SetState(int id, int state);
    int GetState(int id) const;
    HUDControl* GetControl(int id) const;

private:
    static bool Valid(int id) { return id >= 0 && id < kCount; }

    std::array<HUDControl*, kCount> m_controls{};
    std::array<int, kCount> m_states{};
};
