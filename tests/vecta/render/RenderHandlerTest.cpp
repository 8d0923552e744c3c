#include <gtest/gtest.h>

#include <cmath>

#include "support/VectaHost.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderCache.h"
#include "vecta/render/RenderHandler.h"

using namespace vecta;

namespace {

class RenderHandlerTest : public vectatest::VectaTest {};

// The base state alone: geometry calls do nothing.
class BareHandler : public RenderHandler {
public:
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const&, Rect const&, Color) override {}
    bool isVisible(Rect const&) override { return true; }
};

TEST_F(RenderHandlerTest, CameraOfNinetyDegreesStandsTheFrameWidthAway)
{
    BareHandler h;
    // Gives setCamera a transform to throw away; without it the last check would pass on a stack
    // that was empty anyway.
    h.pushTransform(Transform(), nullptr);
    h.setCamera(90.0f, Size{550, 400});
    EXPECT_NEAR(h.mCameraDistance, 550.0f, 0.01f);
    // The near value is the cosine of half the view angle, here cos 45 degrees, about 0.7071.
    EXPECT_NEAR(h.mNearValue, std::cos(3.14159265 / 4), 1e-6);
    EXPECT_EQ(h.mCameraSize.width, 550);
    EXPECT_FALSE(h.hasTransform()) << "a new camera empties the transform stack";
}

TEST_F(RenderHandlerTest, TheMaskBoundIsKeptAsGiven)
{
    // The members are in the order x_min, x_max, y_min, y_max. The bound is global, so the test
    // empties it again at the end.
    vecta::Rect const bound{-20, 400, 60, 800};
    render::setMaskBound(bound);
    Rect const& kept = render::getMaskBound();
    EXPECT_EQ(kept.x_min, -20);
    EXPECT_EQ(kept.x_max, 400);
    EXPECT_EQ(kept.y_min, 60);
    EXPECT_EQ(kept.y_max, 800);
    render::setMaskBound(Rect{});
}

TEST_F(RenderHandlerTest, CompositeTransformIsTheTopOrIdentity)
{
    BareHandler h;
    Transform out;
    // A stale value that the identity must overwrite even when there is no transform to report.
    out.m[3] = 7;
    EXPECT_EQ(h.getCompositeTransform(out), nullptr);
    EXPECT_EQ(out.m[3], 0.0f);
    Transform t;
    t.m[3] = 100;
    // A borrowed address: the stack has to hand it back unread, as there is no Character behind
    // it.
    auto* owner = reinterpret_cast<Character*>(&h);
    h.pushTransform(t, owner);
    EXPECT_EQ(h.getCompositeTransform(out), owner);
    EXPECT_EQ(out.m[3], 100.0f);
    h.popTransform();
    h.popTransform(); // unmatched: stays empty
    EXPECT_FALSE(h.hasTransform());
}

TEST_F(RenderHandlerTest, TransformPositionsIgnoresIncomingZ)
{
    BareHandler h;
    Transform t;
    t.m[3] = 10;  // x translation
    t.m[11] = 3;  // z translation
    t.m[8] = 0.5; // z from x
    h.pushTransform(t, nullptr);
    Vertex v[2];
    v[0].x = 2;
    v[0].z = 5;
    v[1].x = 2;
    v[1].z = 0;
    // The stride leads from one x to the next. Both results are x = 2 + 10 = 12 and z = 0.5 x 2 +
    // 3 = 4; using the incoming z would give the first vertex 9.
    h.transformPositions(&v[0].x, sizeof(Vertex), 2);
    for (Vertex const& p : v) {
        EXPECT_EQ(p.x, 12.0f);
        EXPECT_EQ(p.z, 4.0f);
    }
}

TEST_F(RenderHandlerTest, AlignToPixelMovesXByTheSmallerOffset)
{
    BareHandler h;
    h.setPixelScale(20.0f); // one twip per pixel
    Point p0(9.7f, 1.25f), p1(19.7f, 1.25f), p2(10.2f - 0.5f, 8.5f), p3(20.2f, 8.5f);
    // d0 = 10 - 9.7 = 0.3, d3 = 20 - 20.2 = -0.2.
    h.alignToPixel(&p0, &p1, &p2, &p3);
    // The offset -0.2 is the smaller in size, so it moves the points in x: 9.7 becomes 9.5 and
    // 20.2 becomes 20.0. The y values stay.
    EXPECT_NEAR(p0.x, 9.5f, 1e-4);
    EXPECT_NEAR(p1.x, 19.5f, 1e-4);
    EXPECT_NEAR(p3.x, 20.0f, 1e-4);
    EXPECT_EQ(p0.y, 1.25f);
    EXPECT_EQ(p3.y, 8.5f);
}

TEST_F(RenderHandlerTest, BatchColours)
{
    // Red sits in the lowest byte of the word and alpha in the highest.
    EXPECT_EQ(getBatchColor(0), 0xFF0000FFu); // opaque red
    Color c = Color::fromWord(getBatchColor(1));
    // Hue 127 degrees, value 1 - 1/14: green is the strongest channel, red the weakest.
    EXPECT_EQ(c.a, 255);
    EXPECT_GT(c.g, c.b);
    EXPECT_EQ(c.r, 0);
}

TEST_F(RenderHandlerTest, RecordExtendsTheLastBatchOfTheSameBitmapAndColour)
{
    RenderCache cache;
    vector3df p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    vector2df uv[3];
    unsigned short idx[3] = {0, 1, 2};
    auto* bitmap = reinterpret_cast<BitmapInfo*>(&cache);
    cache.record(bitmap, p, uv, Color(1, 2, 3), 3, idx, 3);
    cache.record(bitmap, p, uv, Color(1, 2, 3), 3, idx, 3);
    ASSERT_EQ(cache.batches.size(), 1);
    EXPECT_EQ(cache.batches[0].vertexCount, 6);
    EXPECT_EQ(cache.batches[0].indexCount, 6);
    // The second call's indices 0, 1, 2 are moved up by the three vertices already in the batch
    // and become 3, 4, 5.
    EXPECT_EQ(cache.indices[3], 3);
    EXPECT_EQ(cache.indices[5], 5);
    cache.record(bitmap, p, uv, Color(1, 2, 4), 3, idx, 3);
    ASSERT_EQ(cache.batches.size(), 2);
    EXPECT_EQ(cache.batches[1].firstVertex, 6);
    EXPECT_EQ(cache.batches[1].firstIndex, 6);
    EXPECT_EQ(cache.indices[6], 0) << "a new batch keeps indices relative to itself";
}

TEST_F(RenderHandlerTest, AlphaBitmapCopiesItsBytesAndCountsUnlocks)
{
    std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    smart_ptr<BitmapInfo> b = createBitmapInfoAlpha(3, 2, bytes);
    EXPECT_EQ(b->getKind(), BitmapInfo::kAlpha);
    EXPECT_EQ(b->getImage().pixels[5], 6);
    unsigned v = b->getVersion();
    ASSERT_NE(b->lock(), nullptr);
    b->unlock();
    EXPECT_NE(b->getVersion(), v);
    // 2^40 bytes are not allocated; the result is a bitmap with an empty image, and there is no
    // source to read.
    smart_ptr<BitmapInfo> huge = createBitmapInfoAlpha(1 << 20, 1 << 20, nullptr);
    EXPECT_EQ(huge->getImage().pixels.size(), 0);
}

} // namespace
