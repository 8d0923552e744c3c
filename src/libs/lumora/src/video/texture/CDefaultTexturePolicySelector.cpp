/*
 * Hands the same policy to every texture. The selector owns that policy, so the pointer it returns
 * is valid only as long as the selector; without a given budget the pool gets DefaultBudget.
 */
#include "lumora/video/texture/CDefaultTexturePolicySelector.h"

namespace lumora::video {

CDefaultTexturePolicySelector::CDefaultTexturePolicySelector(std::uint32_t budget,
                                                             CTextureManager* manager)
    : Policy(std::make_unique<CDefaultTexturePolicy>(
          std::make_unique<CTextureMemoryPoolManager>(budget, manager)))
{
}

CDefaultTexturePolicySelector::CDefaultTexturePolicySelector(CTextureManager* manager)
    : CDefaultTexturePolicySelector(DefaultBudget, manager)
{
}

ITexturePolicy* CDefaultTexturePolicySelector::selectPolicy(const boost::intrusive_ptr<ITexture>&)
{
    return Policy.get();
}

} // namespace lumora::video
