/*
 * Sets the colour and texture rectangle of particles at birth, then their colour and texture
 * transform at each update. Birth also stores a per-particle offset into the tracks; updates turn
 * age plus that offset into a track position and write the sampled colour over the emitter's.
 * Random and sequential picks both draw on state shared by all particles, so birth order decides
 * what each one gets. Settings are reached by name through raw field addresses, and the tracks are
 * not freed here.
 */
#pragma once
// Nimbus colours and texture sub-images: each new particle takes a sub-image of the atlas (the
// next one, or a random one), optionally mirrored, and a birth colour; every update it takes
// the emitter's colour or samples its colour and texture-transform tracks, over its life or
// looping by its age.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/nimbus/NimbusTracks.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace lumora::ps {

template <class P>
class NimbusColorModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    bool hasColorAnimationTrack() const override { return DiffuseColorTrack != nullptr; }
    void initPColorModel() override {}
    void initPColor(iterator first, iterator last) override
    {
        PSRandom& random = *this->getPRand();
        // Atlas sizes come from byte fields of a file: 0 counts as 1 rather than dividing by it.
        const int h = TextureSubDiviseH > 1 ? TextureSubDiviseH : 1;
        const int v = TextureSubDiviseV > 1 ? TextureSubDiviseV : 1;
        const bool atlas = TextureSubDiviseH > 1 || TextureSubDiviseV > 1;
        // Two passes: all picks, flips and offsets are drawn before the first random colour, so
        // merging the loops would change what each draw is used for.
        for (iterator p = first; p != last; ++p) {
            if (atlas) {
                const int n = h * v;
                int k;
                if (TextureSubDiviseRandomPick > 0) {
                    // With 8 sub-images a draw of 0.6 gives 4.8, cut to 4; the index stays below n
                    // as long as the draw is below 1.
                    k = static_cast<int>(random.Randf() * static_cast<float>(n));
                } else {
                    // Counter runs on from one batch of births to the next, so 8 sub-images repeat
                    // after eight particles.
                    k = Counter % n;
                    ++Counter;
                }
                const int c = k % h;
                const int w = k / h;
                // In an atlas of 4 by 2, k = 6 is column 2 of row 1, giving the edges 0.5, 0.5,
                // 0.75 and 1.0.
                p->TexRect[0] = 1.0f / static_cast<float>(h) * static_cast<float>(c);
                p->TexRect[1] = 1.0f / static_cast<float>(v) * static_cast<float>(w);
                p->TexRect[2] = 1.0f / static_cast<float>(h) * static_cast<float>(c + 1);
                p->TexRect[3] = 1.0f / static_cast<float>(v) * static_cast<float>(w + 1);
            }
            if (FlipRandom > 0) {
                // Overwrites the members, so values set for FlipU and FlipV do not outlast random
                // flipping; a draw below 0.5 gives 0, one from 0.5 to below 1 gives 1.
                FlipU = static_cast<int>(2.0f * random.Randf());
                FlipV = static_cast<int>(2.0f * random.Randf());
            }
            if (FlipU != 0)
                std::swap(p->TexRect[0], p->TexRect[2]);
            if (FlipV != 0)
                std::swap(p->TexRect[1], p->TexRect[3]);
            if (DiffuseColorTrack != nullptr || TextureTransformTrack != nullptr) {
                // AnimOffset 0.4 with variation 0.5 gives w = 0.2, so draws of 0 and 1 yield 0.3
                // and 0.5; a w of 0 takes no draw.
                const float w = AnimOffset * AnimOffsetVariation;
                p->AnimOffset = AnimOffset + (w != 0.0f ? w * (random.Randf() - 0.5f) : 0.0f);
            }
        }
        for (iterator p = first; p != last; ++p) {
            if (RandomColor == 0) {
                video::SColor c = TintColor;
                // Visibility replaces the tint's own alpha: 1 gives 255, 0 gives 0.
                c.setAlpha(vnf::SaturateCast<unsigned>(255.0f * Visibility) & 0xFFu);
                p->Color = c;
            } else {
                const unsigned r = static_cast<unsigned>(255.0f * random.Randf());
                const unsigned g = static_cast<unsigned>(255.0f * random.Randf());
                const unsigned b = static_cast<unsigned>(255.0f * random.Randf());
                p->Color = video::SColor(255, r, g, b);
            }
        }
    }
    void applyPColor(iterator first, iterator last, video::SColor& colour) override
    {
        // Without tracks nothing here depends on age, so the colour is simply copied and
        // TexTransform stays untouched.
        if (DiffuseColorTrack == nullptr && TextureTransformTrack == nullptr) {
            for (iterator p = first; p != last; ++p)
                p->Color = colour;
            return;
        }
        int textureHint = 0;
        for (iterator p = first; p != last; ++p) {
            // Written first, so that it stands when only a texture track is present.
            p->Color = colour;
            const float tc = trackTime(*p, DiffuseColorAnimKeyMappingType, DiffuseColorAnimLength);
            const float tt = trackTime(*p, TextureTranformAnimKeyMappingType, TextureTranformAnimLength);
            if (TextureTransformTrack != nullptr) {
                // Starts as no shift, no turn and unit scale, which builds the identity transform
                // if the track leaves the values alone.
                float v[5] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
                TextureTransformTrack->getValue(tt * TextureTransformTrack->getDurationMs(), v, textureHint);
                const float c = std::cos(v[2]);
                const float s = std::sin(v[2]);
                // Two rows of three: a rotation by v[2] radians, its rows scaled by v[3] and v[4],
                // with the shifts v[0] and v[1] in the last column.
                p->TexTransform[0] = v[3] * c;
                p->TexTransform[1] = -v[3] * s;
                p->TexTransform[2] = v[0];
                p->TexTransform[3] = v[4] * s;
                p->TexTransform[4] = v[4] * c;
                p->TexTransform[5] = v[1];
            }
            if (DiffuseColorTrack != nullptr) {
                // Worked out anew for each particle: a tc of 0.5 gives 15. The saturating cast
                // keeps a very large tc within int.
                int hint = vnf::SaturateCast<int>(tc * 1000.0f / 33.333332f);
                DiffuseColorTrack->getValue(tc * DiffuseColorTrack->getDurationMs(), &p->Color, hint);
            }
        }
    }
    // Returns the address of the field itself, so callers write straight into the model and must
    // know the field's type. Names match exactly, including the spelling Tranform in some of them;
    // an unknown name gives null.
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        const Entry entries[] = {{"TextureTransformTrack", &TextureTransformTrack},
                                 {"DiffuseColorTrack", &DiffuseColorTrack},
                                 {"AnimOffset", &AnimOffset},
                                 {"AnimOffsetVariation", &AnimOffsetVariation},
                                 {"DiffuseColorAnimKeyMappingType", &DiffuseColorAnimKeyMappingType},
                                 {"DiffuseColorAnimLength", &DiffuseColorAnimLength},
                                 {"DiffuseColorAnimLengthVariation", &DiffuseColorAnimLengthVariation},
                                 {"DiffuseColorAnimScaleMultiplier", &DiffuseColorAnimScaleMultiplier},
                                 {"DiffuseColorAnimScaleMultiplierVariation", &DiffuseColorAnimScaleMultiplierVariation},
                                 {"TextureTranformAnimKeyMappingType", &TextureTranformAnimKeyMappingType},
                                 {"TextureTranformAnimLength", &TextureTranformAnimLength},
                                 {"TextureTranformAnimLengthVariation", &TextureTranformAnimLengthVariation},
                                 {"TextureTransformAnimScaleMultiplier", &TextureTransformAnimScaleMultiplier},
                                 {"TextureTransformAnimScaleMultiplierVariation", &TextureTransformAnimScaleMultiplierVariation},
                                 {"TintStrength", &TintStrength},
                                 {"TintColor", &TintColor},
                                 {"Visibility", &Visibility},
                                 {"RandomColor", &RandomColor},
                                 {"TextureSubDiviseH", &TextureSubDiviseH},
                                 {"TextureSubDiviseV", &TextureSubDiviseV},
                                 {"TextureSubDiviseRandomPick", &TextureSubDiviseRandomPick},
                                 {"FlipU", &FlipU},
                                 {"FlipV", &FlipV},
                                 {"FlipRandom", &FlipRandom},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    const IParticleTrack* TextureTransformTrack = nullptr;
    const IParticleTrack* DiffuseColorTrack = nullptr;
    // A fraction of the track, not seconds: it is added after the age has been divided.
    float AnimOffset = 0.0f;
    float AnimOffsetVariation = 0.0f;
    // 1 samples over the particle's life; other values loop every DiffuseColorAnimLength seconds.
    int DiffuseColorAnimKeyMappingType = 1;
    float DiffuseColorAnimLength = 0.0f;
    float DiffuseColorAnimLengthVariation = 0.0f;
    float DiffuseColorAnimScaleMultiplier = 1.0f;
    float DiffuseColorAnimScaleMultiplierVariation = 0.0f;
    int TextureTranformAnimKeyMappingType = 1;
    float TextureTranformAnimLength = 0.0f;
    float TextureTranformAnimLengthVariation = 0.0f;
    float TextureTransformAnimScaleMultiplier = 1.0f;
    float TextureTransformAnimScaleMultiplierVariation = 0.0f;
    float TintStrength = 0.0f;
    video::SColor TintColor{0xFFFFFFFFu};
    float Visibility = 1.0f;
    int RandomColor = 0;
    int TextureSubDiviseH = 1;
    int TextureSubDiviseV = 1;
    int TextureSubDiviseRandomPick = 0;
    int FlipU = 0;
    int FlipV = 0;
    int FlipRandom = 0;
    // The next sub-image of the sequential pick.
    int Counter = 0;

private:
    // Over life (mapping 1) or looping every length seconds of age, from the particle's offset.
    static float trackTime(const P& p, int mapping, float length)
    {
        // Age 1 of LifeTime 4 with offset 0.1 gives 0.35; LifeTime must not be 0.
        if (mapping == 1)
            return p.Age / p.LifeTime + p.AnimOffset;
        // A loop of no length stays at its start.
        if (!(length > 0.0f))
            return p.AnimOffset;
        // Age 5 with length 2 gives 2.5, cut to 0.5; the offset is added after the wrap, so the
        // result can pass 1.
        const float x = p.Age / length;
        return x - std::trunc(x) + p.AnimOffset;
    }
};

} // namespace lumora::ps
