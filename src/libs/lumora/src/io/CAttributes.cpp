#include "lumora/io/CAttributes.h"

#include <cstring>

#include "lumora/io/CAttributeImpl.h"
#include "lumora/io/CNumbersAttribute.h"

namespace lumora::io {

namespace {

bool sameName(const std::string& a, const char* b) {
    return b != nullptr && a.size() == std::strlen(b) && std::memcmp(a.data(), b, a.size()) == 0;
}

const wchar_t* textOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

} // namespace

CAttributes::CContext* CAttributes::CContext::getContext(const char* name, bool create) {
    for (const auto& child : childContexts) {
        if (sameName(child->contextName, name)) {
            return child.get();
        }
    }
    if (!create) {
        return nullptr;
    }
    boost::intrusive_ptr<CContext> child(new CContext(name));
    child->parentContext = this;
    childContexts.push_back(child);
    return child.get();
}

void CAttributes::CContext::clear() {
    attributeList.clear();
    childContexts.clear();
}

CAttributes::CAttributes(bool initialReference) {
    if (initialReference) {
        grab();
    }
}

void CAttributes::setCurrent(CContext* context) {
    currentContext = context;
    currentList = &context->attributeList;
}

IAttribute* CAttributes::getAttributeP(const char* name) {
    for (const auto& a : *currentList) {
        if (sameName(a->getNameString(), name)) {
            return a.get();
        }
    }
    return nullptr;
}

IAttribute* CAttributes::at(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= currentList->size()) {
        return nullptr;
    }
    return (*currentList)[static_cast<std::size_t>(index)].get();
}

void CAttributes::append(IAttribute* attribute) {
    currentList->push_back(boost::intrusive_ptr<IAttribute>(attribute));
}

void CAttributes::removeAttribute(const char* name) {
    for (auto it = currentList->begin(); it != currentList->end(); ++it) {
        if (sameName((*it)->getNameString(), name)) {
            currentList->erase(it);
            return;
        }
    }
}

int CAttributes::getAttributeCount() const { return static_cast<int>(currentList->size()); }

const char* CAttributes::getAttributeName(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getName() : nullptr;
}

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

int CAttributes::findAttribute(const char* name) {
    for (std::size_t i = 0; i < currentList->size(); ++i) {
        if (sameName((*currentList)[i]->getNameString(), name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CAttributes::clear() {
    rootContext.clear();
    setCurrent(&rootContext);
}

void CAttributes::push(const char* name) {
    setCurrent(currentContext->getContext(name != nullptr ? name : "", true));
}

void CAttributes::push(const char* name, int number) {
    push((std::string(name != nullptr ? name : "") + attr_text::fromInt(number)).c_str());
}

void CAttributes::push(int number) {
    push("group", number);
}

void CAttributes::pop() {
    // A surplus pop (from a malformed file, say) stays at the root.
    if (currentContext->parentContext != nullptr) {
        setCurrent(currentContext->parentContext);
    }
}

int CAttributes::getGroupsCount() const { return static_cast<int>(currentContext->childContexts.size()); }

void CAttributes::setGroup(unsigned int index) {
    if (index < currentContext->childContexts.size()) {
        setCurrent(currentContext->childContexts[index].get());
    }
}

const std::string& CAttributes::getGroupName() const { return currentContext->contextName; }

void CAttributes::addInt(const char* name, int value, bool readOnly) {
    append(new CIntAttribute(name, value, readOnly));
}

void CAttributes::addStringAsInt(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CIntAttribute(name, 0, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, int value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setInt(value);
    } else {
        append(new CIntAttribute(name, value, false));
    }
}

int CAttributes::getInt(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getInt() : 0;
}

int CAttributes::getInt(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getInt() : 0;
}

void CAttributes::setAttribute(int index, int value) {
    if (IAttribute* a = at(index)) {
        a->setInt(value);
    }
}

void CAttributes::addFloat(const char* name, float value, bool readOnly) {
    append(new CFloatAttribute(name, value, readOnly));
}

void CAttributes::addStringAsFloat(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CFloatAttribute(name, 0.f, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, float value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setFloat(value);
    } else {
        append(new CFloatAttribute(name, value, false));
    }
}

float CAttributes::getFloat(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getFloat() : 0.f;
}

float CAttributes::getFloat(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getFloat() : 0.f;
}

void CAttributes::setAttribute(int index, float value) {
    if (IAttribute* a = at(index)) {
        a->setFloat(value);
    }
}

void CAttributes::addBool(const char* name, bool value, bool readOnly) {
    append(new CBoolAttribute(name, value, readOnly));
}

void CAttributes::addStringAsBool(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CBoolAttribute(name, false, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, bool value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setBool(value);
    } else {
        append(new CBoolAttribute(name, value, false));
    }
}

bool CAttributes::getBool(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getBool() : false;
}

bool CAttributes::getBool(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getBool() : false;
}

void CAttributes::setAttribute(int index, bool value) {
    if (IAttribute* a = at(index)) {
        a->setBool(value);
    }
}

void CAttributes::addColor(const char* name, video::SColor value, bool readOnly) {
    append(new CColorAttribute(name, value, readOnly));
}

void CAttributes::addStringAsColor(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CColorAttribute(name, video::SColor(0), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, video::SColor value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setColor(value);
    } else {
        append(new CColorAttribute(name, value, false));
    }
}

video::SColor CAttributes::getColor(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getColor() : video::SColor(0);
}

video::SColor CAttributes::getColor(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getColor() : video::SColor(0);
}

void CAttributes::setAttribute(int index, video::SColor value) {
    if (IAttribute* a = at(index)) {
        a->setColor(value);
    }
}

void CAttributes::addColorf(const char* name, const video::SColorf& value, bool readOnly) {
    append(new CColorfAttribute(name, value, readOnly));
}

void CAttributes::addStringAsColorf(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CColorfAttribute(name, video::SColorf(0.f, 0.f, 0.f, 1.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const video::SColorf& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setColor(value);
    } else {
        append(new CColorfAttribute(name, value, false));
    }
}

video::SColorf CAttributes::getColorf(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getColorf() : video::SColorf(0.f, 0.f, 0.f, 1.f);
}

video::SColorf CAttributes::getColorf(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getColorf() : video::SColorf(0.f, 0.f, 0.f, 1.f);
}

void CAttributes::setAttribute(int index, const video::SColorf& value) {
    if (IAttribute* a = at(index)) {
        a->setColor(value);
    }
}

void CAttributes::addVector2di(const char* name, const core::vector2d<int>& value, bool readOnly) {
    append(new CVector2DIAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector2di(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector2DIAttribute(name, core::vector2d<int>(0, 0), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector2d<int>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector2di(value);
    } else {
        append(new CVector2DIAttribute(name, value, false));
    }
}

core::vector2d<int> CAttributes::getVector2di(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector2di() : core::vector2d<int>(0, 0);
}

core::vector2d<int> CAttributes::getVector2di(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector2di() : core::vector2d<int>(0, 0);
}

void CAttributes::setAttribute(int index, const core::vector2d<int>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector2di(value);
    }
}

void CAttributes::addVector3di(const char* name, const core::vector3d<int>& value, bool readOnly) {
    append(new CVector3DIAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector3di(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector3DIAttribute(name, core::vector3d<int>(0, 0, 0), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector3d<int>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector3di(value);
    } else {
        append(new CVector3DIAttribute(name, value, false));
    }
}

core::vector3d<int> CAttributes::getVector3di(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector3di() : core::vector3d<int>(0, 0, 0);
}

core::vector3d<int> CAttributes::getVector3di(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector3di() : core::vector3d<int>(0, 0, 0);
}

void CAttributes::setAttribute(int index, const core::vector3d<int>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector3di(value);
    }
}

void CAttributes::addVector4di(const char* name, const core::vector4d<int>& value, bool readOnly) {
    append(new CVector4DIAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector4di(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector4DIAttribute(name, core::vector4d<int>(0, 0, 0, 0), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector4d<int>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector4di(value);
    } else {
        append(new CVector4DIAttribute(name, value, false));
    }
}

core::vector4d<int> CAttributes::getVector4di(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector4di() : core::vector4d<int>(0, 0, 0, 0);
}

core::vector4d<int> CAttributes::getVector4di(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector4di() : core::vector4d<int>(0, 0, 0, 0);
}

void CAttributes::setAttribute(int index, const core::vector4d<int>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector4di(value);
    }
}

void CAttributes::addVector2d(const char* name, const core::vector2d<float>& value, bool readOnly) {
    append(new CVector2DAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector2d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector2DAttribute(name, core::vector2d<float>(0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector2d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector2d(value);
    } else {
        append(new CVector2DAttribute(name, value, false));
    }
}

core::vector2d<float> CAttributes::getVector2d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector2d() : core::vector2d<float>(0.f, 0.f);
}

core::vector2d<float> CAttributes::getVector2d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector2d() : core::vector2d<float>(0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::vector2d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector2d(value);
    }
}

void CAttributes::addVector3d(const char* name, const core::vector3d<float>& value, bool readOnly) {
    append(new CVector3DAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector3d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector3DAttribute(name, core::vector3d<float>(0.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector3d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector3d(value);
    } else {
        append(new CVector3DAttribute(name, value, false));
    }
}

core::vector3d<float> CAttributes::getVector3d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector3d() : core::vector3d<float>(0.f, 0.f, 0.f);
}

core::vector3d<float> CAttributes::getVector3d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector3d() : core::vector3d<float>(0.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::vector3d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector3d(value);
    }
}

void CAttributes::addVector4d(const char* name, const core::vector4d<float>& value, bool readOnly) {
    append(new CVector4DAttribute(name, value, readOnly));
}

void CAttributes::addStringAsVector4d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CVector4DAttribute(name, core::vector4d<float>(0.f, 0.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::vector4d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setVector4d(value);
    } else {
        append(new CVector4DAttribute(name, value, false));
    }
}

core::vector4d<float> CAttributes::getVector4d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getVector4d() : core::vector4d<float>(0.f, 0.f, 0.f, 0.f);
}

core::vector4d<float> CAttributes::getVector4d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getVector4d() : core::vector4d<float>(0.f, 0.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::vector4d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setVector4d(value);
    }
}

void CAttributes::addRect(const char* name, const core::rect<int>& value, bool readOnly) {
    append(new CRectAttribute(name, value, readOnly));
}

void CAttributes::addStringAsRect(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CRectAttribute(name, core::rect<int>(0, 0, 0, 0), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::rect<int>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setRect(value);
    } else {
        append(new CRectAttribute(name, value, false));
    }
}

core::rect<int> CAttributes::getRect(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getRect() : core::rect<int>(0, 0, 0, 0);
}

core::rect<int> CAttributes::getRect(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getRect() : core::rect<int>(0, 0, 0, 0);
}

void CAttributes::setAttribute(int index, const core::rect<int>& value) {
    if (IAttribute* a = at(index)) {
        a->setRect(value);
    }
}

void CAttributes::addMatrix(const char* name, const core::CMatrix4<float>& value, bool readOnly) {
    append(new CMatrixAttribute(name, value, readOnly));
}

void CAttributes::addStringAsMatrix(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CMatrixAttribute(name, core::CMatrix4<float>(), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::CMatrix4<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setMatrix(value);
    } else {
        append(new CMatrixAttribute(name, value, false));
    }
}

core::CMatrix4<float> CAttributes::getMatrix(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getMatrix() : core::CMatrix4<float>();
}

core::CMatrix4<float> CAttributes::getMatrix(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getMatrix() : core::CMatrix4<float>();
}

void CAttributes::setAttribute(int index, const core::CMatrix4<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setMatrix(value);
    }
}

void CAttributes::addQuaternion(const char* name, const core::quaternion& value, bool readOnly) {
    append(new CQuaternionAttribute(name, value, readOnly));
}

void CAttributes::addStringAsQuaternion(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CQuaternionAttribute(name, core::quaternion(0.f, 1.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::quaternion& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setQuaternion(value);
    } else {
        append(new CQuaternionAttribute(name, value, false));
    }
}

core::quaternion CAttributes::getQuaternion(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getQuaternion() : core::quaternion(0.f, 1.f, 0.f, 0.f);
}

core::quaternion CAttributes::getQuaternion(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getQuaternion() : core::quaternion(0.f, 1.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::quaternion& value) {
    if (IAttribute* a = at(index)) {
        a->setQuaternion(value);
    }
}

void CAttributes::addBox3d(const char* name, const core::aabbox3d<float>& value, bool readOnly) {
    append(new CBBoxAttribute(name, value, readOnly));
}

void CAttributes::addStringAsBox3d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CBBoxAttribute(name, core::aabbox3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::aabbox3d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setBBox(value);
    } else {
        append(new CBBoxAttribute(name, value, false));
    }
}

core::aabbox3d<float> CAttributes::getBox3d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getBBox() : core::aabbox3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
}

core::aabbox3d<float> CAttributes::getBox3d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getBBox() : core::aabbox3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::aabbox3d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setBBox(value);
    }
}

void CAttributes::addPlane3d(const char* name, const core::plane3d<float>& value, bool readOnly) {
    append(new CPlaneAttribute(name, value, readOnly));
}

void CAttributes::addStringAsPlane3d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CPlaneAttribute(name, core::plane3d<float>(core::vector3d<float>(0.f, 1.f, 0.f), -0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::plane3d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setPlane(value);
    } else {
        append(new CPlaneAttribute(name, value, false));
    }
}

core::plane3d<float> CAttributes::getPlane3d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getPlane() : core::plane3d<float>(core::vector3d<float>(0.f, 1.f, 0.f), -0.f);
}

core::plane3d<float> CAttributes::getPlane3d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getPlane() : core::plane3d<float>(core::vector3d<float>(0.f, 1.f, 0.f), -0.f);
}

void CAttributes::setAttribute(int index, const core::plane3d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setPlane(value);
    }
}

void CAttributes::addTriangle3d(const char* name, const core::triangle3d<float>& value, bool readOnly) {
    append(new CTriangleAttribute(name, value, readOnly));
}

void CAttributes::addStringAsTriangle3d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CTriangleAttribute(name, core::triangle3d<float>(), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::triangle3d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setTriangle(value);
    } else {
        append(new CTriangleAttribute(name, value, false));
    }
}

core::triangle3d<float> CAttributes::getTriangle3d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getTriangle() : core::triangle3d<float>();
}

core::triangle3d<float> CAttributes::getTriangle3d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getTriangle() : core::triangle3d<float>();
}

void CAttributes::setAttribute(int index, const core::triangle3d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setTriangle(value);
    }
}

void CAttributes::addLine2d(const char* name, const core::line2d<float>& value, bool readOnly) {
    append(new CLine2dAttribute(name, value, readOnly));
}

void CAttributes::addStringAsLine2d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CLine2dAttribute(name, core::line2d<float>(0.f, 0.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::line2d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setLine2d(value);
    } else {
        append(new CLine2dAttribute(name, value, false));
    }
}

core::line2d<float> CAttributes::getLine2d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getLine2d() : core::line2d<float>(0.f, 0.f, 0.f, 0.f);
}

core::line2d<float> CAttributes::getLine2d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getLine2d() : core::line2d<float>(0.f, 0.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::line2d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setLine2d(value);
    }
}

void CAttributes::addLine3d(const char* name, const core::line3d<float>& value, bool readOnly) {
    append(new CLine3dAttribute(name, value, readOnly));
}

void CAttributes::addStringAsLine3d(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CLine3dAttribute(name, core::line3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f), readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, const core::line3d<float>& value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setLine3d(value);
    } else {
        append(new CLine3dAttribute(name, value, false));
    }
}

core::line3d<float> CAttributes::getLine3d(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getLine3d() : core::line3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
}

core::line3d<float> CAttributes::getLine3d(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getLine3d() : core::line3d<float>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
}

void CAttributes::setAttribute(int index, const core::line3d<float>& value) {
    if (IAttribute* a = at(index)) {
        a->setLine3d(value);
    }
}

void CAttributes::addUserPointer(const char* name, void* value, bool readOnly) {
    append(new CUserPointerAttribute(name, value, readOnly));
}

void CAttributes::addStringAsUserPointer(const char* name, const wchar_t* text, bool readOnly) {
    IAttribute* a = new CUserPointerAttribute(name, nullptr, readOnly);
    append(a);
    a->setString(textOrEmpty(text));
}

void CAttributes::setAttribute(const char* name, void* value) {
    if (IAttribute* a = getAttributeP(name)) {
        a->setUserPointer(value);
    } else {
        append(new CUserPointerAttribute(name, value, false));
    }
}

void* CAttributes::getUserPointer(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getUserPointer() : nullptr;
}

void* CAttributes::getUserPointer(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getUserPointer() : nullptr;
}

void CAttributes::setAttribute(int index, void* value) {
    if (IAttribute* a = at(index)) {
        a->setUserPointer(value);
    }
}

// Narrow text.

void CAttributes::addString(const char* name, const char* value, bool readOnly) {
    append(new CStringAttribute(name, value != nullptr ? value : "", readOnly));
}

void CAttributes::setAttribute(const char* name, const char* value) {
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

std::string CAttributes::getString(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getString() : std::string();
}

bool CAttributes::getString(const char* name, char* out, std::size_t outSize) {
    return attr_text::copyText(getString(name), out, outSize);
}

std::string CAttributes::getString(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getString() : std::string();
}

void CAttributes::setAttribute(int index, const char* value) {
    if (IAttribute* a = at(index)) {
        a->setString(value != nullptr ? value : "");
    }
}

// Wide text.

void CAttributes::addString(const char* name, const wchar_t* value, bool readOnly) {
    // A missing value (an XML element without one, say) is the empty text.
    append(new CStringAttribute(name, textOrEmpty(value), readOnly));
}

void CAttributes::setAttribute(const char* name, const wchar_t* value) {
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

std::wstring CAttributes::getStringW(const char* name) {
    IAttribute* a = getAttributeP(name);
    return a != nullptr ? a->getStringW() : std::wstring();
}

bool CAttributes::getStringW(const char* name, wchar_t* out, std::size_t outSize) {
    return attr_text::copyText(getStringW(name), out, outSize);
}

std::wstring CAttributes::getStringW(int index) {
    IAttribute* a = at(index);
    return a != nullptr ? a->getStringW() : std::wstring();
}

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
    addEnum(name, "", literals, readOnly);
    currentList->back()->setInt(index);
}

void CAttributes::setAttribute(const char* name, const char* value, const char* const* literals) {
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
int literalIndex(IAttribute* a, const char* const* literals) {
    if (a == nullptr || literals == nullptr) {
        return -1;
    }
    const char* value = a->getEnum();
    if (value == nullptr) {
        return -1;
    }
    for (int i = 0; literals[i] != nullptr; ++i) {
        if (std::strcmp(literals[i], value) == 0) {
            return i;
        }
    }
    return -1;
}

void copyLiterals(IAttribute* a, std::vector<std::string>& out) {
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
    if (IAttribute* a = at(index)) {
        a->setEnum(value != nullptr ? value : "", literals);
    }
}

} // namespace lumora::io
