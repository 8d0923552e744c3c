// Objects' sounds through the game's sound manager: positioned at the object (or at a turned,
// scaled offset) unless 2-D or the main character's; none while a cutscene is skipped; states
// whose instruction plays a sound load it when the state is made.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using G = GameObject;
using vec3 = G::vec3;

// Installs itself as the game's sound manager for as long as it lives and writes down what is
// asked of it. The destructor sets the instance to null and does not restore an earlier one, so
// two of these must not overlap.
struct Sounds : SoundManager {
    Sounds() { s_instance = this; }
    ~Sounds() override { s_instance = nullptr; }
    struct Played {
        int id;
        // Kept apart from the position, because a sound without a position is logged with a
        // default vector that could also be a real place.
        bool positioned;
        vec3 at;
        bool loop;
        bool topPriority;
    };
    int PlayEx(int id, vector3d const* at, bool loop, float, float, int, bool top, void*, int, float, float) override
    {
        // The position is copied out of the pointer, so the record stays readable after the
        // caller's vector is gone.
        played.push_back({id, at != nullptr, at ? *at : vec3(), loop, top});
        return 1;
    }
    void Stop(int id, int) override { stopped.push_back(id); }
    void LoadSound(int id, bool) override { loaded.push_back(id); }
    std::vector<Played> played;
    std::vector<int> stopped, loaded;
};

// The sound manager is the first member, so it is installed before the world is built and removed
// after the world is destroyed.
struct ObjectSounds : ::testing::Test {
    // Sets the name and flags directly and skips Load, so these objects have no record behind
    // them.
    G* Add(char const* name, std::uint32_t flags)
    {
        auto* o = new G(G::kTypeObject, nullptr, &world);
        o->m_name = name;
        o->m_flags = flags;
        manager.Add(o, false);
        return o;
    }
    Sounds sounds;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

} // namespace

// Both objects ask for top priority, yet the 2-D one is logged without it and without a position.
TEST_F(ObjectSounds, PositionedUnlessTwoDimensionalAndNoneWhileACutsceneIsSkipped)
{
    G* radio = Add("radio", 0);
    radio->SetPosition({10, 20, 30});
    G* music = Add("music", G::SOUND_2D);
    radio->PlaySound(5, true, true, 0, 1.0f);
    music->PlaySound(6, false, true, 0, 1.0f);
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_TRUE(sounds.played[0].positioned);
    EXPECT_EQ(sounds.played[0].at, vec3(10, 20, 30));
    EXPECT_TRUE(sounds.played[0].loop);
    EXPECT_TRUE(sounds.played[0].topPriority);
    EXPECT_FALSE(sounds.played[1].positioned);
    EXPECT_FALSE(sounds.played[1].topPriority) << "only a positioned sound takes the priority";
    world.SetSkippingCutscene(true);
    radio->PlaySound(5, false, false, 0, 1.0f);
    // The offset variant is tried as well, since it must respect the skipped cutscene too; the
    // count stays at the two sounds played before.
    radio->PlaySoundOffset(5, {1, 0, 0}, false, false, 0, 1.0f);
    EXPECT_EQ(sounds.played.size(), 2u);
    radio->StopSound(5, 100);
    EXPECT_EQ(sounds.stopped, std::vector<int>{5}) << "stopping still stops";
}

// The offset is scaled first, then turned, then added to the position. At a quarter turn (10, 1,
// 0) becomes (20, 3, 0) by the scale, (0, 3, 20) by the turn, and (100, 3, 120) in the world.
// Turning before scaling would multiply by the wrong axis and give z = 140.
TEST_F(ObjectSounds, AnOffsetIsScaledAndTurnedByTheYaw)
{
    G* truck = Add("truck", 0);
    truck->SetPosition({100, 0, 100});
    truck->m_scale = {2, 3, 4};
    struct Case {
        float yaw;
        vec3 offset;
        vec3 expected;
    };
    float const q = 1.57079632679f;
    for (Case const c : {Case{0.0f, {10, 1, 0}, {120, 3, 100}}, Case{q, {10, 1, 0}, {100, 3, 120}},
                         Case{q, {0, 0, 10}, {60, 0, 100}}, Case{2 * q, {10, 0, 10}, {80, 0, 60}}}) {
        sounds.played.clear();
        truck->m_rotation.Y = c.yaw;
        truck->PlaySoundOffset(9, c.offset, false, false, 0, 1.0f);
        ASSERT_EQ(sounds.played.size(), 1u);
        // A tolerance is needed because the sine and cosine of a rounded quarter turn are not
        // exactly 1 and 0.
        EXPECT_NEAR(sounds.played[0].at.X, c.expected.X, 1e-3f) << c.yaw;
        EXPECT_NEAR(sounds.played[0].at.Y, c.expected.Y, 1e-3f) << c.yaw;
        EXPECT_NEAR(sounds.played[0].at.Z, c.expected.Z, 1e-3f) << c.yaw;
    }
}

// Instructions 101, 103 and 109 load the sound named by their argument. With 106 the argument is
// 0, so the door's own script argument, 77, is taken instead. The others load nothing and give -1.
TEST_F(ObjectSounds, StatesWithASoundInstructionLoadItsSound)
{
    G* door = Add("door", 0);
    door->m_scriptArg = 77;
    struct Case {
        int instruction;
        int arg;
        int loaded;  // -1: none
    };
    for (Case const c : {Case{100, 5, -1}, Case{101, 5, 5}, Case{102, 5, -1}, Case{103, 5, 5}, Case{106, 0, 77},
                         Case{109, 8, 8}, Case{110, 5, -1}, Case{-1, 5, -1}}) {
        sounds.loaded.clear();
        Structs::GameObjectState record;
        record.type = GameObjectState::kPlain;
        record.instruction = c.instruction;
        record.instructionArg = c.arg;
        GameObjectState state(record);
        // The result and the manager's log are compared separately: the id must be returned and
        // also be requested exactly once.
        EXPECT_EQ(state.ResolveSounds(*door), c.loaded) << c.instruction;
        EXPECT_EQ(sounds.loaded, c.loaded < 0 ? std::vector<int>{} : std::vector<int>{c.loaded}) << c.instruction;
    }
}
