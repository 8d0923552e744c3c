#pragma once
// The engine's unit of drawable geometry: one vertex stream set with one primitive stream, and
// the driver binding a driver may attach. Built by hand or from a primitive group of a
// scene-database mesh record, whose vertex and index buffers are shared by every mesh buffer
// made from the same records. Those buffers read the file's data in place: the resource file
// must outlive them (the database mesh holds its database).
#include "lumora/collada/file/SBufferConfig.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <mutex>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::collada {
class CResFile;
struct SMesh;
struct SMeshBuffer;
struct SScaleOffset;
} // namespace lumora::collada

namespace lumora::scene {

class CMeshBuffer : public IReferenceCounted {
public:
    CMeshBuffer(const boost::intrusive_ptr<video::CVertexStreams>& streams, const video::CPrimitiveStream& primitives)
        : VertexStreams(streams), PrimitiveStream(primitives)
    {
    }
    // Primitive group `group` of a mesh record of `file`: the group's index buffer and the mesh's
    // vertex buffer are created on first use (or switched to the configured usage), then the
    // group's streams are laid over the vertex buffer from its smallest vertex on. A group the
    // file cannot back (out of range, data outside the image, streams or indices past the
    // vertices) is logged and gives a mesh buffer without primitives; create() answers null.
    CMeshBuffer(video::IVideoDriver* driver, const collada::CResFile& file, const collada::SMesh& mesh,
                std::uint32_t group, const collada::SBufferConfig& vertexConfig,
                const collada::SBufferConfig& indexConfig);
    static boost::intrusive_ptr<CMeshBuffer> create(video::IVideoDriver* driver, const collada::CResFile& file,
                                                    const collada::SMesh& mesh, std::uint32_t group,
                                                    const collada::SBufferConfig& vertexConfig,
                                                    const collada::SBufferConfig& indexConfig);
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

    // Fills streamData[position] from source `slot` of the mesh over vertexBuffer, from the
    // group's smallest vertex on; answers position + 1. The slot must be one the mesh lists.
    static unsigned addStream(const collada::CResFile& file, const collada::SMesh& mesh,
                              const collada::SMeshBuffer& record, int slot,
                              const boost::intrusive_ptr<video::IBuffer>& vertexBuffer,
                              video::SVertexStreamData* streamData, unsigned position);
    // The scale-and-offset record of a source, or null when the source is not quantised (or
    // not listed).
    static const collada::SScaleOffset* getScaleAndOffset(const collada::CResFile& file, const collada::SMesh& mesh,
                                                          int slot);

    // Guards the shared buffers of scene-database records.
    static std::mutex ResFileSharedContentLock;

protected:
    void onDelete() override;

    boost::intrusive_ptr<video::CVertexStreams> VertexStreams;
    video::CPrimitiveStream PrimitiveStream;
    video::CDriverBinding* Binding = nullptr;
    bool OwnsBinding = false;
    std::uint8_t LastFlag = 0;

private:
    bool Broken = false;
};

} // namespace lumora::scene
