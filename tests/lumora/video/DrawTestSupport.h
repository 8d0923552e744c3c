/*
 * A test declares its parameters through RendererMaker, then makes a program and a renderer from
 * them; both read the parameter list as it stands at the call, so the declarations come first.
 * Draws that reach RecordingDriver end in drawImpl, which copies the state and the buffer contents
 * into a DrawRecord. The readers at the end, floatsAt and indicesOf, work on those copies, so a
 * test can still check a draw after its buffers have been refilled.
 */
#pragma once
// Shared pieces of the drawing tests: a program with vertex attributes and bindable uniforms,
// a builder of material renderers over such programs (filed in the driver's shader manager, so
// they hand out the generic baker), and a null driver that records every device draw with the
// world transform and the material in force, and the vertex data it would have read.
#include "lumora/core/CMatrix4.h"
#include "lumora/device/IDevice.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/IMaterialParameters.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/shader/IShaderManager.h"

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace drawtest {

// Owns the attribute and uniform tables that the base class only points into, so the tables live
// exactly as long as the program and must not be resized after construction.
class DrawProgram : public lumora::video::IShader {
public:
    DrawProgram(std::uint16_t id, const char* name, lumora::video::IVideoDriver* driver,
                std::vector<lumora::video::SShaderVertexAttributeDef> attributes,
                std::vector<lumora::video::SShaderParameterDef> uniforms)
        : IShader(id, name, driver), Attributes(std::move(attributes)), Uniforms(std::move(uniforms))
    {
        // Set in the body because the base is constructed before the member vectors exist. An
        // empty table is given as null with a count of 0.
        VertexAttributes = Attributes.empty() ? nullptr : Attributes.data();
        VertexAttributeCount = static_cast<std::uint8_t>(Attributes.size());
        // One bit per attribute, at the position of its enum value: an attribute with value 2 sets
        // 1 << 2 = 4.
        for (const auto& a : Attributes)
            VertexAttributeMask |= 1u << a.attribute;
        // All uniforms are filed under the vertex stage, whichever stage a real program would read
        // them in.
        Stages[lumora::video::ESS_VERTEX].Parameters = Uniforms.empty() ? nullptr : Uniforms.data();
        Stages[lumora::video::ESS_VERTEX].ParameterCount = static_cast<std::uint16_t>(Uniforms.size());
    }
    void releaseDriverSpecificResources() override {}

private:
    std::vector<lumora::video::SShaderVertexAttributeDef> Attributes;
    std::vector<lumora::video::SShaderParameterDef> Uniforms;
};

// Position (float3), normal, colour and one set of texture coordinates.
inline std::vector<lumora::video::SShaderVertexAttributeDef> standardAttributes()
{
    using namespace lumora::video;
    return {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0),
            SShaderVertexAttributeDef("normal", EVA_NORMAL, EVAVT_FLOAT, 3, 1),
            SShaderVertexAttributeDef("color", EVA_COLOR0, EVAVT_FLOAT, 4, 2),
            SShaderVertexAttributeDef("uv", EVA_TEXCOORD0, EVAVT_FLOAT, 2, 3)};
}

// Renderers whose every pass binds each renderer parameter to the program uniform of the same
// position.
class RendererMaker {
public:
    // Appends one parameter and returns its index, which is also its position among the uniforms
    // of a program made later. The running Size is the parameter's offset, with no padding: after
    // a 16-byte element a 4-byte one lands at 16 and Size becomes 20.
    unsigned short param(const char* name, lumora::video::E_SHADER_PARAMETER_TYPE type,
                         lumora::video::E_SHADER_PARAMETER_VALUE_TYPE valueType)
    {
        Defs.emplace_back(name, type, valueType, 1, Size, 0xFF);
        Size += lumora::video::detail::elementSize(valueType);
        return static_cast<unsigned short>(Defs.size() - 1);
    }

    // A program filed in the driver's shader manager.
    boost::intrusive_ptr<lumora::video::IShader>
    program(lumora::video::IVideoDriver* driver, const char* name,
            std::vector<lumora::video::SShaderVertexAttributeDef> attributes = standardAttributes())
    {
        using namespace lumora::video;
        // The uniforms copy the definitions in the same order, which lets build bind parameter i
        // to uniform i. Their offsets are all 0, unlike those of the renderer's own parameters.
        std::vector<SShaderParameterDef> uniforms;
        for (const SShaderParameterDef& d : Defs)
            uniforms.emplace_back(d.name, static_cast<E_SHADER_PARAMETER_TYPE>(d.type),
                                  static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(d.valueType), d.arraySize, 0u, 0xFF);
        IShaderManager* manager = driver->getShaderManager();
        boost::intrusive_ptr<IShader> p(
            new DrawProgram(manager->getNextId(), name, driver, std::move(attributes), std::move(uniforms)));
        manager->addShader(p);
        return p;
    }

    // One technique per entry of passStates, each pass drawn by shader.
    boost::intrusive_ptr<lumora::video::CMaterialRenderer>
    build(lumora::video::IVideoDriver* driver, const char* name, const boost::intrusive_ptr<lumora::video::IShader>& shader,
          std::vector<std::vector<lumora::video::detail::renderpass::SRenderState>> techniques)
    {
        using namespace lumora::video;
        // Passes, names and bindings are collected first and handed to allocate in one call at the
        // end.
        lumora::video::detail::material_renderer_manager::STechniqueList list;
        std::vector<std::uint16_t> bindings;
        int t = 0;
        for (const auto& states : techniques) {
            // Storage is a list, so adding a technique leaves the pass vectors of earlier ones
            // where they are, and the Passes pointers already put into the technique list stay
            // valid. It also keeps the passes alive as long as the maker.
            Storage.emplace_back();
            for (const auto& state : states) {
                SRenderPass p;
                p.Shader = shader;
                p.RenderState = state;
                // The address of a member, hence never null; the value behind it stays 0. It is
                // the same for every pass.
                p.ParameterList = &HasList;
                Storage.back().push_back(p);
                // The bindings form one flat run, pass after pass: with 3 parameters and 2 passes
                // it reads 0 1 2 0 1 2, six entries.
                for (unsigned short i = 0; i < Defs.size(); ++i)
                    bindings.push_back(i);
            }
            STechnique technique;
            // Techniques are named by position: t0, t1 and so on.
            technique.Name = lumora::core::SSharedString(("t" + std::to_string(t++)).c_str());
            technique.PassCount = static_cast<unsigned char>(Storage.back().size());
            // Taken only after the last pass is in, because a growing vector would move the
            // passes.
            technique.Passes = Storage.back().data();
            list.push_back(technique);
        }
        // These point into Defs, which must not grow before allocate has been given them; a later
        // param call may move the definitions.
        std::vector<const SShaderParameterDef*> pointers;
        for (const SShaderParameterDef& d : Defs)
            pointers.push_back(&d);
        return CMaterialRenderer::allocate(driver, 0, name, list, static_cast<unsigned short>(Defs.size()),
                                           pointers.data(), Size, static_cast<unsigned short>(bindings.size()),
                                           bindings.data());
    }

private:
    std::vector<lumora::video::SShaderParameterDef> Defs;
    std::uint32_t Size = 0;
    std::list<std::vector<lumora::video::SRenderPass>> Storage;
    std::uint16_t HasList = 0;
};

// One draw as the device would have received it. streamBytes[i] belongs to streams[i]. The
// material is a bare pointer that is not kept alive here, so it is good for comparing and can be
// followed only while the test holds the material.
struct DrawRecord {
    std::uint32_t vertexStart, vertexEnd, indexCount;
    lumora::video::E_PRIMITIVE_TYPE type;
    lumora::video::E_INDEX_TYPE indexType;
    bool worldIsIdentity;
    lumora::core::CMatrix4<float> world;
    const lumora::video::CMaterial* material;
    unsigned char technique;
    // The bytes of every stream's buffer and of the index buffer as they were at the draw.
    std::vector<std::vector<unsigned char>> streamBytes;
    // Empty when the draw had no index buffer or the buffer had no data.
    std::vector<unsigned char> indexBytes;
    std::vector<lumora::video::SVertexStream> streams;
};

// Stands in for a device: draws are recorded and material commits only counted, in the order the
// base driver makes these calls.
class RecordingDriver : public lumora::video::CNullDriver {
public:
    explicit RecordingDriver(lumora::IDevice* device = nullptr) : CNullDriver(device) {}
    // Done here and not left to the base destructor, since by then virtual calls would no longer
    // reach the overrides of this class.
    ~RecordingDriver() override { clearImplementationDependentData(); }

    bool drawImpl(const boost::intrusive_ptr<const lumora::video::CVertexStreams>& streams,
                  const lumora::video::CPrimitiveStream& p, lumora::video::CDriverBinding**) override
    {
        // Start, end and count come from the primitive stream; transform, material and technique
        // come from the driver's current state, so they must be set before the draw.
        DrawRecord r{p.VertexStart, p.VertexEnd, p.IndexCount, p.PrimitiveType, p.IndexType,
                     getTransform(lumora::video::ETS_WORLD).getDefinitelyIdentityMatrix(),
                     getTransform(lumora::video::ETS_WORLD), CurrentMaterial, CurrentTechnique, {}, {}, {}};
        if (streams)
            for (const auto* s = streams->getStreamsBegin(); s != streams->getStreamsEnd(); ++s) {
                r.streams.push_back(*s);
                const auto* data = s->Buffer ? static_cast<const unsigned char*>(s->Buffer->getData()) : nullptr;
                // A stream without a buffer or data still gets an entry, an empty one, so that the
                // bytes keep the same index as the stream.
                r.streamBytes.emplace_back(data, data != nullptr ? data + s->Buffer->getSize() : data);
            }
        if (p.IndexBuffer && p.IndexBuffer->getData() != nullptr) {
            const auto* data = static_cast<const unsigned char*>(p.IndexBuffer->getData());
            // The whole buffer is copied, not just the part this draw uses.
            r.indexBytes.assign(data, data + p.IndexBuffer->getSize());
        }
        draws.push_back(std::move(r));
        // Reports success for every draw, as there is no device that could fail.
        return true;
    }
    void commitCurrentMaterial() override { ++commits; }
    void commitMaterialRenderer(lumora::video::CMaterialRenderer*) override { ++rendererCommits; }
    // Opens the protected feature switch to tests.
    void enable(lumora::video::E_VIDEO_DRIVER_FEATURE f, bool on = true) { setFeature(f, on); }
    using CNullDriver::commitTextureByDrawing;

    std::vector<DrawRecord> draws;
    int commits = 0;
    int rendererCommits = 0;
};

// Float components of vertex i of a recorded stream.
inline std::vector<float> floatsAt(const DrawRecord& r, std::size_t stream, std::uint32_t vertex)
{
    // The vertex is counted from the start of the buffer, not from vertexStart. With Offset 12 and
    // Stride 32, vertex 2 starts at byte 12 + 2 * 32 = 76. The stream must hold 4-byte floats and
    // the vertex must lie within the recorded bytes, as neither is checked.
    const lumora::video::SVertexStream& s = r.streams[stream];
    std::vector<float> out(s.ComponentCount);
    std::memcpy(out.data(), r.streamBytes[stream].data() + s.Offset + std::size_t{vertex} * s.Stride,
                4u * s.ComponentCount);
    return out;
}

// Reads the indices as 16-bit values from the start of the buffer, so it suits 16-bit draws only.
inline std::vector<std::uint16_t> indicesOf(const DrawRecord& r)
{
    std::vector<std::uint16_t> out(r.indexCount);
    // Six indices need 12 bytes. With fewer recorded, the result keeps its length but holds only
    // zeros.
    if (r.indexBytes.size() >= 2u * r.indexCount)
        std::memcpy(out.data(), r.indexBytes.data(), 2u * r.indexCount);
    return out;
}

} // namespace drawtest
