// A fixed-length list of numbers, held as floats or as integers, behind every numeric
// attribute kind: colours, vectors, rectangles, matrices, quaternions, boxes, planes,
// triangles and lines. Because they share the list, each can be read as any other numeric
// kind. The length and number kind never change after construction; values beyond the
// length read as 0 and components a list cannot hold are dropped.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "lumora/io/IAttribute.h"

namespace lumora::io {

// Implements the whole IAttribute get and set interface once, over a single list, so that a
// concrete kind needs little more than a constructor, a type tag and a type name. Calls arrive
// through the virtual getters and setters, and the protected helpers carry values to or from
// whichever vector holdsFloats selects. A derived kind overrides a conversion only where taking
// the numbers in order would give the wrong result, such as a matrix from a quaternion or a plane
// from three points.
class CNumbersAttribute : public IAttribute {
public:
    // The element type picks the storage and the vector's size fixes the length for good, so an
    // empty vector gives an attribute that reads as 0 everywhere and drops what is set. Callers
    // must name the vector type: a bare {1, 2} converts equally well to both vectors and does not
    // compile.
    CNumbersAttribute(const char* name, const std::vector<float>& values, bool readOnly);
    CNumbersAttribute(const char* name, const std::vector<int>& values, bool readOnly);
    // Four floats: red, green, blue, alpha.
    CNumbersAttribute(const char* name, const video::SColorf& color, bool readOnly);

    int getInt() override;
    float getFloat() override;
    video::SColorf getColorf() override;
    video::SColor getColor() override;
    std::string getString() override;
    std::wstring getStringW() override;
    bool getBool() override;
    core::vector3d<float> getVector3d() override;
    core::vector4d<float> getVector4d() override;
    core::rect<int> getRect() override;
    core::quaternion getQuaternion() override;
    core::CMatrix4<float> getMatrix() override;
    core::triangle3d<float> getTriangle() override;
    core::vector2d<float> getVector2d() override;
    core::vector2d<int> getVector2di() override;
    core::vector3d<int> getVector3di() override;
    core::vector4d<int> getVector4di() override;
    core::line2d<float> getLine2d() override;
    core::line3d<float> getLine3d() override;
    core::aabbox3d<float> getBBox() override;
    core::plane3d<float> getPlane() override;

    void setInt(int value) override;
    void setFloat(float value) override;
    using IAttribute::setString;
    // Reads numbers out of any text: everything but digits and "-" separates them.
    void setString(const char* text) override;
    // Both colour overloads are declared together because a declaration of one name in a derived
    // class hides the base overloads of that name.
    void setColor(video::SColorf color) override;
    void setColor(video::SColor color) override;
    void setBool(bool value) override;
    void setVector2d(core::vector2d<float> v) override;
    void setVector3d(const core::vector3d<float>& v) override;
    void setVector4d(const core::vector4d<float>& v) override;
    void setRect(core::rect<int> r) override;
    void setQuaternion(core::quaternion q) override;
    void setMatrix(core::CMatrix4<float> m) override;
    void setLine2d(core::line2d<float> l) override;
    void setLine2d(core::line2d<int> l) override;
    void setDimension2d(core::dimension2d<int> d) override;
    void setPlane(core::plane3d<float> p) override;
    // The integer vector, triangle, box and 3D line setters reach the list too, so setting an
    // existing numeric attribute through them is not silently ignored.
    void setVector2di(core::vector2d<int> v) override { setVector2d(v); }
    void setVector3di(const core::vector3d<int>& v) override;
    void setVector4di(const core::vector4d<int>& v) override;
    // The work is in setTriangle3d, which is not marked as an override; a derived kind that
    // replaces setTriangle alone does not change direct calls to setTriangle3d.
    void setTriangle(core::triangle3d<float> t) override { setTriangle3d(t); }
    void setBBox(core::aabbox3d<float> b) override { setBoundingBox(b); }
    void setLine3d(core::line3d<float> l) override;
    void setLine3d(core::line3d<int> l) override;

    // A plain list derives its tag from the storage, while each named kind below returns a fixed
    // one. Tag and type name must change together, and the XML attribute writer uses the name as
    // the element name, so it is part of the saved format.
    E_ATTRIBUTE_KIND getType() const override { return holdsFloats ? EAK_FLOATLIST : EAK_INTLIST; }
    const wchar_t* getTypeString() const override { return holdsFloats ? L"floatlist" : L"intlist"; }

    // Returned by value: editing the result leaves the attribute as it was until it is passed to
    // setFloatArray.
    std::vector<float> getFloatArray();
    std::vector<int> getIntArray();
    void setBoundingBox(core::aabbox3d<float> b);
    void setTriangle3d(core::triangle3d<float> t);
    // setVector2di ends up here, because its argument is already a vector2d<int> and an exact
    // match wins over the float overload.
    void setVector2d(core::vector2d<int> v);
    void setFloatArray(const std::vector<float>& list);
    void setIntArray(const std::vector<int>& list);
    bool isNumberList() const { return true; }
    // Tells how the numbers are stored, which getType cannot do for the named kinds, since their
    // tags are fixed.
    bool isFloat() const { return holdsFloats; }

protected:
    // Lets a derived kind start from a length alone. The two flags are adjacent and of the same
    // type, so swapping them compiles silently and gives the wrong storage.
    CNumbersAttribute(const char* name, int count, bool floats, bool readOnly);

    int count() const { return valueCount; }
    // The index may lie past the end: valueF(3) on a list of three numbers gives 0.
    float valueF(int i) const;
    int valueI(int i) const;
    void reset();
    void putF(int i, float v);
    void putI(int i, int v);
    // Clears the list, then stores values from the first on; values beyond its length are dropped.
    void assignF(const float* values, std::size_t n);
    // Because of the clearing, a short source leaves no old values behind: storing 5, 6 over 1, 2,
    // 3, 4 gives 5, 6, 0, 0.
    void assignI(const int* values, std::size_t n);
    // The array behind the braces dies with the calling expression, so the pointer form must copy
    // the values and not keep the pointer. An empty list only clears.
    void assignF(std::initializer_list<float> values) { assignF(values.begin(), values.size()); }
    void assignI(std::initializer_list<int> values) { assignI(values.begin(), values.size()); }

    // Members are initialised in declaration order, so an initialiser for either vector must use
    // constructor arguments, not valueCount or holdsFloats, which are not yet set.
    std::vector<int> intList;
    std::vector<float> floatList;
    // Must equal the size of the vector in use, since count() reports it for both storages.
    int valueCount;
    bool holdsFloats;
};

// The integer and text forms order the channels differently. Alpha 255, red 1, green 2, blue 3
// packs to 0x030201ff (50463231) but prints as "ff010203", so one cannot be parsed as the other.
// Blue fills the top byte, so the integer is negative from blue 128 upwards.
class CColorAttribute : public CNumbersAttribute {
public:
    CColorAttribute(const char* name, video::SColor color, bool readOnly);
    // Alpha in bits 0-7, red 8-15, green 16-23, blue 24-31.
    int getInt() override;
    float getFloat() override;
    void setInt(int value) override;
    void setFloat(float value) override;
    // Eight lower-case hexadecimal digits: alpha, red, green, blue.
    std::wstring getStringW() override;
    using CNumbersAttribute::setString;
    // Hexadecimal text needs its own parser: the base one treats letters as separators and would
    // take "ff010203" as the single number 10203.
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_COLOR; }
    const wchar_t* getTypeString() const override { return L"color"; }
};

// Replaces only the single-number conversions; text goes through the base class as a list of
// numbers, not as the hexadecimal form of CColorAttribute.
class CColorfAttribute : public CNumbersAttribute {
public:
    CColorfAttribute(const char* name, video::SColorf color, bool readOnly);
    int getInt() override;
    float getFloat() override;
    void setInt(int value) override;
    void setFloat(float value) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_COLORF; }
    const wchar_t* getTypeString() const override { return L"colorf"; }
};

class CVector2DAttribute : public CNumbersAttribute {
public:
    CVector2DAttribute(const char* name, core::vector2d<float> v, bool readOnly);
    // Two numbers do not describe a matrix, so the stored values are ignored and a
    // default-constructed one is returned.
    core::CMatrix4<float> getMatrix() override { return core::CMatrix4<float>(); }
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR2D; }
    const wchar_t* getTypeString() const override { return L"vector2d"; }
};

class CVector3DAttribute : public CNumbersAttribute {
public:
    CVector3DAttribute(const char* name, core::vector3d<float> v, bool readOnly);
    // A translation.
    core::CMatrix4<float> getMatrix() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR3D; }
    const wchar_t* getTypeString() const override { return L"vector3d"; }
};

// The vector (1, 2, 3, 4) puts 4 in element 15, which is 1 in the identity, so the result is a
// plain translation only when the fourth number is 1.
class CVector4DAttribute : public CNumbersAttribute {
public:
    CVector4DAttribute(const char* name, core::vector4d<float> v, bool readOnly);
    // The identity with the last row (elements 12 to 15) replaced.
    core::CMatrix4<float> getMatrix() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR4D; }
    const wchar_t* getTypeString() const override { return L"vector4d"; }
};

class CVector2DIAttribute : public CNumbersAttribute {
public:
    CVector2DIAttribute(const char* name, core::vector2d<int> v, bool readOnly);
    core::CMatrix4<float> getMatrix() override { return core::CMatrix4<float>(); }
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR2DI; }
    const wchar_t* getTypeString() const override { return L"vector2di"; }
};

class CVector3DIAttribute : public CNumbersAttribute {
public:
    CVector3DIAttribute(const char* name, core::vector3d<int> v, bool readOnly);
    // Unlike the float vector3d, this kind gives no translation; its numbers do not reach the
    // matrix.
    core::CMatrix4<float> getMatrix() override { return core::CMatrix4<float>(); }
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR3DI; }
    const wchar_t* getTypeString() const override { return L"vector3di"; }
};

class CVector4DIAttribute : public CNumbersAttribute {
public:
    CVector4DIAttribute(const char* name, core::vector4d<int> v, bool readOnly);
    core::CMatrix4<float> getMatrix() override { return core::CMatrix4<float>(); }
    E_ATTRIBUTE_KIND getType() const override { return EAK_VECTOR4DI; }
    const wchar_t* getTypeString() const override { return L"vector4di"; }
};

class CRectAttribute : public CNumbersAttribute {
public:
    CRectAttribute(const char* name, core::rect<int> r, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_RECT; }
    const wchar_t* getTypeString() const override { return L"rect"; }
};

class CMatrixAttribute : public CNumbersAttribute {
public:
    CMatrixAttribute(const char* name, const core::CMatrix4<float>& m, bool readOnly);
    // The leading elements of a matrix are not quaternion components, so the base reading cannot
    // serve here.
    core::quaternion getQuaternion() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_MATRIX; }
    const wchar_t* getTypeString() const override { return L"matrix"; }
};

class CQuaternionAttribute : public CNumbersAttribute {
public:
    CQuaternionAttribute(const char* name, core::quaternion q, bool readOnly);
    // The reverse case: four quaternion components are not the first row of a matrix.
    core::CMatrix4<float> getMatrix() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_QUATERNION; }
    const wchar_t* getTypeString() const override { return L"quaternion"; }
};

class CBBoxAttribute : public CNumbersAttribute {
public:
    CBBoxAttribute(const char* name, core::aabbox3d<float> b, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_BBOX; }
    // The name differs from the tag's wording, so code that matches by text must look for "box3d".
    const wchar_t* getTypeString() const override { return L"box3d"; }
};

class CPlaneAttribute : public CNumbersAttribute {
public:
    CPlaneAttribute(const char* name, core::plane3d<float> p, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_PLANE; }
    const wchar_t* getTypeString() const override { return L"plane"; }
};

// The numbers are three points, so they cannot be read as a plane directly: (0,0,0), (1,0,0),
// (0,1,0) begin with 0, 0, 0, 1, a zero normal, though the points lie in z = 0. Points on one line
// define no plane.
class CTriangleAttribute : public CNumbersAttribute {
public:
    CTriangleAttribute(const char* name, core::triangle3d<float> t, bool readOnly);
    // The plane through the three points.
    core::plane3d<float> getPlane() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_TRIANGLE3D; }
    const wchar_t* getTypeString() const override { return L"triangle"; }
};

// Integer lines have no kind of their own: they enter through the integer setLine2d overload and
// the tag stays EAK_LINE2D.
class CLine2dAttribute : public CNumbersAttribute {
public:
    CLine2dAttribute(const char* name, core::line2d<float> l, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_LINE2D; }
    const wchar_t* getTypeString() const override { return L"line2d"; }
};

class CLine3dAttribute : public CNumbersAttribute {
public:
    CLine3dAttribute(const char* name, core::line3d<float> l, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_LINE3D; }
    const wchar_t* getTypeString() const override { return L"line3d"; }
};

} // namespace lumora::io
