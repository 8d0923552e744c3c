#pragma once
// One linked shader program of a video driver: its name and id in the driver's shader
// manager, the vertex attributes it reads and the parameters (uniforms) it exposes per stage.
// Render passes hold programs; renderers look parameters up on them by type or by name.
// Back ends (GLSL, null) make and fill programs; the tables belong to the back end, which
// frees them in its own destructor.
//
// In each stage table the automatic parameters (supplied by the driver at draw time) come
// first; the ones after them can be bound to material values. A GLSL program keeps all its
// uniforms in the vertex stage.
//
// The driver pointer is not counted. A program that outlives its shader manager loses it and
// then has no batch baker.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/shader/EShaderParameterTypes.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "lumora/video/shader/SShaderParameterDef.h"
#include "lumora/video/shader/SShaderVertexAttributeDef.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace lumora::io {
class IAttributes;
}

namespace lumora::video {

class IVideoDriver;
class IBatchBaker;
class IShaderManager;

enum E_SHADER_STAGE : unsigned char {
    ESS_VERTEX = 0,
    ESS_FRAGMENT = 1,
    ESS_COUNT = 2
};

class IShader : public IReferenceCounted {
public:
    static constexpr std::uint16_t InvalidId = 0xFFFF;

    struct SStage {
        SShaderParameterDef* Parameters = nullptr;
        std::uint16_t AutomaticParameterCount = 0;
        std::uint16_t ParameterCount = 0;
    };

    IShader(std::uint16_t id, const char* name, IVideoDriver* driver);
    ~IShader() override;
    IShader(const IShader&) = delete;
    IShader& operator=(const IShader&) = delete;

    virtual void serializeAttributes(io::IAttributes* attributes) const;
    // Existing definitions read their values; the tables keep their sizes.
    virtual void deserializeAttributes(io::IAttributes* attributes);
    // Frees the graphics-API objects; the program stays usable as a description.
    virtual void releaseDriverSpecificResources() = 0;

    // First parameter of the stage at or after start with that type (or interned name);
    // 0xFFFF when none. Walk every match by passing the previous result plus one.
    std::uint16_t getParameterID(E_SHADER_PARAMETER_TYPE type, E_SHADER_STAGE stage, std::uint16_t start = 0) const;
    // A name that was never interned matches nothing and is not interned by the look-up.
    std::uint16_t getParameterID(const char* name, E_SHADER_STAGE stage, std::uint16_t start = 0) const;
    // Index of the first vertex attribute definition of that attribute, 255 when none.
    std::uint8_t getVertexAttributeDefIndex(E_VERTEX_ATTRIBUTE attribute) const;

    // The program's batch baker, made by the shader manager on first request and kept in the
    // manager's record of this program; null when the manager does not hold the program.
    // Bakers are made and dropped on the rendering thread only.
    boost::intrusive_ptr<IBatchBaker> getBatchBaker() const;
    void removeBatchBaker() const;

    IVideoDriver* getDriver() const { return Driver; }
    const std::string& getName() const { return Name; }
    std::uint16_t getID() const { return ID; }
    std::uint32_t getVertexAttributeMask() const { return VertexAttributeMask; }
    std::uint8_t getVertexAttributeCount() const { return VertexAttributeCount; }
    const SShaderVertexAttributeDef* getVertexAttributeDefs() const { return VertexAttributes; }
    std::uint16_t getParameterCount(E_SHADER_STAGE stage) const { return stageOf(stage).ParameterCount; }
    std::uint16_t getAutomaticParameterCount(E_SHADER_STAGE stage) const
    {
        return stageOf(stage).AutomaticParameterCount;
    }
    const SShaderParameterDef* getParameterDefs(E_SHADER_STAGE stage) const { return stageOf(stage).Parameters; }
    // Binding may retype a parameter of a shared program.
    SShaderParameterDef* getParameterDefs(E_SHADER_STAGE stage)
    {
        return stage < ESS_COUNT ? Stages[stage].Parameters : nullptr;
    }
    // Null for an index outside the stage.
    const SShaderParameterDef* getParameterDef(E_SHADER_STAGE stage, std::uint16_t index) const;
    std::uint8_t getLowestLightIndex() const { return LowestLightIndex; }
    bool isValid() const { return Valid != 0; }
    bool hasDiscard() const { return HasDiscard != 0; }

protected:
    friend class IShaderManager;

    // A stage outside the two reads as an empty one.
    const SStage& stageOf(E_SHADER_STAGE stage) const
    {
        static const SStage empty;
        return stage < ESS_COUNT ? Stages[stage] : empty;
    }

    IVideoDriver* Driver;
    std::string Name;
    SShaderVertexAttributeDef* VertexAttributes = nullptr;
    SStage Stages[ESS_COUNT];
    std::uint32_t VertexAttributeMask = 0;
    std::uint8_t VertexAttributeCount = 0;
    std::uint8_t LowestLightIndex = 255;
    std::uint8_t Valid = 1;
    std::uint8_t HasDiscard = 0;
    std::uint16_t ID;
};

} // namespace lumora::video
