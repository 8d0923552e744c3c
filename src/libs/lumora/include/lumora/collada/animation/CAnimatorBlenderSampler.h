#pragma once
// Measures blended poses while a blend space is built: the database's scene is built once,
// four players of an animation set play one clip each through a plain blender at chosen
// weights, and the sampler reports where a named bone ends up at the end of the clips.
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace lumora::collada {

class IDatabaseHost;

class CAnimationSet;
class CRootSceneNode;
class CSceneNodeAnimatorBlender;
class CSceneNodeAnimatorSet;

class CAnimatorBlenderSampler : public IReferenceCounted {
public:
    // A database that builds no scene gives a sampler whose queries answer (0, 0, 0).
    CAnimatorBlenderSampler(IDatabaseHost* device, const CColladaDatabase& db,
                            const boost::intrusive_ptr<CAnimationSet>& set, const std::string& boneName);
    ~CAnimatorBlenderSampler() override;
    CAnimatorBlenderSampler(const CAnimatorBlenderSampler&) = delete;
    CAnimatorBlenderSampler& operator=(const CAnimatorBlenderSampler&) = delete;

    // Player k plays animation animations[k], clip clips[k].
    void setAnimationClip3iv(const int animations[3], const int clips[3]);
    void setAnimationClip4iv(const int animations[4], const int clips[4]);
    // Three weights leave the fourth player at 0.
    void setWeights(const core::vector3df& weights);
    void setWeights(const core::vector4df& weights);

    // How far the bone travels from the clips' starts to their ends.
    core::vector3df getBoneTranslation(const std::string& name);
    core::vector3df getBonePosition(const std::string& name);
    // Unit vector from the bone's parent to the bone; (0, 0, 0) for a bone without a parent or
    // one sitting on it.
    core::vector3df getBoneDirection(const std::string& name);
    core::vector3df getBoneTranslation() { return getBoneTranslation(BoneName); }
    core::vector3df getBonePosition() { return getBonePosition(BoneName); }
    core::vector3df getBoneDirection() { return getBoneDirection(BoneName); }

    const boost::intrusive_ptr<CRootSceneNode>& getRoot() const { return Root; }
    const boost::intrusive_ptr<CSceneNodeAnimatorBlender>& getBlender() const { return Blender; }
    const boost::intrusive_ptr<CSceneNodeAnimatorSet>& getPlayer(int index) const { return Players[index]; }

private:
    void setAnimationClips(int count, const int animations[], const int clips[]);
    // Every player at the start (or end) of its range, the scene animated and placed.
    void pose(bool atEnd);
    scene::ISceneNode* find(const std::string& name) const;

    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<CAnimationSet> AnimationSet;
    std::string BoneName;
    boost::intrusive_ptr<CSceneNodeAnimatorSet> Players[4];
    boost::intrusive_ptr<CSceneNodeAnimatorBlender> Blender;
};

} // namespace lumora::collada
