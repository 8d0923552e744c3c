#pragma once
// Makes the skinned meshes' techniques over a mesh's skin and its cache (both must outlive the
// technique). The engine factory is one; a skinned mesh asks the one in force (the last one
// constructed; without any, the default techniques are made).
#include "lumora/core/TReplaceable.h"

#include <memory>

namespace lumora::collada {

struct SSkinData;
struct SSkinCache;

namespace detail {

class ISkinTechnique;

class CSkinTechniqueFactory : public core::TReplaceable<CSkinTechniqueFactory> {
public:
    virtual ~CSkinTechniqueFactory() = default;

    // The caller owns the result.
    virtual std::unique_ptr<ISkinTechnique> createSoftwareSkinTechnique(SSkinData& skin, SSkinCache& cache);
    virtual std::unique_ptr<ISkinTechnique> createHardwareMatrixSkinTechnique(SSkinData& skin, SSkinCache& cache);
};

} // namespace detail
} // namespace lumora::collada
