/*
 * Runs action buffers, event handlers and named methods on behalf of a character. Each entry point
 * takes the nearest environment found by walking up the parents, and returns quietly if there is
 * none. Handlers and methods are looked up as members of the character itself and called with no
 * arguments.
 */
#include "vecta/script/ActionRunner.h"

#include "vecta/display/Character.h"
#include "vecta/script/ASEnvironment.h"
#include "vecta/script/ASFunction.h"
#include "vecta/script/ActionBuffer.h"

namespace vecta {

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
    // Both references are held across the run, since a script may drop the last other one.
    smart_ptr<Character> keep(target);
    smart_ptr<ActionBuffer> keepActions(actions);
    actions->execute(env);
}

void ActionRunner::onEvent(Character* target, EventId const& id)
{
    ASEnvironment* env = environmentOf(target);
    // A null target yields a null environment, so this test also guards the dereference below.
    if (!env || id.code < 0 || id.code > EventId::kLoadStart)
        return;
    smart_ptr<Character> keep(target);
    ASValue handler;
    if (!target->getMember(id.getFunctionName(), &handler) || !handler.isFunction())
        return;
    call_method(handler, env, ASValue(target), 0, env->getStackSize() - 1, "???");
}

void ActionRunner::callMethod(Character* character, char const* name)
{
    ASEnvironment* env = environmentOf(character);
    if (!env)
        return;
    smart_ptr<Character> keep(character);
    ASValue method;
    if (!character->getMember(name, &method) || !method.isFunction())
        return;
    call_method(method, env, ASValue(character), 0, env->getStackSize() - 1, name);
}

} // namespace vecta
