#pragma once
// What a shader program hands out to merge geometry drawn with it into batches: which materials
// may share a batch, the material a batch is drawn with, the batch's vertex layout and how one
// draw is written into it. Each program gets its baker from its shader manager on first
// request and the manager's record keeps it.
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {
class CAppendMeshBuffer;
}

namespace lumora::video {

class CMaterial;
class CPrimitiveStream;
class CVertexAttributeMap;
class CVertexStreams;
class IVideoDriver;

class IBatchBaker : public IReferenceCounted {
public:
    IBatchBaker() = default;
    IBatchBaker(const IBatchBaker&) = delete;
    IBatchBaker& operator=(const IBatchBaker&) = delete;

    // Writes the vertices [vertexStart, vertexEnd) and primitiveCount triangles of one draw into
    // a batch from vertex destinationVertex and triangle destinationPrimitive on. The attribute
    // maps give the stream of each attribute (255: none). The base writes nothing.
    virtual void bake(const boost::intrusive_ptr<const CVertexStreams>& source, const CPrimitiveStream& sourcePrimitives,
                      const CMaterial* sourceMaterial, unsigned char sourceTechnique,
                      const unsigned char* sourceAttributeMap, const boost::intrusive_ptr<CVertexStreams>& destination,
                      CPrimitiveStream& destinationPrimitives, const CMaterial* destinationMaterial,
                      const unsigned char* destinationAttributeMap, const IVideoDriver* driver,
                      unsigned vertexStart, unsigned vertexEnd, unsigned indexOffset, unsigned primitiveCount,
                      unsigned destinationVertex, unsigned destinationPrimitive, unsigned attributeMask) const;
    // The material a batch opened with material is drawn with; null when this baker makes none.
    virtual boost::intrusive_ptr<CMaterial> getBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                             unsigned char technique) const;
    // The attribute map of the batch's streams.
    virtual const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const;
    // Gives an append buffer the layout bake writes.
    virtual void configureAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>& buffer) const;
    // Whether material can join the open batch; the base answers false.
    virtual bool isCompatible(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique) const;
    // Bit n set: parameters of type n (E_SHADER_PARAMETER_TYPE) do not keep two materials
    // from sharing a batch; by default bone matrices and weight masks, as the generic baker.
    virtual std::uint64_t getParameterMask() const { return 0x22000u; }
};

} // namespace lumora::video
