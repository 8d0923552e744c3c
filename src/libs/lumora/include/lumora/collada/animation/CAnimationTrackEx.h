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
    // or a cookie whose key does not belong to this animation's keys). Inline: it runs for
    // every track every frame.
    static bool locate(const SAnimationAccessor& accessor, float time, int& key, bool& interpolate, float& ratio)
    {
        if (accessor.samplerCount == 0 || accessor.samplers[0].keyCount == 0)
            return false;
        key = 0;
        ratio = 0.0f;
        interpolate = accessor.findKeyFrameNo(0, time, key, ratio);
        return usable(accessor, key, interpolate);
    }
    static bool locate(const SAnimationAccessor& accessor, float time, int hint, int& key, bool& interpolate,
                       float& ratio)
    {
        if (accessor.samplerCount == 0 || accessor.samplers[0].keyCount == 0)
            return false;
        key = 0;
        ratio = 0.0f;
        interpolate = accessor.findKeyFrameNo(0, time, key, ratio, hint);
        return usable(accessor, key, interpolate);
    }

private:
    // A cookie shared by animations whose key times differ could name a key this animation does
    // not have: such an answer gives no value rather than a read past the keys.
    static bool usable(const SAnimationAccessor& accessor, int key, bool& interpolate)
    {
        const int count = static_cast<int>(accessor.samplers[0].keyCount);
        if (key < 0 || key >= count)
            return false;
        if (interpolate && key + 1 >= count)
            interpolate = false;
        return true;
    }
};

} // namespace lumora::collada
