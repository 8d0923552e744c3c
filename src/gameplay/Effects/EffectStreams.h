#pragma once
// The vertex layout of the game's blended effect geometry (tracers, blob shadows): position
// (3 floats), one texture coordinate (2 floats) and a colour (4 bytes), 24 bytes a vertex, in
// one buffer of its own storage that the effect rewrites in place.
#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class CVertexStreams;
class IVideoDriver;
} // namespace lumora::video

namespace EffectStreams {

inline constexpr int k_vertexBytes = 24;

// Null without a driver.
boost::intrusive_ptr<lumora::video::CVertexStreams> Create(lumora::video::IVideoDriver* driver, int vertexCount);

} // namespace EffectStreams
