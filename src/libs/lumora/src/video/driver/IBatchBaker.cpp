/*
 * Gives the batch baker interface neutral defaults: baking and buffer configuration do nothing, no
 * batch material or attribute map is supplied, and no material is reported as compatible. A
 * derived baker that overrides nothing therefore accepts no material.
 */
#include "lumora/video/driver/IBatchBaker.h"

#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

namespace lumora::video {

void IBatchBaker::bake(const boost::intrusive_ptr<const CVertexStreams>&, const CPrimitiveStream&, const CMaterial*,
                       unsigned char, const unsigned char*, const boost::intrusive_ptr<CVertexStreams>&,
                       CPrimitiveStream&, const CMaterial*, const unsigned char*, const IVideoDriver*, unsigned,
                       unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) const
{
}

boost::intrusive_ptr<CMaterial> IBatchBaker::getBatchMaterial(const boost::intrusive_ptr<CMaterial>&,
                                                              unsigned char) const
{
    return nullptr;
}

const boost::intrusive_ptr<CVertexAttributeMap>& IBatchBaker::getVertexAttributeMap() const
{
    // The function returns a reference, so the empty pointer needs static storage; a local one
    // would be gone before the caller could test it for null.
    static const boost::intrusive_ptr<CVertexAttributeMap> none;
    return none;
}

void IBatchBaker::configureAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>&) const {}

bool IBatchBaker::isCompatible(const boost::intrusive_ptr<CMaterial>&, unsigned char) const
{
    return false;
}

} // namespace lumora::video
