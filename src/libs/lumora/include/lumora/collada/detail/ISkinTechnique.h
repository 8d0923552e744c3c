#pragma once
// How one skinned mesh turns its source vertices into skinned ones. A mesh owns one technique
// of each kind; both work on the mesh's skin and share its cache, so the palette is computed
// once per frame by whichever comes first.
#include "lumora/collada/skin/SSkinBuffer.h"
#include "lumora/collada/skin/SSkinCache.h"
#include "lumora/collada/skin/SSkinData.h"
#include "lumora/video/driver/CDriverBinding.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumora::scene {
class ISceneNode;
}

namespace lumora::video {
class IVideoDriver;
struct STechnique;
} // namespace lumora::video

namespace lumora::collada {

// 0 at registration, 1 just before drawing (declared with the database meshes).
enum E_PREPARE_BUFFER_STEP : std::uint32_t;

namespace detail {

class ISkinTechnique {
public:
    ISkinTechnique(SSkinData& skin, SSkinCache& cache) : Skin(skin), Cache(cache) {}
    virtual ~ISkinTechnique() = default;
    ISkinTechnique(const ISkinTechnique&) = delete;
    ISkinTechnique& operator=(const ISkinTechnique&) = delete;

    // Whether the technique writes vertices into an output buffer.
    virtual bool needOutputBuffer() const = 0;
    // Brings the palette up to date.
    virtual void prepareCache();
    // Prepares the entry for this technique; true when the buffer then needs no preparation
    // before each draw.
    virtual bool init(SSkinBuffer& entry, scene::CMeshBuffer* source, video::IVideoDriver* driver,
                      bool sharing) = 0;
    virtual void skin(std::uint32_t buffer, SSkinBuffer& entry, scene::CMeshBuffer* source) = 0;
    virtual bool checkAvailability(const video::STechnique& technique, std::uint32_t jointCount) = 0;
    virtual void attach(scene::ISceneNode* node) { Node = node; }
    virtual video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                          std::uint32_t buffer,
                                                                          video::IVideoDriver* driver,
                                                                          SSkinBuffer& entry,
                                                                          scene::CMeshBuffer* source) = 0;
    // Binds the joints named names[k] to the nodes named newNames[k] until UnmapBone. The
    // names are kept by the technique; the skin record is never written.
    virtual void MapBone(const char** names, const char** newNames, int count);
    virtual void UnmapBone();

    // The proxy buffer of the entry: the source's streams plus the two skin streams over the
    // skin's shared weight buffer; made on first use.
    scene::CMeshBuffer* initProxyBuffer(scene::CMeshBuffer* source, SSkinBuffer& entry, video::IVideoDriver* driver);
    // Finds the joints under the attached node when marked stale.
    void preparePtrCache();

    SSkinData& getSkin() const { return Skin; }
    SSkinCache& getCache() const { return Cache; }
    scene::ISceneNode* getAttachedNode() const { return Node; }

    // The skin's weight buffer, shared by every mesh built from the skin; made on first use.
    boost::intrusive_ptr<video::IBuffer> getWeightBuffer(video::IVideoDriver* driver) const;

protected:
    // The name joint j is looked up by: its override when one is mapped, else the skin's.
    const char* jointName(std::uint32_t j) const;

    SSkinData& Skin;
    SSkinCache& Cache;
    scene::ISceneNode* Node = nullptr;
    std::vector<std::pair<std::uint32_t, std::string>> MappedNames;
};

// The vertex attributes the first pass of the material's current technique reads; every
// attribute without a material or shader.
std::uint32_t shaderAttributeMask(const video::CMaterial* material);

// M = J x IB x BS as an affine product (row 3 taken as 0 0 0 1); J with the identity flag is
// skipped, a missing joint (null) keeps the bind pose (M = BS).
void computeSkinningMatrix(const core::matrix4* joint, const float* inverseBind, const float* bindShape,
                           core::matrix4& out);

} // namespace detail
} // namespace lumora::collada
