/*
 * Holds the state drawing needs: a camera, a stack of transforms, the twip to pixel scale and a
 * table of bitmaps shared by key. setCamera empties the transform stack, so it has to come before
 * the pushes that belong to it. A push adds to two parallel arrays, transform and character, and
 * readers look at the top entry alone, without multiplying in those below. The current handler and
 * the mask bound are globals of this file.
 */
#include "vecta/render/RenderHandler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "lumora/video/texture/ITexture.h"
#include "vecta/render/BitmapInfo.h"

namespace vecta {
namespace {
RenderHandler* s_render_handler = nullptr;
Rect s_mask_bound;
} // namespace

void render::setMaskBound(Rect const& bound)
{
    s_mask_bound = bound;
}

Rect const& render::getMaskBound()
{
    return s_mask_bound;
}

BitmapInfo* RenderHandler::createBitmapInfo(int, int, int, Image* image)
{
    return createBitmapInfoImage(image);
}

BitmapInfo::Params RenderHandler::createBitmapInfoParams(boost::intrusive_ptr<lumora::video::ITexture> const&)
{
    return BitmapInfo::Params();
}

BitmapInfo* RenderHandler::findSharedBitmap(std::string const& key) const
{
    // A key whose bitmap has gone answers null, just as an absent key does; its entry stays until
    // addSharedBitmap sweeps the table.
    auto it = mSharedBitmaps.find(key);
    return it == mSharedBitmaps.end() ? nullptr : it->second.get_ptr();
}

void RenderHandler::addSharedBitmap(std::string const& key, BitmapInfo* bitmap)
{
    // Morphs make a new gradient for every ratio: entries whose bitmap has gone are dropped
    // whenever the table has doubled.
    if (mSharedBitmaps.size() >= mSharedPruneAt) {
        for (auto it = mSharedBitmaps.begin(); it != mSharedBitmaps.end();)
            it = it->second.get_ptr() ? std::next(it) : mSharedBitmaps.erase(it);
        // With 100 live entries left, the next sweep waits until there are 200, which spreads its
        // cost over the insertions between.
        mSharedPruneAt = std::max<std::size_t>(64, 2 * mSharedBitmaps.size());
    }
    mSharedBitmaps[key] = bitmap;
}

boost::intrusive_ptr<lumora::video::ITexture> RenderHandler::getEngineTexture(char const*)
{
    return nullptr;
}

float RenderHandler::cameraDistance(float fieldOfView, int width)
{
    // Degrees to radians, halved: a field of 90 gives a half angle of 45 degrees, whose tangent is
    // 1, so the distance equals the width.
    double const half = static_cast<double>(fieldOfView) * 3.14159265358979323846 * 0.5 / 180.0;
    return static_cast<float>(width) / static_cast<float>(std::tan(half));
}

void RenderHandler::setCamera(float fieldOfView, Size const& size)
{
    double const half = static_cast<double>(fieldOfView) * 3.14159265358979323846 * 0.5 / 180.0;
    mCameraDistance = cameraDistance(fieldOfView, size.width);
    mCameraSize = size;
    mFieldOfView = fieldOfView;
    mNearValue = static_cast<float>(std::cos(half));
    mTransforms.clear();
    mTransformCharacters.clear();
}

void RenderHandler::pushTransform(Transform const& transform, Character* character)
{
    mTransforms.push_back(transform);
    mTransformCharacters.push_back(character);
}

void RenderHandler::popTransform()
{
    // A pop without its push is the caller's fault; the stacks never go below empty.
    if (mTransforms.size() == 0)
        return;
    mTransforms.resize(mTransforms.size() - 1);
    mTransformCharacters.resize(mTransformCharacters.size() - 1);
}

Character* RenderHandler::getCompositeTransform(Transform& out) const
{
    if (mTransforms.size() == 0) {
        out = Transform();
        return nullptr;
    }
    out = mTransforms[mTransforms.size() - 1];
    return mTransformCharacters[mTransformCharacters.size() - 1];
}

void RenderHandler::transformPositions(float* positions, int strideBytes, int count) const
{
    if (mTransforms.size() == 0)
        return;
    Transform const& t = mTransforms[mTransforms.size() - 1];
    auto* bytes = reinterpret_cast<unsigned char*>(positions);
    for (int i = 0; i < count; ++i) {
        auto* p = reinterpret_cast<float*>(bytes + static_cast<long>(i) * strideBytes);
        // Both inputs are saved first, because p[0] is overwritten before p[1] and p[2] are
        // computed from them.
        float const x = p[0];
        float const y = p[1];
        // The incoming z is not part of the movie plane.
        p[0] = t.m[0] * x + t.m[1] * y + t.m[3];
        p[1] = t.m[4] * x + t.m[5] * y + t.m[7];
        p[2] = t.m[8] * x + t.m[9] * y + t.m[11];
    }
}

void RenderHandler::alignToPixel(Point* p0, Point* p1, Point* p2, Point* p3) const
{
    // Rounds to the nearest whole pixel, in twips. At scale 1, p0 at 47 snaps to 40 (shift -7) and
    // p3 at 105 to 100 (shift -5); the smaller shift wins and moves all four points, so the quad
    // keeps its width.
    auto snap = [this](float v) { return std::floor(0.5f + v * mPixelsPerTwip) * mTwipsPerPixel; };
    float const d0 = snap(p0->x) - p0->x;
    float const d3 = snap(p3->x) - p3->x;
    float const d = std::fabs(d0) < std::fabs(d3) ? d0 : d3;
    p0->x += d;
    p1->x += d;
    p2->x += d;
    p3->x += d;
}

void RenderHandler::setPixelScale(float pixelScale)
{
    mPixelScale = pixelScale;
    mPixelsPerTwip = pixelScale / 20.0f;
    mTwipsPerPixel = 20.0f / pixelScale;
}

void setRenderHandler(RenderHandler* handler)
{
    s_render_handler = handler;
}

RenderHandler* getRenderHandler()
{
    return s_render_handler;
}

std::uint32_t getBatchColor(int n)
{
    // A negative remainder below would give a negative sector and index outside the table.
    if (n < 0)
        n = 0;
    // 127 shares no factor with 360, so 360 consecutive numbers get different hues. For n = 1, h
    // is about 2.12: sector 2, f about 0.12, v about 0.93, a green.
    double const h = static_cast<double>((static_cast<long>(n) * 127) % 360) / 360.0 * 6.0;
    int const sector = static_cast<int>(std::floor(h));
    double const f = h - sector;
    double const v = 1.0 - static_cast<double>(n % 10) / 14.0;
    double const p = 0.0;
    double const q = v * (1.0 - f);
    double const t = v * f;
    double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    double const* c = rgb[sector % 6];
    auto byte = [](double x) { return static_cast<std::uint32_t>(x * 255.0) & 0xFFu; };
    return byte(c[0]) | byte(c[1]) << 8 | byte(c[2]) << 16 | 0xFF000000u;
}

} // namespace vecta
