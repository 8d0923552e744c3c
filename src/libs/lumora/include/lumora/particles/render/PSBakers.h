#pragma once
// The attribute bakers a render composition is built from: each writes one vertex attribute of
// every template vertex of every particle, or nothing (the null bakers, and the generic normal
// and texture-coordinate bakers, which keep the template mesh's values). Per-call scratch
// lives in static members, one set per particle type: baking runs on the drawing thread, one
// system at a time.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector2d.h"
#include "lumora/particles/cloud/SParticle.h"

#include <cstring>

namespace lumora::ps {

template <class P>
struct PSNullShaderParametersBaker {
};

template <class P>
struct PSNullColorBaker {
    static constexpr bool IsNull = true;
    static void perParticle(const P&) {}
    static void write(unsigned char*, const P&) {}
    static std::uint32_t colourOf(const P&) { return 0; }
};

template <class P>
struct PSBillboardColorBaker {
    static constexpr bool IsNull = false;
    static inline video::SColor Color{0xFFFFFFFFu};
    static void perParticle(const P& p) { Color = p.Color; }
    static void write(unsigned char* out, const P&)
    {
        const std::uint32_t c = Color.color;
        std::memcpy(out, &c, 4);
    }
    static std::uint32_t colourOf(const P& p) { return p.Color.color; }
};

template <class P>
struct PSGenericColorBaker {
    static constexpr bool IsNull = false;
    static void perParticle(const P&) {}
    static void write(unsigned char* out, const P& p)
    {
        const std::uint32_t c = p.Color.color;
        std::memcpy(out, &c, 4);
    }
    static std::uint32_t colourOf(const P& p) { return p.Color.color; }
};

template <class P>
struct PSNullNormalBaker {
    static constexpr bool IsNull = true;
    static void perSystem(const core::matrix4&) {}
    static void write(float*) {}
};

template <class P>
struct PSBillboardNormalBaker {
    static constexpr bool IsNull = false;
    static inline core::vector3df Normal{0.0f, 1.0f, 0.0f};
    // The camera's view axis, not normalised.
    static void perSystem(const core::matrix4& view) { Normal = core::vector3df(view[2], view[6], view[10]); }
    static void write(float* out)
    {
        out[0] = Normal.X;
        out[1] = Normal.Y;
        out[2] = Normal.Z;
    }
};

// Mesh particles keep the template's normals, unrotated.
template <class P>
struct PSGenericNormalBaker {
    static constexpr bool IsNull = true;
    static void perSystem(const core::matrix4&) {}
    static void write(float*) {}
};

template <class P>
struct PSBillboardTexCoordsBaker {
    static constexpr bool IsNull = false;
    static inline core::vector2df TexCoords[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // Nimbus particles draw their own sub-image.
    static void perParticle(const P& p)
    {
        if constexpr (requires { p.TexRect; }) {
            TexCoords[0] = {p.TexRect[0], p.TexRect[1]};
            TexCoords[1] = {p.TexRect[0], p.TexRect[3]};
            TexCoords[2] = {p.TexRect[2], p.TexRect[3]};
            TexCoords[3] = {p.TexRect[2], p.TexRect[1]};
        }
    }
    // Corner k through the particle's texture transform.
    static void write(float* out, const P& p, unsigned k) { transform(out, TexCoords[k & 3u], p); }
    // All four at once, from the corners the bake took from TexCoords (Nimbus particles use
    // their sub-image instead).
    static void cornersOf(const core::vector2df* corners, const P& p, float (*out)[2])
    {
        if constexpr (requires { p.TexRect; }) {
            const core::vector2df own[4] = {{p.TexRect[0], p.TexRect[1]},
                                            {p.TexRect[0], p.TexRect[3]},
                                            {p.TexRect[2], p.TexRect[3]},
                                            {p.TexRect[2], p.TexRect[1]}};
            for (unsigned k = 0; k < 4; ++k)
                transform(out[k], own[k], p);
        } else {
            for (unsigned k = 0; k < 4; ++k)
                transform(out[k], corners[k], p);
        }
    }

private:
    static void transform(float* out, const core::vector2df& c, const P& p)
    {
        const float* t = p.TexTransform;
        out[0] = c.X * t[0] + c.Y * t[1] + t[2];
        out[1] = c.X * t[3] + c.Y * t[4] + t[5];
    }
};

// Mesh particles keep the template's texture coordinates.
template <class P>
struct PSGenericTexCoordsBaker {
    static constexpr bool IsNull = true;
    static void perParticle(const P&) {}
    static void write(float*, const P&, unsigned) {}
    static void cornersOf(const core::vector2df*, const P&, float (*)[2]) {}
};

} // namespace lumora::ps
