#pragma once
// The driver-wide render state: what stays the same across passes (write masks, clear values,
// dither, scissor). getRenderState fills it from the driver and setRenderState applies it.
// The flags word is packed with explicit shifts; bits 22-31 belong to the caller and are left
// as they were by getRenderState.
#include "lumora/core/rect.h"
#include "lumora/video/image/SColor.h"

#include <cstdint>

namespace lumora::video::detail::driver {

struct SRenderState {
    static constexpr std::uint32_t StencilMaskShift = 0;
    static constexpr std::uint32_t ClearStencilShift = 8;
    static constexpr std::uint32_t ColorMaskRed = 1u << 16;
    static constexpr std::uint32_t ColorMaskGreen = 1u << 17;
    static constexpr std::uint32_t ColorMaskBlue = 1u << 18;
    static constexpr std::uint32_t ColorMaskAlpha = 1u << 19;
    static constexpr std::uint32_t DitherEnable = 1u << 20;
    static constexpr std::uint32_t ScissorEnable = 1u << 21;
    // The bits getRenderState writes.
    static constexpr std::uint32_t DriverBits = 0x003FFFFFu;

    unsigned char getStencilMask() const { return static_cast<unsigned char>(Flags >> StencilMaskShift); }
    unsigned char getClearStencil() const { return static_cast<unsigned char>(Flags >> ClearStencilShift); }
    bool has(std::uint32_t bit) const { return (Flags & bit) != 0; }

    std::uint32_t Flags = 0;
    SColor ClearColor;
    float ClearDepth = 1.0f;
    float DepthNear = 0.0f;
    float DepthFar = 1.0f;
    core::rect<int> Scissor{0, 0, 0, 0};
};

} // namespace lumora::video::detail::driver
