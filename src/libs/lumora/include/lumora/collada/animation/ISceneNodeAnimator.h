#pragma once
// Base of every animator that plays animations out of a scene database: the animation-set
// player, the snapshot, the blenders and the game's animators built on them.
//
// Binding to a tree makes a fresh tree cookie (the targets of every track of the animator's
// animation set); time advances through the animator's timeline controller, and the events of
// the interval each step played are fired from the same step, in two sweeps when the step
// wraps past the range end. Blenders pull values out of child animators through the compute,
// apply and track queries declared here; optional operations have neutral defaults.
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/IEventsManager.h"
#include "lumora/collada/file/SAnimation.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::collada {

class CAnimationSet;
class CAnimationTrackEx;

enum E_INTERPOLATION_MODE : std::int32_t {
    EIM_DEFAULT = 0,
    EIM_STEP = 1,
    EIM_LINEAR = 2,
};

// "Default", "Step", "Linear", then null.
const char* const* getStringsInternal(E_INTERPOLATION_MODE*);

class ISceneNodeAnimator : public scene::ISceneNodeAnimator {
public:
    ISceneNodeAnimator() = default;
    ~ISceneNodeAnimator() override;

    // Evaluates the animation at timeMs on the tree it is bound to (the node is not used).
    void animateNode(scene::ISceneNode* node, float timeMs) override;
    using scene::ISceneNodeAnimator::animateNode;
    // Advances the timeline and fires the events of the interval played.
    void updateTime(float dtMs) override;
    using scene::ISceneNodeAnimator::updateTime;
    boost::intrusive_ptr<scene::ISceneNodeAnimator> clone() const override { return nullptr; }
    // node must be the root of a tree built from a database; any other node binds nothing.
    void onBind(scene::ISceneNode* node) override;
    void onUnbind(scene::ISceneNode* node) override;
    float getLength() const override { return Length; }
    using scene::ISceneNodeAnimator::applyAnimationValues;
    using scene::ISceneNodeAnimator::computeAnimationValues;

    virtual boost::intrusive_ptr<CAnimationSet>& getAnimationSet() = 0;
    virtual void onBindEx(scene::ISceneNode* /*node*/, boost::intrusive_ptr<CAnimationTreeCookie>& /*cookie*/) {}
    virtual void onUnbindEx(scene::ISceneNode* /*node*/, boost::intrusive_ptr<CAnimationTreeCookie>& /*cookie*/) {}
    virtual void animateEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) = 0;
    virtual void computeAnimationValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                        void* values, int a, int b) = 0;
    // How many value sets deep the animator stacks its children (scratch for the cookie).
    virtual int getMaxStackedAnimator() const { return 0; }
    virtual void applyAnimationValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) = 0;
    virtual int getTargetCount() const = 0;
    virtual const char* getTargetID(int track) const = 0;
    virtual int getTrackType(int track) const = 0;
    virtual void getAnimationValue(int track, float timeMs, void* out) = 0;
    virtual const CAnimationTrackEx* getAnimationTrackEx(int /*track*/) { return nullptr; }
    virtual bool hasCompatibleTarget(const SChannel& /*channel*/) { return false; }
    virtual int setCompatibleTarget(const SChannel& /*channel*/, void* /*target*/) { return 0; }
    virtual int setTarget(const char* /*name*/, void* /*target*/) { return 0; }
    virtual int setTarget(int /*track*/, void* /*target*/, const animation_track::CApplicatorInfo* /*info*/)
    {
        return 0;
    }
    virtual const char* getBindURI(int /*track*/) { return nullptr; }
    virtual int getTargetSize(int /*track*/) { return 0; }
    virtual int getTargetsSize() { return 0; }
    virtual int getAnimationValue(int /*track*/, int /*time*/, void* /*out*/) { return 0; }
    virtual bool isTrackEnabled(int /*track*/) { return false; }
    virtual int onUnbindAll() { return 0; }

    const boost::intrusive_ptr<CAnimationTreeCookie>& getCookie() const { return Cookie; }
    E_INTERPOLATION_MODE getInterpolationMode() const { return InterpolationMode; }
    void setInterpolationMode(E_INTERPOLATION_MODE mode) { InterpolationMode = mode; }
    const boost::intrusive_ptr<IEventsManager>& getEventsManager() const { return EventsManager; }
    void setEventsManager(const boost::intrusive_ptr<IEventsManager>& manager) { EventsManager = manager; }
    // Handed to the events managers the animator creates from now on, and to its current one.
    void setEventsCallback(EventsCallback callback, void* userData);
    EventsCallback getEventsCallback() const { return EventsCallbackFn; }
    void* getEventsUserData() const { return EventsUserData; }

protected:
    void setLength(float lengthMs) { Length = lengthMs; }

    boost::intrusive_ptr<CAnimationTreeCookie> Cookie;
    E_INTERPOLATION_MODE InterpolationMode = EIM_DEFAULT;
    float Length = 0.0f;
    boost::intrusive_ptr<IEventsManager> EventsManager;
    EventsCallback EventsCallbackFn = FxEchoNotHandledEvents;
    void* EventsUserData = nullptr;
};

} // namespace lumora::collada
