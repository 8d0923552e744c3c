// The program's start-up as a player sees it in its window: a white bar along the bottom grows
// step by step (drawn by the engine's GUI), then the title screen comes without it.
#include "support/ProgramWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vntest::startup {
namespace {

using namespace std::chrono_literals;

// The bar's row, and the right ends its steps draw it to.
constexpr int kBarRow = 505;
constexpr int kBarEnds[] = {100, 300, 400, 500, 700, 824, 924, 1024};

// The right end of the white run from the window's left edge along the bar's row (0: none).
int BarEnd(WindowPicture const& s)
{
    int end = 0;
    while (end < s.width && CloseColour(s.At(end, kBarRow), {255, 255, 255}, 12))
        ++end;
    return end;
}

bool IsStepEnd(int end)
{
    for (int e : kBarEnds)
        if (end >= e - 4 && end <= e)
            return true;
    return false;
}

TEST(StartupProgram, TheProgressBarGrowsAlongTheBottomThenTheTitleScreenShowsWithoutIt)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    // Every bar seen until the title screen, each length once.
    std::vector<int> seen;
    bool title = false;
    for (auto const deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline && !title;) {
        WindowPicture const s = window.Read();
        if (!s.Valid()) {
            window.Run(50ms);
            continue;
        }
        title = s.HasButton(kTitleButton);
        int const end = title ? 0 : BarEnd(s);
        if (end > 0 && (seen.empty() || seen.back() != end)) {
            seen.push_back(end);
            if (seen.size() == 1)
                window.Show("startup-bar");
        }
        window.Run(50ms);
    }
    ASSERT_TRUE(title) << "the title screen did not show\n" << window.ConsoleTail();
    std::string lengths;
    for (int end : seen)
        lengths += " " + std::to_string(end);
    // Each step's half second shows its bar: most of them are seen, each longer than the last.
    EXPECT_GE(seen.size(), 3u) << "bars seen:" << lengths;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(IsStepEnd(seen[i])) << "a bar " << seen[i] << " long; bars seen:" << lengths;
        if (i > 0)
            EXPECT_GT(seen[i], seen[i - 1]) << "the bar shrank; bars seen:" << lengths;
    }
    WindowPicture const shown = window.Read();
    window.Show("startup-title");
    EXPECT_EQ(BarEnd(shown), 0) << "the bar stayed on the title screen";
    EXPECT_EQ(window.Stop(), 0);
}

} // namespace
} // namespace vntest::startup
