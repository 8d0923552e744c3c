#pragma once
// What the player knows of a shape until the renderer reads its outlines: the bounds that the
// DefineShape tags carry first. It reports them as its extent and is hit inside them, so that
// placing, bounds and picking work on movies before drawing does.
#include "vecta/core/Rect.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class ShapeBoundsDef : public CharacterDef {
public:
    using CharacterDef::CharacterDef;

    void read(Stream* in);
    void getBound(Rect* r) override { *r = mBound; }
    bool pointTestLocal(float x, float y) override
    {
        return x >= mBound.x_min && x <= mBound.x_max && y >= mBound.y_min && y <= mBound.y_max;
    }

private:
    Rect mBound;
};

} // namespace vecta
