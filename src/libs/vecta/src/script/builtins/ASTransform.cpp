/*
 * Gives scripts an object through which they read and change a character's matrix and colours.
 * init() fills the members once from the target, and setMember() passes a new matrix or colour
 * transform on to it. The two concatenated members can be read but not assigned. The target may be
 * null at any time, so each use fetches it from mTarget and checks it first.
 */
#include "vecta/script/builtins/ASTransform.h"

#include "vecta/display/Character.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/builtins/ASColorTransform.h"
#include "vecta/script/builtins/ASMatrix.h"
#include "vecta/script/object/NativeArgs.h"

namespace vecta {

namespace {

bool named(String const& name, char const* text)
{
    return String::stricmp(name.c_str(), text) == 0;
}

// A built-in member stored past the Transform's own assignment rules.
void store(ASObject* o, char const* name, ASObject* value)
{
    // The base class setMember is named outright because the override would act on these names: it
    // would send matrix and colorTransform back to the target and drop the concatenated ones.
    ASValue v(value);
    v.setFlags(ASValue::kDontEnum);
    o->ASObject::setMember(name, v);
}

void store(ASObject* o, char const* name, float value)
{
    ASValue v(static_cast<double>(value));
    v.setFlags(ASValue::kDontEnum);
    o->ASObject::setMember(name, v);
}

} // namespace

ASTransform::ASTransform(Player* player, Character* target) : ASObject(player), mTarget(target)
{
    init();
}

void ASTransform::init()
{
    Character* target = mTarget.get_ptr();
    if (!target)
        return;
    Player* player = getPlayer();
    CxForm cx = target->getCxForm();
    store(this, "colorTransform", create<ASColorTransform>(player, &cx));
    CxForm world = target->getWorldCxForm();
    store(this, "concatenatedColorTransform", create<ASColorTransform>(player, &world));
    Matrix m = target->getMatrix();
    store(this, "matrix", create<ASMatrix>(player, &m));
    Matrix worldMatrix = target->getWorldMatrix();
    store(this, "concatenatedMatrix", create<ASMatrix>(player, &worldMatrix));
    // The 3D members exist only on sprites whose 3D placement was enabled when this object was
    // made.
    Character::Placement3D const& p = target->get3D();
    if (target->is(SpriteInstance::kClassId) && p.enabled) {
        store(this, "_z", p.z);
        store(this, "_xrotation", p.xRotation);
        store(this, "_yrotation", p.yRotation);
    }
}

bool ASTransform::getOwnMember(String const& name, ASValue* out)
{
    if (named(name, "concatenatedMatrix")) {
        if (!ASObject::getOwnMember(name, out))
            out->setUndefined();
        return true;
    }
    // Each read copies the target's current world colours into the stored object and returns that
    // same object, so a script that kept it from an earlier read sees the new values too.
    if (named(name, "concatenatedColorTransform")) {
        if (ASObject::getOwnMember(name, out)) {
            auto* cx = castTo<ASColorTransform>(out->toObject());
            Character* target = mTarget.get_ptr();
            if (cx && target)
                cx->getCxForm() = target->getWorldCxForm();
        } else {
            out->setUndefined();
        }
        return true;
    }
    return ASObject::getOwnMember(name, out);
}

bool ASTransform::setMember(String const& name, ASValue const& value)
{
    if (named(name, "matrix")) {
        auto* m = castTo<ASMatrix>(value.toObject());
        // A value of the wrong type counts as handled but changes neither the stored member nor
        // the target.
        if (!m)
            return true;
        ASObject::setMember(name, value);
        // The member is stored even when the target is gone; only the step that changes the
        // display is left out.
        if (Character* target = mTarget.get_ptr())
            target->setMatrix(m->getMatrix());
        return true;
    }
    if (named(name, "colorTransform")) {
        auto* cx = castTo<ASColorTransform>(value.toObject());
        if (!cx)
            return true;
        ASObject::setMember(name, value);
        if (Character* target = mTarget.get_ptr())
            target->setCxForm(cx->getCxForm());
        return true;
    }
    // Returning true reports the assignment as handled, so the value is dropped and the stored
    // member stays.
    if (named(name, "concatenatedMatrix") || named(name, "concatenatedColorTransform"))
        return true;
    return ASObject::setMember(name, value);
}

void ASTransform::ctor(FunctionCall const& call)
{
    // Any other number of arguments sets no result at all, while a single argument that is no
    // character gives null.
    if (call.nargs != 1)
        return;
    Character* target = castTo<Character>(call.arg(0).toObject());
    if (!target) {
        setResult(call, ASValue::null());
        return;
    }
    setResult(call, ASValue(create<ASTransform>(callPlayer(call), target)));
}

} // namespace vecta
