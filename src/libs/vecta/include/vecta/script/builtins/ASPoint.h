#pragma once
// The script Point of flash.geom: x and y in single precision, its length, and a few vector
// operations. "x", "y" and "length" are answered by the point itself.
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASPoint : public ASObject {
public:
    static constexpr int kClassId = 25;

    ASPoint(Player* player, float x, float y);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    bool getOwnMember(String const& name, ASValue* out) override;
    bool setMember(String const& name, ASValue const& value) override;

    // "Point": (x, y) with exactly two arguments, else (0, 0).
    static void ctor(FunctionCall const& call);

    float x;
    float y;

private:
    static void add(FunctionCall const& call);
    static void subtract(FunctionCall const& call);
    static void normalize(FunctionCall const& call);
};

} // namespace vecta
