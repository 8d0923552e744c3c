/*
 * Script object for passing messages between movies by connection name. connect registers the
 * object with its root's LocalConnectionManager and stores the name that messages are matched
 * against. send builds a message and hands it to the managers, which queue it until their update.
 */
#include "vecta/script/net/ASLocalConnection.h"

#include "vecta/display/Root.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/net/LocalConnectionManager.h"
#include "vecta/script/Player.h"
#include "vecta/script/PlayerContext.h"

namespace vecta {

ASLocalConnection::ASLocalConnection(Player* player) : ASObject(player)
{
    ASValue f;
    f.setASCppFunction(connect);
    setMember("connect", f);
    f.setASCppFunction(send);
    setMember("send", f);
}

void ASLocalConnection::ctor(FunctionCall const& call)
{
    if (call.result)
        call.result->setObject(create<ASLocalConnection>(call.env ? call.env->getPlayer() : nullptr));
}

void ASLocalConnection::connect(FunctionCall const& call)
{
    auto* lc = castTo<ASLocalConnection>(call.thisPtr);
    // An object takes one name: once mName is filled, later connects are ignored.
    if (!lc || call.nargs != 1 || !lc->mName.isEmpty())
        return;
    Player* player = call.env ? call.env->getPlayer() : nullptr;
    Root* root = player ? player->getRoot() : nullptr;
    if (!root)
        return;
    root->getLocalConnectionManager().addConnection(lc);
    lc->mName = call.arg(0).toString();
}

void ASLocalConnection::send(FunctionCall const& call)
{
    if (call.nargs < 2)
        return;
    Player* player = call.env ? call.env->getPlayer() : nullptr;
    PlayerContext* context = player ? player->getContext() : nullptr;
    LocalConnectionManager::Message message;
    message.connectionName = call.arg(0).toString();
    message.methodName = call.arg(1).toString();
    // Script arguments from index 2 on become the message's own, so index 2 turns into 0. Objects
    // are replaced by a default value, which keeps the later positions unchanged.
    for (int i = 2; i < call.nargs; ++i)
        message.args.push_back(call.arg(i).isObject() ? ASValue() : call.arg(i));
    if (!context) {
        if (Root* root = player ? player->getRoot() : nullptr)
            root->getLocalConnectionManager().send(message);
        return;
    }
    // With a context, the message goes to the manager of each listed player that has a root.
    array<Player*>& players = context->getPlayers();
    for (int i = 0; i < players.size(); ++i) {
        if (Root* root = players[i]->getRoot())
            root->getLocalConnectionManager().send(message);
    }
}

} // namespace vecta
