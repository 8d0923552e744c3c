/*
 * Builds a renderer from a fixed parameter table, fills a material of it with sample values, and
 * turns such a material into attribute bytes. The table's order is the contract between the first
 * two steps: a row's position becomes the parameter id that the filling code counts through by
 * hand. The bytes come last, from whatever the material holds at that moment, so values have to be
 * set before writing.
 */
#include "materialseeds/MaterialSeeds.h"

#include "shaderseeds/ShaderSeeds.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/material/SRenderPass.h"

#include <string>

namespace materialseeds {

using namespace lumora;
using namespace lumora::video;

namespace {

// A program without parameters: the renderer's passes need one, the attribute form does not
// look at it.
class PlainProgram : public IShader {
public:
    PlainProgram() : IShader(1, "plain", nullptr) {}
    void releaseDriverSpecificResources() override {}
};

struct SParameter {
    const char* Name;
    E_SHADER_PARAMETER_TYPE Type;
    E_SHADER_PARAMETER_VALUE_TYPE ValueType;
    unsigned short ArraySize;
};

// Row order fixes the ids: "u" is 0, "f3" is 7, "s2" is 13 and "l" is 19. Adding, removing or
// moving a row means changing the id steps in fillValues too, since nothing checks that they
// agree.
const SParameter Parameters[] = {
    {"u", ESPT_CONSTANT, ESPVT_UBYTE, 1},         {"i", ESPT_CONSTANT, ESPVT_INT, 1},
    {"i2", ESPT_CONSTANT, ESPVT_INT2, 1},         {"i3", ESPT_CONSTANT, ESPVT_INT3, 1},
    {"i4", ESPT_CONSTANT, ESPVT_INT4, 1},         {"f", ESPT_SHININESS, ESPVT_FLOAT, 1},
    {"f2", ESPT_CONSTANT, ESPVT_FLOAT2, 1},       {"f3", ESPT_CONSTANT, ESPVT_FLOAT3, 2},
    {"f4", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1},  {"m2", ESPT_CONSTANT, ESPVT_FLOAT2X2, 1},
    {"m3", ESPT_CONSTANT, ESPVT_FLOAT3X3, 1},     {"m4", ESPT_BONE_MATRICES, ESPVT_FLOAT4X4, 2},
    {"s1", ESPT_TEXTURE, ESPVT_SAMPLER1D, 1},     {"s2", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1},
    {"s3", ESPT_TEXTURE, ESPVT_SAMPLER3D, 1},     {"sc", ESPT_TEXTURE, ESPVT_SAMPLERCUBE, 1},
    {"sr", ESPT_TEXTURE, ESPVT_SAMPLERRECT, 1},   {"c", ESPT_COLOR, ESPVT_COLOR, 1},
    {"cf", ESPT_AMBIENT_COLOR, ESPVT_COLORF, 1},  {"l", ESPT_LIGHT, ESPVT_LIGHT, 1},
};

} // namespace

boost::intrusive_ptr<CMaterialRenderer> makeEveryTypeRenderer(IVideoDriver* driver)
{
    std::vector<SShaderParameterDef> defs;
    std::uint32_t size = 0;
    for (const SParameter& p : Parameters) {
        defs.emplace_back(p.Name, p.Type, p.ValueType, p.ArraySize, size, 0xFF);
        // The running size is the next parameter's offset, so an array takes its element size
        // times its count: "f3" moves "f4" on by two float3 elements. After the loop it is the
        // size of the whole parameter block.
        size += detail::elementSize(p.ValueType) * p.ArraySize;
    }
    // Pointers are taken only once defs is complete, because a growing vector may move its
    // elements and leave earlier addresses dangling.
    std::vector<const SShaderParameterDef*> pointers;
    for (const SShaderParameterDef& d : defs)
        pointers.push_back(&d);

    SRenderPass passes[2];
    detail::material_renderer_manager::STechniqueList techniques;
    const char* const names[] = {"base", "lit"};
    for (int t = 0; t < 2; ++t) {
        passes[t].Shader = boost::intrusive_ptr<const IShader>(new PlainProgram());
        STechnique technique;
        technique.Name = core::SSharedString(names[t]);
        technique.PassCount = 1;
        technique.Passes = &passes[t];
        techniques.push_back(technique);
    }
    return CMaterialRenderer::allocate(driver, 0xFFFF, "Every", techniques, static_cast<unsigned short>(defs.size()),
                                       pointers.data(), size, 0, nullptr);
}

void fillValues(CMaterial& material, const boost::intrusive_ptr<ITexture>& texture)
{
    unsigned short id = 0;
    material.setParameterElement(id++, 0u, 0, static_cast<unsigned char>(7));
    material.setParameter(id++, 0u, -3);
    material.setParameter(id++, 0u, core::vector2d<int>(1, -2));
    material.setParameter(id++, 0u, core::vector3d<int>(3, 4, 5));
    material.setParameter(id++, 0u, core::vector4d<int>(6, 7, 8, -9));
    material.setParameter(id++, 0u, 0.5f);
    material.setParameter(id++, 0u, core::vector2d<float>(1.5f, -2.5f));
    // The id stays at 7 here so that the next line can set the second element of the same array.
    material.setParameter(id, 0u, core::vector3d<float>(1, 2, 3));
    material.setParameter(id++, 1u, core::vector3d<float>(-4, 5.25f, 6));
    material.setParameter(id++, 0u, core::vector4d<float>(0.25f, 0.5f, 0.75f, 1));
    // Matrices are set here by single component: 3 is the last of the 2x2 and, below, 8 the last
    // of the 3x3.
    material.setParameterElement(id++, 0u, 3, 2.0f);
    material.setParameterElement(id++, 0u, 8, 3.0f);
    core::CMatrix4<float> m;
    m.setTranslation(core::vector3df(1, 2, 3));
    material.setParameter(id++, 1u, m);
    // Skips "s1": id goes from 12 to 13, so the texture lands on "s2".
    id = static_cast<unsigned short>(id + 1);
    material.setParameter(id++, 0u, texture);
    // Skips "s3", "sc" and "sr": id goes from 14 to 17, which is "c".
    id = static_cast<unsigned short>(id + 3);
    material.setParameter(id++, 0u, SColor(0x80FF4020u));
    material.setParameter(id++, 0u, SColorf(0.1f, 0.2f, 0.3f, 0.4f));
    material.setParameter(id++, 0u, boost::intrusive_ptr<CLight>(CLight::allocate()));
    // Selects "lit", the second technique pushed by makeEveryTypeRenderer, rather than index 0.
    material.getState().Technique = 1;
}

std::vector<std::uint8_t> writeMaterialFile(const CMaterial& material)
{
    // Textures are written by name, which the driver's texture manager gives.
    boost::intrusive_ptr<io::IAttributes> attributes(
        new io::CAttributes(boost::intrusive_ptr<IVideoDriver>(material.getMaterialRenderer()->getDriver())));
    material.serializeAttributes(attributes.get(), nullptr);
    return shaderseeds::writeAttributes(attributes.get());
}

} // namespace materialseeds
