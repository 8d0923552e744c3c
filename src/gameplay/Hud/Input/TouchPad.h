#pragma once
// Swipe-to-look: the finger's movement per frame is kept in a short history and averaged into
// axis values. A touch that begins on the pad's finger control starts slowly (a quarter of its
// first movement).
#include "Hud/Input/Thumbstick.h"

#include <vector>

class TouchPad : public Thumbstick {
public:
    using Thumbstick::Thumbstick;
    // Histories longer than this are refused from layouts (held as 63 + 1 entries).
    static constexpr int kMaxHistory = 63;

    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    void Init() override;
    void UpdateTouchInfo() override;
    void UpdateSelf(int ms) override;
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    void ProcessScriptInstruction(int id, int param, char const* text) override;
    Vec Get_Thumbstick_AxisValues() const;
    void ScaleCurrentSensitivity(float a, float b);

    void SetHistoryLength(int n);
    Vec GetSensitivity() const { return {m_sensitivityX, m_sensitivityY}; }
    bool IsBeganOnFinger() const { return m_beganOnFinger; }
    bool IsSlowStart() const { return m_slowStart; }

private:
    float m_sensitivityX = 1.0f;
    float m_sensitivityY = 1.0f;
    float m_minX = 0.0f;
    float m_minY = 0.0f;
    float m_stored[3] = {};
    float m_maxX = 0.0f;
    int m_historyLength = 0;
    int m_historyIndex = 0;
    std::vector<float> m_historyX;
    std::vector<float> m_historyY;
    std::string m_fingerName;
    HUDControl* m_finger = nullptr;
    bool m_beganOnFinger = false;
    bool m_slowStart = false;
};
