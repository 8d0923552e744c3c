/*
 * Holds script objects by weak pointer and passes events, method calls and time steps on to them.
 * Removing an object, or finding it dead, empties its slot without shortening the array, and
 * adding fills an emptied slot before it appends. Indexes taken from callers count live entries
 * only, so they shift when an earlier listener goes. The passes that run listener code walk a copy
 * of the list and hold a strong pointer to the current object.
 */
#include "vecta/script/object/Listener.h"

#include <cstdlib>

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/Player.h"

namespace vecta {

void Listener::add(ASObject* object)
{
    if (!object)
        return;
    // The scan runs to the end even after an empty slot turns up, because the object may already
    // sit in a later one and must not be listed twice.
    int empty = -1;
    for (int i = 0; i < mListeners.size(); ++i) {
        ASObject* o = mListeners[i].get_ptr();
        if (!o) {
            mListeners[i] = static_cast<ASObject*>(nullptr);
            empty = i;
        } else if (o == object) {
            return;
        }
    }
    if (empty >= 0)
        mListeners[empty] = object;
    else
        mListeners.push_back(weak_ptr<ASObject>(object));
}

void Listener::remove(ASObject* object)
{
    for (int i = 0; i < mListeners.size(); ++i) {
        ASObject* o = mListeners[i].get_ptr();
        if (!o || o == object)
            mListeners[i] = static_cast<ASObject*>(nullptr);
    }
}

int Listener::size()
{
    int n = 0;
    for (int i = 0; i < mListeners.size(); ++i)
        n += mListeners[i].get_ptr() != nullptr;
    return n;
}

ASObject* Listener::operator[](int index)
{
    if (index < 0 || index >= mListeners.size())
        return nullptr;
    // The index counts live entries, not slots: with A, an empty slot and B, index 1 skips the
    // empty slot and gives B.
    for (int i = 0; i < mListeners.size(); ++i) {
        ASObject* o = mListeners[i].get_ptr();
        if (o && index-- == 0)
            return o;
    }
    return nullptr;
}

ASObject* Listener::operator[](String const& name)
{
    // Leading digits, as atoi reads them, bounded so a long text cannot overflow.
    char const* s = name.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    // Text without digits gives 0 and so the first listener; "12ab" gives 12, and a minus sign
    // gives -1, which finds nothing.
    long long v = 0;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    for (; *s >= '0' && *s <= '9' && v < 2147483647LL; ++s)
        v = v * 10 + (*s - '0');
    return (*this)[negative ? -1 : static_cast<int>(v > 2147483647LL ? 2147483647LL : v)];
}

void Listener::enumerate(ASEnvironment* env)
{
    int n = size();
    for (int i = 0; i < n; ++i)
        env->push(ASValue(i));
}

void Listener::notify(EventId const& id)
{
    // A handler may add or remove listeners, which would disturb a walk over mListeners itself.
    array<weak_ptr<ASObject>> snapshot = mListeners;
    for (int i = 0; i < snapshot.size(); ++i) {
        smart_ptr<ASObject> o(snapshot[i].get_ptr());
        if (!o)
            continue;
        ASValue handler;
        if (!o->getMember(id.getFunctionName(), &handler))
            continue;
        ASEnvironment env(o->getPlayer());
        call_method(handler, &env, ASValue(o.get_ptr()), 0, -1, "???");
    }
}

void Listener::notify(String const& methodName, FunctionCall const& call)
{
    ASEnvironment* env = call.env;
    Player* player = env ? env->getPlayer() : nullptr;
    if (!player || !player->getRoot())
        return;
    array<weak_ptr<ASObject>> snapshot = mListeners;
    for (int i = 0; i < snapshot.size(); ++i) {
        smart_ptr<ASObject> o(snapshot[i].get_ptr());
        if (!o)
            continue;
        ASValue method;
        if (!o->getMember(methodName, &method))
            continue;
        // Restoring the stack size after each call lets the next listener find the arguments at
        // the same place.
        int size = env->getStackSize();
        call_method(method, env, ASValue(o.get_ptr()), call.nargs, size - 1, "???");
        env->setStackSize(size);
    }
}

void Listener::advance(float dt)
{
    // A listener removed by an earlier one in this pass still gets this pass's advance; one
    // added gets its first in the next pass.
    array<weak_ptr<ASObject>> snapshot = mListeners;
    for (int i = 0; i < snapshot.size(); ++i) {
        smart_ptr<ASObject> o(snapshot[i].get_ptr());
        if (o)
            o->advance(dt);
    }
}

void Listener::alive()
{
    for (int i = 0; i < mListeners.size(); ++i) {
        if (ASObject* o = mListeners[i].get_ptr())
            o->thisAlive();
        else
            mListeners[i] = static_cast<ASObject*>(nullptr);
    }
}

} // namespace vecta
