#pragma once
// A mesh cut into segments: each segment is the stretch of a merged mesh buffer that came from
// one draw of one node, addressed by a global id (dense from 0, in compile order). The scene
// layer walks segments for portal culling, collision and level-of-detail switches; the driver
// writes processed (skinned, morphed) vertices of a dynamic segment straight into its place.
#include "lumora/video/mesh/IMesh.h"

#include <cstdint>

namespace lumora::video {
class CVertexAttributeMap;
}

namespace lumora::scene {

// A copy of one segment's record.
struct SSegmentInfo {
    CMeshBuffer* Source = nullptr;
    core::aabbox3df* Box = nullptr;
    std::uint32_t IndexStart = 0;
    std::uint32_t IndexEnd = 0;
    std::uint32_t IndexStorageEnd = 0;
    std::uint16_t Flags = 0;
    std::uint16_t RenderingLayer = 0;
    std::uint16_t VertexStart = 0;
    std::uint16_t VertexEnd = 0;
    std::uint16_t VertexStorageEnd = 0;
    void* ExtraData = nullptr;
};

class ISegmentedMesh : public IMesh {
public:
    virtual std::uint32_t getSegmentCount(std::uint32_t batch) const = 0;
    // The ranges of global segment s; false for an unknown id.
    virtual bool getVertexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const = 0;
    virtual bool getVertexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const = 0;
    virtual bool getIndexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const = 0;
    virtual bool getIndexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const = 0;
    virtual bool getSegmentInfo(std::uint32_t s, SSegmentInfo& info) const = 0;
    virtual bool isSegmentLoaded(std::uint32_t s) const = 0;
    virtual CMeshBuffer* getBufferForSegment(std::uint32_t s) = 0;
    virtual const CMeshBuffer* getBufferForSegment(std::uint32_t s) const = 0;
    virtual bool setSegmentVisible(std::uint32_t s, bool visible) = 0;
    virtual void* getExtraData(std::uint32_t s) = 0;
    virtual const void* getExtraData(std::uint32_t s) const = 0;
    virtual void lockBatch(std::uint32_t batch) = 0;
    virtual void unlockBatch(std::uint32_t batch) = 0;
    // Re-bakes segment s from source drawn with material; false when refused.
    virtual bool updateSegmentContent(std::uint32_t s, const CMeshBuffer& source, std::uint32_t attributeMask,
                                      bool flag, const boost::intrusive_ptr<video::CMaterial>& material,
                                      const video::CVertexAttributeMap* attributeMap,
                                      video::IVideoDriver* driver) = 0;
    virtual void mutexLock() = 0;
    virtual void mutexUnlock() = 0;
};

} // namespace lumora::scene
