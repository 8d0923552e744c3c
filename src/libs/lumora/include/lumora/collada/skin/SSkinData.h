#pragma once
// A skin record read once into plain pointers. Records keep 32-bit references, so the skinning
// code works on this view: every array is checked against the image when it is made, and so
// are the joint indices the weight loop will follow, so skinning itself needs no checks.
#include "lumora/collada/file/SGeometry.h"
#include "lumora/video/driver/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumora::collada {

class CResFile;

struct SSkinData {
    // Joint indices are bytes, so a palette never needs more entries.
    static constexpr std::uint32_t MaxJoints = 256;
    static constexpr std::uint32_t MaxInfluences = 4;

    // The file whose side table keeps the shared weight buffer; none for a skin built in memory,
    // which keeps it itself.
    const CResFile* Owner = nullptr;
    const SSkin* Record = nullptr;
    const float* InverseBindMatrices = nullptr; // 16 floats per joint, engine order
    float BindShapeMatrix[16] = {};
    std::uint32_t JointCount = 0;
    std::vector<const char*> JointNames;
    const std::uint8_t* Weights = nullptr; // per vertex: 4 u8 joints, then Influences f32
    std::uint32_t WeightVertexCount = 0;
    std::uint8_t Influences = 0;
    const float* JointBoxes = nullptr; // 6 floats per joint, or none

    std::uint32_t weightStride() const { return 4u * (Influences + 1u); }
    float weight(std::uint32_t vertex, std::uint32_t j) const;

    // Null, with an error logged, when an array does not lie whole in the image, there are more
    // than 256 joints or 4 influences, or a weight record names a joint the skin lacks.
    static std::optional<SSkinData> resolve(const CResFile& file, const SSkin& skin);
    // Rejects what resolve() rejects for data already in memory (tests, generated skins).
    bool validate() const;
    // Where the shared weight buffer lives; read and written under CMeshBuffer's lock.
    boost::intrusive_ptr<video::IBuffer>& weightBufferSlot() const;

    mutable boost::intrusive_ptr<video::IBuffer> OwnWeightBuffer;
};

} // namespace lumora::collada
