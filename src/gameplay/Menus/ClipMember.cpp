/*
 * Reads and writes the members of a clip by name, with two special cases: "_xscale" and "_yscale"
 * go through the clip's matrix, while other names go to the clip's own members. Each call gets the
 * character from its handle again and gives up quietly when there is none, so callers need no
 * check of their own.
 */
#include "Menus/ClipMember.h"

#include "vecta/core/Matrix.h"
#include "vecta/display/Character.h"
#include "vecta/script/object/ASFunction.h"

#include <cmath>
#include <cstring>

namespace ClipMember {
namespace {

// The scales in percent are read and written on the clip's matrix here, keeping its rotation,
// so the menus' layout does not depend on what the script engine names.
int ScaleAxis(char const* name)
{
    if (std::strcmp(name, "_xscale") == 0)
        return 0;
    if (std::strcmp(name, "_yscale") == 0)
        return 1;
    return -1;
}

// The scale is the length of the axis's matrix column, so rotation does not change it: a column of
// 0.6 and 0.8 gives 100. A length has no sign, so a mirrored axis also reads as positive.
double ScaleOf(vecta::Matrix const& m, int axis)
{
    double const a = axis == 0 ? m.m00 : m.m01;
    double const b = axis == 0 ? m.m10 : m.m11;
    return std::sqrt(a * a + b * b) * 100.0;
}

} // namespace

vecta::ASValue Get(vecta::CharacterHandle const& clip, char const* name)
{
    vecta::ASValue value;
    vecta::Character* c = clip.getCharacter();
    if (!c)
        return value;
    if (int const axis = ScaleAxis(name); axis >= 0)
        return vecta::ASValue(ScaleOf(c->getMatrix(), axis));
    c->getMember(vecta::String(name), &value);
    return value;
}

void Set(vecta::CharacterHandle const& clip, char const* name, vecta::ASValue const& value)
{
    vecta::Character* c = clip.getCharacter();
    if (!c)
        return;
    if (int const axis = ScaleAxis(name); axis >= 0) {
        if (!value.isNumber())
            return;
        vecta::Matrix m = c->getMatrix();
        float const percent = static_cast<float>(value.toNumber()) / 100.0f;
        // The axis not named keeps its present scale: writing 50 to "_xscale" gives xs 0.5 and a
        // ys read back from the matrix.
        float const xs = axis == 0 ? percent : static_cast<float>(ScaleOf(m, 0) / 100.0);
        float const ys = axis == 1 ? percent : static_cast<float>(ScaleOf(m, 1) / 100.0);
        m.setScaleRotation(xs, ys, m.getRotation());
        c->setMatrix(m);
        return;
    }
    c->setMember(vecta::String(name), value);
}

bool GetNumber(vecta::CharacterHandle const& clip, char const* name, double& value)
{
    vecta::ASValue v = Get(clip, name);
    if (!v.isNumber())
        return false;
    value = v.toNumber();
    return true;
}

} // namespace ClipMember

namespace ClipMember {

bool Invoke(vecta::CharacterHandle const& clip, char const* method, vecta::ASValue const* args, int count)
{
    vecta::Character* c = clip.getCharacter();
    vecta::ASEnvironment* env = c ? c->getEnvironment() : nullptr;
    if (!env)
        return false;
    // Holds a reference during the call, since the script may remove the clip it runs on.
    vecta::smart_ptr<vecta::Character> keep(c);
    vecta::call_method(env, c, method, args, count);
    return true;
}

} // namespace ClipMember
