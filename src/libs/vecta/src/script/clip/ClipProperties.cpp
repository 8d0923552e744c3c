/*
 * Reads and writes the numbered clip properties that scripts use, translating between script units
 * and the character's own. Positions and sizes go from twips to pixels, scale and alpha from
 * factors to percentages, and rotation from radians to degrees. Writes copy the character's matrix
 * or colour transform, change one part and set the whole back. A null character reads as undefined
 * and ignores writes.
 */
#include "vecta/script/clip/ClipProperties.h"

#include <cmath>

#include "vecta/core/Point.h"
#include "vecta/display/Character.h"
#include "vecta/display/SpriteInstance.h"

namespace vecta {
namespace {

constexpr float kTwips = 20.0f;

// Narrowed before the test, so a double that becomes infinite as a float is caught too.
float finite(double d)
{
    return finiteOrZero(static_cast<float>(d));
}

// A little under 180 / pi, so a quarter turn can read just below 90. The setter uses its own
// constant, and a rotation written and read back may differ in the last digits.
constexpr double kRadiansToDegrees = 57.2957763671875;

// The pointer in the character's own coordinates, pixels.
Point mouseOf(Character* c)
{
    int x = 0, y = 0, buttons = 0;
    c->getMouseState(&x, &y, &buttons);
    c->applySceneMouse(&x, &y);
    // The inverse transform works in twips, so the pixel position is scaled up before it and down
    // again after it.
    Point p{static_cast<float>(x) * kTwips, static_cast<float>(y) * kTwips};
    c->transformByInverse(p);
    return Point{p.x / kTwips, p.y / kTwips};
}

// Width or height truncated to whole pixels; a non-finite size reads 0.
double wholePixels(float twips)
{
    double pixels = static_cast<double>(twips / kTwips);
    return std::isfinite(pixels) ? std::trunc(pixels) : 0.0;
}

// Scales one axis so that the character's size on it becomes the given pixels.
void resize(Character* c, bool xAxis, double pixels)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(pixels > 0))
        return;
    // The new scale is relative to the present size: 50 pixels wide and asked for 100 gives a
    // factor of 2. A size of zero has no such factor, so the character stays as it is.
    float current = (xAxis ? c->getWidth() : c->getHeight()) / kTwips;
    if (!(current > 0))
        return;
    Matrix m = c->getMatrix();
    float xs = m.getXScale();
    float ys = m.getYScale();
    float factor = static_cast<float>(pixels) / current;
    m.setScaleRotation(xAxis ? xs * factor : xs, xAxis ? ys : ys * factor, m.getRotation());
    c->setMatrix(m);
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
    // Frames are stored from 0 and scripts count from 1.
    case kPropCurrentFrame:
        return ASValue(c->getCurrentFrame() + 1);
    // Both numbers are the same here, so a script waiting for loading to finish sees it done at
    // once.
    case kPropTotalFrames:
    case kPropFramesLoaded:
        return ASValue(c->getFrameCount());
    case kPropAlpha:
        // A factor of 0.5 reads as 50.
        return ASValue(static_cast<double>(c->getCxForm().m[3][0] * 100.0f));
    case kPropVisible:
        return ASValue(c->getVisible());
    case kPropWidth:
        return ASValue(wholePixels(c->getWidth()));
    case kPropHeight:
        return ASValue(wholePixels(c->getHeight()));
    case kPropXScale:
        return ASValue(static_cast<double>(c->getMatrix().getXScale()) * 100.0);
    case kPropYScale:
        return ASValue(static_cast<double>(c->getMatrix().getYScale()) * 100.0);
    case kPropRotation:
        return ASValue(static_cast<double>(c->getMatrix().getRotation()) * kRadiansToDegrees);
    // From here to the sound buffer time the answers are constants that do not depend on the
    // character.
    case kPropDropTarget:
        return ASValue("/_root");
    case kPropUrl:
        return ASValue("vecta");
    case kPropHighQuality:
        return ASValue(true);
    case kPropFocusRect:
        return ASValue(false);
    case kPropSoundBufTime:
        return ASValue(0);
    case kPropXMouse:
        return ASValue(static_cast<double>(mouseOf(c).x));
    case kPropYMouse:
        return ASValue(static_cast<double>(mouseOf(c).y));
    case kPropTarget:
        return ASValue(c->getTarget());
    case kPropName:
        return ASValue(c->getName());
    default:
        return ASValue();
    }
}

// Properties without a case below are ignored silently.
void setClipProperty(Character* c, int property, ASValue const& value)
{
    if (!c)
        return;
    switch (property) {
    case kPropX:
    case kPropY: {
        Matrix m = c->getMatrix();
        (property == kPropX ? m.m02 : m.m12) = finite(value.toNumber() * kTwips);
        c->setMatrix(m);
        break;
    }
    case kPropAlpha: {
        CxForm cx = c->getCxForm();
        cx.m[3][0] = finite(value.toNumber() / 100.0);
        c->setCxForm(cx);
        break;
    }
    case kPropVisible:
        c->setVisible(value.toBool());
        break;
    case kPropXScale:
    case kPropYScale: {
        Matrix m = c->getMatrix();
        float scale = finite(value.toNumber() / 100.0);
        bool x = property == kPropXScale;
        // The matrix takes both scales and the rotation together, so the parts not being changed
        // are read back and passed in again.
        m.setScaleRotation(x ? scale : m.getXScale(), x ? m.getYScale() : scale, m.getRotation());
        c->setMatrix(m);
        break;
    }
    case kPropRotation: {
        Matrix m = c->getMatrix();
        m.setScaleRotation(m.getXScale(), m.getYScale(), finite(value.toNumber() * 3.1415927 / 180.0));
        c->setMatrix(m);
        break;
    }
    case kPropWidth:
    case kPropHeight:
        resize(c, property == kPropWidth, value.toNumber());
        break;
    case kPropName: {
        String buffer;
        c->setName(value.toString(buffer));
        // Told after setName, so the parent's list sees the new name when it handles the change.
        if (auto* parent = castTo<SpriteInstance>(c->getParent()))
            parent->getDisplayList().renamed(c);
        break;
    }
    default:
        break;
    }
}

bool isSettableClipProperty(int property)
{
    switch (property) {
    case kPropX:
    case kPropY:
    case kPropXScale:
    case kPropYScale:
    case kPropAlpha:
    case kPropVisible:
    case kPropWidth:
    case kPropHeight:
    case kPropRotation:
    case kPropName:
    // This and the next two count as settable although setClipProperty has no case for them, so a
    // value written to them is dropped.
    case kPropHighQuality:
    case kPropFocusRect:
    case kPropSoundBufTime:
        return true;
    default:
        return false;
    }
}

} // namespace vecta
