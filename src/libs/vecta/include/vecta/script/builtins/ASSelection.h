#pragma once
// The global Selection object: "setFocus" sends a display object the set-focus event. It keeps
// no focus of its own.
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASSelection : public ASObject {
public:
    static constexpr int kClassId = 24;

    explicit ASSelection(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    // Publishes the player's one "Selection" object on the global object.
    static void registerClass(Player* player, ASObject* global);

private:
    static void setFocus(FunctionCall const& call);
};

} // namespace vecta
