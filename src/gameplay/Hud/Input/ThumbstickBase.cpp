/*
 * Turns the offset of a tip control from its centre into axis values. LoadTypeFields reads the
 * layout numbers, Init then finds the tip by name and fills in unset radii, and the getter
 * computes the deflection afresh on each call, adding it to the children's sum.
 */
#include "Hud/Input/ThumbstickBase.h"

#include <algorithm>
#include <cmath>

void ThumbstickBase::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    Thumbstick::LoadTypeFields(fields);
    m_tipName = fields.text;
    if (fields.ints.size() < 10)
        return;
    // Field numbers count from 1. Sensitivities are stored in hundredths, so 150 becomes 1.5.
    auto field = [&](int n) { return fields.ints[static_cast<std::size_t>(n - 1)]; };
    m_maxRadius = field(1);
    m_deadZone = field(2);
    m_sensitivityX = static_cast<float>(field(3)) / 100.0f;
    m_responseX = field(6);
    m_sensitivityY = static_cast<float>(field(7)) / 100.0f;
    m_responseY = field(10);
    int const stored[6] = {5, 9, 3, 7, 4, 8};
    for (int i = 0; i < 6; ++i)
        m_stored[i] = static_cast<float>(field(stored[i])) / 100.0f;
}

void ThumbstickBase::Init()
{
    HUDControl::Init();
    m_tip = m_tipName.empty() ? nullptr : FindControlByName(m_tipName.c_str());
    // -1 in the layout means unset: no dead zone, and a radius of half the zone's width.
    if (m_deadZone == -1)
        m_deadZone = 0;
    if (m_maxRadius == -1)
        m_maxRadius = static_cast<int>(m_zoneSize.X * 0.5f);
}

HUDControl::Vec ThumbstickBase::Get_Thumbstick_AxisValues() const
{
    if (!m_active)
        return {0, 0};
    Vec sum = ChildrenAxisValues();
    // A tip that follows the touch counts only while it is touched; other tips count whenever
    // active.
    if (m_tip && m_tip->IsActive() && (!m_tip->IsFollowTouch() || m_tip->HasTouch())) {
        Vec const v = m_tip->GetRelativePosition();
        float const l = std::sqrt(v.X * v.X + v.Y * v.Y);
        Vec const u = l > 0.0f ? v / l : Vec(0, 0);
        float const dead = static_cast<float>(m_deadZone), radius = static_cast<float>(m_maxRadius);
        float const d = std::min(std::max(l - dead, 0.0f), radius);
        // With a radius of 50 and a dead zone of 10, a tip 30 away has d = 20 and range = 40, a
        // deflection of 0.5.
        float const range = radius - dead;
        // A layout whose dead zone reaches the full radius gives no deflection at all.
        Vec const raw = range > 0.0f ? u * (d / range) : Vec(0, 0);
        auto respond = [this](float value, int response) {
            if (response == kLinearPerFrame)
                return value * m_frameScale;
            // Multiplying by the absolute value squares the size but keeps the direction: -0.5
            // becomes -0.25.
            if (response == kSquaredPerFrame)
                return value * std::fabs(value) * m_frameScale;
            return value;
        };
        sum.X += m_sensitivityX * respond(raw.X, m_responseX);
        sum.Y += m_sensitivityY * respond(raw.Y, m_responseY);
    }
    return sum;
}
