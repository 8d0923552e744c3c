#pragma once
// The script ColorTransform of flash.geom: a free-standing colour transform whose eight numbers
// are members by name ("redMultiplier" ... "alphaOffset", any case), plus "rgb", which sets a
// solid colour and reads as undefined.
#include "vecta/core/CxForm.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

enum ASColorTransformMember {
    kCxRedMultiplier = 1, kCxGreenMultiplier, kCxBlueMultiplier, kCxAlphaMultiplier,
    kCxRedOffset, kCxGreenOffset, kCxBlueOffset, kCxAlphaOffset, kCxRgb, kCxNone,
};
ASColorTransformMember getColorTransformMember(String const& name);

class ASColorTransform : public ASObject {
public:
    static constexpr int kClassId = 28;

    // The identity when no transform is given.
    ASColorTransform(Player* player, CxForm const* cxform);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    bool getOwnMember(String const& name, ASValue* out) override;
    bool setMember(String const& name, ASValue const& value) override;
    CxForm& getCxForm() { return mCxForm; }

    // "ColorTransform": one to eight numbers (the four multipliers, then the four offsets).
    static void ctor(FunctionCall const& call);

private:
    CxForm mCxForm;
};

} // namespace vecta
