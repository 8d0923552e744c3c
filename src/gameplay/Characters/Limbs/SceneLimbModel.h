#pragma once
// A character's model as dismemberment sees it: the scene object's own node tree, its bones
// numbered in the order they are first asked for, and its modular skinned meshes re-bound
// through the game's mesh views. Only a model with a modular mesh has one.
#include "Characters/Limbs/CharacterLimbModel.h"

#include <memory>
#include <vector>

class LevelSceneObject;
class SceneObject;

namespace lumora::scene {
class ISceneNode;
}
namespace lumora::collada {
class CModularSkinnedMesh;
}

class SceneLimbModel : public CharacterLimbModel {
public:
    // Null for a model that is not the game's scene object or has no modular mesh.
    static std::unique_ptr<SceneLimbModel> Of(LevelSceneObject* model);

    explicit SceneLimbModel(SceneObject& object);

    std::vector<int> ModularMeshCategories() const override;
    int FindBone(char const* name) const override;
    int BoneParent(int bone) const override;
    vec3 BonePosition(int bone) const override;
    vec3 BoneRotation(int bone) const override;
    vec3 BoneAbsolutePosition(int bone) const override;
    bool FirstChildAbsolutePosition(int bone, vec3& position) const override;
    // Nothing when the carrier has no model of the game's.
    void AttachBoneToObject(int bone, GameObject& carrier) override;
    void AttachBone(int bone, int parent) override;
    void SetBonePosition(int bone, vec3 const& position) override;
    void SetBoneRotation(int bone, vec3 const& rotation) override;
    void MapBone(int mesh, int category, char const* const* from, char const* const* to, int count) override;
    void UnmapBone(int mesh, int category) override;

private:
    lumora::scene::ISceneNode* Node(int bone) const;
    int IdOf(lumora::scene::ISceneNode* node) const;

    SceneObject& m_object;
    std::vector<lumora::collada::CModularSkinnedMesh*> m_meshes;
    // Bone ids index this list; it grows as bones are asked for and never shrinks.
    mutable std::vector<lumora::scene::ISceneNode*> m_bones;
};
