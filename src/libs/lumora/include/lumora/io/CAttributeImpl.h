// The attribute classes whose value is a scalar, a text, an enumeration literal, a user
// pointer or a list of texts. Numeric lists (colours, vectors, matrices ...) live in
// CNumbersAttribute.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lumora/io/IAttribute.h"

namespace lumora::io {

class CBoolAttribute : public IAttribute {
public:
    CBoolAttribute(const char* name, bool value, bool readOnly);
    bool getBool() override { return state; }
    int getInt() override { return state ? 1 : 0; }
    float getFloat() override { return state ? 1.f : 0.f; }
    std::wstring getStringW() override { return state ? L"true" : L"false"; }
    void setBool(bool value) override { state = value; }
    void setInt(int value) override { state = value != 0; }
    void setFloat(float value) override { state = value != 0.f; }
    using IAttribute::setString;
    // Only the exact text "true" is true.
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_BOOL; }
    const wchar_t* getTypeString() const override { return L"bool"; }

private:
    bool state;
};

class CIntAttribute : public IAttribute {
public:
    CIntAttribute(const char* name, int value, bool readOnly);
    int getInt() override { return intValue; }
    float getFloat() override { return static_cast<float>(intValue); }
    bool getBool() override { return intValue != 0; }
    std::wstring getStringW() override;
    void setInt(int value) override { intValue = value; }
    void setFloat(float value) override;
    using IAttribute::setString;
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_INT; }
    const wchar_t* getTypeString() const override { return L"int"; }

private:
    int intValue;
};

class CFloatAttribute : public IAttribute {
public:
    CFloatAttribute(const char* name, float value, bool readOnly);
    float getFloat() override { return floatValue; }
    int getInt() override;
    bool getBool() override { return floatValue != 0.f; }
    std::wstring getStringW() override;
    void setFloat(float value) override { floatValue = value; }
    void setInt(int value) override { floatValue = static_cast<float>(value); }
    using IAttribute::setString;
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_FLOAT; }
    const wchar_t* getTypeString() const override { return L"float"; }

private:
    float floatValue;
};

// Holds narrow or wide text, chosen at construction; the other form is converted on demand.
class CStringAttribute : public IAttribute {
public:
    CStringAttribute(const char* name, const char* value, bool readOnly);
    CStringAttribute(const char* name, const wchar_t* value, bool readOnly);
    std::string getString() override;
    std::wstring getStringW() override;
    void setString(const char* text) override;
    void setString(const wchar_t* text) override;
    int getInt() override;
    float getFloat() override;
    bool getBool() override;
    void setInt(int value) override;
    void setFloat(float value) override;
    // Always the narrow text, whichever form the attribute holds.
    void setBinary(const void* data, int length) override;
    void getBinary(void* out, int maxLength) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_STRING; }
    const wchar_t* getTypeString() const override { return L"string"; }

protected:
    std::string narrowText;
    std::wstring wideText;
    bool isWide;
};

// Bytes kept as their hexadecimal text.
class CBinaryAttribute : public CStringAttribute {
public:
    CBinaryAttribute(const char* name, const void* data, int length, bool readOnly);
    E_ATTRIBUTE_KIND getType() const override { return EAK_BINARY; }
    const wchar_t* getTypeString() const override { return L"binary"; }
};

class CEnumAttribute : public IAttribute {
public:
    CEnumAttribute(const char* name, const char* value, const char* const* literals, bool readOnly);
    // Appends the literals (without clearing the list first), then takes value.
    void setEnum(const char* value, const char* const* literals) override;
    using IAttribute::setString;
    void setString(const char* text) override { currentLiteral = text != nullptr ? text : ""; }
    const char* getEnum() override { return currentLiteral.c_str(); }
    std::string getString() override { return currentLiteral; }
    std::wstring getStringW() override;
    // Index of the first literal equal to the value ignoring case, else -1.
    int getInt() override;
    void setInt(int index) override;
    float getFloat() override { return static_cast<float>(getInt()); }
    void setFloat(float value) override;
    bool getBool() override { return getInt() != 0; }
    const std::vector<std::string>& getLiterals() const { return literalList; }
    E_ATTRIBUTE_KIND getType() const override { return EAK_ENUM; }
    const wchar_t* getTypeString() const override { return L"enum"; }

private:
    std::string currentLiteral;
    std::vector<std::string> literalList;
};

// A caller's pointer, not owned. Its text keeps every bit of the pointer ("0x" and lower-case
// hexadecimal digits); the integer form is its low 32 bits.
class CUserPointerAttribute : public IAttribute {
public:
    CUserPointerAttribute(const char* name, void* pointer, bool readOnly);
    void* getUserPointer() override { return pointer; }
    void setUserPointer(void* p) override { pointer = p; }
    int getInt() override;
    bool getBool() override { return pointer != nullptr; }
    std::string getString() override;
    // Copies the text into out[0..outSize), terminated; false when it had to be cut.
    bool getString(char* out, std::size_t outSize);
    using IAttribute::setString;
    // "0x" and hexadecimal digits; any other text leaves the pointer unchanged.
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_USER_POINTER; }
    const wchar_t* getTypeString() const override { return L"userPointer"; }

private:
    void* pointer;
};

// A texture, named in text as "file;name" through the driver's texture manager (see
// io::toString and io::fromString); a text that names no texture gives no texture.
class CTextureAttribute : public IAttribute {
public:
    CTextureAttribute(const char* name, const boost::intrusive_ptr<video::ITexture>& texture,
                      const boost::intrusive_ptr<video::IVideoDriver>& driver, bool readOnly);
    ~CTextureAttribute() override;
    boost::intrusive_ptr<video::ITexture> getTexture() override;
    void setTexture(const boost::intrusive_ptr<video::ITexture>& t) override;
    bool getBool() override;
    // Empty without a texture.
    std::string getString() override;
    // Copies the text into out[0..outSize), terminated; false when it had to be cut.
    bool getString(char* out, std::size_t outSize);
    std::wstring getStringW() override;
    using IAttribute::setString;
    // Null or empty text drops the texture.
    void setString(const char* text) override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_TEXTURE; }
    const wchar_t* getTypeString() const override { return L"texture"; }

private:
    // The driver is declared first so that the texture goes before it.
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<video::ITexture> texture;
};

// A light. It cannot be named by text: its text is "light" while it holds one, and setting
// text changes nothing.
class CLightAttribute : public IAttribute {
public:
    CLightAttribute(const char* name, const boost::intrusive_ptr<video::CLight>& light,
                    const boost::intrusive_ptr<video::IVideoDriver>& driver, bool readOnly);
    ~CLightAttribute() override;
    boost::intrusive_ptr<video::CLight> getLight() override;
    void setLight(const boost::intrusive_ptr<video::CLight>& l) override;
    bool getBool() override;
    std::string getString() override;
    // Copies the text into out[0..outSize), terminated; false when it had to be cut.
    bool getString(char* out, std::size_t outSize);
    std::wstring getStringW() override;
    E_ATTRIBUTE_KIND getType() const override { return EAK_LIGHT; }
    const wchar_t* getTypeString() const override { return L"light"; }

private:
    // Kept for the light's sake (its look-up tables are the driver's textures); nothing reads it.
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<video::CLight> light;
};

// A list of wide texts; it has no text form.
class CStringWArrayAttribute : public IAttribute {
public:
    CStringWArrayAttribute(const char* name, const std::vector<std::wstring>& value, bool readOnly);
    std::vector<std::wstring> getArray() override { return strings; }
    void setArray(const std::vector<std::wstring>& list) override { strings = list; }
    E_ATTRIBUTE_KIND getType() const override { return EAK_STRINGWARRAY; }
    const wchar_t* getTypeString() const override { return L"stringwarray"; }

private:
    std::vector<std::wstring> strings;
};

} // namespace lumora::io
