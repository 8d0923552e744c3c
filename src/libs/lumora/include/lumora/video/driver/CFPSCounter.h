#pragma once
// Frame statistics of a video driver. Rates are measured over windows of at least 1500 ms;
// the first window starts at time 0, so the rate reads 60 until a frame arrives 1500 ms or
// more after the clock's zero.
#include <cstdint>

namespace lumora::video {

class CFPSCounter {
public:
    void registerFrame(std::uint32_t nowMs, std::uint32_t primitives, std::uint32_t drawCalls,
                       std::uint32_t drawCalls2D, std::uint32_t textureBindings);

    std::int32_t getFPS() const { return FramesPerSecond; }
    std::uint32_t getPrimitive() const { return PrimitivesLastFrame; }
    std::int32_t getPrimitiveAverage() const { return PrimitivesPerSecond; }
    std::uint32_t getPrimitiveTotal() const { return PrimitivesTotal; }
    std::uint32_t getDrawCallCount() const { return DrawCallsLastFrame; }
    std::uint32_t getDrawCall2DCount() const { return DrawCalls2DLastFrame; }
    std::uint32_t getTextureBindingCount() const { return TextureBindingsLastFrame; }

private:
    std::int32_t FramesPerSecond = 60;
    std::uint32_t PrimitivesLastFrame = 0;
    std::uint32_t WindowStart = 0;
    std::uint32_t FramesInWindow = 0;
    std::uint32_t PrimitivesInWindow = 0;
    std::int32_t PrimitivesPerSecond = 0;
    std::uint32_t PrimitivesTotal = 0;
    std::uint32_t DrawCallsLastFrame = 0;
    std::uint32_t DrawCalls2DLastFrame = 0;
    std::uint32_t TextureBindingsLastFrame = 0;
};

} // namespace lumora::video
