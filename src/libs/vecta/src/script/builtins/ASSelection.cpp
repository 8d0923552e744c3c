/*
 * Provides the global Selection object, whose setFocus finds a character from its argument, sends
 * it a focus event and returns true. Other cases return false.
 */
#include "vecta/script/builtins/ASSelection.h"

#include "vecta/display/Character.h"
#include "vecta/script/object/NativeArgs.h"

namespace vecta {

ASSelection::ASSelection(Player* player) : ASObject(player)
{
    addBuiltinNative(this, "setFocus", setFocus);
}

void ASSelection::registerClass(Player* player, ASObject* global)
{
    global->builtinMember("Selection", ASValue(create<ASSelection>(player)));
}

void ASSelection::setFocus(FunctionCall const& call)
{
    setResult(call, ASValue(false));
    if (!castTo<ASSelection>(call.thisPtr) || call.nargs < 1 || !call.env)
        return;
    Character* target = castTo<Character>(call.env->findTarget(call.arg(0)));
    if (!target)
        return;
    // Keeps the character alive while its own event handler runs.
    smart_ptr<Character> hold(target);
    EventId id;
    id.code = EventId::kSetFocus;
    target->onEvent(id);
    setResult(call, ASValue(true));
}

} // namespace vecta
