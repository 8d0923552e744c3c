/*
 * Calls a script function again and again at a set interval. The constructor takes the extra call
 * arguments from firstExtra on and adds the timer to the root's advance listeners; from then on
 * advance() counts time until clear() takes it off that list. The function, its this value and the
 * arguments are script values, so markReferences() and clearRefs() both have to cover all three.
 */
#include "vecta/script/builtins/ASTimer.h"

#include "vecta/display/Root.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

Root* rootOf(Player* player)
{
    return player ? player->getRoot() : nullptr;
}

// Dead objects are replaced by 0, not undefined.
void clearToZero(ASValue& v, int mark)
{
    ASObject* o = v.toObject();
    if (o && o->getMark() < mark)
        v = ASValue(0);
}

} // namespace

ASTimer::ASTimer(ASValue const& thisValue, ASValue const& function, double intervalMs, FunctionCall const& call,
                 int firstExtra)
    : ASObject(call.env ? call.env->getPlayer() : nullptr),
      mInterval(static_cast<float>(intervalMs) / 1000.0f), mThis(thisValue), mFunction(function)
{
    for (int i = firstExtra; i < call.nargs; ++i)
        mArguments.push_back(call.arg(i));
    if (Root* root = rootOf(getPlayer()))
        root->getAdvanceListeners().add(this);
}

ASTimer::~ASTimer()
{
    for (int i = 0; i < mArguments.size(); ++i)
        releaseLater(mArguments[i]);
    releaseLater(mThis);
    releaseLater(mFunction);
}

void ASTimer::advance(float seconds)
{
    mElapsed += seconds;
    // NaN never fires; 0 or below fires every advance.
    if (!(mElapsed >= mInterval))
        return;
    // The count restarts from zero and the surplus is dropped: with an interval of 0.1, one
    // advance of 0.25 fires once, not twice.
    mElapsed = 0.0f;
    // The called function may let go of this timer, so it is held until the call returns.
    smart_ptr<ASObject> keep(this);
    ASEnvironment env(getPlayer());
    // Pushed last to first, so the first argument ends on top of the stack, at the index handed to
    // call_method.
    for (int i = mArguments.size() - 1; i >= 0; --i)
        env.push(mArguments[i]);
    int n = mArguments.size();
    call_method(mFunction, &env, mThis, n, env.getStackSize() - 1, "timer");
}

void ASTimer::clear()
{
    if (Root* root = rootOf(getPlayer()))
        root->getAdvanceListeners().remove(this);
}

void ASTimer::clearRefs(int mark)
{
    ASObject::clearRefs(mark);
    clearToZero(mFunction, mark);
    clearToZero(mThis, mark);
    for (int i = 0; i < mArguments.size(); ++i)
        clearToZero(mArguments[i], mark);
}

void ASTimer::markReferences()
{
    ASObject::markReferences();
    int mark = currentMark();
    markValue(mFunction, mark);
    markValue(mThis, mark);
    for (int i = 0; i < mArguments.size(); ++i)
        markValue(mArguments[i], mark);
}

} // namespace vecta
