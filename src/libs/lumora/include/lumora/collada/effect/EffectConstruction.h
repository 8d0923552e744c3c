#pragma once
// Effect records of a scene database become material renderers: per profile, techniques of
// passes with their programs and render states, parameters with the effect's defaults, and
// bindings of program inputs to effect and global parameters. Several effects can be merged
// into one renderer. The parameter-value rules here serve material instances too.
//
// The null driver builds from the fixed-function profile with null programs; the OpenGL ES 2.0
// driver from the programmable profile with GLSL programs.
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/file/SEffect.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/shader/EShaderParameterTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {
class CMaterial;
class CMaterialRenderer;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::collada {

class CRootSceneNode;

struct SProfileNullTraits {
    static constexpr int ProfileIndex = 0;
    using Pass = SFixedPass;
};
struct SProfileGLES2Traits {
    static constexpr int ProfileIndex = 1;
    using Pass = SPass;
};

// Distance in bytes between consecutive stored elements; 0 for the types stored as references.
std::uint32_t getParameterStride(SParam::E_TYPE type);
// "int" ... "technique"; "unknown" outside the types.
const char* getParameterString(int type);
// The value type a stored type is handed over as; ESPVT_NONE for surface, url and technique.
video::E_SHADER_PARAMETER_VALUE_TYPE getParameterValueType(SParam::E_TYPE type);
bool isParameterTypeValidSourceFor(SParam::E_TYPE type, video::E_SHADER_PARAMETER_VALUE_TYPE valueType);

// The render state of a pass's stored state fields.
video::detail::renderpass::SRenderState unpackRenderState(const SRenderStates& states);

// The renderer named name from the effects of the list, for the driver's profile; null when the
// driver has no profile or nothing could be built.
boost::intrusive_ptr<video::CMaterialRenderer> createMaterialRenderer(const CColladaDatabase& db,
                                                                      video::IVideoDriver* driver, const char* name,
                                                                      const SEffectList& effects,
                                                                      CRootSceneNode* root, CColladaFactory& factory);
template <class Traits>
boost::intrusive_ptr<video::CMaterialRenderer>
createMaterialRendererForProfile(const CColladaDatabase& db, video::IVideoDriver* driver, const char* name,
                                 const SEffectList& effects, CRootSceneNode* root, CColladaFactory& factory);

// Writes one stored value into parameter id of a renderer (its default) or of a material.
// False, with the reason logged, when the value was refused.
bool setMaterialParameter(const CColladaDatabase& db, video::CMaterialRenderer& target, std::uint16_t id,
                          const SNewParam& value, CRootSceneNode* root);
bool setMaterialParameter(const CColladaDatabase& db, video::CMaterial& target, std::uint16_t id,
                          const SParamSetting& value, CRootSceneNode* root);

} // namespace lumora::collada
