/*
 * Puts together, at compile time, the particle systems that simulate SParticle records. All four
 * aliases share the same eight simulation models, so they differ only in how live particles become
 * render data. The billboard pair bakes colour through the billboard bakers, while the mesh pair
 * takes the generic bakers and a null colour baker. Within each pair only the normal baker
 * changes.
 */
#pragma once
// The models of a particle-cloud system, and its four render compositions.
#include "lumora/particles/PColorModel.h"
#include "lumora/particles/PEmitterModel.h"
#include "lumora/particles/PForcesModel.h"
#include "lumora/particles/PGenerationModel.h"
#include "lumora/particles/PLifeModel.h"
#include "lumora/particles/PMotionModel.h"
#include "lumora/particles/PRenderDataBillboardModel.h"
#include "lumora/particles/PSBillboardPositionBaker.h"
#include "lumora/particles/PSGenericPositionBaker.h"
#include "lumora/particles/PSMixin.h"
#include "lumora/particles/PSizeModel.h"
#include "lumora/particles/PSpinModel.h"

namespace lumora::ps {

// Bakers are passed as templates and given SParticle here, so a baker cannot be paired with a
// different record type from the models. The shader-parameter slot, first in the render-data
// model's baker list, is fixed to the null baker and is not a parameter.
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
