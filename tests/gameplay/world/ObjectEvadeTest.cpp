// The evade state's direction, in the object's own frame: away along the last hit (the object's
// facing without one), with the character's obstructors marked only while it is chosen.
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vec3 = GameObject::vec3;

struct Evader : GameObject {
    explicit Evader(World* world) : GameObject(kTypeCharacter, nullptr, world) {}
    bool GetLastHitDirection(vec3& d) const override
    {
        d = hit;
        return hasHit;
    }
    void SetEvadeObstructors(bool on) override
    {
        EXPECT_NE(on, applied) << "marked and taken off in pairs";
        applied = on;
        ++switches;
    }
    vec3 hit;
    bool hasHit = false;
    bool applied = false;
    int switches = 0;
};

} // namespace

TEST(Evade, AwayAlongTheHitInTheObjectsFrame)
{
    WorldScene scene;
    World world{scene};
    Evader e(&world);
    float const q = 1.57079632679f;
    struct Row {
        float yaw;
        bool hasHit;
        vec3 hit;
        vec3 expected;
    };
    Row const rows[] = {
        {0.0f, false, {}, {0, 0, 1}},
        {1.0f, false, {}, {0, 0, 1}},
        {-2.5f, false, {}, {0, 0, 1}},
        {0.0f, true, {0, 0, 5}, {0, 0, 1}},
        {0.0f, true, {0, 0, -5}, {0, 0, -1}},
        {0.0f, true, {3, 7, 0}, {-1, 0, 0}},
        {0.0f, true, {-3, 0, 0}, {1, 0, 0}},
        // Facing -x (yaw a quarter turn), a hit travelling -x goes ahead, +z to the side +x is at
        // yaw 0.
        {q, true, {-4, 0, 0}, {0, 0, 1}},
        {q, true, {0, 0, 4}, {-1, 0, 0}},
    };
    for (Row const& row : rows) {
        e.m_rotation.Y = row.yaw;
        e.hasHit = row.hasHit;
        e.hit = row.hit;
        e.switches = 0;
        vec3 const d = e.GetEvadeDirection();
        SCOPED_TRACE(::testing::Message() << "yaw " << row.yaw << " hit " << row.hit.X << "," << row.hit.Z);
        EXPECT_NEAR(d.X, row.expected.X, 1e-4f);
        EXPECT_NEAR(d.Y, 0.0f, 1e-4f);
        EXPECT_NEAR(d.Z, row.expected.Z, 1e-4f);
        EXPECT_EQ(e.switches, 2);
        EXPECT_FALSE(e.applied);
    }
}
