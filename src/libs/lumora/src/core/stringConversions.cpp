#include "lumora/core/stringConversions.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <cstring>
#include <cwchar>

static_assert(sizeof(wchar_t) == 4, "wide engine strings are 32 bits");

namespace lumora::core {

namespace {

// Plain char is signed here and unsigned on the original target: the sign is made explicit.
inline wchar_t widen(char c)
{
    return static_cast<wchar_t>(static_cast<signed char>(c));
}

inline char narrow(wchar_t c)
{
    return static_cast<char>(static_cast<unsigned char>(static_cast<unsigned int>(c) & 0xFFu));
}

std::wstring widenBytes(const char* text, std::size_t length)
{
    std::wstring out;
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = widen(text[i]);
    return out;
}

} // namespace

std::string stringw2stringc(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    const std::size_t length = std::wcslen(text);
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = narrow(text[i]);
    return out;
}

std::string string2stringc(const wchar_t* text)
{
    return stringw2stringc(text);
}

std::wstring stringc2stringw(const char* text)
{
    if (!text)
        return std::wstring();
    return widenBytes(text, std::strlen(text));
}

std::wstring stringc2stringw(const std::string& text)
{
    return widenBytes(text.data(), text.size());
}

} // namespace lumora::core

namespace lumora::io {

std::string toString(const boost::intrusive_ptr<video::ITexture>& texture, video::IVideoDriver* driver)
{
    if (!texture || !driver)
        return std::string();
    video::CTextureManager* manager = driver->getTextureManager();
    const char* fileName = manager ? manager->getTextureFileName(texture->getId()) : nullptr;
    std::string out = fileName ? fileName : "<null>";
    out += ';';
    out += texture->getName();
    return out;
}

boost::intrusive_ptr<video::ITexture> fromString(const std::string& text, video::IVideoDriver* driver)
{
    if (!driver || text.empty())
        return nullptr;
    video::CTextureManager* manager = driver->getTextureManager();
    if (!manager)
        return nullptr;
    const std::size_t split = text.find(';');
    if (split == std::string::npos)
        return manager->getTexture(text.c_str(), text.c_str());
    const std::string file = text.substr(0, split);
    const std::string name = text.substr(split + 1);
    return manager->getTexture(file.c_str(), name.c_str());
}

} // namespace lumora::io
