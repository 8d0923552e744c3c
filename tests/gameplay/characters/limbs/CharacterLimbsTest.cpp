// Dismemberment on a modular character: who can lose limbs, cuts by mask and chance while
// carriers are free, the rest rotation of cut parts, and the restore.
#include "gameplay/characters/CharacterFixture.h"

#include "Characters/Limbs/CharacterLimbModel.h"
#include "Characters/Limbs/CharacterLimbs.h"

#include <map>
#include <string>
#include <tuple>

namespace {

// A skeleton of named bones (ids by order) under a root, with modular meshes that record their
// bone mappings.
class LimbModel : public CharacterLimbModel {
public:
    // Every number in the list stands for one modular mesh and gives its count of module
    // categories, so {7, 6} is a character of two meshes.
    explicit LimbModel(std::vector<int> categories) : m_categories(std::move(categories))
    {
        // A bone's x equals its index, because the size is read before the push: the root gets (0,
        // 10, 0) and Bip01_L_Forearm, at index 3, gets (3, 10, 0). The tests below rely on these
        // positions and on the shared rotation (0.1, 0.2, 0.3). Every bone starts with parent 0,
        // the root included.
        for (char const* name : {"root", "Bip01_Neck", "Bip01_Head", "Bip01_L_Forearm", "Bip01_L_Hand", "Bip01_R_Forearm",
                                 "Bip01_L_Calf", "Bip01_R_Calf"})
            m_bones.push_back({name, 0, {static_cast<float>(m_bones.size()), 10, 0}, {0.1f, 0.2f, 0.3f}, nullptr});
        // The head goes under the neck and the left hand under the left forearm. The indices
        // follow the order of the names above, so a name inserted there shifts them.
        m_bones[2].parent = 1;
        m_bones[4].parent = 3;
    }
    std::vector<int> ModularMeshCategories() const override { return m_categories; }
    int FindBone(char const* name) const override
    {
        for (std::size_t i = 0; i < m_bones.size(); ++i)
            if (m_bones[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // A bone on a carrier answers -2, distinct from any index, and its old parent number stays
    // stored underneath until AttachBone replaces it.
    int BoneParent(int b) const override { return m_bones[static_cast<std::size_t>(b)].carrier ? -2 : m_bones[static_cast<std::size_t>(b)].parent; }
    vec3 BonePosition(int b) const override { return m_bones[static_cast<std::size_t>(b)].position; }
    vec3 BoneRotation(int b) const override { return m_bones[static_cast<std::size_t>(b)].rotation; }
    // Local and absolute positions are one stored value here, with no transform through the
    // parents, so expected numbers can be worked out from the bone indices alone.
    vec3 BoneAbsolutePosition(int b) const override { return m_bones[static_cast<std::size_t>(b)].position; }
    // The root names itself as parent, so it is skipped; otherwise a query for bone 0 would return
    // the root as its own child. With no child the answer is false and p stays untouched.
    bool FirstChildAbsolutePosition(int b, vec3& p) const override
    {
        for (auto const& bone : m_bones)
            if (bone.parent == b && &bone != &m_bones[0]) {
                p = bone.position;
                return true;
            }
        return false;
    }
    void AttachBoneToObject(int b, GameObject& carrier) override { m_bones[static_cast<std::size_t>(b)].carrier = &carrier; }
    // Going back under a parent also drops the carrier, which is how the tests see that a cut has
    // ended.
    void AttachBone(int b, int parent) override
    {
        m_bones[static_cast<std::size_t>(b)].carrier = nullptr;
        m_bones[static_cast<std::size_t>(b)].parent = parent;
    }
    void SetBonePosition(int b, vec3 const& p) override { m_bones[static_cast<std::size_t>(b)].position = p; }
    void SetBoneRotation(int b, vec3 const& r) override { m_bones[static_cast<std::size_t>(b)].rotation = r; }
    // Pairs are appended under the mesh and category, so two calls for one category add up, while
    // UnmapBone erases the whole entry. An empty map after a restore therefore means that every
    // mapping was taken back.
    void MapBone(int mesh, int category, char const* const* from, char const* const* to, int count) override
    {
        for (int k = 0; k < count; ++k)
            m_mapped[{mesh, category}].push_back(std::string(from[k]) + ">" + to[k]);
    }
    void UnmapBone(int mesh, int category) override { m_mapped.erase({mesh, category}); }

    struct Bone {
        std::string name;
        int parent;
        vec3 position, rotation;
        GameObject* carrier;
    };
    std::vector<int> m_categories;
    std::vector<Bone> m_bones;
    // The key is mesh index and category; the texts read "from>to" in the order they were mapped.
    std::map<std::pair<int, int>, std::vector<std::string>> m_mapped;
};

struct Limbs : CharacterWorld {
    // Puts n carriers and n stumps in the pool, a pair for each limb that may be cut. With fewer
    // carriers than limbs, some limbs stay on.
    void Carriers(int n)
    {
        for (int i = 0; i < n; ++i) {
            Pooled(CharacterLimbs::kCarrierMetatype);
            Pooled(CharacterLimbs::kStumpMetatype);
        }
    }
};

TEST_F(Limbs, OnlySevenCategoryModularMeshesLoseLimbs)
{
    // One mesh of seven passes; {7, 6} fails because a single mesh with another count is enough to
    // refuse, and an empty list fails because there is no modular mesh at all.
    for (auto [categories, active] : {std::pair{std::vector<int>{7}, true}, {std::vector<int>{6}, false},
                                      {std::vector<int>{7, 6}, false}, {std::vector<int>{}, false}}) {
        LimbModel model(categories);
        Character* s = Soldier();
        s->SetLimbModel(&model);
        EXPECT_EQ(s->IsDismembermentActive(), active) << categories.size();
        // The character keeps a pointer to a model that lives for one round of the loop, so it is
        // detached before the model goes out of scope.
        s->SetLimbModel(nullptr);
    }
    LimbModel model({7});
    Character* s = Soldier();
    s->SetLimbModel(&model);
    // The switch is turned off after the model is attached, which shows that the answer follows
    // the current setting and is not fixed by SetLimbModel.
    context.dismemberment = false;
    EXPECT_FALSE(s->IsDismembermentActive());
}

// A level object cuts its target's limbs of the mask for sure, while dismemberment is on.
TEST_F(Limbs, AScriptCutsTheTargetsLimbsOfTheMask)
{
    Carriers(4);
    LimbModel model({7, 7});
    Character* s = Soldier();
    s->SetLimbModel(&model);
    GameObject lever(GameObject::kTypeObject, nullptr, &world);
    // The instruction acts on the lever's target, not on the lever, so the target has to be set
    // first.
    lever.m_target = s;
    context.dismemberment = false;
    lever.ProcessScriptInstruction(279, 2);
    EXPECT_FALSE(s->IsDismembered()) << "dismemberment switched off";
    context.dismemberment = true;
    context.Script({99, 99, 99, 99});  // a certain cut ignores the rolls
    lever.ProcessScriptInstruction(279, 2);
    EXPECT_TRUE(s->IsDismembered());
    int const forearm = model.FindBone("Bip01_L_Forearm");
    int const calf = model.FindBone("Bip01_L_Calf");
    EXPECT_NE(model.m_bones[static_cast<std::size_t>(forearm)].carrier, nullptr) << "the left arm (mask 2) is cut";
    EXPECT_EQ(model.m_bones[static_cast<std::size_t>(calf)].carrier, nullptr) << "the legs are not in the mask";
    // Restoring calls back into the model, so it is done while the local model still exists.
    s->RestoreDismemberment();
}

TEST_F(Limbs, AllFourLimbsCutAndRestored)
{
    Carriers(4);
    LimbModel model({7, 7});
    Character* s = Soldier();
    s->SetLimbModel(&model);
    context.Script({0, 0, 0, 0});
    // Mask 30 is 2 + 4 + 8 + 16: the four limbs without the head's bit 1. The result counts the
    // limbs cut, and four carriers are enough for all of them.
    EXPECT_EQ(s->ExecuteDismemberment(30, 100, {1, 0, 0}), 4);
    EXPECT_TRUE(s->IsDismembered());
    EXPECT_EQ(context.m_trophies, std::vector<int>{23});
    int const forearm = model.FindBone("Bip01_L_Forearm");
    // The forearm stood at (3, 10, 0) and its child, the hand, at (4, 10, 0). Half the difference
    // is 0.5 along x, so on the carrier the bone sits at (-0.5, 0, 0).
    EXPECT_NE(model.m_bones[static_cast<std::size_t>(forearm)].carrier, nullptr);
    // Half-way back toward the hand along the bone.
    EXPECT_EQ(model.m_bones[static_cast<std::size_t>(forearm)].position, GameObject::vec3(-0.5f, 0, 0));
    // The two meshes are mapped in opposite directions: on mesh 1 the upper arm's bones go to the
    // cut forearm, on mesh 0 the cut calves go to the thighs. Both legs share category 2, so their
    // pairs land in one list, left before right.
    EXPECT_EQ((model.m_mapped[{1, 3}]), (std::vector<std::string>{"Bip01_L_UpperArm>Bip01_L_Forearm",
                                                                    "Bip01_L_ForeTwist>Bip01_L_Forearm"}));
    EXPECT_EQ((model.m_mapped[{0, 2}]), (std::vector<std::string>{"Bip01_L_Calf>Bip01_L_Thigh", "Bip01_R_Calf>Bip01_R_Thigh"}));
    EXPECT_EQ(model.m_mapped.count({0, 0}), 0u);  // the head stays

    // Animation cannot bend a cut part.
    model.m_bones[static_cast<std::size_t>(forearm)].rotation = {1, 1, 1};
    // The rotation written just before plays the part of an animation; the synchronization puts
    // back the rotation the bone had when it was cut.
    s->Synchronize3dObject();
    EXPECT_EQ(model.m_bones[static_cast<std::size_t>(forearm)].rotation, GameObject::vec3(0.1f, 0.2f, 0.3f));

    s->RestoreDismemberment();
    EXPECT_FALSE(s->IsDismembered());
    EXPECT_TRUE(model.m_mapped.empty());
    // This is the forearm's starting place, x being its index 3, so the offset used on the carrier
    // has not leaked into the skeleton.
    EXPECT_EQ(model.m_bones[static_cast<std::size_t>(forearm)].position, GameObject::vec3(3, 10, 0));
    // The whole object list is walked, since every carrier and stump has to be unspawned again
    // before it can serve another cut.
    for (GameObject* o = manager.Head(); o; o = o->m_next) {
        if (o->m_metatype == CharacterLimbs::kCarrierMetatype || o->m_metatype == CharacterLimbs::kStumpMetatype) {
            EXPECT_TRUE(o->IsUnspawned());
        }
    }
}

TEST_F(Limbs, ChanceZeroAndMissingCarriersLeaveLimbsOn)
{
    LimbModel model({7});
    Character* s = Soldier();
    s->SetLimbModel(&model);
    context.Script({0});
    // Roll 0 is the lowest there is, and with a chance of 0 it still does not cut.
    EXPECT_EQ(s->ExecuteDismemberment(1, 0, {1, 0, 0}), 0);
    context.Script({0, 0});
    EXPECT_EQ(s->ExecuteDismemberment(6, 100, {1, 0, 0}), 0);  // no carrier free
    EXPECT_FALSE(s->IsDismembered());
    Carriers(1);
    context.Script({0, 0});
    // Mask 6 asks for two limbs (2 + 4) and both rolls pass, but the single carrier allows only
    // one cut. One limb is not enough for the trophy that four limbs gave above.
    EXPECT_EQ(s->ExecuteDismemberment(6, 100, {1, 0, 0}), 1);
    EXPECT_TRUE(context.m_trophies.empty());
}

// DeathCut needs no character: it turns a kind of death and a hit zone into a limb mask and a
// chance in percent.
TEST_F(Limbs, DeathCutsByKindAndZone)
{
    struct Case {
        int kind, zone, mask, chance;
    };
    // Zone 1 gives mask 6 (2 + 4), zone 2 gives 24 (8 + 16), and the kind that ignores the zone
    // gives 30, which is both together. Mask 0 means nothing is cut.
    for (Case k : {Case{3, -1, 30, 25}, Case{4, 0, 1, 0}, Case{1, 1, 6, 10}, Case{2, 2, 24, 25}, Case{1, 0, 0, 0},
                   Case{1, -1, 0, 0}, Case{6, 2, 0, 0}}) {
        // Both start at -1, a value no case expects, so a result of 0 proves that the call wrote
        // it.
        int mask = -1, chance = -1;
        Character::DeathCut(k.kind, k.zone, mask, chance);
        EXPECT_EQ(mask, k.mask) << k.kind << " " << k.zone;
        EXPECT_EQ(chance, k.chance) << k.kind << " " << k.zone;
    }
}

TEST_F(Limbs, AKillByAGrenadeCanBlowLimbsAwayAndRespawnRestoresThem)
{
    // The trophy needs all four limbs off, so the pool must hold a pair for each.
    Carriers(4);
    LimbModel model({7});
    Character* s = Soldier();
    s->SetLimbModel(&model);
    GameObject* grenade = Pooled(300);
    grenade->m_position = {0, 0, -100};
    // With 10 points left, the 80 points of damage are sure to kill; the cut belongs to the death,
    // not to the hit.
    s->SetHealthPoints(10.0f);
    context.Script({0, 0, 0, 0});  // every limb's roll passes the 25 %
    EXPECT_EQ(s->DamageHealth(grenade, 80.0f, Character::DAMAGE_GRENADE_215), 1);
    EXPECT_EQ(s->GetDeathType(), Character::DEATH_BLOWN_AWAY);
    EXPECT_TRUE(s->IsDismembered());
    EXPECT_EQ(context.m_trophies, std::vector<int>{23});
    // No explicit restore is called here: the respawn has to do it by itself.
    s->Respawn();
    EXPECT_FALSE(s->IsDismembered());
}

}  // namespace
