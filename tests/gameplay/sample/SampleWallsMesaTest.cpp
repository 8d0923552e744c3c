// On Mesa, the sample mission in play: a wall hides what stands behind it. soldier_b patrols
// room b behind the wall beside the opening from room a: looking at him from the start or from
// room a's near corner shows the wall where he is, not him; from the opening he shows.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplewalls {

namespace sample = vntools::sample;

struct Place {
    char const* name;
    float x, z;
    bool seesHim;  // nothing stands between him and the eye
};

// The start, room a's near corner (beside the ride's zone, outside it) and the opening's middle.
constexpr Place kPlaces[] = {
    {"start", float(sample::kPlayerStart[0]), float(sample::kPlayerStart[2]), false},
    {"near_corner", 760.0f, 80.0f, false},
    {"opening", sample::kRoomSize, 500.0f, true},
};

struct Seen {
    std::string missing;
    int boxPixels = 0, soldierPixels = 0, wallPixels = 0;  // in his screen box
};

Seen LookAtHim(sampletest::SampleGame& game, Place const& from)
{
    Seen s;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* soldier = sampletest::NamedCharacter(game, sample::kObjectiveTarget);
    if (!player || !soldier) {
        s.missing = !player ? "no player" : "no soldier_b";
        return s;
    }
    player->SetPosition({from.x, player->GetPosition().Y, from.z});
    player->UpdateFloor(false);
    for (int i = 0; i < 4; ++i) {
        sampletest::Face(*player, soldier->GetPosition());
        game.Frame();
    }
    GameObject::ScreenRect const rect = soldier->CalculateScreenBoundingBox();
    if (!rect.valid || !sampletest::HasMesaFrame()) {
        s.missing = !rect.valid ? "he is not in front of the eye" : "no frame";
        return s;
    }
    sampletest::KeepMesaShot(std::string("walls_") + from.name);
    for (int y = std::max(int(rect.minY) + 1, 0); y < std::min(int(rect.maxY), sampletest::kMesaHeight); ++y)
        for (int x = std::max(int(rect.minX) + 1, 0); x < std::min(int(rect.maxX), sampletest::kMesaWidth); ++x) {
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            ++s.boxPixels;
            s.soldierPixels += sampletest::NearColour(p, sample::kSoldierColour, 6) ? 1 : 0;
            s.wallPixels += sampletest::NearColour(p, sample::WallColour(0), 6) ? 1 : 0;
        }
    return s;
}

class SampleWallsMesa : public ::testing::TestWithParam<Place> {};

TEST_P(SampleWallsMesa, TheWallBesideTheOpeningHidesTheGuardBehindItAndTheOpeningShowsHim)
{
    Place const from = GetParam();
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = LookAtHim(game, from); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_GT(s.boxPixels, 100);
    if (from.seesHim) {
        EXPECT_GT(s.soldierPixels * 2, s.boxPixels) << s.soldierPixels << " of " << s.boxPixels;
        EXPECT_EQ(s.wallPixels, 0);
    } else {
        EXPECT_EQ(s.soldierPixels, 0) << "drawn through the wall";
        // Room a's wall, between rooms a and b, stands where he is.
        EXPECT_GT(s.wallPixels * 2, s.boxPixels) << s.wallPixels << " of " << s.boxPixels;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SampleWallsMesa, ::testing::ValuesIn(kPlaces),
                         [](::testing::TestParamInfo<Place> const& i) { return std::string(i.param.name); });

} // namespace samplewalls
