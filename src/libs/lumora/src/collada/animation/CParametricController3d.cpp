#include "lumora/collada/animation/CParametricController3d.h"

#include "lumora/os/Printer.h"

namespace lumora::collada {

CParametricController3d::CParametricController3d() : IParametricController(EPCT_3D), Grid(new CBarycentricGrid3d()) {}

CParametricController3d::CParametricController3d(const CColladaDatabase& db,
                                                 const parametric_animation_set::SParametricController& record,
                                                 const SAnimationClipID* ids, int idCount)
    : IParametricController(db, record), Grid(new CBarycentricGrid3d())
{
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
    auto quads = db.get(data->Quads, 4 * static_cast<std::int64_t>(data->QuadCount));
    if (data->QuadCount != 0 && quads.empty()) {
        fail("clip quads lie outside the file");
        return;
    }
    Params.reserve(data->QuadCount);
    for (std::uint32_t i = 0; i < data->QuadCount; ++i) {
        SAnimationParam param{};
        for (int k = 0; k < 4; ++k) {
            const std::int32_t index = quads[4 * i + static_cast<std::uint32_t>(k)];
            if (!ids || index < 0 || index >= idCount) {
                fail("a volume names a clip that is not in the set");
                return;
            }
            param.Animations[k] = ids[index].Animation;
            param.Clips[k] = ids[index].Clip;
        }
        Params.push_back(param);
    }
    if (!Grid->load(*file, data->Grid)) {
        fail("unreadable volume grid");
        return;
    }
    for (const auto& volume : Grid->getVolumes())
        if (volume.Volume.ParamIndex >= Params.size()) {
            fail("a volume names no clip quad");
            return;
        }
}

int CParametricController3d::getAnimationWeights(const core::vector3df& point, SAnimationWeight* out)
{
    core::vector4df b;
    const CBarycentricGrid3d::SVolume* s = Grid->get(point, b);
    if (!s)
        return 0;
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

} // namespace lumora::collada
