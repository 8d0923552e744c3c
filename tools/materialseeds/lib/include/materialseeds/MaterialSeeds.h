#pragma once
// Material attribute files written by the engine's own code, for fuzz seeds and fixtures.
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace materialseeds {

// A renderer "Every" with techniques "base" and "lit" and one parameter of every value type
// that has an attribute form (arrays of two for float3 and float4x4), in value-type order.
boost::intrusive_ptr<lumora::video::CMaterialRenderer> makeEveryTypeRenderer(lumora::video::IVideoDriver* driver);

// Gives every parameter of a material of that renderer a value other than its default; the
// sampler takes texture (may be null).
void fillValues(lumora::video::CMaterial& material, const boost::intrusive_ptr<lumora::video::ITexture>& texture);

// The bytes of the material's attribute form as the engine's XML attribute writer writes it.
std::vector<std::uint8_t> writeMaterialFile(const lumora::video::CMaterial& material);

} // namespace materialseeds
