#pragma once
// The game's handle on one loaded model: a scene database chosen by resource id (a low-detail
// variant on devices without high detail), built into a tree of engine nodes hung under the
// scene manager's root, plus what the game does with that tree: the animation stored in the
// file and cutscene playback, root motion (one node's animated movement taken out and handed to
// the owner as a per-update delta), per-node game-data flags the scene manager reads, and
// class-wide services on any node subtree (flags, fog, lighting, depth test, search, attach,
// vertex colours, glow and heat overlays).
//
// Animation indices: -1 none, 0 the model file's own animation, 2 "cutscene" (the model copies
// the transforms of a cutscene node's tree), 1 and 3 up the animation set's records played by
// the blend trees (a timed transition from the pose of the switch, mixed records of two
// animations at caller-set weights), beside an independent background animation. Times are milliseconds: steps are int, stored times
// float. Not copyable; deleted by its owner. Main thread only.
#include "Scene/Objects/SceneObjectUserData.h"

#include "lumora/core/aabbox3d.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector3d.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/material/EMaterialTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace lumora::collada {
class CResFile;
class CRootSceneNode;
class CSceneNodeAnimatorSet;
class ISceneNodeAnimator;
} // namespace lumora::collada
namespace lumora::scene {
class IMesh;
class ISceneNode;
} // namespace lumora::scene
namespace lumora::video {
class IVideoDriver;
}

class AnimatorTreeSelector;
class BatchSegmentGroup;
class CustomSceneManager;
class LODSelector;
class ManualBatchSceneNode;
class SceneAnimationSet;

class SceneObject {
public:
    using UserData = SceneObjectUserData;

    enum TimeBehavior { TB_RESET_TIME = 0, TB_KEEP_TIME = 1, TB_BACKGROUND_TIME = 2 };

    // Game-data flag bits of a node.
    static constexpr std::uint32_t k_gameDataContent = 0xF;
    static constexpr std::uint32_t k_gameDataOverlay = 0x10;
    static constexpr std::uint32_t k_gameDataDistortion = 0x20;
    static constexpr std::uint32_t k_gameDataWholeSubtree = 0x40;
    static constexpr std::uint32_t k_gameDataSkipInParent = 0x80;
    static constexpr std::uint32_t k_gameDataGlow = 0x100;
    static constexpr std::uint32_t k_gameDataWind = 0x200;
    static constexpr std::uint32_t k_gameDataRoomBatched = 0x400;
    static constexpr std::uint32_t k_gameDataSky = 0x800;
    static constexpr std::uint32_t k_gameDataEffectOnly = 0x1000;
    static constexpr std::uint32_t k_gameDataHeat = 0x2000;
    static constexpr std::uint32_t k_gameDataPostDistortion = 0x4000;

    // Content codes of a subtree (cached in the content bits).
    static constexpr int k_contentCamera = 0;
    static constexpr int k_contentGeometry = 1;
    static constexpr int k_contentLight = 2;
    static constexpr int k_contentEmpty = 4;

    static constexpr int k_animExportFramerate = 30;
    static constexpr float k_animExportDT = 33.333332f;
    static float c_lightmapFactor[4];
    static float c_sunFactor[3];

    // ---- construction and lifetime ----
    SceneObject(int resId, bool withAnimation);
    virtual ~SceneObject();
    SceneObject(SceneObject const&) = delete;
    SceneObject& operator=(SceneObject const&) = delete;

    // The cached database file of a resource, loaded through the resource's read file when not
    // cached; null when it cannot be loaded.
    static boost::intrusive_ptr<lumora::collada::CResFile> LoadSharedResFile(int resId);
    // Removes the exporter's auxiliary nodes below node (children first), except the skins'
    // joints; answers how many went.
    static int OptimizeHierarchy(lumora::scene::ISceneNode* node, bool cinematic,
                                 std::unordered_set<lumora::scene::ISceneNode const*> const& joints = {});
    // The nodes below root that a skin (of a skinned or modular mesh) uses as joints.
    static std::unordered_set<lumora::scene::ISceneNode const*> SkinJoints(lumora::scene::ISceneNode* root);
    // 1: the node's own box serves; 0: an empty group (its position counts); -1: nothing.
    static int ComputeBoundingBox(lumora::scene::ISceneNode* node);
    // The model's own box, whatever its placement.
    void ComputeBoundingBox();

    // Gives the root a triangle selector of the single mesh of the "col_" companion model.
    void InitCollisionMesh(char const* nodeName);
    bool CollideRay(lumora::core::vector3df const& start, lumora::core::vector3df const& direction,
                    lumora::core::vector3df& outPoint, lumora::core::triangle3df& outTriangle);

    bool CheckCompatibilityForSharing(SceneObject const* other) const;
    int GetSharingReferenceInterest() const;
    void MakeCompatibleForSharing(SceneObject const* reference, int);

    // ---- animation ----
    // 0 for the object's own id; otherwise the index in the animation set of the id's folder
    // (found on first use), or -1.
    int FindAnim(int resId);
    // FindAnim, then the record's file loaded.
    int FindAndLoadAnim(int resId);
    int FindMixedAnim(int a, int b);
    int GetNumAnims() const;
    char const* GetAnimName(int index) const;
    float GetAnimLength(int index) const;
    SceneAnimationSet* GetAnimationSet() const { return m_animationSet; }
    // Length of the current animator; 0 without one.
    float GetAnimLength() const;
    void SwitchAnim(int index, int blendMs, TimeBehavior behavior);
    // Hangs the model under the cutscene node and plays it by copying that tree's transforms.
    void SwitchAnim(lumora::scene::ISceneNode* cutsceneNode);
    // Advances the main animation; true when the time crossed a whole animation length in the
    // direction of play.
    bool Update(int dtMs);
    // Applies the current pose to the nodes; false when nothing was animated.
    bool Animate();
    bool IsAnimFinished() const;
    // The own animator for 0, the main trees' root animator for 1 and 3 up; null otherwise.
    lumora::collada::ISceneNodeAnimator* GetCurrentAnimator() const;
    void SetAnimLoopEnabled(bool loop);
    void EnableAnimate(bool on) { m_animateEnabled = on; }
    void ForceInterpolation(bool on);
    void SetTransitionBlendingMaxDistance(float distance)
    {
        m_transitionBlendingMaxDistanceSQ = distance * distance;
    }
    // Back to the pose after load.
    void ResetToInitialState();
    // For a mixed record its first component, else the current index.
    int GetCurrentMasterAnim() const;
    int GetCurrentBackgroundMasterAnim() const;
    // When both play from one animation set: the other's animation at the other's time.
    void SetAnimStateFrom(SceneObject const& other);

    // The blend trees over the animation set (needs the set: an animation found first).
    void InitAnimators(bool mixed, bool transition);
    void InitBackgroundAnimators(bool mixed, bool transition);
    // Only the named bones' tracks, while the motion filter is on.
    void CompileFilter(char const* const* boneNames, int count);
    // Weights of the two inputs of a mixed record (trees built mixed).
    void SetMixedAnimWeight(int, float w0, float w1);
    void SetBackgroundMixedAnimWeight(int, float w0, float w1);
    // Background animation: own time and blend; played under the main animation.
    void SwitchBackgroundAnim(int index, int blendMs);
    // Advances the background time; true when it crossed a whole animation length.
    bool UpdateBackgroundAnim(int dtMs);
    int GetCurrentBackgroundAnimFrame() const;
    int GetCurrentBackgroundAnim() const { return m_currentBackgroundAnim; }
    float GetBackgroundAnimTime() const { return m_backgroundAnimTime; }
    bool IsInMixedAnim() const;
    AnimatorTreeSelector* GetAnimatorTrees() const { return m_animatorTrees.get(); }
    AnimatorTreeSelector* GetBackgroundAnimatorTrees() const { return m_backgroundAnimatorTrees.get(); }
    int GetTransitionTimeLeft() const { return m_transitionTimeLeft; }

    int GetCurrentAnim() const { return m_currentAnim; }
    float GetAnimTime() const { return m_animTime; }
    void SetAnimTime(float t) { m_animTime = t; }
    bool IsLooping() const { return m_loop; }
    float GetTransitionBlendingMaxDistanceSQ() const { return m_transitionBlendingMaxDistanceSQ; }

    // ---- root motion ----
    void InitMotion(char const* nodeName, bool extractHeading, float headingOffset);
    void UpdateMotion(bool accumulate);
    void ResetMotion();
    void NeedsResetMotion() { m_needsResetMotion = true; }
    lumora::core::vector3df GetMotionNodePosition() const { return m_motionLastPosition; }
    void SetMotionNodePosition(lumora::core::vector3df const& p);
    float const& GetMotionNodeRotation() const { return m_motionLastHeading; }
    void SetMotionNodeRotation(float heading);
    void SetMotionFilterEnabled(bool on);
    bool IsMotionFilterApplied() const { return m_motionFilterApplied; }
    lumora::scene::ISceneNode* GetMotionNode() const { return m_motionNode.get(); }
    // Movement of the motion node during the last update, in the object's frame when the heading
    // is extracted, and the heading change.
    lumora::core::vector3df const& GetMotionDeltaPosition() const { return m_motionDeltaPosition; }
    float GetMotionDeltaHeading() const { return m_motionDeltaHeading; }

    // ---- boxes and skinning ----
    float GetDistanceSQForLOD() const;
    lumora::core::aabbox3df GetBoundingBox() const;
    lumora::core::aabbox3df const& GetInitialBoundingBox() const { return m_initialBoundingBox; }
    bool IsSkinningDirty() const;
    void SetSkinningDirty(bool on);
    int ResolveModules(int code) const;
    void UpdateModules(int code);

    // ---- this object's flags, particles and nodes ----
    void EnableGlow(bool on, bool effectOnly);
    void EnableHeat(bool on);
    void EnableWind(bool on);
    bool HasParticles() const;
    void KillAllParticles();
    void ResetAllParticlesForNewPosition();
    // Hands the model's particle systems to the scene manager, which keeps drawing their last
    // particles without the model; takes them back.
    void RegisterOrphanParticles();
    void UnregisterOrphanParticles();
    lumora::scene::ISceneNode* FindNodeByPrefix(char const* prefix) const;
    void RemoveNodeByPrefix(char const* prefix);
    lumora::scene::ISceneNode* FindNodeByNameInThisLSDBOnly(char const* name) const;

    // ---- services on any node subtree ----
    using NodeCallback = bool (*)(lumora::scene::ISceneNode* node, void* data);
    // Pre-order over the whole subtree; the callback's answer is not used.
    static void CallRecursively(NodeCallback fn, void* data, lumora::scene::ISceneNode* node);
    static void EnableGameData(lumora::scene::ISceneNode* node, std::uint32_t bits, bool on);
    static void SetFlags(lumora::scene::ISceneNode* node, std::uint32_t bits, bool on, bool effectOnly);
    // On that node alone.
    static void EnableWind(lumora::scene::ISceneNode* node, bool on);
    static int FindContent(lumora::scene::ISceneNode* node);
    static void ResetContentCache(lumora::scene::ISceneNode* node);
    static std::uint32_t GetGameData(lumora::scene::ISceneNode const* node);
    static void EnableFog(lumora::scene::ISceneNode* node, bool on);
    static void EnableLighting(lumora::scene::ISceneNode* node);
    static void DisableLighting(lumora::scene::ISceneNode* node);
    static void EnableDepthTest(lumora::scene::ISceneNode* node, bool on);
    static void HideNodesWithSubStr(lumora::scene::ISceneNode* node, char const* text);
    static lumora::scene::ISceneNode* FindNodeByNameInThisLSDBOnly(lumora::scene::ISceneNode* node, char const* name);
    static void AttachNodeTo(lumora::scene::ISceneNode* node, lumora::scene::ISceneNode* parent);
    static void DetachNodeFrom(lumora::scene::ISceneNode* node, lumora::scene::ISceneNode* parent);
    static void ForceUpdateAbsoluteTransformation(lumora::scene::ISceneNode* node);
    static void OverrideVertexColor(lumora::scene::IMesh* mesh, int bufferIndex, lumora::video::SColor const& color);
    static void OverrideVertexColor(lumora::scene::ISceneNode* node, lumora::video::SColor const& color);
    // The name of the node or of its nearest named ancestor; "" when none has one.
    static char const* GetDebugName(lumora::scene::ISceneNode const* node);

    // ---- glow and heat overlays (one push, then its pop, at a time) ----
    static void SetGlowColor(lumora::video::SColor const& color);
    static void PushGlowEffect(lumora::scene::IMesh* mesh, int bufferIndex);
    static void PopGlowEffect(lumora::scene::IMesh* mesh, int bufferIndex);
    static void PushGlowEffect(lumora::scene::ISceneNode* node);
    static void PopGlowEffect(lumora::scene::ISceneNode* node);
    static void PushHeatEffect(lumora::scene::IMesh* mesh, int bufferIndex);
    static void PopHeatEffect(lumora::scene::IMesh* mesh, int bufferIndex);
    static void PushHeatEffect(lumora::scene::ISceneNode* node);
    static void PopHeatEffect(lumora::scene::ISceneNode* node);
    // The shared overlay materials go (the next push builds them again).
    static void ReleaseOverlayMaterials();

    // ---- state ----
    // The resource the model was actually loaded from (a low-detail variant or the requested one).
    int GetLoadedResId() const { return m_loadedResId; }
    bool IsLoaded() const { return m_rootNode != nullptr; }
    lumora::collada::CRootSceneNode* GetRootNode() const { return m_rootNode.get(); }
    lumora::scene::ISceneNode* GetMeshNode() const { return m_meshNode; }

    // ---- detail levels and batching ----
    // For batched objects: the distances and detail factor given at load, or without those the
    // selector's own distances with the factor applied.
    void InitLOD();
    // At load: the record's squared distances (count of them, may be null).
    void InitLOD(bool applyLodFactor, float* distancesSQ, int count);
    // Once a frame: the level by the camera distance; a batched object's segment follows.
    void UpdateLOD();
    void ResetLOD();
    // The level with the most vertices (for compiling batches).
    void SelectBiggestLOD();
    int GetCurrentLOD() const;
    // The mesh node of a detail level; null without levels or for a level it does not have.
    lumora::scene::ISceneNode* GetLODMesh(int level) const;
    LODSelector* GetLODSelector() const { return m_lodSelector.get(); }
    void InitBatch(ManualBatchSceneNode* batch, CustomSceneManager* manager);
    void InitSegmentGroup();
    ManualBatchSceneNode* GetBatchNode() const { return m_batchNode; }
    BatchSegmentGroup* GetSegmentGroup() const { return m_segmentGroup; }

private:
    // In a batch, a modular level 0 lends its categories' segment bindings to the other levels;
    // false when level 0 is not modular (or there is no batch or no levels).
    bool ShareModularBindings();
    static void RecursivelyCopyTransformations(lumora::scene::ISceneNode* destination,
                                               lumora::scene::ISceneNode const* source,
                                               lumora::scene::ISceneNode const* skip);
    void MarkDistortion();
    // The mesh node skinning follows: the model's, else the current level's.
    lumora::scene::ISceneNode* SkinningNode() const;
    // For a mixed record its first component, else the index itself.
    int MasterAnimOf(int index) const;
    // Trees made before a file joined the set after it compiled play an older engine set that
    // lacks it: before playing such a record they are made again, same shape and bone filter,
    // over the newest.
    void PlayableTrees(AnimatorTreeSelector& trees, int index);
    // The batch (mesh buffer of the room batch) holding the first segment of this object's
    // group; none when not batched or the group is empty.
    std::optional<std::uint32_t> BatchOfFirstSegment() const;

    int m_moduleCode = -1;
    int m_resId;
    int m_loadedResId = -1;
    boost::intrusive_ptr<lumora::collada::CRootSceneNode> m_rootNode;
    lumora::scene::ISceneNode* m_meshNode = nullptr;
    lumora::scene::ISceneNode* m_cutsceneNode = nullptr;
    lumora::core::aabbox3df m_initialBoundingBox;
    int m_firstAnim = -1;
    lumora::scene::ISceneNode* m_cutsceneParent = nullptr;
    lumora::core::vector3df m_cutsceneNodeRestPosition{0.0f, 0.0f, 0.0f};
    lumora::core::quaternion m_cutsceneNodeRestRotation;
    int m_currentAnim = -1;
    float m_animTime = 0.0f;
    bool m_loop = true;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_motionNode;
    bool m_needsResetMotion = false;
    bool m_motionHeadingEnabled = false;
    float m_motionHeadingOffset = 0.0f;
    lumora::core::vector3df m_motionRestPosition{0.0f, 0.0f, 0.0f};
    lumora::core::quaternion m_motionRestRotation;
    lumora::core::vector3df m_motionLastPosition{0.0f, 0.0f, 0.0f};
    float m_motionLastHeading = 0.0f;
    lumora::core::quaternion m_motionLastRotation;
    lumora::core::vector3df m_motionDeltaPosition{0.0f, 0.0f, 0.0f};
    float m_motionDeltaHeading = 0.0f;
    SceneAnimationSet* m_animationSet = nullptr;
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> m_ownAnimator;
    bool m_motionFilterEnabled = false;
    bool m_motionFilterApplied = false;
    bool m_animateEnabled = true;
    bool m_forceInterpolation = false;
    float m_transitionBlendingMaxDistanceSQ = -1.0f;

    // blend trees
    std::unique_ptr<AnimatorTreeSelector> m_animatorTrees;
    std::unique_ptr<AnimatorTreeSelector> m_backgroundAnimatorTrees;
    int m_transitionTime = 0;
    int m_transitionTimeLeft = 0;
    int m_currentBackgroundAnim = -1;
    float m_backgroundAnimTime = 0.0f;
    int m_backgroundTransitionTime = 0;
    int m_backgroundTransitionTimeLeft = 0;

    // detail levels and batching
    std::unique_ptr<LODSelector> m_lodSelector;
    bool m_lodApplyFactor = true;
    bool m_lodGivenAtLoad = false;
    std::vector<float> m_lodDistances;  // as given at load; empty: the selector's own
    ManualBatchSceneNode* m_batchNode = nullptr;
    lumora::video::IVideoDriver* m_driver = nullptr;
    BatchSegmentGroup* m_segmentGroup = nullptr;
};
