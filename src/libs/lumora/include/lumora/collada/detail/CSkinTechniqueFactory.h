#pragma once
// Makes the skinned meshes' techniques over a mesh's skin and its cache (both must outlive the
// technique). The engine factory is one; a skinned mesh asks the one in force. Every factory
// constructor makes itself the one in force, so the last one constructed wins; without any,
// the default techniques are made.
#include <atomic>
#include <memory>

namespace lumora::collada {

struct SSkinData;
struct SSkinCache;

namespace detail {

class ISkinTechnique;

class CSkinTechniqueFactory {
public:
    CSkinTechniqueFactory();
    // A factory that goes while in force hands over to the default one.
    virtual ~CSkinTechniqueFactory();
    CSkinTechniqueFactory(const CSkinTechniqueFactory&) = delete;
    CSkinTechniqueFactory& operator=(const CSkinTechniqueFactory&) = delete;

    // The factory in force; without one, the default factory (made on first use).
    static CSkinTechniqueFactory* getInstance();

    // The caller owns the result.
    virtual std::unique_ptr<ISkinTechnique> createSoftwareSkinTechnique(SSkinData& skin, SSkinCache& cache);
    virtual std::unique_ptr<ISkinTechnique> createHardwareMatrixSkinTechnique(SSkinData& skin, SSkinCache& cache);

private:
    static std::atomic<CSkinTechniqueFactory*> Instance;
};

} // namespace detail
} // namespace lumora::collada
