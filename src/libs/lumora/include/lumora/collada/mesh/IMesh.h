#pragma once
// A mesh built from a scene database: an engine mesh that knows its database and takes part in
// the preparation protocol of the database mesh nodes. Before registering and before drawing a
// buffer, a node asks the mesh to prepare it; morphing and skinned meshes compute vertices on
// the processor there, a static mesh has nothing to do.
//
// The prepared set says which buffers hold prepared vertices that stay valid this frame, so a
// draw needs no preparation. It grows with the buffer count: meshes of more than 32 buffers
// take part like any other.
#include "lumora/collada/construction/IObject.h"
#include "lumora/core/CMatrix4.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/mesh/IMesh.h"

#include <cstdint>
#include <vector>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::collada {

struct SMesh;
class CRootSceneNode;

enum E_PREPARE_BUFFER_STEP : std::uint32_t {
    EPBS_REGISTRATION = 0,
    EPBS_RENDERING = 1,
};

enum E_MESH_TYPE : std::uint32_t {
    ECMT_STATIC = 0,
    ECMT_MORPHING = 1,
    ECMT_SKINNED = 2,
    ECMT_MODULAR_SKINNED = 3,
};

class IMesh : public scene::IMesh, public IObject {
public:
    IMesh() = default;
    explicit IMesh(const CColladaDatabase& database, const char* id = nullptr) : collada::IObject(database, id) {}

    virtual E_MESH_TYPE getType() const = 0;
    // The mesh record the buffers were built from; null when there is none.
    virtual const SMesh* getSourceMesh() const = 0;

    virtual void onAnimate(float timeMs) { (void)timeMs; }
    // An allocation result of the driver's process buffers: EDAR_UNAVAILABLE (16) when nothing
    // was prepared and nothing is to be given back, EDAR_SUCCESS (4) when vertices were written
    // to a process buffer that the caller gives back after drawing (any result with that bit).
    virtual video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                        video::IVideoDriver* driver,
                                                                        std::uint32_t buffer);
    virtual void releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t buffer);
    virtual void init(video::IVideoDriver* driver, bool shareBuffers);
    // Hands the world matrix to the driver.
    virtual void setTransform(video::IVideoDriver* driver, const core::matrix4& transformation);
    // Binds the mesh to the finished scene (skins find their joints); called by the root at the
    // end of construction, or at once for meshes registered after it.
    virtual void attach(CRootSceneNode* root);

    // The node's world matrix, handed over before it prepares its buffers for registration. A
    // batch holds world-space vertices, so output a mesh computes in its node's space and writes
    // into a batch segment is moved by this on the way in.
    void setPlacement(const core::matrix4& world) { Placement = world; }
    const core::matrix4& getPlacement() const { return Placement; }

    bool isBufferPrepared(std::uint32_t buffer) const
    {
        return buffer < PreparedBuffers.size() && PreparedBuffers[buffer];
    }
    void setBufferPrepared(std::uint32_t buffer, bool prepared)
    {
        if (buffer >= PreparedBuffers.size()) {
            if (!prepared)
                return;
            PreparedBuffers.resize(buffer + 1u, false);
        }
        PreparedBuffers[buffer] = prepared;
    }
    void clearPreparedBuffers() { PreparedBuffers.assign(PreparedBuffers.size(), false); }

protected:
    std::vector<bool> PreparedBuffers;
    core::matrix4 Placement;
};

} // namespace lumora::collada
