// On Mesa, the sample mission's radar turns with the player: its compass mark stands where his
// heading in whole degrees puts it, and soldier_b's blip keeps its place against the mark
// whichever way he faces, in the frames read back.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace samplecompass {
namespace {

namespace sample = vntools::sample;

using sampletest::kHudPerPixel;

// The radar's square in the frame, pixels, from its own colour's extent (the screen's stretch
// may move and scale the HUD's clips): left, top, right, bottom; all 0 when not seen.
struct Square {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Square RadarSquare()
{
    Square q{1e9, 1e9, -1, -1};
    double const far = sample::kHudRadar[0] + 2.0 * sample::kHudRadarSize;
    for (int py = 0; py < static_cast<int>(far / kHudPerPixel); ++py)
        for (int px = 0; px < static_cast<int>(far / kHudPerPixel); ++px)
            if (sampletest::NearColour(sampletest::MesaPixel(px, py), sample::kHudRadarColour, 10)) {
                q = {std::min(q.x0, px + 0.0), std::min(q.y0, py + 0.0), std::max(q.x1, px + 1.0), std::max(q.y1, py + 1.0)};
            }
    return q.x1 < 0 ? Square{} : q;
}

// Pixels of a colour over the radar: their centre's angle around the radar's centre, degrees
// anticlockwise from the top in 0 to 360, and its distance from it in the radar's HUD units;
// count 0 for none.
struct Seen {
    double angle = 0, reach = 0;
    int count = 0;
};

Seen OnTheRadar(Square const& q, sample::HudColour const& colour)
{
    Seen s;
    double sx = 0, sy = 0;
    for (int py = static_cast<int>(q.y0); py < static_cast<int>(q.y1); ++py)
        for (int px = static_cast<int>(q.x0); px < static_cast<int>(q.x1); ++px)
            if (sampletest::NearColour(sampletest::MesaPixel(px, py), colour, 12)) {
                sx += px + 0.5;
                sy += py + 0.5;
                ++s.count;
            }
    if (s.count == 0)
        return s;
    double const size = sample::kHudRadarSize;
    double const dx = (sx / s.count - (q.x0 + q.x1) / 2) * size / (q.x1 - q.x0);
    double const dy = (sy / s.count - (q.y0 + q.y1) / 2) * size / (q.y1 - q.y0);
    s.reach = std::hypot(dx, dy);
    s.angle = std::fmod(std::atan2(-dx, -dy) * 57.29577951308232 + 360.0, 360.0);
    return s;
}

// The difference of two angles, degrees, in -180 to 180.
double Apart(double a, double b)
{
    double const d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return d;
}

TEST(SampleCompassMesa, TheCompassMarkFollowsTheHeadingAndTheBlipsTurnWithIt)
{
    struct Case {
        double heading;  // degrees
        double frame;    // the compass's frame the heading gives: whole degrees in 0 to 360
        Seen mark, blip;
        Square square;
    };
    std::vector<Case> cases = {{0.0, 0, {}, {}, {}},     {45.5, 45, {}, {}, {}},   {120.0, 120, {}, {}, {}},
                               {200.9, 200, {}, {}, {}}, {-60.5, 300, {}, {}, {}}, {359.6, 359, {}, {}, {}}};
    std::string missing;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        if (!m.hud || !m.player || !m.target || !sampletest::HasMesaFrame()) {
            missing = !m.hud ? "no HUD" : !m.player ? "no player" : !m.target ? "no objective target" : "no frame";
            return;
        }
        // The sentry behind the start would put a second blip on the radar.
        if (Character* sentry = sampletest::NamedCharacter(game, sample::kPostSentryName))
            sentry->Unspawn(false);
        for (Case& c : cases) {
            m.player->SetRotation({0.0f, static_cast<float>(c.heading / 57.29577951308232), 0.0f});
            for (int i = 0; i < 4; ++i)
                game.Frame();
            c.square = RadarSquare();
            c.mark = OnTheRadar(c.square, sample::kHudCompassColour);
            c.blip = OnTheRadar(c.square, sample::kHudEnemyBlipColour);
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    for (Case const& c : cases) {
        std::printf("heading %.1f: the radar at %.0f, %.0f to %.0f, %.0f px; the mark at %.1f degrees, %.1f from the centre; the blip at %.1f degrees, %.1f from it\n",
                    c.heading, c.square.x0, c.square.y0, c.square.x1, c.square.y1, c.mark.angle, c.mark.reach, c.blip.angle, c.blip.reach);
        ASSERT_GT(c.square.x1, 0.0) << "no radar at heading " << c.heading;
        ASSERT_GT(c.mark.count, 0) << "no compass mark at heading " << c.heading;
        EXPECT_NEAR(Apart(c.mark.angle, c.frame), 0.0, 2.0) << "heading " << c.heading;
        EXPECT_NEAR(c.mark.reach, sample::kHudCompassReach, 1.5) << "heading " << c.heading;
        ASSERT_GT(c.blip.count, 0) << "no blip for soldier_b at heading " << c.heading;
    }
    // The blip stands apart from the mark by soldier_b's bearing from heading 0, whatever the
    // heading: the compass turns the way the radar does.
    double const bearing = Apart(cases.front().blip.angle, cases.front().mark.angle);
    for (Case const& c : cases)
        EXPECT_NEAR(Apart(Apart(c.blip.angle, c.mark.angle), bearing), 0.0, 4.0) << "heading " << c.heading;
    // The blip itself turned: from heading 0 to 120 it moved by about as much on the radar.
    EXPECT_GT(std::fabs(Apart(cases[2].blip.angle, cases[0].blip.angle)), 100.0);
}

} // namespace
} // namespace samplecompass
