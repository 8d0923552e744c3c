/*
 * Creates the software and the hardware matrix skinning technique and returns each as an owning
 * pointer to the common ISkinTechnique interface. Both are allocated with the EMH_DEFAULT
 * placement argument and constructed from the caller's skin data and matrix cache.
 */
#include "lumora/collada/detail/CSkinTechniqueFactory.h"

#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/memory/Memory.h"

namespace lumora::collada::detail {

std::unique_ptr<ISkinTechnique> CSkinTechniqueFactory::createSoftwareSkinTechnique(SSkinData& skin, SSkinCache& cache)
{
    return std::unique_ptr<ISkinTechnique>(new (memory::EMH_DEFAULT) CSoftwareSkinTechnique(skin, cache));
}

std::unique_ptr<ISkinTechnique> CSkinTechniqueFactory::createHardwareMatrixSkinTechnique(SSkinData& skin,
                                                                                        SSkinCache& cache)
{
    return std::unique_ptr<ISkinTechnique>(new (memory::EMH_DEFAULT) CHardwareMatrixSkinTechnique(skin, cache));
}

} // namespace lumora::collada::detail
