#pragma once
// Animates a plain float in place (scalar particle-system parameters). Keys are single floats
// whatever the animation's quantisation says. Blends are weighted sums from 0, not normalised,
// also for a single value.
#include "lumora/collada/animation/CAnimationTrackEx.h"

namespace lumora::collada::animation_track {

class CFloatEx : public CAnimationTrackEx {
public:
    static const CFloatEx s_Instance;

    int getValueSize() const override { return 4; }
    void getIdentityValue(void* out) const override;
    void getBlendedValue(const void* values, const float* weights, int count, void* out) const override;
    void getAddedValue(const void* values, const float* weights, int count, void* out) const override;
    void applyBlendedValue(const void* values, const float* weights, int count, void* target,
                           const CApplicatorInfo* info) const override;
    void getKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio,
                          void* out) const override;
    void getKeyBasedValue(const SAnimationAccessor& accessor, int key, void* out) const override;
    using CAnimationTrackEx::applyValue;
    void applyValue(const void* value, void* target, const CApplicatorInfo* info) const override;
    SKeyLayout getKeyLayout() const override;

    static float keyValue(const SAnimationAccessor& accessor, int sampler, int key);
};

} // namespace lumora::collada::animation_track
