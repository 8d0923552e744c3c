#pragma once
// The script LocalConnection: "connect" lists it under a name with its root's connection
// manager, "send" queues a method call for every root of the player's context.
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASLocalConnection : public ASObject {
public:
    static constexpr int kClassId = 30;

    explicit ASLocalConnection(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    String const& getName() const { return mName; }

    // "LocalConnection": a new connection of the environment's player.
    static void ctor(FunctionCall const& call);

private:
    static void connect(FunctionCall const& call);
    static void send(FunctionCall const& call);
    String mName;
};

} // namespace vecta
