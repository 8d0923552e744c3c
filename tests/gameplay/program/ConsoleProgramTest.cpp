// The console in the mission's first room as a player reaches it in the program's window: turned
// to it and walking up to it, the HUD's use button shows; a tap on it starts the cutscene (the
// bar with its Skip along the foot of the window, the HUD's controls gone) and its quick-time
// prompt is drawn where the event puts it, while the view pulls back from the console (the
// cutscene's camera); a tap on the prompt answers it: the cutscene ends,
// the HUD comes back and the radio speaks. The objective's panel, up from the start, goes with a
// tap on it; put away first, the console's hint still comes up in its zone, the objective's line
// staying away.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vntest::console {
namespace {

namespace sample = vntools::sample;
using programuse::CutsceneBarShown;
using programuse::FireButtonShown;
using programuse::HintShown;
using programuse::Hud;
using programuse::PixelsNear;
using programuse::RadioShown;
using programuse::UseButtonShown;
using namespace std::chrono_literals;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

int const kStart[4] = {330, 440, 630, 520};


// Pixels near a colour inside a box of the window.

// A HUD square of that colour and half size drawn around its centre (HUD units).



// The cutscene's bar: dark along the foot of the window, its Skip at the right.

// Where the quick-time event puts its prompt: its point in percent of the 960 x 640 reference.
std::array<int, 2> PromptPoint()
{
    return {Hud(sample::kArmsQtePoint[0] * 960 / 100), Hud(sample::kArmsQtePoint[1] * 640 / 100)};
}

// The prompt's amber about its point (it blinks: the amber fades towards the wall and back).
struct Prompt {
    int pixels = 0, x = 0, y = 0;
};

Prompt FindPrompt(WindowPicture const& s)
{
    Prompt p;
    auto const [cx, cy] = PromptPoint();
    long sx = 0, sy = 0;
    for (int y = std::max(cy - 90, 0); s.Valid() && y < std::min(cy + 90, kHeight); ++y)
        for (int x = std::max(cx - 90, 0); x < std::min(cx + 90, kWidth); ++x) {
            auto const c = s.At(x, y);
            if (c[0] > 150 && c[1] > 90 && c[2] < 70 && c[0] - c[1] < 110) {
                ++p.pixels;
                sx += x;
                sy += y;
            }
        }
    if (p.pixels > 0) {
        p.x = static_cast<int>(sx / p.pixels);
        p.y = static_cast<int>(sy / p.pixels);
    }
    return p;
}

bool PromptShown(WindowPicture const& s)
{
    return FindPrompt(s).pixels > 3000;
}

// The objective's strip low at the left.
bool ObjectiveShown(WindowPicture const& s)
{
    auto const& p = sample::kHudObjectivePanel;
    return PixelsNear(s, sample::kHudObjectiveColour, 12, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3])) >
           (Hud(p[2]) - Hud(p[0])) * (Hud(p[3]) - Hud(p[1])) / 2;
}

// The objective's white line where the strip stands, with or without the strip.
bool ObjectiveLineShown(WindowPicture const& s)
{
    auto const& p = sample::kHudObjectivePanel;
    return PixelsNear(s, {255, 255, 255}, 60, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3])) > 100;
}

// The hint's line as drawn on its panel, read in the console hint's letters (another hint reads
// with '?' in it).
std::string HintText(WindowPicture const& s)
{
    auto const& p = sample::kHudHintPanel;
    return programhudtext::ReadText(s, Hud(p[0]) + 2, Hud(p[1]) + 2, Hud(p[2]) - 2, Hud(p[3]) - 2,
                                    U"Usethconl");
}

// The console's colour in the view: its pixels and their mean column.
struct Seen {
    int pixels = 0, x = 0;
};

Seen ConsoleSeen(WindowPicture const& s)
{
    Seen seen;
    long sum = 0;
    for (int y = 0; s.Valid() && y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kConsoleColour, 16)) {
                ++seen.pixels;
                sum += x;
            }
    if (seen.pixels > 0)
        seen.x = static_cast<int>(sum / seen.pixels);
    return seen;
}

// How wide the console stands in the view (0 when it is not seen).
int ConsoleWidth(WindowPicture const& s)
{
    int x0 = kWidth, x1 = -1;
    for (int y = 0; s.Valid() && y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kConsoleColour, 16)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    return x1 >= x0 ? x1 - x0 : 0;
}

// The width of the console's top face's far edge in the view: the cutscene's view looks down on
// the console from above its top, so the topmost row of its colour is that edge, wherever the
// bar and the hands cut the rest of it off. 0 when the console is not seen.
int ConsoleTopWidth(WindowPicture const& s)
{
    int top = -1;
    for (int y = 0; s.Valid() && y < kHeight && top < 0; y += 2)
        for (int x = 0; x < kWidth && top < 0; x += 2)
            if (CloseColour(s.At(x, y), sample::kConsoleColour, 16))
                top = std::max(y - 2, 0);
    for (int y = top; top >= 0 && y < std::min(top + 6, kHeight); ++y) {
        int x0 = kWidth, x1 = -1, n = 0;
        for (int x = 0; x < kWidth; ++x)
            if (CloseColour(s.At(x, y), sample::kConsoleColour, 16)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                ++n;
            }
        if (n >= 4)
            return x1 - x0 + 1;
    }
    return 0;
}

// The cutscene's view as the console's clip writes it: the eye rides the console's camera node,
// ahead of it by the rig's eye, so the far edge of the console's top stands this far ahead of it
// at a time of the clip (scene units).
double EyeToTheConsolesFarEdge(int ms)
{
    return sample::kConsoleDepth / 2.0 - sample::ConsoleCameraOffset(ms)[2] - sample::kArmsEyeAhead;
}

// The view's focal length in pixels: the arms' camera's field of view over the window's height.
double Focal()
{
    return (kHeight / 2.0) / std::tan(sample::kArmsFieldOfView / 2.0);
}

// How far the view stands pulled back from the clip's start when the console's far edge is
// `width` pixels wide in it.
double PullSeen(int width)
{
    return Focal() * sample::kConsoleWidth / width - EyeToTheConsolesFarEdge(0);
}

// A picture of the cutscene read: when (since the use button's tap) and the console's far edge's
// width in it.
struct ViewRead {
    std::chrono::milliseconds at;
    int width = 0;
};

// How far the pictures read may stand from the written path: a pixel or two of the edge's width.
constexpr double kPullTolerance = 12.0;
// How much nearer than the farthest a picture shows the view coming again: a few pixels of the
// edge's width there, early enough after the farthest to leave the prompt's tap its time.
constexpr double kComingAgain = 8.0;
// How much later than the clock a picture may show the clip: the frame it shows was drawn before
// it was read, and a loaded machine draws few.
constexpr std::chrono::milliseconds kPictureLag = 300ms;

// Whether the pictures read follow the cutscene's written path, "" when they do: none nearer the
// console than its start nor farther than it goes; pulled back from nearer ones to the farthest
// and seen to come back after it; and that farthest as far as the path stands at least between
// the pictures either side of it (the path's farthest lies between them, it rising to it and
// falling after), which pictures read far apart ask less of.
std::string JudgePullBack(std::vector<ViewRead> const& reads)
{
    std::vector<ViewRead> seen;
    for (ViewRead const& r : reads)
        if (r.width > 0)
            seen.push_back(r);
    std::ostringstream why;
    if (seen.size() < 3) {
        why << seen.size() << " pictures of the console in the cutscene";
        return why.str();
    }
    std::size_t far = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        double const pull = PullSeen(seen[i].width);
        if (pull < -kPullTolerance || pull > sample::kConsoleCameraPull + kPullTolerance) {
            why << "at " << seen[i].at.count() << " ms the console is " << seen[i].width << " px wide: the view stands " << pull
                << " back from the cutscene's start, which goes 0 to " << sample::kConsoleCameraPull;
            return why.str();
        }
        if (pull > PullSeen(seen[far].width))
            far = i;
    }
    double const farthest = PullSeen(seen[far].width);
    auto const nearerThanFarthest = [&](std::size_t i) { return PullSeen(seen[i].width) < farthest - kComingAgain; };
    bool before = false, after = false;
    for (std::size_t i = 0; i < seen.size(); ++i)
        (i < far ? before : after) |= nearerThanFarthest(i);
    if (!before || !after || far == 0 || far + 1 == seen.size()) {
        why << "the view was not seen to pull back and come again: " << (before ? "" : "nothing nearer before ")
            << (after ? "" : "nothing nearer after ") << "its farthest, " << farthest << " back at " << seen[far].at.count() << " ms";
        return why.str();
    }
    auto const gap = std::max(seen[far].at - seen[far - 1].at, seen[far + 1].at - seen[far].at) + kPictureLag;
    double const half = sample::kConsoleCameraPullMs / 2.0;
    double const off = std::min(static_cast<double>(gap.count()), half);
    double const asked = sample::kConsoleCameraPull * std::cos(off / half * std::acos(0.0)) - kPullTolerance;
    if (farthest < asked) {
        why << "the view pulled back " << farthest << " at the farthest (" << seen[far].width << " px at " << seen[far].at.count()
            << " ms), the cutscene " << asked << " at least within " << gap.count() << " ms of it";
        return why.str();
    }
    return {};
}

// Pictures of a cutscene whose view goes back `scale` times as far as the console's, read every
// `every` from `from` until `until` of its clip.
std::vector<ViewRead> ReadsOfAPath(double scale, int from, int every, int until)
{
    std::vector<ViewRead> reads;
    for (int ms = from; ms <= until; ms += every) {
        double const pull = scale * (EyeToTheConsolesFarEdge(ms) - EyeToTheConsolesFarEdge(0));
        double const width = Focal() * sample::kConsoleWidth / (EyeToTheConsolesFarEdge(0) + pull);
        reads.push_back({std::chrono::milliseconds(ms), static_cast<int>(std::lround(width))});
    }
    return reads;
}

// The judge of the pictures passes the written pull back, read often or seldom, and fails a view
// that does not pull back, comes towards the console, goes half as far or too far, or whose
// return was not seen.
TEST(ConsoleCutsceneView, TheJudgeOfItsPicturesPassesTheWrittenPathOnly)
{
    struct Case {
        char const* what;
        double scale;
        int from, every, until;
        bool passes;
    };
    int const end = sample::kConsoleCameraPullMs;
    Case const cases[] = {
        {"written, read often", 1.0, 60, 180, end, true},
        {"written, read seldom", 1.0, 400, 700, end, true},
        {"written, first read late", 1.0, 900, 250, end, true},
        {"no pull back", 0.0, 60, 180, end, false},
        {"towards the console", -0.3, 60, 180, end, false},
        {"half as far", 0.5, 60, 180, end, false},
        {"too far", 1.4, 60, 180, end, false},
        {"return not seen", 1.0, 60, 180, end / 2 + 100, false},
        {"too few pictures", 1.0, 600, 1500, end, false},
    };
    for (Case const& c : cases) {
        std::string const why = JudgePullBack(ReadsOfAPath(c.scale, c.from, c.every, c.until));
        EXPECT_EQ(why.empty(), c.passes) << c.what << ": " << why;
    }
}

class ConsoleProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // A finger on a stick, pushed by (dx, dy) window pixels and held.
    void Drag(std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold)
    {
        int const x = Hud(stick[0]), y = Hud(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        mWindow.Run(hold);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(150ms);
    }

    // A tap on a point of the window, held a moment.
    void TapAt(int x, int y)
    {
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(120ms);
        ASSERT_TRUE(mWindow.Release());
    }

    // A tap held until the window shows a frame drawn since the finger went down (the cutscene's
    // view moves every frame), at most two seconds: a loaded machine's frames come so far apart
    // that a short tap's press and lift reach the game in one frame, which sees no tap.
    void TapSeen(int x, int y)
    {
        WindowPicture const before = mWindow.Read();
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(120ms);
        for (auto const end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
            WindowPicture const now = mWindow.Read();
            if (now.Valid() && before.Valid() && now.rgb != before.rgb)
                break;
            mWindow.Run(40ms);
        }
        ASSERT_TRUE(mWindow.Release());
    }

    // A tap on the objective's strip puts it away (a tap the game did not take is tried again).
    bool TapTheObjectiveAway()
    {
        auto const& strip = sample::kHudObjectivePanel;
        bool away = false;
        for (int attempt = 0; attempt < 3 && !away; ++attempt) {
            TapAt(Hud((strip[0] + strip[2]) / 2), Hud((strip[1] + strip[3]) / 2));
            away = mWindow.WaitFor(5s, [](WindowPicture const& s) { return !ObjectiveShown(s); });
        }
        return away;
    }

    // The console stands ahead of the start to one side, in the view's edge: the view turned by
    // the camera stick until it stands in the middle (seen on two pictures), pushes that left
    // the view as it was held longer.
    void TurnToTheConsole()
    {
        using Clock = std::chrono::steady_clock;
        bool centred = false;
        std::chrono::milliseconds hold = 60ms;
        for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !centred;) {
            Seen const seen = ConsoleSeen(mWindow.Read());
            ASSERT_GT(seen.pixels, 0) << "the console went out of the view";
            int const off = seen.x - kWidth / 2;
            if (std::abs(off) < 40) {
                mWindow.Run(300ms);
                Seen const again = ConsoleSeen(mWindow.Read());
                centred = again.pixels > 0 && std::abs(again.x - kWidth / 2) < 40;
                continue;
            }
            int const push = std::clamp(std::abs(off) / 8, 12, 40) * (off > 0 ? 1 : -1);
            Drag(sample::kHudCameraStick, push, 0, hold);
            Seen const after = ConsoleSeen(mWindow.Read());
            if (after.pixels > 0 && after.x == seen.x)
                hold = std::min(hold * 2, std::chrono::milliseconds(480));
        }
        mWindow.Show("console-ahead");
        ASSERT_TRUE(centred) << "the view never came round to the console";
    }

    // Walked straight up to it until the use button shows on two pictures.
    void WalkUpToTheConsole()
    {
        bool inReach = false;
        ASSERT_NO_FATAL_FAILURE(programuse::WalkUpUntilUseShows(mWindow, inReach));
        mWindow.Show("console-use");
        ASSERT_TRUE(inReach) << "walking up to the console showed no use button\n" << mWindow.ConsoleTail();
    }

    ProgramWindow mWindow;
};

TEST_F(ConsoleProgram, TheConsolesUseButtonStartsTheCutsceneWhosePromptATapAnswers)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
    mWindow.TapIn(kStart);
    ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(UseButtonShown(mWindow.Read())) << "a use button at the start";
    EXPECT_FALSE(PromptShown(mWindow.Read())) << "a quick-time prompt at the start";
    EXPECT_TRUE(mWindow.WaitFor(10s, ObjectiveShown)) << "the objective's panel is not up at the start";

    ASSERT_NO_FATAL_FAILURE(TurnToTheConsole());
    ASSERT_NO_FATAL_FAILURE(WalkUpToTheConsole());

    // The use button starts the cutscene: its bar, no HUD controls, the prompt. A tap the game
    // did not take (or a prompt that timed out before it was answered, which gives the console
    // back) is tried again.
    bool answered = false, measured = false;
    bool barSeen = false, promptSeen = false, hudGone = true;
    int widest = 0;
    std::string pullBack = "no cutscene watched";
    for (int attempt = 0; attempt < 4 && !answered; ++attempt) {
        if (!mWindow.WaitFor(20s, UseButtonShown))
            break;
        TapAt(Hud(sample::kHudUseButton[0]), Hud(sample::kHudUseButton[1]));
        auto const tapped = Clock::now();
        // The cutscene's first view, before its camera has pulled back far.
        if (!mWindow.WaitFor(15s, CutsceneBarShown))
            continue;
        widest = std::max(widest, ConsoleWidth(mWindow.Read()));
        mWindow.Show("console-camera-start");
        // Watched until the view has pulled back and is seen coming again (the clip runs in the
        // game's time, which a loaded machine's late frames stretch past the clock's), or the
        // cutscene ends. Once that was seen, a later cutscene is watched only for its prompt, a
        // second at most: a loaded machine sees the view come again so late that the tap may
        // miss the event, which gives the console back. The prompt is measured on the picture
        // where its blink is nearest full (over the dark ceiling a faded prompt loses its amber).
        bool const measuring = !measured;
        std::vector<ViewRead> reads;
        WindowPicture cutscene, back;
        Prompt prompt;
        double farthest = -1e9, nearest = 1e9;
        bool nearerFirst = false, turned = false;
        auto promptSince = Clock::time_point::max();
        // Over once three pictures in a row show no bar (a loaded machine's picture may catch
        // the HUD between two of its draws).
        int barless = 0;
        for (auto const end = Clock::now() + 30s; Clock::now() < end && barless < 3; mWindow.Run(40ms)) {
            WindowPicture const next = mWindow.Read();
            auto const at = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tapped);
            if (!next.Valid())
                continue;
            barless = CutsceneBarShown(next) ? 0 : barless + 1;
            if (barless > 0)
                continue;
            if (Prompt const p = FindPrompt(next); p.pixels > prompt.pixels) {
                prompt = p;
                cutscene = next;
            }
            if (prompt.pixels > 3000)
                promptSince = std::min(promptSince, Clock::now());
            if (!measuring) {
                if (prompt.pixels >= 6000 || Clock::now() - promptSince > 1s)
                    break;
                continue;
            }
            int const w = ConsoleTopWidth(next);
            reads.push_back({at, w});
            if (w <= 0)
                continue;
            double const pull = PullSeen(w);
            nearest = std::min(nearest, pull);
            if (pull > farthest) {
                nearerFirst = nearerFirst || pull > nearest + kComingAgain;
                farthest = pull;
                back = next;
            }
            turned = nearerFirst && pull < farthest - kComingAgain;
            if (turned)
                break;
        }
        if (measuring) {
            if (!turned)
                continue;
            measured = true;
            pullBack = JudgePullBack(reads);
            mWindow.Keep(back, "console-camera-back");
        }
        if (!cutscene.Valid() || !PromptShown(cutscene))
            continue;
        barSeen = barSeen || CutsceneBarShown(cutscene);
        hudGone = hudGone && !FireButtonShown(cutscene);
        promptSeen = true;
        mWindow.Keep(cutscene, "console-prompt");
        // The prompt is 86 pixels square here.
        EXPECT_NEAR(prompt.x, PromptPoint()[0], 20) << "the prompt stands away from the event's point";
        EXPECT_NEAR(prompt.y, PromptPoint()[1], 20) << "the prompt stands away from the event's point";
        ASSERT_NO_FATAL_FAILURE(TapSeen(prompt.x, prompt.y));
        answered = mWindow.WaitFor(15s, [](WindowPicture const& s) {
            return !CutsceneBarShown(s) && !PromptShown(s) && FireButtonShown(s) && RadioShown(s);
        });
    }
    mWindow.Show("console-answered");
    EXPECT_TRUE(barSeen) << "no cutscene bar with its Skip";
    EXPECT_TRUE(promptSeen) << "no quick-time prompt drawn";
    EXPECT_TRUE(hudGone) << "the HUD's controls stayed over the cutscene";
    EXPECT_GT(widest, 0) << "the console is not in the cutscene's first view";
    EXPECT_EQ(pullBack, "") << "the cutscene's view did not pull back from the console as its clip writes";
    EXPECT_TRUE(answered) << "the prompt's tap did not end the cutscene with the radio's line\n" << mWindow.ConsoleTail();
    // Used: the console offers itself no more.
    mWindow.Run(500ms);
    EXPECT_FALSE(UseButtonShown(mWindow.Read())) << "the console offers itself again after it is done";

    // A tap on the objective's strip puts it away.
    bool const away = TapTheObjectiveAway();
    mWindow.Show("console-objective-away");
    EXPECT_TRUE(away) << "the tap on the objective's strip left it up";
}

// The objective's strip tapped away at the start: walked into the console's zone facing it, the
// player still sees its hint, its panel up with its line, and the strip stays away, its line too.
TEST_F(ConsoleProgram, WithTheObjectiveTappedAwayTheConsolesHintStillShows)
{
    ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
    mWindow.TapIn(kStart);
    ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(10s, ObjectiveShown)) << "the objective's panel is not up at the start";
    EXPECT_FALSE(HintShown(mWindow.Read())) << "a hint at the start";
    ASSERT_TRUE(TapTheObjectiveAway()) << "the tap on the objective's strip left it up";
    ASSERT_NO_FATAL_FAILURE(TurnToTheConsole());
    // Its zone wants him before it, facing the wall it stands by. Turned right until the room's
    // corner left of it is out of the way, then square to that wall: the console stands at the
    // view's left edge. Stepped aside to the left until it stands in the middle of the view, he
    // walks up to it until the hint's panel comes up.
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    int const reach = Hud(sample::kHudStickReach);
    auto const walk = [&](int dx, int dy, std::chrono::seconds limit, std::function<bool(WindowPicture const&)> const& there) {
        if (!mWindow.Press(x, y))
            return false;
        mWindow.Run(100ms);
        bool const came = mWindow.MoveTo(x + dx, y + dy) && mWindow.WaitFor(limit, there);
        return mWindow.Release() && came;
    };
    for (int turn = 0; turn < 20 && ConsoleSeen(mWindow.Read()).x > kWidth / 5; ++turn)
        Drag(sample::kHudCameraStick, 20, 0, 100ms);
    // Squared, the room's other corner stands right of the view's middle: the columns left of it.
    bool const square = programrooms::FaceAWallSquarely(mWindow, {250, 420, 590});
    mWindow.Show("console-facing-the-wall");
    ASSERT_TRUE(square) << "the view did not come square to the far wall";
    auto const middle = [](WindowPicture const& s) {
        Seen const seen = ConsoleSeen(s);
        return seen.pixels > 0 && seen.x >= kWidth / 2 - 12;
    };
    ASSERT_TRUE(walk(-reach / 2, 0, 30s, middle)) << "stepping aside did not bring the console to the middle of the view";
    // A step that carried him past the middle is made good in short ones, its zone being narrow:
    // each held for its time within one run of xdotool (a step held until a picture showed him
    // there went on as long as a loaded machine took to start the lift, past it again); shorter
    // after one that carried him past, longer after one no frame saw or while it stands far.
    bool before = false;
    std::chrono::milliseconds stepHold = 150ms;
    int lastOff = 0;
    for (auto const deadline = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < deadline && !before;) {
        mWindow.Run(300ms);
        int const off = ConsoleSeen(mWindow.Read()).x - kWidth / 2;
        before = std::abs(off) <= 12;
        if (before)
            break;
        if (lastOff != 0 && (off < 0) != (lastOff < 0))
            stepHold = std::max(stepHold / 2, std::chrono::milliseconds(40));
        else if (off == lastOff || std::abs(off) > 60)
            stepHold = std::min(stepHold * 2, std::chrono::milliseconds(800));
        lastOff = off;
        ASSERT_TRUE(mWindow.Nudge(x, y, off < 0 ? -reach / 4 : reach / 4, 0, stepHold, 100ms));
    }
    ASSERT_TRUE(before) << "the console did not come to the middle of the view";
    mWindow.Run(300ms);
    mWindow.Show("console-before-it");
    // Walked on until a picture shows the hint's panel with the console's hint read on it: it
    // comes in at its "show" over a few frames, and a loaded machine's slow reads may catch it
    // only near the end of its time, so it is read on the pictures the walk waits on. Neither
    // that picture nor a later one shows the objective.
    std::string text;
    bool panel = false;
    WindowPicture hint;
    bool const hinted = walk(0, -reach / 2, 30s, [&](WindowPicture const& s) {
        panel = panel || HintShown(s);
        text = HintShown(s) ? HintText(s) : "";
        if (text != sample::kConsoleHint)
            return false;
        hint = s;
        return true;
    });
    mWindow.Run(300ms);
    WindowPicture const s = mWindow.Read();
    if (hinted)
        mWindow.Keep(hint, "console-hint");
    mWindow.Show("console-hint-objective-away");
    EXPECT_TRUE(hinted) << "the console's hint is not seen: its panel " << (panel ? "came up" : "never came up") << ", read \""
                        << text << "\"\n" << mWindow.ConsoleTail();
    for (WindowPicture const* p : {static_cast<WindowPicture const*>(&hint), &s}) {
        EXPECT_FALSE(ObjectiveShown(*p)) << "the hint brought the objective's strip back";
        EXPECT_FALSE(ObjectiveLineShown(*p)) << "the hint brought the objective's line back without its strip";
    }
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::console
