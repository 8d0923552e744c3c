#pragma once
// Base of every track applicator: evaluation at a time (key search, then the key-based
// operations) and reading a target's current value. Tracks say what they read per key
// (getKeyLayout) so that an accessor can be checked once when it is bound.
#include "lumora/collada/animation/IAnimationTrackEx.h"
#include "lumora/collada/animation/SAnimationAccessor.h"

namespace lumora::collada {

class CAnimationTrackEx : public IAnimationTrackEx {
public:
    void getValue(const SAnimationAccessor& accessor, float time, void* out, bool interpolate) const override;
    void applyValue(const SAnimationAccessor& accessor, float time, void* target, const CApplicatorInfo* info,
                    bool interpolate) const override;
    void getValue(const SAnimationAccessor& accessor, float time, void* out, int& hint,
                  bool interpolate) const override;
    void applyValue(const SAnimationAccessor& accessor, float time, void* target, const CApplicatorInfo* info,
                    int& hint, bool interpolate) const override;
    using IAnimationTrackEx::applyValue;

    // Copies getValueSize() bytes from the target.
    virtual void retrieveValue(const void* target, void* out) const;

    virtual SKeyLayout getKeyLayout() const = 0;

protected:
    // Key and interpolation at a time on sampler 0, or false when there is no value (no keys,
    // or a cookie whose key does not belong to this animation's keys).
    static bool locate(const SAnimationAccessor& accessor, float time, int& key, bool& interpolate,
                       float& ratio);
    static bool locate(const SAnimationAccessor& accessor, float time, int hint, int& key, bool& interpolate,
                       float& ratio);
};

} // namespace lumora::collada
