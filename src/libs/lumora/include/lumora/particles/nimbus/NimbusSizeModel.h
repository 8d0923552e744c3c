/*
 * Picks a random base size for each new particle and derives its current size from that base by a
 * scale. The init pass fixes BaseSize once, and the apply pass recomputes Size from it on every
 * step, so the base must be set first and kept unchanged. The spin model divides Size by BaseSize
 * to place the pivot, which ties it to both fields.
 */
#pragma once
// Nimbus sizes: a base size per axis (one common or three separate random offsets), scaled by
// a constant or by a curve over the particle's life.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/nimbus/NimbusTracks.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class NimbusSizeModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    void initPSizeModel() override {}
    void initPSize(iterator first, iterator last) override
    {
        PSRandom& random = *this->getPRand();
        for (iterator p = first; p != last; ++p) {
            if (SizeVariationUniform <= 0) {
                const float x = spread(random.Randf(), SizeVariation.X);
                const float y = spread(random.Randf(), SizeVariation.Y);
                const float z = spread(random.Randf(), SizeVariation.Z);
                p->BaseSize = TargetSize + core::vector3df(x, y, z);
            } else {
                // One draw moves all axes by the same amount, using only SizeVariation.X. With
                // TargetSize (2, 4, 2), a variation of 1 and a draw of 0.75, o is 0.5 and the base
                // (2.5, 4.5, 2.5), so proportions are not kept.
                const float o = spread(random.Randf(), SizeVariation.X);
                p->BaseSize = TargetSize + core::vector3df(o, o, o);
            }
            // The constant scale applies here even when a curve is active; the curve takes over in
            // applyPSize.
            p->Size = p->BaseSize * SizeScale;
        }
    }
    void applyPSize(iterator first, iterator last) override
    {
        const bool overLife = SizeScaleOverLife > 0 && SizeScaleTrack != nullptr;
        for (iterator p = first; p != last; ++p) {
            core::vector3df s = SizeScale;
            if (overLife) {
                // The track writes straight into this array, so it must have no more than three
                // float components.
                float v[3] = {0.0f, 0.0f, 0.0f};
                sampleOverLife(*SizeScaleTrack, p->Age / p->LifeTime, v);
                s = core::vector3df(v[0], v[1], v[2]);
            }
            // Starting from BaseSize rather than the previous Size keeps the scale from
            // compounding.
            p->Size = p->BaseSize * s;
        }
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        const Entry entries[] = {{"TargetSize", &TargetSize},
                                 {"SizeVariationUniform", &SizeVariationUniform},
                                 {"SizeVariation", &SizeVariation},
                                 {"SizeScaleOverLife", &SizeScaleOverLife},
                                 {"SizeScaleTrack", &SizeScaleTrack},
                                 {"SizeScale", &SizeScale},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    core::vector3df TargetSize{0.0f, 0.0f, 0.0f};
    int SizeVariationUniform = 0;
    core::vector3df SizeVariation{0.0f, 0.0f, 0.0f};
    int SizeScaleOverLife = 0;
    const IParticleTrack* SizeScaleTrack = nullptr;
    core::vector3df SizeScale{0.0f, 0.0f, 0.0f};
};

} // namespace lumora::ps
