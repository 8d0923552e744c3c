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
    static void write(float* out, const P& p, unsigned k)
    {
        const core::vector2df& c = TexCoords[k & 3u];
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
};

} // namespace lumora::ps
