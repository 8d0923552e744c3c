/*
 * Gives each particle its colour and texture transform, either copied from the emitter or sampled
 * from animation tracks. At birth initPColor stores a time offset and an animation length in the
 * record, and applyPColor later combines them with the particle's age and lifetime to find the
 * sampling time. Both steps test the same two track pointers, so a track set after a birth finds
 * that particle's offset and length still at zero.
 */
#pragma once
// Colours: without tracks every particle takes the emitter's colour each update; with a colour
// or texture-transform track each particle samples it at its own time, from its animation
// offset, either over its life (mapping type 1) or by its age.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/IParticleTrack.h"
#include "vnf/base/Saturate.h"

#include <cmath>
#include <cstring>

namespace lumora::ps {

template <class P>
class PColorModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    // Reports the colour track alone: a system with only a texture-transform track answers false
    // here, yet appliesPerParticle is false for it too.
    bool hasColorAnimationTrack() const override { return DiffuseColorTrack != nullptr; }
    // Without tracks each particle takes the emitter's colour (a track search carries a hint
    // from one particle to the next).
    bool appliesPerParticle() const { return DiffuseColorTrack == nullptr && TextureTransformTrack == nullptr; }
    void initPColorModel() override {}
    void initPColor(iterator first, iterator last) override
    {
        // Without tracks nothing reads the offset or length, so no random numbers are drawn for
        // them.
        if (DiffuseColorTrack == nullptr && TextureTransformTrack == nullptr)
            return;
        PSRandom& random = *this->getPRand();
        // Variations are fractions of the base value, and the draw is centred on it: a length of 2
        // with variation 0.5 gives wl = 1 and lengths from 1.5 to 2.5.
        const float wo = AnimOffset * AnimOffsetVariation;
        const float wl = DiffuseColorAnimLength * DiffuseColorAnimLengthVariation;
        for (iterator p = first; p != last; ++p) {
            p->AnimOffset = AnimOffset + (wo != 0.0f ? wo * (random.Randf() - 0.5f) : 0.0f);
            p->AnimLength = DiffuseColorAnimLength + (wl != 0.0f ? wl * (random.Randf() - 0.5f) : 0.0f);
        }
    }
    void applyPColor(iterator first, iterator last, video::SColor& colour) override
    {
        if (DiffuseColorTrack == nullptr && TextureTransformTrack == nullptr) {
            for (iterator p = first; p != last; ++p)
                p->Color = colour;
            return;
        }
        // Declared outside the loop so that one hint serves the whole range of particles.
        int textureHint = 0;
        for (iterator p = first; p != last; ++p) {
            // Type 1 scales the lived fraction by the animation length: age 1 of lifetime 4 with
            // length 2 and multiplier 1 samples 0.5 s past the offset. Other types advance in real
            // seconds and ignore length and multiplier.
            const float t = DiffuseColorAnimKeyMappingType == 1
                                ? p->AnimOffset + (p->Age * p->AnimLength / p->LifeTime) * DiffuseColorAnimScaleMultiplier
                                : p->AnimOffset + p->Age;
            const float ms = t * 1000.0f;
            if (TextureTransformTrack != nullptr) {
                // Starts as no translation, no rotation and unit scale, which yields the identity
                // transform.
                float v[5] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
                TextureTransformTrack->getValue(ms, v, textureHint);
                const float c = std::cos(v[2]);
                const float s = std::sin(v[2]);
                // Scale times rotation, with v[0] and v[1] as translation and v[2] as the angle in
                // radians. For v = {0.5, 0, 0, 2, 1} the rows are (2, 0, 0.5) and (0, 1, 0).
                p->TexTransform[0] = v[3] * c;
                p->TexTransform[1] = -v[3] * s;
                p->TexTransform[2] = v[0];
                p->TexTransform[3] = v[4] * s;
                p->TexTransform[4] = v[4] * c;
                p->TexTransform[5] = v[1];
            }
            // With only a texture track this is skipped and the emitter's colour is not used
            // either, so the particle keeps the colour it already has.
            if (DiffuseColorTrack != nullptr) {
                // The hint comes from this particle's own time, not from its neighbour's: 1000 ms
                // gives 30.
                int hint = vnf::SaturateCast<int>(ms / 33.333332f);
                DiffuseColorTrack->getValue(ms, &p->Color, hint);
            }
        }
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        // Holds field addresses, so for a track the caller gets a pointer to the pointer and must
        // know each entry's type. Values written through it are seen by the next init or apply
        // step.
        const Entry entries[] = {{"TextureTransformTrack", &TextureTransformTrack},
                                 {"DiffuseColorTrack", &DiffuseColorTrack},
                                 {"DiffuseColorAnimKeyMappingType", &DiffuseColorAnimKeyMappingType},
                                 {"AnimOffset", &AnimOffset},
                                 {"AnimOffsetVariation", &AnimOffsetVariation},
                                 {"DiffuseColorAnimLength", &DiffuseColorAnimLength},
                                 {"DiffuseColorAnimLengthVariation", &DiffuseColorAnimLengthVariation},
                                 {"DiffuseColorAnimScaleMultiplier", &DiffuseColorAnimScaleMultiplier},
                                 {"DiffuseColorAnimScaleMultiplierVariation", &DiffuseColorAnimScaleMultiplierVariation},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    const IParticleTrack* TextureTransformTrack = nullptr;
    const IParticleTrack* DiffuseColorTrack = nullptr;
    int DiffuseColorAnimKeyMappingType = 0;
    float AnimOffset = 0.0f;
    float AnimOffsetVariation = 0.0f;
    float DiffuseColorAnimLength = 0.0f;
    float DiffuseColorAnimLengthVariation = 0.0f;
    // At the default of 0, mapping type 1 holds each particle at its own offset for its whole
    // life.
    float DiffuseColorAnimScaleMultiplier = 0.0f;
    float DiffuseColorAnimScaleMultiplierVariation = 0.0f;
};

} // namespace lumora::ps
