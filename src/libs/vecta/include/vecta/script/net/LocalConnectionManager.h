#pragma once
// Carries LocalConnection messages between the movies of the process. Each movie root owns
// one; a send hands a copy of the message to the manager of every player's root, and each
// manager delivers its queue when its root next advances, calling the named method on each of
// its connections that connected under the message's name (case-sensitive).
//
// Messages hold owned copies of their texts (a permanent string of the sending player dies
// with it), and an update delivers only what was queued before it started, so a handler that
// sends to its own movie cannot keep one update going for ever.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/object/ASValue.h"

namespace vecta {

class ASObject;
class Player;

class LocalConnectionManager {
public:
    struct Message {
        String connectionName;
        String methodName;
        array<ASValue> args;
    };

    LocalConnectionManager() = default;
    LocalConnectionManager(LocalConnectionManager const&) = delete;
    LocalConnectionManager& operator=(LocalConnectionManager const&) = delete;

    // Queues a copy; object arguments become undefined and strings are copied.
    void send(Message const& message);
    void update(Player* player);
    void alive();
    void addConnection(ASObject* connection);
    int getConnectionCount() const { return mConnections.size(); }
    int getQueuedCount() const { return mMessages.size(); }

private:
    array<smart_ptr<ASObject>> mConnections;
    array<Message> mMessages;
};

} // namespace vecta
