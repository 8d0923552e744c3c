/*
 * Native methods that scripts can call on objects, entered into the built-in object table by
 * fillObjectMethods. They check the argument count and the this object, then pass the work on to
 * ASObject or, for registerClass, to an exported character definition. Those that report success
 * do so with a boolean in call.result.
 */
#include "vecta/script/object/ASObjectMethods.h"

#include "vecta/core/Log.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

void fillObjectMethods()
{
    static NativeMember const kMethods[] = {
        {"addProperty", ASObjectMethods::addProperty},     {"registerClass", ASObjectMethods::registerClass},
        {"hasOwnProperty", ASObjectMethods::hasOwnProperty}, {"watch", ASObjectMethods::watch},
        {"unwatch", ASObjectMethods::unwatch},             {"addEventListener", ASObjectMethods::addEventListener},
    };
    addBuiltinMethods(kBuiltinObject, kMethods);
}

void ASObjectMethods::ctor(FunctionCall const& call)
{
    object_ctor(call);
}

void ASObjectMethods::addProperty(FunctionCall const& call)
{
    // Set to false first, so that an early return reports failure.
    call.result->setBool(false);
    if (call.nargs != 3 || !call.thisPtr)
        return;
    // An argument that is not a function becomes null, which leaves that side of the property
    // without an accessor. A property given only a getter therefore ignores writes.
    ASValue getter = call.arg(1).isFunction() ? call.arg(1) : ASValue::null();
    ASValue setter = call.arg(2).isFunction() ? call.arg(2) : ASValue::null();
    smart_ptr<ASProperty> property(create<ASProperty>(getter, setter));
    ASValue v;
    v.setProperty(property.get_ptr());
    // Stored through builtinMember, so the new property does not show up in enumeration.
    call.thisPtr->builtinMember(call.arg(0).toString(), v);
    call.result->setBool(true);
}

void ASObjectMethods::registerClass(FunctionCall const& call)
{
    call.result->setBool(false);
    if (call.nargs != 2 || !call.env)
        return;
    // The export is looked up in the root movie of the environment's target; the this object plays
    // no part.
    Character* target = call.env->getTarget();
    auto* clip = castTo<SpriteInstance>(target ? target->getRootMovie() : nullptr);
    if (!clip)
        return;
    String const& name = call.arg(0).toString();
    CharacterDef* definition = clip->findExportedResource(name);
    if (!definition) {
        logError("can't find exported resource '%s'\n", name.c_str());
        return;
    }
    if (!call.arg(1).isFunction())
        return;
    // The constructor is kept on the definition, not on an instance.
    definition->setRegisteredClassConstructor(call.arg(1).toObject());
    call.result->setBool(true);
}

void ASObjectMethods::hasOwnProperty(FunctionCall const& call)
{
    bool found = false;
    if (call.nargs == 1 && call.thisPtr) {
        String const& name = call.arg(0).toString();
        // Only the object's own members count, compared without regard to case. Names from the
        // prototype chain or the built-in table are not found, even though getMember would answer
        // them.
        for (int i = 0; i < call.thisPtr->getMemberCount() && !found; ++i)
            found = String::stricmp(call.thisPtr->getMemberName(i).c_str(), name.c_str()) == 0;
    }
    call.result->setBool(found);
}

void ASObjectMethods::watch(FunctionCall const& call)
{
    bool done = false;
    if (call.nargs >= 2 && call.thisPtr) {
        // Anything but a function gives null here, which ASObject::watch refuses with false.
        ASFunction* fn = call.arg(1).toFunction();
        done = call.thisPtr->watch(call.arg(0).toString(), fn, call.arg(2));
    }
    call.result->setBool(done);
}

void ASObjectMethods::unwatch(FunctionCall const& call)
{
    bool done = false;
    if (call.nargs == 1 && call.thisPtr)
        done = call.thisPtr->unwatch(call.arg(0).toString());
    call.result->setBool(done);
}

void ASObjectMethods::addEventListener(FunctionCall const&) {}

void ASObjectMethods::dump(FunctionCall const& call)
{
    if (call.thisPtr)
        call.thisPtr->dump();
}

} // namespace vecta
