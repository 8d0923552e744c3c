// Match messages: the kill feed's icons and names, kill chains earned and announced, and the
// three message queues with their lines.
#include "Hud/Widgets/HudKillChains.h"
#include "Hud/Widgets/HudMessageClip.h"
#include "Hud/Widgets/HudMessageQueues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the rules behind the match messages with plain values, without a movie or a running HUD.
// Kill messages are built by static helpers from a cause, names and colours. Kill chains compare
// each reported streak with the last one they saw, so the order of calls within a test matters.
// The queues hold messages until an update or an immediate add passes them to the movie interface,
// which a recording class implements here. Each test builds its own objects, so they share no
// state.
TEST(HudKillFeed, IconsFromTheDeathCause)
{
    // Seven causes have an icon of their own; the others tried, among them 0 and 16 at the ends,
    // give back the second argument, here 17.
    struct Case {
        int cause, icon;
    } const cases[] = {{2, 26}, {5, 29}, {7, 41}, {9, 34}, {13, 38}, {14, 39}, {15, 40}, {6, 17}, {8, 17}, {0, 17}, {16, 17}};
    for (Case const& c : cases)
        EXPECT_EQ(InGameMessage::KillIcon(c.cause, 17), c.icon) << c.cause;
    EXPECT_EQ(InGameMessage::KillIcon(6, -1), -1) << "a killer without a weapon gives no message";
}

TEST(HudKillFeed, NamesAreCutAndShortenedByLanguage)
{
    std::string const twelve = "Commander_42";
    // The name has 12 characters: language 5 keeps the first nine and adds three dots, while
    // language 0 leaves it whole. Ten characters still fit in language 9. CutName is a separate
    // limit that keeps 15 characters and adds no dots.
    EXPECT_EQ(InGameMessage::ShortName(twelve, 5), "Commander...");
    EXPECT_EQ(InGameMessage::ShortName(twelve, 0), twelve);
    EXPECT_EQ(InGameMessage::ShortName("TenLetters", 9), "TenLetters");
    EXPECT_EQ(InGameMessage::CutName("ABCDEFGHIJKLMNOPQRS"), "ABCDEFGHIJKLMNO");
    InGameMessage const kill = InGameMessage::Kill(twelve, "#FF0000", "bob", "#00FF00", 26, 6);
    EXPECT_EQ(kill.parts[0], "<font color='#FF0000'>Commander...</font>");
    EXPECT_EQ(kill.parts[1], "<font color='#00FF00'>bob</font>");
    EXPECT_EQ(kill.type, InGameMessage::kKill);
    EXPECT_EQ(kill.image, 26);
}

namespace {

// One requirement for each of the six kinds, in rising order. Tests change single fields of the
// returned copy.
HudKillChains::Match Chains(bool enabled = true)
{
    HudKillChains::Match m;
    m.enabled = enabled;
    m.requirements = {3, 5, 7, 9, 11, 15};
    m.currentStreak = 0;
    return m;
}

} // namespace

TEST(HudKillChainsEarning, AStreakPastTwoRequirementsAddsBothInOrder)
{
    HudKillChains chains(6);
    std::vector<int> announced;
    auto note = [&](HudKillChains::Announcement const& a) { announced.push_back(a.textId); };
    chains.CheckNewKillchain(2, Chains(), note);
    EXPECT_TRUE(announced.empty());
    // 6 passes the requirements 3 and 5 but not 7, so kinds 0 and 1 are earned and the later one
    // ends up selected.
    chains.CheckNewKillchain(6, Chains(), note);
    EXPECT_EQ(announced, (std::vector<int>{131860, 131861}));
    EXPECT_EQ(chains.GetCount(0), 1);
    EXPECT_EQ(chains.GetCount(1), 1);
    EXPECT_EQ(chains.GetSelected(), 1);
    // The same streak again earns nothing.
    chains.CheckNewKillchain(6, Chains(), note);
    EXPECT_EQ(announced.size(), 2u);

    // The streak skill lowers every requirement.
    HudKillChains skilled(6);
    HudKillChains::Match m = Chains();
    m.skillReduction = 1;
    // With the reduction the first requirement is 3 - 1 = 2, so a streak of 2 is enough. A null
    // callback still earns the kind, only without an announcement.
    skilled.CheckNewKillchain(2, m, nullptr);
    EXPECT_EQ(skilled.GetCount(0), 1);
}

TEST(HudKillChainsEarning, WithoutTheSettingStreaksAreTrackedButNothingIsAdded)
{
    HudKillChains chains(6);
    int announced = 0;
    chains.CheckNewKillchain(8, Chains(false), [&](auto const&) { ++announced; });
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(chains.GetCount(0), 0);
    // The streak is remembered even while the setting is off. That is why the later 9 earns only
    // kind 3, whose requirement is 9, and not the kinds at 3, 5 and 7.
    EXPECT_EQ(chains.GetLastStreak(), 8);
    // Turned on later, the kinds below 8 were passed already.
    chains.CheckNewKillchain(9, Chains(), [&](auto const&) { ++announced; });
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(chains.GetCount(3), 1);
}

TEST(HudKillChainsEarning, TheTopKindNeedsMoreThanSeventeenKills)
{
    HudKillChains chains(6);
    HudKillChains::Match m = Chains();
    // The requirement is lowered to 10 to show that the limit of 17 holds apart from it: 17 is
    // refused and 18 accepted.
    m.requirements[5] = 10;
    m.currentStreak = 17;
    EXPECT_FALSE(chains.AddKillchain(5, false, false, m));
    m.currentStreak = 18;
    EXPECT_TRUE(chains.AddKillchain(5, false, false, m));
    EXPECT_FALSE(chains.AddKillchain(5, true, false, m)) << "never restored";
    m.hasStats = false;
    EXPECT_FALSE(chains.AddKillchain(5, false, false, m));

    // Refused at its requirement, the announcement still names the kind current then.
    HudKillChains refused(6);
    HudKillChains::Match r = Chains();
    r.requirements = {1, 100, 100, 100, 100, 4};
    r.currentStreak = 4;
    std::vector<int> texts;
    // A streak of 4 passes kind 0 (1) and kind 5 (4). Kind 0 is added and becomes current; kind 5
    // is refused because 4 is not above 17, so its announcement repeats kind 0's text.
    refused.CheckNewKillchain(4, r, [&](auto const& a) { texts.push_back(a.textId); });
    EXPECT_EQ(texts, (std::vector<int>{131860, 131860}));
    EXPECT_EQ(refused.GetCount(5), 0);
}

TEST(HudKillChainsEarning, OnlyStoredKindsComeBackAndRestoringClearsTheMark)
{
    HudKillChains chains(6);
    EXPECT_FALSE(chains.AddKillchain(2, true, true, Chains()));
    chains.SetStored(2, true);
    EXPECT_TRUE(chains.AddKillchain(2, true, true, Chains()));
    EXPECT_FALSE(chains.IsUsed(2));
    EXPECT_EQ(chains.GetCount(2), 1);
    chains.ClearAll();
    EXPECT_EQ(chains.GetCount(2), 0);
    EXPECT_EQ(chains.GetSelected(), -1);
    EXPECT_EQ(chains.GetLastStreak(), 0);
}

namespace {

// Only records what it is told to show and never frees a line, so tests must free lines themselves
// or let the time run out.
struct Overlay : HudMessageQueues::Movie {
    std::vector<std::pair<int, std::string>> shown;
    void ShowMessage(int queue, InGameMessage const& m) override { shown.emplace_back(queue, m.parts[0]); }
};

InGameMessage Text(char const* text)
{
    InGameMessage m;
    m.parts[0] = text;
    return m;
}

} // namespace

TEST(HudMessageQueues, OneLinePerQueueFreedByTheMovieOrAfterFifteenSeconds)
{
    Overlay movie;
    HudMessageQueues q(movie);
    q.AddMessage(Text("a"), 2, false);
    q.AddMessage(Text("b"), 2, false);
    EXPECT_TRUE(movie.shown.empty()) << "shown by the update";
    q.Update(33);
    ASSERT_EQ(movie.shown.size(), 1u);
    EXPECT_EQ(movie.shown[0], std::make_pair(2, std::string("a")));
    q.Update(33);
    EXPECT_EQ(movie.shown.size(), 1u) << "the line is busy";

    // The movie frees the line: the next follows.
    q.SetMessageAvailable(2);
    q.Update(33);
    ASSERT_EQ(movie.shown.size(), 2u);
    EXPECT_EQ(movie.shown[1].second, "b");

    // A line never freed goes after 15000 ms, and the next message follows in the same update.
    q.AddMessage(Text("c"), 2, false);
    // The timer of "b" starts at 0 in the update that showed it, whose 33 ms don't count, so 14000
    // + 1000 lands exactly on the limit.
    q.Update(14000);
    EXPECT_EQ(movie.shown.size(), 2u);
    q.Update(1000);
    EXPECT_EQ(movie.shown.size(), 2u) << "exactly 15000 ms is not past";
    q.Update(1);
    ASSERT_EQ(movie.shown.size(), 3u);
    EXPECT_EQ(movie.shown[2].second, "c");
}

TEST(HudMessageQueues, AnImmediateMessageIsShownAtOnceAndOneExpiryFreesTheLaterQueues)
{
    Overlay movie;
    HudMessageQueues q(movie);
    q.AddMessage(Text("kill"), 0, false);
    q.AddMessage(Text("event"), 1, false);
    q.Update(10);
    ASSERT_EQ(movie.shown.size(), 2u);
    q.Update(5000);
    q.AddMessage(Text("urgent"), 1, true);
    // The forced message skips the busy check and needs no update. It restarts the queue's timer
    // and raises its count of lines to 2.
    ASSERT_EQ(movie.shown.size(), 3u);
    EXPECT_EQ(movie.shown[2].second, "urgent");
    EXPECT_EQ(q.LinesInUse(1), 2);

    // Queue 0's line runs out; queue 1's line, 5 s younger, goes with it.
    q.AddMessage(Text("next event"), 1, false);
    // Queue 0 has now run 5000 + 10000 = 15000 ms and queue 1 only 10000, so the next millisecond
    // expires queue 0 alone by its own time.
    q.Update(10000);
    EXPECT_EQ(q.LineTimer(1), 10000);
    q.Update(1);
    EXPECT_EQ(q.LineTimer(0), -1);
    EXPECT_EQ(q.LineTimer(1), -1);
    EXPECT_EQ(q.LinesInUse(0), 0);
    EXPECT_EQ(q.LinesInUse(1), 1) << "the forced line is still counted";
    // Its count fell from 2 to 1, not to 0, so the line still counts as busy and "next event"
    // keeps waiting.
    EXPECT_EQ(q.Queued(1), 1u);

    q.ClearMessages();
    EXPECT_EQ(q.Queued(1), 0u);
    EXPECT_EQ(q.LinesInUse(1), 0);
    EXPECT_TRUE(q.IsReady(2));
}

TEST(HudMessageClip, TextsOfTheTablesAreNeverFormats)
{
    EXPECT_EQ(HudMessageClip::FormatText("%s joined", "bob"), "bob joined");
    // Only the first %s takes the argument and %% becomes one percent sign; later specifiers stay
    // as text, so none reads an argument that wasn't passed.
    EXPECT_EQ(HudMessageClip::FormatText("100%% %s %s %d %n", "x"), "100% x %s %d %n");
    EXPECT_EQ(HudMessageClip::FormatText(nullptr, "x"), "");
    EXPECT_EQ(HudMessageClip::FormatText("trailing %", "x"), "trailing %");
}
