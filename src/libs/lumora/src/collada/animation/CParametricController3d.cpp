/*
 * Maps a point in a three-dimensional parameter space to weights for four animation clips. The
 * space is filled with tetrahedra held in Grid; each stores clip weights at its four vertices and
 * an index into Params, which names the four clips. Volumes are read from the file or added by
 * hand, and can then be subdivided with a sampler that measures where a blend really lands. The
 * index ties Grid and Params together, so the two must be filled and cleared with care.
 */
#include "lumora/collada/animation/CParametricController3d.h"

#include "lumora/collada/animation/CAnimatorBlenderSampler.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

CParametricController3d::CParametricController3d() : IParametricController(EPCT_3D), Grid(new CBarycentricGrid3d()) {}

CParametricController3d::CParametricController3d(const CColladaDatabase& db,
                                                 const parametric_animation_set::SParametricController& record,
                                                 const SAnimationClipID* ids, int idCount)
    : IParametricController(db, record), Grid(new CBarycentricGrid3d())
{
    // Every failure while loading goes through here, so the controller ends up empty rather than
    // holding clips without volumes or volumes without clips.
    auto fail = [&](const char* why) {
        os::Printer::logf(ELL_ERROR, "Parametric controller %s: %s", Id, why);
        Params.clear();
        Grid->clear();
    };
    const auto* data = db.get(record.Block.as<parametric_animation_set::S3DController>());
    const res::File* file = db.getResFile() ? &db.getResFile()->getImage() : nullptr;
    if (!data || !file) {
        fail("no three-dimensional data");
        return;
    }
    // The count is widened before it is passed on: 4 * 0x40000000 would wrap to 0 in 32 bits and
    // let a huge count pass as an empty range.
    auto quads = db.get(data->Quads, 4 * static_cast<std::int64_t>(data->QuadCount));
    if (data->QuadCount != 0 && quads.empty()) {
        fail("clip quads lie outside the file");
        return;
    }
    Params.reserve(data->QuadCount);
    for (std::uint32_t i = 0; i < data->QuadCount; ++i) {
        SAnimationParam param{};
        for (int k = 0; k < 4; ++k) {
            // Quads lie flat, four clip indices each, so corner 3 of quad 2 is entry 11.
            const std::int32_t index = quads[4 * i + static_cast<std::uint32_t>(k)];
            if (!ids || index < 0 || index >= idCount) {
                fail("a volume names a clip that is not in the set");
                return;
            }
            // The ids are copied, so lookups no longer depend on the caller's table.
            param.Animations[k] = ids[index].Animation;
            param.Clips[k] = ids[index].Clip;
        }
        Params.push_back(param);
    }
    if (!Grid->load(*file, data->Grid)) {
        fail("unreadable volume grid");
        return;
    }
    // Checked once here because getAnimationWeights indexes Params on each call without a test.
    for (const auto& volume : Grid->getVolumes())
        if (volume.Volume.ParamIndex >= Params.size()) {
            fail("a volume names no clip quad");
            return;
        }
}

// The output needs room for four entries. A point for which the grid finds no volume returns 0 and
// leaves the output untouched.
int CParametricController3d::getAnimationWeights(const core::vector3df& point, SAnimationWeight* out)
{
    core::vector4df b;
    const CBarycentricGrid3d::SVolume* s = Grid->get(point, b);
    if (!s)
        return 0;
    // W[k] holds the four clip weights at vertex k, and b says how near the point is to each
    // vertex. Halfway between vertices 0 and 1, b is (0.5, 0.5, 0, 0); with W[0] = (1, 0, 0, 0)
    // and W[1] = (0, 1, 0, 0), clips 0 and 1 get 0.5 each.
    const core::vector4df* W = s->Volume.Weights;
    const core::vector4df c =
        W[0] * core::vector4df(b.X) + W[1] * core::vector4df(b.Y) + W[2] * core::vector4df(b.Z) + W[3] * core::vector4df(b.W);
    const SAnimationParam& p = Params[s->Volume.ParamIndex];
    const float weights[4] = {c.X, c.Y, c.Z, c.W};
    for (int k = 0; k < 4; ++k)
        out[k] = SAnimationWeight{p.Animations[k], p.Clips[k], weights[k]};
    return 4;
}

void CParametricController3d::addVolume(const int animations[4], const int clips[4],
                                        const core::vector3df vertices[4], const core::vector4df weights[4])
{
    SAnimationParam param{};
    for (int k = 0; k < 4; ++k) {
        param.Animations[k] = animations[k];
        param.Clips[k] = clips[k];
    }
    SAnimationVolume volume;
    // Taken before the push, so the size is the index the new entry is about to get.
    volume.ParamIndex = static_cast<std::uint32_t>(Params.size());
    Params.push_back(param);
    for (int k = 0; k < 4; ++k)
        volume.Weights[k] = weights[k];
    addVolume(volume, vertices);
}

void CParametricController3d::addVolume(const SAnimationVolume& volume, const core::vector3df vertices[4])
{
    Grid->add(volume, vertices[0], vertices[1], vertices[2], vertices[3]);
}

// The vertex is the bone position the sampler reports for this blend. The sampler must already
// hold the four clips, so callers set them first.
core::vector3df CParametricController3d::getVolumeVertex(CAnimatorBlenderSampler& sampler, const core::vector4df& weights)
{
    sampler.setWeights(weights);
    return sampler.getBonePosition();
}

void CParametricController3d::addVolume(const int animations[4], const int clips[4],
                                        CAnimatorBlenderSampler& sampler, const core::vector4df weights[4])
{
    sampler.setAnimationClip4iv(animations, clips);
    core::vector3df vertices[4];
    for (int k = 0; k < 4; ++k)
        vertices[k] = getVolumeVertex(sampler, weights[k]);
    addVolume(animations, clips, vertices, weights);
}

// Splits a tetrahedron into eight at its edge midpoints. The weights at a midpoint are averaged,
// but its position is sampled, since an even blend of two poses need not put the bone halfway
// between them. The children reuse the parent's clip entry, so Params does not grow.
void CParametricController3d::subdivideVolume(const SAnimationVolume& volume, const core::vector3df vertices[4],
                                              CAnimatorBlenderSampler& sampler)
{
    if (volume.ParamIndex >= Params.size())
        return;
    const core::vector4df* W = volume.Weights;
    const core::vector4df half(0.5f);
    const core::vector4df m[6] = {(W[0] + W[1]) * half, (W[1] + W[2]) * half, (W[0] + W[2]) * half,
                                  (W[0] + W[3]) * half, (W[1] + W[3]) * half, (W[2] + W[3]) * half};
    const SAnimationParam& param = Params[volume.ParamIndex];
    sampler.setAnimationClip4iv(param.Animations, param.Clips);
    struct Vertex {
        core::vector3df Position;
        core::vector4df Weights;
    };
    Vertex v[10];
    for (int k = 0; k < 4; ++k)
        v[k] = Vertex{vertices[k], W[k]};
    for (int k = 0; k < 6; ++k)
        v[4 + k] = Vertex{getVolumeVertex(sampler, m[k]), m[k]};
    // Vertices 0-3 are the parent's, 4-9 the edge points M0-M5.
    static const int children[8][4] = {{0, 4, 6, 7}, {1, 4, 5, 8}, {2, 5, 6, 9}, {3, 7, 8, 9},
                                       {4, 5, 7, 8}, {5, 7, 8, 9}, {4, 5, 6, 7}, {5, 6, 7, 9}};
    for (const auto& c : children) {
        SAnimationVolume child;
        child.ParamIndex = volume.ParamIndex;
        core::vector3df positions[4];
        for (int k = 0; k < 4; ++k) {
            child.Weights[k] = v[c[k]].Weights;
            positions[k] = v[c[k]].Position;
        }
        addVolume(child, positions);
    }
}

void CParametricController3d::subdivideVolumes(int passes, CAnimatorBlenderSampler& sampler)
{
    for (int pass = 0; pass < passes; ++pass) {
        // A copy is needed because the grid is cleared and refilled while the old volumes are
        // walked. Each pass splits every volume into eight, so one volume becomes 64 after two
        // passes.
        const std::vector<CBarycentricGrid3d::SVolume> volumes = Grid->getVolumes();
        Grid->clear();
        for (const auto& volume : volumes)
            subdivideVolume(volume.Volume, volume.Vertices, sampler);
    }
}

} // namespace lumora::collada
