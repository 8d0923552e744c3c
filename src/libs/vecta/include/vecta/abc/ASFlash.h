#pragma once
// The flash package as scripts see it: a tree of plain objects under the global name "flash"
// with the geometry class constructors under "geom" and the mouse-event names under "Events".
// ActionScript 3 methods find "Events" on their scope stack.
#include "vecta/script/object/ASObject.h"

namespace vecta {

class Player;

// An object that only carries event names.
class ASEvent : public ASObject {
public:
    static constexpr int kClassId = 41;

    explicit ASEvent(Player* player);
    ~ASEvent() override;

    bool is(int classId) const override { return classId == kClassId || classId == ASObject::kClassId; }
};

class ASMouseEvent : public ASEvent {
public:
    static constexpr int kClassId = 42;

    explicit ASMouseEvent(Player* player);
    ~ASMouseEvent() override;

    // A mouse event is no plain event for type tests.
    bool is(int classId) const override { return classId == kClassId || classId == ASObject::kClassId; }
};

// The "flash" object: "geom", then "Events".
ASObject* flash_init(Player* player);
ASObject* geomInit(Player* player);
ASObject* eventInit(Player* player);
// Holds "CLICK", the text "click".
ASObject* mouseEventInit(Player* player);

} // namespace vecta
