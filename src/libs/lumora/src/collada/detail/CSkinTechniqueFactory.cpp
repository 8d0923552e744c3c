#include "lumora/collada/detail/CSkinTechniqueFactory.h"

#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/memory/Memory.h"

namespace lumora::collada::detail {

std::atomic<CSkinTechniqueFactory*> CSkinTechniqueFactory::Instance{nullptr};

CSkinTechniqueFactory::CSkinTechniqueFactory()
{
    Instance.store(this);
}

CSkinTechniqueFactory::~CSkinTechniqueFactory()
{
    CSkinTechniqueFactory* self = this;
    Instance.compare_exchange_strong(self, nullptr);
}

CSkinTechniqueFactory* CSkinTechniqueFactory::getInstance()
{
    if (CSkinTechniqueFactory* factory = Instance.load())
        return factory;
    static CSkinTechniqueFactory defaultFactory;
    // Back in force when a replacement went away after the default was made.
    Instance.store(&defaultFactory);
    return &defaultFactory;
}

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
