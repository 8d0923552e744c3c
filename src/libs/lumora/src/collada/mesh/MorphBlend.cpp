/*
 * Blends weighted morph targets into caller-supplied position and normal streams and can then move
 * the result by a matrix. morphVertices writes the first target that counts with scaleInto and
 * adds the others with addInto, so the output needs no clearing beforehand. placeMorphOutput works
 * in place on that result, and each further call would apply the matrix again.
 */
#include "lumora/collada/mesh/MorphBlend.h"

#include <cmath>
#include <cstring>

namespace lumora::collada {

namespace {

void scaleInto(std::uint8_t* out, std::uint32_t outStride, const std::uint8_t* in, std::uint32_t inStride,
               float w, std::uint32_t count)
{
    // One block copy is possible only when both streams are tightly packed and no scaling is
    // needed.
    if (w == 1.0f && inStride == 12 && outStride == 12) {
        std::memcpy(out, in, std::size_t(count) * 12);
        return;
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        float p[3];
        std::memcpy(p, in + std::size_t(v) * inStride, 12);
        if (w != 1.0f)
            p[0] *= w, p[1] *= w, p[2] *= w;
        std::memcpy(out + std::size_t(v) * outStride, p, 12);
    }
}

void addInto(std::uint8_t* out, std::uint32_t outStride, const std::uint8_t* in, std::uint32_t inStride, float w,
             std::uint32_t count)
{
    for (std::uint32_t v = 0; v < count; ++v) {
        float p[3], q[3];
        std::memcpy(p, in + std::size_t(v) * inStride, 12);
        // Reads back what earlier targets left, so the output must already hold a first target.
        std::memcpy(q, out + std::size_t(v) * outStride, 12);
        if (w == 1.0f) {
            q[0] += p[0], q[1] += p[1], q[2] += p[2];
        } else {
            q[0] += w * p[0], q[1] += w * p[1], q[2] += w * p[2];
        }
        std::memcpy(out + std::size_t(v) * outStride, q, 12);
    }
}

void zero(std::uint8_t* out, std::uint32_t stride, std::uint32_t count)
{
    static const float z[3] = {0.0f, 0.0f, 0.0f};
    for (std::uint32_t v = 0; v < count; ++v)
        std::memcpy(out + std::size_t(v) * stride, z, 12);
}

} // namespace

void morphVertices(std::span<SMorphSource> targets, bool normalised, std::uint32_t count, const SMorphOutput& out)
{
    if (targets.empty() || out.Positions == nullptr)
        return;
    // Target 0 is the base, and its incoming weight is overwritten in the caller's span. When
    // normalised it gets what the others leave: weights 0.25 and 0.5 give it 0.25.
    targets[0].Weight = 1.0f;
    if (normalised)
        for (std::size_t t = 1; t < targets.size(); ++t)
            targets[0].Weight -= targets[t].Weight;

    std::size_t k = 0;
    // The tolerance passes over a base weight that is only rounding residue; the negated test also
    // skips NaN.
    while (k < targets.size() && !(std::fabs(targets[k].Weight) > 1e-6f))
        ++k;
    // Vertices become zero when no target counts, or when the first that does has no positions.
    if (k == targets.size() || targets[k].Positions == nullptr) {
        zero(out.Positions, out.PositionStride, count);
        if (out.Normals)
            zero(out.Normals, out.NormalStride, count);
        return;
    }
    const SMorphSource& first = targets[k];
    scaleInto(out.Positions, out.PositionStride, first.Positions, first.PositionStride, first.Weight, count);
    // Later normals are added only if the first target wrote some, since addInto would otherwise
    // build on old contents. Sums are not renormalised here.
    const bool normals = out.Normals != nullptr && first.Normals != nullptr;
    if (normals)
        scaleInto(out.Normals, out.NormalStride, first.Normals, first.NormalStride, first.Weight, count);
    for (std::size_t j = k + 1; j < targets.size(); ++j) {
        const SMorphSource& t = targets[j];
        if (t.Weight == 0.0f || t.Positions == nullptr)
            continue;
        addInto(out.Positions, out.PositionStride, t.Positions, t.PositionStride, t.Weight, count);
        if (normals && t.Normals)
            addInto(out.Normals, out.NormalStride, t.Normals, t.NormalStride, t.Weight, count);
    }
}

void placeMorphOutput(const core::matrix4& world, std::uint32_t count, const SMorphOutput& out)
{
    if (world.isIdentity())
        return;
    // Each vector of a stream read, moved by `place` and written back in place.
    const auto each = [count](std::uint8_t* stream, std::uint32_t stride, auto place) {
        if (stream == nullptr)
            return;
        for (std::uint32_t v = 0; v < count; ++v) {
            std::uint8_t* at = stream + std::size_t(v) * stride;
            float f[3];
            std::memcpy(f, at, 12);
            core::vector3df value(f[0], f[1], f[2]);
            place(value);
            f[0] = value.X, f[1] = value.Y, f[2] = value.Z;
            std::memcpy(at, f, 12);
        }
    };
    each(out.Positions, out.PositionStride, [&world](core::vector3df& p) { world.transformVect(p); });
    // Normals are directions, so they go through rotateVect and not the full transform used for
    // positions.
    each(out.Normals, out.NormalStride, [&world](core::vector3df& n) { world.rotateVect(n); });
}

} // namespace lumora::collada
