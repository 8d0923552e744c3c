/*
 * Turns a skin record of a resource file into pointers to its joint and weight tables. resolve
 * checks that the tables lie inside the file, then validate follows the weight records to check
 * the joint indices; an empty result means the skin must not be used. Matrices, boxes and weights
 * are not copied, so the file's image has to outlive the data.
 */
#include "lumora/collada/skin/SSkinData.h"

#include "lumora/collada/file/CResFile.h"
#include "lumora/os/Printer.h"

#include <cstring>

namespace lumora::collada {

float SSkinData::weight(std::uint32_t vertex, std::uint32_t j) const
{
    float w;
    // Each record starts with four bytes of joint indices, then the weights. With a stride of 20,
    // weight 1 of vertex 2 is at 2 * 20 + 4 + 4 = byte 48. Copying avoids relying on alignment.
    std::memcpy(&w, Weights + static_cast<std::size_t>(vertex) * weightStride() + 4u + 4u * j, sizeof w);
    return w;
}

bool SSkinData::validate() const
{
    if (JointCount > MaxJoints) {
        os::Printer::logf(ELL_ERROR, "Skin with %u joints: at most %u are supported", JointCount, MaxJoints);
        return false;
    }
    if (Influences > MaxInfluences) {
        os::Printer::logf(ELL_ERROR, "Skin with %u influences per vertex: at most %u are supported",
                          static_cast<unsigned>(Influences), MaxInfluences);
        return false;
    }
    if (JointCount > 0 && InverseBindMatrices == nullptr) {
        os::Printer::log("Skin without inverse bind matrices", ELL_ERROR);
        return false;
    }
    if (WeightVertexCount > 0 && Weights == nullptr) {
        os::Printer::log("Skin without its weight table", ELL_ERROR);
        return false;
    }
    // Follow each record the way the skinning loop will, so that loop never leaves the palette.
    for (std::uint32_t v = 0; v < WeightVertexCount && Influences > 0; ++v) {
        const std::uint8_t* joints = Weights + static_cast<std::size_t>(v) * weightStride();
        if (weight(v, 0) == 0.0f)
            continue;
        for (std::uint32_t j = 0;; ++j) {
            if (joints[j] >= JointCount) {
                os::Printer::logf(ELL_ERROR, "Skin vertex %u uses joint %u of %u", v,
                                  static_cast<unsigned>(joints[j]), JointCount);
                return false;
            }
            // The count is tested first, so no weight past the record is read. Weights 0.7, 0.3, 0
            // with four influences check two joints; the indices after them may hold anything.
            if (j + 1 >= Influences || weight(v, j + 1) == 0.0f)
                break;
        }
    }
    return true;
}

std::optional<SSkinData> SSkinData::resolve(const CResFile& file, const SSkin& skin)
{
    const res::File& image = file.getImage();
    SSkinData data;
    data.Owner = &file;
    data.Record = &skin;
    data.JointCount = skin.JointCount;
    data.Influences = skin.MaxInfluences;
    data.WeightVertexCount = skin.WeightVertexCount;
    std::memcpy(data.BindShapeMatrix, skin.BindShapeMatrix, sizeof data.BindShapeMatrix);
    // Tested before any table is sized by these counts. validate returns at the same limits,
    // before it reaches the pointers not yet set.
    if (skin.JointCount > MaxJoints || skin.MaxInfluences > MaxInfluences) {
        data.validate(); // logs why
        return std::nullopt;
    }

    if (skin.JointCount > 0) {
        const auto matrices = image.get(skin.InverseBindMatrices, std::int64_t(skin.JointCount) * 16);
        const auto names = image.get(skin.JointNames, skin.JointCount);
        if (matrices.empty() || names.empty()) {
            os::Printer::log("Skin joint tables lie outside the file", ELL_ERROR);
            return std::nullopt;
        }
        data.InverseBindMatrices = matrices.data();
        data.JointNames.reserve(skin.JointCount);
        for (const res::String& name : names) {
            const char* text = image.text(name);
            // A missing name still takes its place, so that names and joints keep the same index.
            data.JointNames.push_back(text ? text : "");
        }
        // The box count only says whether boxes exist; the length comes from the joint count, so
        // box j belongs to joint j.
        if (skin.JointBoxCount != 0) {
            const auto boxes = image.get(skin.JointBoxes, std::int64_t(skin.JointCount) * 6);
            if (boxes.empty()) {
                os::Printer::log("Skin joint boxes lie outside the file", ELL_ERROR);
                return std::nullopt;
            }
            data.JointBoxes = boxes.data();
        }
    }
    if (skin.WeightVertexCount > 0) {
        // Widened first because the product can pass 32 bits: 300,000,000 vertices of 20 bytes
        // need 6,000,000,000.
        const auto weights = image.get(skin.Weights, std::int64_t(skin.WeightVertexCount) * data.weightStride());
        if (weights.empty()) {
            os::Printer::log("Skin weight table lies outside the file", ELL_ERROR);
            return std::nullopt;
        }
        data.Weights = weights.data();
    }
    if (!data.validate())
        return std::nullopt;
    return data;
}

boost::intrusive_ptr<video::IBuffer>& SSkinData::weightBufferSlot() const
{
    return Owner && Record ? Owner->getSharedBuffer(Record) : OwnWeightBuffer;
}

} // namespace lumora::collada
