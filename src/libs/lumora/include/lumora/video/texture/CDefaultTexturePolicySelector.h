#pragma once
// Gives every texture the same default policy, whose memory pool has the given budget.
#include "lumora/video/texture/CDefaultTexturePolicy.h"
#include "lumora/video/texture/ITexturePolicySelector.h"

#include <cstdint>
#include <memory>

namespace lumora::video {

class CTextureManager;

class CDefaultTexturePolicySelector : public ITexturePolicySelector {
public:
    static constexpr std::uint32_t DefaultBudget = 67108864; // 64 MiB

    CDefaultTexturePolicySelector(std::uint32_t budget, CTextureManager* manager);
    explicit CDefaultTexturePolicySelector(CTextureManager* manager);

    ITexturePolicy* selectPolicy(const boost::intrusive_ptr<ITexture>& texture) override;
    CDefaultTexturePolicy* getPolicy() const { return Policy.get(); }

private:
    std::unique_ptr<CDefaultTexturePolicy> Policy;
};

} // namespace lumora::video
