/*
 * Lists shader type names in a table that ends with a null pointer, so a reader can stop without a
 * count; of its seventeen names, just the two GLSL ES types pass as valid.
 */
#include "lumora/video/shader/EShaderTypes.h"

namespace lumora::video {

const char* const* getStringsInternal(E_SHADER_TYPE*)
{
    static const char* const names[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "GLSL ES Vertex", "CG Vertex",
                                        "3DS Vertex", "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                        "ps_2_a", "ps_2_b", "ps_3_0", "GLSL ES Fragment", "CG Fragment",
                                        nullptr};
    return names;
}

bool isValidShaderType(E_SHADER_TYPE type)
{
    return type == EST_GLSL_ES_VERTEX || type == EST_GLSL_ES_FRAGMENT;
}

} // namespace lumora::video
