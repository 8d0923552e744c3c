// On Mesa, the match HUD's message line in a match the program hosts: each of its three queues
// (kill feed, game events, rewards) holds the line for the movie's display time, after which the
// movie tells the HUD the queue is free and ready again, so a second message waiting on the same
// queue follows then rather than at the HUD's own 15 s limit; a line whose time is up empties,
// unless a message of another queue has been written over it since.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Hud/Widgets/HudMessageQueues.h"
#include "InGame/Gameplay.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Named: a unity batch shares one anonymous namespace among its files.
namespace messageline {

namespace sample = vntools::sample;
using sampletest::SampleGame;

std::string LineText(Hud& hud, char const* line = "line")
{
    std::unique_ptr<HudClip> clip =
        hud.GetClipSource() ? hud.GetClipSource()->FindClip((std::string("MultiMessages.") + line).c_str()) : nullptr;
    auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
    return field ? field->GetHandle().getText().c_str() : "(no line)";
}

// Near-white pixels (the text) in a line's box (the message line's unless another is given).
int LinePixels(std::array<int, 2> const& at = sample::kHudMessageLine)
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(at[0]), float(at[1]));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(at[0] + sample::kHudMessageWidth),
                                                              float(at[1] + sample::kHudMessageHeight + 6));
    int count = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            auto const p = sampletest::MesaPixel(x, y);
            count += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    return count;
}

InGameMessage Message(int queue, std::string const& first, std::string const& second = {})
{
    InGameMessage m;
    m.type = queue == 0 ? InGameMessage::kKill : queue == 1 ? InGameMessage::kGameEvent : -1;
    m.parts[0] = first;
    m.parts[1] = second;
    return m;
}

// Frames until `done` holds; the game time they took (ms), -1 when it did not within `limitMs`.
int MsUntil(SampleGame& game, std::function<bool()> const& done, int limitMs)
{
    for (int ms = 0; ms <= limitMs; ms += SampleGame::kFrameMs) {
        if (done())
            return ms;
        game.Frame();
    }
    return -1;
}

// Every queue idle: nothing the match itself announced is still waiting or shown.
bool Idle(Hud& hud)
{
    HudMessageQueues& q = hud.GetMessages();
    for (int i = 0; i < HudMessageQueues::kQueues; ++i)
        if (q.Queued(i) != 0 || q.LinesInUse(i) != 0)
            return false;
    return true;
}

// The sample match on Mesa until the match's own messages have left every queue, then `body`
// on its HUD. Skips without OpenGL ES 2 and fails when the match did not come so far; callers
// return when IsSkipped() or HasFatalFailure().
void OnAnIdleMatchHud(std::function<void(SampleGame&, Hud&)> const& body)
{
    std::string why;
    bool idle = false;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](SampleGame& game) {
        auto* hud = dynamic_cast<Hud*>(game.Game()->GetHud());
        if (!hud) {
            why = "no HUD";
            return;
        }
        idle = MsUntil(game, [hud] { return Idle(*hud); }, 20000) >= 0;
        if (idle)
            body(game, *hud);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    ASSERT_TRUE(idle) << "the match's own messages never left the line";
}

struct QueueCase {
    char const* name;
    int queue;
    // The two messages' parts, and the line each writes.
    char const* first[2];
    char const* second[2];
    char const* firstLine;
    char const* secondLine;
    // The line the queue writes, and where it stands.
    char const* line;
    std::array<int, 2> at;
};

void PrintTo(QueueCase const& c, std::ostream* os)
{
    *os << c.name;
}

class SampleMessageLineMesa : public testing::TestWithParam<QueueCase> {};

TEST_P(SampleMessageLineMesa, TheSecondMessageOfAQueueFollowsWhenTheMoviesTimeIsUpAndThenTheLineEmpties)
{
    QueueCase const c = GetParam();
    std::string lineFirst = "(not read)", lineAfter = "(not read)";
    int pixelsFirst = -1, pixelsEmpty = -1, secondMs = -2, emptyMs = -2, inUseAfter = -1;
    OnAnIdleMatchHud([&](SampleGame& game, Hud& hud) {
        HudMessageQueues& queues = hud.GetMessages();
        queues.AddMessage(Message(c.queue, c.first[0], c.first[1]), c.queue, false);
        queues.AddMessage(Message(c.queue, c.second[0], c.second[1]), c.queue, false);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        lineFirst = LineText(hud, c.line);
        pixelsFirst = LinePixels(c.at);
        secondMs = MsUntil(game, [&] { return LineText(hud, c.line) == c.secondLine; }, 16000);
        emptyMs = MsUntil(game, [&] { return LineText(hud, c.line).empty(); }, 16000);
        lineAfter = LineText(hud, c.line);
        game.Frame();
        pixelsEmpty = LinePixels(c.at);
        inUseAfter = queues.LinesInUse(c.queue);
    });
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(lineFirst, c.firstLine);
    EXPECT_GT(pixelsFirst, 40) << "the first message is not drawn";
    // The movie's display time, not the HUD's 15 s: a frame or two of slack.
    EXPECT_GE(secondMs, sample::kHudMessageShowMs - 200) << "the second message came before the first's time was up";
    EXPECT_LE(secondMs, sample::kHudMessageShowMs + 500) << "the second message waited past the movie's time (-1: never)";
    EXPECT_GE(emptyMs, sample::kHudMessageShowMs - 200 - 3 * SampleGame::kFrameMs);
    EXPECT_LE(emptyMs, sample::kHudMessageShowMs + 500) << "the line was not emptied (-1: never)";
    EXPECT_EQ(lineAfter, "");
    EXPECT_EQ(pixelsEmpty, 0) << "the emptied line is still drawn";
    EXPECT_EQ(inUseAfter, 0) << "the queue's line was not freed";
}

QueueCase const kQueueCases[] = {
    {"KillFeed", 0, {"Ann", "Bob"}, {"Cid", "Dee"}, "Ann > Bob", "Cid > Dee", "killLine", sample::kHudKillLine},
    {"GameEvents", 1, {"Flag taken", ""}, {"Flag returned", ""}, "Flag taken", "Flag returned", "line", sample::kHudMessageLine},
    {"Rewards", 2, {"Kill streak", ""}, {"Double kill", ""}, "Kill streak", "Double kill", "line", sample::kHudMessageLine},
};

INSTANTIATE_TEST_SUITE_P(Queues, SampleMessageLineMesa, testing::ValuesIn(kQueueCases),
                         [](testing::TestParamInfo<QueueCase> const& info) { return std::string(info.param.name); });

// A line written over by another queue keeps that queue's text when the first queue's time is
// up, and empties only when the second's is.
TEST(SampleMessageLineOwner, ALineWrittenOverByAnotherQueueKeepsItsTextUntilThatQueuesTimeIsUp)
{
    std::string lineAtFirstEnd = "(not read)";
    int firstFreedMs = -2, emptyMs = -2;
    constexpr int kLater = 1000;
    OnAnIdleMatchHud([&](SampleGame& game, Hud& hud) {
        HudMessageQueues& queues = hud.GetMessages();
        queues.AddMessage(Message(2, "Kill streak"), 2, false);
        MsUntil(game, [] { return false; }, kLater);
        queues.AddMessage(Message(1, "Flag taken"), 1, false);
        firstFreedMs = kLater + MsUntil(game, [&] { return queues.LinesInUse(2) == 0; }, 16000);
        lineAtFirstEnd = LineText(hud);
        emptyMs = firstFreedMs + MsUntil(game, [&] { return LineText(hud).empty(); }, 16000);
    });
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_LE(firstFreedMs, sample::kHudMessageShowMs + 500) << "the rewards' line was not freed by the movie";
    EXPECT_EQ(lineAtFirstEnd, "Flag taken");
    EXPECT_GE(emptyMs, kLater + sample::kHudMessageShowMs - 200);
    EXPECT_LE(emptyMs, kLater + sample::kHudMessageShowMs + 500) << "the events' line was not emptied";
}

// "#RRGGBB" as a colour.
std::array<std::uint8_t, 3> Colour(char const* hex)
{
    unsigned long const v = std::strtoul(hex + 1, nullptr, 16);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Pixels of a colour in the kill feed's line.
int KillLinePixels(std::array<std::uint8_t, 3> colour)
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(sample::kHudKillLine[0]), float(sample::kHudKillLine[1]));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(sample::kHudKillLine[0] + sample::kHudMessageWidth),
                                                              float(sample::kHudKillLine[1] + sample::kHudMessageHeight + 6));
    int count = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            count += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, 24);
    return count;
}

// A kill and the reward it earns reach the HUD in the same frame, as in play: the kill feed's
// line shows the two names in their colours while the rewards write the reward's name and
// amount from the string tables, and neither hides the other.
TEST(SampleKillLine, AKillAndItsRewardInOneFrameAreBothShownTheNamesInTheirColours)
{
    std::string killLine = "(not read)", rewardLine = "(not read)";
    int own = -1, other = -1, white = -1, ownBefore = -1, otherBefore = -1;
    OnAnIdleMatchHud([&](SampleGame& game, Hud& hud) {
        game.Frame();
        ownBefore = KillLinePixels(Colour(sample::kOwnNameColour));
        otherBefore = KillLinePixels(Colour(sample::kOtherNameColour));
        HudMessageQueues& queues = hud.GetMessages();
        queues.AddMessage(InGameMessage::Kill("ann", sample::kOwnNameColour, "bob", sample::kOtherNameColour, 0, 0), 0, false);
        hud.StartXPMessage(2 * 65536 + sample::kRewardTexts[0].index, 200, 0);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        killLine = LineText(hud, "killLine");
        rewardLine = LineText(hud);
        own = KillLinePixels(Colour(sample::kOwnNameColour));
        other = KillLinePixels(Colour(sample::kOtherNameColour));
        white = LinePixels(sample::kHudKillLine);
    });
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(killLine, std::string("<font color='") + sample::kOwnNameColour + "'>ann</font> > <font color='" +
                            sample::kOtherNameColour + "'>bob</font>");
    EXPECT_EQ(rewardLine, std::string(sample::kRewardTexts[0].en) + " +200 XP");
    EXPECT_EQ(ownBefore + otherBefore, 0) << "the kill line is coloured before any kill";
    EXPECT_GT(own, 20) << "the killer's name is not drawn in his colour";
    EXPECT_GT(other, 20) << "the victim's name is not drawn in his colour";
    EXPECT_GT(white, 5) << "the mark between the names is not drawn";
    EXPECT_LT(white, own + other) << "the font tags are drawn as text";
}

} // namespace messageline
