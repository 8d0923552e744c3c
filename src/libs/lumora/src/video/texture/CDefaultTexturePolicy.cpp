/*
 * Ties a texture policy to the memory pool it takes over, and offers no custom substitute for any
 * texture.
 */
#include "lumora/video/texture/CDefaultTexturePolicy.h"

#include "lumora/video/texture/ITexture.h"

namespace lumora::video {

CDefaultTexturePolicy::CDefaultTexturePolicy(std::unique_ptr<CTextureMemoryPoolManager> pool)
    : Pool(std::move(pool))
{
}

boost::intrusive_ptr<ITexture> CDefaultTexturePolicy::customSubstitute(const ITexture*) const
{
    return nullptr;
}

} // namespace lumora::video
