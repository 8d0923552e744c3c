#include "lumora/collada/animation/IParametricController2d.h"

#include "lumora/os/Printer.h"

namespace lumora::collada {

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
            param.Animations[c] = ids[index].Animation;
            param.Clips[c] = ids[index].Clip;
        }
        Params.push_back(param);
    }
    if (!Grid->load(*file, data->Grid)) {
        fail("unreadable triangle grid");
        return;
    }
    for (const auto& element : Grid->getElements())
        if (element.Surface.ParamIndex < 0 || static_cast<std::size_t>(element.Surface.ParamIndex) >= Params.size()) {
            fail("a triangle of the grid names no triangle record");
            return;
        }
}

int IParametricController2d::getAnimationWeights(const core::vector2df& p, SAnimationWeight* out) const
{
    core::vector3df b;
    const auto* element = Grid->get(p, b);
    if (!element)
        return 0;
    const SAnimationSurface& s = element->Surface;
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
    surface.ParamIndex = static_cast<std::int32_t>(Params.size());
    Params.push_back(param);
    for (int c = 0; c < 3; ++c)
        surface.Weights[c] = weights[c];
    addSurfaceToGrid(surface, corners);
}

void IParametricController2d::setup()
{
    Grid->build();
}

} // namespace lumora::collada
