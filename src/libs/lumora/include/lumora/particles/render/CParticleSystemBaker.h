#pragma once
// The bake pass: one block copy of the template vertices per particle into the render buffer
// (skipped when the bakers write every attribute), then in-place writes of the attributes the
// bakers vary, in the particles' (back-to-front) order.
#include "lumora/core/vector2d.h"
#include "lumora/particles/IParticleContext.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::ps {

template <class P>
class CParticleSystemBaker {
    // One float at a time, each straight from its register: copied as a block, values just
    // written one by one would be read back at another width, which waits for the stores.
    template <std::size_t N>
    static void storeFloats(unsigned char* to, const float (&from)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            std::memcpy(to + i * sizeof(float), &from[i], sizeof(float));
    }

#if defined(__SSE2__)
    // The nine 16-byte pieces of a quad in the particle nodes' layout (position, texture
    // coordinates, normal, colour: 36 bytes a vertex) whose texture coordinates are the same
    // for every quad: what does not vary is kept in place, each corner moved into its lanes.
    class QuadPieces {
    public:
        explicit QuadPieces(const float* n)
        {
            Piece[1] = _mm_setr_ps(0.0f, n[0], n[1], n[2]);
            Piece[3] = _mm_setr_ps(0.0f, 0.0f, n[0], n[1]);
            Piece[4] = _mm_setr_ps(n[2], 0.0f, 0.0f, 0.0f);
            Piece[5] = _mm_setr_ps(0.0f, 0.0f, 0.0f, n[0]);
            Piece[6] = _mm_setr_ps(n[1], n[2], 0.0f, 0.0f);
            Piece[8] = _mm_setr_ps(n[0], n[1], n[2], 0.0f);
            Piece[0] = Piece[2] = Piece[7] = _mm_setzero_ps();
            for (__m128& c : Coloured)
                c = _mm_setzero_ps();
        }
        void setTex(const float (&t)[4][2])
        {
            Piece[0] = _mm_setr_ps(0.0f, 0.0f, 0.0f, t[0][0]);
            Piece[1] = _mm_or_ps(_mm_and_ps(Piece[1], mask(0, 1, 1, 1)), _mm_setr_ps(t[0][1], 0.0f, 0.0f, 0.0f));
            Piece[3] = _mm_or_ps(_mm_and_ps(Piece[3], mask(0, 0, 1, 1)), _mm_setr_ps(t[1][0], t[1][1], 0.0f, 0.0f));
            Piece[5] = _mm_or_ps(_mm_and_ps(Piece[5], mask(0, 0, 0, 1)), _mm_setr_ps(0.0f, t[2][0], t[2][1], 0.0f));
            Piece[7] = _mm_setr_ps(0.0f, 0.0f, t[3][0], t[3][1]);
        }
        // The quad of particle p (no spin, not along its velocity, centre in world space).
        template <class Frame>
        [[gnu::always_inline]] void write(float* to, const Frame& f, const P& p, std::uint32_t colour)
        {
            write(to, f, _mm_setr_ps(p.Position.X, p.Position.Y, p.Position.Z, p.Size), colour);
        }
        // The same from the particle's position and size in one register.
        template <class Frame>
        [[gnu::always_inline]] void write(float* to, const Frame& f, __m128 positionAndSize, std::uint32_t colour)
        {
            if (colour != Colour || !HaveColour) {
                Colour = colour;
                HaveColour = true;
                float c;
                std::memcpy(&c, &colour, sizeof c);
                const __m128 cv = _mm_set1_ps(c);
                Coloured[0] = _mm_and_ps(cv, mask(1, 0, 0, 0));
                Coloured[1] = _mm_or_ps(Piece[4], _mm_and_ps(cv, mask(0, 1, 0, 0)));
                Coloured[2] = _mm_or_ps(Piece[6], _mm_and_ps(cv, mask(0, 0, 1, 0)));
                Coloured[3] = _mm_or_ps(Piece[8], _mm_and_ps(cv, mask(0, 0, 0, 1)));
            }
            const __m128 size = _mm_shuffle_ps(positionAndSize, positionAndSize, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 r = _mm_mul_ps(_mm_setr_ps(f.Right.X, f.Right.Y, f.Right.Z, 0.0f), size);
            const __m128 u = _mm_mul_ps(_mm_setr_ps(f.Up.X, f.Up.Y, f.Up.Z, 0.0f), size);
            const __m128 minusU = _mm_xor_ps(u, _mm_set1_ps(-0.0f));
            const __m128 centre =
                _mm_add_ps(_mm_add_ps(positionAndSize, _mm_setzero_ps()),
                           _mm_setr_ps(f.Pivot.X, f.Pivot.Y, f.Pivot.Z, 0.0f));
            const __m128 xyz = mask(1, 1, 1, 0);
            const __m128 q0 = _mm_and_ps(_mm_add_ps(centre, _mm_sub_ps(u, r)), xyz);
            const __m128 q1 = _mm_and_ps(_mm_add_ps(centre, _mm_sub_ps(minusU, r)), xyz);
            const __m128 q2 = _mm_and_ps(_mm_add_ps(centre, _mm_add_ps(minusU, r)), xyz);
            const __m128 q3 = _mm_and_ps(_mm_add_ps(centre, _mm_add_ps(u, r)), xyz);
            auto up = [](__m128 v, auto bytes) {
                return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), decltype(bytes)::value));
            };
            auto down = [](__m128 v, auto bytes) {
                return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(v), decltype(bytes)::value));
            };
            using Four = std::integral_constant<int, 4>;
            using Eight = std::integral_constant<int, 8>;
            using Twelve = std::integral_constant<int, 12>;
            const __m128 out[9] = {_mm_or_ps(q0, Piece[0]),
                                   Piece[1],
                                   _mm_or_ps(up(q1, Four{}), Coloured[0]),
                                   Piece[3],
                                   _mm_or_ps(up(q2, Eight{}), Coloured[1]),
                                   _mm_or_ps(_mm_and_ps(down(q2, Eight{}), mask(1, 0, 0, 0)), Piece[5]),
                                   _mm_or_ps(up(q3, Twelve{}), Coloured[2]),
                                   _mm_or_ps(down(q3, Four{}), Piece[7]),
                                   Coloured[3]};
            for (std::size_t k = 0; k < 9; ++k)
                _mm_stream_ps(to + 4 * k, out[k]);
        }

    private:
        static __m128 mask(int a, int b, int c, int d)
        {
            return _mm_castsi128_ps(_mm_setr_epi32(-a, -b, -c, -d));
        }
        __m128 Piece[9];
        __m128 Coloured[4];
        std::uint32_t Colour = 0;
        bool HaveColour = false;
    };
#endif

public:
    // Bakes the first count particles and returns how many fit the render buffer. particles(i)
    // gives particle i in drawing order (a record, or one put together from the fields the
    // bake reads), and particles.prefetch(i) starts the loads of the particles some way after i
    // (the bake reads them in sequence).
    template <class ColorB, class NormalB, class PositionB, class TexB, class Source>
    static std::uint32_t bake(IParticleContext<P>& context, std::uint32_t count, const Source& particles,
                              const video::CVertexStreams& templ, video::CVertexStreams& out,
                              const core::matrix4& view, std::uint32_t vertexSize)
    {
        const std::uint32_t vpp = templ.getVertexCount();
        const video::SVertexStream* source = templ.findStream(video::EVA_POSITION);
        video::SVertexStream* target = out.findStream(video::EVA_POSITION);
        if (source == nullptr || target == nullptr || !source->Buffer || !target->Buffer || vpp == 0 || vertexSize == 0)
            return 0;
        const std::size_t block = static_cast<std::size_t>(vertexSize) * vpp;
        if (source->Buffer->getSize() < block)
            return 0;
        count = static_cast<std::uint32_t>(std::min<std::size_t>(count, target->Buffer->getSize() / block));
        // When the bakers write every attribute of the layout, the template adds nothing.
        std::uint32_t written = 1u << video::EVA_POSITION;
        written |= NormalB::IsNull ? 0u : 1u << video::EVA_NORMAL;
        written |= TexB::IsNull ? 0u : 1u << video::EVA_TEXCOORD0;
        written |= ColorB::IsNull ? 0u : 1u << video::EVA_COLOR0;
        const bool templateCopied = (out.getActiveAttributeMask() & ~written) != 0;
        if (templateCopied) {
            const auto* from = static_cast<const unsigned char*>(
                static_cast<const video::IBuffer&>(*source->Buffer).map(video::EBRMA_READ));
            auto* to = static_cast<unsigned char*>(target->Buffer->map(video::EBMA_WRITE));
            if (from != nullptr && to != nullptr)
                for (std::uint32_t i = 0; i < count; ++i)
                    std::memcpy(to + i * block, from, block);
            if (from != nullptr)
                source->Buffer->unmap();
            if (to != nullptr)
                target->Buffer->unmap();
            if (from == nullptr || to == nullptr)
                return 0;
        }

        auto* base = static_cast<unsigned char*>(target->Buffer->map(video::EBMA_READ_WRITE));
        if (base == nullptr)
            return 0;
        auto offsetOf = [&](video::E_VERTEX_ATTRIBUTE a) -> long {
            const video::SVertexStream* s = out.findStream(a);
            return s != nullptr && s->Buffer == target->Buffer ? static_cast<long>(s->Offset) : -1;
        };
        const long positionAt = static_cast<long>(target->Offset);
        const long normalAt = NormalB::IsNull ? -1 : offsetOf(video::EVA_NORMAL);
        const long texAt = TexB::IsNull ? -1 : offsetOf(video::EVA_TEXCOORD0);
        const long colorAt = ColorB::IsNull ? -1 : offsetOf(video::EVA_COLOR0);

        NormalB::perSystem(view);
        PositionB::getPerParticleSystemPosition(context, view);

        unsigned char* vertex = base;
        if constexpr (PositionB::IsBillboard) {
            // Billboards: each particle's corners, texture coordinates and colour are worked
            // out into locals from per-system state taken once, then stored to its vertices
            // (stores to the buffer could otherwise change the bakers' static state, so each
            // would be read again).
            constexpr std::uint32_t kCorners = 4;
            if (vpp == kCorners) {
                const typename PositionB::SFrame frame = PositionB::frame(context);
                core::vector2df texCorners[kCorners];
                if constexpr (!TexB::IsNull)
                    std::copy(std::begin(TexB::TexCoords), std::end(TexB::TexCoords), texCorners);
                float normal[3] = {};
                NormalB::write(normal);
                // A source whose particles all have the identity texture transform gives every
                // quad the same texture coordinates: worked out once, as for a fresh particle.
                constexpr bool kFixedTex = requires { Source::IdentityTexTransforms; };
                float fixedTex[kCorners][2] = {};
                if constexpr (kFixedTex)
                    TexB::cornersOf(texCorners, P{}, fixedTex);
                auto texOf = [&](const auto& p, float (*tex)[2]) {
                    if constexpr (kFixedTex)
                        std::memcpy(tex, fixedTex, sizeof fixedTex);
                    else
                        TexB::cornersOf(texCorners, p, tex);
                };
                // One particle's quad, its vertices one after the other from `to`.
                auto writeQuad = [&](const auto& p, unsigned char* to) {
                    typename PositionB::SCorners corners;
                    PositionB::corners(frame, p, corners);
                    float tex[kCorners][2] = {};
                    texOf(p, tex);
                    const std::uint32_t colour = ColorB::colourOf(p);
                    for (std::uint32_t k = 0; k < kCorners; ++k, to += vertexSize) {
                        float position[3];
                        PositionB::write(position, corners, k);
                        storeFloats(to + positionAt, position);
                        if (normalAt >= 0)
                            storeFloats(to + normalAt, normal);
                        if (texAt >= 0)
                            storeFloats(to + texAt, tex[k]);
                        if (colorAt >= 0)
                            std::memcpy(to + colorAt, &colour, sizeof colour);
                    }
                };
#if defined(__SSE2__)
                // When the bakers write every byte of the quad, each quad is put together in
                // registers and streamed out whole: the vertex memory is only written, so
                // reading it into the cache first would double its traffic.
                const std::size_t covered = 3 * sizeof(float) + (normalAt >= 0 ? 3 * sizeof(float) : 0) +
                                            (texAt >= 0 ? 2 * sizeof(float) : 0) +
                                            (colorAt >= 0 ? sizeof(std::uint32_t) : 0);
                constexpr std::size_t kMaxQuad = 256;
                if (!templateCopied && covered == vertexSize && block % 16 == 0 && block <= kMaxQuad &&
                    reinterpret_cast<std::uintptr_t>(base) % 16 == 0) {
                    // The particle nodes' layout (position, texture coordinates, normal, colour:
                    // 36 bytes a vertex): the nine 16-byte pieces of a quad are put together
                    // from the values in registers, never stored and read back at another width.
                    if (positionAt == 0 && texAt == 12 && normalAt == 20 && colorAt == 32 && vertexSize == 36) {
                        float t[kCorners][2] = {};
                        [[maybe_unused]] QuadPieces quads(normal);
                        if constexpr (kFixedTex)
                            quads.setTex(fixedTex);
                        for (std::uint32_t i = 0; i < count; ++i, vertex += block) {
                            particles.prefetch(i);
                            if constexpr (kFixedTex && requires {
                                              frame.IdentityWorld;
                                              particles.draw(i).Position;
                                              particles.common();
                                          }) {
                                // A source that holds position and size side by side: read in
                                // one load.
                                const auto& d = particles.draw(i);
                                static_assert(sizeof(d.Position) == 3 * sizeof(float) &&
                                              sizeof(d) >= 4 * sizeof(float));
                                if (frame.IdentityWorld && !frame.AlignToVelocity && d.SpinAngle == 0.0f) {
                                    quads.write(reinterpret_cast<float*>(vertex), frame, _mm_loadu_ps(&d.Position.X),
                                                 ColorB::colourOf(particles.common()));
                                    continue;
                                }
                            }
                            const auto& p = particles(i);
                            if constexpr (kFixedTex && requires { frame.IdentityWorld; p.SpinAxis; }) {
                                // An upright quad of a world-space particle: its corners worked
                                // out four lanes at a time, with the same operations as below.
                                if (frame.IdentityWorld && !frame.AlignToVelocity && p.SpinAngle == 0.0f) {
                                    quads.write(reinterpret_cast<float*>(vertex), frame, p, ColorB::colourOf(p));
                                    continue;
                                }
                            }
                            typename PositionB::SCorners corners;
                            PositionB::corners(frame, p, corners);
                            texOf(p, t);
                            float c;
                            const std::uint32_t colour = ColorB::colourOf(p);
                            std::memcpy(&c, &colour, sizeof c);
                            float q[kCorners][3];
                            for (std::uint32_t k = 0; k < kCorners; ++k)
                                PositionB::write(q[k], corners, k);
                            const float* n = normal;
                            const __m128 pieces[9] = {
                                _mm_setr_ps(q[0][0], q[0][1], q[0][2], t[0][0]),
                                _mm_setr_ps(t[0][1], n[0], n[1], n[2]),
                                _mm_setr_ps(c, q[1][0], q[1][1], q[1][2]),
                                _mm_setr_ps(t[1][0], t[1][1], n[0], n[1]),
                                _mm_setr_ps(n[2], c, q[2][0], q[2][1]),
                                _mm_setr_ps(q[2][2], t[2][0], t[2][1], n[0]),
                                _mm_setr_ps(n[1], n[2], c, q[3][0]),
                                _mm_setr_ps(q[3][1], q[3][2], t[3][0], t[3][1]),
                                _mm_setr_ps(n[0], n[1], n[2], c)};
                            for (std::size_t k = 0; k < 9; ++k)
                                _mm_stream_ps(reinterpret_cast<float*>(vertex + 16 * k), pieces[k]);
                        }
                        _mm_sfence();
                        target->Buffer->unmap();
                        return count;
                    }
                    alignas(16) unsigned char quad[kMaxQuad];
                    for (std::uint32_t i = 0; i < count; ++i, vertex += block) {
                        particles.prefetch(i);
                        writeQuad(particles(i), quad);
                        for (std::size_t at = 0; at < block; at += 16)
                            _mm_stream_si128(reinterpret_cast<__m128i*>(vertex + at),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(quad + at)));
                    }
                    _mm_sfence();
                    target->Buffer->unmap();
                    return count;
                }
#endif
                for (std::uint32_t i = 0; i < count; ++i, vertex += block)
                    writeQuad(particles(i), vertex);
                target->Buffer->unmap();
                return count;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto& p = particles(i);
            TexB::perParticle(p);
            ColorB::perParticle(p);
            PositionB::getPerParticlePosition(context, p);
            for (std::uint32_t k = 0; k < vpp; ++k, vertex += vertexSize) {
                PositionB::write(reinterpret_cast<float*>(vertex + positionAt), p, k);
                if (normalAt >= 0)
                    NormalB::write(reinterpret_cast<float*>(vertex + normalAt));
                if (texAt >= 0)
                    TexB::write(reinterpret_cast<float*>(vertex + texAt), p, k);
                if (colorAt >= 0)
                    ColorB::write(vertex + colorAt, p);
            }
        }
        target->Buffer->unmap();
        return count;
    }
};

} // namespace lumora::ps
