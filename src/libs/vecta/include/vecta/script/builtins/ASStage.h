#pragma once
// The Stage object scripts reach as "Stage": its width and height are always those of the
// playing movie, whatever is stored under those names.
#include "vecta/script/object/ASObject.h"

namespace vecta {

class ASStage : public ASObject {
public:
    static constexpr int kClassId = 21;

    explicit ASStage(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    // "width" and "height" in pixels (0 without a movie); nothing else is found.
    bool getOwnMember(String const& name, ASValue* out) override;
};

} // namespace vecta
