#pragma once
// The script NetConnection: scripts written for progressive video run, but nothing connects;
// "connect" only answers whether a local connection (null) was asked for.
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASNetConnection : public ASObject {
public:
    static constexpr int kClassId = 29;

    explicit ASNetConnection(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    // "NetConnection": a new connection; arguments are ignored.
    static void ctor(FunctionCall const& call);
    static void connect(FunctionCall const& call);
};

} // namespace vecta
