#pragma once
// Animates a material's texture matrix: offset U, offset V, rotation in degrees, scale U and
// scale V (five floats, identity {0, 0, 0, 1, 1}). One animation holds one sampler per animated
// component, chosen by the kind of its parallel channel (115 + component); components without a
// sampler keep the animation's default value. The result is written as the material's matrix
// parameter named by the CMaterialApplicatorInfo: coordinates shifted by the offsets, then rotated
// and scaled about the texture centre (0.5, 0.5).
//
// Each sampler is searched on its own key times, and interpolates on its own answer; keys
// given by index are clamped to each sampler's keys. Blends leave their inputs alone and blend
// the scales about 1: scale = 1 + sum of w (s - 1), so that weights summing to 1 average them.
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/core/CMatrix4.h"

#include <array>

namespace lumora::collada::animation_track {

class CTextureTransformEx final : public CAnimationTrackEx {
public:
    using Value = std::array<float, 5>;
    static constexpr int FirstKind = 115;
    static const CTextureTransformEx Instance;

    int getValueSize() const override { return 20; }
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
    void getValue(const SAnimationAccessor& accessor, float time, void* out, bool interpolate) const override;
    void applyValue(const SAnimationAccessor& accessor, float time, void* target, const CApplicatorInfo* info,
                    bool interpolate) const override;
    void getValue(const SAnimationAccessor& accessor, float time, void* out, int& hint,
                  bool interpolate) const override;
    void applyValue(const SAnimationAccessor& accessor, float time, void* target, const CApplicatorInfo* info,
                    int& hint, bool interpolate) const override;
    void applyValue(const void* value, void* target, const CApplicatorInfo* info) const override;
    // A material's current transform is not read back.
    void retrieveValue(const void* target, void* out) const override;
    SKeyLayout getKeyLayout() const override;

    // The value at a time, each sampler searched on its own keys (through the cookie when it is
    // enabled). Without any keys the output keeps what it held.
    static void getValueEx(const SAnimationAccessor& accessor, float time, Value& out, bool interpolate);
    // The matrix a value stands for.
    static core::CMatrix4<float> getMatrix(const Value& value);
};

} // namespace lumora::collada::animation_track
