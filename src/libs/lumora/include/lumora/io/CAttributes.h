// The engine's attribute container: an ordered list of attributes per group, groups nested
// as a tree under an unnamed root, one current group at a time.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

#include "lumora/io/IAttributes.h"

namespace lumora::io {

// Keeps named values of mixed types in a tree of groups and gives typed access to them by name or
// by position. Each value type has the same family of calls: add a value, add it from text, and
// set or get it by name or by index. The attribute classes store the values and do the
// conversions. Two pointers, currentContext and currentList, mark the group being worked on and
// must change together. Navigation with push, pop and setGroup therefore has to come before the
// reads and writes meant for a group.
class CAttributes : public IAttributes {
public:
    // One group: its attributes in insertion order and its subgroups in creation order.
    class CContext : public IReferenceCounted {
    public:
        // A null name becomes an empty one, because building a std::string from a null pointer is
        // undefined. parentContext stays null here, so whoever adds the group to a tree has to set
        // it.
        explicit CContext(const char* name) : contextName(name != nullptr ? name : "") {}
        // Calling clear() first keeps the teardown flat. Left to the members alone, each group's
        // destructor would release its children from inside itself, so a chain of 100000 nested
        // groups would need that many levels of stack.
        ~CContext() override { clear(); }
        // A copy would share the child groups, whose parentContext points at the source. Deleting
        // it also makes CAttributes uncopyable, as its current pointers would otherwise lead into
        // the other set's root.
        CContext(const CContext&) = delete;
        CContext& operator=(const CContext&) = delete;

        // The first subgroup of that name; created and appended when create is set.
        CContext* getContext(const char* name, bool create);
        // Passes create as false, so asking never adds a group. The result is a borrowed pointer,
        // since childContexts holds the reference.
        CContext* hasContext(const char* name) { return getContext(name, false); }
        // Drops the attributes and the subgroups; a deep tree is taken apart without recursion.
        void clear();

        std::string contextName;
        // CAttributes::currentList points straight at this vector, so the group must stay alive
        // and in place while it is the current one.
        std::vector<boost::intrusive_ptr<IAttribute>> attributeList;
        // These references own the subgroups. Together with the raw parentContext they keep
        // ownership running downwards only.
        std::vector<boost::intrusive_ptr<CContext>> childContexts;
        // Not owning on purpose: a counted pointer up and another down would form a cycle that
        // never reaches zero. It is null for the root, and a group must not be used through it
        // after its parent is gone.
        CContext* parentContext = nullptr;
    };

    // The driver (may be null) is handed to every texture and light attribute the set creates.
    explicit CAttributes(const boost::intrusive_ptr<video::IVideoDriver>& driver, bool initialReference = false);
    // A set without driver: texture texts then name no texture.
    explicit CAttributes(bool initialReference = false);
    ~CAttributes() override;

    int getAttributeCount() const override;
    const char* getAttributeName(int index) override;
    E_ATTRIBUTE_KIND getAttributeType(const char* name) override;
    E_ATTRIBUTE_KIND getAttributeType(int index) override;
    // The attribute classes return string literals such as L"int" from getTypeString, so those
    // pointers stay valid after the attribute itself is gone.
    const wchar_t* getAttributeTypeString(const char* name) override;
    const wchar_t* getAttributeTypeString(int index) override;
    bool existsAttribute(const char* name) override;
    // A position holds only until the list changes, so look it up again after any removal instead
    // of storing it.
    int findAttribute(const char* name) override;
    void clear() override;
    void push(const char* name) override;
    void push(const char* name, int number) override;
    void push(int number) override;
    // The way back up is parentContext. The root has none, so there is no group above it to return
    // to.
    void pop() override;
    int getGroupsCount() const override;
    // The index is unsigned: an int of -1 arrives as 4294967295, so an upper bound check is enough
    // to catch it.
    void setGroup(unsigned int index) override;
    // Returns a reference, not a copy. Copy the text before doing anything that may drop the
    // group.
    const std::string& getGroupName() const override;

    virtual void addInt(const char* name, int value, bool readOnly = false) override;
    virtual void addStringAsInt(const char* name, const wchar_t* text, bool readOnly = false) override;
    // The overload is chosen by the static type of the value. A double such as 1.5 converts
    // equally well to int, float and bool and does not compile, so write 1.5f.
    virtual void setAttribute(const char* name, int value) override;
    // The stored attribute converts itself: a bool gives 1 or 0, an enumeration the index of its
    // literal or -1, a user pointer its low 32 bits.
    virtual int getInt(const char* name) override;
    virtual int getInt(int index) override;
    virtual void setAttribute(int index, int value) override;

    virtual void addFloat(const char* name, float value, bool readOnly = false) override;
    virtual void addStringAsFloat(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, float value) override;
    // An int attribute is cast to float, which is exact only up to 2^24 in size: 16777217 reads
    // back as 16777216.
    virtual float getFloat(const char* name) override;
    virtual float getFloat(int index) override;
    virtual void setAttribute(int index, float value) override;

    virtual void addBool(const char* name, bool value, bool readOnly = false) override;
    // CBoolAttribute compares with the exact text "true", so "True" and "1" both come out as
    // false.
    virtual void addStringAsBool(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, bool value) override;
    // Number attributes are true when not zero, so 0.5 is true. An enumeration tests its index:
    // the first literal (0) reads false, while a value matching no literal (-1) reads true.
    virtual bool getBool(const char* name) override;
    virtual bool getBool(int index) override;
    virtual void setAttribute(int index, bool value) override;

    virtual void addColor(const char* name, video::SColor value, bool readOnly = false) override;
    virtual void addStringAsColor(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, video::SColor value) override;
    virtual video::SColor getColor(const char* name) override;
    virtual video::SColor getColor(int index) override;
    virtual void setAttribute(int index, video::SColor value) override;

    virtual void addColorf(const char* name, const video::SColorf& value, bool readOnly = false) override;
    virtual void addStringAsColorf(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const video::SColorf& value) override;
    virtual video::SColorf getColorf(const char* name) override;
    virtual video::SColorf getColorf(int index) override;
    virtual void setAttribute(int index, const video::SColorf& value) override;

    virtual void addVector2di(const char* name, const core::vector2d<int>& value, bool readOnly = false) override;
    virtual void addStringAsVector2di(const char* name, const wchar_t* text, bool readOnly = false) override;
    // Integer and float vectors are separate overloads, picked by the element type: vector2d<int>
    // comes here, vector2d<float> goes to the other one.
    virtual void setAttribute(const char* name, const core::vector2d<int>& value) override;
    virtual core::vector2d<int> getVector2di(const char* name) override;
    virtual core::vector2d<int> getVector2di(int index) override;
    virtual void setAttribute(int index, const core::vector2d<int>& value) override;

    virtual void addVector3di(const char* name, const core::vector3d<int>& value, bool readOnly = false) override;
    virtual void addStringAsVector3di(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::vector3d<int>& value) override;
    virtual core::vector3d<int> getVector3di(const char* name) override;
    virtual core::vector3d<int> getVector3di(int index) override;
    virtual void setAttribute(int index, const core::vector3d<int>& value) override;

    virtual void addVector4di(const char* name, const core::vector4d<int>& value, bool readOnly = false) override;
    virtual void addStringAsVector4di(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::vector4d<int>& value) override;
    virtual core::vector4d<int> getVector4di(const char* name) override;
    virtual core::vector4d<int> getVector4di(int index) override;
    virtual void setAttribute(int index, const core::vector4d<int>& value) override;

    virtual void addVector2d(const char* name, const core::vector2d<float>& value, bool readOnly = false) override;
    virtual void addStringAsVector2d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::vector2d<float>& value) override;
    virtual core::vector2d<float> getVector2d(const char* name) override;
    virtual core::vector2d<float> getVector2d(int index) override;
    virtual void setAttribute(int index, const core::vector2d<float>& value) override;

    virtual void addVector3d(const char* name, const core::vector3d<float>& value, bool readOnly = false) override;
    virtual void addStringAsVector3d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::vector3d<float>& value) override;
    virtual core::vector3d<float> getVector3d(const char* name) override;
    virtual core::vector3d<float> getVector3d(int index) override;
    virtual void setAttribute(int index, const core::vector3d<float>& value) override;

    virtual void addVector4d(const char* name, const core::vector4d<float>& value, bool readOnly = false) override;
    virtual void addStringAsVector4d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::vector4d<float>& value) override;
    virtual core::vector4d<float> getVector4d(const char* name) override;
    virtual core::vector4d<float> getVector4d(int index) override;
    virtual void setAttribute(int index, const core::vector4d<float>& value) override;

    virtual void addRect(const char* name, const core::rect<int>& value, bool readOnly = false) override;
    virtual void addStringAsRect(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::rect<int>& value) override;
    virtual core::rect<int> getRect(const char* name) override;
    virtual core::rect<int> getRect(int index) override;
    virtual void setAttribute(int index, const core::rect<int>& value) override;

    virtual void addMatrix(const char* name, const core::CMatrix4<float>& value, bool readOnly = false) override;
    virtual void addStringAsMatrix(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::CMatrix4<float>& value) override;
    // The matrix comes back by value. Changing the result leaves the stored one alone until it is
    // written back with setAttribute.
    virtual core::CMatrix4<float> getMatrix(const char* name) override;
    virtual core::CMatrix4<float> getMatrix(int index) override;
    virtual void setAttribute(int index, const core::CMatrix4<float>& value) override;

    virtual void addQuaternion(const char* name, const core::quaternion& value, bool readOnly = false) override;
    virtual void addStringAsQuaternion(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::quaternion& value) override;
    virtual core::quaternion getQuaternion(const char* name) override;
    virtual core::quaternion getQuaternion(int index) override;
    virtual void setAttribute(int index, const core::quaternion& value) override;

    virtual void addBox3d(const char* name, const core::aabbox3d<float>& value, bool readOnly = false) override;
    virtual void addStringAsBox3d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::aabbox3d<float>& value) override;
    virtual core::aabbox3d<float> getBox3d(const char* name) override;
    virtual core::aabbox3d<float> getBox3d(int index) override;
    virtual void setAttribute(int index, const core::aabbox3d<float>& value) override;

    virtual void addPlane3d(const char* name, const core::plane3d<float>& value, bool readOnly = false) override;
    virtual void addStringAsPlane3d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::plane3d<float>& value) override;
    virtual core::plane3d<float> getPlane3d(const char* name) override;
    virtual core::plane3d<float> getPlane3d(int index) override;
    virtual void setAttribute(int index, const core::plane3d<float>& value) override;

    virtual void addTriangle3d(const char* name, const core::triangle3d<float>& value, bool readOnly = false) override;
    virtual void addStringAsTriangle3d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::triangle3d<float>& value) override;
    virtual core::triangle3d<float> getTriangle3d(const char* name) override;
    virtual core::triangle3d<float> getTriangle3d(int index) override;
    virtual void setAttribute(int index, const core::triangle3d<float>& value) override;

    virtual void addLine2d(const char* name, const core::line2d<float>& value, bool readOnly = false) override;
    virtual void addStringAsLine2d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::line2d<float>& value) override;
    virtual core::line2d<float> getLine2d(const char* name) override;
    virtual core::line2d<float> getLine2d(int index) override;
    virtual void setAttribute(int index, const core::line2d<float>& value) override;

    virtual void addLine3d(const char* name, const core::line3d<float>& value, bool readOnly = false) override;
    virtual void addStringAsLine3d(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const core::line3d<float>& value) override;
    virtual core::line3d<float> getLine3d(const char* name) override;
    virtual core::line3d<float> getLine3d(int index) override;
    virtual void setAttribute(int index, const core::line3d<float>& value) override;

    // The attribute holds its own counted reference, so the texture lives at least as long as the
    // attribute does.
    virtual void addTexture(const char* name, const boost::intrusive_ptr<video::ITexture>& value, bool readOnly = false) override;
    virtual void addStringAsTexture(const char* name, const wchar_t* text, bool readOnly = false) override;
    // Pass an intrusive_ptr. A raw, non-const ITexture* prefers the void* overload, as a built-in
    // pointer conversion beats the intrusive_ptr constructor, and would be taken as a user
    // pointer.
    virtual void setAttribute(const char* name, const boost::intrusive_ptr<video::ITexture>& value) override;
    virtual boost::intrusive_ptr<video::ITexture> getTexture(const char* name) override;
    virtual boost::intrusive_ptr<video::ITexture> getTexture(int index) override;
    virtual void setAttribute(int index, const boost::intrusive_ptr<video::ITexture>& value) override;

    virtual void addLight(const char* name, const boost::intrusive_ptr<video::CLight>& value, bool readOnly = false) override;
    // A light attribute ignores text, so this cannot bring a light back from the "light" its
    // getString gives. The light itself has to be set through the CLight overload.
    virtual void addStringAsLight(const char* name, const wchar_t* text, bool readOnly = false) override;
    virtual void setAttribute(const char* name, const boost::intrusive_ptr<video::CLight>& value) override;
    virtual boost::intrusive_ptr<video::CLight> getLight(const char* name) override;
    virtual boost::intrusive_ptr<video::CLight> getLight(int index) override;
    virtual void setAttribute(int index, const boost::intrusive_ptr<video::CLight>& value) override;

    // Only the address is kept and no reference is taken, so the caller must keep the object alive
    // for as long as the pointer may be read and used.
    virtual void addUserPointer(const char* name, void* value, bool readOnly = false) override;
    // CUserPointerAttribute needs the prefix: "0x1f" sets the address 0x1f, while "31" changes
    // nothing.
    virtual void addStringAsUserPointer(const char* name, const wchar_t* text, bool readOnly = false) override;
    // Any non-const object pointer lands here unless an overload takes exactly its type. A bare
    // nullptr is ambiguous with the two text overloads and needs a cast.
    virtual void setAttribute(const char* name, void* value) override;
    virtual void* getUserPointer(const char* name) override;
    virtual void* getUserPointer(int index) override;
    virtual void setAttribute(int index, void* value) override;

    void addString(const char* name, const char* value, bool readOnly = false) override;
    void setAttribute(const char* name, const char* value) override;
    std::string getString(const char* name) override;
    // In the attribute classes' own buffer version the size includes the terminator: "light" needs
    // 6 characters, and with 5 it is cut and the call returns false.
    bool getString(const char* name, char* out, std::size_t outSize) override;
    std::string getString(int index) override;
    void setAttribute(int index, const char* value) override;

    void addString(const char* name, const wchar_t* value, bool readOnly = false) override;
    void setAttribute(const char* name, const wchar_t* value) override;
    std::wstring getStringW(const char* name) override;
    bool getStringW(const char* name, wchar_t* out, std::size_t outSize) override;
    std::wstring getStringW(int index) override;
    void setAttribute(int index, const wchar_t* value) override;

    // CBinaryAttribute stores the bytes as hexadecimal text, two digits for each byte, so 3 bytes
    // take 6 characters and the caller's block is not referred to afterwards.
    void addBinary(const char* name, const void* data, int length, bool readOnly = false) override;
    void addStringAsBinary(const char* name, const wchar_t* text, bool readOnly = false) override;
    void setAttribute(const char* name, const void* data, int length) override;
    // Nothing is returned, so the caller cannot learn from this call how many bytes were written
    // and must know the length by other means.
    void getBinaryData(const char* name, void* out, int maxLength) override;
    void getBinaryData(int index, void* out, int maxLength) override;
    void setAttribute(int index, const void* data, int length) override;

    void addArray(const char* name, const std::vector<std::wstring>& values, bool readOnly = false) override;
    void setAttribute(const char* name, const std::vector<std::wstring>& values) override;
    // The whole list is copied on each call. Fetch it once before a loop, and write changes back
    // with setAttribute.
    std::vector<std::wstring> getArray(const char* name) override;
    std::vector<std::wstring> getArray(int index) override;
    void setAttribute(int index, const std::vector<std::wstring>& values) override;

    // No count goes with the literals, so the array has to mark its own end.
    void addEnum(const char* name, const char* value, const char* const* literals, bool readOnly = false) override;
    void addEnum(const char* name, int index, const char* const* literals, bool readOnly = false) override;
    // CEnumAttribute::setEnum appends literals: passing {"a", "b"} twice leaves a, b, a, b. The
    // index of "b" stays 1, since the first match counts.
    void setAttribute(const char* name, const char* value, const char* const* literals) override;
    // CEnumAttribute gives out the c_str() of its current literal, so the pointer goes stale once
    // the value changes or the attribute is dropped. Copy it to keep it.
    const char* getEnum(const char* name) override;
    int getEnum(const char* name, const char* const* literals) override;
    // Two different indexes meet here: the argument is the attribute's position in the set, the
    // result a position among the literals.
    int getEnum(int index, const char* const* literals) override;
    const char* getEnum(int index) override;
    // getLiterals is declared by CEnumAttribute and overrides nothing, so the attribute must be
    // known to be of that class before its list can be read.
    void getAttributeEnumerationLiteralsOfEnumeration(const char* name, std::vector<std::string>& out) override;
    void getAttributeEnumerationLiteralsOfEnumeration(int index, std::vector<std::string>& out) override;
    void setAttribute(int index, const char* value, const char* const* literals) override;

    // The first attribute of the current group with that name, or null.
    IAttribute* getAttributeP(const char* name);

private:
    IAttribute* at(int index);
    // The list holds counted references, so once appended the attribute lives by them. If the name
    // is already in use, getAttributeP keeps finding the earlier attribute and the new one is
    // reached by index.
    void append(IAttribute* attribute);
    // Later attributes move down to close the gap: with a, b, c, dropping b takes c from index 2
    // to 1. Setting a null text through setText has this effect too.
    void removeAttribute(const char* name);
    // Sets or adds a text attribute; a null value removes it.
    template <class C>
    void setText(const char* name, const C* value);
    // currentList has to be the attributeList of currentContext. Changing one without the other
    // would take the group's name and its attributes from different groups, so change them through
    // here.
    void setCurrent(CContext* context);

    // Declared first so that it outlives every attribute of the tree.
    boost::intrusive_ptr<video::IVideoDriver> driver;
    // Held by value, so it lives exactly as long as the set. Never put it in an intrusive_ptr: a
    // count falling to zero would try to delete a member.
    CContext rootContext{""};
    // A plain pointer into the tree that keeps nothing alive. It must be moved off a subgroup
    // before that subgroup is dropped.
    CContext* currentContext = &rootContext;
    // Its initializer reaches into rootContext, so it must stay declared after it; members are
    // built in the order of declaration.
    std::vector<boost::intrusive_ptr<IAttribute>>* currentList = &rootContext.attributeList;
};

} // namespace lumora::io
