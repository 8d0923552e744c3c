#pragma once
// What a track reads of one animation for one evaluation, and the key-frame search.
//
// The records of a database hold 32-bit references that res::File resolves with bounds checks.
// Doing that per track and per frame would cost more than the evaluation itself, so an accessor
// is bound once (per animation and key data block): bind() resolves every record and array the
// track will read and checks that each key the key times name has its value bytes in the value
// array, that the defaults and quantisation arrays are long enough for the track, and refuses
// (logged, false) anything else. Evaluations then read through the checked views only.
//
// Key times are frame numbers at 30 per second (unsigned 8 or 16 bits) or signed 32-bit
// milliseconds. A time converts to a key index and, between two keys of an interpolating
// sampler, a fraction towards the next key. Fractions are computed on key times truncated to
// whole milliseconds, so just before a frame key the later key already holds.
#include "lumora/collada/file/SAnimation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lumora::res {
class File;
}

namespace lumora::collada {

class CAnimationTrackEx;

// One frame in milliseconds, in single precision (1000 / 30 rounded).
inline constexpr float kFrameMs = 33.333332f;

// The last search's answer, kept by a caller between evaluations. With `enabled`, evaluations
// at the time of the last search reuse its answer without looking at key data: callers enable
// it only for animations that share one key-time array, and reset() it when that changes.
struct SAnimationAccessorCookie {
    float ratio = 0.0f;
    float lastTime = std::numeric_limits<float>::quiet_NaN(); // equals no time
    std::int32_t keyIndex = 0;
    std::uint8_t interpolate = 0;
    std::uint8_t enabled = 0;

    void reset()
    {
        ratio = 0.0f;
        lastTime = std::numeric_limits<float>::quiet_NaN();
        keyIndex = 0;
        interpolate = 0;
    }
};

// The checked view of one sampler: its key times and the first byte of its key values.
struct SAnimationSamplerKeys {
    const std::uint8_t* values = nullptr; // key k's value starts at values + k * stride
    std::uint32_t stride = 0;
    std::uint32_t keyCount = 0;
    const std::uint8_t* times = nullptr;
    std::int32_t encoding = 0;      // key-time encoding; others have no search
    std::int32_t interpolation = 0; // 0: hold each key
    std::uint32_t valueBytes = 0;   // bytes from `values` to the end of the value array
    std::int32_t channelKind = 0;   // of the channel record parallel to this sampler

    const std::uint8_t* key(int k) const { return values + static_cast<std::size_t>(k) * stride; }
};

// What a track reads per key and of the animation's records, for bind() to check.
struct SKeyLayout {
    std::uint32_t keyBytes = 4;        // bytes read from one key's value
    std::uint32_t defaultBytes = 0;    // bytes read from the default value (0: not read)
    std::uint32_t quantComponents = 0; // scales and offsets read (0: quantisation ignored)
    bool allSamplers = false;          // reads every sampler, not only the first
};

// The key interval of sampler 0 where the last hinted search stopped: a hinted search from
// `key` at a time in [from, until) finds `key` and interpolates towards the next key with the
// fraction (time - start) / length, which there always lies strictly between 0 and 1, so it is
// answered without reading key times or testing the fraction. The bounds are taken a few units
// in the last place inside the exact ones (frame times convert with a division) and end at the
// next key's whole millisecond; times near them take the full search. At exactly `next`, the
// next key's own time, the same search finds the next key alone unless the key after it is not
// later.
//
// The test is one subtraction and one comparison: `from` and `until` lie above 0, where floats
// order as their bit patterns do, and the key sits above `from` in one word (see holds()).
//
// The two keys' value bytes are copied in (key data does not change while an accessor is
// bound): an evaluation inside the interval then reads the accessor's first cache line and no
// key data.
struct SAnimationKeyInterval {
    static constexpr std::uint32_t KeyBytes = 16; // the most a track reads of one key

    std::uint64_t keyFrom = ~std::uint64_t{0}; // key in the high half, `from`'s bits in the low
    std::uint32_t span = 0;                    // `until`'s bits less `from`'s; 0: empty
    float start = 0.0f;                        // key `key`'s time in whole milliseconds
    float length = 0.0f;                       // whole milliseconds to the next key, never 0
    float next = std::numeric_limits<float>::quiet_NaN(); // the next key's own time
    // Sampler 0's value bytes of key `key` and of the next key, as far as the value array holds.
    std::uint8_t keys[2][KeyBytes] = {};

    static std::uint32_t bits(float x)
    {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    }
    static float fromBits(std::uint32_t b)
    {
        float x;
        std::memcpy(&x, &b, 4);
        return x;
    }
    std::int32_t key() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(keyFrom >> 32)); }
    float from() const { return fromBits(static_cast<std::uint32_t>(keyFrom)); }
    float until() const { return fromBits(static_cast<std::uint32_t>(keyFrom) + span); }
    // Key k from `from` to before `until`, both finite and above 0; empty unless from < until.
    void set(std::int32_t k, float first, float last)
    {
        keyFrom = (std::uint64_t{static_cast<std::uint32_t>(k)} << 32) | bits(first);
        span = first < last ? bits(last) - bits(first) : 0;
    }
    // hint == key and from <= time < until. With the hint and the time's bits in one word less
    // keyFrom: another hint leaves 2^32 or more (a borrow from the low half can cancel a hint of
    // key + 1 only when the time's bits lie below `from`'s, and then 2^32 less what is left
    // exceeds any span, both bit patterns being below 2^31); a time below `from` borrows; a
    // time at or past `until`, a negative one (sign bit set), an infinite one or NaN leaves at
    // least the span.
    bool holds(int hint, float time) const
    {
        const std::uint64_t at = (std::uint64_t{static_cast<std::uint32_t>(hint)} << 32) | bits(time);
        return at - keyFrom < span;
    }
};

// What a frame inside a remembered interval reads of an accessor (the cookie and the interval
// with its keys) fills its first cache line: a player walks one accessor per track per frame.
struct alignas(64) SAnimationAccessor {
    static constexpr int MaxSamplers = 8;

    SAnimationAccessorCookie* cookie = nullptr;
    // Written by hinted searches through const accessors, as the cookie is: an accessor belongs
    // to one player, evaluated on one thread, and its views and key data do not change while it
    // is bound (binding again, or assigning a fresh accessor, forgets the interval).
    mutable SAnimationKeyInterval interval;
    int samplerCount = 0;
    std::int32_t valueEncoding = 2; // 0 signed 8-bit, 1 signed 16-bit, 2 float
    SAnimationSamplerKeys samplers[MaxSamplers];

    const SAnimation* animation = nullptr;
    const SAnimationData* data = nullptr;
    const float* scale = nullptr;
    const float* offset = nullptr;
    std::uint32_t quantCount = 0; // scales and offsets available
    const std::uint8_t* defaults = nullptr;
    std::uint32_t defaultBytes = 0;
    std::uint32_t defaultMask = 0;
    std::int32_t defaultCount = 0;

    // Resolves and checks everything `track` reads of `animation` (a record of `file`) with the
    // key data block `data` (held by `file`, or inside its image). False, with a logged error,
    // when something is missing or lies outside its bytes; the accessor then holds no keys.
    bool bind(const res::File& file, const SAnimation* animation, const SAnimationData* data,
              const CAnimationTrackEx& track, SAnimationAccessorCookie* cookie = nullptr);
    // Checks a layout against views already filled in (bind() ends with it; tests that build
    // views by hand use it too).
    bool check(const SKeyLayout& layout) const;

    // Default component i as a float (the record's bytes need not be aligned).
    float defaultFloat(int i) const
    {
        float v;
        std::memcpy(&v, defaults + 4 * i, 4);
        return v;
    }

    // Time of stored key time s, in milliseconds, and its whole-millisecond boundary.
    template <class T, int RATE>
    static float keyTime(T s)
    {
        if constexpr (RATE == 1000)
            return static_cast<float>(s);
        else
            return static_cast<float>(s) * kFrameMs;
    }
    template <class T, int RATE>
    static std::int64_t keyTimeWhole(T s)
    {
        if constexpr (RATE == 1000)
            return s;
        else
            return static_cast<std::int64_t>(static_cast<float>(s) * kFrameMs);
    }

    template <class T>
    static T timeAt(const std::uint8_t* times, std::uint32_t i)
    {
        T v;
        std::memcpy(&v, times + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
        return v;
    }

    // The greatest index in 1..last whose time is at or before d, or 0.
    template <class T>
    static int binarySearch(const std::uint8_t* times, int last, float d)
    {
        if (last <= 0)
            return last;
        int lo = 1;
        int hi = last;
        while (lo <= hi) {
            const int mid = (lo + hi) >> 1;
            if (d < static_cast<float>(timeAt<T>(times, static_cast<std::uint32_t>(mid))))
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return hi;
    }

    // Steps shared by every search once a key k at or before the time is found.
    template <class T, int RATE>
    bool answer(const SAnimationSamplerKeys& s, int k, float time, int& key, float& ratio) const
    {
        key = k;
        const int last = static_cast<int>(s.keyCount) - 1;
        const T tk = timeAt<T>(s.times, static_cast<std::uint32_t>(k));
        if (time == keyTime<T, RATE>(tk) || k >= last || s.interpolation == 0)
            return false;
        const std::int64_t t0 = keyTimeWhole<T, RATE>(tk);
        const std::int64_t t1 = keyTimeWhole<T, RATE>(timeAt<T>(s.times, static_cast<std::uint32_t>(k + 1)));
        if (t1 == t0) {
            // Two keys at one whole millisecond: the later one holds (no division by zero).
            ratio = time < static_cast<float>(t0) ? 0.0f : 1.0f;
            key = time < static_cast<float>(t0) ? k : k + 1;
            return false;
        }
        return fraction(k, time, static_cast<float>(t0), static_cast<float>(t1 - t0), key, ratio);
    }

    // The fraction from key k (at whole millisecond `start`, `length` before the next key): at
    // 1 or past it the next key holds, before k key k holds.
    static bool fraction(int k, float time, float start, float length, int& key, float& ratio)
    {
        const float f = (time - start) / length;
        if (f > 1.0f || f == 1.0f) {
            ratio = 1.0f;
            key = k + 1;
            return false;
        }
        if (f < 0.0f) {
            ratio = 0.0f;
            return false;
        }
        ratio = f;
        return f != 0.0f;
    }

    // The neighbouring floats of a finite x.
    static float nextUp(float x)
    {
        if (x == 0.0f)
            return std::numeric_limits<float>::denorm_min();
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        b = (b >> 31) ? b - 1 : b + 1;
        std::memcpy(&x, &b, 4);
        return x;
    }
    static float nextDown(float x) { return -nextUp(-x); }
    // n floats down from x: one integer step while x stays above 0 (the common case: a key
    // time past the first frame).
    static float nextDown(float x, std::uint32_t n)
    {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        if (x > 0.0f && b >= n) {
            b -= n;
            std::memcpy(&x, &b, 4);
            return x;
        }
        for (; n > 0; --n)
            x = nextDown(x);
        return x;
    }

    // The float n units in the last place from a finite x above 0, staying above 0.
    static float stepPositive(float x, std::int32_t n)
    {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        b += static_cast<std::uint32_t>(n);
        std::memcpy(&x, &b, 4);
        return x;
    }

    // Remembers the interval of key k, where a hinted search has just stopped, when an
    // evaluation could interpolate in it (k is not the last key, the sampler interpolates and the
    // two keys' whole milliseconds rise from 0 or later to 2^24 at most: in that range
    // time - start is exact and below length, so the fraction needs no test). Playback that stops
    // at a key's own time goes on in that key's interval next frame.
    template <class T, int RATE>
    void rememberInterval(int k) const
    {
        const SAnimationSamplerKeys& s = samplers[0];
        if (k < 0 || static_cast<std::uint32_t>(k) + 1 >= s.keyCount || s.interpolation == 0)
            return;
        const T tk = timeAt<T>(s.times, static_cast<std::uint32_t>(k));
        const std::int64_t t0 = keyTimeWhole<T, RATE>(tk);
        if (t0 < 0)
            return;
        const T tn = timeAt<T>(s.times, static_cast<std::uint32_t>(k + 1));
        const std::int64_t t1 = keyTimeWhole<T, RATE>(tn);
        if (t1 <= t0 || t1 > (std::int64_t{1} << 24))
            return;
        const std::size_t at = static_cast<std::size_t>(k) * s.stride;
        copyKey(interval.keys[0], s, at);
        copyKey(interval.keys[1], s, at + s.stride);
        // Past key k's own time (which holds that key alone) and at or past it in the search's
        // units: for frames, time / kFrameMs >= tk holds exactly from just above tk * kFrameMs.
        // From 2^-64 on, a fraction from a start at 0 cannot underflow to 0.
        const float first = keyTime<T, RATE>(tk);
        remember<T, RATE>(k, first > 0.0f ? stepPositive(first, 1) : 0x1p-64f, static_cast<float>(t0),
                          static_cast<float>(t1), tn);
    }
    // rememberInterval(key + 1) after nextKeyAlone() with a key after the next one, at stored
    // time tn: what it needs of the next key (its own time, `next`, its whole millisecond,
    // where this interval ends, and its value bytes, this interval's second key) is here.
    template <class T, int RATE>
    void rememberNext(T tn) const
    {
        const SAnimationSamplerKeys& s = samplers[0];
        const int k = interval.key() + 1;
        if (s.interpolation == 0)
            return;
        const std::int64_t t1 = keyTimeWhole<T, RATE>(tn);
        // Frame times stay below 2^24 milliseconds.
        if (RATE == 1000 && t1 > (std::int64_t{1} << 24))
            return;
        // Whole milliseconds to 2^24 add and convert exactly. tn is later than the next key:
        // its whole millisecond is too (frames lie 33 apart).
        const float start = interval.start + interval.length;
        const float whole = static_cast<float>(t1);
        std::memcpy(interval.keys[0], interval.keys[1], SAnimationKeyInterval::KeyBytes);
        // `next` is 1 or later: a whole millisecond lies between it and the previous key's.
        remember<T, RATE>(k, stepPositive(interval.next, 1), start, whole, tn);
        copyKey(interval.keys[1], s, (static_cast<std::size_t>(k) + 1) * s.stride);
    }
    // The interval of key k from `from` (above key k's own time) and whole millisecond `start`
    // to the next key's, `whole` (0 <= start < whole <= 2^24: the length is exact), tn being
    // the next key's stored time.
    template <class T, int RATE>
    void remember(int k, float from, float start, float whole, T tn) const
    {
        interval.start = start;
        interval.length = whole - start;
        // Before the next key's whole millisecond (from there on that key holds) and, for
        // frames, three units below tn * kFrameMs, where the rounded quotient stays below tn.
        const float exact = keyTime<T, RATE>(tn);
        if constexpr (RATE == 1000) {
            interval.set(k, from, whole);
        } else {
            const float below = stepPositive(exact, -3);
            interval.set(k, from, below < whole ? below : whole);
        }
        interval.next = exact;
    }
    // The value bytes of the key at byte `at` of the value array into `to`: KeyBytes, or up to
    // the array's end (what a checked track reads of the last key) and zeros after.
    static void copyKey(std::uint8_t* to, const SAnimationSamplerKeys& s, std::size_t at)
    {
        if (at + SAnimationKeyInterval::KeyBytes <= s.valueBytes)
            std::memcpy(to, s.values + at, SAnimationKeyInterval::KeyBytes);
        else
            copyLastKey(to, s, at);
    }
    // Out of line: a crossing's path then makes no call but this last one.
    static void copyLastKey(std::uint8_t* to, const SAnimationSamplerKeys& s, std::size_t at);

    // The hinted search on sampler 0 that remembers the interval it stops in.
    // The search works on locals: stores through the references could alias the key times and
    // would make the interval's computation read and convert them again.
    template <class T, int RATE>
    bool findKeyFrameNoRemembered(float time, int& key, float& ratio, int hint) const
    {
        int k = key;
        float r = ratio;
        const bool interpolates = findKeyFrameNoEx<T, RATE>(0, time, k, r, hint);
        rememberInterval<T, RATE>(k);
        key = k;
        ratio = r;
        return interpolates;
    }
    // Out of line: the inline part of a hinted search is the remembered interval's test.
    bool searchRemembering(float time, int& key, float& ratio, int hint) const;

    // Plain search over sampler `sampler`'s key times. True: interpolate between key and
    // key + 1 with ratio; false: key alone holds. No keys: key 0, false, nothing read.
    template <class T, int RATE>
    bool findKeyFrameNoEx(int sampler, float time, int& key, float& ratio) const
    {
        const SAnimationSamplerKeys& s = samplers[sampler];
        if (s.keyCount == 0) {
            key = 0;
            return false;
        }
        const float d = RATE == 1000 ? time : time / kFrameMs;
        const int k = binarySearch<T>(s.times, static_cast<int>(s.keyCount) - 1, d);
        return answer<T, RATE>(s, k, time, key, ratio);
    }

    // Hinted search: starts from the key of the previous time and looks up to two keys ahead
    // or one back before it falls back to the binary search.
    template <class T, int RATE>
    bool findKeyFrameNoEx(int sampler, float time, int& key, float& ratio, int hint) const
    {
        const SAnimationSamplerKeys& s = samplers[sampler];
        if (s.keyCount == 0) {
            key = 0;
            return false;
        }
        const int last = static_cast<int>(s.keyCount) - 1;
        const float d = RATE == 1000 ? time : time / kFrameMs;
        auto t = [&](int i) { return static_cast<float>(timeAt<T>(s.times, static_cast<std::uint32_t>(i))); };
        auto interval = [&](int k) {
            if (t(k) <= d && d <= t(k + 1))
                return k;
            return binarySearch<T>(s.times, last, d);
        };
        const int p = hint > last ? last : (hint < 0 ? 0 : hint);
        int k;
        if (d < t(p) && p > 0)
            k = interval(p - 1);
        else if (p >= last)
            k = p;
        else if (d < t(p + 1))
            k = interval(p);
        else if (p + 1 >= last)
            k = p + 1;
        else if (d < t(p + 2))
            k = interval(p + 1);
        else if (p + 2 >= last)
            k = p + 2;
        else
            k = interval(p + 2);
        return answer<T, RATE>(s, k, time, key, ratio);
    }

    // The search of the sampler's encoding; false with outputs untouched for other encodings.
    bool search(int sampler, float time, int& key, float& ratio) const
    {
        switch (samplers[sampler].encoding) {
        case EKT_FRAMES_U8: return findKeyFrameNoEx<std::uint8_t, 30>(sampler, time, key, ratio);
        case EKT_FRAMES_U16: return findKeyFrameNoEx<std::uint16_t, 30>(sampler, time, key, ratio);
        case EKT_MILLISECONDS_S32: return findKeyFrameNoEx<std::int32_t, 1000>(sampler, time, key, ratio);
        default: return false;
        }
    }
    bool search(int sampler, float time, int& key, float& ratio, int hint) const
    {
        switch (samplers[sampler].encoding) {
        case EKT_FRAMES_U8: return findKeyFrameNoEx<std::uint8_t, 30>(sampler, time, key, ratio, hint);
        case EKT_FRAMES_U16: return findKeyFrameNoEx<std::uint16_t, 30>(sampler, time, key, ratio, hint);
        case EKT_MILLISECONDS_S32:
            return findKeyFrameNoEx<std::int32_t, 1000>(sampler, time, key, ratio, hint);
        default: return false;
        }
    }

    // The search through the cookie when it is enabled: a time equal to the cookie's reuses
    // its answer without a search.
    bool findKeyFrameNo(int sampler, float time, int& key, float& ratio, int hint) const
    {
        if (cookie && cookie->enabled) {
            if (time != cookie->lastTime) {
                cookie->lastTime = time;
                int k = cookie->keyIndex;
                float r = cookie->ratio;
                const bool known = samplers[sampler].encoding == EKT_FRAMES_U8 ||
                                   samplers[sampler].encoding == EKT_FRAMES_U16 ||
                                   samplers[sampler].encoding == EKT_MILLISECONDS_S32;
                if (known) {
                    cookie->interpolate = search(sampler, time, k, r, hint) ? 1 : 0;
                    cookie->keyIndex = k;
                    cookie->ratio = r;
                }
            }
            ratio = cookie->ratio;
            key = cookie->keyIndex;
            return cookie->interpolate != 0;
        }
        if (sampler != 0)
            return search(sampler, time, key, ratio, hint);
        if (inInterval(time, hint)) {
            key = hint;
            ratio = intervalFraction(time);
            return true;
        }
        return searchRemembering(time, key, ratio, hint);
    }

    // Playback mostly stays in the interval of the last frame: no key times are read then.
    bool inInterval(float time, int hint) const
    {
        return interval.holds(hint, time);
    }
    // The fraction inside the remembered interval: above 0 and below 1 there.
    float intervalFraction(float time) const { return (time - interval.start) / interval.length; }
    // Playback that left the remembered interval at exactly the next key's own time, `next`,
    // with the interval's key as hint and no enabled cookie: the hinted search finds the next
    // key alone there, unless the key after it is not later (see nextKeyAlone()). Its value
    // bytes are the interval's second key. The fraction is not known (the search's depends on
    // how the time converts), so only evaluations that take the key alone use this.
    bool atNextKey(float time, int hint) const
    {
        return hint == interval.key() && time == interval.next && !(cookie && cookie->enabled);
    }
    // After atNextKey(), for key times stored as T at RATE: false when the key after the next
    // one is not later (the search answers then); else true, with `after` telling whether there
    // is such a key and tn its stored time. Later in stored time is later in `next`'s units:
    // frames lie 33 milliseconds apart, far beyond a rounding step.
    template <class T, int RATE>
    bool nextKeyAlone(bool& after, T& tn) const
    {
        const SAnimationSamplerKeys& s = samplers[0];
        const std::uint32_t i = static_cast<std::uint32_t>(interval.key()) + 2;
        after = i < s.keyCount;
        if (!after)
            return true;
        tn = timeAt<T>(s.times, i);
        return keyTime<T, RATE>(tn) > interval.next;
    }
    // The same with the plain search.
    bool findKeyFrameNo(int sampler, float time, int& key, float& ratio) const
    {
        if (cookie && cookie->enabled) {
            if (time != cookie->lastTime) {
                cookie->lastTime = time;
                int k = cookie->keyIndex;
                float r = cookie->ratio;
                const std::int32_t e = samplers[sampler].encoding;
                if (e == EKT_FRAMES_U8 || e == EKT_FRAMES_U16 || e == EKT_MILLISECONDS_S32) {
                    cookie->interpolate = search(sampler, time, k, r) ? 1 : 0;
                    cookie->keyIndex = k;
                    cookie->ratio = r;
                }
            }
            ratio = cookie->ratio;
            key = cookie->keyIndex;
            return cookie->interpolate != 0;
        }
        return search(sampler, time, key, ratio);
    }
};

// An evaluation inside the remembered interval reads the first cache line only.
static_assert(offsetof(SAnimationAccessor, interval) + sizeof(SAnimationKeyInterval) <= 64);

} // namespace lumora::collada
