#pragma once
// Something attached to scene nodes that changes them over time. A node calls its animators
// from onUpdateTime and onAnimate each frame, onBind when it attaches one and onUnbind when it
// lets it go. An animator may be driven by a shared timeline controller.
#include "lumora/core/IObject.h"
#include "lumora/io/IAttributes.h"
#include "lumora/scene/animator/ITimelineController.h"
#include "vnf/events/EventReceiver.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ISceneNode;

class ISceneNodeAnimator : public virtual io::IAttributeExchangingObject, public vnf::EventReceiver, public IObject {
public:
    ~ISceneNodeAnimator() override = default;

    virtual void animateNode(ISceneNode* node, float time) = 0;
    virtual bool animateNode(ISceneNode* /*node*/, int /*time*/) { return false; }
    virtual void updateTime(float /*time*/) {}
    virtual bool updateTime(int /*time*/) { return false; }
    virtual boost::intrusive_ptr<ISceneNodeAnimator> clone() const = 0;
    virtual bool isEventReceiverEnabled() const { return false; }
    bool OnEvent(const vnf::CoreEvent& /*event*/) override { return false; }
    virtual void onBind(ISceneNode* /*node*/) {}
    virtual void onUnbind(ISceneNode* /*node*/) {}
    // Without a timeline controller these answer false and -1.
    virtual bool setAnimationClip(int index);
    virtual bool setAnimationClip(const char* name);
    virtual int getAnimationClipIndex(const char* name);
    virtual void setTimelineCtrl(const boost::intrusive_ptr<ITimelineController>& controller);
    virtual const boost::intrusive_ptr<ITimelineController>& getTimelineCtrl() const { return TimelineCtrl; }
    virtual float getLength() const { return 0.0f; }
    virtual bool computeAnimationValues(unsigned int) { return false; }
    virtual bool applyAnimationValues(unsigned int) { return false; }

protected:
    boost::intrusive_ptr<ITimelineController> TimelineCtrl;
};

} // namespace lumora::scene
