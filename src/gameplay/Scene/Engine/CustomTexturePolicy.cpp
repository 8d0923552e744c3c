/*
 * Limits a texture to its smaller mip levels when the device settings ask for it, through one
 * policy that the selector owns together with its memory pool.
 */
#include "Scene/Engine/CustomTexturePolicy.h"

#include "Scene/Manager/SceneSettings.h"

#include "lumora/video/texture/ITexture.h"

CustomTexturePolicy::CustomTexturePolicy(std::unique_ptr<lumora::video::CTextureMemoryPoolManager> pool)
    : CDefaultTexturePolicy(std::move(pool))
{
}

bool CustomTexturePolicy::useOnlySmallSubstitute(lumora::video::ITexture const* texture) const
{
    if (!SceneSettings::Get().smallTextureSubstitutes)
        return false;
    return texture && texture->getMipmapCount() > 1;
}

unsigned CustomTexturePolicy::getMipmapCountForSubstitute(lumora::video::ITexture const* texture) const
{
    // A texture of one level has no smaller substitute.
    if (!texture || texture->getMipmapCount() == 0)
        return 0;
    // Leaves out the top level: 5 levels give 4, a single level gives 0. The zero check above
    // keeps this unsigned subtraction from wrapping.
    return texture->getMipmapCount() - 1u;
}

CustomTexturePolicySelector::CustomTexturePolicySelector(lumora::video::CTextureManager* textures)
    : m_policy(std::make_unique<CustomTexturePolicy>(
          std::make_unique<lumora::video::CTextureMemoryPoolManager>(kPoolBytes, textures)))
{
}
