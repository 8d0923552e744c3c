/*
 * Checks how matrices, colour transforms, rectangles and colours are read from SWF records, and
 * then the arithmetic on them. The record tests encode a value with swfwriter or give raw bytes,
 * pass them to over(), which wraps them in a File and a Stream, and compare what the vecta type
 * reads. The remaining tests need no stream and work on values directly. Comparisons are exact
 * where the numbers are exactly representable and use a tolerance after trigonometry or inversion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Color.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"
#include "vecta/core/Transform.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;

namespace {

class GeometryTest : public vectatest::VectaTest {
protected:
    void TearDown() override
    {
        // The stream reads from the file, so it goes first, and both are gone before the base
        // fixture tears down.
        mStream.reset();
        mFile.reset();
        VectaTest::TearDown();
    }
    // A stream over bytes the test keeps alive.
    Stream& over(swfwriter::Bytes bytes)
    {
        // Each call replaces the bytes, the file and the stream, so a reference returned by an
        // earlier call must not be used afterwards.
        mBytes = std::move(bytes);
        // The file is given a pointer into mBytes, which therefore must not change while the
        // stream is in use.
        mFile.reset(new File(File::memory_buffer, static_cast<int>(mBytes.size()), mBytes.data()));
        mStream.reset(new Stream(mFile.get(), false));
        return *mStream;
    }
    swfwriter::Bytes mBytes;
    std::unique_ptr<File> mFile;
    std::unique_ptr<Stream> mStream;
};

// The seven bits are two absent-part flags and a five-bit translation width of zero; the writer
// pads them to one byte.
TEST_F(GeometryTest, IdentityMatrixRecordTakesSevenBits)
{
    swfwriter::BitWriter w;
    swfwriter::writeMatrix(w, swfwriter::Matrix{});
    ASSERT_EQ(w.data(), (swfwriter::Bytes{0x00}));
    // The record, then a set eighth bit and two set bits in the next byte.
    Stream& s = over({0x01, 0xC0});
    Matrix m;
    // Stale values show that reading an empty record resets the matrix instead of leaving it as it
    // was.
    m.m00 = 5;
    m.m02 = 7;
    m.read(&s);
    EXPECT_EQ(m.m00, 1.0f);
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m01, 0.0f);
    EXPECT_EQ(m.m02, 0.0f);
    // The next reads continue inside the same byte: one bit from 0x01, then two from 0xC0. A
    // reader that skipped to a byte boundary would lose the first.
    EXPECT_EQ(s.readUInt(1), 1u);
    EXPECT_EQ(s.readUInt(2), 3u);
}

// Scale and skew are 16.16 fixed point, so 65536 reads as 1 and 32768 as 0.5. The first skew value
// lands in m10 and the second in m01. Translation is a plain integer and is not scaled.
TEST_F(GeometryTest, MatrixRecordsReadBack)
{
    struct Case {
        swfwriter::Matrix in;
        int scaleBits;
        float m00, m01, m02, m10, m11, m12;
    } const cases[] = {
        {{true, 65536, 65536, false, 0, 0, 0, 0}, 18, 1, 0, 0, 0, 1, 0},
        {{true, 2 * 65536, -65536 / 2, false, 0, 0, 0, 0}, -1, 2, 0, 0, 0, -0.5f, 0},
        {{false, 0, 0, true, 32768, -65536, 0, 0}, -1, 1, -1, 0, 0.5f, 1, 0},
        {{true, 65536, 65536, true, 1, 2, -1000, 20}, -1, 1, 2 / 65536.0f, -1000, 1 / 65536.0f, 1, 20},
    };
    for (Case const& c : cases) {
        swfwriter::BitWriter w;
        swfwriter::writeMatrix(w, c.in, c.scaleBits);
        Stream& s = over(w.data());
        Matrix m;
        m.read(&s);
        EXPECT_EQ(m.m00, c.m00);
        EXPECT_EQ(m.m01, c.m01);
        EXPECT_EQ(m.m02, c.m02);
        EXPECT_EQ(m.m10, c.m10);
        EXPECT_EQ(m.m11, c.m11);
        EXPECT_EQ(m.m12, c.m12);
        // The reader must use up the record exactly, counting a partly read last byte as consumed.
        EXPECT_EQ(s.getPosition(), static_cast<int>(mBytes.size()));
    }
}

TEST_F(GeometryTest, ColourTransformWithAndWithoutAlpha)
{
    swfwriter::CxForm cx;
    cx.hasMult = true;
    // Multipliers are 8.8 fixed point: 128 / 256 = 0.5.
    cx.mult[3] = 128;
    swfwriter::BitWriter w;
    swfwriter::writeCxForm(w, cx, true, 10);
    swfwriter::writeCxForm(w, cx, false, 10);
    Stream& s = over(w.data());
    CxForm rgba, rgb;
    rgba.read_rgba(&s);
    rgb.read_rgb(&s);
    EXPECT_EQ(rgba.m[0][0], 1.0f);
    EXPECT_EQ(rgba.m[3][0], 0.5f);
    EXPECT_EQ(rgb.m[0][0], 1.0f);
    // The record without alpha leaves the alpha row at its neutral values, although the source
    // transform has a multiplier of 128 there.
    EXPECT_EQ(rgb.m[3][0], 1.0f);
    EXPECT_EQ(rgb.m[3][1], 0.0f);
    EXPECT_EQ(s.getPosition(), static_cast<int>(mBytes.size()));

    swfwriter::CxForm add;
    add.hasAdd = true;
    // Added terms are in colour units, so -255 reads back as -255. They go to column 1, and the
    // multipliers in column 0 stay 1 when the record has none.
    add.add[0] = -255;
    add.add[2] = 40;
    swfwriter::BitWriter w2;
    swfwriter::writeCxForm(w2, add, true);
    Stream& s2 = over(w2.data());
    CxForm c;
    c.read_rgba(&s2);
    EXPECT_EQ(c.m[0][1], -255.0f);
    EXPECT_EQ(c.m[2][1], 40.0f);
    EXPECT_EQ(c.m[0][0], 1.0f);
}

TEST_F(GeometryTest, RectAndColourRecords)
{
    swfwriter::BitWriter w;
    swfwriter::writeRect(w, {-20, 11000, 5, 8000});
    w.u8(1);
    w.u8(2);
    w.u8(3);
    w.u8(4);
    w.u8(5);
    w.u8(6);
    w.u8(7);
    Stream& s = over(w.data());
    Rect r;
    r.read(&s);
    EXPECT_EQ(r.x_min, -20.0f);
    EXPECT_EQ(r.x_max, 11000.0f);
    EXPECT_EQ(r.y_min, 5.0f);
    EXPECT_EQ(r.y_max, 8000.0f);
    Color rgb, rgba;
    // With 22 the colour takes three bytes and an alpha of 255; with 32 it takes four. The word
    // holds red in its lowest byte and alpha in its highest, so 1, 2, 3 become 0xFF030201.
    rgb.read(&s, 22);
    rgba.read(&s, 32);
    EXPECT_EQ(rgb.toWord(), 0xFF030201u);
    EXPECT_EQ(rgba.toWord(), 0x07060504u);
    // All seven colour bytes are consumed by now, and reading exactly up to the end does not count
    // as running past it.
    EXPECT_FALSE(s.hasEnded());
}

TEST(CxFormMath, TransformClampsAndConcatenateComposes)
{
    CxForm c;
    c.m[0][1] = 300;
    c.m[1][1] = -300;
    c.m[2][0] = 0.5f;
    c.m[2][1] = 0.4f;
    c.m[3][0] = std::nanf("");
    // Red is 10 + 300 = 310 and clamps to 255, green is 200 - 300 and clamps to 0, and the NaN
    // alpha becomes 0.
    Color out = c.transform(Color(10, 200, 255, 255));
    EXPECT_EQ(out.r, 255);
    EXPECT_EQ(out.g, 0);
    EXPECT_EQ(out.b, 127); // 127.9 truncated
    EXPECT_EQ(out.a, 0);

    CxForm outer, inner;
    outer.m[0][0] = 0.5f;
    outer.m[0][1] = 10;
    inner.m[0][0] = 0.25f;
    inner.m[0][1] = 40;
    CxForm composed = outer;
    // The concatenated transform is applied first. For 100 the inner one gives 25 + 40 = 65 and
    // the outer 32.5 + 10 = 42.5, stored as 42; the composed one gives 12.5 + 30, the same. The
    // chosen inputs make whole inner results, so the intermediate colour loses nothing.
    composed.concatenate(inner);
    for (int v : {0, 100, 200}) {
        Color col(static_cast<std::uint8_t>(v), 0, 0, 0);
        EXPECT_EQ(composed.transform(col).r, outer.transform(inner.transform(col)).r) << v;
    }

    CxForm k;
    k.m[0][0] = 3;
    k.m[1][0] = -1;
    k.m[2][1] = 1000;
    k.m[3][1] = std::nanf("");
    // Multipliers are limited to the range 0 to 1, an added term of 1000 drops to 255, and NaN
    // becomes 0.
    k.clamp();
    EXPECT_EQ(k.m[0][0], 1.0f);
    EXPECT_EQ(k.m[1][0], 0.0f);
    EXPECT_EQ(k.m[2][1], 255.0f);
    EXPECT_EQ(k.m[3][1], 0.0f);
}

TEST(MatrixMath, InverseUndoesTheMatrix)
{
    Matrix cases[3];
    cases[0].setScaleRotation(2.0f, 0.5f, 0.7f);
    cases[0].m02 = 300;
    cases[0].m12 = -40;
    cases[1].m00 = -1;
    cases[1].m02 = 20;
    cases[2].setScaleRotation(1.0f, 3.0f, -2.0f);
    for (Matrix const& m : cases) {
        Matrix inv;
        inv.setInverse(m);
        for (Point p : {Point(0, 0), Point(100, -50), Point(-7, 13)}) {
            Point back = inv.transform(m.transform(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
        }
    }
    // The first row is zero, so the determinant is zero and no inverse exists. The fallback is an
    // identity with the translation negated.
    Matrix singular;
    singular.m00 = 0;
    singular.m01 = 0;
    singular.m02 = 30;
    singular.m12 = -5;
    Matrix inv;
    inv.setInverse(singular);
    EXPECT_EQ(inv.m00, 1.0f);
    EXPECT_EQ(inv.m11, 1.0f);
    EXPECT_EQ(inv.m02, -30.0f);
    EXPECT_EQ(inv.m12, 5.0f);
}

TEST(MatrixMath, RectUnderAQuarterTurnSwapsItsExtents)
{
    Matrix m;
    m.setScaleRotation(1, 1, static_cast<float>(M_PI / 2));
    Rect r{0, 200, 0, 100};
    m.transform(&r);
    EXPECT_NEAR(r.x_max - r.x_min, 100.0f, 1e-3f);
    EXPECT_NEAR(r.y_max - r.y_min, 200.0f, 1e-3f);
    EXPECT_NEAR(m.getRotation(), M_PI / 2, 1e-5);
    Matrix flip;
    flip.m00 = -1;
    // A mirrored x axis is reported as a flip, not as a rotation by half a turn.
    EXPECT_TRUE(flip.doesFlip());
    EXPECT_NEAR(flip.getRotation(), 0.0f, 1e-6f);
}

TEST(MatrixMath, LerpIsGuarded)
{
    Matrix a, b;
    b.m02 = 100;
    // Interpolating towards infinity gives no finite result, so that element becomes 0 while the
    // others interpolate normally.
    b.m00 = INFINITY;
    Matrix m;
    m.setLerp(a, b, 0.25f);
    EXPECT_EQ(m.m02, 25.0f);
    EXPECT_EQ(m.m00, 0.0f);
}

TEST(ColourMath, LerpRoundsHalfUp)
{
    Color c;
    c.setLerp(Color(0, 0, 0, 0), Color(255, 10, 0, 255), 0.5f);
    // 127.5 rounds up to 128.
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.g, 5);
    EXPECT_EQ(c.a, 128);
}

TEST(TransformMath, QuaternionWithoutAxisIsTheIdentity)
{
    Quaternion q;
    // Angles are in degrees. An axis of zero length has no direction, so the result is the
    // identity.
    q.setAngleAxis(90, 0, 0, 0);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    // The axis of length 2 is normalised; otherwise z would come out as 2 instead of sin 90 = 1.
    q.setAngleAxis(180, 0, 0, 2);
    EXPECT_NEAR(q.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(TransformMath, RotationTranslationAndInverse)
{
    Transform t;
    t.postTranslate(10, 0, 0);
    Quaternion q;
    q.setAngleAxis(90, 0, 0, 1);
    // The operation added last acts first on a point: (1, 0, 0) turns to (0, 1, 0) and is then
    // moved to (10, 1, 0).
    t.postRotateQuat(q.x, q.y, q.z, q.w);
    vector3df p(1, 0, 0);
    t.transform(&p, 1);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);

    Transform inv = t;
    inv.invert();
    // Works in place on the point already transformed, so a correct inverse restores (1, 0, 0).
    inv.transform(&p, 1);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);

    Matrix m;
    m.m00 = 2;
    m.m01 = 3;
    m.m02 = 4;
    m.m10 = 5;
    m.m11 = 6;
    m.m12 = 7;
    // A 2D matrix leaves z alone: x = 2 + 3 + 4 = 9, y = 5 + 6 + 7 = 18, and z stays 9.
    Transform fromMatrix(m);
    vector3df v(1, 1, 9);
    fromMatrix.transform(&v, 1);
    EXPECT_EQ(v.x, 9.0f);
    EXPECT_EQ(v.y, 18.0f);
    EXPECT_EQ(v.z, 9.0f);
}

} // namespace
