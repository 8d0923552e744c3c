// The ledge of the played sample, on Mesa with the program's own screen: room a's lower corner
// lies below the rest of the room. The player walking off the ledge with the movement stick
// jumps down and lands on the lower floor; backing towards it he stays on top; from below, the
// steps along the far wall bring him back up.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

// Where the player stood and what he did in one walk.
struct LedgeWalk {
    vec3 end;
    float lowest = 0.0f;
    bool jumped = false, jumpingAtEnd = true;
};

struct LedgeSeen {
    std::string why;
    float top = 0.0f;  // the player's height on the room's floor
    LedgeWalk back, off, up;
};

class LedgeWalker {
public:
    LedgeWalker(sampletest::SampleGame& game, Character& player) : m_game(game), m_player(player) {}

    // The player put at (x, y, z) facing yaw (0 faces +z), a few frames to settle.
    void Place(float x, float y, float z, float yaw)
    {
        m_player.SetPosition(vec3(x, y, z));
        m_player.SetRotation(vec3(0.0f, yaw, 0.0f));
        m_player.UpdateFloor(false);
        m_player.UpdateObstruction();
        for (int i = 0; i < 3; ++i)
            m_game.Frame();
    }
    // The movement stick held pushed all the way (up: forward, down: back) for up to frames
    // frames, or until done says so.
    template <typename Done>
    LedgeWalk Walk(bool forward, int frames, Done done)
    {
        sampletest::Fingers fingers(m_game);
        auto stick = [](int dy) {
            return sampletest::HudOnScreen(static_cast<float>(sample::kHudMoveStick[0]),
                                           static_cast<float>(sample::kHudMoveStick[1] + dy));
        };
        int const push = (sample::kHudStickReach + 20) * (forward ? -1 : 1);
        LedgeWalk w;
        w.lowest = m_player.GetPosition().Y;
        std::uint32_t const thumb = fingers.Down(stick(0));
        fingers.Frames(1);
        fingers.Move(thumb, stick(push));
        for (int i = 0; i < frames && !done(); ++i) {
            m_game.Frame();
            w.jumped = w.jumped || m_player.IsJumpingDown();
            w.lowest = std::min(w.lowest, m_player.GetPosition().Y);
        }
        fingers.Up(thumb, stick(push));
        fingers.Frames(3);
        w.end = m_player.GetPosition();
        w.jumpingAtEnd = m_player.IsJumpingDown();
        return w;
    }

private:
    sampletest::SampleGame& m_game;
    Character& m_player;
};

TEST(SampleLedgeMesa, ThePlayerJumpsDownTheLedgeLandsBelowAndClimbsTheStepsBack)
{
    LedgeSeen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!player) {
            seen.why = "no player";
            return;
        }
        LedgeWalker walker(game, *player);
        seen.top = player->GetPosition().Y;
        float const before = sample::kLowerFloorZ0 - 150.0f;  // two tiles before the ledge
        // His back to the ledge, backing towards it.
        walker.Place(250.0f, seen.top, before, 3.1415927f);
        seen.back = walker.Walk(false, 60, [] { return false; });
        // Facing it, walking on.
        walker.Place(250.0f, seen.top, before, 0.0f);
        seen.off = walker.Walk(true, 120, [&] {
            return player->GetPosition().Z > sample::kLowerFloorZ0 + 60.0f && !player->IsJumpingDown();
        });
        // On the lower floor's first tile by the far wall, facing along the steps (+x).
        walker.Place(50.0f, seen.top - sample::kLedgeDrop, sample::kRoomSize - 50.0f, -3.1415927f / 2.0f);
        seen.up = walker.Walk(true, 200, [&] { return player->GetPosition().X > sample::kLowerFloorX1 + 60.0f; });
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    float const low = seen.top - sample::kLedgeDrop;

    // Backing: held at the edge, on top.
    EXPECT_FALSE(seen.back.jumped) << "no jump-down walking backwards";
    EXPECT_LT(seen.back.end.Z, sample::kLowerFloorZ0) << "held at the edge";
    EXPECT_GT(seen.back.end.Z, sample::kLowerFloorZ0 - 50.0f) << "he went back as far as the edge";
    EXPECT_NEAR(seen.back.end.Y, seen.top, 1.0f);

    // Walking off: a jump-down, landed on the lower floor beyond the edge.
    EXPECT_TRUE(seen.off.jumped) << "the walk off the edge started a jump-down";
    EXPECT_FALSE(seen.off.jumpingAtEnd) << "it landed";
    EXPECT_GT(seen.off.end.Z, sample::kLowerFloorZ0) << "over the lower floor";
    EXPECT_NEAR(seen.off.end.Y, low, 1.0f) << "standing on the lower floor";
    EXPECT_GE(seen.off.lowest, low - 1.0f) << "never below the floor it landed on";

    // The steps: up to the room's floor along the wall, kept from the lower floor by the rail.
    EXPECT_FALSE(seen.up.jumped);
    EXPECT_GT(seen.up.end.X, sample::kLowerFloorX1) << "past the last step";
    EXPECT_NEAR(seen.up.end.Z, sample::kRoomSize - 50.0f, 30.0f);
    EXPECT_NEAR(seen.up.end.Y, seen.top, 1.0f) << "up on the room's floor";
}

} // namespace
