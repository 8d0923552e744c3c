#pragma once
// Per-draw data a driver keeps for whoever draws with it (a mesh buffer keeps one): a scratch
// vertex buffer that software skinning, morphing or particles fill before the draw, with the
// vertex range and attributes it was last made for.
//
// The free functions lay scratch memory out over the streams of an attribute mask: each stream
// gets its element size as its offset within the vertex, and all of them the common stride.
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {
class ISegmentedMesh;
}

namespace lumora::video {

class IVideoDriver;

// A shared home of ready-made vertex streams: a binding with a source has its processed vertices
// written there (a merged mesh holding them among others) instead of into a buffer of its own.
class IProcessBufferSource {
public:
    // The streams holding entry index; null when there is none.
    virtual CVertexStreams* getSourceStreams(std::uint32_t index) = 0;
    // The first vertex of entry index within those streams.
    virtual std::uint32_t getSourceFirstVertex(std::uint32_t index) const = 0;

protected:
    ~IProcessBufferSource() = default;
};

enum E_PROCESS_BUFFER_TYPE : unsigned char {
    // A buffer of the driver's pool, lent to the streams until released.
    EPBT_SHARED = 0,
    // The binding's own buffer.
    EPBT_BINDING = 1
};

enum E_DRIVER_ALLOCATION_RESULT : unsigned {
    // A scratch buffer is attached to the streams; the caller writes its vertices into it.
    EDAR_SUCCESS = 4,
    // The streams were pointed at the binding's source (callers testing bit 4 treat it as 4).
    EDAR_SOURCE = 5,
    // Nothing attached: empty range, no attributes, or no memory.
    EDAR_NO_DATA = 8,
    // The binding holds a filled buffer made for another range and reallocation was refused.
    EDAR_OTHER_RANGE = 9,
    // Not available for this request.
    EDAR_UNAVAILABLE = 16
};

class CDriverBinding {
public:
    explicit CDriverBinding(IVideoDriver* driver) : Driver(driver) {}
    virtual ~CDriverBinding();
    CDriverBinding(const CDriverBinding&) = delete;
    CDriverBinding& operator=(const CDriverBinding&) = delete;

    virtual void onDelete() {}

    E_DRIVER_ALLOCATION_RESULT getProcessBuffer(IVideoDriver* driver, std::uint32_t vertexStart, std::uint32_t vertexEnd,
                                                std::uint32_t attributeMask, CVertexStreams& streams,
                                                bool allowReallocate);
    // With a source: drops the binding's own buffer and points the streams of the mask at the
    // source's place for them, so that vertex vertexStart lands on the source's first vertex.
    // EDAR_SOURCE, or EDAR_UNAVAILABLE when the source has no streams or its place lies before
    // vertexStart (writers address vertices from the buffer's start: that would need a negative
    // offset).
    E_DRIVER_ALLOCATION_RESULT pointAtSource(std::uint32_t vertexStart, std::uint32_t attributeMask,
                                             CVertexStreams& streams);
    // The binding's buffer, or a new empty client-memory buffer of the driver.
    boost::intrusive_ptr<IBuffer> getNewAllocator(IVideoDriver* driver) const;

    const boost::intrusive_ptr<IBuffer>& getProcessBufferObject() const { return ProcessBuffer; }
    bool hasProcessData() const { return ProcessBuffer && ProcessBuffer->getData() != nullptr; }
    std::uint32_t getVertexStart() const { return VertexStart; }
    std::uint32_t getVertexEnd() const { return VertexEnd; }
    std::uint32_t getAttributeMask() const { return AttributeMask; }
    std::uint16_t getStride() const { return Stride; }
    IVideoDriver* getDriver() const { return Driver; }

    // A binding of a mesh buffer compiled into a batch: its processed vertices belong to this
    // segment of that mesh (not owned; null when none).
    void setSegmentedMesh(scene::ISegmentedMesh* mesh, std::uint32_t segmentId)
    {
        SegmentedMesh = mesh;
        SegmentId = segmentId;
    }
    scene::ISegmentedMesh* getSegmentedMesh() const { return SegmentedMesh; }
    std::uint32_t getSegmentId() const { return SegmentId; }

    // Where the processed vertices go instead of the binding's own buffer (not owned; null:
    // the binding's own buffer).
    void setSource(IProcessBufferSource* source, std::uint32_t index)
    {
        Source = source;
        SourceIndex = index;
    }
    IProcessBufferSource* getSource() const { return Source; }
    std::uint32_t getSourceIndex() const { return SourceIndex; }

private:
    friend class IVideoDriver;

    boost::intrusive_ptr<IBuffer> ProcessBuffer;
    std::uint32_t VertexStart = 0;
    std::uint32_t VertexEnd = 0;
    std::uint32_t AttributeMask = 0;
    std::uint16_t Stride = 0;
    IProcessBufferSource* Source = nullptr;
    std::uint32_t SourceIndex = 0;
    IVideoDriver* Driver;
    scene::ISegmentedMesh* SegmentedMesh = nullptr;
    std::uint32_t SegmentId = 0;
};

namespace detail {

// Gives each stream of the mask, in stream order, the running element offset; answers the
// vertex size.
std::uint16_t getStrides(std::uint32_t attributeMask, CVertexStreams& streams);
// Points the streams of the mask at buffer with the stride, their offsets moved by offset.
void assignBuffer(const boost::intrusive_ptr<IBuffer>& buffer, unsigned stride, unsigned offset,
                  std::uint32_t attributeMask, CVertexStreams& streams);
// Detaches the streams of the mask from their buffer; answers the first stream's buffer.
boost::intrusive_ptr<IBuffer> clearBuffer(unsigned ignored, std::uint32_t attributeMask, CVertexStreams& streams);

} // namespace detail

} // namespace lumora::video
