/*
 * Turns a point in a 2D parameter space into weights for three animation clips. Params records
 * which clips a triangle mixes, and Grid holds the triangles, with a ParamIndex into Params and
 * three clip weights per corner. Triangles come from a database through the second constructor or
 * from addSurface, and subdivideSurfaces can refine them before setup builds the grid.
 * getAnimationWeights then finds the triangle under a point and mixes its corner weights.
 */
#include "lumora/collada/animation/IParametricController2d.h"

#include "lumora/collada/animation/CAnimatorBlenderSampler.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

// Each corner of an undivided triangle plays one of its three clips at full weight.
const core::vector3df SurfaceDefaultWeights[3] = {core::vector3df(1.0f, 0.0f, 0.0f), core::vector3df(0.0f, 1.0f, 0.0f),
                                                  core::vector3df(0.0f, 0.0f, 1.0f)};

IParametricController2d::IParametricController2d()
    : IParametricController(EPCT_2D), Grid(new CBarycentricGrid2d<SAnimationSurface>())
{
}

const parametric_animation_set::S2DController*
IParametricController2d::block(const CColladaDatabase& db, const parametric_animation_set::SParametricController& record)
{
    return db.get(record.Block.as<parametric_animation_set::S2DController>());
}

IParametricController2d::IParametricController2d(const CColladaDatabase& db,
                                                 const parametric_animation_set::SParametricController& record,
                                                 const SAnimationClipID* ids, int idCount)
    : IParametricController(db, record), Grid(new CBarycentricGrid2d<SAnimationSurface>())
{
    const parametric_animation_set::S2DController* data = block(db, record);
    const res::File* file = db.getResFile() ? &db.getResFile()->getImage() : nullptr;
    // Empties both containers, so a failed load never leaves grid triangles pointing at missing
    // records. The constructor still completes, with an empty controller.
    auto fail = [&](const char* why) {
        os::Printer::logf(ELL_ERROR, "Parametric controller %s: %s", Id, why);
        Params.clear();
        Grid->clear();
    };
    if (!data || !file) {
        fail("no two-dimensional data");
        return;
    }
    if (data->TriangleCount < 0) {
        fail("negative triangle count");
        return;
    }
    // The count is widened to 64 bits before use because three times a large 32-bit count could
    // overflow. Indices lie in threes: corner 1 of triangle 2 is entry 3 * 2 + 1 = 7.
    auto triangles = db.get(data->Triangles, 3 * static_cast<std::int64_t>(data->TriangleCount));
    if (data->TriangleCount > 0 && triangles.empty()) {
        fail("triangles lie outside the file");
        return;
    }
    Params.reserve(static_cast<std::size_t>(data->TriangleCount));
    for (std::int32_t t = 0; t < data->TriangleCount; ++t) {
        SAnimationParam param{};
        for (int c = 0; c < 3; ++c) {
            const std::int32_t index = triangles[static_cast<std::size_t>(3 * t + c)];
            if (!ids || index < 0 || index >= idCount) {
                fail("a triangle names a clip that is not in the set");
                return;
            }
            // The file's index selects an entry in ids, which supplies the animation and the clip
            // within it.
            param.Animations[c] = ids[index].Animation;
            param.Clips[c] = ids[index].Clip;
        }
        Params.push_back(param);
    }
    if (!Grid->load(*file, data->Grid)) {
        fail("unreadable triangle grid");
        return;
    }
    // Checked once here because getAnimationWeights indexes Params with ParamIndex unchecked.
    for (const auto& element : Grid->getElements())
        if (element.Surface.ParamIndex < 0 || static_cast<std::size_t>(element.Surface.ParamIndex) >= Params.size()) {
            fail("a triangle of the grid names no triangle record");
            return;
        }
}

// Returns the number of entries written: 3, or 0 with out untouched when no triangle is found. out
// needs room for three.
int IParametricController2d::getAnimationWeights(const core::vector2df& p, SAnimationWeight* out) const
{
    core::vector3df b;
    const auto* element = Grid->get(p, b);
    if (!element)
        return 0;
    const SAnimationSurface& s = element->Surface;
    // Blends the corner weights by the point's barycentric coordinates. Corners (1, 0, 0), (0.5,
    // 0.5, 0) and (0.5, 0, 0.5) with b = (0.5, 0.25, 0.25) give (0.75, 0.125, 0.125).
    const core::vector3df w = s.Weights[0] * b.X + s.Weights[1] * b.Y + s.Weights[2] * b.Z;
    const SAnimationParam& param = Params[static_cast<std::size_t>(s.ParamIndex)];
    const float weights[3] = {w.X, w.Y, w.Z};
    for (int c = 0; c < 3; ++c)
        out[c] = SAnimationWeight{param.Animations[c], param.Clips[c], weights[c]};
    return 3;
}

void IParametricController2d::addSurfaceToGrid(const SAnimationSurface& surface, core::vector2df* corners)
{
    Grid->add(surface, corners[0], corners[1], corners[2]);
}

void IParametricController2d::addSurface(const int animations[3], const int clips[3], core::vector2df* corners,
                                         const core::vector3df weights[3])
{
    SAnimationParam param{};
    for (int c = 0; c < 3; ++c) {
        param.Animations[c] = animations[c];
        param.Clips[c] = clips[c];
    }
    SAnimationSurface surface;
    // The index must be taken before the push: with 4 records present the new one becomes number
    // 4.
    surface.ParamIndex = static_cast<std::int32_t>(Params.size());
    Params.push_back(param);
    for (int c = 0; c < 3; ++c)
        surface.Weights[c] = weights[c];
    addSurfaceToGrid(surface, corners);
}

void IParametricController2d::addSurface(const int animations[3], const int clips[3],
                                         CAnimatorBlenderSampler& sampler, const core::vector3df weights[3])
{
    // The sampler must hold these clips before getSurfaceVertex measures where each weight mix
    // lands in parameter space.
    sampler.setAnimationClip3iv(animations, clips);
    core::vector2df corners[3];
    for (int c = 0; c < 3; ++c)
        corners[c] = getSurfaceVertex(sampler, weights[c]);
    addSurface(animations, clips, corners, weights);
}

void IParametricController2d::addSurface(int a, int b, int c, CAnimatorBlenderSampler& sampler)
{
    const int animations[3] = {a, b, c};
    const int clips[3] = {0, 0, 0};
    addSurface(animations, clips, sampler, SurfaceDefaultWeights);
}

// Splits a triangle into four at its edge midpoints. A midpoint's position is sampled from the
// mixed clips rather than averaged from the corners, so the grid follows mixes that do not respond
// linearly. Children reuse the parent's ParamIndex, as only their weights differ.
void IParametricController2d::subdivideSurface(const SAnimationSurface& surface, const core::vector2df corners[3],
                                               CAnimatorBlenderSampler& sampler)
{
    if (surface.ParamIndex < 0 || static_cast<std::size_t>(surface.ParamIndex) >= Params.size())
        return;
    const core::vector3df* W = surface.Weights;
    const core::vector3df m[3] = {(W[0] + W[1]) * 0.5f, (W[1] + W[2]) * 0.5f, (W[0] + W[2]) * 0.5f};
    const SAnimationParam& param = Params[static_cast<std::size_t>(surface.ParamIndex)];
    sampler.setAnimationClip3iv(param.Animations, param.Clips);
    core::vector2df P[3];
    for (int k = 0; k < 3; ++k)
        P[k] = getSurfaceVertex(sampler, m[k]);
    struct Corner {
        core::vector2df Position;
        core::vector3df Weights;
    };
    const Corner c0{corners[0], W[0]}, c1{corners[1], W[1]}, c2{corners[2], W[2]};
    const Corner m0{P[0], m[0]}, m1{P[1], m[1]}, m2{P[2], m[2]};
    // Three corner triangles and the middle one, all listed in the parent's winding order. m0 lies
    // between corners 0 and 1, m1 between 1 and 2, m2 between 0 and 2.
    const Corner triangles[4][3] = {{c0, m0, m2}, {m0, m1, m2}, {c1, m1, m0}, {c2, m2, m1}};
    for (const auto& t : triangles) {
        SAnimationSurface child;
        child.ParamIndex = surface.ParamIndex;
        core::vector2df positions[3];
        for (int k = 0; k < 3; ++k) {
            child.Weights[k] = t[k].Weights;
            positions[k] = t[k].Position;
        }
        addSurfaceToGrid(child, positions);
    }
}

void IParametricController2d::subdivideSurfaces(int levels, CAnimatorBlenderSampler& sampler)
{
    for (int level = 0; level < levels; ++level) {
        // The elements are copied because the grid is cleared and refilled while they are read. A
        // level replaces each valid triangle with four, so 2 triangles become 32 after two levels.
        const std::vector<CBarycentricGrid2d<SAnimationSurface>::SCellElement> elements = Grid->getElements();
        Grid->clear();
        for (const auto& e : elements)
            subdivideSurface(e.Surface, e.Corners, sampler);
    }
}

void IParametricController2d::setup()
{
    // Adding and subdividing do not build the grid, so call this after them.
    Grid->build();
}

} // namespace lumora::collada
