/*
 * Queues messages for script connections and delivers them later. send stores a copy without
 * objects; update calls the named method on each registered connection whose name matches, then
 * keeps only the messages queued during delivery, so one without a match is discarded. alive marks
 * the registered connections as still in use.
 */
#include "vecta/script/net/LocalConnectionManager.h"

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/net/ASLocalConnection.h"
#include "vecta/script/Player.h"

namespace vecta {

void LocalConnectionManager::send(Message const& message)
{
    Message copy;
    copy.connectionName = message.connectionName.c_str();
    copy.methodName = message.methodName.c_str();
    // Object and property arguments become default values but still take a place, so the method
    // finds the other arguments at their usual positions.
    for (int i = 0; i < message.args.size(); ++i) {
        ASValue v;
        ASValue const& a = message.args[i];
        if (a.isString())
            v.setString(a.toCStr());
        else if (!a.isObject() && !a.isProperty())
            v = a;
        copy.args.push_back(v);
    }
    mMessages.push_back(copy);
}

void LocalConnectionManager::update(Player* player)
{
    // Fixed before delivery: with 2 messages and a handler that sends another, indexes 0 and 1 are
    // delivered and index 2 is kept.
    int count = mMessages.size();
    for (int m = 0; m < count && m < mMessages.size(); ++m) {
        for (int c = 0; c < mConnections.size(); ++c) {
            smart_ptr<ASObject> connection = mConnections[c];
            auto* lc = castTo<ASLocalConnection>(connection.get_ptr());
            if (!lc || lc->getName() != mMessages[m].connectionName)
                continue;
            ASValue method;
            String methodName = mMessages[m].methodName;
            if (!lc->getMember(methodName, &method) || !method.isFunction())
                continue;
            ASEnvironment env(player);
            // Copied because a handler that sends a message appends to mMessages.
            array<ASValue> args = mMessages[m].args;
            for (int i = args.size() - 1; i >= 0; --i)
                env.push(args[i]);
            call_method(method, &env, ASValue(connection.get_ptr()), args.size(), env.getStackSize() - 1,
                        "localConnection");
        }
    }
    // Messages sent while delivering wait for the next update.
    array<Message> later;
    for (int m = count; m < mMessages.size(); ++m)
        later.push_back(mMessages[m]);
    mMessages = later;
}

void LocalConnectionManager::alive()
{
    for (int i = 0; i < mConnections.size(); ++i) {
        if (mConnections[i])
            mConnections[i]->thisAlive();
    }
}

void LocalConnectionManager::addConnection(ASObject* connection)
{
    mConnections.push_back(smart_ptr<ASObject>(connection));
}

} // namespace vecta
