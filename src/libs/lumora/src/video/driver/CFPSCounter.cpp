/*
 * Accumulates frame and primitive counts over a window of at least 1500 ms and turns them into
 * per-second rates, while the last-frame figures are replaced on each call.
 */
#include "lumora/video/driver/CFPSCounter.h"

#include "vnf/base/Saturate.h"

#include <cmath>

namespace lumora::video {

void CFPSCounter::registerFrame(std::uint32_t nowMs, std::uint32_t primitives, std::uint32_t drawCalls,
                                std::uint32_t drawCalls2D, std::uint32_t textureBindings)
{
    ++FramesInWindow;
    PrimitivesTotal += primitives;
    PrimitivesInWindow += primitives;
    PrimitivesLastFrame = primitives;
    DrawCallsLastFrame = drawCalls;
    DrawCalls2DLastFrame = drawCalls2D;
    TextureBindingsLastFrame = textureBindings;

    // Unsigned subtraction gives the right span even when the millisecond clock wraps past zero.
    const std::uint32_t elapsed = nowMs - WindowStart;
    if (elapsed < 1500)
        return;

    const float factor = 1.0f / static_cast<float>(elapsed);
    // Rounded up: 100 frames in 1600 ms give 62.5, stored as 63.
    FramesPerSecond = vnf::SaturateCast<std::int32_t>(std::ceil(static_cast<float>(FramesInWindow) * 1000.0f * factor));
    PrimitivesPerSecond = vnf::SaturateCast<std::int32_t>(std::ceil(static_cast<float>(PrimitivesInWindow) * 1000.0f * factor));
    FramesInWindow = 0;
    PrimitivesInWindow = 0;
    WindowStart = nowMs;
}

} // namespace lumora::video
