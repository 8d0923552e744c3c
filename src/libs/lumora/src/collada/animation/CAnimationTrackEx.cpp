#include "lumora/collada/animation/CAnimationTrackEx.h"

#include <cstring>

namespace lumora::collada {

namespace {

// A cookie shared by animations whose key times differ could name a key this animation does
// not have: such an answer gives no value rather than a read past the keys.
bool usable(const SAnimationAccessor& accessor, int key, bool& interpolate)
{
    const int count = static_cast<int>(accessor.samplers[0].keyCount);
    if (key < 0 || key >= count)
        return false;
    if (interpolate && key + 1 >= count)
        interpolate = false;
    return true;
}

} // namespace

bool CAnimationTrackEx::locate(const SAnimationAccessor& accessor, float time, int& key, bool& interpolate,
                               float& ratio)
{
    if (accessor.samplerCount == 0 || accessor.samplers[0].keyCount == 0)
        return false;
    key = 0;
    ratio = 0.0f;
    interpolate = accessor.findKeyFrameNo(0, time, key, ratio);
    return usable(accessor, key, interpolate);
}

bool CAnimationTrackEx::locate(const SAnimationAccessor& accessor, float time, int hint, int& key,
                               bool& interpolate, float& ratio)
{
    if (accessor.samplerCount == 0 || accessor.samplers[0].keyCount == 0)
        return false;
    key = 0;
    ratio = 0.0f;
    interpolate = accessor.findKeyFrameNo(0, time, key, ratio, hint);
    return usable(accessor, key, interpolate);
}

void CAnimationTrackEx::getValue(const SAnimationAccessor& accessor, float time, void* out,
                                 bool interpolate) const
{
    int key;
    bool between;
    float ratio;
    if (!locate(accessor, time, key, between, ratio))
        return;
    if (between && interpolate)
        getKeyBasedValue(accessor, key, key + 1, ratio, out);
    else
        getKeyBasedValue(accessor, key, out);
}

void CAnimationTrackEx::applyValue(const SAnimationAccessor& accessor, float time, void* target,
                                   const CApplicatorInfo* info, bool interpolate) const
{
    int key;
    bool between;
    float ratio;
    if (!locate(accessor, time, key, between, ratio))
        return;
    if (between && interpolate)
        applyKeyBasedValue(accessor, key, key + 1, ratio, target, info);
    else
        applyKeyBasedValue(accessor, key, target, info);
}

void CAnimationTrackEx::getValue(const SAnimationAccessor& accessor, float time, void* out, int& hint,
                                 bool interpolate) const
{
    int key;
    bool between;
    float ratio;
    if (!locate(accessor, time, hint, key, between, ratio))
        return;
    if (between && interpolate)
        getKeyBasedValue(accessor, key, key + 1, ratio, out);
    else
        getKeyBasedValue(accessor, key, out);
    hint = key;
}

void CAnimationTrackEx::applyValue(const SAnimationAccessor& accessor, float time, void* target,
                                   const CApplicatorInfo* info, int& hint, bool interpolate) const
{
    int key;
    bool between;
    float ratio;
    if (!locate(accessor, time, hint, key, between, ratio))
        return;
    if (between && interpolate)
        applyKeyBasedValue(accessor, key, key + 1, ratio, target, info);
    else
        applyKeyBasedValue(accessor, key, target, info);
    hint = key;
}

void CAnimationTrackEx::retrieveValue(const void* target, void* out) const
{
    std::memcpy(out, target, static_cast<std::size_t>(getValueSize()));
}

} // namespace lumora::collada
