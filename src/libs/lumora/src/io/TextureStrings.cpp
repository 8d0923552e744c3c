/*
 * Turns a texture reference into text of the form file;name and back, with the driver's texture
 * manager supplying the file name and resolving the text. A missing texture or driver gives an
 * empty string one way, and a missing driver or empty text gives null the other.
 */
#include "lumora/io/TextureStrings.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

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
    // Splits at the first semicolon, so the name may contain more of them but the file name may
    // not. Without one, the text serves as both.
    const std::size_t split = text.find(';');
    if (split == std::string::npos)
        return manager->getTexture(text.c_str(), text.c_str());
    const std::string file = text.substr(0, split);
    const std::string name = text.substr(split + 1);
    return manager->getTexture(file.c_str(), name.c_str());
}

} // namespace lumora::io
