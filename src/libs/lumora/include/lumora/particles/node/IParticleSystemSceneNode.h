#pragma once
// A scene node that carries one particle system: the materials the particles are drawn with,
// the template mesh one particle is drawn from, the force nodes that act on it, and what the
// scene database's construction asks of every particle node. It also keeps, process-wide, the
// geometry all particle nodes share: one billboard quad per vertex layout, one billboard index
// buffer, and one index buffer per particle mesh. That geometry goes when the last particle
// node goes (or at deleteSharedBuffer), so it never outlives the driver of the scene that used
// it.
//
// Index buffers are 16-bit: a node draws at most 65536 / (template vertices) particles.
#include "lumora/particles/IParticleSystem.h"
#include "lumora/particles/IParticleTrackSource.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumora::video {
class IVideoDriver;
class IBuffer;
} // namespace lumora::video

namespace lumora::ps {

class IParticleSystemSceneNode : public scene::ISceneNode {
public:
    // The billboard vertex layout the scene database asks for: Position, TexCoord0, Normal, Color0.
    static constexpr std::uint32_t BillboardParticleFlags = 0x60003u;

    explicit IParticleSystemSceneNode(std::vector<std::string> forceIds);
    ~IParticleSystemSceneNode() override;

    // Sets the system up: billboard quads (on the shared quad of the layout flags) or copies of
    // mesh.
    virtual void initParticleSystem(video::IVideoDriver* driver, bool billboard, std::uint32_t flags,
                                    const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh) = 0;
    virtual int getParticleCount() const = 0;
    virtual void* getParticleSystemParameter(const char* name) = 0;
    // Prepares the system once its materials are added; the result is not used.
    virtual bool init() = 0;
    // Replaces material 0, or adds it when there is none.
    virtual void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material);
    // Binds the system, once the whole scene exists, to the force nodes it names below root.
    virtual void attach(scene::ISceneNode* root) = 0;
    virtual void updateRenderData(int count) = 0;

    // Appends a material; null is ignored.
    virtual void addMaterial(const boost::intrusive_ptr<video::CMaterial>& material);
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    unsigned int getMaterialCount() const override { return static_cast<unsigned>(Materials.size()); }
    void getCullingData(scene::ICullingDataConsumer& consumer) override;
    // The system's box, kept in world space by its render data.
    const core::aabbox3df& getTransformedBoundingBox() const override;
    // That box moved by minus the node's translation; valid until the next call on any node.
    const core::aabbox3df& getBoundingBox() const override;
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    std::uint32_t getParticleFlags() const { return ParticleFlags; }
    bool isBillboardParticle() const { return Billboard; }
    const std::vector<std::string>& getForceIds() const { return ForceIds; }
    // The tracks init() looks up; without a source the system runs without tracks.
    void setTrackSource(std::unique_ptr<IParticleTrackSource> source) { TrackSource = std::move(source); }
    IParticleTrackSource* getTrackSource() const { return TrackSource.get(); }
    const boost::intrusive_ptr<const scene::CMeshBuffer>& getMeshBuffer() const { return MeshBuffer; }

    static boost::intrusive_ptr<scene::CMeshBuffer> getBillboardMeshBuffer(video::IVideoDriver* driver,
                                                                          std::uint32_t flags);
    static boost::intrusive_ptr<video::IBuffer> getBillboardIndiceBuffer(video::IVideoDriver* driver, unsigned count);
    static boost::intrusive_ptr<video::IBuffer> getIndiceBuffer(video::IVideoDriver* driver, unsigned count,
                                                                const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh);
    static void deleteSharedBuffer();
    // Writes a parameter of the system as T; a name it does not know is skipped.
    template <class System, class T>
    static void writeParameter(System& system, const char* name, const T& value)
    {
        if (void* p = system.getParameter(name))
            *static_cast<T*>(p) = value;
    }
    static std::size_t getBillboardMeshBufferCount();
    // Why the bakers cannot copy a template mesh, null when they can: its active attributes
    // must be interleaved in one buffer as the render streams lay them out, that buffer must
    // hold every vertex, and its indices must be 16-bit triangles inside their buffer naming
    // only its vertices.
    static const char* whyNotBakeable(const scene::CMeshBuffer& mesh);
    // The most particles of a template of vertexCount vertices that 16-bit indices reach.
    static unsigned maxDrawableParticles(unsigned vertexCount);

protected:
    // The steps both particle nodes take with their system.
    // Points the system at the node's template mesh (the shared quad of the layout for
    // billboards) and the index buffer for count particles.
    template <class P>
    void setRenderData(IParticleSystem<P>& system, int count);
    template <class P>
    void startSystem(IParticleSystem<P>& system);
    // Sets the system's colour and texture-transform tracks (and the data they read) from the
    // animations of the node's materials; interpolateTexture chooses how texture transforms
    // are sampled.
    template <class P>
    void findMaterialTracks(IParticleSystem<P>& system, bool interpolateTexture);
    template <class P>
    void bindForces(IParticleSystem<P>& system, scene::ISceneNode* root);
    // A frame of the node: the system (when there is one) is given the node's transformation,
    // the camera's view in viewParam when there is one, and advanced by the frame's step.
    template <class P>
    void animateSystem(IParticleSystem<P>* system, float timeMs, core::matrix4* viewParam);
    // Bakes and draws; mesh particles of a local-space system are moved by the node's
    // translation (billboards are baked in world space).
    template <class P>
    void drawSystem(IParticleSystem<P>& system);

    // Files the node for the transparent pass when it has particles and a material (and, with
    // requireVisible, when it and its ancestors are visible).
    void registerForDrawing(const void* context, bool requireVisible);

    // Up to which particle count the index buffer of a template mesh holds its pattern.
    static unsigned indexCapacity(const scene::CMeshBuffer* mesh);
    // The system's colour for particles without a colour track: material 0's diffuse colour,
    // white when it has none.
    video::SColor materialColour() const;
    // The diffuse-colour and texture-matrix parameter ids of material 0.
    void findMaterialParameters();
    // The active camera's view matrix, the identity without one.
    core::matrix4 cameraView() const;

    boost::intrusive_ptr<const scene::CMeshBuffer> MeshBuffer;
    core::matrix4* ViewMatrixParam = nullptr;
    core::aabbox3df* BBoxParam = nullptr;
    std::vector<std::string> ForceIds;
    // Outlives the system: the derived destructors delete the system first.
    std::unique_ptr<IParticleTrackSource> TrackSource;
    std::vector<boost::intrusive_ptr<video::CMaterial>> Materials;
    bool HasTextureTransformTrack = false;
    unsigned short ColorParamId = 0xFFFF;
    unsigned short TextureMatrixParamId = 0xFFFF;
    bool Billboard = true;
    video::IVideoDriver* Driver = nullptr;
    std::uint32_t ParticleFlags = 0;
};

} // namespace lumora::ps
