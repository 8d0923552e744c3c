// On Mesa, what the player sees of the sample mission: the program started on the sample data
// in its sandbox, the mission played from the campaign, and the frame read back before it is
// presented shows the first room from the player's start (its walls in the room's colour, the
// next rooms and the soldier in room b through the portals), not the clear colour.
#include "gameplay/sample/SampleMesaRun.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;
using sampletest::PixelText;

constexpr int kWidth = sampletest::kMesaWidth;
constexpr int kHeight = sampletest::kMesaHeight;

// Screen pixels from the centre to just past the crosshair's arm and rim.
constexpr int kPastCrosshair = (sample::kHudCrosshairGap + sample::kHudCrosshairArm + sample::kHudRim) * kHeight / 640 + 4;

Pixel MissionPixel(int x, int y)
{
    return sampletest::MesaPixel(x, y);
}

// The shaders' colours come back within a few steps (medium float precision).
bool Near(Pixel p, sample::Colour c)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[static_cast<std::size_t>(i)] - c[static_cast<std::size_t>(i)]) > 6)
            return false;
    return true;
}

std::string Text(Pixel p)
{
    return PixelText(p);
}

TEST(SampleMissionMesa, ThePlayerSeesTheFirstRoomAndTheNextThroughThePortal)
{
    std::map<Pixel, int> colours;
    std::vector<Pixel> probes;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame&) {
        if (!sampletest::HasMesaFrame())
            return;
        for (int y = 0; y < kHeight; y += 8)
            for (int x = 0; x < kWidth; x += 8)
                ++colours[MissionPixel(x, y)];
        // The centre probe sits just right of the HUD's crosshair, which is drawn over the centre.
        probes = {MissionPixel(kWidth / 2 + kPastCrosshair, kHeight / 2), MissionPixel(40, kHeight / 2), MissionPixel(kWidth - 40, kHeight / 2),
                  MissionPixel(kWidth / 2, kHeight - 20), MissionPixel(kWidth / 2, 20)};
    });
    bool const ready = run.ready, played = run.played;
    std::string const why = run.why;
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(played) << why;
    ASSERT_EQ(probes.size(), 5u);
    // From the start in room a looking along +x: the ray by the screen's centre passes
    // the first portal and meets soldier_b in room b (or, past it, room c's far wall); room
    // a's side walls at the edges, its floor below, its ceiling above.
    Pixel const centre = probes[0], left = probes[1], right = probes[2], bottom = probes[3], top = probes[4];
    EXPECT_TRUE(Near(centre, sample::kSoldierColour) || Near(centre, sample::WallColour(2))) << Text(centre);
    EXPECT_TRUE(Near(left, sample::WallColour(0))) << Text(left);
    EXPECT_TRUE(Near(right, sample::WallColour(0))) << Text(right);
    EXPECT_TRUE(Near(bottom, sample::kFloorColour)) << Text(bottom);
    EXPECT_TRUE(Near(top, sample::kCeilingColour)) << Text(top);
    // Room b shows through the first portal, room c through both, the soldier stands in b;
    // nothing is left in the clear colour.
    int roomB = 0, roomC = 0, soldier = 0;
    for (auto const& [p, n] : colours) {
        EXPECT_NE(p, (Pixel{0, 0, 0})) << n << " samples of the clear colour";
        roomB += Near(p, sample::WallColour(1)) ? n : 0;
        roomC += Near(p, sample::WallColour(2)) ? n : 0;
        soldier += Near(p, sample::kSoldierColour) ? n : 0;
    }
    EXPECT_GT(roomB, 0) << "room b through the portal";
    EXPECT_GT(roomC, 0) << "room c through both portals";
    EXPECT_GT(soldier, 0) << "soldier_b in room b";
}

} // namespace
