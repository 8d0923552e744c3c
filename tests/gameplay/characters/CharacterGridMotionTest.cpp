// A soldier's own motion on the path-finding grid: kept to walkable tiles and small steps, unless
// he is in a cutscene or his flags let him move freely.
#include "CharacterFixture.h"

#include "gameplay/ai/pathing/AsciiGrid.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using vec3 = GameObject::vec3;

// Ground at 0 from 0 to 600 in x and z (tiles of 100), a wall in column 2 of the first two rows,
// and a balcony at 300 over x and z from 200 to 400.
struct GridMotion : CharacterWorld {
    void SetUp() override
    {
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        grids.push_back(MakeAsciiGrid({"..#...", "..#...", "......", "......", "......", "......"}, 100, 0.0f, 50.0f).grid);
        grids.push_back(MakeAsciiGrid({"..", ".."}, 100, 300.0f, 250.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
    }
};

enum class Freedom { None, Cutscene, Flag };

struct Step {
    char const* what;
    vec3 from;
    vec3 delta;
};

TEST_F(GridMotion, CutsceneAndFreeFlagSkipTheWalkableAndStepChecks)
{
    Step const steps[] = {
        {"into the wall", {150, 0, 50}, {80, 0, 0}},
        {"off the grid", {150, 0, 50}, {0, 0, -1000}},
        {"off the balcony", {250, 300, 250}, {-100, 0, 0}},
    };
    for (Step const& s : steps) {
        for (Freedom f : {Freedom::None, Freedom::Cutscene, Freedom::Flag}) {
            SCOPED_TRACE(std::string(s.what) + " freedom " + std::to_string(static_cast<int>(f)));
            Character* c = Soldier();
            c->m_position = s.from;
            c->SetInCutscene(f == Freedom::Cutscene);
            c->SetCharacterFlag(Character::CF_FREE_MOTION, f == Freedom::Flag);
            bool const free = f != Freedom::None;
            EXPECT_EQ(c->MoveFromAnimationMotion(s.delta, 16), free);
            EXPECT_EQ(c->m_position, free ? s.from + s.delta : s.from);
        }
    }
}

TEST_F(GridMotion, TheChecksComeBackWhenTheCutsceneEnds)
{
    Character* c = Soldier();
    c->m_position = {150, 0, 50};
    c->SetInCutscene(true);
    c->ApplyMotion({0, 0, -1000}, 16);
    EXPECT_FALSE(c->m_blockedByWall);
    EXPECT_EQ(c->m_position, vec3(150, 0, -950));
    c->m_position = {150, 0, 50};
    c->SetInCutscene(false);
    EXPECT_FALSE(c->MoveFromAnimationMotion({80, 0, 0}, 16));
    EXPECT_EQ(c->m_position, vec3(150, 0, 50));
}

} // namespace
