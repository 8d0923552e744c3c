#pragma once
// The script TextFormat: an ordinary object whose class is what text fields accept in
// "setTextFormat". The constructor stores its arguments under fixed member names.
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASTextFormat : public ASObject {
public:
    static constexpr int kClassId = 36;

    explicit ASTextFormat(Player* player) : ASObject(player) {}
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    // The constructor's member names, in argument order.
    static constexpr int kParamCount = 13;
    static char const* const kParamNames[kParamCount];

    // "TextFormat": argument i is stored unchanged under kParamNames[i].
    static void ctor(FunctionCall const& call);
};

} // namespace vecta
