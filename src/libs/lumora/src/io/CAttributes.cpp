/*
 * Keeps a tree of named groups, each holding an ordered list of typed attributes, and reads or
 * changes the attributes of one current group. push(), pop() and setGroup() move that current
 * group through setCurrent(), and every lookup and append works on its list alone, not on parents
 * or children. By-name calls go through getAttributeP() and by-index calls through at(). Both give
 * null when nothing is found, which getters turn into a default and setters into a new attribute
 * (by name) or no action (by index). Adding never looks for an existing name, so duplicates can
 * occur.
 */
#include "lumora/io/CAttributes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lumora/io/CAttributeImpl.h"
#include "lumora/io/CNumbersAttribute.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::io {

namespace {

// The first attribute of that name in the list, or its end; a null name matches nothing. The
// name's length is taken once per lookup rather than once per attribute.
std::vector<boost::intrusive_ptr<IAttribute>>::iterator findNamed(std::vector<boost::intrusive_ptr<IAttribute>>& list,
                                                                  const char* name) {
    // A string_view built from a null pointer is undefined behaviour, so null has to leave before
    // the key is made.
    if (name == nullptr) {
        return list.end();
    }
    const std::string_view key(name);
    // With duplicate names the earliest one wins. Later ones can be reached by index only, until
    // the first is removed.
    return std::find_if(list.begin(), list.end(), [key](const auto& a) { return a->getNameString() == key; });
}

const wchar_t* textOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

} // namespace

// Only direct children are searched, and the first with an equal name is returned. The caller gets
// a borrowed pointer, as the child list keeps the reference. With create false the result may be
// null, with create true it never is.
CAttributes::CContext* CAttributes::CContext::getContext(const char* name, bool create) {
    if (name != nullptr) {
        const std::string_view key(name);
        for (const auto& child : childContexts) {
            if (child->contextName == key) {
                return child.get();
            }
        }
    }
    if (!create) {
        return nullptr;
    }
    // Held by a counted pointer from the start, so the new group is released if push_back throws.
    boost::intrusive_ptr<CContext> child(new CContext(name));
    // A plain pointer back up the tree: the parent owns the child through childContexts, and a
    // counted pointer here would form a cycle that never gets freed.
    child->parentContext = this;
    childContexts.push_back(child);
    return child.get();
}

// Drops the attributes and all groups below this one, while the group's own name and parent stay.
// Pointers to groups below may dangle afterwards, so whoever holds one must move off it.
void CAttributes::CContext::clear() {
    attributeList.clear();
    // Each group is emptied before its last reference goes, so no destructor reaches another
    // group: a tree nested as deep as a file makes it is freed in constant stack.
    std::vector<boost::intrusive_ptr<CContext>> pending;
    // The swap leaves this group without children before any of them is destroyed.
    pending.swap(childContexts);
    while (!pending.empty()) {
        // For a chain A, B, C under this group, pending starts as [A]. A is taken out, B is moved
        // into pending, and A dies childless at the end of the pass. Then the same happens to B
        // and to C, so the depth of the tree costs loop passes, not stack frames.
        boost::intrusive_ptr<CContext> group = std::move(pending.back());
        pending.pop_back();
        for (auto& child : group->childContexts) {
            pending.push_back(std::move(child));
        }
        // The moved pointers are null by now. A group that is still referenced elsewhere would
        // otherwise be left with null entries in its list.
        group->childContexts.clear();
    }
}

// The driver is kept for texture and light attributes, which get it when they are created. With
// initialReference the set starts with a reference already taken, for an owner that holds it by
// plain pointer.
CAttributes::CAttributes(const boost::intrusive_ptr<video::IVideoDriver>& driver, bool initialReference)
    : driver(driver) {
    if (initialReference) {
        grab();
    }
}

// Without a driver, texture and light attributes are created with a null one.
CAttributes::CAttributes(bool initialReference) : CAttributes(nullptr, initialReference) {}

CAttributes::~CAttributes() = default;

// The only place in this file that assigns the two pointers after construction. currentList points
// into the context, so both must change together, or lookups would use one group while push() and
// pop() use another. The context must not be null.
void CAttributes::setCurrent(CContext* context) {
    currentContext = context;
    currentList = &context->attributeList;
}

// Gives a borrowed pointer that is good as long as the list holds the attribute. Null means there
// is no such name in the current group.
IAttribute* CAttributes::getAttributeP(const char* name) {
    const auto it = findNamed(*currentList, name);
    return it != currentList->end() ? it->get() : nullptr;
}

// Any index outside 0 to size - 1 gives null, so callers need no range check of their own. Indices
// are positions in the current group and change meaning after push(), pop() or a removal.
IAttribute* CAttributes::at(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= currentList->size()) {
        return nullptr;
    }
    return (*currentList)[static_cast<std::size_t>(index)].get();
}

// The list takes a reference to the new attribute, so callers may go on using their plain pointer
// after this call. Nothing checks whether the name is already there.
void CAttributes::append(IAttribute* attribute) {
    currentList->push_back(boost::intrusive_ptr<IAttribute>(attribute));
}

// Removes only the first match, and later attributes move down by one index. From a, b, a,
// removing "a" leaves b at 0 and the second a at 1, which is now the one found by name. An unknown
// or null name does nothing.
void CAttributes::removeAttribute(const char* name) {
    const auto it = findNamed(*currentList, name);
    if (it != currentList->end()) {
        currentList->erase(it);
    }
}

int CAttributes::getAttributeCount() const { return static_cast<int>(currentList->size()); }

// Null for an index out of range, so test the result before using it as text.
const char* CAttributes::getAttributeName(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getName() : nullptr;
}

// EAK_UNKNOWN is the answer for a missing attribute, so a caller can ask for the type without
// checking first that the name exists.
E_ATTRIBUTE_KIND CAttributes::getAttributeType(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getType() : EAK_UNKNOWN;
}

E_ATTRIBUTE_KIND CAttributes::getAttributeType(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getType() : EAK_UNKNOWN;
}

const wchar_t* CAttributes::getAttributeTypeString(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getTypeString() : L"unknown";
}

const wchar_t* CAttributes::getAttributeTypeString(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getTypeString() : L"unknown";
}

bool CAttributes::existsAttribute(const char* name) { return getAttributeP(name) != nullptr; }

// The index fits the by-index methods for as long as the group stays current and nothing before it
// is removed. The -1 for a missing name may be passed on too, since at() rejects it.
int CAttributes::findAttribute(const char* name) {
    const auto it = findNamed(*currentList, name);
    return it != currentList->end() ? static_cast<int>(it - currentList->begin()) : -1;
}

// The current group may be one of those just freed, so the set has to return to the root before
// any other call uses currentContext or currentList.
void CAttributes::clear() {
    rootContext.clear();
    setCurrent(&rootContext);
}

// Enters the child group of that name and creates it if it is missing, so pushing a name again
// after pop() goes back to the same group with its attributes. Null becomes the empty name,
// because getContext() skips its search for null and would pass it on to the constructor. Asking
// for creation also means setCurrent() gets a real group.
void CAttributes::push(const char* name) {
    setCurrent(currentContext->getContext(name != nullptr ? name : "", true));
}

void CAttributes::push(const char* name, int number) {
    // The joined string is a temporary that lives until push() returns, which is long enough for
    // the lookup and for naming a new group.
    push((std::string(name != nullptr ? name : "") + attr_text::fromInt(number)).c_str());
}

void CAttributes::push(int number) {
    push("group", number);
}

// The group that is left stays in the tree, and a later push() of its name or setGroup() enters it
// again.
void CAttributes::pop() {
    // A surplus pop (from a malformed file, say) stays at the root.
    if (currentContext->parentContext != nullptr) {
        setCurrent(currentContext->parentContext);
    }
}

// Counts direct children only, which is the range of indices setGroup() accepts.
int CAttributes::getGroupsCount() const { return static_cast<int>(currentContext->childContexts.size()); }

// Goes down one level from the current group, so a loop over sibling groups needs a pop() after
// each one: setGroup(0), pop(), setGroup(1). An index out of range leaves the current group as it
// was, and a pop() after that would go up one level too many.
void CAttributes::setGroup(unsigned int index) {
    if (index < currentContext->childContexts.size()) {
        setCurrent(currentContext->childContexts[index].get());
    }
}

// The reference points into the group itself, so copy the name if it must outlive a clear().
const std::string& CAttributes::getGroupName() const { return currentContext->contextName; }

// The six operations every value family has: add, add from text, set by name (creating the
// attribute when it is missing), get by name and by index (the family's default when there is
// no attribute), set by index. Default values with commas are parenthesised.
#define LUMORA_ATTRIBUTE_FAMILY(Suffix, Param, Result, Class, Get, Set, Default)            \
    void CAttributes::add##Suffix(const char* name, Param value, bool readOnly) {               \
        append(new Class(name, value, readOnly));                                               \
    }                                                                                           \
    void CAttributes::addStringAs##Suffix(const char* name, const wchar_t* text, bool readOnly) { \
        IAttribute* a = new Class(name, Default, readOnly);                                     \
        append(a);                                                                              \
        a->setString(textOrEmpty(text));                                                        \
    }                                                                                           \
    void CAttributes::setAttribute(const char* name, Param value) {                             \
        if (IAttribute* a = getAttributeP(name)) {                                              \
            a->Set(value);                                                                      \
        } else {                                                                                \
            append(new Class(name, value, false));                                              \
        }                                                                                       \
    }                                                                                           \
    Result CAttributes::get##Suffix(const char* name) {                                         \
        IAttribute* a = getAttributeP(name);                                                    \
        return a != nullptr ? a->Get() : Default;                                               \
    }                                                                                           \
    Result CAttributes::get##Suffix(int index) {                                                \
        IAttribute* a = at(index);                                                              \
        return a != nullptr ? a->Get() : Default;                                               \
    }                                                                                           \
    void CAttributes::setAttribute(int index, Param value) {                                    \
        if (IAttribute* a = at(index)) {                                                        \
            a->Set(value);                                                                      \
        }                                                                                       \
    }

LUMORA_ATTRIBUTE_FAMILY(Int, int, int, CIntAttribute, getInt, setInt, 0)
LUMORA_ATTRIBUTE_FAMILY(Float, float, float, CFloatAttribute, getFloat, setFloat, 0.f)
LUMORA_ATTRIBUTE_FAMILY(Bool, bool, bool, CBoolAttribute, getBool, setBool, false)
LUMORA_ATTRIBUTE_FAMILY(Color, video::SColor, video::SColor, CColorAttribute, getColor, setColor, video::SColor(0))
LUMORA_ATTRIBUTE_FAMILY(Colorf, const video::SColorf&, video::SColorf, CColorfAttribute, getColorf, setColor, (video::SColorf(0.f, 0.f, 0.f, 1.f)))
LUMORA_ATTRIBUTE_FAMILY(Vector2di, const core::vector2d<int>&, core::vector2d<int>, CVector2DIAttribute, getVector2di, setVector2di, (core::vector2d<int>(0, 0)))
LUMORA_ATTRIBUTE_FAMILY(Vector3di, const core::vector3d<int>&, core::vector3d<int>, CVector3DIAttribute, getVector3di, setVector3di, (core::vector3d<int>(0, 0, 0)))
LUMORA_ATTRIBUTE_FAMILY(Vector4di, const core::vector4d<int>&, core::vector4d<int>, CVector4DIAttribute, getVector4di, setVector4di, (core::vector4d<int>(0, 0, 0, 0)))
LUMORA_ATTRIBUTE_FAMILY(Vector2d, const core::vector2d<float>&, core::vector2d<float>, CVector2DAttribute, getVector2d, setVector2d, (core::vector2d<float>(0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Vector3d, const core::vector3d<float>&, core::vector3d<float>, CVector3DAttribute, getVector3d, setVector3d, (core::vector3d<float>(0.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Vector4d, const core::vector4d<float>&, core::vector4d<float>, CVector4DAttribute, getVector4d, setVector4d, (core::vector4d<float>(0.f, 0.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Rect, const core::rect<int>&, core::rect<int>, CRectAttribute, getRect, setRect, (core::rect<int>(0, 0, 0, 0)))
LUMORA_ATTRIBUTE_FAMILY(Matrix, const core::CMatrix4<float>&, core::CMatrix4<float>, CMatrixAttribute, getMatrix, setMatrix, core::CMatrix4<float>())
LUMORA_ATTRIBUTE_FAMILY(Quaternion, const core::quaternion&, core::quaternion, CQuaternionAttribute, getQuaternion, setQuaternion, (core::quaternion(0.f, 1.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Box3d, const core::aabbox3d<float>&, core::aabbox3d<float>, CBBoxAttribute, getBBox, setBBox, (core::aabbox3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Plane3d, const core::plane3d<float>&, core::plane3d<float>, CPlaneAttribute, getPlane, setPlane, (core::plane3d<float>(core::vector3d<float>(0.f, 1.f, 0.f), -0.f)))
LUMORA_ATTRIBUTE_FAMILY(Triangle3d, const core::triangle3d<float>&, core::triangle3d<float>, CTriangleAttribute, getTriangle, setTriangle, core::triangle3d<float>())
LUMORA_ATTRIBUTE_FAMILY(Line2d, const core::line2d<float>&, core::line2d<float>, CLine2dAttribute, getLine2d, setLine2d, (core::line2d<float>(0.f, 0.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(Line3d, const core::line3d<float>&, core::line3d<float>, CLine3dAttribute, getLine3d, setLine3d, (core::line3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f)))
LUMORA_ATTRIBUTE_FAMILY(UserPointer, void*, void*, CUserPointerAttribute, getUserPointer, setUserPointer, nullptr)

#undef LUMORA_ATTRIBUTE_FAMILY

// Textures and lights: their attributes carry the set's driver.

void CAttributes::addTexture(const char* name, const boost::intrusive_ptr<video::ITexture>& value, bool readOnly) {
    append(new CTextureAttribute(name, value, driver, readOnly));
}

void CAttributes::addStringAsTexture(const char* name, const wchar_t* text, bool readOnly) {
    // Starts with no texture but with the driver already in place, so the attribute has it by the
    // time setString() gets the text.
    IAttribute* a = new CTextureAttribute(name, nullptr, driver, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const boost::intrusive_ptr<video::ITexture>& value) {
    // An attribute of this name gets the texture through its own setTexture(), whatever its kind.
    // It is not replaced by a texture attribute.
    if (IAttribute* a = getAttributeP(name)) {
        a->setTexture(value);
    } else {
        addTexture(name, value, false);
    }
}

// Null stands for a missing attribute. The counted pointer in the result keeps the texture alive
// even if the attribute is removed later.
boost::intrusive_ptr<video::ITexture> CAttributes::getTexture(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getTexture() : nullptr;
}

boost::intrusive_ptr<video::ITexture> CAttributes::getTexture(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getTexture() : nullptr;
}

void CAttributes::setAttribute(int index, const boost::intrusive_ptr<video::ITexture>& value) {
    if (IAttribute* a = at(index)) {
        a->setTexture(value);
    }
}

void CAttributes::addLight(const char* name, const boost::intrusive_ptr<video::CLight>& value, bool readOnly) {
    append(new CLightAttribute(name, value, driver, readOnly));
}

void CAttributes::addStringAsLight(const char* name, const wchar_t* text, bool readOnly) {
    // Same order as for textures: driver first, then ownership by the list, then the text.
    IAttribute* a = new CLightAttribute(name, nullptr, driver, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const boost::intrusive_ptr<video::CLight>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setLight(value);
    } else {
        // A light created by setting it is writable. Use addLight() directly for a read-only one.
        addLight(name, value, false);
    }
}

boost::intrusive_ptr<video::CLight> CAttributes::getLight(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getLight() : nullptr;
}

boost::intrusive_ptr<video::CLight> CAttributes::getLight(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getLight() : nullptr;
}

void CAttributes::setAttribute(int index, const boost::intrusive_ptr<video::CLight>& value) {
    if (IAttribute* a = at(index)) {
        a->setLight(value);
    }
}

// Narrow and wide text.

namespace {
// The attribute's text through the getter of the wanted width; empty without an attribute.
template <class S>
S textOf(IAttribute* a, S (IAttribute::*get)()) {
    // The getter passed in decides S, so a missing attribute gives an empty std::string or an
    // empty std::wstring to match.
    return a != nullptr ? (a->*get)() : S();
}
} // namespace

// Shared by the narrow and wide setters, with C as char or wchar_t. An existing attribute keeps
// its class and takes the text through setString(). Only a missing one becomes a string attribute.
template <class C>
void CAttributes::setText(const char* name, const C* value) {
    // Setting null by name removes the attribute. The by-index setters store empty text instead,
    // which keeps the indices of the others unchanged.
    if (value == nullptr) {
        removeAttribute(name);
        return;
    }
    if (IAttribute* a = getAttributeP(name)) {
        a->setString(value);
    } else {
        append(new CStringAttribute(name, value, false));
    }
}

void CAttributes::addString(const char* name, const char* value, bool readOnly) {
    append(new CStringAttribute(name, value != nullptr ? value : "", readOnly));
}

void CAttributes::setAttribute(const char* name, const char* value) { setText(name, value); }

std::string CAttributes::getString(const char* name) { return textOf(getAttributeP(name), &IAttribute::getString); }

// The result is what copyText() reports, not whether the attribute exists: a missing attribute is
// copied as empty text. Use existsAttribute() to tell the two apart.
bool CAttributes::getString(const char* name, char* out, std::size_t outSize) {
    return attr_text::copyText(getString(name), out, outSize);
}

std::string CAttributes::getString(int index) { return textOf(at(index), &IAttribute::getString); }

void CAttributes::setAttribute(int index, const char* value) {
    if (IAttribute* a = at(index)) {
        a->setString(value != nullptr ? value : "");
    }
}

void CAttributes::addString(const char* name, const wchar_t* value, bool readOnly) {
    // A missing value (an XML element without one, say) is the empty text.
    append(new CStringAttribute(name, textOrEmpty(value), readOnly));
}

void CAttributes::setAttribute(const char* name, const wchar_t* value) { setText(name, value); }

std::wstring CAttributes::getStringW(const char* name) {
    return textOf(getAttributeP(name), &IAttribute::getStringW);
}

bool CAttributes::getStringW(const char* name, wchar_t* out, std::size_t outSize) {
    return attr_text::copyText(getStringW(name), out, outSize);
}

std::wstring CAttributes::getStringW(int index) { return textOf(at(index), &IAttribute::getStringW); }

void CAttributes::setAttribute(int index, const wchar_t* value) {
    if (IAttribute* a = at(index)) {
        a->setString(textOrEmpty(value));
    }
}

// Binary.

void CAttributes::addBinary(const char* name, const void* data, int length, bool readOnly) {
    append(new CBinaryAttribute(name, data, length, readOnly));
}

void CAttributes::addStringAsBinary(const char* name, const wchar_t* text, bool readOnly) {
    // Begins as an empty block of length 0, and the content comes from the text alone.
    IAttribute* a = new CBinaryAttribute(name, nullptr, 0, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const void* data, int length) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setBinary(data, length);
    } else {
        append(new CBinaryAttribute(name, data, length, false));
    }
}

// Without such an attribute the buffer is not touched, and nothing is reported back. Fill it
// beforehand or ask existsAttribute() first.
void CAttributes::getBinaryData(const char* name, void* out, int maxLength) {
    if (IAttribute* a = getAttributeP(name)) {
        a->getBinary(out, maxLength);
    }
}

void CAttributes::getBinaryData(int index, void* out, int maxLength) {
    if (IAttribute* a = at(index)) {
        a->getBinary(out, maxLength);
    }
}

void CAttributes::setAttribute(int index, const void* data, int length) {
    if (IAttribute* a = at(index)) {
        a->setBinary(data, length);
    }
}

// String lists.

void CAttributes::addArray(const char* name, const std::vector<std::wstring>& values, bool readOnly) {
    append(new CStringWArrayAttribute(name, values, readOnly));
}

void CAttributes::setAttribute(const char* name, const std::vector<std::wstring>& values) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setArray(values);
    } else {
        append(new CStringWArrayAttribute(name, values, false));
    }
}

// A missing attribute and an empty list both come back as an empty vector.
std::vector<std::wstring> CAttributes::getArray(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getArray() : std::vector<std::wstring>();
}

std::vector<std::wstring> CAttributes::getArray(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getArray() : std::vector<std::wstring>();
}

void CAttributes::setAttribute(int index, const std::vector<std::wstring>& values) {
    if (IAttribute* a = at(index)) {
        a->setArray(values);
    }
}

// Enumerations.

void CAttributes::addEnum(const char* name, const char* value, const char* const* literals, bool readOnly) {
    append(new CEnumAttribute(name, value != nullptr ? value : "", literals, readOnly));
}

void CAttributes::addEnum(const char* name, int index, const char* const* literals, bool readOnly) {
    // Added with an empty value first, since the index can be set only once the attribute exists
    // with its literals.
    addEnum(name, "", literals, readOnly);
    // The attribute just appended is the last one. A lookup by name could find an earlier
    // attribute with the same name and change that one.
    currentList->back()->setInt(index);
}

void CAttributes::setAttribute(const char* name, const char* value, const char* const* literals) {
    // An existing attribute receives the new literals along with the value, while the index form
    // of addEnum() always appends.
    if (IAttribute* a = getAttributeP(name)) {
        a->setEnum(value != nullptr ? value : "", literals);
    } else {
        addEnum(name, value, literals, false);
    }
}

const char* CAttributes::getEnum(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getEnum() : nullptr;
}

namespace {
// Finds the attribute's value in the caller's list, not in the literals stored with the attribute,
// so the number follows the caller's order. With the value "box" and the list "sphere", "box",
// null, the result is 1. It is -1 for a missing attribute, a null list, a null value or no match.
// The comparison is exact, including case.
int literalIndex(IAttribute* a, const char* const* literals) {
    if (a == nullptr || literals == nullptr) {
        return -1;
    }
    const char* value = a->getEnum();
    // strcmp() must not be given a null pointer.
    if (value == nullptr) {
        return -1;
    }
    // The list has to end with a null pointer, as nothing else stops the loop when no literal
    // matches.
    for (int i = 0; literals[i] != nullptr; ++i) {
        if (std::strcmp(literals[i], value) == 0) {
            return i;
        }
    }
    return -1;
}

void copyLiterals(IAttribute* a, std::vector<std::string>& out) {
    // The type check is what makes the cast valid. For a missing attribute or another kind, out
    // keeps its old content and is not cleared.
    if (a != nullptr && a->getType() == EAK_ENUM) {
        out = static_cast<CEnumAttribute*>(a)->getLiterals();
    }
}
} // namespace

int CAttributes::getEnum(const char* name, const char* const* literals) {
    return literalIndex(getAttributeP(name), literals);
}

int CAttributes::getEnum(int index, const char* const* literals) {
    return literalIndex(at(index), literals);
}

const char* CAttributes::getEnum(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getEnum() : nullptr;
}

void CAttributes::getAttributeEnumerationLiteralsOfEnumeration(const char* name, std::vector<std::string>& out) {
    copyLiterals(getAttributeP(name), out);
}

void CAttributes::getAttributeEnumerationLiteralsOfEnumeration(int index, std::vector<std::string>& out) {
    copyLiterals(at(index), out);
}

void CAttributes::setAttribute(int index, const char* value, const char* const* literals) {
    // Unlike the by-name form, this one never adds an attribute, so an index out of range drops
    // the value.
    if (IAttribute* a = at(index)) {
        a->setEnum(value != nullptr ? value : "", literals);
    }
}

} // namespace lumora::io
