/*
 * Evaluates an animated 2D texture transform, held as five floats (two offsets, an angle in
 * degrees, two scales), and writes it to a material parameter as a matrix. A sampler drives one of
 * the five components, and components without keys keep the accessor's defaults. Time-based calls
 * go through getValueEx and key-based ones through getKeyBasedValue, while blending mixes finished
 * values. The apply methods all end in the local apply, which builds the matrix with getMatrix.
 */
#include "lumora/collada/animation/CTextureTransformEx.h"

#include "lumora/collada/animation/CApplyValueEx.h"
#include "lumora/video/material/CMaterial.h"

#include <bit>
#include <cmath>

namespace lumora::collada::animation_track {

const CTextureTransformEx CTextureTransformEx::Instance;

namespace {

using Value = CTextureTransformEx::Value;

constexpr Value kIdentity = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};

// Slightly above single-precision pi, as the transforms were authored with.
const float kPi = std::bit_cast<float>(0x40490FE9u);

// Maps a channel kind to its slot in Value: FirstKind gives 0, FirstKind + 4 gives 4. Other kinds
// give -1, which callers must skip before indexing.
int componentOf(const SAnimationSamplerKeys& s)
{
    const int c = s.channelKind - CTextureTransformEx::FirstKind;
    return c >= 0 && c < 5 ? c : -1;
}

// Key numbers outside the sampler are clamped, so callers may ask for key + 1 at the last key:
// with 4 keys, key 4 reads key 3. keyCount must not be 0, since last would then be -1 and be used
// as the key.
float keyValue(const SAnimationSamplerKeys& s, int key)
{
    const int last = static_cast<int>(s.keyCount) - 1;
    return loadValue<float>(s.key(key < 0 ? 0 : (key > last ? last : key)), 0);
}

void defaults(const SAnimationAccessor& a, Value& out)
{
    std::memcpy(out.data(), a.defaults, sizeof(Value));
}

// Adds the weighted distance of the values from identity, which is 1 for the scales and 0 for the
// rest. Weights that sum to 1 give a plain weighted average. A single value with scale 3 and
// weight 0.5 gives 1 + 0.5 * 2 = 2, and count 0 gives identity.
void blend(const void* values, const float* weights, int count, Value& out)
{
    out = kIdentity;
    for (int i = 0; i < count; ++i) {
        const Value v = loadValue<Value>(values, i);
        for (int c = 0; c < 3; ++c)
            out[c] += weights[i] * v[c];
        for (int c = 3; c < 5; ++c)
            out[c] += weights[i] * (v[c] - 1.0f);
    }
}

// target must be the address of a CMaterial, as the cast from void cannot check it. Without a
// CMaterialApplicatorInfo there is no parameter to name, so nothing is written.
void apply(const Value& v, void* target, const CApplicatorInfo* info)
{
    const auto* parameter = dynamic_cast<const CMaterialApplicatorInfo*>(info);
    if (!target || !parameter)
        return;
    static_cast<video::CMaterial*>(target)->setParameter(parameter->ParameterId, 0u,
                                                         CTextureTransformEx::getMatrix(v));
}

} // namespace

core::CMatrix4<float> CTextureTransformEx::getMatrix(const Value& value)
{
    const float angle = value[2] / 180.0f * kPi;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float sx = value[3];
    const float sy = value[4];
    // Rotation and scale act about the texture centre: 0.5 is taken off here and added back in
    // m[8] and m[9]. With scale 2 and the rest at identity, m[0] is 2 and m[8] is 0.5 + 2 * -0.5 =
    // -0.5, so u = 0.5 stays at 0.5.
    const float du = value[0] - 0.5f;
    const float dv = value[1] - 0.5f;
    core::CMatrix4<float> m(core::CMatrix4<float>::EM4CONST_NOTHING);
    for (unsigned i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = sx * c;
    m[1] = sy * s;
    m[4] = -sx * s;
    m[5] = sy * c;
    m[8] = 0.5f + sx * (c * du - s * dv);
    m[9] = 0.5f + sy * (s * du + c * dv);
    m[10] = 1.0f;
    m[15] = 1.0f;
    return m;
}

// Leaves out untouched when the accessor has no defaults, so callers fill it beforehand.
void CTextureTransformEx::getValueEx(const SAnimationAccessor& a, float time, Value& out, bool interpolate)
{
    if (!a.defaults)
        return;
    defaults(a, out);
    for (int i = 0; i < a.samplerCount; ++i) {
        const SAnimationSamplerKeys& s = a.samplers[i];
        if (s.keyCount == 0)
            continue;
        int key = 0;
        float ratio = 0.0f;
        const bool between = a.findKeyFrameNo(i, time, key, ratio) && interpolate;
        float value;
        // The last key has no successor to move towards, so its value is held. Otherwise keys 10
        // and 20 with ratio 0.25 give 12.5.
        if (between && key + 1 < static_cast<int>(s.keyCount)) {
            const float v0 = keyValue(s, key), v1 = keyValue(s, key + 1);
            value = v0 + ratio * (v1 - v0);
        } else {
            value = keyValue(s, key);
        }
        const int c = componentOf(s);
        if (c >= 0)
            out[static_cast<std::size_t>(c)] = value;
    }
}

void CTextureTransformEx::getIdentityValue(void* out) const
{
    storeValue(out, kIdentity);
}

void CTextureTransformEx::getBlendedValue(const void* values, const float* weights, int count, void* out) const
{
    Value v;
    blend(values, weights, count, v);
    storeValue(out, v);
}

void CTextureTransformEx::getAddedValue(const void* values, const float* weights, int count, void* out) const
{
    getBlendedValue(values, weights, count, out);
}

void CTextureTransformEx::applyBlendedValue(const void* values, const float* weights, int count, void* target,
                                            const CApplicatorInfo* info) const
{
    Value v;
    blend(values, weights, count, v);
    apply(v, target, info);
}

void CTextureTransformEx::applyAddedValue(const void* values, const float* weights, int count, void* target,
                                          const CApplicatorInfo* info) const
{
    applyBlendedValue(values, weights, count, target, info);
}

// The second key argument is ignored: the pair is key0 and key0 + 1, and at the last key both
// clamp to the same value.
void CTextureTransformEx::getKeyBasedValue(const SAnimationAccessor& a, int key0, int, float ratio, void* out) const
{
    if (!a.defaults)
        return;
    Value v;
    defaults(a, v);
    for (int i = 0; i < a.samplerCount; ++i) {
        const SAnimationSamplerKeys& s = a.samplers[i];
        const int c = componentOf(s);
        if (c < 0 || s.keyCount == 0)
            continue;
        const float v0 = keyValue(s, key0), v1 = keyValue(s, key0 + 1);
        v[static_cast<std::size_t>(c)] = v0 + ratio * (v1 - v0);
    }
    storeValue(out, v);
}

void CTextureTransformEx::getKeyBasedValue(const SAnimationAccessor& a, int key, void* out) const
{
    if (!a.defaults)
        return;
    Value v;
    defaults(a, v);
    for (int i = 0; i < a.samplerCount; ++i) {
        const SAnimationSamplerKeys& s = a.samplers[i];
        const int c = componentOf(s);
        if (c >= 0 && s.keyCount != 0)
            v[static_cast<std::size_t>(c)] = keyValue(s, key);
    }
    storeValue(out, v);
}

void CTextureTransformEx::applyKeyBasedValue(const SAnimationAccessor& a, int key0, int key1, float ratio,
                                             void* target, const CApplicatorInfo* info) const
{
    // Identity comes first because getKeyBasedValue writes nothing without defaults; the material
    // then gets the identity transform.
    Value v = kIdentity;
    getKeyBasedValue(a, key0, key1, ratio, v.data());
    apply(v, target, info);
}

void CTextureTransformEx::applyKeyBasedValue(const SAnimationAccessor& a, int key, void* target,
                                             const CApplicatorInfo* info) const
{
    Value v = kIdentity;
    getKeyBasedValue(a, key, v.data());
    apply(v, target, info);
}

void CTextureTransformEx::getValue(const SAnimationAccessor& a, float time, void* out, bool interpolate) const
{
    // The caller's value is read first so that it is written back unchanged when there are no
    // defaults; out must therefore already hold a Value.
    Value v = loadValue<Value>(out, 0);
    getValueEx(a, time, v, interpolate);
    storeValue(out, v);
}

void CTextureTransformEx::applyValue(const SAnimationAccessor& a, float time, void* target,
                                     const CApplicatorInfo* info, bool interpolate) const
{
    Value v = kIdentity;
    getValueEx(a, time, v, interpolate);
    apply(v, target, info);
}

void CTextureTransformEx::getValue(const SAnimationAccessor& a, float time, void* out, int&, bool interpolate) const
{
    getValue(a, time, out, interpolate);
}

void CTextureTransformEx::applyValue(const SAnimationAccessor& a, float time, void* target,
                                     const CApplicatorInfo* info, int&, bool interpolate) const
{
    applyValue(a, time, target, info, interpolate);
}

void CTextureTransformEx::applyValue(const void* value, void* target, const CApplicatorInfo* info) const
{
    apply(loadValue<Value>(value, 0), target, info);
}

void CTextureTransformEx::retrieveValue(const void*, void*) const {}

SKeyLayout CTextureTransformEx::getKeyLayout() const
{
    SKeyLayout l;
    l.keyBytes = 4;
    l.defaultBytes = sizeof(Value);
    l.allSamplers = true;
    return l;
}

} // namespace lumora::collada::animation_track
