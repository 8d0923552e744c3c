/*
 * Reads and writes a character's properties by numeric id, converting between stored units and the
 * ones callers see. Positions and sizes are stored at twenty units to one, and alpha is stored as
 * a multiplier but exposed as a percentage. Writing covers position, alpha, visibility and name;
 * other ids are ignored there, and an id the reader does not know gives a default ASValue.
 */
#include "vecta/script/ClipProperties.h"

#include "vecta/display/Character.h"

namespace vecta {
namespace {

constexpr float kTwips = 20.0f;

// Narrowing comes before the check because a finite double can turn infinite as a float.
float finite(double d)
{
    return finiteOrZero(static_cast<float>(d));
}

} // namespace

ASValue getClipProperty(Character* c, int property)
{
    if (!c)
        return ASValue();
    switch (property) {
    case kPropX:
        return ASValue(static_cast<double>(c->getMatrix().m02 / kTwips));
    case kPropY:
        return ASValue(static_cast<double>(c->getMatrix().m12 / kTwips));
    // Stored frames count from 0, so the first frame reads as 1.
    case kPropCurrentFrame:
        return ASValue(c->getCurrentFrame() + 1);
    case kPropTotalFrames:
    case kPropFramesLoaded:
        return ASValue(c->getFrameCount());
    case kPropAlpha:
        return ASValue(static_cast<double>(c->getCxForm().m[3][0] * 100.0f));
    case kPropVisible:
        return ASValue(c->getVisible());
    case kPropWidth:
        return ASValue(static_cast<double>(c->getWidth() / kTwips));
    case kPropHeight:
        return ASValue(static_cast<double>(c->getHeight() / kTwips));
    case kPropTarget:
        return ASValue(c->getTarget());
    case kPropName:
        return ASValue(c->getName());
    default:
        return ASValue();
    }
}

void setClipProperty(Character* c, int property, ASValue const& value)
{
    if (!c)
        return;
    switch (property) {
    case kPropX:
    case kPropY: {
        // The whole matrix is copied and set back so that its other entries survive. Writing 10
        // stores 200.
        Matrix m = c->getMatrix();
        (property == kPropX ? m.m02 : m.m12) = finite(value.toNumber() * kTwips);
        c->setMatrix(m);
        break;
    }
    case kPropAlpha: {
        CxForm cx = c->getCxForm();
        // Writing 50 stores a multiplier of 0.5; the alpha offset keeps its value.
        cx.m[3][0] = finite(value.toNumber() / 100.0);
        c->setCxForm(cx);
        break;
    }
    case kPropVisible:
        c->setVisible(value.toBool());
        break;
    case kPropName: {
        String buffer;
        c->setName(value.toString(buffer));
        break;
    }
    default:
        break;
    }
}

} // namespace vecta
