// Remote players' legs: the stance from the match state and the walk cycle by direction; the
// bones that make a model human.
#include "CharacterFixture.h"

#include "World/WorldScene.h"

#include <set>
#include <string>

namespace {

// A model whose animation of resource r is r, the mix of a and b is a * 10000 + b, and whose
// nodes are the names given.
class Model : public LevelSceneObject {
public:
    explicit Model(std::set<std::string> nodes) : LevelSceneObject(1), m_nodes(std::move(nodes)) {}
    int FindAnim(int resId) const override { return resId; }
    int FindMixedAnim(int a, int b) override { return a * 10000 + b; }
    bool HasNode(char const* name) const override { return m_nodes.count(name) != 0; }

private:
    std::set<std::string> m_nodes;
};

TEST(Legs, StanceSetsFromTheTable)
{
    Model model({});
    Character::SlaveStance s;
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
    for (Case k : {Case{0, 0x00, false, 0}, Case{0, 0x20, false, 1}, Case{0, 0x30, false, 2}, Case{6 << 2, 0x20, false, 3},
                   Case{6 << 2, 0x10, false, 2}, Case{0, 0x20, true, 5}, Case{6 << 2, 0, true, 7}}) {
        c.m_syncState[6] = k.byte6;
        c.m_syncState[7] = k.byte7;
        c.m_weaponMoveVariant = k.variant;
        EXPECT_EQ(c.SlaveStanceIndex(), k.stance) << int(k.byte6) << " " << int(k.byte7);
    }
}

TEST(Legs, WalkCycleByDirectionWithWeights)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    c.InitSlaveStances();  // no model: ids stay -1, strides are known
    c.m_slaveStances[1] = {1, 2, 3, 4, 161};
    c.m_syncState[7] = 0x20;
    float f = 0, s = 0;
    int stride = 0;
    EXPECT_EQ(c.GetSlaveMoveAnim({1, 0, 3}, f, s, stride), 1);
    EXPECT_FLOAT_EQ(f, 0.75f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_EQ(stride, 161);
    EXPECT_EQ(c.GetSlaveMoveAnim({-1, 0, 3}, f, s, stride), 2);
    EXPECT_EQ(c.GetSlaveMoveAnim({1, 0, -1}, f, s, stride), 3);
    EXPECT_EQ(c.GetSlaveMoveAnim({0, 0, 0}, f, s, stride), 4);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(c.m_slaveStances[3].stride, 330);
}

}  // namespace

namespace {

struct BoneScene : WorldScene {
    std::unique_ptr<LevelSceneObject> Add3DObject(int) override
    {
        return std::make_unique<Model>(nodes);
    }
    std::set<std::string> nodes;
};

TEST(Bones, AHeadBoneMakesAModelHuman)
{
    for (bool head : {false, true}) {
        BoneScene scene;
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
        EXPECT_EQ(c.m_hasSpineBone, head);
    }
}

}  // namespace
