/*
 * Turns finger movement into axis values through a ring of recent frames. UpdateTouchInfo notes
 * how a touch began, UpdateSelf writes the frame's movement into the ring, using that note, and
 * the getter averages the ring backwards from the newest entry. The optional finger control is
 * moved along with the touch and can be driven by script instructions.
 */
#include "Hud/Input/TouchPad.h"

#include "Hud/Controls/HUDControlIds.h"
#include <algorithm>

void TouchPad::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    Thumbstick::LoadTypeFields(fields);
    m_fingerName = fields.text;
    if (fields.ints.size() < 7)
        return;
    auto field = [&](int n) { return static_cast<float>(fields.ints[static_cast<std::size_t>(n - 1)]) / 100.0f; };
    // The history length is a plain count of frames, unlike the other fields, which are in
    // hundredths.
    SetHistoryLength(fields.ints[0]);
    m_stored[0] = field(2);
    m_maxX = field(3);
    m_minX = field(4);
    m_stored[1] = field(5);
    m_stored[2] = field(6);
    m_minY = field(7);
}

void TouchPad::SetHistoryLength(int n)
{
    // The length comes from the layout: kept within what a ring of frames can mean.
    m_historyLength = std::clamp(n, 0, kMaxHistory);
    // One entry more than the length, since UpdateSelf keeps the slot after the newest one zero as
    // an end mark. A length of 0 still gives one usable entry.
    m_historyX.assign(static_cast<std::size_t>(m_historyLength + 1), 0.0f);
    m_historyY.assign(static_cast<std::size_t>(m_historyLength + 1), 0.0f);
    m_historyIndex = 0;
}

void TouchPad::Init()
{
    HUDControl::Init();
    // The rings are still empty when the layout had fewer than seven fields, because loading
    // returned before sizing them.
    if (m_historyX.empty())
        SetHistoryLength(m_historyLength);
    std::fill(m_historyX.begin(), m_historyX.end(), 0.0f);
    std::fill(m_historyY.begin(), m_historyY.end(), 0.0f);
    m_finger = m_fingerName.empty() ? nullptr : FindControlByName(m_fingerName.c_str());
}

void TouchPad::ScaleCurrentSensitivity(float a, float b)
{
    // Linear between the two bounds: with m_minX = 1 and m_maxX = 3, a = 0.5 gives 2.
    m_sensitivityX = m_minX + a * (m_maxX - m_minX);
    m_sensitivityY = m_minY + b * (m_maxX - m_minX);
}

void TouchPad::UpdateTouchInfo()
{
    m_beganOnFinger = m_slowStart = false;
    // Read before the base class refreshes the touch state, so that a touch new in this call can
    // be told from a held one.
    bool const had = m_hasTouch;
    HUDControl::UpdateTouchInfo();
    if (m_lastTouchInfo && !had)
        m_slowStart = m_lastTouchInfo->firstTouch;
    if (m_finger && m_hasTouch) {
        // The test must come before the finger is moved under the touch; afterwards it would no
        // longer tell where the touch began. Both flags are cleared at the start of the next call,
        // so the slow start covers just the first movement.
        if (m_touchJustBegan && m_finger->TestInZone(m_touchPosition))
            m_beganOnFinger = m_slowStart = true;
        m_finger->SetAbsolutePosition(m_touchPosition);
    }
}

void TouchPad::UpdateSelf(int ms)
{
    HUDControl::UpdateSelf(ms);
    if (m_historyX.empty())
        SetHistoryLength(m_historyLength);
    int const size = m_historyLength + 1;
    m_historyIndex = (m_historyIndex + 1) % size;
    auto const i = static_cast<std::size_t>(m_historyIndex);
    float const scale = m_frameScale > 0.0f ? m_frameScale : 1.0f;
    // Movement is stored per unit of frame scale and multiplied by the current scale when read, so
    // frames of different length can be averaged together.
    m_historyX[i] = m_touchDelta.X / scale;
    m_historyY[i] = m_touchDelta.Y / scale;
    if (m_slowStart) {
        m_historyX[i] *= 0.25f;
        m_historyY[i] *= 0.25f;
    }
    // The oldest slot is cleared so that the backward walk in Get_Thumbstick_AxisValues stops
    // there instead of going round to the newest entry.
    auto const next = static_cast<std::size_t>((m_historyIndex + 1) % size);
    // A one-entry ring would end its own newest entry.
    if (next != i)
        m_historyX[next] = m_historyY[next] = 0.0f;
}

HUDControl::Vec TouchPad::Get_Thumbstick_AxisValues() const
{
    if (!m_active || m_historyX.empty())
        return {0, 0};
    int const size = m_historyLength + 1;
    Vec sum(0, 0);
    int index = m_historyIndex;
    for (int k = 0; k < size; ++k) {
        auto const i = static_cast<std::size_t>(index);
        // A frame without movement also ends the walk, so a finger at rest reads as 0 at once and
        // movement from before a pause is not counted.
        if (m_historyX[i] == 0.0f && m_historyY[i] == 0.0f)
            break;
        sum.X += m_historyX[i] * 0.01f * m_sensitivityX;
        sum.Y += m_historyY[i] * 0.01f * m_sensitivityY;
        index = (index + size - 1) % size;
    }
    // The divisor is the full ring size, even if fewer entries were summed. With a length of 3,
    // three movements of 8, sensitivity 1 and frame scale 1 give 0.24 / 4 = 0.06.
    return sum * (m_frameScale / static_cast<float>(size));
}

int TouchPad::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (id == HudControlCond::BEGAN_ON_FINGER)
        return m_beganOnFinger ? 1 : 0;
    return Thumbstick::SA_CheckCondition(state, id);
}

void TouchPad::ProcessScriptInstruction(int id, int param, char const* text)
{
    // The finger instructions end here even when the pad has no finger control; other ids go on to
    // the base class.
    switch (id) {
    case HudControlOp::ACTIVATE_FINGER:
        if (m_finger)
            m_finger->Activate();
        return;
    case HudControlOp::DEACTIVATE_FINGER:
        if (m_finger)
            m_finger->DeActivate();
        return;
    case HudControlOp::HIDE_FINGER:
        if (m_finger)
            m_finger->SetVisible(false);
        return;
    case HudControlOp::SHOW_FINGER:
        if (m_finger)
            m_finger->SetVisible(true);
        return;
    default: Thumbstick::ProcessScriptInstruction(id, param, text);
    }
}
