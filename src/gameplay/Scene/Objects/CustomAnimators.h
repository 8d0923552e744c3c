#pragma once
// The game's animator classes: players of a scene animation set's engine set, a snapshot player
// over it, the animator of a database opened with a static filter name (it plays like its
// base), and the timeline of every set player (a model file's own animation and the players of
// an object's animator tree).
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"
#include "lumora/collada/animation/CTimelineController.h"

class CustomSceneNodeAnimatorSet : public lumora::collada::CSceneNodeAnimatorSet {
public:
    using CSceneNodeAnimatorSet::CSceneNodeAnimatorSet;
};

class CustomSceneNodeAnimatorSnapShot : public lumora::collada::CSceneNodeAnimatorSnapShot {
public:
    using CSceneNodeAnimatorSnapShot::CSceneNodeAnimatorSnapShot;
};

class CustomSceneNodeAnimatorStaticFilter : public lumora::collada::CSceneNodeAnimatorSet {
public:
    CustomSceneNodeAnimatorStaticFilter(boost::intrusive_ptr<lumora::collada::CAnimationSet> const& set, char const*)
        : CSceneNodeAnimatorSet(set)
    {
    }
};

// Its update is given a time position that wraps round the current range (from its start),
// not a step.
class CustomTimelineController : public lumora::collada::CTimelineController {
public:
    void update(float time) override;
};
