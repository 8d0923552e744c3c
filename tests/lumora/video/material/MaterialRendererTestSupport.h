/*
 * Feeds tests a shader whose per-stage parameter tables come straight from lists the test writes,
 * so bindings can be checked without a compiled program.
 */
#pragma once
// Shared pieces of the renderer tests: a program with hand-filled parameter tables and a short
// way to write a parameter definition.
#include "lumora/video/shader/IShader.h"
#include "lumora/video/shader/SShaderParameterDef.h"

#include <utility>
#include <vector>

namespace renderertest {

class TableShader : public lumora::video::IShader {
public:
    // The automatic counts say how many entries at the front of a list take no binding from the
    // renderer. The caller must keep them within the list's length.
    TableShader(unsigned short id, std::vector<lumora::video::SShaderParameterDef> vertex, unsigned short vertexAutomatic,
                std::vector<lumora::video::SShaderParameterDef> fragment = {}, unsigned short fragmentAutomatic = 0,
                const char* name = "table")
        : IShader(id, name, nullptr), Vertex(std::move(vertex)), Fragment(std::move(fragment))
    {
        // The stage tables point into the member vectors, so these must not change after
        // construction. An empty list gives a count of 0.
        Stages[0].Parameters = Vertex.data();
        Stages[0].AutomaticParameterCount = vertexAutomatic;
        Stages[0].ParameterCount = static_cast<unsigned short>(Vertex.size());
        Stages[1].Parameters = Fragment.data();
        Stages[1].AutomaticParameterCount = fragmentAutomatic;
        Stages[1].ParameterCount = static_cast<unsigned short>(Fragment.size());
    }
    void releaseDriverSpecificResources() override {}
    void setLowestLightIndex(unsigned char index) { LowestLightIndex = index; }

private:
    std::vector<lumora::video::SShaderParameterDef> Vertex;
    std::vector<lumora::video::SShaderParameterDef> Fragment;
};

// The Parameters helper of the renderer tests overwrites index with a computed offset, so the
// default of 0 serves there.
inline lumora::video::SShaderParameterDef def(const char* name, lumora::video::E_SHADER_PARAMETER_TYPE type,
                                              lumora::video::E_SHADER_PARAMETER_VALUE_TYPE valueType,
                                              unsigned short arraySize = 1, unsigned index = 0, unsigned char subID = 0xFF)
{
    return lumora::video::SShaderParameterDef(name, type, valueType, arraySize, index, subID);
}

} // namespace renderertest
