// A container of named, typed values for serialisation, with nested groups. Every add, get
// and set, by name or by index, acts on the current group only; lookups by name find the first
// attribute of that name (adding a name twice keeps both).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IAttribute.h"

namespace lumora::io {

// Passed through unchanged to the objects that serialise themselves.
struct SAttributeReadWriteOptions {
    // The initialiser gives a default-constructed options object a definite value; without it
    // Flags would be indeterminate. Nothing in IAttributes takes these options, so what a bit
    // means is up to the objects that receive them.
    int Flags = 0;
};

// The current group is state shared by everyone who holds the same container, so code that enters
// a group has to leave it again before others go on. The base is not virtual here, unlike in
// IAttributeExchangingObject: a class deriving from both would contain two IReferenceCounted
// subobjects. An implementing class that declares one overload of a name hides the others of that
// name from calls made through its own type.
class IAttributes : public IReferenceCounted {
public:
    // Valid indices run from 0 to this count less one and hold for the current group only, so a
    // loop must not enter or leave a group between reading the count and using an index. Besides
    // this method, only getGroupsCount and getGroupName can be called through a const IAttributes.
    virtual int getAttributeCount() const = 0;
    // Null when index is out of range.
    virtual const char* getAttributeName(int index) = 0;
    // EAK_UNKNOWN and "unknown" when there is no such attribute.
    virtual E_ATTRIBUTE_KIND getAttributeType(const char* name) = 0;
    // One findAttribute followed by the index forms reads the type and the value with a single
    // search by name. The index forms are also the way to a second attribute of the same name,
    // since a name leads to the first one.
    virtual E_ATTRIBUTE_KIND getAttributeType(int index) = 0;
    // Wide, although names are narrow, so the result can go straight to IXMLWriter::writeElement
    // as an element name.
    virtual const wchar_t* getAttributeTypeString(const char* name) = 0;
    virtual const wchar_t* getAttributeTypeString(int index) = 0;
    virtual bool existsAttribute(const char* name) = 0;
    // Index of the first attribute of that name in the current group, or -1.
    virtual int findAttribute(const char* name) = 0;
    // Empties the whole tree, not only the current group, and makes the root current.
    virtual void clear() = 0;
    // Enters the subgroup of that name, creating it on first use.
    virtual void push(const char* name) = 0;
    // The name followed by the decimal number: ("light", 2) enters "light2".
    virtual void push(const char* name, int number) = 0;
    // "group" followed by the number.
    virtual void push(int number) = 0;
    // Back to the enclosing group; nothing at the root.
    virtual void pop() = 0;
    // Counts the direct subgroups of the current group. To visit them all, call pop after each
    // setGroup: without it, setGroup(1) after setGroup(0) would look for a subgroup inside
    // subgroup 0. Check the index against this count first, because setGroup does nothing for a
    // bad one and the matching pop would then leave the group the caller meant to stay in.
    virtual int getGroupsCount() const = 0;
    // Enters subgroup index of the current group; nothing when there is no such subgroup.
    virtual void setGroup(unsigned int index) = 0;
    // Empty for the root.
    virtual const std::string& getGroupName() const = 0;

    // readOnly is given when the attribute is added; no method of this interface reads it back or
    // changes it later. The default belongs to this declaration, so a call through IAttributes
    // uses false even if an override declares another default.
    virtual void addInt(const char* name, int value, bool readOnly = false) = 0;
    // In the addStringAs methods the method called, not the text, picks the kind of attribute. The
    // text is wide, so a value from IXMLReader can be passed on as it is.
    virtual void addStringAsInt(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // The static type of the second argument picks the overload, so 1 comes here, 1.0f goes to the
    // float form and true to the bool form. An unsigned value fits int, float and bool equally
    // well and does not compile without a cast.
    virtual void setAttribute(const char* name, int value) = 0;
    // Any int can be a stored value, so the result alone cannot show that the attribute is
    // missing; ask existsAttribute when that matters.
    virtual int getInt(const char* name) = 0;
    virtual int getInt(int index) = 0;
    // The type of the first argument decides between position and name. A literal 0 is taken as
    // position 0, because int matches it exactly while a null name would need a conversion.
    virtual void setAttribute(int index, int value) = 0;

    // A double is accepted here and narrowed to float, since the method name leaves no choice of
    // type.
    virtual void addFloat(const char* name, float value, bool readOnly = false) = 0;
    virtual void addStringAsFloat(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // Needs a real float: setAttribute("x", 0.5) is ambiguous between the int, float and bool
    // forms, while 0.5f compiles.
    virtual void setAttribute(const char* name, float value) = 0;
    virtual float getFloat(const char* name) = 0;
    virtual float getFloat(int index) = 0;
    virtual void setAttribute(int index, float value) = 0;

    // Narrow text. A null value adds the empty text; setting a null value by name removes the
    // attribute.
    virtual void addString(const char* name, const char* value, bool readOnly = false) = 0;
    // Removal needs a typed null, such as static_cast<const char*>(nullptr); a bare nullptr fits
    // the narrow, wide and user pointer forms alike and does not compile. A removal lowers the
    // count, so do not reuse indices obtained before it.
    virtual void setAttribute(const char* name, const char* value) = 0;
    // Returned by value, so the text outlives later changes to the container. Keep the string
    // itself: a pointer from getString(name).c_str() dangles once the statement ends.
    virtual std::string getString(const char* name) = 0;
    // Copies the text into out[0..outSize), always terminated; false when it had to be cut.
    virtual bool getString(const char* name, char* out, std::size_t outSize) = 0;
    virtual std::string getString(int index) = 0;
    // Removal on null is promised for the form by name; do not rely on it when setting by index.
    virtual void setAttribute(int index, const char* value) = 0;

    // Wide text, with the same rules.
    virtual void addString(const char* name, const wchar_t* value, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const wchar_t* value) = 0;
    virtual std::wstring getStringW(const char* name) = 0;
    // outSize counts characters, not bytes. With outSize 4 the text "light" gives "lig" and the
    // terminator, and the result is false. For a wide array, sizeof would give four times the
    // right size, as wchar_t is 32 bits here.
    virtual bool getStringW(const char* name, wchar_t* out, std::size_t outSize) = 0;
    virtual std::wstring getStringW(int index) = 0;
    virtual void setAttribute(int index, const wchar_t* value) = 0;

    // Bytes, kept as hexadecimal text.
    virtual void addBinary(const char* name, const void* data, int length, bool readOnly = false) = 0;
    virtual void addStringAsBinary(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // The length is what selects this form: with two arguments, a plain object pointer would go to
    // the user pointer or bool form. A literal 0 as length after a char pointer is ambiguous,
    // because 0 also converts to a null list of literals.
    virtual void setAttribute(const char* name, const void* data, int length) = 0;
    // out is not touched when there is no attribute.
    virtual void getBinaryData(const char* name, void* out, int maxLength) = 0;
    // Nothing tells the caller how many bytes arrived, so fill out beforehand or keep the length
    // in an attribute of its own.
    virtual void getBinaryData(int index, void* out, int maxLength) = 0;
    virtual void setAttribute(int index, const void* data, int length) = 0;

    // Lists of wide texts.
    virtual void addArray(const char* name, const std::vector<std::wstring>& values, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const std::vector<std::wstring>& values) = 0;
    virtual std::vector<std::wstring> getArray(const char* name) = 0;
    virtual std::vector<std::wstring> getArray(int index) = 0;
    virtual void setAttribute(int index, const std::vector<std::wstring>& values) = 0;

    // Two bools stand side by side: addBool("x", true) sets the value and leaves readOnly false.
    virtual void addBool(const char* name, bool value, bool readOnly = false) = 0;
    // Text has to come through here. addBool("x", L"false") compiles too, but converts the
    // non-null pointer to bool and so adds true.
    virtual void addStringAsBool(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, bool value) = 0;
    virtual bool getBool(const char* name) = 0;
    virtual bool getBool(int index) = 0;
    virtual void setAttribute(int index, bool value) = 0;

    // Enumerations: a literal out of a null-terminated list of literals.
    virtual void addEnum(const char* name, const char* value, const char* const* literals, bool readOnly = false) = 0;
    // A literal 0 selects this form rather than the text one, as it matches int exactly. The index
    // counts from the start of literals, whose last entry must be null.
    virtual void addEnum(const char* name, int index, const char* const* literals, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const char* value, const char* const* literals) = 0;
    virtual const char* getEnum(const char* name) = 0;
    // Index of the value among literals, compared case-sensitively; -1 when none matches.
    virtual int getEnum(const char* name, const char* const* literals) = 0;
    // Two different indices meet here: the argument is the attribute's position in the group, the
    // result a position in the list the caller passes. For the value "linear", the list {"none",
    // "linear", nullptr} gives 1 and {"Linear", nullptr} gives -1.
    virtual int getEnum(int index, const char* const* literals) = 0;
    virtual const char* getEnum(int index) = 0;
    // Replaces out with the attribute's literals when it is an enumeration.
    virtual void getAttributeEnumerationLiteralsOfEnumeration(const char* name, std::vector<std::string>& out) = 0;
    // Start with an empty vector, since replacement is promised only for an enumeration. To hand
    // the result back as literals, build an array of c_str() pointers with a null at the end:
    // three strings need four entries.
    virtual void getAttributeEnumerationLiteralsOfEnumeration(int index, std::vector<std::string>& out) = 0;
    virtual void setAttribute(int index, const char* value, const char* const* literals) = 0;

    virtual void addColor(const char* name, video::SColor value, bool readOnly = false) = 0;
    virtual void addStringAsColor(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, video::SColor value) = 0;
    virtual video::SColor getColor(const char* name) = 0;
    virtual video::SColor getColor(int index) = 0;
    virtual void setAttribute(int index, video::SColor value) = 0;

    virtual void addColorf(const char* name, const video::SColorf& value, bool readOnly = false) = 0;
    virtual void addStringAsColorf(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const video::SColorf& value) = 0;
    virtual video::SColorf getColorf(const char* name) = 0;
    virtual video::SColorf getColorf(int index) = 0;
    virtual void setAttribute(int index, const video::SColorf& value) = 0;

    virtual void addVector2di(const char* name, const core::vector2d<int>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector2di(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // The "i" of the add and get names is absent here; the element type of the vector separates
    // this form from the float one.
    virtual void setAttribute(const char* name, const core::vector2d<int>& value) = 0;
    virtual core::vector2d<int> getVector2di(const char* name) = 0;
    virtual core::vector2d<int> getVector2di(int index) = 0;
    virtual void setAttribute(int index, const core::vector2d<int>& value) = 0;

    virtual void addVector3di(const char* name, const core::vector3d<int>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector3di(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::vector3d<int>& value) = 0;
    virtual core::vector3d<int> getVector3di(const char* name) = 0;
    virtual core::vector3d<int> getVector3di(int index) = 0;
    virtual void setAttribute(int index, const core::vector3d<int>& value) = 0;

    virtual void addVector4di(const char* name, const core::vector4d<int>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector4di(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::vector4d<int>& value) = 0;
    virtual core::vector4d<int> getVector4di(const char* name) = 0;
    virtual core::vector4d<int> getVector4di(int index) = 0;
    virtual void setAttribute(int index, const core::vector4d<int>& value) = 0;

    virtual void addVector2d(const char* name, const core::vector2d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector2d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::vector2d<float>& value) = 0;
    virtual core::vector2d<float> getVector2d(const char* name) = 0;
    virtual core::vector2d<float> getVector2d(int index) = 0;
    virtual void setAttribute(int index, const core::vector2d<float>& value) = 0;

    virtual void addVector3d(const char* name, const core::vector3d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector3d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::vector3d<float>& value) = 0;
    virtual core::vector3d<float> getVector3d(const char* name) = 0;
    virtual core::vector3d<float> getVector3d(int index) = 0;
    virtual void setAttribute(int index, const core::vector3d<float>& value) = 0;

    virtual void addVector4d(const char* name, const core::vector4d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsVector4d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::vector4d<float>& value) = 0;
    virtual core::vector4d<float> getVector4d(const char* name) = 0;
    virtual core::vector4d<float> getVector4d(int index) = 0;
    virtual void setAttribute(int index, const core::vector4d<float>& value) = 0;

    virtual void addRect(const char* name, const core::rect<int>& value, bool readOnly = false) = 0;
    virtual void addStringAsRect(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::rect<int>& value) = 0;
    virtual core::rect<int> getRect(const char* name) = 0;
    virtual core::rect<int> getRect(int index) = 0;
    virtual void setAttribute(int index, const core::rect<int>& value) = 0;

    virtual void addMatrix(const char* name, const core::CMatrix4<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsMatrix(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::CMatrix4<float>& value) = 0;
    // The result is a copy. Changing it leaves the attribute as it was until the matrix is stored
    // again with setAttribute.
    virtual core::CMatrix4<float> getMatrix(const char* name) = 0;
    virtual core::CMatrix4<float> getMatrix(int index) = 0;
    virtual void setAttribute(int index, const core::CMatrix4<float>& value) = 0;

    virtual void addQuaternion(const char* name, const core::quaternion& value, bool readOnly = false) = 0;
    virtual void addStringAsQuaternion(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::quaternion& value) = 0;
    virtual core::quaternion getQuaternion(const char* name) = 0;
    virtual core::quaternion getQuaternion(int index) = 0;
    virtual void setAttribute(int index, const core::quaternion& value) = 0;

    virtual void addBox3d(const char* name, const core::aabbox3d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsBox3d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::aabbox3d<float>& value) = 0;
    virtual core::aabbox3d<float> getBox3d(const char* name) = 0;
    virtual core::aabbox3d<float> getBox3d(int index) = 0;
    virtual void setAttribute(int index, const core::aabbox3d<float>& value) = 0;

    virtual void addPlane3d(const char* name, const core::plane3d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsPlane3d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::plane3d<float>& value) = 0;
    virtual core::plane3d<float> getPlane3d(const char* name) = 0;
    virtual core::plane3d<float> getPlane3d(int index) = 0;
    virtual void setAttribute(int index, const core::plane3d<float>& value) = 0;

    virtual void addTriangle3d(const char* name, const core::triangle3d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsTriangle3d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::triangle3d<float>& value) = 0;
    virtual core::triangle3d<float> getTriangle3d(const char* name) = 0;
    virtual core::triangle3d<float> getTriangle3d(int index) = 0;
    virtual void setAttribute(int index, const core::triangle3d<float>& value) = 0;

    virtual void addLine2d(const char* name, const core::line2d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsLine2d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::line2d<float>& value) = 0;
    virtual core::line2d<float> getLine2d(const char* name) = 0;
    virtual core::line2d<float> getLine2d(int index) = 0;
    virtual void setAttribute(int index, const core::line2d<float>& value) = 0;

    virtual void addLine3d(const char* name, const core::line3d<float>& value, bool readOnly = false) = 0;
    virtual void addStringAsLine3d(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    virtual void setAttribute(const char* name, const core::line3d<float>& value) = 0;
    virtual core::line3d<float> getLine3d(const char* name) = 0;
    virtual core::line3d<float> getLine3d(int index) = 0;
    virtual void setAttribute(int index, const core::line3d<float>& value) = 0;

    virtual void addTexture(const char* name, const boost::intrusive_ptr<video::ITexture>& value, bool readOnly = false) = 0;
    // The text is "file;name" (see io::fromString); empty text gives an attribute without texture.
    virtual void addStringAsTexture(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // Pass an intrusive_ptr. A raw ITexture* converts to void* in preference to building an
    // intrusive_ptr, so it would reach the user pointer form without any error.
    virtual void setAttribute(const char* name, const boost::intrusive_ptr<video::ITexture>& value) = 0;
    virtual boost::intrusive_ptr<video::ITexture> getTexture(const char* name) = 0;
    // The caller gets a reference of its own, so the texture stays alive even if the container
    // goes. Null does not prove that the attribute is missing, because an attribute can exist
    // without a texture.
    virtual boost::intrusive_ptr<video::ITexture> getTexture(int index) = 0;
    virtual void setAttribute(int index, const boost::intrusive_ptr<video::ITexture>& value) = 0;

    virtual void addLight(const char* name, const boost::intrusive_ptr<video::CLight>& value, bool readOnly = false) = 0;
    // A light cannot be named by text: this adds an attribute without light.
    virtual void addStringAsLight(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // As with textures, a raw CLight* would select the user pointer form instead of this one.
    virtual void setAttribute(const char* name, const boost::intrusive_ptr<video::CLight>& value) = 0;
    virtual boost::intrusive_ptr<video::CLight> getLight(const char* name) = 0;
    virtual boost::intrusive_ptr<video::CLight> getLight(int index) = 0;
    virtual void setAttribute(int index, const boost::intrusive_ptr<video::CLight>& value) = 0;

    virtual void addUserPointer(const char* name, void* value, bool readOnly = false) = 0;
    // An address written out as text has meaning only within the process that wrote it; read in a
    // later run it does not lead to the same object.
    virtual void addStringAsUserPointer(const char* name, const wchar_t* text, bool readOnly = false) = 0;
    // Takes any non-const object pointer that has no closer overload. A pointer to a const object
    // cannot become void* and falls to the bool form instead, storing true for a non-null pointer.
    virtual void setAttribute(const char* name, void* value) = 0;
    // The type is lost, so cast back to exactly the type that was stored. Storing a derived
    // pointer and casting the result to a base can give a wrong address under multiple or virtual
    // inheritance.
    virtual void* getUserPointer(const char* name) = 0;
    virtual void* getUserPointer(int index) = 0;
    virtual void setAttribute(int index, void* value) = 0;
};

// An engine object that writes its state into attributes and reads it back.
class IAttributeExchangingObject : public virtual IReferenceCounted {
public:
    // The empty body lets a class with nothing to save leave this out. An override replaces the
    // base version, so it must call that one to keep the base's attributes, and it should pop each
    // group it pushes. Mark it override: dropping const would declare a separate method, and calls
    // through this interface would silently run the empty body.
    virtual void serializeAttributes(IAttributes* out, SAttributeReadWriteOptions* options) const {}
    // Has to use the same names and groups as serializeAttributes. Reading can change the
    // container: push creates a group that is absent, so entering one does not show that it was
    // ever written.
    virtual void deserializeAttributes(IAttributes* in, SAttributeReadWriteOptions* options) {}
};

} // namespace lumora::io
