#pragma once
// Selects the level by the area the model's box covers on screen (normalised device units):
// thresholds are areas, largest first; level k is the first whose threshold the area exceeds.
#include "lumora/scene/lod/ILODSelector.h"
#include "vnf/base/FourCC.h"

#include <vector>

namespace lumora::scene {

class CProjectionBasedLODSelector : public ILODSelector {
public:
    static constexpr std::uint32_t Type = vnf::FourCC("proj");
    // Areas of 2^32 and above are refused by the checked constructor.
    static constexpr float AreaLimit = 4294967296.0f;

    // Copies count values of each array as they are.
    CProjectionBasedLODSelector(const float* thresholds, const float* hysteresis, unsigned count);
    // Keeps both arrays only when they have the same size and every threshold is below 2^32;
    // otherwise the selector has one level.
    CProjectionBasedLODSelector(const std::vector<float>& thresholds, const std::vector<float>& hysteresis);

    std::uint32_t selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera,
                            const core::aabbox3d<float>& box, std::uint32_t currentLevel) const override;
    std::uint32_t getLODCount() const override { return static_cast<std::uint32_t>(Thresholds.size()) + 1; }
    std::uint32_t getType() const override { return Type; }
    void serialize(io::IWriteFile* file) const override;

    // The area interval of level i (i below the threshold count): [lower, upper].
    void getProjectionArea(std::uint32_t i, float& lower, float& upper) const;

    // Signed area of the box's outline as the camera projects it; -1 when the eye is inside the
    // box or on one of its planes.
    static float calcProjectionArea(const ICameraSceneNode& camera, const core::aabbox3d<float>& box);
    // The outline corners of the box seen from a region code (count 0 for inside), as
    // calcProjectionArea uses them.
    static std::uint32_t getOutline(std::uint32_t code, const std::uint8_t*& corners);
    static std::uint32_t getRegionCode(const core::vector3df& eye, const core::aabbox3d<float>& box);
    static core::vector3df getCorner(const core::aabbox3d<float>& box, std::uint32_t corner);

    const std::vector<float>& getThresholds() const { return Thresholds; }
    const std::vector<float>& getHysteresis() const { return Hysteresis; }

private:
    std::vector<float> Thresholds;
    std::vector<float> Hysteresis;
};

} // namespace lumora::scene
