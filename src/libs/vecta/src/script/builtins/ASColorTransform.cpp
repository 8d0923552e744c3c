/*
 * Wraps a CxForm as a script object with named members. A member name is turned into an id without
 * regard to case, and field maps that id to an entry of the form. The name rgb is handled apart
 * because it sets several entries at once, and names outside the table go to the base object.
 */
#include "vecta/script/builtins/ASColorTransform.h"

#include "vecta/script/object/NativeArgs.h"

namespace vecta {

ASColorTransformMember getColorTransformMember(String const& name)
{
    static char const* const names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                        "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset",
                                        "rgb"};
    // Ids start at 1, so the table must keep the order of the enum: redOffset at index 4 is id 5.
    for (int i = 0; i < 9; ++i) {
        if (String::stricmp(name.c_str(), names[i]) == 0)
            return static_cast<ASColorTransformMember>(i + 1);
    }
    return kCxNone;
}

namespace {

// The field of a member id from 1 to 8: multipliers first, then offsets.
float& field(CxForm& cx, int id)
{
    // Id 2 selects m[1][0] and id 6 selects m[1][1], both for green.
    return id <= kCxAlphaMultiplier ? cx.m[id - kCxRedMultiplier][0] : cx.m[id - kCxRedOffset][1];
}

} // namespace

// A null form starts the object as the identity.
ASColorTransform::ASColorTransform(Player* player, CxForm const* cxform)
    : ASObject(player), mCxForm(cxform ? *cxform : CxForm::identity)
{
}

bool ASColorTransform::getOwnMember(String const& name, ASValue* out)
{
    ASColorTransformMember id = getColorTransformMember(name);
    // Reports the member as found, so the lookup ends here with an undefined value.
    if (id == kCxRgb) {
        out->setUndefined();
        return true;
    }
    if (id != kCxNone) {
        out->setDouble(field(mCxForm, id));
        return true;
    }
    return ASObject::getOwnMember(name, out);
}

bool ASColorTransform::setMember(String const& name, ASValue const& value)
{
    ASColorTransformMember id = getColorTransformMember(name);
    if (id == kCxRgb) {
        std::int32_t v = toInt32Sat(value.toNumber());
        // With the multipliers at 0 the offsets alone decide the colour: 0x102030 stores 16, 32
        // and 48, and alpha gets 255.
        for (auto& channel : mCxForm.m)
            channel[0] = 0;
        mCxForm.m[0][1] = static_cast<float>((v >> 16) & 255);
        mCxForm.m[1][1] = static_cast<float>((v >> 8) & 255);
        mCxForm.m[2][1] = static_cast<float>(v & 255);
        mCxForm.m[3][1] = 255;
        return true;
    }
    if (id != kCxNone) {
        field(mCxForm, id) = finiteFloat(value);
        return true;
    }
    return ASObject::setMember(name, value);
}

void ASColorTransform::ctor(FunctionCall const& call)
{
    ASColorTransform* made = create<ASColorTransform>(callPlayer(call), nullptr);
    ASValue result(made);
    // Arguments follow the id order, so three of them set the red, green and blue multipliers and
    // leave the rest at identity. With none, or more than eight, the whole form stays identity.
    if (call.nargs >= 1 && call.nargs <= 8) {
        for (int i = call.nargs - 1; i >= 0; --i)
            field(made->mCxForm, i + 1) = finiteFloat(call.arg(i));
    }
    setResult(call, result);
}

} // namespace vecta
