/*
 * Cuts limbs off a character's model, throws them and later puts them back. Create accepts a
 * suitable model and records each limb's rest pose; Execute moves the cut bones onto carrier
 * objects taken from the world; Update holds those bones at their rest rotation; Restore
 * reattaches them and unspawns the carriers and stumps. No flag marks a cut: a limb counts as cut
 * while its bone's parent differs from the recorded one, so the pose has to be recorded before the
 * bone moves.
 */
#include "Characters/Limbs/CharacterLimbs.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterGrenadeInfo.h"
#include "Characters/Limbs/CharacterLimbModel.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <cmath>
#include <vector>

// The bone names are the models' own spelling ("Upperarm" with a small a in the body pairs).
CharacterLimbs::Config const CharacterLimbs::s_configs[kLimbs] = {
    {"Bip01_Head", 0.0f, {0, -5, 5}, 1.0f, 1.0f, 0, 2, {"Bip01_Neck", "Bip01_Spine1"}, {"Bip01_Head", "Bip01_Head"},
     1, 1, {"Bip01_Head"}, {"Bip01_Neck"}},
    {"Bip01_L_Forearm", -0.5f, {0, 0, 0}, 0.6f, 1.0f, 3, 2, {"Bip01_L_UpperArm", "Bip01_L_ForeTwist"},
     {"Bip01_L_Forearm", "Bip01_L_Forearm"}, 1, 1, {"Bip01_L_Forearm"}, {"Bip01_L_Upperarm"}},
    {"Bip01_R_Forearm", -0.5f, {0, 0, 0}, 0.6f, 1.0f, 4, 2, {"Bip01_R_UpperArm", "Bip01_R_ForeTwist"},
     {"Bip01_R_Forearm", "Bip01_R_Forearm"}, 1, 1, {"Bip01_R_Forearm"}, {"Bip01_R_Upperarm"}},
    {"Bip01_L_Calf", -0.4f, {0, 0, 0}, 0.8f, 1.5f, 5, 1, {"Bip01_L_Thigh"}, {"Bip01_L_Calf"}, 2, 1, {"Bip01_L_Calf"},
     {"Bip01_L_Thigh"}},
    {"Bip01_R_Calf", -0.4f, {0, 0, 0}, 0.8f, 1.5f, 6, 1, {"Bip01_R_Thigh"}, {"Bip01_R_Calf"}, 2, 1, {"Bip01_R_Calf"},
     {"Bip01_R_Thigh"}},
};

// Null means the model cannot lose limbs: it has no modular mesh, or one whose category count
// differs from kCategories. The table's category numbers are applied to every mesh alike, so a
// single odd mesh rules the model out.
std::unique_ptr<CharacterLimbs> CharacterLimbs::Create(CharacterLimbModel& model)
{
    std::vector<int> const meshes = model.ModularMeshCategories();
    if (meshes.empty())
        return nullptr;
    for (int categories : meshes)
        if (categories != kCategories)
            return nullptr;
    auto limbs = std::make_unique<CharacterLimbs>();
    limbs->Init(model);
    return limbs;
}

// A bone the model lacks leaves limb.bone negative and the rest of the pose untouched; IsCut and
// Execute then pass over that limb.
void CharacterLimbs::TakeRestPose(CharacterLimbModel& model, int i)
{
    Limb& limb = m_limbs[static_cast<std::size_t>(i)];
    limb.bone = model.FindBone(s_configs[i].boneName);
    if (limb.bone < 0)
        return;
    limb.restParent = model.BoneParent(limb.bone);
    limb.restPosition = model.BonePosition(limb.bone);
    limb.restRotation = model.BoneRotation(limb.bone);
}

void CharacterLimbs::Init(CharacterLimbModel& model)
{
    for (int i = 0; i < kLimbs; ++i)
        TakeRestPose(model, i);
}

bool CharacterLimbs::IsCut(CharacterLimbModel const& model, int i) const
{
    Limb const& limb = m_limbs[static_cast<std::size_t>(i)];
    return limb.bone >= 0 && model.BoneParent(limb.bone) != limb.restParent;
}

bool CharacterLimbs::IsAnyCut(CharacterLimbModel const& model) const
{
    for (int i = 0; i < kLimbs; ++i)
        if (IsCut(model, i))
            return true;
    return false;
}

// Returns how many limbs came off in this call, 0 with blood turned off. Bit i of mask selects
// entry i of s_configs: mask 6 (binary 110) tries the two forearms and spares the head and calves.
int CharacterLimbs::Execute(Character& victim, CharacterLimbModel& model, int mask, int chance, vec3 const& direction)
{
    CharacterContext& context = victim.Context();
    if (!context.IsBloodOn())
        return 0;
    int const meshes = static_cast<int>(model.ModularMeshCategories().size());
    // Body pairs gathered per category, mapped at once after the cuts.
    struct Pairs {
        std::vector<char const*> from, to;
    };
    std::array<Pairs, kCategories> body;
    World* world = victim.m_world;
    int cut = 0;
    for (int i = 0; i < kLimbs; ++i) {
        if (!(mask >> i & 1))
            continue;
        // Each selected limb rolls separately: with chance 30 a roll of 29 cuts and a roll of 30
        // does not.
        if (context.Percent() >= chance)
            continue;
        GameObject* carrier = world ? world->GetAvailableObject(kCarrierMetatype) : nullptr;
        if (!carrier)
            continue;  // no free carrier: the limb stays on
        // Replaces the pose recorded earlier with the one at this moment, which is where Restore
        // returns the bone. It must come before AttachBoneToObject, which changes the parent.
        TakeRestPose(model, i);
        Limb const& limb = m_limbs[static_cast<std::size_t>(i)];
        if (limb.bone < 0)
            continue;
        Config const& c = s_configs[i];
        // In the limb's own category the bones that stay on the body follow the cut bone, so the
        // piece does not stretch back to the body.
        for (int m = 0; m < meshes; ++m)
            model.MapBone(m, c.limbCategory, c.limbBonesA, c.limbBonesB, c.limbBoneCount);
        // The body side is the reverse: the cut bone follows one that stays. The head and both
        // forearms share a body category, so cutting both forearms gathers two pairs there for one
        // MapBone call per mesh.
        for (int k = 0; k < c.bodyBoneCount; ++k) {
            body[static_cast<std::size_t>(c.bodyCategory)].from.push_back(c.bodyBonesA[k]);
            body[static_cast<std::size_t>(c.bodyCategory)].to.push_back(c.bodyBonesB[k]);
        }
        vec3 const bonePosition = model.BoneAbsolutePosition(limb.bone);
        // The bone's own direction as it stands on the body, before it leaves it.
        vec3 along;
        vec3 child;
        // Without a child bone the direction stays zero and pieceOffset alone places the piece.
        if (model.FirstChildAbsolutePosition(limb.bone, child))
            along = child - bonePosition;
        carrier->SetPosition(bonePosition);
        carrier->m_rotation = vec3();
        carrier->Respawn();
        model.AttachBoneToObject(limb.bone, *carrier);
        model.SetBonePosition(limb.bone, c.pieceOffset + along * c.pieceAlong);
        model.SetBoneRotation(limb.bone, limb.restRotation);
        // The piece flies away from the blow and from the body's foot.
        float const len = std::sqrt(direction.X * direction.X + direction.Y * direction.Y + direction.Z * direction.Z);
        // A zero direction gives no push instead of dividing by zero. A blow of (0, 5, 0) on a
        // bone (0, 0, 100) away from the victim's position gives a velocity of (0, 300, 300).
        vec3 const unit = len > 0.0f ? direction / len : vec3();
        vec3 const velocity = unit * 300.0f + (bonePosition - victim.m_position) * 3.0f;
        // A carrier of the grenade class flies; any other only takes the push.
        carrier->UpdateRoom(false);
        if (auto* thrown = dynamic_cast<CharacterGrenadeInfo*>(carrier))
            thrown->Throw(&victim, velocity, 0);
        else
            carrier->m_positionDelta = velocity;
        // Restore finds the carrier, and the stump below, by this owner.
        carrier->m_owner = &victim;
        victim.m_status |= GameObject::HAS_OWNED_OBJECTS;
        // A missing stump does not undo the cut; the limb still counts.
        if (GameObject* stump = world->GetAvailableObject(kStumpMetatype)) {
            stump->SetPosition(bonePosition);
            stump->Respawn();
            stump->m_attachObject = &victim;
            stump->m_owner = &victim;
        }
        ++cut;
    }
    for (int m = 0; m < meshes; ++m)
        for (int category = 0; category < kCategories; ++category) {
            Pairs const& p = body[static_cast<std::size_t>(category)];
            // Categories that gathered no pairs keep the binding they have.
            if (!p.from.empty())
                model.MapBone(m, category, p.from.data(), p.to.data(), static_cast<int>(p.from.size()));
        }
    if (cut == 4 && !context.inMatch)
        context.UnlockTrophy(23);
    return cut;
}

// Writes the rotation again at each call, so a change made to a cut bone in between does not last.
// Attached limbs are left alone.
void CharacterLimbs::Update(CharacterLimbModel& model) const
{
    for (int i = 0; i < kLimbs; ++i)
        if (IsCut(model, i))
            model.SetBoneRotation(m_limbs[static_cast<std::size_t>(i)].bone, m_limbs[static_cast<std::size_t>(i)].restRotation);
}

void CharacterLimbs::Restore(Character& owner, CharacterLimbModel& model)
{
    int const meshes = static_cast<int>(model.ModularMeshCategories().size());
    for (int i = 0; i < kLimbs; ++i) {
        if (!IsCut(model, i))
            continue;
        Limb const& limb = m_limbs[static_cast<std::size_t>(i)];
        // With the recorded parent back in place, IsCut is false for this limb again.
        model.AttachBone(limb.bone, limb.restParent);
        model.SetBonePosition(limb.bone, limb.restPosition);
        for (int m = 0; m < meshes; ++m) {
            model.UnmapBone(m, s_configs[i].limbCategory);
            // Unmapping works on a whole category, which other limbs may share; that fits here
            // because the loop puts back every cut limb, not a single one.
            model.UnmapBone(m, s_configs[i].bodyCategory);
        }
    }
    GameObjectManager* manager = owner.m_world ? owner.m_world->GetGameObjectManager() : nullptr;
    if (!manager)
        return;
    // Runs after the bones have left their carriers. The metatype test spares whatever else the
    // character owns.
    for (GameObject* o = manager->Head(); o; o = o->m_next)
        if (o->GetOwner() == &owner && !o->IsUnspawned() &&
            (o->m_metatype == kCarrierMetatype || o->m_metatype == kStumpMetatype))
            o->Unspawn(false);
}
