/*
 * Turns the export names found in movies into lower-case resource keys for textures, their alpha
 * parts and fonts, and picks a font resource by language. An empty string means that no texture
 * name could be formed.
 */
#include "Menus/MenuAssetNames.h"

#include "Data/Language.h"

#include <cctype>
#include <cstring>

namespace MenuAssetNames {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool IsAvatar(char const* exportName)
{
    return BaseName(exportName).compare(0, 7, "avatar_") == 0;
}

std::string BaseName(char const* exportName)
{
    if (!exportName)
        return {};
    char const* slash = std::strrchr(exportName, '/');
    return slash ? slash + 1 : exportName;
}

std::string TextureName(char const* exportName, bool lowResolution)
{
    std::string name = Lower(BaseName(exportName));
    // Cut before the suffix is looked for, so a name too long to keep its "_tga" gives an empty
    // result. "ui/Avatar_01.tga" becomes "avatar_01_tga", then "avatar_01_hd_tga".
    if (name.size() > kTextureNameSize - 1)
        name.resize(kTextureNameSize - 1);
    std::size_t const dot = name.find('.');
    if (dot != std::string::npos)
        name[dot] = '_';
    std::size_t const tga = name.find("_tga");
    if (tga == std::string::npos)
        return {};
    name.resize(tga);
    name += lowResolution ? "_ld_tga" : "_hd_tga";
    return name;
}

std::string AlphaName(std::string const& textureName)
{
    std::size_t const underscore = textureName.rfind('_');
    if (underscore == std::string::npos)
        return {};
    // Only the last part is replaced: "avatar_01_hd_tga" gives "avatar_01_hd_alpha_tga".
    return textureName.substr(0, underscore) + "_alpha_tga";
}

std::string FontKey(char const* fontName)
{
    std::string key = Lower(fontName ? fontName : "");
    // Leaves room for the four characters of "_ttf" and a terminator.
    if (key.size() > kFontKeySize - 5)
        key.resize(kFontKeySize - 5);
    return key + "_ttf";
}

int FontResource(int keyId, int language)
{
    // The default font is kept in every language; other keys give way to one font per listed
    // language.
    if (keyId == kDefaultFontResource || keyId == -1)
        return kDefaultFontResource;
    switch (language) {
    case LANGUAGE_JP:
        return 6;
    case LANGUAGE_KO:
        return 8;
    case LANGUAGE_CN:
        return 9;
    case LANGUAGE_RU:
        return 7;
    default:
        return keyId;
    }
}

} // namespace MenuAssetNames
