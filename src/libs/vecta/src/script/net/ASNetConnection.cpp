/*
 * Script connection object whose connect opens nothing: it only reports true for a call with
 * exactly one null argument and false for other calls.
 */
#include "vecta/script/net/ASNetConnection.h"

#include "vecta/script/object/NativeArgs.h"

namespace vecta {

ASNetConnection::ASNetConnection(Player* player) : ASObject(player)
{
    ASValue f;
    f.setASCppFunction(connect);
    setMember("connect", f);
}

void ASNetConnection::ctor(FunctionCall const& call)
{
    setResult(call, ASValue(create<ASNetConnection>(callPlayer(call))));
}

void ASNetConnection::connect(FunctionCall const& call)
{
    setResult(call, ASValue(call.nargs == 1 && call.arg(0).isNull()));
}

} // namespace vecta
