/*
 * Implements the script point object, whose coordinates live in two float fields and not in the
 * ordinary member table. getOwnMember and setMember route x and y to those fields and pass other
 * names on to ASObject. add and subtract return a new point; normalize rescales the receiver in
 * place.
 */
#include "vecta/script/builtins/ASPoint.h"

#include <cmath>

#include "vecta/script/object/NativeArgs.h"

namespace vecta {

ASPoint::ASPoint(Player* player, float px, float py) : ASObject(player), x(px), y(py)
{
    addBuiltinNative(this, "add", add);
    addBuiltinNative(this, "subtract", subtract);
    addBuiltinNative(this, "normalize", normalize);
}

bool ASPoint::getOwnMember(String const& name, ASValue* out)
{
    // Names are compared without regard to letter case, so "X" reaches the same field as "x".
    char const* n = name.c_str();
    if (String::stricmp(n, "x") == 0) {
        out->setDouble(x);
        return true;
    }
    if (String::stricmp(n, "y") == 0) {
        out->setDouble(y);
        return true;
    }
    if (String::stricmp(n, "length") == 0) {
        // Computed on each read, so it follows x and y without extra bookkeeping: 3 and 4 give 5.
        out->setDouble(std::sqrt(x * x + y * y));
        return true;
    }
    return ASObject::getOwnMember(name, out);
}

bool ASPoint::setMember(String const& name, ASValue const& value)
{
    char const* n = name.c_str();
    if (String::stricmp(n, "x") == 0) {
        x = narrowFloat(value);
        return true;
    }
    if (String::stricmp(n, "y") == 0) {
        y = narrowFloat(value);
        return true;
    }
    return ASObject::setMember(name, value);
}

void ASPoint::ctor(FunctionCall const& call)
{
    float px = 0;
    float py = 0;
    // Coordinates are taken only when exactly two arguments are given; otherwise the point is (0,
    // 0). The second is converted before the first.
    if (call.nargs == 2) {
        py = narrowFloat(call.arg(1));
        px = narrowFloat(call.arg(0));
    }
    setResult(call, ASValue(create<ASPoint>(callPlayer(call), px, py)));
}

void ASPoint::add(FunctionCall const& call)
{
    ASPoint* self = castTo<ASPoint>(call.thisPtr);
    ASPoint* p = castTo<ASPoint>(call.arg(0).toObject());
    // An argument that is not a point leaves the result unset.
    if (self && p)
        setResult(call, ASValue(create<ASPoint>(callPlayer(call), self->x + p->x, self->y + p->y)));
}

void ASPoint::subtract(FunctionCall const& call)
{
    ASPoint* self = castTo<ASPoint>(call.thisPtr);
    ASPoint* p = castTo<ASPoint>(call.arg(0).toObject());
    if (self && p)
        setResult(call, ASValue(create<ASPoint>(callPlayer(call), self->x - p->x, self->y - p->y)));
}

void ASPoint::normalize(FunctionCall const& call)
{
    ASPoint* self = castTo<ASPoint>(call.thisPtr);
    if (!self || call.nargs < 1)
        return;
    float l = narrowFloat(call.arg(0));
    // A requested length of 0 leaves the point unchanged.
    if (l == 0.0f)
        return;
    // One factor scales both coordinates and so keeps the direction: (3, 4) with length 10 has
    // factor 10 / 5 = 2 and becomes (6, 8).
    float f = l / std::sqrt(self->x * self->x + self->y * self->y);
    self->x *= f;
    self->y *= f;
}

} // namespace vecta
