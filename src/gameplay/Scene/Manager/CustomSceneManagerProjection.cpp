// The scene manager's screen projection and camera copying.
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector4d.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cmath>

namespace {

// The camera's projection times view; a matrix flagged identity is left out.
lumora::core::matrix4 ViewProjection(lumora::scene::ICameraSceneNode const& camera)
{
    lumora::core::matrix4 const& projection = camera.getProjectionMatrix();
    lumora::core::matrix4 const& view = camera.getViewMatrix();
    if (projection.getDefinitelyIdentityMatrix())
        return view;
    if (view.getDefinitelyIdentityMatrix())
        return projection;
    // The right-hand matrix acts first: world to view, then view to clip space.
    return projection * view;
}

} // namespace

// Gives the half sizes of the screen and the point's position in -1..1 units, which both
// GetScreenPosition overloads scale to pixels. It returns false without a camera or for a point
// behind the eye; x and y are then not written.
bool CustomSceneManager::ProjectToScreen(lumora::core::vector3df const& world, bool useAlternativeSize, int& hw, int& hh,
                                         float& x, float& y) const
{
    lumora::scene::ICameraSceneNode const* camera = getActiveCamera().get();
    if (!camera)
        return false;
    int width = 0;
    int height = 0;
    // The alternative size counts only when both sides are positive; otherwise the current render
    // target's viewport is used. With neither, the half sizes are 0.
    if (useAlternativeSize && m_alternativeWidth > 0 && m_alternativeHeight > 0) {
        width = m_alternativeWidth;
        height = m_alternativeHeight;
    } else if (lumora::video::IRenderTarget const* target = getVideoDriver() ? getVideoDriver()->getCurrentRenderTarget() : nullptr) {
        width = target->getViewport().getWidth();
        height = target->getViewport().getHeight();
    }
    hw = width / 2;
    hh = height / 2;
    lumora::core::vector4df v(world.X, world.Y, world.Z, 1.0f);
    ViewProjection(*camera).transformVect(v);
    // Behind the eye W is negative, and dividing by it would mirror the point back onto the
    // screen.
    if (v.W < 0.0f)
        return false;
    // In the eye's own plane W is 0; dividing by 1 instead keeps the result finite.
    float const w = v.W == 0.0f ? 1.0f : v.W;
    x = v.X / w;
    y = v.Y / w;
    return true;
}

bool CustomSceneManager::GetScreenPosition(lumora::core::vector3df const& world, lumora::core::vector2d<int>& out,
                                           bool useAlternativeSize) const
{
    int hw = 0;
    int hh = 0;
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectToScreen(world, useAlternativeSize, hw, hh, x, y))
        return false;
    // A point just in front of the eye (someone walking through the camera) projects
    // arbitrarily far off the screen: kept far off, within what a pixel position holds.
    static constexpr float kFarOff = 1.0e6f;
    // The clamp comes before the cast because converting a float beyond int's range is undefined.
    // Half 640 at 0.5 gives 320.5, cut to 320, so X ends at 960.
    auto const pixels = [](int half, float at) { return static_cast<int>(std::clamp(static_cast<float>(half) * at + 0.5f, -kFarOff, kFarOff)); };
    out.X = hw + pixels(hw, x);
    // Subtracted because clip space has Y pointing up while pixel rows count downwards.
    out.Y = hh - pixels(hh, y);
    return true;
}

// Keeps fractions and applies no limit, unlike the integer overload. Failure shows as (-1, -1),
// not as a separate result.
lumora::core::vector2d<float> CustomSceneManager::GetScreenPosition(lumora::core::vector3df const& world, bool useAlternativeSize) const
{
    int hw = 0;
    int hh = 0;
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectToScreen(world, useAlternativeSize, hw, hh, x, y))
        return lumora::core::vector2d<float>(-1.0f, -1.0f);
    float const fw = static_cast<float>(hw);
    float const fh = static_cast<float>(hh);
    return lumora::core::vector2d<float>(fw + fw * x, fh - fh * y);
}

// Both cameras must be non-null. The source's world position becomes the destination's own
// position, so the views match when the destination's parent adds no transform.
void CustomSceneManager::CloneCamera(lumora::scene::ICameraSceneNode* destination, lumora::scene::ICameraSceneNode const* source)
{
    destination->setTarget(source->getTarget());
    destination->setPosition(source->getAbsolutePosition());
    if (destination->getFOV() != source->getFOV())
        destination->setFOV(source->getFOV());
}
