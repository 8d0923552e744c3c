#pragma once
// What dismemberment needs of a character's model: its modular meshes (their category counts and
// bone re-binding) and its bones by id (parent, place, attachment). The scene layer implements it
// over the model's node tree; bones are ids of that model, -1 for none.
#include <lumora/core/vector3d.h>

#include <vector>

class GameObject;

class CharacterLimbModel {
public:
    using vec3 = lumora::core::vector3df;
    virtual ~CharacterLimbModel() = default;

    // One entry per modular skinned mesh of the model: its number of categories.
    virtual std::vector<int> ModularMeshCategories() const = 0;
    virtual int FindBone(char const* name) const = 0;
    virtual int BoneParent(int bone) const = 0;
    // Relative to the parent; rotation in radians.
    virtual vec3 BonePosition(int bone) const = 0;
    virtual vec3 BoneRotation(int bone) const = 0;
    virtual vec3 BoneAbsolutePosition(int bone) const = 0;
    // False when the bone has no child.
    virtual bool FirstChildAbsolutePosition(int bone, vec3& position) const = 0;
    // Moves the bone (and what hangs on it) under the root of another object's model.
    virtual void AttachBoneToObject(int bone, GameObject& carrier) = 0;
    // Puts the bone back under a bone of this model as its first child.
    virtual void AttachBone(int bone, int parent) = 0;
    virtual void SetBonePosition(int bone, vec3 const& position) = 0;
    virtual void SetBoneRotation(int bone, vec3 const& rotation) = 0;
    // Bones named from[k] of one category of a modular mesh follow the bones named to[k].
    virtual void MapBone(int mesh, int category, char const* const* from, char const* const* to, int count) = 0;
    virtual void UnmapBone(int mesh, int category) = 0;
};
