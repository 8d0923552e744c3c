#pragma once
// The engine's unit of drawable geometry: one vertex stream set with one primitive stream, and
// the driver binding a driver may attach. The scene database builds them from its mesh records
// too (collada/mesh/MeshBufferConstruction).
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {

class CMeshBuffer : public IReferenceCounted {
public:
    CMeshBuffer(const boost::intrusive_ptr<video::CVertexStreams>& streams, const video::CPrimitiveStream& primitives)
        : VertexStreams(streams), PrimitiveStream(primitives)
    {
    }
    ~CMeshBuffer() override;
    CMeshBuffer(const CMeshBuffer&) = delete;
    CMeshBuffer& operator=(const CMeshBuffer&) = delete;

    // A copy of the stream set (sharing its buffers) with the same index buffer and primitive
    // values; no binding.
    boost::intrusive_ptr<CMeshBuffer> clone() const;

    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return VertexStreams; }
    const video::CPrimitiveStream& getPrimitiveStream() const { return PrimitiveStream; }
    video::CPrimitiveStream& getPrimitiveStream() { return PrimitiveStream; }
    video::CDriverBinding* getDriverBinding() const { return Binding; }
    video::CDriverBinding** getDriverBindingSlot() { return &Binding; }
    // With owns, the binding is deleted with the mesh buffer; an owned binding that is replaced
    // by another is deleted at once.
    void setDriverBinding(video::CDriverBinding* binding, bool owns)
    {
        if (Binding != nullptr && Binding != binding && OwnsBinding)
            delete Binding;
        Binding = binding;
        OwnsBinding = owns;
    }
    bool ownsDriverBinding() const { return OwnsBinding; }
    std::uint8_t getLastFlag() const { return LastFlag; }
    void setLastFlag(std::uint8_t flag) { LastFlag = flag; }

protected:
    void onDelete() override;

    boost::intrusive_ptr<video::CVertexStreams> VertexStreams;
    video::CPrimitiveStream PrimitiveStream;
    video::CDriverBinding* Binding = nullptr;
    bool OwnsBinding = false;
    std::uint8_t LastFlag = 0;
};

} // namespace lumora::scene
