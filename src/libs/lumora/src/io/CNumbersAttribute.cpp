#include "lumora/io/CNumbersAttribute.h"
#include "lumora/core/stringConversions.h"

#include <cmath>
#include <cstdint>

#include "lumora/core/fast_atof.h"
#include "vnf/base/Saturate.h"

namespace lumora::io {

namespace {
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }
constexpr float kInv255 = 1.0f / 255.0f;
} // namespace

CNumbersAttribute::CNumbersAttribute(const char* name, int count, bool floats, bool readOnly)
    : IAttribute(readOnly), valueCount(count), holdsFloats(floats) {
    attributeName = orEmpty(name);
    if (floats) {
        floatList.assign(static_cast<std::size_t>(count), 0.f);
    } else {
        intList.assign(static_cast<std::size_t>(count), 0);
    }
}

CNumbersAttribute::CNumbersAttribute(const char* name, const std::vector<float>& values, bool readOnly)
    : CNumbersAttribute(name, static_cast<int>(values.size()), true, readOnly) {
    floatList = values;
}

CNumbersAttribute::CNumbersAttribute(const char* name, const std::vector<int>& values, bool readOnly)
    : CNumbersAttribute(name, static_cast<int>(values.size()), false, readOnly) {
    intList = values;
}

CNumbersAttribute::CNumbersAttribute(const char* name, const video::SColorf& color, bool readOnly)
    : CNumbersAttribute(name, 4, true, readOnly) {
    floatList = {color.r, color.g, color.b, color.a};
}

float CNumbersAttribute::valueF(int i) const {
    if (i < 0 || i >= valueCount) {
        return 0.f;
    }
    return holdsFloats ? floatList[static_cast<std::size_t>(i)]
                       : static_cast<float>(intList[static_cast<std::size_t>(i)]);
}

int CNumbersAttribute::valueI(int i) const {
    if (i < 0 || i >= valueCount) {
        return 0;
    }
    return holdsFloats ? vnf::SaturateCast<int>(floatList[static_cast<std::size_t>(i)])
                       : intList[static_cast<std::size_t>(i)];
}

void CNumbersAttribute::reset() {
    if (holdsFloats) {
        floatList.assign(static_cast<std::size_t>(valueCount), 0.f);
    } else {
        intList.assign(static_cast<std::size_t>(valueCount), 0);
    }
}

void CNumbersAttribute::putF(int i, float v) {
    if (i < 0 || i >= valueCount) {
        return;
    }
    if (holdsFloats) {
        floatList[static_cast<std::size_t>(i)] = v;
    } else {
        intList[static_cast<std::size_t>(i)] = vnf::SaturateCast<int>(v);
    }
}

void CNumbersAttribute::putI(int i, int v) {
    if (i < 0 || i >= valueCount) {
        return;
    }
    if (holdsFloats) {
        floatList[static_cast<std::size_t>(i)] = static_cast<float>(v);
    } else {
        intList[static_cast<std::size_t>(i)] = v;
    }
}

int CNumbersAttribute::getInt() { return valueI(0); }
float CNumbersAttribute::getFloat() { return valueF(0); }

video::SColorf CNumbersAttribute::getColorf() {
    // A list shorter than four values reads its missing colour channels as 0 and a missing
    // alpha as opaque.
    video::SColorf c(0.f, 0.f, 0.f, 1.f);
    float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    for (int i = 0; i < 4 && i < valueCount; ++i) {
        *channels[i] = holdsFloats ? valueF(i) : static_cast<float>(valueI(i)) / 255.0f;
    }
    return c;
}

video::SColor CNumbersAttribute::getColor() {
    const video::SColorf c = getColorf();
    auto byte = [](float v) { return vnf::SaturateCast<std::uint32_t>(v * 255.0f) & 0xFFu; };
    return video::SColor(byte(c.a), byte(c.r), byte(c.g), byte(c.b));
}

std::string CNumbersAttribute::getString() {
    std::string out;
    for (int i = 0; i < valueCount; ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += holdsFloats ? attr_text::fromFloat(valueF(i)) : attr_text::fromInt(valueI(i));
    }
    return out;
}

std::wstring CNumbersAttribute::getStringW() {
    return core::stringc2stringw(getString());
}

bool CNumbersAttribute::getBool() {
    for (int i = 0; i < valueCount; ++i) {
        if (holdsFloats ? valueF(i) != 0.f : valueI(i) != 0) {
            return true;
        }
    }
    return false;
}

core::vector3d<float> CNumbersAttribute::getVector3d() { return {valueF(0), valueF(1), valueF(2)}; }
core::vector4d<float> CNumbersAttribute::getVector4d() { return {valueF(0), valueF(1), valueF(2), valueF(3)}; }
core::vector2d<float> CNumbersAttribute::getVector2d() { return {valueF(0), valueF(1)}; }
core::vector2d<int> CNumbersAttribute::getVector2di() { return {valueI(0), valueI(1)}; }
core::vector3d<int> CNumbersAttribute::getVector3di() { return {valueI(0), valueI(1), valueI(2)}; }
core::vector4d<int> CNumbersAttribute::getVector4di() { return {valueI(0), valueI(1), valueI(2), valueI(3)}; }

core::rect<int> CNumbersAttribute::getRect() {
    const int x = valueI(0);
    const int y = valueI(1);
    return core::rect<int>(x, y, valueCount > 2 ? valueI(2) : x, valueCount > 3 ? valueI(3) : y);
}

core::quaternion CNumbersAttribute::getQuaternion() {
    return core::quaternion(valueF(0), valueF(1), valueF(2), valueF(3));
}

core::CMatrix4<float> CNumbersAttribute::getMatrix() {
    core::CMatrix4<float> m;
    for (int i = 0; i < 16 && i < valueCount; ++i) {
        m[static_cast<unsigned>(i)] = valueF(i);
    }
    return m;
}

core::triangle3d<float> CNumbersAttribute::getTriangle() {
    return core::triangle3d<float>({valueF(0), valueF(1), valueF(2)}, {valueF(3), valueF(4), valueF(5)},
                                   {valueF(6), valueF(7), valueF(8)});
}

core::line2d<float> CNumbersAttribute::getLine2d() {
    return core::line2d<float>(valueF(0), valueF(1), valueF(2), valueF(3));
}

core::line3d<float> CNumbersAttribute::getLine3d() {
    return core::line3d<float>(valueF(0), valueF(1), valueF(2), valueF(3), valueF(4), valueF(5));
}

core::aabbox3d<float> CNumbersAttribute::getBBox() {
    return core::aabbox3d<float>(valueF(0), valueF(1), valueF(2), valueF(3), valueF(4), valueF(5));
}

core::plane3d<float> CNumbersAttribute::getPlane() {
    return core::plane3d<float>(core::vector3d<float>(valueF(0), valueF(1), valueF(2)), valueF(3));
}

void CNumbersAttribute::setInt(int value) {
    for (int i = 0; i < valueCount; ++i) {
        putI(i, value);
    }
}

void CNumbersAttribute::setFloat(float value) {
    for (int i = 0; i < valueCount; ++i) {
        putF(i, value);
    }
}

void CNumbersAttribute::setString(const char* text) {
    reset();
    if (text == nullptr) {
        return;
    }
    const char* p = text;
    for (int i = 0; i < valueCount && *p != 0; ++i) {
        while (*p != 0 && !(*p >= '0' && *p <= '9') && *p != '-') {
            ++p;
        }
        if (*p == 0) {
            break;
        }
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        // Only digits, a fraction and an exponent follow: a second "-" starts the next number.
        float value = 0.f;
        if (*p != '-') {
            p = core::fast_atof_move(p, value);
        }
        putF(i, negative ? -value : value);
    }
}

void CNumbersAttribute::setColor(video::SColorf color) {
    reset();
    const float c[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) {
        putF(i, holdsFloats ? c[i] : c[i] * 255.0f);
    }
}

void CNumbersAttribute::setColor(video::SColor color) {
    reset();
    const std::uint32_t c[4] = {color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha()};
    for (int i = 0; i < 4; ++i) {
        if (holdsFloats) {
            putF(i, static_cast<float>(c[i]) / 255.0f);
        } else {
            putI(i, static_cast<int>(c[i]));
        }
    }
}

void CNumbersAttribute::setBool(bool value) { setInt(value ? 1 : 0); }

void CNumbersAttribute::setVector2d(core::vector2d<float> v) {
    reset();
    putF(0, v.X);
    putF(1, v.Y);
}

void CNumbersAttribute::setVector2d(core::vector2d<int> v) {
    reset();
    putI(0, v.X);
    putI(1, v.Y);
}

void CNumbersAttribute::setVector3d(const core::vector3d<float>& v) {
    reset();
    putF(0, v.X);
    putF(1, v.Y);
    putF(2, v.Z);
}

void CNumbersAttribute::setVector3di(const core::vector3d<int>& v) {
    reset();
    putI(0, v.X);
    putI(1, v.Y);
    putI(2, v.Z);
}

void CNumbersAttribute::setVector4d(const core::vector4d<float>& v) {
    reset();
    putF(0, v.X);
    putF(1, v.Y);
    putF(2, v.Z);
    putF(3, v.W);
}

void CNumbersAttribute::setVector4di(const core::vector4d<int>& v) {
    reset();
    putI(0, v.X);
    putI(1, v.Y);
    putI(2, v.Z);
    putI(3, v.W);
}

void CNumbersAttribute::setRect(core::rect<int> r) {
    reset();
    putI(0, r.UpperLeftCorner.X);
    putI(1, r.UpperLeftCorner.Y);
    putI(2, r.LowerRightCorner.X);
    putI(3, r.LowerRightCorner.Y);
}

void CNumbersAttribute::setDimension2d(core::dimension2d<int> d) {
    reset();
    putI(0, d.Width);
    putI(1, d.Height);
}

void CNumbersAttribute::setQuaternion(core::quaternion q) {
    reset();
    putF(0, q.X);
    putF(1, q.Y);
    putF(2, q.Z);
    putF(3, q.W);
}

void CNumbersAttribute::setMatrix(core::CMatrix4<float> m) {
    reset();
    for (int i = 0; i < 16; ++i) {
        putF(i, static_cast<const core::CMatrix4<float>&>(m)[static_cast<unsigned>(i)]);
    }
}

void CNumbersAttribute::setLine2d(core::line2d<float> l) {
    reset();
    putF(0, l.start.X);
    putF(1, l.start.Y);
    putF(2, l.end.X);
    putF(3, l.end.Y);
}

void CNumbersAttribute::setLine2d(core::line2d<int> l) {
    reset();
    putI(0, l.start.X);
    putI(1, l.start.Y);
    putI(2, l.end.X);
    putI(3, l.end.Y);
}

void CNumbersAttribute::setLine3d(core::line3d<float> l) {
    reset();
    putF(0, l.start.X);
    putF(1, l.start.Y);
    putF(2, l.start.Z);
    putF(3, l.end.X);
    putF(4, l.end.Y);
    putF(5, l.end.Z);
}

void CNumbersAttribute::setLine3d(core::line3d<int> l) {
    reset();
    putI(0, l.start.X);
    putI(1, l.start.Y);
    putI(2, l.start.Z);
    putI(3, l.end.X);
    putI(4, l.end.Y);
    putI(5, l.end.Z);
}

void CNumbersAttribute::setPlane(core::plane3d<float> p) {
    reset();
    putF(0, p.Normal.X);
    putF(1, p.Normal.Y);
    putF(2, p.Normal.Z);
    putF(3, p.D);
}

void CNumbersAttribute::setBoundingBox(core::aabbox3d<float> b) {
    reset();
    putF(0, b.MinEdge.X);
    putF(1, b.MinEdge.Y);
    putF(2, b.MinEdge.Z);
    putF(3, b.MaxEdge.X);
    putF(4, b.MaxEdge.Y);
    putF(5, b.MaxEdge.Z);
}

void CNumbersAttribute::setTriangle3d(core::triangle3d<float> t) {
    reset();
    const core::vector3d<float> pts[3] = {t.pointA, t.pointB, t.pointC};
    for (int i = 0; i < 3; ++i) {
        putF(3 * i, pts[i].X);
        putF(3 * i + 1, pts[i].Y);
        putF(3 * i + 2, pts[i].Z);
    }
}

void CNumbersAttribute::setFloatArray(const std::vector<float>& list) {
    reset();
    for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(valueCount); ++i) {
        putF(static_cast<int>(i), list[i]);
    }
}

void CNumbersAttribute::setIntArray(const std::vector<int>& list) {
    reset();
    for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(valueCount); ++i) {
        putI(static_cast<int>(i), list[i]);
    }
}

std::vector<float> CNumbersAttribute::getFloatArray() {
    if (!holdsFloats) {
        floatList.clear();
        for (int v : intList) {
            floatList.push_back(static_cast<float>(v));
        }
    }
    return floatList;
}

std::vector<int> CNumbersAttribute::getIntArray() {
    if (holdsFloats) {
        intList.clear();
        for (float v : floatList) {
            intList.push_back(vnf::SaturateCast<int>(v));
        }
    }
    return intList;
}

// Colours.

namespace {

std::uint32_t packedARGB(video::SColor c) {
    // Alpha moves from the top byte to the bottom one.
    return (c.color << 8) | (c.color >> 24);
}

void setFromPacked(CNumbersAttribute& a, std::uint32_t v) {
    a.setColor(video::SColorf(static_cast<float>((v >> 8) & 0xFFu) * kInv255,
                              static_cast<float>((v >> 16) & 0xFFu) * kInv255,
                              static_cast<float>((v >> 24) & 0xFFu) * kInv255,
                              static_cast<float>(v & 0xFFu) * kInv255));
}

} // namespace

CColorAttribute::CColorAttribute(const char* name, video::SColor color, bool readOnly)
    : CNumbersAttribute(name, video::SColorf(color), readOnly) {}

int CColorAttribute::getInt() { return static_cast<int>(packedARGB(getColor())); }
float CColorAttribute::getFloat() { return static_cast<float>(packedARGB(getColor())); }
void CColorAttribute::setInt(int value) { setFromPacked(*this, static_cast<std::uint32_t>(value)); }
void CColorAttribute::setFloat(float value) { setInt(vnf::SaturateCast<int>(value)); }

std::wstring CColorAttribute::getStringW() {
    static const char digits[] = "0123456789abcdef";
    const video::SColor c = getColor();
    const std::uint32_t parts[4] = {c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue()};
    std::wstring out;
    for (std::uint32_t p : parts) {
        out.push_back(static_cast<wchar_t>(digits[p >> 4]));
        out.push_back(static_cast<wchar_t>(digits[p & 0xFu]));
    }
    return out;
}

void CColorAttribute::setString(const char* text) {
    // Four fields of up to two hexadecimal digits (either case): alpha, red, green, blue.
    // Fields the text does not supply are 0.
    std::uint32_t fields[4] = {0, 0, 0, 0};
    const char* p = text != nullptr ? text : "";
    for (int f = 0; f < 4; ++f) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
            ++p;
        }
        int digits = 0;
        std::uint32_t value = 0;
        while (digits < 2) {
            const char c = *p;
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                break;
            }
            value = value * 16u + static_cast<std::uint32_t>(d);
            ++digits;
            ++p;
        }
        if (digits == 0) {
            break;
        }
        fields[f] = value;
    }
    setColor(video::SColor(fields[0], fields[1], fields[2], fields[3]));
}

CColorfAttribute::CColorfAttribute(const char* name, video::SColorf color, bool readOnly)
    : CNumbersAttribute(name, color, readOnly) {}

int CColorfAttribute::getInt() { return static_cast<int>(packedARGB(getColor())); }
float CColorfAttribute::getFloat() { return static_cast<float>(packedARGB(getColor())); }
void CColorfAttribute::setInt(int value) { setFromPacked(*this, static_cast<std::uint32_t>(value)); }
void CColorfAttribute::setFloat(float value) { setInt(vnf::SaturateCast<int>(value)); }

// Vectors and the rest.

CVector2DAttribute::CVector2DAttribute(const char* name, core::vector2d<float> v, bool readOnly)
    : CNumbersAttribute(name, 2, true, readOnly) {
    CNumbersAttribute::setVector2d(v);
}

CVector3DAttribute::CVector3DAttribute(const char* name, core::vector3d<float> v, bool readOnly)
    : CNumbersAttribute(name, 3, true, readOnly) {
    CNumbersAttribute::setVector3d(v);
}

core::CMatrix4<float> CVector3DAttribute::getMatrix() {
    core::CMatrix4<float> m;
    m[12] = valueF(0);
    m[13] = valueF(1);
    m[14] = valueF(2);
    return m;
}

CVector4DAttribute::CVector4DAttribute(const char* name, core::vector4d<float> v, bool readOnly)
    : CNumbersAttribute(name, 4, true, readOnly) {
    CNumbersAttribute::setVector4d(v);
}

core::CMatrix4<float> CVector4DAttribute::getMatrix() {
    core::CMatrix4<float> m;
    m[12] = valueF(0);
    m[13] = valueF(1);
    m[14] = valueF(2);
    m[15] = valueF(3);
    return m;
}

CVector2DIAttribute::CVector2DIAttribute(const char* name, core::vector2d<int> v, bool readOnly)
    : CNumbersAttribute(name, 2, false, readOnly) {
    CNumbersAttribute::setVector2d(v);
}

CVector3DIAttribute::CVector3DIAttribute(const char* name, core::vector3d<int> v, bool readOnly)
    : CNumbersAttribute(name, 3, false, readOnly) {
    CNumbersAttribute::setVector3di(v);
}

CVector4DIAttribute::CVector4DIAttribute(const char* name, core::vector4d<int> v, bool readOnly)
    : CNumbersAttribute(name, 4, false, readOnly) {
    CNumbersAttribute::setVector4di(v);
}

CRectAttribute::CRectAttribute(const char* name, core::rect<int> r, bool readOnly)
    : CNumbersAttribute(name, 4, false, readOnly) {
    CNumbersAttribute::setRect(r);
}

CMatrixAttribute::CMatrixAttribute(const char* name, const core::CMatrix4<float>& m, bool readOnly)
    : CNumbersAttribute(name, 16, true, readOnly) {
    CNumbersAttribute::setMatrix(m);
}

core::quaternion CMatrixAttribute::getQuaternion() {
    const core::CMatrix4<float> mat = getMatrix();
    const core::CMatrix4<float>& m = mat;
    const float t = m[0] + m[5] + m[10];
    float x, y, z, w;
    if (t > 0.f) {
        const float s = std::sqrt(t + 1.f);
        x = (m[9] - m[6]) * 0.5f / s;
        y = (m[2] - m[8]) * 0.5f / s;
        z = (m[4] - m[1]) * 0.5f / s;
        w = s / 2.f;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        const float s = std::sqrt(m[0] + 1.f - m[5] - m[10]);
        x = s / 2.f;
        y = (m[1] + m[4]) * 0.5f / s;
        z = (m[8] + m[2]) * 0.5f / s;
        w = (m[9] - m[6]) * 0.5f / s;
    } else if (m[5] > m[10]) {
        const float s = std::sqrt(m[5] + 1.f - m[0] - m[10]);
        x = (m[1] + m[4]) * 0.5f / s;
        y = s / 2.f;
        z = (m[6] + m[9]) * 0.5f / s;
        w = (m[2] - m[8]) * 0.5f / s;
    } else {
        const float s = std::sqrt(m[10] + 1.f - m[0] - m[5]);
        x = (m[2] + m[8]) * 0.5f / s;
        y = (m[6] + m[9]) * 0.5f / s;
        z = s / 2.f;
        w = (m[4] - m[1]) * 0.5f / s;
    }
    x = -x;
    y = -y;
    z = -z;
    const float n = x * x + y * y + z * z + w * w;
    if (n != 0.f) {
        const float inv = 1.f / std::sqrt(n);
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }
    return core::quaternion(x, y, z, w);
}

CQuaternionAttribute::CQuaternionAttribute(const char* name, core::quaternion q, bool readOnly)
    : CNumbersAttribute(name, 4, true, readOnly) {
    CNumbersAttribute::setQuaternion(q);
}

core::CMatrix4<float> CQuaternionAttribute::getMatrix() {
    const core::quaternion q = getQuaternion();
    const float X = q.X, Y = q.Y, Z = q.Z, W = q.W;
    core::CMatrix4<float> m;
    const float e[16] = {
        1.f - 2.f * Y * Y - 2.f * Z * Z, 2.f * X * Y + 2.f * Z * W,       2.f * X * Z - 2.f * Y * W,       0.f,
        2.f * X * Y - 2.f * Z * W,       1.f - 2.f * X * X - 2.f * Z * Z, 2.f * Y * Z + 2.f * X * W,       0.f,
        2.f * X * Z + 2.f * Y * W,       2.f * Y * Z - 2.f * X * W,       1.f - 2.f * X * X - 2.f * Y * Y, 0.f,
        0.f,                             0.f,                             0.f,                             1.f,
    };
    for (unsigned i = 0; i < 16; ++i) {
        m[i] = e[i];
    }
    return m;
}

CBBoxAttribute::CBBoxAttribute(const char* name, core::aabbox3d<float> b, bool readOnly)
    : CNumbersAttribute(name, 6, true, readOnly) {
    setBoundingBox(b);
}

CPlaneAttribute::CPlaneAttribute(const char* name, core::plane3d<float> p, bool readOnly)
    : CNumbersAttribute(name, 4, true, readOnly) {
    CNumbersAttribute::setPlane(p);
}

CTriangleAttribute::CTriangleAttribute(const char* name, core::triangle3d<float> t, bool readOnly)
    : CNumbersAttribute(name, 9, true, readOnly) {
    setTriangle3d(t);
}

core::plane3d<float> CTriangleAttribute::getPlane() {
    const core::triangle3d<float> t = getTriangle();
    const core::vector3d<float>& a = t.pointA;
    const core::vector3d<float>& b = t.pointB;
    const core::vector3d<float>& c = t.pointC;
    core::vector3d<float> n((b.Y - a.Y) * (c.Z - a.Z) - (b.Z - a.Z) * (c.Y - a.Y),
                            (b.Z - a.Z) * (c.X - a.X) - (b.X - a.X) * (c.Z - a.Z),
                            (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X));
    const float len2 = n.X * n.X + n.Y * n.Y + n.Z * n.Z;
    if (len2 != 0.f) {
        const float inv = 1.f / std::sqrt(len2);
        n = core::vector3d<float>(n.X * inv, n.Y * inv, n.Z * inv);
    }
    return core::plane3d<float>(n, -(a.X * n.X + a.Y * n.Y + a.Z * n.Z));
}

CLine2dAttribute::CLine2dAttribute(const char* name, core::line2d<float> l, bool readOnly)
    : CNumbersAttribute(name, 4, true, readOnly) {
    CNumbersAttribute::setLine2d(l);
}

CLine3dAttribute::CLine3dAttribute(const char* name, core::line3d<float> l, bool readOnly)
    : CNumbersAttribute(name, 6, true, readOnly) {
    CNumbersAttribute::setLine3d(l);
}

} // namespace lumora::io
