// Remote players' legs: the stance from the match state and the walk cycle by direction; the
// bones that make a model human.
#include "CharacterFixture.h"

#include "World/WorldScene.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

// A model whose animation of resource r is r, the mix of a and b is a * 10000 + b, every
// animation lasting 1000 ms, and whose nodes are the names given.
class Model : public LevelSceneObject {
public:
    explicit Model(std::set<std::string> nodes) : LevelSceneObject(1), m_nodes(std::move(nodes)) {}
    int FindAnim(int resId) const override { return resId; }
    // The ids stay unambiguous as long as b is below 10000: 853 and 857 give 8530857.
    int FindMixedAnim(int a, int b) override { return a * 10000 + b; }
    int GetAnimResId(int anim) const override { return anim; }
    // A missing animation, id -1, has no length.
    int GetAnimLength(int anim) const override { return anim >= 0 ? 1000 : 0; }
    bool HasNode(char const* name) const override { return m_nodes.count(name) != 0; }

private:
    std::set<std::string> m_nodes;
};

TEST(Legs, StanceSetsFromTheTable)
{
    Model model({});
    Character::SlaveStance s;
    // The first two ids are the forward and backward cycles, and each is mixed with both side
    // cycles, 857 for A and 855 for B. The last argument is the stride, the distance covered by
    // one full cycle.
    s.Init(&model, 853, 851, 857, 855, 255);
    EXPECT_EQ(s.fwdA, 8530857);
    EXPECT_EQ(s.fwdB, 8530855);
    EXPECT_EQ(s.backA, 8510857);
    EXPECT_EQ(s.backB, 8510855);
    EXPECT_EQ(s.stride, 255);
}

TEST(Legs, StanceFromTheMatchStateAndWeapon)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    struct Case {
        std::uint8_t byte6, byte7;
        bool variant;
        int stance;
    };
    // In byte 7, 0x20 gives stance 1 and 0x10 gives stance 2, which wins when both are set. The
    // value 6 in byte 6, stored from bit 2 up, gives stance 3 unless 0x10 is set. The weapon
    // variant adds 4 to the result, so 1 becomes 5 and 3 becomes 7.
    for (Case k : {Case{0, 0x00, false, 0}, Case{0, 0x20, false, 1}, Case{0, 0x30, false, 2}, Case{6 << 2, 0x20, false, 3},
                   Case{6 << 2, 0x10, false, 2}, Case{0, 0x20, true, 5}, Case{6 << 2, 0, true, 7}}) {
        c.SetSyncStateByte(6, k.byte6);
        c.SetSyncStateByte(7, k.byte7);
        c.SetWeaponMoveVariant(k.variant);
        EXPECT_EQ(c.SlaveStanceIndex(), k.stance) << int(k.byte6) << " " << int(k.byte7);
    }
}

TEST(Legs, WalkCycleByDirectionWithWeights)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    c.InitSlaveStances();  // no model: ids stay -1, strides are known
    // The ids follow the order fwdA, fwdB, backA, backB, so the returned number tells which mix
    // was picked. Byte 7 set to 0x20 below selects this stance.
    c.SetSlaveStance(1, {1, 2, 3, 4, 161});
    c.SetSyncStateByte(7, 0x20);
    float f = 0, s = 0;
    int stride = 0;
    // The weights are each axis' share of |x| + |z|: for (1, 3) that is 3/4 forward and 1/4
    // sideways. Positive z picks a forward mix and positive x picks an A mix.
    EXPECT_EQ(c.GetSlaveMoveAnim({1, 0, 3}, f, s, stride), 1);
    EXPECT_FLOAT_EQ(f, 0.75f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_EQ(stride, 161);
    EXPECT_EQ(c.GetSlaveMoveAnim({-1, 0, 3}, f, s, stride), 2);
    EXPECT_EQ(c.GetSlaveMoveAnim({1, 0, -1}, f, s, stride), 3);
    // A zero direction is neither forward nor to the right, so it falls to the backward B mix. The
    // forward weight must come out as 0, not as a division by zero.
    EXPECT_EQ(c.GetSlaveMoveAnim({0, 0, 0}, f, s, stride), 4);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(c.GetSlaveStances()[3].stride, 330);
}

}  // namespace

namespace {

struct BoneScene : WorldScene {
    std::unique_ptr<LevelSceneObject> Add3DObject(int) override
    {
        // Each model gets its own copy of the names, so they have to be filled in before the
        // character loads its mesh.
        return std::make_unique<Model>(nodes);
    }
    std::set<std::string> nodes;
};

TEST(Bones, AHeadBoneMakesAModelHuman)
{
    for (bool head : {false, true}) {
        BoneScene scene;
        // Both bones come and go together. Without them the model still loads, but the character
        // counts as neither human nor having a spine bone.
        if (head)
            scene.nodes = {"Bip01_Head", "Bip01_Spine1"};
        World world{scene};
        CharacterContext context;
        Character c(GameObject::kTypeCharacter, nullptr, &world, &context);
        auto r = CharacterRecord("modelled", 0, 10);
        r->meshId = 12;
        c.Load(std::move(r));
        ASSERT_NE(c.Get3DObject(), nullptr);
        EXPECT_EQ(c.IsHuman(), head);
        EXPECT_EQ(c.HasSpineBone(), head);
    }
}

}  // namespace

namespace {

// Must stay the same formula as Model::FindMixedAnim, or the expected ids below no longer match.
constexpr int Mix(int a, int b)
{
    return a * 10000 + b;
}

// A human remote copy of a match player on the stand-in model, its stance sets built.
struct RemoteLegs : ::testing::Test {
    // The order matters: the head bone has to be named before Load creates the model, and the
    // stance sets are built after it because their mixed ids come from the model. Without a model
    // they would stay -1.
    void SetUp() override
    {
        scene.nodes = {"Bip01_Head"};
        auto r = CharacterRecord("remote", 0, 100);
        r->meshId = 12;
        c.Load(std::move(r));
        c.m_flags |= GameObject::REMOTE_PLAYER | GameObject::VISIBLE;
        c.CreateSyncStateMP();
        c.InitSlaveStances();
        ASSERT_NE(model(), nullptr);
    }
    LevelSceneObject* model() const { return c.Get3DObject(); }
    // Moves the copy by (x, z) from where its legs last were, then updates its legs.
    void Step(float x, float z)
    {
        // Starting from the last leg position makes the distance exactly (x, z), whatever earlier
        // steps or cases did.
        c.m_position = c.GetLastSlavePos() + GameObject::vec3(x, 0.0f, z);
        c.UpdateSlaveLegAnim();
    }

    // Declaration order is a dependency order: the world uses the scene, and the character points
    // to the world and the context. Members are destroyed in reverse, so the character goes first.
    BoneScene scene;
    World world{scene};
    CharacterContext context;
    Character c{GameObject::kTypeCharacter, nullptr, &world, &context};
};

// These are bits of sync byte 7 and can be combined.
constexpr std::uint8_t kMoving = 0x08, kCrouched = 0x10, kWalking = 0x20;
// These are values of one field in byte 6 that starts at bit 2, so only one of them can hold at a
// time.
constexpr std::uint8_t kSprinting = 6 << 2, kSliding = 7 << 2;

TEST_F(RemoteLegs, WalkCycleAndWeightsByMovementAndStance)
{
    struct Case {
        char const* what;
        std::uint8_t byte6, byte7;
        bool variant;
        float yaw, x, z;
        int anim;  // -1: no leg animation
        float wFwd, wSide, time;
    };
    // Moving this far on both axes covers a diagonal of 51 in total, one fifth of the 255 stride.
    float const half = std::sqrt(0.5f) * 51.0f;
    float const kHalfPi = 1.5707964f;
    // The time is distance / stride * 1000 ms: 51 / 255 gives 200, and the strafe (30, 10) is 31.6
    // long, which gives 124. The step is first turned into the character's own facing, so at yaw
    // -pi/2 the world step (10, -30) counts as 30 to the right and 10 forward. Without the moving
    // bit, or while sliding, the legs get no animation even though the position changes.
    for (Case k : {
             Case{"still", 0, 0, false, 0, 0, 0, -1, 0, 0, 0},
             Case{"standing, slid along", 0, 0, false, 0, 0, 51, -1, 0, 0, 0},
             Case{"forward", 0, kMoving, false, 0, 0, 51, Mix(853, 855), 1, 0, 200},
             Case{"forward right", 0, kMoving, false, 0, half, half, Mix(853, 857), 0.5f, 0.5f, 200},
             Case{"back left", 0, kMoving, false, 0, -half, -half, Mix(851, 855), 0.5f, 0.5f, 200},
             Case{"strafe right", 0, kMoving, false, 0, 30, 10, Mix(853, 857), 0.25f, 0.75f, 124.0f},
             Case{"strafe left, a little back", 0, kMoving, false, 0, -30, -10, Mix(851, 855), 0.25f, 0.75f, 124.0f},
             Case{"forward, facing +x", 0, kMoving, false, -kHalfPi, 51, 0, Mix(853, 855), 1, 0, 200},
             Case{"strafe right of one facing +x", 0, kMoving, false, -kHalfPi, 10, -30, Mix(853, 857), 0.25f, 0.75f, 124.0f},
             Case{"walking", 0, kMoving | kWalking, false, 0, 0, 80.5f, Mix(965, 967), 1, 0, 500},
             Case{"crouched", 0, kMoving | kCrouched, false, 0, 0, 89, Mix(953, 955), 1, 0, 500},
             Case{"sprinting", kSprinting, kMoving, false, 0, 0, 165, Mix(864, 866), 1, 0, 500},
             Case{"second weapon block", 0, kMoving, true, 0, 0, 51, Mix(852, 854), 1, 0, 200},
             Case{"sliding", kSliding, kMoving, false, 0, 0, 51, -1, 0, 0, 0},
         }) {
        SCOPED_TRACE(k.what);
        c.SetSyncStateByte(6, k.byte6);
        c.SetSyncStateByte(7, k.byte7);
        c.SetWeaponMoveVariant(k.variant);
        c.m_rotation.Y = k.yaw;
        // Drops the cycle of the previous case, so that each case has to choose its own. The start
        // time is read only after this reset.
        model()->SwitchBackgroundAnim(-1, 0);
        model()->UpdateBackgroundAnim(0);
        float const before = model()->GetBackgroundAnimTime();
        Step(k.x, k.z);
        EXPECT_EQ(model()->GetCurrentBackgroundAnim(), k.anim);
        // The filter is on exactly while the legs have a cycle of their own, which leaves the main
        // animation to the filtered bones.
        EXPECT_EQ(model()->IsMotionFilterEnabled(), k.anim >= 0);
        if (k.anim < 0)
            continue;
        EXPECT_EQ(model()->GetBackgroundBlendTime(), Character::kSlaveLegBlendMs);
        EXPECT_NEAR(model()->GetBackgroundMixedAnimWeight(0), k.wFwd, 1e-4f);
        EXPECT_NEAR(model()->GetBackgroundMixedAnimWeight(1), k.wSide, 1e-4f);
        // One cycle per stride: the legs advance by the distance over the stride of the cycle.
        EXPECT_NEAR(std::fmod(model()->GetBackgroundAnimTime() - before + 1000.0f, 1000.0f), k.time, 0.05f);
    }
}

TEST_F(RemoteLegs, StandingStillKeepsTheCycleFrozen)
{
    c.SetSyncStateByte(7, kMoving);
    Step(10, 40);
    int const anim = model()->GetCurrentBackgroundAnim();
    float const time = model()->GetBackgroundAnimTime();
    ASSERT_EQ(anim, Mix(853, 857));
    // The moving bit is still set but no distance was covered, so the cycle is held in place and
    // not ended.
    Step(0, 0);
    EXPECT_EQ(model()->GetCurrentBackgroundAnim(), anim);
    EXPECT_EQ(model()->GetBackgroundAnimTime(), time);
    EXPECT_TRUE(model()->IsMotionFilterEnabled());
    // A new direction changes the cycle but keeps its step.
    Step(-5, -40);
    EXPECT_EQ(model()->GetCurrentBackgroundAnim(), Mix(851, 855));
    // This step adds about 158 ms (40.3 / 255), less than the 162 ms of the first one, so a cycle
    // restarted at zero would not pass.
    EXPECT_GT(model()->GetBackgroundAnimTime(), time);
}

TEST_F(RemoteLegs, StoppingOrDyingGivesTheBaseAnimationBack)
{
    for (bool die : {false, true}) {
        c.SetHealthPoints(100);
        c.m_baseAnimId = 7;
        c.SetSyncStateByte(7, kMoving);
        // Animation 3 differs from the base animation 7, so finding 7 later proves that the base
        // was put back.
        model()->SwitchAnim(3, 0);
        Step(0, 30);
        ASSERT_GE(model()->GetCurrentBackgroundAnim(), 0);
        // Death leaves the moving bit set, so health alone has to end the legs. The other pass
        // clears the bit and keeps him alive.
        if (die)
            c.SetHealthPoints(0);
        else
            c.SetSyncStateByte(7, 0);
        Step(0, 30);
        EXPECT_EQ(model()->GetCurrentBackgroundAnim(), -1);
        EXPECT_FALSE(model()->IsMotionFilterEnabled());
        EXPECT_EQ(model()->GetCurrentAnim(), 7);
        EXPECT_EQ(model()->GetBlendTime(), Character::kSlaveLegBlendMs);
    }
}

TEST_F(RemoteLegs, AFullBodyAnimationGivesWayToTheLegs)
{
    c.SetSyncStateByte(7, kMoving);
    Step(0, 30);
    // The legs are already running here. A full body animation started over them is removed by the
    // next leg update, while the leg cycle goes on.
    model()->SwitchAnim(Character::kSlaveFullBodyAnimRes, 0);
    Step(0, 30);
    EXPECT_EQ(model()->GetCurrentAnim(), -1);
    EXPECT_EQ(model()->GetCurrentBackgroundAnim(), Mix(853, 855));
    // Any other animation plays on above the legs.
    model()->SwitchAnim(3, 0);
    Step(0, 30);
    EXPECT_EQ(model()->GetCurrentAnim(), 3);
}

// The update's motion filter: a model shown last frame animates whole, one nobody saw keeps to
// its filtered bones (unless the level keeps every model whole); a remote copy's legs then decide
// its own filter, and the copy animates only while it is shown.
TEST_F(RemoteLegs, TheUpdateFiltersAModelNobodySawAndAnimatesACopyOnlyWhenShown)
{
    struct Case {
        char const* what;
        bool remote, shown, suppressed, moving;
        bool filter, animate;
    };
    // For a soldier the filter is on only if he was neither shown nor in a level that keeps models
    // whole, and he always animates. For a remote copy the filter follows its walking and the
    // animation follows whether it was shown, each independent of the other.
    Case const cases[] = {
        {"a soldier nobody saw", false, false, false, false, true, true},
        {"a soldier shown", false, true, false, false, false, true},
        {"a level that keeps models whole", false, false, true, false, false, true},
        {"a shown copy standing", true, true, false, false, false, true},
        {"a copy nobody saw", true, false, false, false, false, false},
        {"a shown copy walking", true, true, false, true, true, true},
        {"a walking copy nobody saw", true, false, false, true, true, false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.remote)
            c.m_flags |= GameObject::REMOTE_PLAYER;
        else
            c.m_flags &= ~static_cast<std::uint32_t>(GameObject::REMOTE_PLAYER);
        world.SetMotionFilterSuppressed(k.suppressed);
        model()->EnableAnimate(true);
        // Starts from the opposite of the expected value, so the case passes only if the update
        // really sets the filter.
        model()->SetMotionFilterEnabled(!k.filter);
        c.SetSyncStateByte(7, k.moving ? kMoving : 0);
        // The distance is given in every case, so for a remote copy the moving bit alone decides
        // whether the legs walk.
        c.m_position = c.GetLastSlavePos() + GameObject::vec3(0, 0, 51);
        c.SetModelSynchronized(k.shown);
        c.Update(33);
        EXPECT_EQ(model()->IsMotionFilterEnabled(), k.filter);
        EXPECT_EQ(model()->IsAnimateEnabled(), k.animate);
        // The update consumes the mark, so it has to be set again before each frame in which the
        // model counts as shown.
        EXPECT_FALSE(c.IsModelSynchronized()) << "used once";
    }
    world.SetMotionFilterSuppressed(false);
}

// A remote player's model keeps the upper body's bones in its filter.
TEST_F(RemoteLegs, ARemoteModelFiltersTheUpperBodysBones)
{
    c.InitRemoteModel();
    std::vector<std::string> const bones = model()->GetSetup().filterBones;
    ASSERT_EQ(bones.size(), 14u);
    for (char const* bone : {"Bip01_Spine1", "Bip01_Head", "HandGunHold", "HandLeftGunHold", "Bip01_L_Forearm"})
        EXPECT_NE(std::find(bones.begin(), bones.end(), bone), bones.end()) << bone;
    // The hips, the legs and the root bone stay out of the filter, which leaves them to the walk
    // cycle.
    for (char const* leg : {"Bip01_L_Calf", "Bip01_R_Thigh", "Bip01_Pelvis", "Bip01"})
        EXPECT_EQ(std::find(bones.begin(), bones.end(), leg), bones.end()) << leg;
}

TEST_F(RemoteLegs, TheCharactersUpdateMovesTheLegs)
{
    c.SetSyncStateByte(7, kMoving);
    c.m_position = c.GetLastSlavePos() + GameObject::vec3(0, 0, 51);
    // The model was not marked as shown, yet the legs still get their cycle: choosing it depends
    // on the VISIBLE flag, not on that mark.
    c.Update(33);
    EXPECT_EQ(model()->GetCurrentBackgroundAnim(), Mix(853, 855));
    // A copy nobody sees is not animated.
    model()->SwitchBackgroundAnim(-1, 0);
    // The cycle was cleared first, since one left over from the update above would hide whether
    // this update started a new one. The copy still moves and has its moving bit, so only the
    // missing flag holds the legs back.
    c.m_flags &= ~static_cast<std::uint32_t>(GameObject::VISIBLE);
    c.m_position = c.GetLastSlavePos() + GameObject::vec3(0, 0, 51);
    c.Update(33);
    EXPECT_EQ(model()->GetCurrentBackgroundAnim(), -1);
}

}  // namespace
