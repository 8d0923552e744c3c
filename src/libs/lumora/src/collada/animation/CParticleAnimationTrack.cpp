/*
 * Adapts one animation track to the values a particle system reads. Creation checks once that the
 * stored value's size and format suit the requested use, binds the key data and works out the
 * duration; a track that does not fit is not created. Reading then relies on those checks: it
 * samples into a small local buffer and either copies the floats out or converts them to a packed
 * colour.
 */
#include "lumora/collada/animation/CParticleAnimationTrack.h"

#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/file/File.h"
#include "lumora/os/Printer.h"
#include "lumora/video/material/IMaterialParameters.h"

#include <cstring>

namespace lumora::collada {

namespace {

// The largest value a particle track converts from: four floats, or five texture floats.
constexpr int kMaxValueBytes = 20;

// RATE is the number of key time units per second, so frame keys 0 and 45 at rate 30 span 1500 ms.
// At least one key is required, because the last is read at keyCount - 1.
template <class T, int RATE>
float spanMs(const SAnimationSamplerKeys& keys)
{
    const T first = SAnimationAccessor::timeAt<T>(keys.times, 0);
    const T last = SAnimationAccessor::timeAt<T>(keys.times, keys.keyCount - 1);
    return SAnimationAccessor::keyTime<T, RATE>(last) - SAnimationAccessor::keyTime<T, RATE>(first);
}

float durationMs(const SAnimationSamplerKeys& keys)
{
    switch (keys.encoding) {
    case EKT_FRAMES_U8: return spanMs<std::uint8_t, 30>(keys);
    case EKT_FRAMES_U16: return spanMs<std::uint16_t, 30>(keys);
    case EKT_MILLISECONDS_S32: return spanMs<std::int32_t, 1000>(keys);
    // An unknown key encoding counts as no duration, the same result as a track with a single key.
    default: return 0.0f;
    }
}

} // namespace

std::unique_ptr<CParticleAnimationTrack> CParticleAnimationTrack::create(const res::File& file,
                                                                         const SAnimation* animation,
                                                                         const CAnimationTrackEx* track,
                                                                         const SAnimationData* data,
                                                                         ps::IParticleTrackSource::E_TRACK_USE use,
                                                                         bool interpolate)
{
    const char* id = animation != nullptr ? file.text(animation->Id) : nullptr;
    const char* name = id != nullptr ? id : "";
    if (animation == nullptr || track == nullptr || data == nullptr)
        return nullptr;
    const SAnimationSampler* sampler = file.get(animation->Samplers);
    const int size = track->getValueSize();
    // The upper limit also protects getValue, whose buffer holds kMaxValueBytes.
    if (sampler == nullptr || size <= 0 || size > kMaxValueBytes) {
        os::Printer::logf(ELL_WARNING, "particle track \"%s\": its values are not a particle value", name);
        return nullptr;
    }
    std::unique_ptr<CParticleAnimationTrack> out(new CParticleAnimationTrack());
    out->Track = track;
    out->Use = use;
    out->Interpolate = interpolate;
    // Material colours keep bytes (value kind 1) or floats; everything else is floats.
    const bool bytes = sampler->ValueKind == 1 && use == ps::IParticleTrackSource::ETU_COLOR;
    out->Layout = bytes ? EL_BYTES : EL_FLOATS;
    out->Components = bytes ? size : size / 4;
    // Stays false for a use not listed below, which is then refused.
    bool fits = false;
    switch (use) {
    case ps::IParticleTrackSource::ETU_COLOR:
        // The remainder test is needed because the division rounds down: a 14-byte float value
        // would otherwise pass as three components.
        fits = (out->Components == 3 || out->Components == 4) && (bytes || size % 4 == 0);
        break;
    case ps::IParticleTrackSource::ETU_TEXTURE_TRANSFORM: fits = size == 20; break;
    case ps::IParticleTrackSource::ETU_FLOAT: fits = size == 4; break;
    case ps::IParticleTrackSource::ETU_FLOAT3: fits = size == 12; break;
    }
    if (!fits) {
        os::Printer::logf(ELL_WARNING, "particle track \"%s\": %d-byte values do not fit its use", name, size);
        return nullptr;
    }
    if (!out->Accessor.bind(file, animation, data, *track, &out->Cookie))
        return nullptr;
    // The sampler count is tested first, since the key count is read from sampler 0. The duration
    // relies on both.
    if (out->Accessor.samplerCount == 0 || out->Accessor.samplers[0].keyCount == 0) {
        os::Printer::logf(ELL_WARNING, "particle track \"%s\": no keys", name);
        return nullptr;
    }
    out->DurationMs = durationMs(out->Accessor.samplers[0]);
    return out;
}

// The caller's buffer must suit the use: a packed colour for colours, otherwise 4, 12 or 20 bytes
// of floats.
void CParticleAnimationTrack::getValue(float timeMs, void* out, int& keyHint) const
{
    alignas(16) unsigned char value[kMaxValueBytes] = {};
    Track->getValue(Accessor, timeMs, value, keyHint, Interpolate);
    if (Use != ps::IParticleTrackSource::ETU_COLOR) {
        // Only colours can be stored as bytes, so here Components counts floats and the copy is
        // the full value size.
        std::memcpy(out, value, static_cast<std::size_t>(Components) * 4);
        return;
    }
    video::SColor colour;
    if (Layout == EL_BYTES) {
        // Bytes in memory order; a three-byte colour is opaque.
        const std::uint32_t alpha = Components == 4 ? value[3] : 255u;
        // The first byte ends up lowest: bytes 10, 20, 30 without alpha become 0xFF1E140A.
        colour = video::SColor(std::uint32_t{value[0]} | std::uint32_t{value[1]} << 8 |
                               std::uint32_t{value[2]} << 16 | alpha << 24);
    } else {
        // A three-float colour overwrites only the first three entries and so keeps an alpha of 1.
        float f[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(f, value, static_cast<std::size_t>(Components) * 4);
        colour = video::detail::floatsToColor(f);
    }
    std::memcpy(out, &colour, sizeof colour);
}

} // namespace lumora::collada
