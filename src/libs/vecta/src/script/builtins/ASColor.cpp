/*
 * Gives scripts a colour object bound to one character, which reads that character's CxForm and
 * replaces it. The form has a row each for red, green, blue and alpha, holding a multiplier and
 * then an offset. Scripts see it as one RGB number or as an object with eight members. Both
 * setters end in applyCxForm, and the methods look the target up again after steps that may run
 * script code.
 */
#include "vecta/script/builtins/ASColor.h"

#include <cmath>

#include "vecta/display/Character.h"
#include "vecta/script/object/NativeArgs.h"

namespace vecta {

namespace {

ASColor* colorOf(FunctionCall const& call)
{
    return castTo<ASColor>(call.thisPtr);
}

// An offset as the colour byte it adds.
int offsetByte(float offset)
{
    // The mask wraps instead of clamping: 256 reads as 0 and -1 as 255.
    return static_cast<int>(toInt32Sat(offset)) & 255;
}

// The values alternate multiplier and offset, in the order red, green, blue, alpha. The whole form
// is replaced, so nothing of the previous one remains.
void applyCxForm(Character* target, float const values[8])
{
    CxForm cx;
    for (int c = 0; c < 4; ++c) {
        cx.m[c][0] = values[c * 2];
        cx.m[c][1] = values[c * 2 + 1];
    }
    target->setCxForm(cx);
}

} // namespace

ASColor::ASColor(Player* player, Character* target) : ASObject(player), mTarget(target)
{
    addBuiltinNative(this, "getRGB", getRGB);
    addBuiltinNative(this, "setRGB", setRGB);
    addBuiltinNative(this, "getTransform", getTransform);
    addBuiltinNative(this, "setTransform", setTransform);
    ASValue c;
    c.setASCppFunction(ctor);
    setCtor(c);
}

// Gives null once the character is gone and resets the handle, so callers must test the result.
Character* ASColor::getTarget()
{
    Character* target = mTarget.get_ptr();
    if (!target)
        mTarget = nullptr;
    return target;
}

void ASColor::ctor(FunctionCall const& call)
{
    // Without exactly one argument that is a character, the call's result is left unset.
    if (call.nargs != 1)
        return;
    Character* target = castTo<Character>(call.arg(0).toObject());
    if (!target)
        return;
    setResult(call, ASValue(create<ASColor>(callPlayer(call), target)));
}

void ASColor::registerClass(ASObject* global)
{
    ASValue c(static_cast<ASObject*>(create<ASCppFunction>(nullptr, ctor)));
    global->builtinMember("Color", c);
}

// The colour a tint sets is its offsets: reading them back gives the colour that was set.
void ASColor::getRGB(FunctionCall const& call)
{
    ASColor* color = colorOf(call);
    Character* target = color ? color->getTarget() : nullptr;
    if (!target)
        return;
    CxForm const& cx = target->getCxForm();
    int rgb = (offsetByte(cx.m[0][1]) << 16) | (offsetByte(cx.m[1][1]) << 8) | offsetByte(cx.m[2][1]);
    setResult(call, ASValue(rgb));
}

void ASColor::setRGB(FunctionCall const& call)
{
    ASColor* color = colorOf(call);
    if (!color || !color->getTarget() || call.nargs < 1)
        return;
    std::int32_t v = toInt32Sat(call.arg(0).toNumber());
    // The conversion may have run script code that removed the target.
    Character* target = color->getTarget();
    if (!target)
        return;
    // 0xFF8000 gives offsets 255, 128 and 0. Zero multipliers blot out the character's own
    // colours, while alpha goes back to multiplier 1 and offset 0.
    float const values[8] = {0, static_cast<float>((v >> 16) & 255), 0, static_cast<float>((v >> 8) & 255),
                             0, static_cast<float>(v & 255), 1, 0};
    applyCxForm(target, values);
}

void ASColor::getTransform(FunctionCall const& call)
{
    ASColor* color = colorOf(call);
    Character* target = color ? color->getTarget() : nullptr;
    if (!target)
        return;
    // Copied so that the values stay the same while the result object is built.
    CxForm const cx = target->getCxForm();
    ASObject* o = create<ASObject>(callPlayer(call));
    ASValue result(o);
    static char const* const names[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};
    for (int c = 0; c < 4; ++c) {
        // Multipliers are shown as percentages, so 0.5 reads as 50; offsets are passed on
        // unscaled.
        o->setMember(names[c][0], ASValue(static_cast<double>(cx.m[c][0] * 100.0f)));
        o->setMember(names[c][1], ASValue(static_cast<double>(cx.m[c][1])));
    }
    setResult(call, result);
}

void ASColor::setTransform(FunctionCall const& call)
{
    ASColor* color = colorOf(call);
    if (!color || !color->getTarget() || call.nargs < 1)
        return;
    ASObject* source = call.arg(0).toObject();
    if (!source)
        return;
    // Reading members may run script code, so the source is held until the loop is done.
    smart_ptr<ASObject> hold(source);
    static char const* const names[8] = {"ra", "rb", "ga", "gb", "ba", "bb", "aa", "ab"};
    float values[8];
    for (int i = 0; i < 8; ++i) {
        ASValue v;
        bool multiplier = i % 2 == 0;
        if (!source->getMember(names[i], &v)) {
            // A missing member takes its neutral value, not the target's current one.
            values[i] = multiplier ? 1.0f : 0.0f;
            continue;
        }
        float f = multiplier ? narrowFloat(v) / 100.0f : narrowFloat(v);
        // A value that is not finite becomes 0, for multipliers as well as offsets.
        values[i] = std::isfinite(f) ? f : 0.0f;
    }
    Character* target = color->getTarget();
    if (target)
        applyCxForm(target, values);
}

} // namespace vecta
