// Target boxes from projected bones: chest and legs boxes, missing bones, non-human targets, and
// the head circle with its near miss.
#include "WeaponFixture.h"

#include "Weapons/TargetScreenBoxes.h"

#include <string>

using BoxesTest = SkeletonWorld;

TEST_F(BoxesTest, ChestBoxHoldsShouldersHeadAndSpine)
{
    Character* t = Soldier();
    t->SetPosition({100.0f, 0.0f, 500.0f});
    TargetScreenBoxes::ScreenRect const chest = boxes.GetChestScreenRect(*t);
    ASSERT_TRUE(chest.valid);
    // The upper arms lie 20 units to each side, so the box is wider than its bones by 16.5 each
    // way. Its top and bottom are the head at 170 and the spine at 110, negative because screen y
    // runs downward.
    EXPECT_FLOAT_EQ(chest.left, 100.0f - 36.5f);
    EXPECT_FLOAT_EQ(chest.right, 100.0f + 36.5f);
    EXPECT_FLOAT_EQ(chest.top, -170.0f);
    EXPECT_FLOAT_EQ(chest.bottom, -110.0f);
    EXPECT_TRUE(chest.Contains({100.0f, -140.0f}));
    EXPECT_FALSE(chest.Contains({100.0f, -100.0f}));
    TargetScreenBoxes::ScreenRect const legs = boxes.GetLegsScreenRect(*t);
    ASSERT_TRUE(legs.valid);
    EXPECT_FLOAT_EQ(legs.left, 86.0f);
    EXPECT_FLOAT_EQ(legs.right, 114.0f);
    EXPECT_FLOAT_EQ(legs.top, -110.0f);
    EXPECT_FLOAT_EQ(legs.bottom, -5.0f);
    // Scaling keeps the centre: the half width of 14, set by the feet, becomes 56 around x 100.
    TargetScreenBoxes::ScreenRect const wide = legs.Scaled(4.0f);
    EXPECT_FLOAT_EQ(wide.left, 100.0f - 56.0f);
    EXPECT_TRUE(wide.Contains({100.0f + 50.0f, -60.0f}));
}

TEST_F(BoxesTest, MissingBoneOrNonHumanTargetHasNoBox)
{
    Character* t = Soldier();
    for (char const* bone : {"Bip01_Head", "Bip01_R_UpperArm", "Bip01_Spine"}) {
        // The full skeleton is put back after each round, so one bone at a time is missing.
        auto const saved = bones;
        bones.erase(bone);
        EXPECT_FALSE(boxes.GetChestScreenRect(*t).valid) << bone;
        bones = saved;
    }
    bones.erase("Bip01_L_Foot");
    EXPECT_FALSE(boxes.GetLegsScreenRect(*t).valid);
    EXPECT_TRUE(boxes.GetChestScreenRect(*t).valid);
    // The mark alone rules the target out, although the head is still among the bones.
    t->SetHasHeadBone(false);
    EXPECT_FALSE(boxes.GetChestScreenRect(*t).valid);
    EXPECT_FALSE(boxes.CheckHeadShotHit(*Player(), *t, {0.0f, 0.0f}));
    EXPECT_FALSE(TargetScreenBoxes::ScreenRect{}.Contains({0.0f, 0.0f}));
}

TEST_F(BoxesTest, HeadCircleEdgeCountsAndNearMissesAlarm)
{
    Character* shooter = Player();
    shooter->SetPosition({0.0f, 0.0f, -1000.0f});
    Character* t = Soldier();
    t->SetPosition({0.0f, 0.0f, 0.0f});
    vec3 const head = t->GetHeadPosition();
    vec2 const c(head.X, -head.Y);
    // Across the line of fire the head is 15 units wide each way.
    struct Case {
        float dx;
        bool hit, alarmed;
    };
    for (Case const k : {Case{0.0f, true, false}, Case{15.0f, true, false}, Case{30.0f, false, true},
                         Case{45.0f, false, true}, Case{60.0f, false, false}}) {
        // An earlier near miss leaves the target alarmed, so the mark is cleared for each case.
        // Offset 15 is the edge and still hits, 45 still alarms, and 60 does neither.
        t->SetAlarmed(false);
        EXPECT_EQ(boxes.CheckHeadShotHit(*shooter, *t, {c.X + k.dx, c.Y}), k.hit) << k.dx;
        EXPECT_EQ(t->IsAlarmed(), k.alarmed) << k.dx;
    }
}
