/*
 * Reads, interpolates and blends animation values that are single floats. Keys are read through an
 * accessor's sampler and written to untyped memory, while blending works on packed arrays of
 * floats with one weight per value. The weight track's apply methods write their key value
 * straight into the target.
 */
#include "lumora/collada/animation/CFloatEx.h"

#include "lumora/collada/animation/CApplyValueEx.h"
#include "lumora/collada/animation/CWeightEx.h"

namespace lumora::collada::animation_track {

const CFloatEx CFloatEx::s_Instance;
const CWeightEx CWeightEx::s_Instance;

namespace {

// Weights are used as given, without dividing by their sum; a count of zero gives 0. Values 4 and
// 8 with weights 0.25 and 0.75 give 1 + 6 = 7.
float weightedSum(const void* values, const float* weights, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[i] * loadValue<float>(values, i);
    return sum;
}

} // namespace

float CFloatEx::keyValue(const SAnimationAccessor& accessor, int sampler, int key)
{
    return loadValue<float>(accessor.samplers[sampler].key(key), 0);
}

void CFloatEx::getIdentityValue(void* out) const
{
    storeValue(out, 0.0f);
}

void CFloatEx::getBlendedValue(const void* values, const float* weights, int count, void* out) const
{
    storeValue(out, weightedSum(values, weights, count));
}

void CFloatEx::getAddedValue(const void* values, const float* weights, int count, void* out) const
{
    storeValue(out, weightedSum(values, weights, count));
}

void CFloatEx::applyBlendedValue(const void* values, const float* weights, int count, void* target,
                                 const CApplicatorInfo*) const
{
    storeValue(target, weightedSum(values, weights, count));
}

// Interpolates between key0 and the key right after it, so key0 must not be the last key; the
// second key argument is not used. Values 2 and 6 at ratio 0.25 give 3.
void CFloatEx::getKeyBasedValue(const SAnimationAccessor& accessor, int key0, int, float ratio, void* out) const
{
    const float v0 = keyValue(accessor, 0, key0);
    const float v1 = keyValue(accessor, 0, key0 + 1);
    storeValue(out, v0 + ratio * (v1 - v0));
}

void CFloatEx::getKeyBasedValue(const SAnimationAccessor& accessor, int key, void* out) const
{
    storeValue(out, keyValue(accessor, 0, key));
}

void CFloatEx::applyValue(const void* value, void* target, const CApplicatorInfo*) const
{
    // Copies the four bytes of one float, so neither pointer needs to be aligned.
    std::memcpy(target, value, 4);
}

SKeyLayout CFloatEx::getKeyLayout() const
{
    return SKeyLayout{};
}

// The target itself serves as the output buffer, so it must have room for the value.
void CWeightEx::applyKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio,
                                   void* target, const CApplicatorInfo*) const
{
    getKeyBasedValue(accessor, key0, key1, ratio, target);
}

void CWeightEx::applyKeyBasedValue(const SAnimationAccessor& accessor, int key, void* target,
                                   const CApplicatorInfo*) const
{
    getKeyBasedValue(accessor, key, target);
}

} // namespace lumora::collada::animation_track
