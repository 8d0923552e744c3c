/*
 * Ties an animator to a scene node, its timeline and its events. onBind creates the Cookie that
 * animateNode later passes to animateEx, so binding comes first. updateTime advances the timeline
 * and reports the time span covered to the events manager; it does not animate the node itself.
 */
#include "lumora/collada/animation/ISceneNodeAnimator.h"

#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::collada {

// The null entry ends the list, and the unread pointer argument only selects the overload.
const char* const* getStringsInternal(E_INTERPOLATION_MODE*)
{
    static const char* const names[] = {"Default", "Step", "Linear", nullptr};
    return names;
}

ISceneNodeAnimator::~ISceneNodeAnimator()
{
    EventsManager = nullptr;
    Cookie = nullptr;
}

void ISceneNodeAnimator::animateNode(scene::ISceneNode* /*node*/, float timeMs)
{
    animateEx(timeMs, Cookie);
}

void ISceneNodeAnimator::updateTime(float dtMs)
{
    const boost::intrusive_ptr<scene::ITimelineController>& tl = getTimelineCtrl();
    if (!tl)
        return;
    // Hold both: a callback may replace them while they work.
    const boost::intrusive_ptr<scene::ITimelineController> timeline = tl;
    const boost::intrusive_ptr<IEventsManager> events = EventsManager;
    if (!events) {
        timeline->update(dtMs);
        return;
    }
    // Read before the update, which overwrites it. If a 0 to 100 loop steps from 90 to 110, the
    // sweeps are 90 to 100 and then 0 to 10.
    const float prev = timeline->getCurrentTime();
    if (timeline->willReachClipEnd(dtMs)) {
        // Two sweeps: to the range end as it was, then from the start as it is after the step
        // (a controller's update may change its range).
        events->onUpdate(prev, timeline->getRangeEnd(), timeline->getRangeStart(), timeline->getRangeEnd());
        timeline->update(dtMs);
        events->onUpdate(timeline->getRangeStart(), timeline->getCurrentTime(), timeline->getRangeStart(),
                         timeline->getRangeEnd());
        return;
    }
    timeline->update(dtMs);
    events->onUpdate(prev, timeline->getCurrentTime(), timeline->getRangeStart(), timeline->getRangeEnd());
}

void ISceneNodeAnimator::onBind(scene::ISceneNode* node)
{
    const boost::intrusive_ptr<scene::ISceneNode> holdNode(node);
    // These references keep the node and the animator alive until binding is done.
    const boost::intrusive_ptr<ISceneNodeAnimator> self(this);
    auto* root = dynamic_cast<IAnimationTargetRoot*>(node);
    if (!root)
        os::Printer::log("Animator bound to a node that is not the root of a database scene; nothing is animated",
                         ELL_WARNING);
    // root may be null here: the cookie is still made and onBindEx still runs.
    Cookie = new CAnimationTreeCookie(root, self);
    onBindEx(node, Cookie);
}

void ISceneNodeAnimator::onUnbind(scene::ISceneNode* node)
{
    onUnbindEx(node, Cookie);
}

void ISceneNodeAnimator::setEventsCallback(EventsCallback callback, void* userData)
{
    // Stored as well as forwarded, so the pair is kept even when no CEventsManager is present.
    EventsCallbackFn = callback;
    EventsUserData = userData;
    if (auto* manager = dynamic_cast<CEventsManager*>(EventsManager.get()))
        manager->setCallback(callback, userData);
}

} // namespace lumora::collada
