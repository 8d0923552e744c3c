/*
 * Lets a script object broadcast messages to a list of listeners. initialize stores a listener
 * list in the object's "_listeners" member and puts three native functions beside it, and those
 * functions find the list again through that member at call time. broadcastMessage passes its
 * arguments to the list, which pushes them on the environment's stack and notifies the listeners
 * under the name in the first argument. A broadcast started while another is running is queued,
 * and the running one delivers it before it ends.
 */
#include "vecta/script/object/ASListener.h"

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

ASListener* listenersOf(FunctionCall const& call)
{
    if (!call.thisPtr)
        return nullptr;
    ASValue v;
    call.thisPtr->getMember("_listeners", &v);
    return castTo<ASListener>(v.toObject());
}

void addListener(FunctionCall const& call)
{
    ASListener* list = listenersOf(call);
    if (list && call.nargs > 0 && call.arg(0).toObject())
        list->add(call.arg(0).toObject());
}

void removeListener(FunctionCall const& call)
{
    ASListener* list = listenersOf(call);
    if (list && call.nargs > 0 && call.arg(0).toObject())
        list->remove(call.arg(0).toObject());
}

void broadcastMessage(FunctionCall const& call)
{
    if (ASListener* list = listenersOf(call)) {
        // A handler may overwrite "_listeners" during the broadcast; this reference keeps the list
        // alive until broadcast returns.
        smart_ptr<ASObject> keep(list);
        list->broadcast(call);
    }
}

void initialize(FunctionCall const& call)
{
    if (call.nargs != 1)
        return;
    ASObject* o = call.arg(0).toObject();
    if (!o)
        return;
    Player* player = call.env ? call.env->getPlayer() : nullptr;
    smart_ptr<ASObject> keep(o);
    o->setMember("_listeners", ASValue(static_cast<ASObject*>(create<ASListener>(player))));
    ASValue f;
    f.setASCppFunction(addListener);
    o->setMember("addListener", f);
    f.setASCppFunction(removeListener);
    o->setMember("removeListener", f);
    f.setASCppFunction(broadcastMessage);
    o->setMember("broadcastMessage", f);
}

} // namespace

ASListener::ASListener(Player* player) : ASObject(player) {}

bool ASListener::getOwnMember(String const& name, ASValue* out)
{
    if (String::stricmp(name.c_str(), "length") == 0) {
        out->setInt(mListener.size());
        return true;
    }
    ASObject* o = mListener[name];
    if (o)
        out->setObject(o);
    else
        *out = ASValue::null();
    // An unknown name is answered with null and still counts as found, so a walk along the
    // prototype chain stops here.
    return true;
}

void ASListener::enumerate(ASEnvironment* env)
{
    mListener.enumerate(env);
}

void ASListener::deliver(ASEnvironment* env, array<ASValue> const& args)
{
    String name = args.size() > 0 && args[0].isString() ? args[0].toString() : String();
    int size = env->getStackSize();
    // Arguments go on the stack last to first, leaving the first one on top, where the call
    // expects it. For ("onKey", a, b) this pushes b, then a, with nargs 2 and the first-argument
    // index at a.
    for (int i = args.size() - 1; i >= 1; --i)
        env->push(args[i]);
    int nargs = args.size() > 0 ? args.size() - 1 : 0;
    ASValue nullThis = ASValue::null();
    FunctionCall inner{nullptr, nullptr, nullThis, env, nargs, env->getStackSize() - 1, name.c_str()};
    mListener.notify(name, inner);
    // Drops the arguments and whatever the handlers left above the old depth.
    env->setStackSize(size);
}

void ASListener::broadcast(FunctionCall const& call)
{
    // The arguments are copied because a queued broadcast runs after its caller's stack entries
    // may have gone.
    array<ASValue> args;
    for (int i = 0; i < call.nargs; ++i)
        args.push_back(call.arg(i));
    if (mBroadcasting) {
        mPending.push_back(args);
        return;
    }
    if (!call.env)
        return;
    mBroadcasting = true;
    deliver(call.env, args);
    // Broadcasts queued by handlers run in the order they were started.
    for (int i = 0; i < mPending.size(); ++i) {
        // Taken by copy, since a handler may append to mPending during delivery and move its
        // storage.
        array<ASValue> next = mPending[i];
        deliver(call.env, next);
    }
    mPending.clear();
    mBroadcasting = false;
}

ASObject* broadcasterInit(Player* player)
{
    ASObject* o = create<ASObject>(player);
    ASValue f;
    f.setASCppFunction(initialize);
    o->builtinMember("initialize", f);
    return o;
}

} // namespace vecta
