// One named, typed value of an attribute set. Every class answers every getter: its own
// conversion where it has one, else the fixed default of this base, so a reader may ask any
// attribute for any kind. Text forms are independent of the C locale.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "lumora/core/CMatrix4.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/line2d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/plane3d.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/rect.h"
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/image/SColorf.h"

namespace lumora::video {
class ITexture;
class CLight;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::io {

enum E_ATTRIBUTE_KIND {
    EAK_INT = 0,
    EAK_FLOAT = 1,
    EAK_STRING = 2,
    EAK_BOOL = 3,
    EAK_ENUM = 4,
    EAK_COLOR = 5,
    EAK_COLORF = 6,
    EAK_VECTOR2D = 7,
    EAK_VECTOR3D = 8,
    EAK_VECTOR4D = 9,
    EAK_VECTOR2DI = 10,
    EAK_VECTOR3DI = 11,
    EAK_VECTOR4DI = 12,
    EAK_RECT = 13,
    EAK_MATRIX = 14,
    EAK_QUATERNION = 15,
    EAK_BBOX = 16,
    EAK_PLANE = 17,
    EAK_TRIANGLE3D = 18,
    EAK_LINE2D = 19,
    EAK_LINE3D = 20,
    EAK_STRINGWARRAY = 21,
    EAK_FLOATLIST = 22,
    EAK_INTLIST = 23,
    EAK_BINARY = 24,
    EAK_TEXTURE = 25,
    EAK_LIGHT = 26,
    EAK_USER_POINTER = 27,
    EAK_UNKNOWN = 29,
};

class IAttribute : public IReferenceCounted {
public:
    explicit IAttribute(bool readOnly) : readOnly(readOnly) {}

    const char* getName() const { return attributeName.c_str(); }
    const std::string& getNameString() const { return attributeName; }
    bool isReadOnly() const { return readOnly; }

    virtual int getInt() { return 0; }
    virtual float getFloat() { return 0.f; }
    virtual video::SColorf getColorf() { return video::SColorf(1.f, 1.f, 1.f, 1.f); }
    virtual video::SColor getColor() { return video::SColor(255, 255, 255, 255); }
    virtual std::string getString();
    virtual std::wstring getStringW() { return {}; }
    virtual std::vector<std::wstring> getArray() { return {}; }
    virtual bool getBool() { return false; }
    virtual void getBinary(void* out, int maxLength) {}
    virtual core::vector3d<float> getVector3d() { return {}; }
    virtual core::vector4d<float> getVector4d() { return {}; }
    virtual core::rect<int> getRect() { return core::rect<int>(0, 0, 0, 0); }
    virtual core::quaternion getQuaternion() { return core::quaternion(0.f, 0.f, 0.f, 1.f); }
    virtual core::CMatrix4<float> getMatrix() { return core::CMatrix4<float>(); }
    virtual core::triangle3d<float> getTriangle() { return {}; }
    virtual core::vector2d<float> getVector2d() { return {}; }
    virtual core::vector2d<int> getVector2di() { return {}; }
    virtual core::vector3d<int> getVector3di() { return {}; }
    virtual core::vector4d<int> getVector4di() { return {}; }
    virtual core::line2d<float> getLine2d() { return core::line2d<float>(0.f, 0.f, 1.f, 1.f); }
    virtual core::line2d<int> getLine2di() { return core::line2d<int>(0, 0, 1, 1); }
    virtual core::line3d<float> getLine3d() { return core::line3d<float>(0.f, 0.f, 0.f, 1.f, 1.f, 1.f); }
    virtual core::line3d<int> getLine3di() { return core::line3d<int>(0, 0, 0, 1, 1, 1); }
    virtual core::dimension2d<int> getDimension2d() { return core::dimension2d<int>(0, 0); }
    // An empty box: the minimum edge at the largest float, the maximum edge at its negative.
    virtual core::aabbox3d<float> getBBox();
    virtual core::plane3d<float> getPlane() { return core::plane3d<float>(core::vector3d<float>(0.f, 1.f, 0.f), -0.f); }
    // Null in the base.
    virtual boost::intrusive_ptr<video::ITexture> getTexture();
    virtual boost::intrusive_ptr<video::CLight> getLight();
    virtual const char* getEnum() { return nullptr; }
    virtual void* getUserPointer() { return nullptr; }

    virtual void setInt(int value) {}
    virtual void setFloat(float value) {}
    virtual void setString(const char* text) {}
    // Narrows the text (low 8 bits of each character) and hands it to setString(const char*).
    virtual void setString(const wchar_t* text);
    virtual void setArray(const std::vector<std::wstring>& list) {}
    virtual void setColor(video::SColorf color) {}
    virtual void setColor(video::SColor color) {}
    virtual void setBool(bool value) {}
    virtual void setBinary(const void* data, int length) {}
    virtual void setVector2d(core::vector2d<float> v) {}
    virtual void setVector3d(const core::vector3d<float>& v) {}
    virtual void setVector4d(const core::vector4d<float>& v) {}
    virtual void setRect(core::rect<int> r) {}
    virtual void setQuaternion(core::quaternion q) {}
    virtual void setMatrix(core::CMatrix4<float> m) {}
    virtual void setTriangle(core::triangle3d<float> t) {}
    virtual void setVector2di(core::vector2d<int> v) {}
    virtual void setVector3di(const core::vector3d<int>& v) {}
    virtual void setVector4di(const core::vector4d<int>& v) {}
    virtual void setLine2d(core::line2d<float> l) {}
    virtual void setLine2d(core::line2d<int> l) {}
    virtual void setLine3d(core::line3d<float> l) {}
    virtual void setLine3d(core::line3d<int> l) {}
    virtual void setDimension2d(core::dimension2d<int> d) {}
    virtual void setBBox(core::aabbox3d<float> b) {}
    virtual void setPlane(core::plane3d<float> p) {}
    virtual void setUserPointer(void* p) {}
    virtual void setEnum(const char* value, const char* const* literals) {}
    // Nothing in the base.
    virtual void setTexture(const boost::intrusive_ptr<video::ITexture>& texture);
    virtual void setLight(const boost::intrusive_ptr<video::CLight>& light);

    virtual E_ATTRIBUTE_KIND getType() const = 0;
    virtual const wchar_t* getTypeString() const = 0;

protected:
    std::string attributeName;
    bool readOnly;
};

// Text forms shared by the attribute classes.
namespace attr_text {
// "%d".
std::string fromInt(int value);
// printf's %g with precision 6 in the C locale: 1.5, 1e+06, 0.0001, 1e-05.
std::string fromFloat(float value);
// atoi: white space, a sign, decimal digits up to the first other character; saturates.
int toInt(const char* text);
// Two lower-case hexadecimal digits per byte, high half first.
std::string toHex(const void* data, int length);
// Zero-fills out[0..maxLength) and decodes pairs of digits; other characters count as 0.
void fromHex(const std::string& text, void* out, int maxLength);
// Copies text into out[0..outSize), always terminated; returns false when it was cut.
bool copyText(const std::string& text, char* out, std::size_t outSize);
bool copyText(const std::wstring& text, wchar_t* out, std::size_t outSize);
} // namespace attr_text

} // namespace lumora::io
