/*
 * Implements a shader whose hash is simply its ID, cached behind HashDirty so that the getters
 * recompute it only when it is stale.
 */
#include "lumora/video/shader/CNullShader.h"

namespace lumora::video {

CNullShader::CNullShader(IVideoDriver* driver) : IShader(0, "", driver)
{
}

CNullShader::CNullShader(std::uint16_t id, const char* name, IVideoDriver* driver) : IShader(id, name, driver)
{
    updateHash();
    VertexAttributeMask = 1u << EVA_POSITION;
}

void CNullShader::deserializeAttributes(io::IAttributes* attributes)
{
    IShader::deserializeAttributes(attributes);
    updateHash();
}

std::uint32_t CNullShader::getHashValue() const
{
    if (HashDirty)
        updateHash();
    return HashValue;
}

std::uint32_t CNullShader::getShaderSize() const
{
    if (HashDirty)
        updateHash();
    return ShaderSize;
}

// Const because the const getters call it, so the fields it writes must be mutable.
void CNullShader::updateHash() const
{
    HashValue = ID;
    HashDirty = false;
}

} // namespace lumora::video
