#pragma once
// Turning the variable names of a linked program into parameter types and sub ids. The linker
// runs, for every active uniform, guessShaderParameterType and guessSubIdFromName, then
// assignTextureParameterSubIDs and sortParameters over the whole list.
//
// Names are compared in lower case (ASCII); a digit is a decimal digit. Temporary copies live
// in the calling thread's scratch heap, allowed to overflow for the length of a call.
#include "lumora/core/SSharedString.h"
#include "lumora/video/shader/EShaderParameterTypes.h"
#include "lumora/video/shader/SShaderParameterDef.h"

namespace lumora::video {

// The light parameter a light-component uniform belongs to: "light" and the first run of digits
// after the first "light" in the name ("u_Light2Position" -> "light2", "LightColor" -> "light").
// A null string when the name holds no "light".
core::SSharedString getLightParameterName(const char* name);

// The number (in 8 bits) of the first run of digits after the first occurrence of key (given in
// lower case); 255 when there is none.
unsigned char guessSubIdFromName(const char* name, const char* key);

// The sub id a parameter of that type takes from its name: the light, clip plane, bone
// quaternion set, fog set or framebuffer number; 255 for types without one.
unsigned char guessSubIdFromName(const char* name, E_SHADER_PARAMETER_TYPE type);

// Gives the textures of one program distinct sub ids (texture units) and binds each
// texture-derived parameter ("envMap_sizeinv") to the texture it extends, retyping those that
// extend none.
void assignTextureParameterSubIDs(SShaderParameterDef* defs, unsigned short count);

// Moves the automatic parameters (supplied by the driver at draw time) to the front, keeping
// the relative order on both sides; answers how many there are.
unsigned short sortParameters(SShaderParameterDef* defs, unsigned short count);

} // namespace lumora::video
