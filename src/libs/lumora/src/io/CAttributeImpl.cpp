/*
 * Implements named values that can be read and written as several types, with text as the common
 * form. Conversions go through the attr_text and core helpers, and null names or texts are mostly
 * turned into empty ones before they are stored. The string attribute keeps either narrow or wide
 * text, the enum attribute keeps a literal and finds its index on demand, and the texture and
 * light attributes hold references together with a driver.
 */
#include "lumora/io/CAttributeImpl.h"

#include "io/AttributeName.h"

#include "lumora/core/stringConversions.h"
#include "lumora/io/TextureStrings.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "lumora/core/fast_atof.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnf/base/Saturate.h"
#include "vnf/text/String.h"

namespace lumora::io {

CBoolAttribute::CBoolAttribute(const char* name, bool value, bool readOnly) : IAttribute(readOnly), state(value) {
    attributeName = orEmpty(name);
}

// Only the exact lower case "true" sets it; null and all other text give false.
// CStringAttribute::getBool is looser and ignores case.
void CBoolAttribute::setString(const char* text) {
    state = text != nullptr && std::strcmp(text, "true") == 0;
}

CIntAttribute::CIntAttribute(const char* name, int value, bool readOnly) : IAttribute(readOnly), intValue(value) {
    attributeName = orEmpty(name);
}

std::wstring CIntAttribute::getStringW() {
    return core::stringc2stringw(attr_text::fromInt(intValue));
}

void CIntAttribute::setFloat(float value) {
    // A plain cast of a float outside the range of int is undefined behaviour, hence the
    // saturating conversion; CFloatAttribute::getInt needs it for the same reason.
    intValue = vnf::SaturateCast<int>(value);
}

void CIntAttribute::setString(const char* text) {
    intValue = attr_text::toInt(text);
}

CFloatAttribute::CFloatAttribute(const char* name, float value, bool readOnly)
    : IAttribute(readOnly), floatValue(value) {
    attributeName = orEmpty(name);
}

int CFloatAttribute::getInt() {
    return vnf::SaturateCast<int>(floatValue);
}

std::wstring CFloatAttribute::getStringW() {
    return core::stringc2stringw(attr_text::fromFloat(floatValue));
}

void CFloatAttribute::setString(const char* text) {
    floatValue = core::fast_atof(orEmpty(text));
}

// The constructor used decides isWide, and with it which of narrowText and wideText holds the
// value. The other string stays empty, so code that reads one directly has to check isWide.
CStringAttribute::CStringAttribute(const char* name, const char* value, bool readOnly)
    : IAttribute(readOnly), narrowText(orEmpty(value)), isWide(false) {
    attributeName = orEmpty(name);
}

CStringAttribute::CStringAttribute(const char* name, const wchar_t* value, bool readOnly)
    : IAttribute(readOnly), wideText(value != nullptr ? value : L""), isWide(true) {
    attributeName = orEmpty(name);
}

std::string CStringAttribute::getString() {
    return isWide ? core::stringw2stringc(wideText.c_str()) : narrowText;
}

std::wstring CStringAttribute::getStringW() {
    return isWide ? wideText : core::stringc2stringw(narrowText);
}

// Text is converted to the form already held; setting a value does not change isWide.
void CStringAttribute::setString(const char* text) {
    if (isWide) {
        wideText = core::stringc2stringw(orEmpty(text));
    } else {
        narrowText = orEmpty(text);
    }
}

void CStringAttribute::setString(const wchar_t* text) {
    if (isWide) {
        wideText = text != nullptr ? text : L"";
    } else {
        narrowText = core::stringw2stringc(text);
    }
}

// Numbers are parsed from the text on each call, so wide text is first narrowed by getString.
int CStringAttribute::getInt() {
    return attr_text::toInt(getString().c_str());
}

float CStringAttribute::getFloat() {
    return core::fast_atof(getString().c_str());
}

bool CStringAttribute::getBool() {
    return vnf::Stricmp(getString().c_str(), "true") == 0;
}

void CStringAttribute::setInt(int value) {
    // Goes through setString, so the digits end up in whichever string is in use.
    setString(attr_text::fromInt(value).c_str());
}

void CStringAttribute::setFloat(float value) {
    setString(attr_text::fromFloat(value).c_str());
}

void CStringAttribute::setBinary(const void* data, int length) {
    narrowText = attr_text::toHex(data, length);
}

void CStringAttribute::getBinary(void* out, int maxLength) {
    attr_text::fromHex(narrowText, out, maxLength);
}

// Passing a narrow "" makes the base choose narrow storage, so getString returns the hex text
// stored below.
CBinaryAttribute::CBinaryAttribute(const char* name, const void* data, int length, bool readOnly)
    : CStringAttribute(name, "", readOnly) {
    narrowText = attr_text::toHex(data, length);
}

CEnumAttribute::CEnumAttribute(const char* name, const char* value, const char* const* literals, bool readOnly)
    : IAttribute(readOnly) {
    attributeName = orEmpty(name);
    setEnum(value, literals);
}

void CEnumAttribute::setEnum(const char* value, const char* const* literals) {
    if (literals != nullptr) {
        // The literals end with a null pointer, not a count; without that end marker the loop
        // would run past the array.
        for (const char* const* l = literals; *l != nullptr; ++l) {
            literalList.emplace_back(*l);
        }
    }
    setString(value);
}

std::wstring CEnumAttribute::getStringW() {
    return core::stringc2stringw(currentLiteral);
}

// The index is searched for by text, ignoring case: with the literals "none" and "add", a current
// "ADD" gives 1. A literal that is not in the list gives -1.
int CEnumAttribute::getInt() {
    for (std::size_t i = 0; i < literalList.size(); ++i) {
        if (vnf::Stricmp(literalList[i].c_str(), currentLiteral.c_str()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CEnumAttribute::setInt(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < literalList.size()) {
        currentLiteral = literalList[static_cast<std::size_t>(index)];
    } else {
        // An index out of range clears the literal, and getInt then reports -1 unless the list has
        // an empty entry.
        currentLiteral.clear();
    }
}

void CEnumAttribute::setFloat(float value) {
    setInt(vnf::SaturateCast<int>(value));
}

CUserPointerAttribute::CUserPointerAttribute(const char* name, void* pointer, bool readOnly)
    : IAttribute(readOnly), pointer(pointer) {
    attributeName = orEmpty(name);
}

int CUserPointerAttribute::getInt() {
    // Keeps the low 32 bits: on a 64-bit platform the address 0x100000010 comes back as 16. Use
    // getString when the whole pointer matters.
    return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

std::string CUserPointerAttribute::getString() {
    // Two hex digits per byte always fit, so to_chars cannot fail here. It writes no terminator,
    // which is why the string is built up to r.ptr. A null pointer reads "0x0".
    char buf[2 + 2 * sizeof(std::uintptr_t)];
    const auto r = std::to_chars(buf, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(pointer), 16);
    return "0x" + std::string(buf, r.ptr);
}

bool CUserPointerAttribute::getString(char* out, std::size_t outSize) {
    return attr_text::copyText(getString(), out, outSize);
}

void CUserPointerAttribute::setString(const char* text) {
    if (text == nullptr) {
        return;
    }
    const char* p = text;
    // Testing p[0] first means that empty text never reads p[1]. The prefix has to be lower case
    // and is skipped, since from_chars does not accept it.
    if (p[0] != '0' || p[1] != 'x') {
        return;
    }
    p += 2;
    std::uintptr_t value = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), value, 16);
    // Text without hex digits, or with a value too large for a pointer, leaves the old pointer in
    // place. Parsing stops at the first other character, so "0x1Fz" gives 0x1F.
    if (r.ec != std::errc()) {
        return;
    }
    pointer = reinterpret_cast<void*>(value);
}

CStringWArrayAttribute::CStringWArrayAttribute(const char* name, const std::vector<std::wstring>& value,
                                               bool readOnly)
    : IAttribute(readOnly), strings(value) {
    attributeName = orEmpty(name);
}

CTextureAttribute::CTextureAttribute(const char* name, const boost::intrusive_ptr<video::ITexture>& texture,
                                     const boost::intrusive_ptr<video::IVideoDriver>& driver, bool readOnly)
    : IAttribute(readOnly), driver(driver), texture(texture) {
    attributeName = orEmpty(name);
}

// Defined here, where ITexture and IVideoDriver are complete types, because destroying the members
// releases references to them.
CTextureAttribute::~CTextureAttribute() = default;

boost::intrusive_ptr<video::ITexture> CTextureAttribute::getTexture() { return texture; }

void CTextureAttribute::setTexture(const boost::intrusive_ptr<video::ITexture>& t) { texture = t; }

bool CTextureAttribute::getBool() { return texture != nullptr; }

std::string CTextureAttribute::getString() {
    return texture ? toString(texture, driver.get()) : std::string();
}

bool CTextureAttribute::getString(char* out, std::size_t outSize) {
    return attr_text::copyText(getString(), out, outSize);
}

std::wstring CTextureAttribute::getStringW() {
    return texture ? core::stringc2stringw(getString()) : std::wstring();
}

// Empty text stands for no texture, matching what getString returns in that case. Other text is
// looked up with the driver, and the result replaces the held texture.
void CTextureAttribute::setString(const char* text) {
    if (text == nullptr || *text == 0) {
        texture.reset();
        return;
    }
    texture = fromString(text, driver.get());
}

CLightAttribute::CLightAttribute(const char* name, const boost::intrusive_ptr<video::CLight>& light,
                                 const boost::intrusive_ptr<video::IVideoDriver>& driver, bool readOnly)
    : IAttribute(readOnly), driver(driver), light(light) {
    attributeName = orEmpty(name);
}

CLightAttribute::~CLightAttribute() = default;

boost::intrusive_ptr<video::CLight> CLightAttribute::getLight() { return light; }

void CLightAttribute::setLight(const boost::intrusive_ptr<video::CLight>& l) { light = l; }

bool CLightAttribute::getBool() { return light != nullptr; }

// The text tells only whether a light is held, not which one, so a light cannot be restored from
// it.
std::string CLightAttribute::getString() { return light ? "light" : ""; }

bool CLightAttribute::getString(char* out, std::size_t outSize) {
    return attr_text::copyText(getString(), out, outSize);
}

std::wstring CLightAttribute::getStringW() { return light ? L"light" : L""; }

} // namespace lumora::io
