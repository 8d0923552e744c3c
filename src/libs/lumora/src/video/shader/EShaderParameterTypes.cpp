/*
 * Turns the names of shader parameters into parameter types, and supplies the display strings for
 * three enumerations. An init step, registered during static initialisation, fills two
 * dictionaries: one for whole names, built from the display names plus a table of aliases, and one
 * for the suffixes of texture parameters. guessShaderParameterType() reduces a name to a
 * lower-case form without digits or bracketed parts and looks that up, so dictionary keys must be
 * in the same form to be found. Until the step has run, and again after its teardown, both
 * dictionaries are empty and a lookup gives ESPT_NONE.
 */
#include "lumora/video/shader/EShaderParameterTypes.h"

#include "core/CharClass.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/CSharedStringHeap.h"
#include "lumora/core/Init.h"
#include "lumora/core/SSharedString.h"
#include "lumora/video/material/EMaterialTypes.h"

#include <cstddef>
#include <cstring>
#include <map>

namespace lumora::video {

namespace {

// Indexed by E_SHADER_PARAMETER_TYPE, so the order must follow the enumeration exactly: inserting
// an enumerator without its string here shifts the names after it. init() also reads the first
// ESPT_COUNT entries as dictionary keys, without testing for null. With one string too few the
// compiler would fill the gap at the end with a null pointer and init() would dereference it. The
// closing nullptr lets callers walk the list without knowing its length.
const char* const ParameterTypeNames[ESPT_COUNT + 1] = {
    "Constant", "Color", "Texture", "Texture Matrix", "Texture Env Color",
    "Ambient Color", "Diffuse Color", "Specular Color", "Second Specular Color", "Emsission Color",
    "Shininess", "Second Shininess", "Alpha Ref",
    "Bone Matrices", "Bone Texture", "Bone Texture Params", "Bone Quaternions", "Weight Mask",
    "ColorGen Constant Color",
    "Material Specualr D0 LookupTable", "Material Specualr D1 LookupTable",
    "Material Reflection R LookupTable", "Material Reflection G LookupTable",
    "Material Reflection B LookupTable", "Material fresnel LookupTable", "Buffer Color",
    "Light",
    "Light Position", "Light Position in Object Space", "Light Direction", "Light Direction in Object Space",
    "Light Attenuation", "Light Intensity", "Light Ambient Color", "Light Diffuse Color",
    "Light Specular Color", "Light Second Specular Color",
    "Premultiplied Light Ambient Color", "Premultiplied Light Diffuse Color",
    "Premultiplied Light Specular Color", "Premultiplied Light Second Specular Color",
    "Use Light For Shadow", "Light Spot Exponent", "Light Spot Cutoff", "Light Cone Angles",
    "Light Atenuation LookupTable", "Light spotlight LookupTable",
    "Scene Ambient Light", "Fog Color", "Fog Density", "Fog Start End",
    "Framebuffer Color", "Framebuffer Depth", "Clip Plane",
    "Texture Bias", "Texture Size", "Texture Size Inv", "Texture Size Plus Inv", "Texture Width",
    "Texture Width Inv", "Texture Height", "Texture Height Inv", "Texture Depth", "Texture Depth Inv",
    "Texture Alpha", "Texture Alpha Channel", "Texture Alpha Channel Mask",
    "Point Size",
    "Model Matrix", "View Matrix", "Projection Matrix", "Model View Matrix",
    "Model View Projection Matrix", "View Projection Matrix",
    "Model Matrix Inverse", "View Matrix Inverse", "View Projection Matrix Inverse", "Model View Inverse",
    "Model View Projection Inverse",
    "Model Matrix Inverse Transpose", "View Matrix Inverse Transpose",
    "View Projection Matrix Inverse Transpose", "View Projection Matrix Transpose",
    "Model View Matrix Inverse Transpose", "Model View Projection Inverse Transpose",
    "Model Matrix Transpose", "View Matrix Transpose", "Model View Matrix Transpose",
    "Model View Projection Matrix Transpose", "Projection Matrix Inverse", "Projection Matrix Transpose",
    "Projection Matrix Inverse Transpose",
    "Camera Near and Far", "Eye Position", "Eye Position in Object Space", "Viewport",
    "Viewport Dimensions", "Viewport Dimensions Inverse", "Time",
    "Position Vertex Attribute Normalizer", "Normal Vertex Attribute Normalizer",
    "Tangent 0 Vertex Attribute Normalizer", "Tangent 1 Vertex Attribute Normalizer",
    "Tangent 2 Vertex Attribute Normalizer", "Tangent 3 Vertex Attribute Normalizer",
    "Binormal 0 Vertex Attribute Normalizer", "Binormal 1 Vertex Attribute Normalizer",
    "Binormal 2 Vertex Attribute Normalizer", "Binormal 3 Vertex Attribute Normalizer",
    "Color 0 Vertex Attribute Normalizer", "Color 1 Vertex Attribute Normalizer",
    "TexCoord 0 Vertex Attribute Normalizer", "TexCoord 1 Vertex Attribute Normalizer",
    "TexCoord 2 Vertex Attribute Normalizer", "TexCoord 3 Vertex Attribute Normalizer",
    "TexCoord 4 Vertex Attribute Normalizer", "TexCoord 5 Vertex Attribute Normalizer",
    "TexCoord 6 Vertex Attribute Normalizer", "TexCoord 7 Vertex Attribute Normalizer",
    "Skin Weights Vertex Attribute Normalizer", "Skin Indices Vertex Attribute Normalizer",
    "Irradiance cAr", "Irradiance cAg", "Irradiance cAb", "Irradiance cBr", "Irradiance cBg",
    "Irradiance cBb", "Irradiance cC",
    nullptr};

// Indexed by E_SHADER_PARAMETER_VALUE_TYPE and closed by nullptr. Unlike the parameter names,
// these strings are not entered in a dictionary here; they are only handed out through
// getStringsInternal().
const char* const ValueTypeNames[ESPVT_COUNT + 1] = {
    "ubyte", "int", "int2", "int3", "int4", "float", "float2", "float3", "float4", "float2x2",
    "float3x3", "float4x4", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE", "samplerRECT",
    "color", "colorf", "light", nullptr};

// Indexed by E_MATERIAL_TYPE, one string per enumerator in the same order, then nullptr. Adding a
// material type means adding its string at the matching position, otherwise the later names
// describe the wrong materials.
const char* const MaterialTypeNames[EMT_COUNT + 1] = {
    "Unlit Non Textured",
    "Unlit Non Textured Blend",
    "Unlit Non Textured Blend Material Color",
    "Unlit Non Textured No Depth",
    "Unlit Non Textured Blend No Depth",
    "**** TODO ****",
    "Unlit Textured",
    "Unlit Textured Blend",
    "Unlit Textured Blend No Depth",
    "Unlit Textured Additive Blend No Depth No Culling",
    "Unlit Textured Blend Texture Alpha No Culling",
    "Unlit Textured Blend Texture Alpha No Culling No Depth",
    "Unlit Textured No Depth",
    "Unlit Cube Map No Depth",
    "Unlit Textured Blend Color Filter",
    "Unlit Multi Textured Blend",
    "Unlit Two Texture Lerp No Matrices",
    "Force Commit Texture",
    nullptr};

// One extra spelling for a parameter type. Lookup keeps dots, underscores and spaces, so each
// punctuation variant needs its own row: "light.position", "light_position" and "lightposition"
// are three separate keys for ESPT_LIGHT_POSITION.
struct SAlias {
    // Must be written in lower case and without square brackets, because the name it is compared
    // with has been lowered and stripped of them. The dictionary stores this pointer and not a
    // copy of the text, which works because the rows use string literals that live as long as the
    // program.
    const char* Key;
    // Several keys may share a type, but a key has one type: if the same key appeared twice in the
    // table, the later row would win.
    E_SHADER_PARAMETER_TYPE Type;
};

// Further names shader authors use. Keys with digits are left out: digits are dropped from a
// name before it is looked up, so such keys could never match.
const SAlias Aliases[] = {
    {"constant", ESPT_CONSTANT},
    {"texture", ESPT_TEXTURE}, {"sampler", ESPT_TEXTURE},
    {"mattexcoord", ESPT_TEXTURE_MATRIX}, {"texture_matrix", ESPT_TEXTURE_MATRIX},
    {"texturematrix", ESPT_TEXTURE_MATRIX},
    {"textureenvcolor", ESPT_TEXTURE_ENV_COLOR},
    {"ambientcolormaterial", ESPT_AMBIENT_COLOR}, {"ambientcolor", ESPT_AMBIENT_COLOR},
    {"diffusecolormaterial", ESPT_DIFFUSE_COLOR}, {"diffusecolor", ESPT_DIFFUSE_COLOR},
    {"specularcolormaterial", ESPT_SPECULAR_COLOR}, {"specularcolor", ESPT_SPECULAR_COLOR},
    {"secondspecularcolor", ESPT_SECOND_SPECULAR_COLOR},
    {"emissioncolormaterial", ESPT_EMISSION_COLOR}, {"emissioncolor", ESPT_EMISSION_COLOR},
    {"shininesscolormaterial", ESPT_SHININESS}, {"shininess", ESPT_SHININESS},
    {"specularpower", ESPT_SHININESS},
    {"alpharef", ESPT_ALPHA_REF}, {"alpha_ref", ESPT_ALPHA_REF},
    {"bone_matrices", ESPT_BONE_MATRICES}, {"bonematrices", ESPT_BONE_MATRICES},
    {"bone_texture", ESPT_BONE_TEXTURE}, {"bonetexture", ESPT_BONE_TEXTURE},
    {"bone_texture_params", ESPT_BONE_TEXTURE_PARAMS}, {"bonetextureparams", ESPT_BONE_TEXTURE_PARAMS},
    {"bone_quat", ESPT_BONE_QUATERNIONS}, {"bonequat", ESPT_BONE_QUATERNIONS},
    {"weightmask", ESPT_WEIGHT_MASK}, {"weight_mask", ESPT_WEIGHT_MASK},
    {"colorgencolor", ESPT_COLORGEN_CONSTANT_COLOR},
    {"lightpos", ESPT_LIGHT_POSITION}, {"light.position", ESPT_LIGHT_POSITION},
    {"light_position", ESPT_LIGHT_POSITION}, {"lightposition", ESPT_LIGHT_POSITION},
    {"lightposos", ESPT_LIGHT_POSITION_OS}, {"light.positionos", ESPT_LIGHT_POSITION_OS},
    {"light_positionos", ESPT_LIGHT_POSITION_OS}, {"lightpositionos", ESPT_LIGHT_POSITION_OS},
    {"lightdir", ESPT_LIGHT_DIRECTION}, {"light.direction", ESPT_LIGHT_DIRECTION},
    {"light_direction", ESPT_LIGHT_DIRECTION}, {"lightdirection", ESPT_LIGHT_DIRECTION},
    {"lightdiros", ESPT_LIGHT_DIRECTION_OS}, {"light.directionos", ESPT_LIGHT_DIRECTION_OS},
    {"light_directionos", ESPT_LIGHT_DIRECTION_OS}, {"lightdirectionos", ESPT_LIGHT_DIRECTION_OS},
    {"light.attenuation", ESPT_LIGHT_ATTENUATION}, {"lightattenuation", ESPT_LIGHT_ATTENUATION},
    {"light_attenuation", ESPT_LIGHT_ATTENUATION},
    {"light.intensity", ESPT_LIGHT_INTENSITY}, {"lightintensity", ESPT_LIGHT_INTENSITY},
    {"light_intensity", ESPT_LIGHT_INTENSITY},
    {"light.ambientcolor", ESPT_LIGHT_AMBIENT_COLOR}, {"light.ambient_color", ESPT_LIGHT_AMBIENT_COLOR},
    {"lightambientcolor", ESPT_LIGHT_AMBIENT_COLOR}, {"light_ambient_color", ESPT_LIGHT_AMBIENT_COLOR},
    {"lightcolor", ESPT_LIGHT_DIFFUSE_COLOR}, {"light.diffusecolor", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light.diffuse_color", ESPT_LIGHT_DIFFUSE_COLOR}, {"lightdiffusecolor", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light_diffuse_color", ESPT_LIGHT_DIFFUSE_COLOR},
    {"light.specularcolor", ESPT_LIGHT_SPECULAR_COLOR}, {"light.specular_color", ESPT_LIGHT_SPECULAR_COLOR},
    {"lightspecularcolor", ESPT_LIGHT_SPECULAR_COLOR}, {"light_specular_color", ESPT_LIGHT_SPECULAR_COLOR},
    {"light.secondspecularcolor", ESPT_LIGHT_SECOND_SPECULAR_COLOR},
    {"light.second_specular_color", ESPT_LIGHT_SECOND_SPECULAR_COLOR},
    {"lightsecondspecularcolor", ESPT_LIGHT_SECOND_SPECULAR_COLOR},
    {"light_second_specular_color", ESPT_LIGHT_SECOND_SPECULAR_COLOR},
    {"light.ambientcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR},
    {"light.ambient_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR},
    {"lightambientcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR},
    {"light_ambient_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR},
    {"lightcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR},
    {"light.diffusecolormultiplied", ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR},
    {"light.diffuse_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR},
    {"lightdiffusecolormultiplied", ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR},
    {"light_diffuse_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR},
    {"light.specularcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR},
    {"light.specular_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR},
    {"lightspecularcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR},
    {"light_specular_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR},
    {"light.secondspecularcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_SECOND_SPECULAR_COLOR},
    {"light.second_specular_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_SECOND_SPECULAR_COLOR},
    {"lightsecondspecularcolormultiplied", ESPT_PREMULTIPLIED_LIGHT_SECOND_SPECULAR_COLOR},
    {"light_second_specular_color_multiplied", ESPT_PREMULTIPLIED_LIGHT_SECOND_SPECULAR_COLOR},
    {"light.shadowed", ESPT_USE_LIGHT_FOR_SHADOW}, {"light.castshadow", ESPT_USE_LIGHT_FOR_SHADOW},
    {"lightshadowed", ESPT_USE_LIGHT_FOR_SHADOW}, {"light_shadowed", ESPT_USE_LIGHT_FOR_SHADOW},
    {"light_cast_shadow", ESPT_USE_LIGHT_FOR_SHADOW},
    {"light.spotexponent", ESPT_LIGHT_SPOT_EXPONENT}, {"light.spot_exponent", ESPT_LIGHT_SPOT_EXPONENT},
    {"lightspotexponent", ESPT_LIGHT_SPOT_EXPONENT}, {"light_spot_exponent", ESPT_LIGHT_SPOT_EXPONENT},
    {"light.spotcutoff", ESPT_LIGHT_SPOT_CUTOFF}, {"light.spot_cutoff", ESPT_LIGHT_SPOT_CUTOFF},
    {"lightspotcutoff", ESPT_LIGHT_SPOT_CUTOFF}, {"light_spot_cutoff", ESPT_LIGHT_SPOT_CUTOFF},
    {"sceneambientlight", ESPT_SCENE_AMBIENT_LIGHT}, {"scene_ambient_light", ESPT_SCENE_AMBIENT_LIGHT},
    {"sceneambient", ESPT_SCENE_AMBIENT_LIGHT}, {"scene_ambient", ESPT_SCENE_AMBIENT_LIGHT},
    {"ambientlightmodel", ESPT_SCENE_AMBIENT_LIGHT}, {"ambient_light_model", ESPT_SCENE_AMBIENT_LIGHT},
    {"ambientlight", ESPT_SCENE_AMBIENT_LIGHT}, {"ambient_light", ESPT_SCENE_AMBIENT_LIGHT},
    {"fogcolor", ESPT_FOG_COLOR}, {"fog_color", ESPT_FOG_COLOR}, {"fog.color", ESPT_FOG_COLOR},
    {"fogdensity", ESPT_FOG_DENSITY}, {"fog_density", ESPT_FOG_DENSITY}, {"fog.density", ESPT_FOG_DENSITY},
    {"fogstartend", ESPT_FOG_START_END}, {"fog_startend", ESPT_FOG_START_END},
    {"fog_start_end", ESPT_FOG_START_END}, {"fog.startend", ESPT_FOG_START_END},
    {"fog.start_end", ESPT_FOG_START_END},
    {"framebuffercolor", ESPT_FRAMEBUFFER_COLOR}, {"framebuffer_color", ESPT_FRAMEBUFFER_COLOR},
    {"framebuffer.color", ESPT_FRAMEBUFFER_COLOR},
    {"framebufferdepth", ESPT_FRAMEBUFFER_DEPTH}, {"framebuffer_depth", ESPT_FRAMEBUFFER_DEPTH},
    {"framebuffer.depth", ESPT_FRAMEBUFFER_DEPTH},
    {"clipplane", ESPT_CLIP_PLANE}, {"clip_plane", ESPT_CLIP_PLANE},
    {"pointsize", ESPT_POINT_SIZE},
    {"matmodel", ESPT_MODEL_MATRIX}, {"matworld", ESPT_MODEL_MATRIX}, {"worldmatrix", ESPT_MODEL_MATRIX},
    {"world", ESPT_MODEL_MATRIX},
    {"viewmatrix", ESPT_VIEW_MATRIX}, {"matview", ESPT_VIEW_MATRIX}, {"view", ESPT_VIEW_MATRIX},
    {"matprojection", ESPT_PROJECTION_MATRIX}, {"projectionmatrix", ESPT_PROJECTION_MATRIX},
    {"projection", ESPT_PROJECTION_MATRIX},
    {"matmodelview", ESPT_MODEL_VIEW_MATRIX}, {"matworldview", ESPT_MODEL_VIEW_MATRIX},
    {"worldviewmatrix", ESPT_MODEL_VIEW_MATRIX}, {"worldview", ESPT_MODEL_VIEW_MATRIX},
    {"modelviewmatrix", ESPT_MODEL_VIEW_MATRIX}, {"modelview", ESPT_MODEL_VIEW_MATRIX},
    {"wvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX}, {"matwvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matmodelviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matworldviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"worldviewprojectionmatrix", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"modelviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"worldviewprojection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
    {"matviewprojection", ESPT_VIEW_PROJECTION_MATRIX}, {"viewprojection", ESPT_VIEW_PROJECTION_MATRIX},
    {"matworldi", ESPT_MODEL_MATRIX_INVERSE}, {"matworldinv", ESPT_MODEL_MATRIX_INVERSE},
    {"matmodeli", ESPT_MODEL_MATRIX_INVERSE}, {"matmodelinv", ESPT_MODEL_MATRIX_INVERSE},
    {"worldi", ESPT_MODEL_MATRIX_INVERSE}, {"worldinv", ESPT_MODEL_MATRIX_INVERSE},
    {"worldinverse", ESPT_MODEL_MATRIX_INVERSE}, {"modeli", ESPT_MODEL_MATRIX_INVERSE},
    {"modelinv", ESPT_MODEL_MATRIX_INVERSE}, {"modelinverse", ESPT_MODEL_MATRIX_INVERSE},
    {"matviewi", ESPT_VIEW_MATRIX_INVERSE}, {"matviewinv", ESPT_VIEW_MATRIX_INVERSE},
    {"viewi", ESPT_VIEW_MATRIX_INVERSE}, {"viewinv", ESPT_VIEW_MATRIX_INVERSE},
    {"viewinverse", ESPT_VIEW_MATRIX_INVERSE},
    {"matviewprojectioni", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"matviewprojectioninv", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioni", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioninv", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"viewprojectioninverse", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
    {"matmodelviewi", ESPT_MODEL_VIEW_INVERSE}, {"matmodelviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"matworldviewi", ESPT_MODEL_VIEW_INVERSE}, {"matworldviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"modelviewi", ESPT_MODEL_VIEW_INVERSE}, {"modelviewinv", ESPT_MODEL_VIEW_INVERSE},
    {"modelviewinverse", ESPT_MODEL_VIEW_INVERSE}, {"worldviewi", ESPT_MODEL_VIEW_INVERSE},
    {"worldviewinv", ESPT_MODEL_VIEW_INVERSE}, {"worldviewinverse", ESPT_MODEL_VIEW_INVERSE},
    {"matmodelviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matmodelviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matworldviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matworldviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"modelviewprojectioninverse", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioni", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioninv", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"worldviewprojectioninverse", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
    {"matmodelit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE}, {"matworldit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"worldit", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"modelinversetransposed", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"worldinversetransposed", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
    {"matviewit", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE}, {"viewit", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"viewinversetransposed", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matviewprojectionit", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"viewprojectionit", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"viewprojectioninversetransposed", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"matviewprojectiont", ESPT_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"viewprojectiont", ESPT_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"viewprojectiontransposed", ESPT_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matworldviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"modelviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"modelviewinversetransposed", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"worldviewit", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"worldviewinversetransposed", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
    {"matmodelviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"matworldviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"modelviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"modelviewprojectioninversetransposed", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"worldviewprojectionit", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"worldviewprojectioninversetransposed", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
    {"matmodelt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"matmodeltrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"matworldt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"matworldtrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"modelt", ESPT_MODEL_MATRIX_TRANSPOSE}, {"modeltrans", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"modeltransposed", ESPT_MODEL_MATRIX_TRANSPOSE}, {"worldt", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"worldtrans", ESPT_MODEL_MATRIX_TRANSPOSE}, {"worldtransposed", ESPT_MODEL_MATRIX_TRANSPOSE},
    {"matviewt", ESPT_VIEW_MATRIX_TRANSPOSE}, {"matviewtrans", ESPT_VIEW_MATRIX_TRANSPOSE},
    {"viewt", ESPT_VIEW_MATRIX_TRANSPOSE}, {"viewtrans", ESPT_VIEW_MATRIX_TRANSPOSE},
    {"matmodelviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"matmodelviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"matworldviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"matworldviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"modelviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"modelviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"modelviewtransposed", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE}, {"worldviewt", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"worldviewtrans", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"worldviewtransposed", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
    {"wvpt", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matmodelviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matworldviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matworldviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"modelviewprojectiontransposed", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiont", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiontrans", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"worldviewprojectiontransposed", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
    {"matprojectioni", ESPT_PROJECTION_MATRIX_INVERSE}, {"matprojectioninv", ESPT_PROJECTION_MATRIX_INVERSE},
    {"projectioni", ESPT_PROJECTION_MATRIX_INVERSE}, {"projectioninv", ESPT_PROJECTION_MATRIX_INVERSE},
    {"projectioninverse", ESPT_PROJECTION_MATRIX_INVERSE},
    {"matprojectiont", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"matprojectiontrans", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"projectiont", ESPT_PROJECTION_MATRIX_TRANSPOSE}, {"projectiontrans", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"projectiontransposed", ESPT_PROJECTION_MATRIX_TRANSPOSE},
    {"matprojectionit", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"projectionit", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"projectioninversetransposed", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    {"camnearandfar", ESPT_CAMERA_NEAR_AND_FAR},
    {"eyepos", ESPT_EYE_POSITION}, {"eye_pos", ESPT_EYE_POSITION}, {"eyeposition", ESPT_EYE_POSITION},
    {"eye_position", ESPT_EYE_POSITION}, {"cameraposition", ESPT_EYE_POSITION},
    {"camerapos", ESPT_EYE_POSITION}, {"camera_position", ESPT_EYE_POSITION},
    {"camera_pos", ESPT_EYE_POSITION},
    {"eyeposos", ESPT_EYE_POSITION_OS}, {"eye_posos", ESPT_EYE_POSITION_OS},
    {"eyepositionos", ESPT_EYE_POSITION_OS}, {"eye_positionos", ESPT_EYE_POSITION_OS},
    {"camerapositionos", ESPT_EYE_POSITION_OS}, {"cameraposos", ESPT_EYE_POSITION_OS},
    {"camera_positionos", ESPT_EYE_POSITION_OS}, {"camera_posos", ESPT_EYE_POSITION_OS},
    {"viewport", ESPT_VIEWPORT},
    {"viewportdimension", ESPT_VIEWPORT_DIMENSIONS}, {"viewportsize", ESPT_VIEWPORT_DIMENSIONS},
    {"viewportdimensioni", ESPT_VIEWPORT_DIMENSIONS_INVERSE},
    {"viewportdimensioninv", ESPT_VIEWPORT_DIMENSIONS_INVERSE},
    {"time", ESPT_TIME}, {"systemtime", ESPT_TIME},
    {"vertexnormalize", ESPT_POSITION_NORMALIZER}, {"posnormalize", ESPT_POSITION_NORMALIZER},
    {"positionnormalize", ESPT_POSITION_NORMALIZER}, {"verticesnormalize", ESPT_POSITION_NORMALIZER},
    {"normalnormalize", ESPT_NORMAL_NORMALIZER}, {"normalsnormalize", ESPT_NORMAL_NORMALIZER},
    {"tangentnormalize", ESPT_TANGENT0_NORMALIZER}, {"tangentsnormalize", ESPT_TANGENT0_NORMALIZER},
    {"binormalnormalize", ESPT_BINORMAL0_NORMALIZER}, {"binormalsnormalize", ESPT_BINORMAL0_NORMALIZER},
    {"diffusenormalize", ESPT_COLOR0_NORMALIZER}, {"colornormalize", ESPT_COLOR0_NORMALIZER},
    {"secondarycolornormalize", ESPT_COLOR1_NORMALIZER}, {"alternatecolornormalize", ESPT_COLOR1_NORMALIZER},
    {"coordnormalize", ESPT_TEXCOORD0_NORMALIZER}, {"texcoordnormalize", ESPT_TEXCOORD0_NORMALIZER},
    {"skinweightsnormalize", ESPT_SKIN_WEIGHTS_NORMALIZER}, {"skinweightnormalize", ESPT_SKIN_WEIGHTS_NORMALIZER},
    {"skinindicesnormalize", ESPT_SKIN_INDICES_NORMALIZER}, {"skinindexnormalize", ESPT_SKIN_INDICES_NORMALIZER},
    {"ird_car", ESPT_IRRADIANCE_CAR}, {"irdcar", ESPT_IRRADIANCE_CAR}, {"irrandiace_car", ESPT_IRRADIANCE_CAR},
    {"ird_cag", ESPT_IRRADIANCE_CAG}, {"irdcag", ESPT_IRRADIANCE_CAG}, {"irrandiace_cag", ESPT_IRRADIANCE_CAG},
    {"ird_cab", ESPT_IRRADIANCE_CAB}, {"irdcab", ESPT_IRRADIANCE_CAB}, {"irrandiace_cab", ESPT_IRRADIANCE_CAB},
    {"ird_cbr", ESPT_IRRADIANCE_CBR}, {"irdcbr", ESPT_IRRADIANCE_CBR}, {"irrandiace_cbr", ESPT_IRRADIANCE_CBR},
    {"ird_cbg", ESPT_IRRADIANCE_CBG}, {"irdcbg", ESPT_IRRADIANCE_CBG}, {"irrandiace_cbg", ESPT_IRRADIANCE_CBG},
    {"ird_cbb", ESPT_IRRADIANCE_CBB}, {"irdcbb", ESPT_IRRADIANCE_CBB}, {"irrandiace_cbb", ESPT_IRRADIANCE_CBB},
    {"ird_cc", ESPT_IRRADIANCE_CC}, {"irdcc", ESPT_IRRADIANCE_CC}, {"irrandiace_cc", ESPT_IRRADIANCE_CC},
};

// Orders keys by their text. With the default comparison the map would order the pointers
// themselves, and a name built in a temporary buffer would not match a key with the same
// characters at another address. Neither side may be null, since strcmp() reads both.
struct SStringLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using TypeDictionary = std::map<const char*, E_SHADER_PARAMETER_TYPE, SStringLess>;

// Written only by the init step, read afterwards without a lock. Function statics, so that a
// step run from another object's static initialisation finds them built.
TypeDictionary& ParameterTypeDictionary()
{
    // Holds the lowered display names and the aliases together. The map owns none of its key text:
    // display-name keys point into StringsBank(), alias keys at string literals.
    static TypeDictionary dictionary;
    return dictionary;
}

// Keys here are the part of a parameter name after its last underscore, without the underscore
// itself. They are kept apart from the whole names so that a suffix counts only when something
// stands in front of it, and so that a caller asking for an exact name can bypass them.
TypeDictionary& SuffixParameterTypeDictionary()
{
    static TypeDictionary dictionary;
    return dictionary;
}

// Keeps the lower-cased display names alive while they are dictionary keys.
core::SSharedString* StringsBank()
{
    // Slot i belongs to the parameter type with value i. Resetting or replacing a slot can free
    // the characters a dictionary key points to, so the dictionary has to be cleared before a slot
    // is touched.
    static core::SSharedString bank[ESPT_COUNT];
    return bank;
}

// Changes only the 26 letters A to Z and passes other bytes through, so the result does not depend
// on the locale and bytes above 127 are never given to a character-class function. The same
// function lowers both the keys and the names looked up, which keeps the two sides consistent.
char toLowerAscii(char c)
{
    // For 'M' the offset from 'A' is 12, and 12 added to 'a' gives 'm'.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

using core::isDigit;

// Serves both ends of the program's life: true builds the dictionaries, false empties them and
// releases the strings. Since lookups take no lock, neither call may overlap with
// guessShaderParameterType() on another thread.
void init(bool starting)
{
    // Fetching all three through their accessors constructs any that do not exist yet, so the step
    // does not depend on the order of static initialisation.
    TypeDictionary& types = ParameterTypeDictionary();
    TypeDictionary& suffixes = SuffixParameterTypeDictionary();
    core::SSharedString* bank = StringsBank();
    if (!starting) {
        // The display-name keys belong to the bank's strings: the maps go first.
        types.clear();
        suffixes.clear();
        for (int i = 0; i < ESPT_COUNT; ++i)
            bank[i].reset();
        // Teardown leaves the containers themselves in place, merely empty, so a later call with
        // true can fill them again.
        return;
    }

    // Starting over a filled state is allowed. The old keys have to go before the loop assigns new
    // strings to the bank, because they may still point at the strings being replaced.
    types.clear();
    suffixes.clear();
    // Scratch space reused for each name, so a key must never point into it. It holds 63
    // characters and the terminator; the longest display names have about 40, and a longer one
    // would be cut and then stored under its shortened text.
    char lowered[64];
    // Enters each display name in lower case, spaces included. For example "Fog Color" becomes the
    // key "fog color", which exists alongside the aliases "fogcolor", "fog_color" and "fog.color".
    for (int i = 0; i < ESPT_COUNT; ++i) {
        const char* name = ParameterTypeNames[i];
        std::size_t n = 0;
        // The test n + 1 < sizeof lowered stops at n = 63 at the latest, which leaves the last
        // element free for the terminator written after the loop.
        for (; name[n] != '\0' && n + 1 < sizeof lowered; ++n)
            lowered[n] = toLowerAscii(name[n]);
        lowered[n] = '\0';
        // The string has to be in the bank before its key is made, since the key is the bank
        // string's own character pointer and not the scratch buffer.
        bank[i] = core::SSharedString(lowered, true);
        // Relies on the position in the name table being the numeric value of the type.
        types[bank[i].c_str()] = static_cast<E_SHADER_PARAMETER_TYPE>(i);
    }
    // Aliases come second so that they override a display name with the same text. "constant" is
    // in both: the assignment then changes only the value, while the map keeps its first key, the
    // pointer into the bank. That is why the bank must outlive the entries even for names that are
    // also aliases.
    for (const SAlias& alias : Aliases)
        types[alias.Key] = alias.Type;
    // Relies on 13 consecutive enumerators starting at ESPT_TEXTURE_BIAS, in the same order as the
    // suffix array. Suffix 0 maps to ESPT_TEXTURE_BIAS itself and suffix 12 to ESPT_TEXTURE_BIAS +
    // 12. In the display names that range runs from "Texture Bias" to "Texture Alpha Channel
    // Mask". Adding a suffix means changing the enumeration, the array, the names and this bound
    // together.
    for (int i = 0; i < 13; ++i)
        suffixes[AutomaticTextureParameterSuffix[i]] = static_cast<E_SHADER_PARAMETER_TYPE>(ESPT_TEXTURE_BIAS + i);
}

// Registers init() once, however often it is called. It does not fill the dictionaries itself;
// that happens when the registered step is run.
bool registerInit()
{
    static bool registered = false;
    if (!registered) {
        // Set before the calls below, so that a nested call during registration would return at
        // once and not register the step twice.
        registered = true;
        // The string heap is registered ahead of this step because init() creates shared strings.
        core::registerSharedStringHeapInit();
        registerInitStep(&init);
    }
    return true;
}

// Exists for its side effect: initialising this constant performs the registration. The value is
// not read, hence the attribute that silences the unused warning.
[[maybe_unused]] const bool InitRegistered = registerInit();

} // namespace

// The parameter is only a tag that selects the overload by enumeration type. It is unnamed and
// never read, so a null pointer cast to the right type is enough. The returned table is static and
// must not be freed.
const char* const* getStringsInternal(E_SHADER_PARAMETER_TYPE*)
{
    return ParameterTypeNames;
}

// Selected by a pointer to the value type enumeration; an enumerator's value is the index into the
// returned table.
const char* const* getStringsInternal(E_SHADER_PARAMETER_VALUE_TYPE*)
{
    return ValueTypeNames;
}

// Selected by a pointer to the material type enumeration; the result can be indexed by enumerator
// or walked up to the null entry.
const char* const* getStringsInternal(E_MATERIAL_TYPE*)
{
    return MaterialTypeNames;
}

// Reduces the name to its dictionary form, then tries the suffix after the last underscore unless
// exactName is set, and finally the whole text. "Light[2].Position" becomes "light.position" and
// gives ESPT_LIGHT_POSITION; "WorldViewProjection0" becomes "worldviewprojection" and gives
// ESPT_MODEL_VIEW_PROJECTION_MATRIX. Null, empty and unknown names give ESPT_NONE, as does a
// failure to get the buffer, so a caller cannot tell these cases apart.
E_SHADER_PARAMETER_TYPE guessShaderParameterType(const char* name, bool exactName)
{
    if (name == nullptr || name[0] == '\0')
        return ESPT_NONE;
    const std::size_t length = std::strlen(name);
    // The buffer size is passed as an int and includes the terminator. The longest name let
    // through has 0x7FFFFFFE characters, which makes 0x7FFFFFFF with the terminator, the largest
    // value a 32-bit int holds.
    if (length >= 0x7FFFFFFFu)
        return ESPT_NONE;

    // Declared before the buffer, so it is destroyed after it; keep the two in this order.
    core::SScopedProcessBufferExcess excess;
    // Sized for the case where nothing is dropped. The filter writes at most one character for
    // each one it reads, so the loop needs no bounds check.
    core::SScopedProcessArray<char> buffer(static_cast<int>(length + 1));
    char* text = buffer.get();
    if (text == nullptr)
        return ESPT_NONE;

    std::size_t n = 0;
    // Counts open brackets so that nested indices disappear as a whole: in "a[b[1]].c" it goes 1,
    // 2, 1, 0 and the text left is "a.c".
    int depth = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '[') {
            ++depth;
            continue;
        }
        if (c == ']') {
            --depth;
            continue;
        }
        // Dropping digits makes numbered parameters share one key: "Texture0" and "Texture7" both
        // become "texture". The number is lost here, so a caller that needs it has to read it from
        // the original name. An opening bracket that is never closed discards the rest of the
        // name.
        if (depth != 0 || isDigit(c))
            continue;
        text[n++] = toLowerAscii(c);
    }
    // Here n is at most length, so the terminator fits in the extra element.
    text[n] = '\0';

    // The suffix is tried first and wins over a whole-name match. For "scene_ambient" the part
    // "ambient" is looked up among the suffixes before the full text reaches its alias; with
    // exactName set, only the full text is tried.
    if (!exactName) {
        const char* underscore = std::strrchr(text, '_');
        // An underscore at the very start does not mark a suffix, because no parameter name would
        // stand before it. Such a text goes to the whole-name lookup with its underscore intact.
        if (underscore != nullptr && underscore != text) {
            const TypeDictionary& suffixes = SuffixParameterTypeDictionary();
            // Only the last underscore counts, so for "my_base_size" the key tried is "size".
            // Digits are already gone, so "my_base_size2" tries the same key.
            auto it = suffixes.find(underscore + 1);
            if (it != suffixes.end())
                return it->second;
        }
    }
    // Also reached when the suffix is unknown, which is what lets aliases containing underscores,
    // such as "eye_position", work without exactName.
    const TypeDictionary& types = ParameterTypeDictionary();
    // The key is only compared during the search and not stored, so it may point into the
    // temporary buffer. find() is used because operator[] would insert that pointer for an unknown
    // name, leaving a dangling key and writing to a map that is read without a lock.
    auto it = types.find(text);
    return it != types.end() ? it->second : ESPT_NONE;
}

} // namespace lumora::video
