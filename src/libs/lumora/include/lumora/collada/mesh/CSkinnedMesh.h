#pragma once
// A mesh deformed by a skeleton of joint nodes: the vertices of its source mesh, skinned per
// buffer by the shader technique when the buffer's material can skin, else on the processor.
// Skinned vertices are in world space, so while skinning is on the mesh is drawn with the
// identity as world transformation.
#include "lumora/collada/skin/SSkinBuffer.h"
#include "lumora/collada/skin/SSkinCache.h"
#include "lumora/collada/skin/SSkinData.h"
#include "lumora/collada/detail/ISkinTechnique.h"
#include "lumora/collada/file/SOnDemandPointer.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/core/aabbox3d.h"

#include <memory>
#include <vector>

namespace lumora::collada {

struct SController;

class ISkinnedMesh : public IMesh {
public:
    using IMesh::IMesh;

    void setBoundingBox(const core::aabbox3d<float>&) override {} // computed from the joints
    virtual void updateTechnique(std::uint32_t buffer) = 0;
    virtual void skin(std::uint32_t buffer) = 0;
    virtual bool needOutputBuffer() = 0;
    virtual void setIsSkinningEnabled(bool enabled) { SkinningEnabled = enabled; }
    bool isSkinningEnabled() const { return SkinningEnabled; }
    // The world transformation the mesh is drawn with for a node transformation m.
    virtual core::matrix4 getTransform(const core::matrix4& m) const;
    void setTransform(video::IVideoDriver* driver, const core::matrix4& transformation) override;
    void releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t buffer) override;

protected:
    // Skinned output lives in world space: skinning on, or kept skinned buffers.
    bool inSkinnedSpace() const { return SkinningEnabled || isBufferPrepared(0); }

    bool SkinningEnabled = true;
};

class CSkinnedMesh : public ISkinnedMesh {
public:
    // Null, with an error logged, when the skin record cannot be read or its source names
    // neither a geometry nor a controller.
    static boost::intrusive_ptr<CSkinnedMesh> create(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                     const SController& controller, CRootSceneNode* root);
    ~CSkinnedMesh() override;

    boost::intrusive_ptr<scene::IMesh> clone() const override { return nullptr; }
    std::uint32_t getMeshBufferCount() const override { return static_cast<std::uint32_t>(Buffers.size()); }
    boost::intrusive_ptr<scene::CMeshBuffer> getMeshBuffer(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const override;
    void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3d<float>& getBoundingBox() const override;
    E_MESH_TYPE getType() const override { return ECMT_SKINNED; }
    const SMesh* getSourceMesh() const override { return Source->getSourceMesh(); }

    void onAnimate(float timeMs) override;
    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                  video::IVideoDriver* driver,
                                                                  std::uint32_t buffer) override;
    void releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t buffer) override;
    void init(video::IVideoDriver* driver, bool shareBuffers) override;
    void attach(CRootSceneNode* root) override;

    void updateTechnique(std::uint32_t buffer) override;
    void skin(std::uint32_t buffer) override;
    bool needOutputBuffer() override;
    void setIsSkinningEnabled(bool enabled) override;
    core::matrix4 getTransform(const core::matrix4& m) const override;

    const boost::intrusive_ptr<IMesh>& getSource() const { return Source; }
    detail::ISkinTechnique* getHardwareTechnique() const { return Hardware.get(); }
    detail::ISkinTechnique* getSoftwareTechnique() const { return Software.get(); }
    const SSkinData& getSkin() const { return Skin; }
    SSkinCache& getCache() { return Cache; }
    const SSkinBuffer& getSkinBuffer(std::uint32_t index) const { return Buffers[index]; }

private:
    CSkinnedMesh(const CColladaDatabase& database, SSkinData skin, const boost::intrusive_ptr<IMesh>& source,
                 const char* id);
    void reverifySkinTechnique(SSkinBuffer& entry);
    void initBuffer(std::uint32_t index, video::IVideoDriver* driver);

    SSkinData Skin;
    SSkinCache Cache;
    std::vector<SSkinBuffer> Buffers;
    boost::intrusive_ptr<IMesh> Source;
    bool Sharing = true;
    bool SourceProcessBuffer = false;
    mutable core::aabbox3d<float> BoundingBox;
    std::unique_ptr<detail::ISkinTechnique> Hardware;
    std::unique_ptr<detail::ISkinTechnique> Software;
    // The skin's on-demand block this mesh holds one use of; null when the skin is in the body.
    const res::SOnDemandPointer* OnDemand = nullptr;
};

} // namespace lumora::collada
