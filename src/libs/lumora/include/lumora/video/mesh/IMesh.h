#pragma once
// A drawable model: an ordered list of parts (mesh buffer, material, material vertex attribute
// map) and one axis-aligned box for the whole. Mesh scene nodes draw a mesh part by part and
// take its box as theirs. The box is stored, not derived: builders set or recalculate it when
// they are done.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {

class IMesh : public IReferenceCounted {
public:
    ~IMesh() override = default;

    // A mesh sharing this one's parts (nothing is copied deeply).
    virtual boost::intrusive_ptr<IMesh> clone() const = 0;

    virtual std::uint32_t getMeshBufferCount() const = 0;
    // Null when index is not below the part count.
    virtual boost::intrusive_ptr<CMeshBuffer> getMeshBuffer(std::uint32_t index) const = 0;
    virtual boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const = 0;
    virtual boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const = 0;
    // Out of range changes nothing.
    virtual void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                             const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) = 0;

    virtual const core::aabbox3d<float>& getBoundingBox() const = 0;
    virtual void setBoundingBox(const core::aabbox3d<float>& box) = 0;

    // No mesh carries user data; kept for meshes that may.
    virtual void* getUserProperty() const { return nullptr; }
};

} // namespace lumora::scene
