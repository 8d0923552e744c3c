// Spawn choice of match players: game-mode masks, enemies and objectives keeping spawns away,
// team mates drawing them near, the last point never reused, and the start points of a team.
#include "Multiplayer/Match/SpawnPointChooserMP.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using SP = SpawnPointChooserMP;

namespace {

constexpr std::uint32_t kAllModes = 0x1FF;

// Three points along x, 5000 apart; a random source giving the values in turn.
struct Chooser {
    SP chooser;
    std::vector<int> randoms;
    std::size_t next = 0;

    explicit Chooser(std::vector<int> teams = {-1, -1, -1})
    {
        std::vector<SP::Point> points;
        for (std::size_t i = 0; i < teams.size(); ++i)
            points.push_back({{5000.0f * float(i), 0, 0}, teams[i], kAllModes});
        chooser.SetPoints(points);
        chooser.SetRandom([this] { return randoms.empty() ? 0 : randoms[next++ % randoms.size()]; });
    }
};

SP::Request TeamRequest()
{
    SP::Request r;
    r.gameMode = 1; // team deathmatch
    r.team = 0;
    r.players = {{{0, 0, 0}, 1}, {{10600, 0, 0}, 0}}; // an enemy on point 0, a mate near point 2
    return r;
}

} // namespace

TEST(SpawnPointChooser, EachModeHasItsBitInThePointsMask)
{
    int const bits[9] = {0, 1, 2, 4, 6, 7, 8, 5, 3};
    for (int mode = 0; mode < 9; ++mode) {
        EXPECT_TRUE(SP::CanBeUsedWithGameMode(1u << bits[mode], mode)) << mode;
        EXPECT_FALSE(SP::CanBeUsedWithGameMode(kAllModes & ~(1u << bits[mode]), mode)) << mode;
    }
    EXPECT_FALSE(SP::CanBeUsedWithGameMode(0xFFFFFFFFu, 9));
    EXPECT_FALSE(SP::CanBeUsedWithGameMode(0xFFFFFFFFu, -1));
}

TEST(SpawnPointChooser, AwayFromTheEnemyNearAMateAndRemembered)
{
    Chooser c;
    c.randoms = {42};
    SP::Request r = TeamRequest();
    int own = -1;
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false, &own), 2);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(c.chooser.GetLastSpawnPoint(), 2);
    // Point 2 was the last: the next spawn takes point 1, not remembered (one candidate left).
    r.lastOwnPoint = own;
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false, &own), 1);
    EXPECT_EQ(c.chooser.GetLastSpawnPoint(), 2);
}

TEST(SpawnPointChooser, ObjectivesAndModesExcludePoints)
{
    Chooser c;
    SP::Request r = TeamRequest();
    r.threats = {{10300, 0, 0}}; // a flag lying by point 2
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false), 1);
    // A mode none of the points serves: any point, chosen at random.
    SP only;
    only.SetPoints({{{0, 0, 0}, -1, 1u << 2}, {{5000, 0, 0}, -1, 1u << 2}});
    only.SetRandom([] { return 3; });
    EXPECT_EQ(only.ChooseSpawnPoint(TeamRequest(), false), 1);
}

TEST(SpawnPointChooser, AlonePlayersTakeAnyPointOfTheirTeamUnremembered)
{
    Chooser c({1, 0, 0});
    c.randoms = {1};
    SP::Request r;
    r.gameMode = 1;
    r.team = 0;
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false), 2);
    c.randoms = {2};
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false), 1);
    EXPECT_EQ(c.chooser.GetLastSpawnPoint(), -1);
    // Free for all: every point.
    r.gameMode = 0;
    c.randoms = {0};
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false), 0);
}

TEST(SpawnPointChooser, AHiddenPlayerKeepsToHisTeamsPointsFirst)
{
    // A mate by each of the first three points; point 2 serves any team.
    Chooser c({0, 0, -1, 0});
    c.randoms = {80};
    SP::Request r;
    r.gameMode = 1;
    r.team = 0;
    r.players = {{{600, 0, 0}, 0}, {{5600, 0, 0}, 0}, {{10600, 0, 0}, 0}};
    EXPECT_EQ(c.chooser.ChooseSpawnPoint(r, false), 2);
    Chooser hidden({0, 0, -1, 0});
    hidden.randoms = {80};
    r.hidden = true;
    EXPECT_EQ(hidden.chooser.ChooseSpawnPoint(r, false), 1);
    SP empty;
    EXPECT_EQ(empty.ChooseSpawnPoint(r, false), -1);
}

TEST(SpawnPointChooser, StartPointsAreTakenOnceEachThenBySlot)
{
    SP c;
    c.SetStartPoints(0, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    std::set<int> taken;
    for (int i = 0; i < 3; ++i)
        taken.insert(c.TakeStartPoint(i, 0));
    EXPECT_EQ(taken, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(c.TakeStartPoint(2, 0), 2);
    EXPECT_EQ(c.TakeStartPoint(7, 0), 0);
    EXPECT_EQ(c.TakeStartPoint(0, 1), -1);
    EXPECT_EQ(c.TakeStartPoint(0, 2), -1);
    c.ResetStartPoints();
    EXPECT_NE(c.TakeStartPoint(0, 0), -1);
    EXPECT_EQ(c.StartPoint(0, 1).x, 100.0f);
}

// Without numbers of its own the chooser draws from the C library's generator, which the
// application seeds from the device timer: the first start point of a match follows the seed,
// so the runs of the program do not all start their players on the same points.
TEST(SpawnPointChooser, WithoutItsOwnNumbersTheChoiceFollowsTheLibrarysSeededGenerator)
{
    std::set<int> firsts;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SP c;
        c.SetStartPoints(0, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
        std::srand(seed);
        int const expected = std::rand() % 4;
        std::srand(seed);
        int const first = c.TakeStartPoint(0, 0);
        EXPECT_EQ(first, expected) << "seed " << seed;
        firsts.insert(first);
    }
    EXPECT_GT(firsts.size(), 2u) << "every seed starts on the same points";
    std::srand(1);
}
