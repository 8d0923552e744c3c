/*
 * Drives a bar with a hand-set clock and checks the percentages it passes to its drawing hook, the
 * raw value behind them and the stored caption.
 */
#include "Hud/Controls/ProgressBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what it would draw; the clock is the test's.
class RecordingBar : public ProgressBar {
public:
    // The lambda keeps a reference to the caller's variable, so that variable has to outlive the
    // bar.
    explicit RecordingBar(std::uint32_t& now) : ProgressBar([&now] { return now; }) {}
    std::vector<float> drawn;

protected:
    void _SetValue(float percent) override { drawn.push_back(IsReversed() ? 100.0f - percent : percent); }
};

} // namespace

TEST(ProgressBar, TimedBarFollowsTheClockFromItsStartValue)
{
    std::uint32_t now = 70000;
    RecordingBar bar(now);
    bar.Start(5000, 1000, false);
    EXPECT_FLOAT_EQ(bar.drawn.back(), 20.0f);
    now += 2000;
    // With true the clock decides and the 16 is not counted: 1000 + 2000 of 5000 is 60%.
    bar.Update(16, true);
    EXPECT_FLOAT_EQ(bar.drawn.back(), 60.0f);
    now += 2000;
    bar.Update(16, true);
    EXPECT_FLOAT_EQ(bar.drawn.back(), 100.0f);
    now += 9000;
    bar.Update(16, true);
    EXPECT_FLOAT_EQ(bar.GetPercent(), 100.0f);
    // Paused, the value holds; the elapsed time shows once it runs again.
    bar.Pause(true);
    bar.Update(16, true);
    // The percentage stops at 100 but the value does not: 1000 + 13000 = 14000.
    EXPECT_EQ(bar.GetValue(), 14000u);
}

TEST(ProgressBar, ReversedStepsAndStop)
{
    std::uint32_t now = 0;
    RecordingBar bar(now);
    bar.Start(100, 30, true);
    EXPECT_FLOAT_EQ(bar.drawn.back(), 70.0f);
    bar.Stop();
    // Stop draws an empty bar even on a reversed one.
    EXPECT_FLOAT_EQ(bar.drawn.back(), 0.0f);
    EXPECT_FALSE(bar.IsRunning());
    bar.Start(1000, 0, false);
    // With false the first argument is the step: the clock stays at 0, yet 250 of 1000 gives 25%.
    bar.Update(250, false);
    EXPECT_FLOAT_EQ(bar.GetPercent(), 25.0f);
    bar.Start(0, 10, false);
    EXPECT_FLOAT_EQ(bar.GetPercent(), 0.0f);
}

TEST(ProgressBar, ACaptionIsTextCutToTheLabel)
{
    std::uint32_t now = 0;
    RecordingBar bar(now);
    bar.SetText("%s%n");
    EXPECT_STREQ(bar.GetText(), "%s%n");
    bar.SetText(std::string(200, 'a').c_str());
    EXPECT_EQ(std::string(bar.GetText()).size(), ProgressBar::kTextSize - 1);
    bar.SetText(nullptr);
    EXPECT_STREQ(bar.GetText(), "");
}
