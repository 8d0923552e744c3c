#pragma once
// Animates one morph target's weight: a float track of its own, so that morph weights have
// their own applicator.
#include "lumora/collada/animation/CFloatEx.h"

namespace lumora::collada::animation_track {

class CWeightEx final : public CFloatEx {
public:
    static const CWeightEx s_Instance;

    void applyKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio, void* target,
                            const CApplicatorInfo* info) const override;
    void applyKeyBasedValue(const SAnimationAccessor& accessor, int key, void* target,
                            const CApplicatorInfo* info) const override;
};

} // namespace lumora::collada::animation_track
