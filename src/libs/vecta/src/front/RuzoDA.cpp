/*
 * Runs a stack of menus inside one movie, where each registered state drives a named clip and the
 * top of the stack is the current menu. States are registered once the movie is loaded, because
 * registration looks up their clips. setMenu and popMenu then move focus, input context and
 * animations between the outgoing and incoming clips. Input events come in through the listener
 * hooks and go to the state whose clip contains the character, or else to the current one, while
 * update ticks the states and finally makes finished menus invisible.
 */
#include "vecta/front/RuzoDA.h"

#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/display/SpriteInstance.h"

namespace vecta {

RuzoDA::RuzoDA()
{
    setEventListener(this);
}

RuzoDA::~RuzoDA()
{
    mStates.release_buffer();
    mStack.release_buffer();
}

void RuzoDA::registerStates(State** states, int count)
{
    for (int i = 0; i < count; ++i) {
        states[i]->mOwner = this;
        mStates.push_back(states[i]);
    }
    // A second pass, so that onCreate can already find every state of the batch through getState.
    // A state whose clip is missing stays registered, but gets no clip and no onCreate.
    for (int i = 0; i < count; ++i) {
        State* s = states[i];
        CharacterHandle clip = find(s->mName.c_str(), CharacterHandle());
        if (clip.isValid()) {
            s->mClip = clip.getCharacter();
            s->mClip.setVisible(false);
            s->onCreate();
        } else {
            logError("menu %s not found\n", s->mName.c_str());
        }
    }
    array<CharacterHandle> buttons;
    findCharacters(buttons, getRootHandle(), "btn", kSpritesOnly);
    for (CharacterHandle& b : buttons)
        b.setEnabled(true);
}

void RuzoDA::registerState(State* state, char const* clipName)
{
    state->mOwner = this;
    mStates.push_back(state);
    CharacterHandle clip = find(clipName ? clipName : state->mName.c_str(), CharacterHandle());
    state->mClip = clip.getCharacter();
    state->mClip.setVisible(false);
    state->onCreate();
}

RuzoDA::State* RuzoDA::getState(char const* name) const
{
    for (int i = 0; i < mStates.size(); ++i) {
        if (name && std::strcmp(mStates[i]->mName.c_str(), name) == 0)
            return mStates[i];
    }
    return nullptr;
}

RuzoDA::State* RuzoDA::getCurrentState() const
{
    return mStack.size() ? mStack[mStack.size() - 1] : nullptr;
}

bool RuzoDA::isStateInStack(State* state) const
{
    for (int i = 0; i < mStack.size(); ++i) {
        if (mStack[i] == state)
            return true;
    }
    return false;
}

void RuzoDA::setMenu(char const* name, bool push)
{
    State* incoming = getState(name);
    if (!incoming)
        return;
    int behaviour = getInputBehavior();
    if (State* out = getCurrentState()) {
        out->onLostFocus();
        if (!push)
            out->onHide();
        if (!(behaviour & kPlainFlash)) {
            // A pushed-over menu plays focus_out and stays visible as kCovered. Without that
            // label, or when it is being replaced, it plays hide and becomes kHiding, which lets
            // update make it invisible later.
            if (push && out->mClip.gotoAndPlay("focus_out"))
                out->mStatus = State::kCovered;
            else if (out->mClip.gotoAndPlay("hide"))
                out->mStatus = State::kHiding;
        }
        // Must come before resetFocus below, which would clear the focus that popMenu restores
        // under kKeepFocus.
        out->mSavedFocus = getController(0)->focus.get_ptr();
        if (behaviour & kDisableCovered)
            out->mClip.setEnabled(false);
        if (!push)
            mStack.remove(mStack.size() - 1);
    }
    mStack.push_back(incoming);
    incoming->mClip.setVisible(true);
    if (behaviour & kDisableCovered)
        incoming->mClip.setEnabled(true);
    setContext(incoming->mClip);
    if (!(behaviour & kPlainFlash))
        incoming->mClip.gotoAndPlay("show");
    if (!(behaviour & (kKeepFocus | kHitFromRoot)))
        resetFocus(0);
    incoming->onShow();
    incoming->onGotFocus();
    incoming->mStatus = State::kShown;
}

void RuzoDA::popMenu()
{
    State* top = getCurrentState();
    if (!top)
        return;
    int behaviour = getInputBehavior();
    top->onLostFocus();
    top->onHide();
    if (!(behaviour & kPlainFlash))
        top->mClip.gotoAndPlay("hide");
    top->mStatus = State::kHiding;
    if (behaviour & kDisableCovered)
        top->mClip.setEnabled(false);
    // The root becomes the context first, so input still has a target when the popped menu was the
    // last one.
    setContext(getRootHandle());
    mStack.remove(mStack.size() - 1);
    State* next = getCurrentState();
    if (!next)
        return;
    next->mClip.setVisible(true);
    if (behaviour & kDisableCovered)
        next->mClip.setEnabled(true);
    setContext(next->mClip);
    if (!(behaviour & kPlainFlash) && !next->mClip.gotoAndPlay("focus_in"))
        next->mClip.gotoAndPlay("show");
    if ((behaviour & kKeepFocus) && next->mSavedFocus.isValid()) {
        // Clearing first makes setFocus see a change even if that button still has the focus, so
        // its focus_in label plays again.
        resetFocus(0);
        setFocus(next->mSavedFocus, 0);
    } else if (!(behaviour & kHitFromRoot)) {
        resetFocus(0);
    }
    next->onGotFocus();
    next->mStatus = State::kBackOnTop;
}

void RuzoDA::popAll()
{
    // Covered menus get onHide too, but no onLostFocus and no hide label; kHiding makes update
    // switch off each clip once it is not playing and no click waits.
    while (State* top = getCurrentState()) {
        top->onHide();
        top->mStatus = State::kHiding;
        mStack.remove(mStack.size() - 1);
    }
    setContext(getRootHandle());
}

void RuzoDA::setFocusDefault()
{
    array<CharacterHandle> buttons;
    // Matches come parent first in display list order, so the first enabled, visible character
    // with btn in its name wins.
    if (findCharacters(buttons, getContext(), "btn", kVisibleOnly | kEnabledOnly) > 0)
        setFocus(buttons[0], 0);
    else
        resetFocus(0);
}

void RuzoDA::forceFlashInputBehavior(bool force)
{
    if (force) {
        mSavedInputBehavior = getInputBehavior();
        setInputBehavior(kPlainFlash);
    } else if (mSavedInputBehavior != 0) {
        setInputBehavior(mSavedInputBehavior);
    }
}

RuzoDA::State* RuzoDA::getStateHandler(Character* character) const
{
    if (character) {
        // Searches from the top menu down for one whose clip is the character or an ancestor of
        // it. With an options menu pushed over a main menu, a button inside the main clip goes to
        // main; a character outside both goes to options.
        for (int i = mStack.size() - 1; i >= 0; --i) {
            Character* clip = mStack[i]->mClip.getCharacter();
            for (Character* c = character; c; c = c->getParent()) {
                if (c == clip)
                    return mStack[i];
            }
        }
    }
    return getCurrentState();
}

RuzoDA::State* RuzoDA::getStateHandler(CharacterHandle const& handle) const
{
    return getStateHandler(handle.getCharacter());
}

void RuzoDA::onEvent(ZirazuZI::Event& event)
{
    if (State* s = mStack.size() ? getStateHandler(event.character) : nullptr)
        s->onEvent(event);
}

void RuzoDA::onFSCommand(char const* command, char const* arguments)
{
    if (State* top = getCurrentState())
        top->onFSCommand(command, arguments);
}

bool RuzoDA::canHandleEvent(ZirazuZI::Event& event)
{
    if (!mStack.size())
        return true;
    State* s = getStateHandler(event.character);
    return s ? s->canHandleEvent(event) : true;
}

bool RuzoDA::anyPendingClick()
{
    for (int i = 0; i < 4; ++i) {
        if (getController(i)->pendingClick)
            return true;
    }
    return false;
}

void RuzoDA::update(int ms, bool catchUp)
{
    // The movie advances and deferred clicks fire first, so the stack may already have changed
    // when the current state is ticked.
    ZirazuZI::update(ms, catchUp);
    if (State* top = getCurrentState()) {
        top->onUpdate(ms);
        for (int i = mStack.size() - 2; i >= 0; --i) {
            if (mStack[i]->mClip.isVisible())
                mStack[i]->onUpdateBackground(ms);
        }
    }
    // A hiding menu stays on screen until its animation stops and no click is waiting.
    for (int i = 0; i < mStates.size(); ++i) {
        State* s = mStates[i];
        if (s->mStatus == State::kHiding && !s->mClip.isPlaying() && s->mClip.isVisible() && !anyPendingClick())
            s->mClip.setVisible(false);
    }
}

void RuzoDA::unload()
{
    ZirazuZI::unload();
    mStates.release_buffer();
    mStack.release_buffer();
}

} // namespace vecta
