#pragma once
// Selects the level by the distance from the camera to the model's box: thresholds are
// distances, smallest first; level k is the first whose threshold the distance is below.
#include "lumora/scene/lod/ILODSelector.h"
#include "vnf/base/FourCC.h"

#include <vector>

namespace lumora::scene {

class CRangedBasedLODSelector : public ILODSelector {
public:
    static constexpr std::uint32_t Type = vnf::FourCC("rang");

    // Copies count values of each array as they are.
    CRangedBasedLODSelector(const float* thresholds, const float* hysteresis, unsigned count);
    // Keeps both arrays only when they have the same size and every threshold is above 0 and
    // above its hysteresis value; otherwise the selector has one level.
    CRangedBasedLODSelector(const std::vector<float>& thresholds, const std::vector<float>& hysteresis);

    std::uint32_t selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera,
                            const core::aabbox3d<float>& box, std::uint32_t currentLevel) const override;
    std::uint32_t getLODCount() const override { return static_cast<std::uint32_t>(Thresholds.size()) + 1; }
    std::uint32_t getType() const override { return Type; }
    void serialize(io::IWriteFile* file) const override;

    // The distance interval of level i (i below the threshold count): [near, far].
    void getRange(std::uint32_t i, float& nearDistance, float& farDistance) const;

    // 0 inside the box.
    static float distanceToBox(const core::vector3df& eye, const core::aabbox3d<float>& box);

    const std::vector<float>& getThresholds() const { return Thresholds; }
    const std::vector<float>& getHysteresis() const { return Hysteresis; }

private:
    std::vector<float> Thresholds;
    std::vector<float> Hysteresis;
};

} // namespace lumora::scene
