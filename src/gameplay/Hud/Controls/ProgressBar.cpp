/*
 * Turns a value within a range into a percentage from 0 to 100 and passes it to the _SetValue
 * hook, where a derived bar draws it. Timed use needs Start first, as it stamps the clock that
 * later updates measure from.
 */
#include "Hud/Controls/ProgressBar.h"

#include "lumora/os/Timer.h"

#include <algorithm>

ProgressBar::ProgressBar(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return lumora::os::Timer::getRealTime(); };
    // During base construction this reaches the base _SetValue, so a derived bar draws nothing
    // yet.
    SetValue(0);
}

void ProgressBar::Start(std::uint32_t range, std::uint32_t startValue, bool reversed)
{
    m_range = range;
    m_startValue = startValue;
    Start(reversed);
}

void ProgressBar::Start(bool reversed)
{
    m_running = true;
    m_reversed = reversed;
    m_startTime = m_clock();
    Update(0, true);
}

void ProgressBar::Update(int dt, bool useClock)
{
    if (!m_running)
        return;
    if (useClock)
        SetValue(m_clock() - m_startTime + m_startValue);
    else
        IncrementValue(dt);
}

void ProgressBar::Stop()
{
    m_running = false;
    m_startValue = 0;
    m_value = 0;
    m_startTime = 0;
    // Cleared before drawing, so a stopped reversed bar shows empty rather than full.
    m_reversed = false;
    _SetValue(0.0f);
}

void ProgressBar::SetValue(std::uint32_t value)
{
    m_value = value;
    _SetValue(GetPercent());
}

void ProgressBar::IncrementValue(int d)
{
    SetValue(m_value + static_cast<std::uint32_t>(d));
}

float ProgressBar::GetPercent() const
{
    if (m_range == 0)
        return 0.0f;
    // With a range of 1000, a value of 250 gives 25, and 1500 gives 150, which is clamped to 100.
    float const p = static_cast<float>(m_value) * 100.0f / static_cast<float>(m_range);
    return std::clamp(p, 0.0f, 100.0f);
}

void ProgressBar::SetText(char const* text)
{
    m_text.assign(text ? text : "");
    if (m_text.size() > kTextSize - 1)
        m_text.resize(kTextSize - 1);
}
