#pragma once
// The weights of a blender: one per child, the count of those that are not exactly 0 (only
// they take part), and the compacted weights of the children of the current evaluation, which
// normal blending scales to sum 1. Negative weights are allowed and kept.
#include <vector>

namespace lumora::collada {

class CSceneNodeAnimatorBlenderBase {
public:
    CSceneNodeAnimatorBlenderBase() = default;

    // Keeps the non-zero count exact. index must be below the child count.
    void setWeight(int index, float weight);
    float getWeight(int index) const { return Weights[static_cast<std::size_t>(index)]; }
    // Scales the first non-zero-count active weights to sum 1; when there are none or they sum
    // to 0, the first active weight becomes 1 and the rest stay.
    void normalizeWeights();

    int getNonZeroWeightCount() const { return NonZeroCount; }
    bool isAdditive() const { return Additive != 0; }
    void setAdditive(bool additive) { Additive = additive ? 1u : 0u; }
    const std::vector<float>& getWeights() const { return Weights; }
    std::vector<float>& getActiveWeights() { return ActiveWeights; }
    const std::vector<float>& getActiveWeights() const { return ActiveWeights; }

protected:
    // Sizes both arrays to the child count; new entries are 0 and do not count. Removed ones
    // must have been set to 0 first.
    void resizeWeights(int count);

    std::vector<float> Weights;
    std::vector<float> ActiveWeights;
    int NonZeroCount = 0;
    unsigned Additive = 0;
};

} // namespace lumora::collada
