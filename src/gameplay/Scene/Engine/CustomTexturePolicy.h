#pragma once
// The game's texture streaming policy: nothing streams; on devices without full textures a
// mipmapped texture shows only its small substitute (every level but the top). One policy
// serves every texture, chosen by the selector the application installs in the texture
// manager at start-up.
#include "lumora/video/texture/CDefaultTexturePolicy.h"
#include "lumora/video/texture/ITexturePolicySelector.h"

#include <memory>

namespace lumora::video {
class CTextureManager;
}

class CustomTexturePolicy : public lumora::video::CDefaultTexturePolicy {
public:
    explicit CustomTexturePolicy(std::unique_ptr<lumora::video::CTextureMemoryPoolManager> pool);

    bool useOnlySmallSubstitute(lumora::video::ITexture const* texture) const override;
    bool useTextureStreaming(lumora::video::ITexture const*) const override { return false; }
    unsigned getMipmapCountForSubstitute(lumora::video::ITexture const* texture) const override;
};

class CustomTexturePolicySelector : public lumora::video::ITexturePolicySelector {
public:
    static constexpr std::uint32_t kPoolBytes = 64u * 1024u * 1024u;

    explicit CustomTexturePolicySelector(lumora::video::CTextureManager* textures);

    lumora::video::ITexturePolicy* selectPolicy(boost::intrusive_ptr<lumora::video::ITexture> const&) override
    {
        return m_policy.get();
    }

private:
    std::unique_ptr<CustomTexturePolicy> m_policy;
};
