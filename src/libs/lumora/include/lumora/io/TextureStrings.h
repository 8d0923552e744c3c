#pragma once
// Textures written as text in attributes and scene files, through the driver's texture manager.
#include <boost/intrusive_ptr.hpp>
#include <string>

namespace lumora::video {
class ITexture;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::io {

// A texture as text: its file name as the driver's texture manager records it ("<null>" when
// there is none), ";", its name. Empty for a null texture or driver.
std::string toString(const boost::intrusive_ptr<video::ITexture>& texture, video::IVideoDriver* driver);
// The texture the driver's texture manager gives for "file;name" (loading it when needed); a
// text without ";" is both. Null for a null driver, an empty text or a texture that cannot be had.
boost::intrusive_ptr<video::ITexture> fromString(const std::string& text, video::IVideoDriver* driver);

} // namespace lumora::io
