#pragma once
// What the batch driver reports while static geometry is merged into batches, and to whom:
// a batch opens (with the batch material), a draw was appended (with its description), a batch
// closes (with the filled append buffer and the batch material). The batch mesh compiler
// implements all three and owns the batch driver; a split-segment choice decides per draw
// whether the driver may cut it into spatial clusters first.
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {
class CMaterial;
class CBatchDriver;
class IRenderedNode;
} // namespace lumora::video

namespace lumora::scene {

class CAppendMeshBuffer;

// One appended draw (segment). It holds references to the streams and the mesh buffer; the
// primitive stream belongs to the driver for the length of the call.
struct SCompileInfo {
    // The scene node the draw belongs to (the scene hands the driver only its own nodes).
    video::IRenderedNode* Node = nullptr;
    // Filled by the compiler in the copy it hands to a user callback.
    std::uint32_t SegmentIndex = 0;
    boost::intrusive_ptr<const video::CVertexStreams> VertexStreams;
    const video::CPrimitiveStream* PrimitiveStream = nullptr;
    boost::intrusive_ptr<const CMeshBuffer> MeshBuffer;
    // Bit 0: visible. The batch driver sets 1.
    std::uint16_t Flags = 0;
};

// A draw handed to the batch driver with the node it belongs to.
struct SDrawInfo {
    video::IRenderedNode* Node = nullptr;
    boost::intrusive_ptr<const CMeshBuffer> MeshBuffer;
    boost::intrusive_ptr<const video::CVertexStreams> VertexStreams;
    const video::CPrimitiveStream* PrimitiveStream = nullptr;
};

class ISegmentCompileCallback {
public:
    virtual ~ISegmentCompileCallback() = default;
    virtual void operator()(const SCompileInfo& info) = 0;
};

class IEndOfBatchCallback {
public:
    virtual ~IEndOfBatchCallback() = default;
    virtual void operator()(const CAppendMeshBuffer& buffer, const boost::intrusive_ptr<video::CMaterial>& material) = 0;
};

class IStartOfBatchCallback {
public:
    virtual ~IStartOfBatchCallback() = default;
    virtual void operator()(const boost::intrusive_ptr<video::CMaterial>& material) = 0;
};

// Asked once per draw, before the draw could be split: true lets the driver split it.
class ISplitSegmentChoiceCallback {
public:
    virtual ~ISplitSegmentChoiceCallback() = default;
    virtual bool operator()(unsigned reserved0, unsigned reserved1, const SCompileInfo& info) = 0;
};

class IBatchCompiler : public ISegmentCompileCallback, public IEndOfBatchCallback, public IStartOfBatchCallback {
public:
    using ISegmentCompileCallback::operator();
    using IEndOfBatchCallback::operator();
    using IStartOfBatchCallback::operator();
    // Called once after the last batch closed.
    virtual void postProcess() = 0;
    virtual video::CBatchDriver* getBatchDriver() = 0;
};

} // namespace lumora::scene
