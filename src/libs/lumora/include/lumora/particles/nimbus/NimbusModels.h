/*
 * Names the complete Nimbus particle systems as types and holds no code that runs itself. One
 * alias template lists the simulation models and the render data model in a fixed order, and four
 * aliases fill in its bakers: billboard or generic, each with or without normals. A change to that
 * list therefore reaches all four systems at once.
 */
#pragma once
// The models of a Nimbus system, and its four render compositions.
#include "lumora/particles/nimbus/NimbusColorModel.h"
#include "lumora/particles/nimbus/NimbusGenerationModel.h"
#include "lumora/particles/nimbus/NimbusLifeModel.h"
#include "lumora/particles/nimbus/NimbusMotionModel.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/nimbus/NimbusSizeModel.h"
#include "lumora/particles/nimbus/NimbusSpinModel.h"
#include "lumora/particles/emission/PEmitterModel.h"
#include "lumora/particles/forces/PForcesModel.h"
#include "lumora/particles/render/PRenderDataBillboardModel.h"
#include "lumora/particles/render/PSBillboardPositionBaker.h"
#include "lumora/particles/render/PSGenericPositionBaker.h"
#include "lumora/particles/PSMixin.h"

namespace lumora::ps {

// The four parameters are templates rather than types, so this alias alone binds them to
// NimbusParticle and a composition cannot mix particle types. The shader parameter baker is not
// open to choice: each composition gets the null one.
template <template <class> class ColorB, template <class> class NormalB, template <class> class PositionB,
          template <class> class TexB>
using NimbusSystem = PSManager::Mixin<
    NimbusParticle, NimbusGenerationModel<NimbusParticle>, NimbusSizeModel<NimbusParticle>,
    NimbusColorModel<NimbusParticle>, PEmitterModel<NimbusParticle>, NimbusMotionModel<NimbusParticle>,
    PForcesModel<NimbusParticle>, NimbusSpinModel<NimbusParticle>, NimbusLifeModel<NimbusParticle>,
    PRenderDataBillboardModel<NimbusParticle, PSNullShaderParametersBaker<NimbusParticle>, ColorB<NimbusParticle>,
                              NormalB<NimbusParticle>, PositionB<NimbusParticle>, TexB<NimbusParticle>>>;

using NimbusBillboardNormalsSystem =
    NimbusSystem<PSBillboardColorBaker, PSBillboardNormalBaker, PSBillboardPositionBaker, PSBillboardTexCoordsBaker>;
using NimbusBillboardSystem =
    NimbusSystem<PSBillboardColorBaker, PSNullNormalBaker, PSBillboardPositionBaker, PSBillboardTexCoordsBaker>;
using NimbusMeshNormalsSystem =
    NimbusSystem<PSGenericColorBaker, PSGenericNormalBaker, PSGenericPositionBaker, PSGenericTexCoordsBaker>;
using NimbusMeshSystem =
    NimbusSystem<PSGenericColorBaker, PSNullNormalBaker, PSGenericPositionBaker, PSGenericTexCoordsBaker>;

} // namespace lumora::ps
