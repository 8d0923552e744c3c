#pragma once
// The engine's unit of drawable geometry: one vertex stream set with one primitive stream, and
// the driver binding a driver may attach. Built by hand or from a scene-database mesh, whose
// vertex and index buffers are shared by every mesh buffer made from the same records.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/mesh/SMeshBufferSource.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <mutex>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class CMeshBuffer : public IReferenceCounted {
public:
    CMeshBuffer(const boost::intrusive_ptr<video::CVertexStreams>& streams, const video::CPrimitiveStream& primitives)
        : VertexStreams(streams), PrimitiveStream(primitives)
    {
    }
    // From a scene-database mesh: the group's index buffer and the mesh's vertex buffer are
    // created on first use (or switched to the configured usage), then the group's streams are
    // laid over the vertex buffer from its smallest vertex on.
    CMeshBuffer(video::IVideoDriver* driver, const SMeshSourceView& mesh, const SMeshBufferRecordView& record,
                const SBufferConfig& vertexConfig, const SBufferConfig& indexConfig);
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
    // With owns, the binding is deleted with the mesh buffer.
    void setDriverBinding(video::CDriverBinding* binding, bool owns)
    {
        Binding = binding;
        OwnsBinding = owns;
    }
    std::uint8_t getLastFlag() const { return LastFlag; }
    void setLastFlag(std::uint8_t flag) { LastFlag = flag; }

    // Builds the streams entry of a source slot over the mesh's vertex buffer; answers
    // position + 1.
    static unsigned addStream(const SMeshSourceView& mesh, const SMeshBufferRecordView& record, int slot,
                              video::SVertexStreamData* streamData, unsigned position);
    static const float* getScaleAndOffset(const SMeshSourceView& mesh, int slot);

    // Guards the shared buffers of scene-database records.
    static std::mutex ResFileSharedContentLock;

protected:
    void onDelete() override;

    boost::intrusive_ptr<video::CVertexStreams> VertexStreams;
    video::CPrimitiveStream PrimitiveStream;
    video::CDriverBinding* Binding = nullptr;
    bool OwnsBinding = false;
    std::uint8_t LastFlag = 0;
};

} // namespace lumora::scene
