#pragma once
// A program of the null driver: no graphics-API object and no parameters, so that materials,
// render passes and parameter look-ups work unchanged on a driver that draws nothing. Its hash
// is its id.
#include "lumora/video/shader/IShader.h"

#include <cstdint>

namespace lumora::video {

class CNullShader : public IShader {
public:
    // An empty program (id 0, no name) that a shader file fills.
    explicit CNullShader(IVideoDriver* driver);
    // A named program reading positions.
    CNullShader(std::uint16_t id, const char* name, IVideoDriver* driver);

    void deserializeAttributes(io::IAttributes* attributes) override;
    void releaseDriverSpecificResources() override {}
    virtual void bindShader() const {}
    virtual std::uint32_t getHashValue() const;
    // Never computed: 0.
    virtual std::uint32_t getShaderSize() const;

    void updateHash() const;

private:
    mutable std::uint32_t HashValue = 0;
    mutable bool HashDirty = true;
    std::uint32_t ShaderSize = 0;
};

} // namespace lumora::video
