/*
 * Measures where a bone stands when up to four animation clips are blended by weight. The
 * constructor builds a scene of its own and attaches one blender with four players; the setters
 * choose clips and weights, and the bone queries then pose the scene and read absolute positions.
 * Set clips and weights before a query, because a query that finds its bone poses with the current
 * ones and leaves the scene at the clip ends.
 */
#include "lumora/collada/animation/CAnimatorBlenderSampler.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/IDatabaseHost.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

CAnimatorBlenderSampler::CAnimatorBlenderSampler(IDatabaseHost* device,
                                                 const CColladaDatabase& db,
                                                 const boost::intrusive_ptr<CAnimationSet>& set,
                                                 const std::string& boneName)
    : Root(db.constructScene(device ? device->getVideoDriver() : nullptr, 0)), AnimationSet(set), BoneName(boneName)
{
    if (!Root)
        os::Printer::logf(ELL_ERROR, "Blender sampler: database \"%s\" builds no scene", db.getFileName());
    // The blender and players are built even when Root is null, so the setters still have objects
    // to work on; the bone queries then stop in find().
    Blender = new CSceneNodeAnimatorBlender();
    for (auto& player : Players) {
        player = new CSceneNodeAnimatorSet(set);
        player->setCurrentAnimation(0);
        Blender->addAnimator(player);
    }
    Blender->setWeight(0, 1.0f);
    if (Root)
        Root->addAnimator(Blender);
}

CAnimatorBlenderSampler::~CAnimatorBlenderSampler()
{
    Blender.reset();
    for (int i = 3; i >= 0; --i)
        Players[i].reset();
    BoneName.clear();
    AnimationSet.reset();
    Root.reset();
}

// Players from count upward keep their earlier animation and clip. The count may be at most 4, and
// both arrays must hold that many entries.
void CAnimatorBlenderSampler::setAnimationClips(int count, const int animations[], const int clips[])
{
    for (int i = 0; i < count; ++i) {
        Players[i]->setCurrentAnimation(animations[i]);
        Players[i]->setAnimationClip(clips[i]);
    }
}

void CAnimatorBlenderSampler::setAnimationClip3iv(const int animations[3], const int clips[3])
{
    setAnimationClips(3, animations, clips);
}

void CAnimatorBlenderSampler::setAnimationClip4iv(const int animations[4], const int clips[4])
{
    setAnimationClips(4, animations, clips);
}

void CAnimatorBlenderSampler::setWeights(const core::vector3df& weights)
{
    Blender->setWeight(0, weights.X);
    Blender->setWeight(1, weights.Y);
    Blender->setWeight(2, weights.Z);
    // setAnimationClip3iv() leaves the fourth player's clip as it was, so a zero weight keeps that
    // player out of a three-way blend.
    Blender->setWeight(3, 0.0f);
}

void CAnimatorBlenderSampler::setWeights(const core::vector4df& weights)
{
    Blender->setWeight(0, weights.X);
    Blender->setWeight(1, weights.Y);
    Blender->setWeight(2, weights.Z);
    Blender->setWeight(3, weights.W);
}

// Each player with a timeline jumps to the start or end of its own clip, so clips of different
// lengths still meet at their ends. Root must not be null here; the callers ensure that by leaving
// early when find() fails.
void CAnimatorBlenderSampler::pose(bool atEnd)
{
    for (const auto& player : Players) {
        const auto& timeline = player->getTimelineCtrl();
        if (timeline)
            timeline->jumpTo(atEnd ? timeline->getCurrentClipEnd() : timeline->getCurrentClipStart());
    }
    Root->onAnimate(0.0f);
    Root->updateAbsolutePosition(true);
}

scene::ISceneNode* CAnimatorBlenderSampler::find(const std::string& name) const
{
    if (!Root)
        return nullptr;
    scene::ISceneNode* node = Root->getSceneNodeFromUID(name.c_str()).get();
    if (!node)
        os::Printer::logf(ELL_ERROR, "Blender sampler: no bone \"%s\"", name.c_str());
    return node;
}

core::vector3df CAnimatorBlenderSampler::getBoneTranslation(const std::string& name)
{
    scene::ISceneNode* node = find(name);
    if (!node)
        return {0.0f, 0.0f, 0.0f};
    pose(false);
    // Copied before the second pose moves the node. A bone going from (1, 0, 0) to (4, 0, 2)
    // yields (3, 0, 2).
    const core::vector3df start = node->getAbsolutePosition();
    pose(true);
    return node->getAbsolutePosition() - start;
}

core::vector3df CAnimatorBlenderSampler::getBonePosition(const std::string& name)
{
    scene::ISceneNode* node = find(name);
    if (!node)
        return {0.0f, 0.0f, 0.0f};
    pose(true);
    return node->getAbsolutePosition();
}

core::vector3df CAnimatorBlenderSampler::getBoneDirection(const std::string& name)
{
    scene::ISceneNode* node = find(name);
    scene::ISceneNode* parent = node ? node->getParent() : nullptr;
    if (!parent)
        return {0.0f, 0.0f, 0.0f};
    pose(true);
    core::vector3df d = node->getAbsolutePosition() - parent->getAbsolutePosition();
    // A bone on the same spot as its parent has no direction, so the zero vector is returned as it
    // is.
    if (d.X == 0.0f && d.Y == 0.0f && d.Z == 0.0f)
        return d;
    return d.normalize();
}

} // namespace lumora::collada
