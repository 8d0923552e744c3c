/*
 * Manages a mesh buffer's life: it deletes its driver binding only if it owns it, passes onDelete
 * on to it, and clones without handing it over.
 */
#include "lumora/video/mesh/CMeshBuffer.h"

#include "lumora/video/driver/CDriverBinding.h"

namespace lumora::scene {

CMeshBuffer::~CMeshBuffer()
{
    if (OwnsBinding)
        delete Binding;
    Binding = nullptr;
}

void CMeshBuffer::onDelete()
{
    if (Binding != nullptr)
        Binding->onDelete();
}

boost::intrusive_ptr<CMeshBuffer> CMeshBuffer::clone() const
{
    boost::intrusive_ptr<CMeshBuffer> copy(
        new CMeshBuffer(VertexStreams ? VertexStreams->clone() : nullptr, PrimitiveStream));
    copy->LastFlag = LastFlag;
    return copy;
}

} // namespace lumora::scene
