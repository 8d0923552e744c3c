#pragma once
// The game's animator classes: players of a scene animation set's engine set, a snapshot player
// over it, the animator of a database opened with a static filter name (it plays like its
// base), and the timeline controller of a model file's own animation.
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

class CustomTimelineController : public lumora::collada::CTimelineController {
};
