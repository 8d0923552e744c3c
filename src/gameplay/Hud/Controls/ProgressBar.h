#pragma once
// A timed or stepped progress indicator (bomb planting, match time and scores, the
// single-player timed bar): a range and a value turned into a clamped percentage that a
// derived bar draws. A timed bar reads the wall clock from its start, so frame jitter does not
// add up. The base draws nothing.
#include <cstdint>
#include <functional>
#include <string>

class ProgressBar {
public:
    // Parts of a bar: 1 the bar, 2 its text.
    enum ProgressBarPart { kBar = 1, kText = 2, kBoth = 3 };
    static constexpr std::size_t kTextSize = 66;
    // The real-time clock in ms; the engine timer's by default.
    using Clock = std::function<std::uint32_t()>;

    explicit ProgressBar(Clock clock = nullptr);
    virtual ~ProgressBar() = default;

    void Start(std::uint32_t range, std::uint32_t startValue, bool reversed);
    void Start(bool reversed);
    void Update(int dt, bool useClock);
    void Stop();
    void Pause(bool paused) { m_running = !paused; }
    void SetValue(std::uint32_t value);
    void IncrementValue(int d);
    float GetPercent() const;
    bool IsRunning() const { return m_running; }
    bool IsReversed() const { return m_reversed; }
    std::uint32_t GetValue() const { return m_value; }

    virtual void Show(ProgressBarPart) { m_visible = true; }
    virtual void Hide(ProgressBarPart) { m_visible = false; }
    virtual bool IsVisible(ProgressBarPart) const { return m_visible; }
    // Kept as written, cut to the label's size: a caption is text, never a format.
    virtual void SetText(char const* text);
    virtual char const* GetText() const { return m_text.c_str(); }

protected:
    virtual void _SetValue(float percent) { (void)percent; }

private:
    Clock m_clock;
    std::uint32_t m_range = 1000;
    std::uint32_t m_value = 0;
    bool m_running = false;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_startValue = 0;
    bool m_visible = false;
    bool m_reversed = false;
    std::string m_text;
};
