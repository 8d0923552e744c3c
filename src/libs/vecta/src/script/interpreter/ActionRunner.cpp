/*
 * Runs script on behalf of a display character: whole action buffers, event handlers and methods
 * called by name. The three entry points first find an environment through environmentOf and
 * return quietly without one. Handlers and methods are then read as members of the character and
 * called with their arguments on that environment's stack.
 */
#include "vecta/script/interpreter/ActionRunner.h"

#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/interpreter/ActionBuffer.h"

namespace vecta {

// The search starts at the character itself and climbs through its parents; a null character gives
// null.
ASEnvironment* ActionRunner::environmentOf(Character* character)
{
    for (Character* c = character; c; c = c->getParent()) {
        if (ASEnvironment* env = c->getEnvironment())
            return env;
    }
    return nullptr;
}

void ActionRunner::execute(ActionBuffer* actions, Character* target)
{
    ASEnvironment* env = environmentOf(target);
    if (!actions || !env)
        return;
    // The script may remove the character or release the buffer, so both are held until it ends.
    smart_ptr<Character> keep(target);
    smart_ptr<ActionBuffer> keepActions(actions);
    actions->execute(env);
}

namespace {

// The arguments go on the stack last first, so the first is on top; they are taken off
// again after the call.
void callWithArguments(ASEnvironment* env, ASValue const& fn, Character* self, ASValue const* args, int count,
                       char const* name)
{
    if (!args || count < 0)
        count = 0;
    // With 5 values on the stack and 3 arguments, the size becomes 8 and the first argument sits
    // at index 7.
    for (int i = count - 1; i >= 0; --i)
        env->push(args[i]);
    call_method(fn, env, ASValue(self), count, env->getStackSize() - 1, name);
    env->drop(count);
}

} // namespace

void ActionRunner::onEvent(Character* target, EventId const& id)
{
    ASEnvironment* env = environmentOf(target);
    if (!env || id.code < 0 || id.code > EventId::kLoadStart)
        return;
    smart_ptr<Character> keep(target);
    ASValue handler;
    if (!target->getMember(id.getFunctionName(), &handler) || !handler.isFunction())
        return;
    callWithArguments(env, handler, target, id.args, id.argCount, id.getFunctionName());
}

void ActionRunner::callMethod(Character* character, char const* name, ASValue const* args, int count)
{
    ASEnvironment* env = environmentOf(character);
    if (!env)
        return;
    smart_ptr<Character> keep(character);
    ASValue method;
    if (!character->getMember(name, &method) || !method.isFunction())
        return;
    callWithArguments(env, method, character, args, count, name);
}

} // namespace vecta
