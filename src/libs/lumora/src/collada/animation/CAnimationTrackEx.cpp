/*
 * Evaluates a track at a point in time: locate turns the time into a key index, a flag for lying
 * between two keys and a blend ratio, and the key-based methods then produce the value. The get
 * variants write to a buffer, the apply variants hand the value to a target. The overloads with a
 * hint also pass an earlier key to locate.
 */
#include "lumora/collada/animation/CAnimationTrackEx.h"

#include <cstring>

namespace lumora::collada {

void CAnimationTrackEx::getValue(const SAnimationAccessor& accessor, float time, void* out,
                                 bool interpolate) const
{
    int key;
    bool between;
    float ratio;
    if (!locate(accessor, time, key, between, ratio))
        return;
    // key + 1 is used only when locate reports a time between two keys. With interpolate off the
    // value steps from key to key.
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
    // Hands the found key back, so that the caller can pass it in again next time.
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
    // A raw byte copy: both buffers need at least getValueSize() bytes and must not overlap.
    std::memcpy(out, target, static_cast<std::size_t>(getValueSize()));
}

} // namespace lumora::collada
