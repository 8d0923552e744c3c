/*
 * Copies an array of textures from a caller's memory into a material's parameter storage, checking
 * each one against the parameter's sampler type.
 */
#include "lumora/video/material/IMaterialParameters.h"

namespace lumora::video::detail {

// An element that does not fit is logged and keeps its old value, while the rest are still set, so
// the array can end up partly updated.
void setArrayParameter(const SShaderParameterDef& definition, unsigned char* elements, const TexturePtr* values,
                       int stride)
{
    // A stride of 0 means the caller's pointers are tightly packed.
    const std::size_t step = stride == 0 ? sizeof(TexturePtr) : static_cast<std::size_t>(static_cast<unsigned>(stride));
    for (std::size_t i = 0; i < definition.arraySize; ++i) {
        ITexture* texture = callerElement(values, i, step).get();
        // The stride applies to the source only; stored elements are always one raw pointer apart.
        unsigned char* element = elements + i * sizeof(ITexture*);
        if (textureFits(texture, definition.valueType)) {
            assignCounted(element, texture);
            continue;
        }
        // Shadow and projection textures fit no sampler: their type has no sampler name.
        const unsigned fits = static_cast<unsigned>(texture->getType()) + ESPVT_SAMPLER1D;
        const char* name = definition.name.c_str();
        os::Printer::logf(ELL_ERROR, "Material Parameter Error: trying to set parameter %s of type %s from type %s",
                          name != nullptr ? name : "",
                          core::getString(static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(definition.valueType)),
                          isSamplerValueType(fits) ? core::getString(static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(fits))
                                                   : "unknown");
    }
}

} // namespace lumora::video::detail
