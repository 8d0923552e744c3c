/*
 * Tests which targets a shot hits and on which body part, and whether a point lies in a target's
 * detection zone, using plain boxes and numbers instead of a world. A judge with fixed answers
 * stands in for the game's knowledge of ranges and body boxes, and a scripted random source makes
 * the roll repeatable. A resolver is first given the targets and the reticle's box, from which it
 * picks its candidates; a roll then chooses a point in the cone and tests the candidates against
 * it. The detection zone tests need neither judge nor resolver.
 */
#include "Hud/Aim/HudLockTarget.h"
#include "Hud/Aim/HudShotResolver.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using V = HUDControl::Vec;

namespace {

// Hands out distinct addresses to serve as identities and map keys; no object lives there, so they
// must not be dereferenced. Addresses rise with the index, which lets a test compare them with
// less-than. The index has to stay from 0 to 15.
GameObject* Obj(int i)
{
    static char storage[16];
    return reinterpret_cast<GameObject*>(&storage[i]);
}

// Targets standing upright: the chest is the middle third of the box, the legs the lower third,
// the head a square at the top.
struct FakeJudge : HudShotResolver::Judge {
    std::map<GameObject*, float> distance;
    std::map<GameObject*, HudBox> boxes;
    // In the same unit as the distances given to Add, not squared.
    float headRange = 1000;
    float maxRange = 5000;
    bool legsAllowed = true;
    std::map<GameObject*, bool> nearMiss;
    std::vector<GameObject*> closeBullets;

    bool IsInShootRange(GameObject* t, int part) const override
    {
        // A target that was not registered through Add throws here, as it does in the box lookups
        // below.
        float const d = distance.at(t);
        if (d > maxRange)
            return false;
        // The maximum range binds each part; part 3, the head, has the shorter limit on top. At
        // distance 800 with a head range of 500 the head is refused while the chest is still in
        // range.
        return part != 3 || d <= headRange;
    }
    // Index 9 is kept for the one target that is not a character.
    bool IsCharacter(GameObject* t) const override { return t != Obj(9); }
    float DistanceSqFromAttacker(GameObject* t) const override { return distance.at(t) * distance.at(t); }
    bool CheckHeadShotHit(GameObject* t, V const& p) const override
    {
        HudBox const b = boxes.at(t);
        // The head strip is as wide as the box and half a third high. In a box from 100 to 400 it
        // runs from 100 to 150, the chest from 200 to 300 and the legs from 300 to 400; between
        // 150 and 200 lies none of the three.
        float const third = (b.bottom - b.top) / 3;
        return HudShotResolver::Contains({b.left, b.top, b.right, b.top + third / 2}, p);
    }
    HudBox GetChestScreenRect(GameObject* t) const override
    {
        HudBox const b = boxes.at(t);
        float const third = (b.bottom - b.top) / 3;
        return {b.left, b.top + third, b.right, b.top + 2 * third};
    }
    HudBox GetLegsScreenRect(GameObject* t) const override
    {
        HudBox const b = boxes.at(t);
        float const third = (b.bottom - b.top) / 3;
        return {b.left, b.top + 2 * third, b.right, b.bottom};
    }
    bool CanHitLegs(GameObject*) const override { return legsAllowed; }
    // The count is asked first because at() throws for a target that has had no near miss.
    bool HasNearMiss(GameObject* t) const override { return nearMiss.count(t) && nearMiss.at(t); }
    void SetNearMiss(GameObject* t) override { nearMiss[t] = true; }
    void ReceivedCloseBullet(GameObject* t) override { closeBullets.push_back(t); }

    // Stores the box and distance that the judge answers from and returns the matching target for
    // PrepareShoot, so that both sides agree on the same box. One seen point is enough for these
    // tests.
    HudLockTarget Add(int i, HudBox box, float d)
    {
        boxes[Obj(i)] = box;
        distance[Obj(i)] = d;
        HudLockTarget t;
        t.object = Obj(i);
        t.rect = box;
        t.pointCount = 1;
        return t;
    }
};

// A random source giving back its numbers in turn.
HudShotResolver::Random Sequence(std::vector<int> values)
{
    // The index is shared so that copies of the function go on from the same place instead of each
    // starting over. It wraps round at the end, so the list must not be empty.
    auto i = std::make_shared<std::size_t>(0);
    return [values, i] { return values[(*i)++ % values.size()]; };
}

} // namespace

TEST(HudShot, NoTargetsNoHits)
{
    FakeJudge judge;
    HudShotResolver shot(judge, Sequence({0}));
    shot.PrepareShoot({}, {0, 0, 100, 100});
    EXPECT_TRUE(shot.GetCandidates().empty());
    HudShotResolver::Result r[5];
    V p;
    EXPECT_EQ(shot.ShootRoll({50, 50}, 10, r, 5, p), 0);
}

TEST(HudShot, OnePelletHitsOverlappingTargetsNearestFirst)
{
    FakeJudge judge;
    // The farther target is listed first, so finding Obj(2) in front proves an ordering by
    // distance. The chests run from 300 to 400 and from 330 to 430, and (460, 360) lies in both.
    std::vector<HudLockTarget> targets = {judge.Add(1, {400, 200, 500, 500}, 900), judge.Add(2, {420, 230, 520, 530}, 300)};
    HudShotResolver shot(judge, Sequence({0, 0}));
    shot.PrepareShoot(targets, {440, 330, 480, 370});
    ASSERT_EQ(shot.GetCandidates().size(), 2u);
    EXPECT_EQ(shot.GetCandidates()[0]->object, Obj(2));
    HudShotResolver::Result r[5];
    V p;
    // Cone radius 0: the aim centre exactly; it is on both chests.
    ASSERT_EQ(shot.ShootRoll({460, 360}, 0, r, 5, p), 2);
    EXPECT_EQ(p, V(460, 360));
    EXPECT_EQ(r[0].object, Obj(2));
    EXPECT_EQ(r[1].object, Obj(1));
    EXPECT_EQ(r[0].part, HudShotResolver::kChest);
    // The caller's capacity bounds what is written.
    EXPECT_EQ(shot.ShootRoll({460, 360}, 0, r, 1, p), 1);
}

TEST(HudShot, PartsRangesAndNearMisses)
{
    FakeJudge judge;
    judge.headRange = 500;
    // Height 300 gives thirds of 100, so the cases aim at y 110 for the head, 250 for the chest
    // and 350 for the legs. The target stands at 800, beyond the head range of 500 set above.
    std::vector<HudLockTarget> targets = {judge.Add(1, {100, 100, 200, 400}, 800)};
    HudShotResolver shot(judge, Sequence({0, 0}));
    shot.PrepareShoot(targets, {0, 0, 1000, 1000});
    struct Case {
        char const* name;
        V centre;
        int count;
        int part;
    } const cases[] = {
        // Beyond the head-shot range a head hit is a chest hit.
        {"head beyond range", {150, 110}, 1, HudShotResolver::kChest},
        {"chest", {150, 250}, 1, HudShotResolver::kChest},
        {"legs", {150, 350}, 1, HudShotResolver::kLegs},
        {"outside the box", {250, 250}, 0, -1},
    };
    for (Case const& c : cases) {
        HudShotResolver::Result r[5];
        V p;
        ASSERT_EQ(shot.ShootRoll(c.centre, 0, r, 5, p), c.count) << c.name;
        // Without a hit nothing is expected in the results, so the part is looked at only when one
        // was counted.
        if (c.count) {
            EXPECT_EQ(r[0].part, c.part) << c.name;
        }
    }
    // The judge is asked anew on each roll, so changing its limits here acts on the candidates
    // already prepared.
    judge.headRange = 1000;
    HudShotResolver::Result r[5];
    V p;
    ASSERT_EQ(shot.ShootRoll({150, 110}, 0, r, 5, p), 1);
    EXPECT_EQ(r[0].part, HudShotResolver::kHead);

    // Legs not allowed (a human of whom one point is seen): a miss near the chest alarms it.
    judge.legsAllowed = false;
    EXPECT_EQ(shot.ShootRoll({150, 350}, 0, r, 5, p), 0);
    EXPECT_TRUE(judge.HasNearMiss(Obj(1)));
    EXPECT_EQ(judge.closeBullets.size(), 1u);
    // Beyond the maximum range nothing is hit.
    judge.maxRange = 100;
    EXPECT_EQ(shot.ShootRoll({150, 250}, 0, r, 5, p), 0);
}

TEST(HudShot, CandidatesAreTheFirstFiveOverlappingAndOnlyCharactersAreHit)
{
    FakeJudge judge;
    std::vector<HudLockTarget> targets;
    for (int i = 0; i < 7; ++i)
        targets.push_back(judge.Add(i, {0, 0, 100, 300}, 100.0f * (7 - i)));
    // Touching edges do not overlap.
    targets.push_back(judge.Add(8, {100, 0, 200, 300}, 1));
    HudShotResolver shot(judge, Sequence({0, 0}));
    shot.PrepareShoot(targets, {50, 50, 100, 100});
    ASSERT_EQ(shot.GetCandidates().size(), 5u);
    for (auto const* c : shot.GetCandidates())
        EXPECT_LT(c->object, Obj(5));
    // The aim point is in the middle of this target's chest and well in range, so only its not
    // being a character can keep it from being hit.
    std::vector<HudLockTarget> thing = {judge.Add(9, {0, 0, 100, 300}, 10)};
    shot.PrepareShoot(thing, {0, 0, 100, 100});
    HudShotResolver::Result r[5];
    V p;
    EXPECT_EQ(shot.ShootRoll({50, 150}, 0, r, 5, p), 0);
}

// The first number modulo 100 gives hundredths of the cone's radius, the second the angle in
// degrees, with 90 pointing towards larger y. With radius 10, 1234 leaves 34, so 3.4 units, and at
// 270 degrees the point is (100, 96.6); -1 wraps to 99, so 9.9 units.
TEST(HudShot, TheRollIsUniformInRadiusWithinTheCone)
{
    FakeJudge judge;
    struct Case {
        int r1, r2;
        V point;
    } const cases[] = {
        {50, 0, {105, 100}},
        {199, 90, {100, 109.9f}},
        // A source returning a negative number still lands in the cone.
        {-1, 180, {90.1f, 100}},
        {1234, 270, {100, 96.6f}},
    };
    for (Case const& c : cases) {
        HudShotResolver shot(judge, Sequence({c.r1, c.r2}));
        HudShotResolver::Result r[5];
        V p;
        // No targets were prepared; the point is answered all the same, and the count of hits is
        // of no interest here.
        shot.ShootRoll({100, 100}, 10, r, 5, p);
        EXPECT_NEAR(p.X, c.point.X, 1e-3f) << c.r1;
        EXPECT_NEAR(p.Y, c.point.Y, 1e-3f) << c.r1;
    }
}

TEST(HudLockTarget, DetectionZones)
{
    // The centre is (501, 301), from which the offsets in the cases are measured. Half of the 50
    // by 73 zone is 25 and 36.5, so the cases step just inside or outside these; from the hip the
    // same box gets a narrower zone.
    HudBox const tiny{500, 300, 502, 302};
    // Mode 0 is the zone for picking a new target, 1 the wider one for keeping a lock, 2 the whole
    // body and 3 the upper body. The body zone is an ellipse: (99, 99) is inside the box from 0 to
    // 100, but 0.98 squared twice is 1.92, more than 1.
    struct Case {
        char const* name;
        HudBox box;
        V point;
        int mode, scale;
        bool iron;
        bool inside;
    } const cases[] = {
        // A target 2 pixels wide in iron sight still has a zone 50 wide and 73 high.
        {"iron pick edge x", tiny, {501 + 24.9f, 301}, 0, 100, true, true},
        {"iron pick beyond x", tiny, {501 + 25.1f, 301}, 0, 100, true, false},
        {"iron pick edge y", tiny, {501, 301 + 36.4f}, 0, 100, true, true},
        {"hip pick beyond x", tiny, {501 + 20.1f, 301}, 0, 100, false, false},
        {"zone scale 0", tiny, {501, 301}, 0, 0, false, false},
        {"outside the viewport", {-50, 0, 10, 10}, {-1, 5}, 2, 100, false, false},
        {"body corner outside the ellipse", {0, 0, 100, 100}, {99, 99}, 2, 100, false, false},
        {"upper body centre", {0, 0, 100, 200}, {50, 50}, 3, 100, false, true},
        {"upper body misses the legs", {0, 0, 100, 200}, {50, 150}, 3, 100, false, false},
        {"keep lock is wider", tiny, {501 + 54, 301}, 1, 100, true, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(HudLockTarget::IsPointInDetectionZone(c.box, c.point, c.mode, c.scale, c.iron, 1024, 768), c.inside)
            << c.name;
}
