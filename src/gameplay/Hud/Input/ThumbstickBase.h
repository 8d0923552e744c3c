#pragma once
// A stick base: its axis value is how far its tip is from its centre, past a dead zone and up
// to a maximum radius, per axis through a sensitivity and a response (64 linear per frame, 65
// squared per frame, other raw).
#include "Hud/Input/Thumbstick.h"

class ThumbstickBase : public Thumbstick {
public:
    enum Response { kLinearPerFrame = 64, kSquaredPerFrame = 65 };

    using Thumbstick::Thumbstick;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    void Init() override;
    Vec Get_Thumbstick_AxisValues() const;


private:
    HUDControl* m_tip = nullptr;
    std::string m_tipName;
    float m_sensitivityX = 1.0f;
    int m_responseX = 0;
    float m_sensitivityY = 1.0f;
    int m_responseY = 0;
    float m_stored[6] = {};
    int m_deadZone = 0;
    int m_maxRadius = 100;
};
