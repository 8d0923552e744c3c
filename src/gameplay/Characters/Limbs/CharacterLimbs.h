#pragma once
// A character's five limbs that can be cut (head, forearms, calves): the rest pose of each bone,
// the cut that moves a limb onto a thrown carrier and leaves a stump, and the restore that puts
// everything back. A character whose model has no modular mesh of exactly seven categories
// cannot lose limbs.
#include <lumora/core/vector3d.h>

#include <array>
#include <memory>

class Character;
class CharacterLimbModel;

class CharacterLimbs {
public:
    using vec3 = lumora::core::vector3df;
    static constexpr int kLimbs = 5;
    static constexpr int kCategories = 7;
    static constexpr int kCarrierMetatype = 119;
    static constexpr int kStumpMetatype = 120;

    struct Config {
        char const* boneName;
        float pieceAlong;
        vec3 pieceOffset;
        float stumpOffsetScale;
        float stumpScale;
        int limbCategory;
        int limbBoneCount;
        char const* limbBonesA[4];
        char const* limbBonesB[4];
        int bodyCategory;
        int bodyBoneCount;
        char const* bodyBonesA[4];
        char const* bodyBonesB[4];
    };
    static Config const s_configs[kLimbs];

    struct Limb {
        int bone = -1;
        int restParent = -1;
        vec3 restPosition;
        vec3 restRotation;
    };

    // Null when the model cannot lose limbs.
    static std::unique_ptr<CharacterLimbs> Create(CharacterLimbModel& model);
    // Takes the rest pose of every limb again (a new model).
    void Init(CharacterLimbModel& model);
    bool IsCut(CharacterLimbModel const& model, int limb) const;
    bool IsAnyCut(CharacterLimbModel const& model) const;
    // Cuts the limbs of mask whose roll is below chance while carriers are free; the count cut.
    int Execute(Character& victim, CharacterLimbModel& model, int mask, int chance, vec3 const& direction);
    // Cut parts keep their rest rotation whatever the animation does.
    void Update(CharacterLimbModel& model) const;
    void Restore(Character& owner, CharacterLimbModel& model);

    std::array<Limb, kLimbs> m_limbs;

private:
    void TakeRestPose(CharacterLimbModel& model, int limb);
};
