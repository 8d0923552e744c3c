#include "lumora/scene/animator/ISceneNodeAnimator.h"

namespace lumora::scene {

bool ISceneNodeAnimator::setAnimationClip(int index)
{
    return TimelineCtrl ? TimelineCtrl->setClip(index) : false;
}

bool ISceneNodeAnimator::setAnimationClip(const char* name)
{
    return TimelineCtrl ? TimelineCtrl->setClip(name) : false;
}

int ISceneNodeAnimator::getAnimationClipIndex(const char* name)
{
    return TimelineCtrl ? TimelineCtrl->getClipIndex(name) : -1;
}

void ISceneNodeAnimator::setTimelineCtrl(const boost::intrusive_ptr<ITimelineController>& controller)
{
    // The copy takes the new reference before the old one goes, so a controller set again
    // over itself stays alive.
    TimelineCtrl = controller;
}

} // namespace lumora::scene
