/*
 * Implements a 2x3 affine matrix: reading it from a bit-packed stream, inverting, combining,
 * blending, and taking it apart into scale and rotation. Columns 0 and 1 hold where the x and y
 * axes go, and column 2 holds the offset. Reading has two paths that must stay in step, one
 * decoding straight from buffered bytes and one going through the stream's own readers. Nearly
 * every computed element passes through finiteOrZero before it is stored.
 */
#include "vecta/core/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/core/Rect.h"
#include "vecta/swf/Stream.h"

namespace vecta {

Matrix const Matrix::identity;

namespace {

// Bit fields of a record lying whole in the stream's read-ahead, each from one load: a
// matrix's flags and field widths vary from record to record, and the stream's readers
// branch on each.
struct MatrixBits {
    std::uint8_t const* bytes;
    int bit = 0;

    // Loads eight bytes as one big-endian number and shifts out the bits already used, so the next
    // field starts at the top bit. At worst 7 bits are lost, leaving 57, which covers the 31 bits
    // a 5-bit width can ask for.
    std::uint64_t window()
    {
        std::uint64_t w;
        std::memcpy(&w, bytes + (bit >> 3), sizeof w);
        return __builtin_bswap64(w) << (bit & 7);
    }
    std::uint32_t u(int n)
    {
        // A zero width must return early, as shifting a 64-bit value by 64 is undefined.
        if (n <= 0)
            return 0;
        std::uint64_t const w = window();
        bit += n;
        return static_cast<std::uint32_t>(w >> (64 - n));
    }
    std::int32_t s(int n)
    {
        if (n <= 0)
            return 0;
        // The cast to signed comes before the shift so that the field's top bit is copied down:
        // the 5-bit field 11110 gives -2.
        std::int64_t const w = static_cast<std::int64_t>(window());
        bit += n;
        return static_cast<std::int32_t>(w >> (64 - n));
    }
};

// The most a MATRIX takes (203 bits), and the load past its last field.
constexpr int kWholeMatrixBytes = 26 + 8;

} // namespace

void Matrix::read(Stream* in)
{
    // The record starts on a byte boundary, and MatrixBits relies on that because it counts from
    // bit 0 of the buffered bytes.
    in->align();
    *this = identity;
    if (in->getBufferedCount() >= kWholeMatrixBytes) {
        MatrixBits c{in->getBuffered()};
        if (c.u(1)) {
            int const bits = static_cast<int>(c.u(5));
            // Scale and skew are 16.16 fixed point: a raw 98304 becomes 1.5.
            m00 = finiteOrZero(static_cast<float>(c.s(bits)) / 65536.0f);
            m11 = finiteOrZero(static_cast<float>(c.s(bits)) / 65536.0f);
        }
        if (c.u(1)) {
            int const bits = static_cast<int>(c.u(5));
            m10 = finiteOrZero(static_cast<float>(c.s(bits)) / 65536.0f);
            m01 = finiteOrZero(static_cast<float>(c.s(bits)) / 65536.0f);
        }
        int const bits = static_cast<int>(c.u(5));
        if (bits > 0) {
            m02 = finiteOrZero(static_cast<float>(c.s(bits)));
            m12 = finiteOrZero(static_cast<float>(c.s(bits)));
        }
        // MatrixBits reads beside the stream without moving it, so the bits used are skipped here
        // in one go.
        in->skipBufferedBits(c.bit);
        return;
    }
    if (in->readBool()) {
        int bits = static_cast<int>(in->readUInt(5));
        m00 = finiteOrZero(static_cast<float>(in->readSInt(bits)) / 65536.0f);
        m11 = finiteOrZero(static_cast<float>(in->readSInt(bits)) / 65536.0f);
    }
    if (in->readBool()) {
        int bits = static_cast<int>(in->readUInt(5));
        m10 = finiteOrZero(static_cast<float>(in->readSInt(bits)) / 65536.0f);
        m01 = finiteOrZero(static_cast<float>(in->readSInt(bits)) / 65536.0f);
    }
    int bits = static_cast<int>(in->readUInt(5));
    if (bits > 0) {
        m02 = finiteOrZero(static_cast<float>(in->readSInt(bits)));
        m12 = finiteOrZero(static_cast<float>(in->readSInt(bits)));
    }
}

// The argument must be a different object from this one, since elements are overwritten while m is
// still being read.
void Matrix::setInverse(Matrix const& m)
{
    float det = m.m11 * m.m00 - m.m01 * m.m10;
    // With no inverse for the linear part, only the offset is undone.
    if (det == 0.0f) {
        *this = identity;
        m02 = finiteOrZero(-m.m02);
        m12 = finiteOrZero(-m.m12);
        return;
    }
    float i = 1.0f / det;
    m00 = finiteOrZero(m.m11 * i);
    m11 = finiteOrZero(m.m00 * i);
    m01 = finiteOrZero(-m.m01 * i);
    m10 = finiteOrZero(-m.m10 * i);
    // Uses the inverse elements stored just above, so it has to come after them. For a scale of 2
    // and an x offset of 10, m00 is 0.5 and m02 becomes -5.
    m02 = finiteOrZero(-(m00 * m.m02 + m01 * m.m12));
    m12 = finiteOrZero(-(m10 * m.m02 + m11 * m.m12));
}

Point Matrix::transform(Point const& p) const
{
    return Point(m00 * p.x + m01 * p.y + m02, m10 * p.x + m11 * p.y + m12);
}

void Matrix::transform(Rect* r) const
{
    // Rotation can bring any corner to an edge, so all four are transformed and then enclosed. A
    // quarter turn (m01 = -1, m10 = 1) takes x 0..2, y 0..1 to x -1..0, y 0..2.
    Point corners[4] = {
        transform(Point(r->x_min, r->y_min)), transform(Point(r->x_max, r->y_min)),
        transform(Point(r->x_max, r->y_max)), transform(Point(r->x_min, r->y_max)),
    };
    r->x_min = r->x_max = corners[0].x;
    r->y_min = r->y_max = corners[0].y;
    for (Point const& c : corners) {
        r->x_min = std::min(r->x_min, c.x);
        r->x_max = std::max(r->x_max, c.x);
        r->y_min = std::min(r->y_min, c.y);
        r->y_max = std::max(r->y_max, c.y);
    }
}

bool Matrix::doesFlip() const
{
    // A negative determinant means the axes are mirrored.
    return m00 * m11 - m01 * m10 < 0.0f;
}

float Matrix::getRotation() const
{
    float x = doesFlip() ? -m00 : m00;
    return std::atan2(m10, x);
}

float Matrix::getXScale() const
{
    // A flip is charged to the x scale alone, so getYScale never returns a negative value.
    // Elements m00 = -2 and m11 = 3 give -2 and 3.
    float s = std::sqrt(m00 * m00 + m10 * m10);
    return doesFlip() ? -s : s;
}

float Matrix::getYScale() const
{
    return std::sqrt(m01 * m01 + m11 * m11);
}

void Matrix::setScaleRotation(float xScale, float yScale, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    m00 = finiteOrZero(xScale * c);
    m01 = finiteOrZero(-yScale * s);
    m10 = finiteOrZero(xScale * s);
    m11 = finiteOrZero(yScale * c);
}

Matrix Matrix::product(Matrix const& outer, Matrix const& m)
{
    // The result applies m first and outer second. It is built in a local, so neither operand
    // changes.
    Matrix w;
    w.m00 = finiteOrZero(outer.m00 * m.m00 + outer.m01 * m.m10);
    w.m01 = finiteOrZero(outer.m00 * m.m01 + outer.m01 * m.m11);
    w.m02 = finiteOrZero(outer.m00 * m.m02 + outer.m01 * m.m12 + outer.m02);
    w.m10 = finiteOrZero(outer.m10 * m.m00 + outer.m11 * m.m10);
    w.m11 = finiteOrZero(outer.m10 * m.m01 + outer.m11 * m.m11);
    w.m12 = finiteOrZero(outer.m10 * m.m02 + outer.m11 * m.m12 + outer.m12);
    return w;
}

void Matrix::setLerp(Matrix const& a, Matrix const& b, float t)
{
    // Elements are blended one by one and t is not clamped. Rotations are not kept rigid: m00
    // going from 1 to -1 passes through 0 at t = 0.5.
    m00 = finiteOrZero(a.m00 + t * (b.m00 - a.m00));
    m01 = finiteOrZero(a.m01 + t * (b.m01 - a.m01));
    m02 = finiteOrZero(a.m02 + t * (b.m02 - a.m02));
    m10 = finiteOrZero(a.m10 + t * (b.m10 - a.m10));
    m11 = finiteOrZero(a.m11 + t * (b.m11 - a.m11));
    m12 = finiteOrZero(a.m12 + t * (b.m12 - a.m12));
}

void Matrix::print() const
{
    // Offsets are printed in pixels, at 20 twips each.
    logMsg("| %4.4f %4.4f %4.4f |\n", m00, m01, m02 / 20.0);
    logMsg("| %4.4f %4.4f %4.4f |\n", m10, m11, m12 / 20.0);
}

} // namespace vecta
