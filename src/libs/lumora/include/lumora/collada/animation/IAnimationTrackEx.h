#pragma once
// A track applicator: the stateless code that reads one kind of animation's keys, combines
// values and writes them into one kind of target. One shared instance exists per kind; every
// call gets what it works on through its arguments. A value is a buffer of getValueSize()
// bytes in the track's own format; several values lie one after another.
#include "lumora/collada/animation/CApplicatorInfo.h"

#include <cstdint>

namespace lumora::collada {

struct SAnimationAccessor;

// A 2-bit code per component (component c in bits 2c, 2c + 1): 0 take the reference value,
// 1 take the motion, 2 and 3 leave the output component alone.
using SAnimationTrackHandlingType = std::uint8_t;

using animation_track::CApplicatorInfo;

class IAnimationTrackEx {
public:
    static constexpr int DefaultType = 57;

    virtual ~IAnimationTrackEx() = default;

    virtual int getValueSize() const = 0;
    virtual void getIdentityValue(void* out) const = 0;
    virtual void getBlendedValue(const void* values, const float* weights, int count, void* out) const = 0;
    virtual void getDeltaValue(const void* /*values*/, int /*n*/, void* /*out*/) const {}
    virtual void getHandledValue(const void* /*values*/, int /*n*/, SAnimationTrackHandlingType /*handling*/,
                                 void* /*out*/) const
    {
    }
    virtual void getAddedValue(const void* values, const float* weights, int count, void* out) const = 0;
    virtual void applyBlendedValue(const void* /*values*/, const float* /*weights*/, int /*count*/,
                                   void* /*target*/, const CApplicatorInfo* /*info*/) const
    {
    }
    virtual void applyAddedValue(const void* /*values*/, const float* /*weights*/, int /*count*/,
                                 void* /*target*/, const CApplicatorInfo* /*info*/) const
    {
    }
    virtual void applyDeltaValue(const void* /*values*/, int /*n*/, void* /*target*/,
                                 const CApplicatorInfo* /*info*/) const
    {
    }
    // key1 is always key0 + 1 and 0 < ratio < 1 (the search's answer).
    virtual void getKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio,
                                  void* out) const = 0;
    virtual void getKeyBasedValue(const SAnimationAccessor& accessor, int key, void* out) const = 0;
    // Default: the target is taken as a value buffer.
    virtual void applyKeyBasedValue(const SAnimationAccessor& accessor, int key0, int key1, float ratio,
                                    void* target, const CApplicatorInfo* /*info*/) const
    {
        getKeyBasedValue(accessor, key0, key1, ratio, target);
    }
    virtual void applyKeyBasedValue(const SAnimationAccessor& accessor, int key, void* target,
                                    const CApplicatorInfo* /*info*/) const
    {
        getKeyBasedValue(accessor, key, target);
    }
    virtual void getValue(const SAnimationAccessor& accessor, float time, void* out, bool interpolate) const = 0;
    virtual void applyValue(const SAnimationAccessor& /*accessor*/, float /*time*/, void* /*target*/,
                            const CApplicatorInfo* /*info*/, bool /*interpolate*/) const
    {
    }
    virtual void getValue(const SAnimationAccessor& accessor, float time, void* out, int& hint,
                          bool interpolate) const = 0;
    virtual void applyValue(const SAnimationAccessor& /*accessor*/, float /*time*/, void* /*target*/,
                            const CApplicatorInfo* /*info*/, int& /*hint*/, bool /*interpolate*/) const
    {
    }
    virtual void applyValue(const void* value, void* target, const CApplicatorInfo* info) const = 0;
    virtual int getType() const { return DefaultType; }
};

} // namespace lumora::collada
