#pragma once
// The track applicator family: one final class per (value, key encoding, target) assembled from
// a mixin M that names three parts:
//   M::Interpreter  reads keys: decode(one key), lerp(two keys, fraction), and the layout it reads;
//   M::Blender      combines values: weighted sums, rotation blends, deltas, identities;
//   M::Target       writes a value into the target and reads it back.
// Every member is its own instantiation so decoding, interpolation and writing inline for the
// exact types; values live in fixed-size locals, nothing allocates. Value buffers handed in by
// callers are packed blocks with no alignment promise, so they are read and written by memcpy.
#include "lumora/collada/animation/CAnimationTrackEx.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The searched paths of an evaluation keep its arguments as they are (GCC would otherwise
// clone them without the unused object), so the inline path reaches them with a plain jump.
#if defined(__GNUC__) && !defined(__clang__)
#define LUMORA_TRACK_SEARCHED_PATH [[gnu::noinline, gnu::noclone]]
#else
#define LUMORA_TRACK_SEARCHED_PATH [[gnu::noinline]]
#endif

namespace lumora::collada::animation_track {

template <class V>
inline V loadValue(const void* values, int i)
{
    V v;
    std::memcpy(&v, static_cast<const unsigned char*>(values) + static_cast<std::size_t>(i) * sizeof(V), sizeof(V));
    return v;
}

template <class V>
inline void storeValue(void* out, const V& v)
{
    std::memcpy(out, &v, sizeof(V));
}
// Element by element: the compiler then stores straight from registers instead of through a
// copy on the stack.
template <std::size_t N>
inline void storeValue(void* out, const std::array<float, N>& v)
{
    for (std::size_t i = 0; i < N; ++i)
        std::memcpy(static_cast<unsigned char*>(out) + i * sizeof(float), &v[i], sizeof(float));
}

// A float sum truncated toward zero, low 8 bits kept (sums are not clamped); NaN and sums
// beyond 64 bits give 0 instead of undefined behaviour.
inline std::uint8_t truncByte(float v)
{
    if (!(v > -9.2e18f && v < 9.2e18f))
        return 0;
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) & 0xFFu);
}

// ---- key encodings: K is float, std::int16_t ("short"), std::int8_t ("char") or, for colour
// bytes that are never quantised, std::uint8_t.

template <class K>
inline constexpr bool kQuantized = std::is_same_v<K, std::int16_t> || std::is_same_v<K, std::int8_t>;

// Element e of a key, decoded with scale and offset q (quantised encodings only).
template <class K>
inline float decodeKey(const SAnimationAccessor& a, const std::uint8_t* key, int e, int q)
{
    K stored;
    std::memcpy(&stored, key + static_cast<std::size_t>(e) * sizeof(K), sizeof(K));
    if constexpr (kQuantized<K>)
        return a.offset[q] + static_cast<float>(stored) * a.scale[q];
    else
        return static_cast<float>(stored);
}

// ---- blenders

// Weighted sums of N floats (CBlender<float, N, SUseDefaultBlender>).
template <int N>
struct CBlenderFloat {
    using Value = std::array<float, N>;

    static void identity(Value& out) { out.fill(0.0f); }

    // Count 1 passes the value through, its weight ignored; otherwise a sum from 0, not
    // normalised by the weights.
    static void blend(const void* values, const float* weights, int count, Value& out)
    {
        if (count == 1) {
            out = loadValue<Value>(values, 0);
            return;
        }
        out.fill(0.0f);
        for (int i = 0; i < count; ++i) {
            const Value v = loadValue<Value>(values, i);
            for (int c = 0; c < N; ++c)
                out[c] += weights[i] * v[c];
        }
    }
    static void add(const void* values, const float* weights, int count, Value& out)
    {
        blend(values, weights, count, out);
    }
    static void delta(const void* values, int n, Value& out)
    {
        const Value u0 = loadValue<Value>(values, 0), u1 = loadValue<Value>(values, 1);
        for (int c = 0; c < N; ++c)
            out[c] = u0[c] - u1[c];
        if (n == 4) {
            const Value u2 = loadValue<Value>(values, 2), u3 = loadValue<Value>(values, 3);
            for (int c = 0; c < N; ++c)
                out[c] = (u0[c] - u1[c]) + (u2[c] - u3[c]);
        }
    }
    // out is read first: components with codes 2 and 3 keep what it held.
    static void handled(const void* values, int n, SAnimationTrackHandlingType handling, Value& out)
    {
        const Value u0 = loadValue<Value>(values, 0), u1 = loadValue<Value>(values, 1);
        Value u2{}, u3{};
        if (n != 2) {
            u2 = loadValue<Value>(values, 2);
            u3 = loadValue<Value>(values, 3);
        }
        for (int c = 0; c < N; ++c) {
            const int code = (handling >> (2 * c)) & 3;
            if (code == 0)
                out[c] = n == 2 ? u1[c] : u3[c];
            else if (code == 1)
                out[c] = n == 2 ? u0[c] - u1[c] : (u0[c] - u1[c]) + (u2[c] - u3[c]);
        }
    }
    static constexpr bool kHandles = true;
};

// Weighted sums of N colour bytes: accumulated in float, truncated, low 8 bits kept.
template <int N>
struct CBlenderByte {
    using Value = std::array<std::uint8_t, N>;

    static void identity(Value& out) { out.fill(0); }

    static void blend(const void* values, const float* weights, int count, Value& out)
    {
        if (count == 1) {
            out = loadValue<Value>(values, 0);
            return;
        }
        float sum[N] = {};
        for (int i = 0; i < count; ++i) {
            const Value v = loadValue<Value>(values, i);
            for (int c = 0; c < N; ++c)
                sum[c] += weights[i] * static_cast<float>(v[c]);
        }
        for (int c = 0; c < N; ++c)
            out[c] = truncByte(sum[c]);
    }
    static void add(const void* values, const float* weights, int count, Value& out)
    {
        blend(values, weights, count, out);
    }
    // 8-bit arithmetic: differences wrap modulo 256.
    static void delta(const void* values, int n, Value& out)
    {
        const Value u0 = loadValue<Value>(values, 0), u1 = loadValue<Value>(values, 1);
        for (int c = 0; c < N; ++c)
            out[c] = static_cast<std::uint8_t>(u0[c] - u1[c]);
        if (n == 4) {
            const Value u2 = loadValue<Value>(values, 2), u3 = loadValue<Value>(values, 3);
            for (int c = 0; c < N; ++c)
                out[c] = static_cast<std::uint8_t>(u0[c] - u1[c] + u2[c] - u3[c]);
        }
    }
    static void handled(const void* values, int n, SAnimationTrackHandlingType handling, Value& out)
    {
        const Value u0 = loadValue<Value>(values, 0), u1 = loadValue<Value>(values, 1);
        Value u2{}, u3{};
        if (n != 2) {
            u2 = loadValue<Value>(values, 2);
            u3 = loadValue<Value>(values, 3);
        }
        for (int c = 0; c < N; ++c) {
            const int code = (handling >> (2 * c)) & 3;
            if (code == 0)
                out[c] = n == 2 ? u1[c] : u3[c];
            else if (code == 1)
                out[c] = static_cast<std::uint8_t>(n == 2 ? u0[c] - u1[c] : u0[c] - u1[c] + u2[c] - u3[c]);
        }
    }
    static constexpr bool kHandles = true;
};

// Rotations (x, y, z, w): a running spherical interpolation, and additive composition.
struct CBlenderQuaternion {
    using Value = std::array<float, 4>;

    static void identity(Value& out) { out = {0.0f, 0.0f, 0.0f, 1.0f}; }

    static void blend(const void* values, const float* weights, int count, Value& out)
    {
        if (count <= 0) {
            identity(out);
            return;
        }
        Value acc = loadValue<Value>(values, 0);
        float w = weights[0];
        for (int i = 1; i < count; ++i) {
            const Value q = loadValue<Value>(values, i);
            w += weights[i];
            // A zero running weight leaves no fraction to take: keep what is accumulated.
            const float t = w != 0.0f ? weights[i] / w : 0.0f;
            Value c = acc;
            float d = c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3];
            if (d < 0.0f) {
                for (float& e : c)
                    e = -e;
                d = -d;
            }
            if (1.0f - d >= 0.05f) {
                const float theta = std::acos(d);
                const float s = std::sin(theta);
                const float a = std::sin((1.0f - t) * theta) / s;
                const float b = std::sin(t * theta) / s;
                for (int k = 0; k < 4; ++k)
                    acc[k] = c[k] * a + q[k] * b;
            } else {
                for (int k = 0; k < 4; ++k)
                    acc[k] = c[k] + t * (q[k] - c[k]);
                const float len = std::sqrt(acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2] + acc[3] * acc[3]);
                if (len != 0.0f)
                    for (float& e : acc)
                        e /= len;
            }
        }
        out = acc;
    }

    static void add(const void* values, const float* weights, int count, Value& out)
    {
        Value acc = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < count; ++i) {
            const Value q = loadValue<Value>(values, i);
            Value r;
            if (weights[i] == 1.0f) {
                r = q;
            } else {
                const float s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (s <= 0.000001f || q[3] > 1.0f || q[3] < -1.0f) {
                    r = {0.0f, 0.0f, 0.0f, 1.0f};
                } else {
                    const float h = weights[i] * (2.0f * std::acos(q[3])) / 2.0f;
                    const float sh = std::sin(h);
                    r = {q[0] / s * sh, q[1] / s * sh, q[2] / s * sh, std::cos(h)};
                }
            }
            const Value a = acc;
            acc[3] = a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2];
            acc[0] = a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1];
            acc[1] = a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0];
            acc[2] = a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3];
        }
        out = acc;
    }
    static void delta(const void*, int, Value&) {}
    static void handled(const void*, int, SAnimationTrackHandlingType, Value&) {}
    static constexpr bool kHandles = false;
};

// ---- interpreters

// Every component from the key (SUseDefaultLerp); two keys go through the blender with the
// weights (1 - t, t).
template <class K, int N, class Blender>
struct CInterpreterWhole {
    using Value = typename Blender::Value;
    using Element = typename Value::value_type;

    static void decode(const SAnimationAccessor& a, int k, Value& out) { decodeAt(a, a.samplers[0].key(k), out); }
    static void decodeAt(const SAnimationAccessor& a, const std::uint8_t* key, Value& out)
    {
        for (int c = 0; c < N; ++c) {
            if constexpr (std::is_same_v<Element, float>)
                out[c] = decodeKey<K>(a, key, c, c);
            else
                out[c] = key[c];
        }
    }
    static void lerp(const SAnimationAccessor& a, int k0, int k1, float t, Value& out)
    {
        lerpAt(a, a.samplers[0].key(k0), a.samplers[0].key(k1), t, out);
    }
    static void lerpAt(const SAnimationAccessor& a, const std::uint8_t* key0, const std::uint8_t* key1, float t,
                       Value& out)
    {
        Value u[2];
        decodeAt(a, key0, u[0]);
        decodeAt(a, key1, u[1]);
        if constexpr (std::is_same_v<Blender, CBlenderFloat<N>>) {
            // The blender's two-weight sum from 0, written out for the per-frame path.
            const float w0 = 1.0f - t;
            for (int c = 0; c < N; ++c)
                out[c] = (0.0f + w0 * u[0][c]) + t * u[1][c];
        } else {
            const float w[2] = {1.0f - t, t};
            Blender::blend(u, w, 2, out);
        }
    }
    // Two keys copied into a remembered interval: every copy holds KeyBytes, so float keys are
    // interpolated over whole copies at once and the value's components kept (each component
    // is computed as lerpAt() computes it).
    static void lerpInterval(const SAnimationAccessor& a, const SAnimationKeyInterval& i, float t, Value& out)
    {
        if constexpr (std::is_same_v<K, float> && std::is_same_v<Blender, CBlenderFloat<N>>) {
            constexpr int M = SAnimationKeyInterval::KeyBytes / sizeof(float);
            static_assert(N <= M);
            float u0[M], u1[M], r[M];
            std::memcpy(u0, i.keys[0], sizeof(u0));
            std::memcpy(u1, i.keys[1], sizeof(u1));
            const float w0 = 1.0f - t;
            for (int c = 0; c < M; ++c)
                r[c] = (0.0f + w0 * u0[c]) + t * u1[c];
            for (int c = 0; c < N; ++c)
                out[c] = r[c];
        } else {
            lerpAt(a, i.keys[0], i.keys[1], t, out);
        }
    }
    static constexpr SKeyLayout layout()
    {
        SKeyLayout l;
        l.keyBytes = static_cast<std::uint32_t>(N * sizeof(K));
        l.quantComponents = kQuantized<K> ? N : 0;
        return l;
    }
};

// Component C from the key, the others from the animation's default value (SUseDefaultValues).
template <class K, int N, int C, class Blender>
struct CInterpreterComponent {
    using Value = typename Blender::Value;
    using Element = typename Value::value_type;

    static void defaults(const SAnimationAccessor& a, Value& out)
    {
        std::memcpy(out.data(), a.defaults, sizeof(Value));
    }
    static float element(const SAnimationAccessor& a, const std::uint8_t* key) { return decodeKey<K>(a, key, 0, 0); }
    static void decode(const SAnimationAccessor& a, int k, Value& out) { decodeAt(a, a.samplers[0].key(k), out); }
    static void decodeAt(const SAnimationAccessor& a, const std::uint8_t* key, Value& out)
    {
        defaults(a, out);
        if constexpr (std::is_same_v<Element, float>)
            out[C] = element(a, key);
        else
            out[C] = key[0];
    }
    static void lerp(const SAnimationAccessor& a, int k0, int k1, float t, Value& out)
    {
        lerpAt(a, a.samplers[0].key(k0), a.samplers[0].key(k1), t, out);
    }
    static void lerpAt(const SAnimationAccessor& a, const std::uint8_t* key0, const std::uint8_t* key1, float t,
                       Value& out)
    {
        defaults(a, out);
        const float c0 = element(a, key0), c1 = element(a, key1);
        if constexpr (std::is_same_v<Element, float>)
            out[C] = c0 + t * (c1 - c0);
        else
            out[C] = truncByte(c0 + t * (c1 - c0));
    }
    static constexpr SKeyLayout layout()
    {
        SKeyLayout l;
        l.keyBytes = sizeof(K);
        l.defaultBytes = sizeof(Value);
        l.quantComponents = kQuantized<K> ? 1 : 0;
        return l;
    }
};

// Whole rotations: four components, two keys by the rotation blend (CInterpreterQuaternion).
template <class K>
using CInterpreterQuaternion = CInterpreterWhole<K, 4, CBlenderQuaternion>;

// A rotation angle in radians about the axis held by the default value.
template <class K>
struct CInterpreterQuaternionAngle {
    using Value = CBlenderQuaternion::Value;

    static void rotation(const SAnimationAccessor& a, float angle, Value& out)
    {
        const float s = std::sin(angle / 2.0f);
        out = {a.defaultFloat(0) * s, a.defaultFloat(1) * s, a.defaultFloat(2) * s, std::cos(angle / 2.0f)};
    }
    static void decode(const SAnimationAccessor& a, int k, Value& out) { decodeAt(a, a.samplers[0].key(k), out); }
    static void decodeAt(const SAnimationAccessor& a, const std::uint8_t* key, Value& out)
    {
        rotation(a, decodeKey<K>(a, key, 0, 0), out);
    }
    static void lerp(const SAnimationAccessor& a, int k0, int k1, float t, Value& out)
    {
        lerpAt(a, a.samplers[0].key(k0), a.samplers[0].key(k1), t, out);
    }
    static void lerpAt(const SAnimationAccessor& a, const std::uint8_t* key0, const std::uint8_t* key1, float t,
                       Value& out)
    {
        const float a0 = decodeKey<K>(a, key0, 0, 0);
        const float a1 = decodeKey<K>(a, key1, 0, 0);
        rotation(a, a0 + t * (a1 - a0), out);
    }
    static constexpr SKeyLayout layout()
    {
        SKeyLayout l;
        l.keyBytes = sizeof(K);
        l.defaultBytes = 12;
        l.quantComponents = kQuantized<K> ? 1 : 0;
        return l;
    }
};

// ---- the member

template <class V, class M>
class CApplyValueEx : public CAnimationTrackEx {
public:
    using Value = typename M::Blender::Value;
    using Interpreter = typename M::Interpreter;
    using Blender = typename M::Blender;
    using Target = typename M::Target;
    // What the interpreter reads of a key is in a remembered interval's copy of it.
    static_assert(Interpreter::layout().keyBytes <= SAnimationKeyInterval::KeyBytes);

    int getValueSize() const override { return static_cast<int>(sizeof(Value)); }
    int getType() const override { return M::Type; }
    SKeyLayout getKeyLayout() const override { return Interpreter::layout(); }

    void getIdentityValue(void* out) const override
    {
        Value v;
        Blender::identity(v);
        storeValue(out, v);
    }
    void getBlendedValue(const void* values, const float* weights, int count, void* out) const override
    {
        Value v;
        Blender::blend(values, weights, count, v);
        storeValue(out, v);
    }
    void getAddedValue(const void* values, const float* weights, int count, void* out) const override
    {
        Value v;
        Blender::add(values, weights, count, v);
        storeValue(out, v);
    }
    void applyBlendedValue(const void* values, const float* weights, int count, void* target,
                           const CApplicatorInfo* info) const override
    {
        Value v;
        Blender::blend(values, weights, count, v);
        Target::set(target, info, v);
    }
    void applyAddedValue(const void* values, const float* weights, int count, void* target,
                         const CApplicatorInfo* info) const override
    {
        Value v;
        Blender::add(values, weights, count, v);
        Target::set(target, info, v);
    }
    void getDeltaValue(const void* values, int n, void* out) const override
    {
        if constexpr (Blender::kHandles) {
            Value v;
            Blender::delta(values, n, v);
            storeValue(out, v);
        }
    }
    void getHandledValue(const void* values, int n, SAnimationTrackHandlingType handling, void* out) const override
    {
        if constexpr (Blender::kHandles) {
            Value v = loadValue<Value>(out, 0);
            Blender::handled(values, n, handling, v);
            storeValue(out, v);
        }
    }
    void getKeyBasedValue(const SAnimationAccessor& a, int key0, int /*key1*/, float ratio, void* out) const override
    {
        // Every caller passes consecutive keys; key0 + 1 is what the checked views cover.
        Value v;
        Interpreter::lerp(a, key0, key0 + 1, ratio, v);
        storeValue(out, v);
    }
    void getKeyBasedValue(const SAnimationAccessor& a, int key, void* out) const override
    {
        Value v;
        Interpreter::decode(a, key, v);
        storeValue(out, v);
    }
    void applyKeyBasedValue(const SAnimationAccessor& a, int key0, int /*key1*/, float ratio, void* target,
                            const CApplicatorInfo* info) const override
    {
        Value v;
        Interpreter::lerp(a, key0, key0 + 1, ratio, v);
        Target::set(target, info, v);
    }
    void applyKeyBasedValue(const SAnimationAccessor& a, int key, void* target,
                            const CApplicatorInfo* info) const override
    {
        Value v;
        Interpreter::decode(a, key, v);
        Target::set(target, info, v);
    }
    void applyValue(const void* value, void* target, const CApplicatorInfo* info) const override
    {
        Target::set(target, info, loadValue<Value>(value, 0));
    }
    void retrieveValue(const void* target, void* out) const override
    {
        if constexpr (Target::kReadable) {
            Value v;
            Target::get(target, v);
            storeValue(out, v);
        }
    }

    // Evaluation at a time, inlined for the member (the generic path of the base would make
    // two virtual calls per evaluation).
    void getValue(const SAnimationAccessor& a, float time, void* out, bool interpolate) const override
    {
        int key;
        evaluate(a, time, nullptr, interpolate, key, [out](const Value& v) { storeValue(out, v); });
    }
    void applyValue(const SAnimationAccessor& a, float time, void* target, const CApplicatorInfo* info,
                    bool interpolate) const override
    {
        int key;
        evaluate(a, time, nullptr, interpolate, key, [target, info](const Value& v) { Target::set(target, info, v); });
    }
    // With a hint, a time inside the accessor's remembered interval is evaluated with no search.
    // That path is a leaf (the search is a call of its own, taking the same arguments in the same
    // registers), so a frame's evaluations of it save no registers and build no frame.
    void getValue(const SAnimationAccessor& a, float time, void* out, int& hint, bool interpolate) const override
    {
        if (!evaluateInInterval(a, time, hint, interpolate, [out](const Value& v) { storeValue(out, v); }))
            getValueOutside(a, time, out, hint, interpolate);
    }
    void applyValue(const SAnimationAccessor& a, float time, void* target, const CApplicatorInfo* info, int& hint,
                    bool interpolate) const override
    {
        if (!evaluateInInterval(a, time, hint, interpolate,
                                [target, info](const Value& v) { Target::set(target, info, v); }))
            applyValueOutside(a, time, target, info, hint, interpolate);
    }
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getValue;

private:
    // Outside the interval: at the next key's own time that key, with no search (a leaf too),
    // else the search.
    LUMORA_TRACK_SEARCHED_PATH void getValueOutside(const SAnimationAccessor& a, float time, void* out, int& hint,
                                                    bool interpolate) const
    {
        if (!evaluateNextKey(a, time, hint, [out](const Value& v) { storeValue(out, v); }))
            getValueSearched(a, time, out, hint, interpolate);
    }
    LUMORA_TRACK_SEARCHED_PATH void applyValueOutside(const SAnimationAccessor& a, float time, void* target,
                                                      const CApplicatorInfo* info, int& hint, bool interpolate) const
    {
        if (!evaluateNextKey(a, time, hint, [target, info](const Value& v) { Target::set(target, info, v); }))
            applyValueSearched(a, time, target, info, hint, interpolate);
    }
    LUMORA_TRACK_SEARCHED_PATH void getValueSearched(const SAnimationAccessor& a, float time, void* out, int& hint,
                                                     bool interpolate) const
    {
        evaluate(a, time, &hint, interpolate, hint, [out](const Value& v) { storeValue(out, v); });
    }
    LUMORA_TRACK_SEARCHED_PATH void applyValueSearched(const SAnimationAccessor& a, float time, void* target,
                                                       const CApplicatorInfo* info, int& hint, bool interpolate) const
    {
        evaluate(a, time, &hint, interpolate, hint, [target, info](const Value& v) { Target::set(target, info, v); });
    }
    // The value from the remembered interval alone, handed to `emit` (false when a search has to
    // answer). The hint stays: the interval is its key's.
    template <class Emit>
    static bool evaluateInInterval(const SAnimationAccessor& a, float time, const int& hint, bool interpolate,
                                   Emit emit)
    {
        // The interval's test (inInterval(), and no enabled cookie), each part marked so that the
        // path through falls straight on.
        if (!a.interval.holds(hint, time)) [[unlikely]]
            return false;
        if (a.cookie) [[unlikely]] {
            if (a.cookie->enabled)
                return false;
        }
        // Each branch hands its own value on, so the value stays in registers.
        Value v;
        const std::uint8_t* key = a.interval.keys[0];
        if (interpolate) [[likely]] {
            if constexpr (requires { Interpreter::lerpInterval(a, a.interval, 0.0f, v); })
                Interpreter::lerpInterval(a, a.interval, a.intervalFraction(time), v);
            else
                Interpreter::lerpAt(a, key, a.interval.keys[1], a.intervalFraction(time), v);
            emit(v);
        } else {
            Interpreter::decodeAt(a, key, v);
            emit(v);
        }
        return true;
    }
    // Playback that reaches the next key's own time: that key alone, as the search would give.
    template <class Emit>
    static bool evaluateNextKey(const SAnimationAccessor& a, float time, int& hint, Emit emit)
    {
        if (!a.atNextKey(time, hint))
            return false;
        switch (a.samplers[0].encoding) {
        case EKT_FRAMES_U8: return stepToNextKey<std::uint8_t, 30>(a, hint, emit);
        case EKT_FRAMES_U16: return stepToNextKey<std::uint16_t, 30>(a, hint, emit);
        case EKT_MILLISECONDS_S32: return stepToNextKey<std::int32_t, 1000>(a, hint, emit);
        default: return false;
        }
    }
    template <class T, int RATE, class Emit>
    static bool stepToNextKey(const SAnimationAccessor& a, int& hint, Emit emit)
    {
        bool after;
        T tn{};
        if (!a.template nextKeyAlone<T, RATE>(after, tn))
            return false;
        Value v;
        Interpreter::decodeAt(a, a.interval.keys[1], v);
        emit(v);
        hint = hint + 1;
        // After the value: the step moves the next key's bytes.
        if (after)
            a.template rememberNext<T, RATE>(tn);
        return true;
    }
    // The value after a search, handed to `emit`; false when there is none.
    template <class Emit>
    static bool evaluate(const SAnimationAccessor& a, float time, const int* hint, bool interpolate, int& keyUsed,
                         Emit emit)
    {
        int key;
        bool between;
        float ratio;
        if (!(hint ? locate(a, time, *hint, key, between, ratio) : locate(a, time, key, between, ratio)))
            return false;
        Value v;
        if (between && interpolate) {
            Interpreter::lerp(a, key, key + 1, ratio, v);
            emit(v);
        } else {
            Interpreter::decode(a, key, v);
            emit(v);
        }
        keyUsed = key;
        return true;
    }
};

// The shared instance of a member.
template <class X>
class CVirtualEx final : public X {
public:
    static const CVirtualEx& getInstance()
    {
        static const CVirtualEx instance;
        return instance;
    }
};

template <class V, class M>
using CMember = CVirtualEx<CApplyValueEx<V, M>>;

} // namespace lumora::collada::animation_track
