#pragma once
// The menu front end: one movie holds several menu screens, each a named clip bound to a
// State of the game. A stack of states gives the active menu (the top) and the covered ones;
// pushing, switching and popping play the clips' "show", "hide", "focus_in" and "focus_out"
// labels and call the states' callbacks in a fixed order. Input events go to the state whose
// clip holds the event's character, FSCommands to the top state, and a hiding clip is made
// invisible once its animation has stopped.
#include "vecta/core/Array.h"
#include "vecta/core/String.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/front/ZirazuZI.h"

namespace vecta {

class RuzoDA : public ZirazuZI, public ZirazuZI::EventListener {
public:
    class State {
    public:
        enum Status { kNeverShown = 0, kShown = 1, kHiding = 2, kBackOnTop = 3, kCovered = 4 };

        explicit State(char const* name) : mName(name ? name : "") {}
        virtual ~State() = default;

        virtual void onCreate() {}
        virtual void onShow() {}
        virtual void onHide() {}
        virtual void onGotFocus() {}
        virtual void onLostFocus() {}
        virtual void onUpdate(int) { onUpdate(); }
        virtual void onUpdate() {}
        virtual void onUpdateBackground(int) { onUpdateBackground(); }
        virtual void onUpdateBackground() {}
        virtual void onEvent(ZirazuZI::Event&) {}
        virtual void onFSCommand(char const*, char const*) {}
        virtual bool canHandleEvent(ZirazuZI::Event&) { return true; }

        String const& getName() const { return mName; }
        CharacterHandle getCharacter() const { return mClip; }
        int getStatus() const { return mStatus; }
        // For states that show and hide their clips themselves.
        void setStatus(int status) { mStatus = status; }
        RuzoDA* getOwner() const { return mOwner; }

    private:
        friend class RuzoDA;
        RuzoDA* mOwner = nullptr;
        String mName;
        CharacterHandle mClip;
        CharacterHandle mSavedFocus;
        int mStatus = kNeverShown;
    };

    RuzoDA();
    ~RuzoDA() override;

    void registerStates(State** states, int count);
    // A null clip name means the state's own name.
    void registerState(State* state, char const* clipName = nullptr);
    State* getState(char const* name) const;
    State* getCurrentState() const;
    bool isStateInStack(State* state) const;
    int getStackSize() const { return mStack.size(); }
    // The stack's state at `index` (0 the bottom); null outside it.
    State* getStackState(int index) const { return index >= 0 && index < mStack.size() ? mStack[index] : nullptr; }

    virtual void pushMenu(char const* name) { setMenu(name, true); }
    virtual void switchMenu(char const* name) { setMenu(name, false); }
    // The stack must not be empty.
    virtual void popMenu();
    void popAll();
    // Puts a registered state on the stack as it is: no callbacks, labels or focus change.
    void stackState(State* state) { mStack.push_back(state); }
    // Takes the top state off the stack as it is: no animation, no notification.
    void unstackState()
    {
        if (mStack.size() > 0)
            mStack.remove(mStack.size() - 1);
    }
    virtual void setFocusDefault();
    virtual void forceFlashInputBehavior(bool force);

    State* getStateHandler(Character* character) const;
    State* getStateHandler(CharacterHandle const& handle) const;

    void onEvent(ZirazuZI::Event& event) override;
    void onFSCommand(char const* command, char const* arguments) override;
    bool canHandleEvent(ZirazuZI::Event& event) override;

    void unload() override;
    void update(int ms, bool catchUp) override;

private:
    void setMenu(char const* name, bool push);
    bool anyPendingClick();

    int mSavedInputBehavior = 0;
    array<State*> mStates;
    array<State*> mStack;
};

} // namespace vecta
