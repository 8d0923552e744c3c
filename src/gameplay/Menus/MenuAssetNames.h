#pragma once
// How the movies' assets are named in the game's resources: an exported bitmap
// "ui/Icons/Btn_Play.tga" is the texture "btn_play_hd_tga" ("_ld_tga" on screens narrower
// than 512 pixels) with an optional "btn_play_hd_alpha_tga" companion; a device font "Arial"
// is the resource "arial_ttf", replaced by the font of the script in the Asian and Russian
// languages. Names come from the movies (outside input): they are bounded, never overrun.
#include <string>

namespace MenuAssetNames {

constexpr int kTextureNameSize = 64;
constexpr int kDerivedNameSize = 256;
constexpr int kFontKeySize = 68;
// The font every language falls back on.
constexpr int kDefaultFontResource = 9;

// True when the name is served by the avatars manager (its case kept, path removed).
bool IsAvatar(char const* exportName);
// The path dropped: everything up to and including the last "/".
std::string BaseName(char const* exportName);
// The texture resource name of an exported bitmap; empty when the name has no "_tga" once
// its first "." has become "_".
std::string TextureName(char const* exportName, bool lowResolution);
// The alpha companion of a texture name: its part from the last "_" on becomes "_alpha_tga".
std::string AlphaName(std::string const& textureName);
// "<font name>_ttf", lower case.
std::string FontKey(char const* fontName);
// The font resource to use for the id the table gives the key (-1 when absent) in a language.
int FontResource(int keyId, int language);

} // namespace MenuAssetNames
