/*
 * Stores one weight per animator and a running count of the non-zero ones, so a blender can tell
 * none, one or several active inputs without a scan. Blending reads a packed copy, ActiveWeights,
 * which normalizeWeights scales to a sum of 1.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorBlenderBase.h"

namespace lumora::collada {

void CSceneNodeAnimatorBlenderBase::setWeight(int index, float weight)
{
    float& old = Weights[static_cast<std::size_t>(index)];
    if (old == 0.0f && weight != 0.0f)
        ++NonZeroCount;
    else if (old != 0.0f && weight == 0.0f)
        --NonZeroCount;
    old = weight;
}

void CSceneNodeAnimatorBlenderBase::normalizeWeights()
{
    const int n = NonZeroCount;
    if (n > 0) {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += ActiveWeights[static_cast<std::size_t>(i)];
        if (sum != 0.0f) {
            for (int i = 0; i < n; ++i)
                ActiveWeights[static_cast<std::size_t>(i)] /= sum;
            return;
        }
    }
    // Weights such as 0.5 and -0.5 cancel out and cannot be divided by their sum.
    if (!Weights.empty())
        ActiveWeights[0] = 1.0f;
}

void CSceneNodeAnimatorBlenderBase::resizeWeights(int count)
{
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Weights about to be cut off must leave the count first.
    for (std::size_t i = n; i < Weights.size(); ++i)
        if (Weights[i] != 0.0f)
            --NonZeroCount;
    Weights.resize(n, 0.0f);
    ActiveWeights.resize(n, 0.0f);
}

} // namespace lumora::collada
