#pragma once
// Shows and hides a scene node. A key counts as visible from 1.0 up (NaN hides); visibility
// never interpolates: between two keys the earlier decides. Blending hides the node when any
// contributor of nonzero weight is hidden; adding shows it when any such contributor is visible.
// The value is a 32-bit integer, 1 visible, 0 hidden.
#include "lumora/collada/animation/CAnimationTrackEx.h"

namespace lumora::collada::animation_track {

class CVisibilityEx final : public CAnimationTrackEx {
public:
    static const CVisibilityEx s_Instance;

    int getValueSize() const override { return 4; }
    void getIdentityValue(void* out) const override;
    void getBlendedValue(const void* values, const float* weights, int count, void* out) const override;
    void getAddedValue(const void* values, const float* weights, int count, void* out) const override;
    void applyBlendedValue(const void* values, const float* weights, int count, void* target,
                           const CApplicatorInfo* info) const override;
    void applyAddedValue(const void* values, const float* weights, int count, void* target,
                         const CApplicatorInfo* info) const override;
    void getKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio,
                          void* out) const override;
    void getKeyBasedValue(const SAnimationAccessor& accessor, int key, void* out) const override;
    void applyKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio, void* target,
                            const CApplicatorInfo* info) const override;
    void applyKeyBasedValue(const SAnimationAccessor& accessor, int key, void* target,
                            const CApplicatorInfo* info) const override;
    using CAnimationTrackEx::applyValue;
    void applyValue(const void* value, void* target, const CApplicatorInfo* info) const override;
    void retrieveValue(const void* target, void* out) const override;
    SKeyLayout getKeyLayout() const override;
};

} // namespace lumora::collada::animation_track
