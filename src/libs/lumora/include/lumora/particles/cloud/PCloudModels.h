/*
 * Assembles the full type of a particle-cloud system from the simulation models and a billboard
 * render-data model, leaving the four bakers open. The models shown here derive virtually from
 * IParticleContext<SParticle>, so a class that combines them holds one context, and one particle
 * array, that they all work on. The four aliases share the whole simulation and differ only in how
 * colours, normals, positions and texture coordinates are baked.
 */
#pragma once
// The models of a particle-cloud system, and its four render compositions.
#include "lumora/particles/cloud/PColorModel.h"
#include "lumora/particles/emission/PEmitterModel.h"
#include "lumora/particles/forces/PForcesModel.h"
#include "lumora/particles/cloud/PGenerationModel.h"
#include "lumora/particles/cloud/PLifeModel.h"
#include "lumora/particles/cloud/PMotionModel.h"
#include "lumora/particles/render/PRenderDataBillboardModel.h"
#include "lumora/particles/render/PSBillboardPositionBaker.h"
#include "lumora/particles/render/PSGenericPositionBaker.h"
#include "lumora/particles/PSMixin.h"
#include "lumora/particles/cloud/PSizeModel.h"
#include "lumora/particles/cloud/PSpinModel.h"

namespace lumora::ps {

// The bakers are passed as bare templates and given SParticle here, so a composition cannot mix
// record types. The shader-parameter baker is the null one for every composition.
template <template <class> class ColorB, template <class> class NormalB, template <class> class PositionB,
          template <class> class TexB>
using PCloudSystem =
    PSManager::Mixin<SParticle, PGenerationModel<SParticle>, PSizeModel<SParticle>, PColorModel<SParticle>,
                     PEmitterModel<SParticle>, PMotionModel<SParticle>, PForcesModel<SParticle>, PSpinModel<SParticle>,
                     PLifeModel<SParticle>,
                     PRenderDataBillboardModel<SParticle, PSNullShaderParametersBaker<SParticle>, ColorB<SParticle>,
                                               NormalB<SParticle>, PositionB<SParticle>, TexB<SParticle>>>;

using PCloudBillboardNormalsSystem =
    PCloudSystem<PSBillboardColorBaker, PSBillboardNormalBaker, PSBillboardPositionBaker, PSBillboardTexCoordsBaker>;
using PCloudBillboardSystem =
    PCloudSystem<PSBillboardColorBaker, PSNullNormalBaker, PSBillboardPositionBaker, PSBillboardTexCoordsBaker>;
using PCloudMeshNormalsSystem =
    PCloudSystem<PSNullColorBaker, PSGenericNormalBaker, PSGenericPositionBaker, PSGenericTexCoordsBaker>;
using PCloudMeshSystem =
    PCloudSystem<PSNullColorBaker, PSNullNormalBaker, PSGenericPositionBaker, PSGenericTexCoordsBaker>;

} // namespace lumora::ps
