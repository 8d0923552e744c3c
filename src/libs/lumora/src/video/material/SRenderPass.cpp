/*
 * Writes a render pass to an attribute set and reads it back. SRenderPass frames the data in named
 * groups and leaves the fields to SRenderState, whose two methods pair up by attribute name: what
 * one adds as "DepthFunc" the other looks up under the same string. Enums travel through a list of
 * literals and come back through readEnum, which bounds them. The shader can be written out, but
 * reading restores the render states alone.
 */
#include "lumora/video/material/SRenderPass.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"
#include "lumora/video/shader/IShader.h"

namespace lumora::video {

namespace detail::renderpass {

namespace {

// The literal index the reader gives, or the first value when the field cannot hold it (a missing
// attribute or an unknown literal reads as -1): a stray value would index the driver's tables.
template <class E>
unsigned readEnum(io::IAttributes* in, const char* name, unsigned valueCount)
{
    const int v = in->getEnum(name, core::getStrings<E>());
    // valueCount is the first index refused: with a count of 8, 7 stays 7, while 8 and -1 both
    // give 0.
    return v >= 0 && static_cast<unsigned>(v) < valueCount ? static_cast<unsigned>(v) : 0u;
}

} // namespace

// The strings here are the stored format. Renaming one means changing it in deserializeAttributes
// too, or the value written under the new name is no longer found on reading. Colours and floats
// come from plain members, the switches and enums through getters.
void SRenderState::serializeAttributes(io::IAttributes* out) const
{
    out->addBool("BlendEnable", getBlendEnable(), false);
    out->addColor("BlendColor", BlendColor, false);
    out->addEnum("BlendEquation", getBlendEquation(), core::getStrings<E_BLEND_EQUATION>(), false);
    out->addEnum("BlendFactorSrc", getBlendFactorSrc(), core::getStrings<E_BLEND_FACTOR>(), false);
    out->addEnum("BlendFactorDest", getBlendFactorDest(), core::getStrings<E_BLEND_FACTOR>(), false);
    out->addBool("CullFaceEnable", getCullFaceEnable(), false);
    out->addEnum("CullFace", getCullFace(), core::getStrings<E_FACE_SIDE>(), false);
    out->addEnum("FrontFace", getFrontFace(), core::getStrings<E_FACE_WINDING>(), false);
    out->addBool("DepthTestEnable", getDepthTestEnable(), false);
    out->addEnum("DepthFunc", getDepthFunc(), core::getStrings<E_COMPARE_FUNC>(), false);
    out->addBool("DepthMask", getDepthMask(), false);
    out->addFloat("LineWidth", LineWidth, false);
    out->addFloat("PointSize", PointSize, false);
    out->addEnum("PolygonModeFront", getPolygonModeFront(), core::getStrings<E_POLYGON_MODE>(), false);
    out->addEnum("PolygonModeBack", getPolygonModeBack(), core::getStrings<E_POLYGON_MODE>(), false);
    out->addBool("PolygonOffsetFillEnable", getPolygonOffsetFillEnable(), false);
    out->addBool("PolygonOffsetLineEnable", getPolygonOffsetLineEnable(), false);
    out->addBool("PolygonOffsetPointEnable", getPolygonOffsetPointEnable(), false);
    out->addFloat("PolygonOffsetFactor", PolygonOffsetFactor, false);
    out->addFloat("PolygonOffsetUnits", PolygonOffsetUnits, false);
    out->addBool("SampleAlphaToCoverageEnable", getSampleAlphaToCoverageEnable(), false);
    out->addBool("SampleCoverageEnable", getSampleCoverageEnable(), false);
    out->addBool("SampleCoverageInvert", getSampleCoverageInvert(), false);
    out->addFloat("SampleCoverageValue", SampleCoverageValue, false);
    out->addBool("StencilTestEnable", getStencilTestEnable(), false);
    out->addEnum("StencilFunc", getStencilFunc(), core::getStrings<E_COMPARE_FUNC>(), false);
    // The reference and the mask go out as integers and the reader takes back their low 8 bits, so
    // values from 0 to 255 survive the round trip.
    out->addInt("StencilFuncRef", getStencilFuncRef(), false);
    out->addInt("StencilFuncMask", getStencilFuncMask(), false);
    out->addEnum("StencilOpFail", getStencilOpFail(), core::getStrings<E_STENCIL_OP>(), false);
    out->addEnum("StencilOpZFail", getStencilOpZFail(), core::getStrings<E_STENCIL_OP>(), false);
    out->addEnum("StencilOpZPass", getStencilOpZPass(), core::getStrings<E_STENCIL_OP>(), false);
}

// Overwrites the states one by one from the reader's current group, so the caller must have pushed
// that group first.
void SRenderState::deserializeAttributes(io::IAttributes* in)
{
    // The 3-bit comparison and stencil fields have no place for "Separate" (8).
    setBlendEnable(in->getBool("BlendEnable"));
    BlendColor = in->getColor("BlendColor");
    // Adding 1 keeps EBE_SEPARATE itself acceptable: "Separate" is a value the blend fields may
    // hold, unlike the comparison and stencil fields below.
    setBlendEquation(static_cast<E_BLEND_EQUATION>(readEnum<E_BLEND_EQUATION>(in, "BlendEquation", EBE_SEPARATE + 1)));
    setBlendFactorSrc(static_cast<E_BLEND_FACTOR>(readEnum<E_BLEND_FACTOR>(in, "BlendFactorSrc", EBF_SEPARATE + 1)));
    setBlendFactorDest(static_cast<E_BLEND_FACTOR>(readEnum<E_BLEND_FACTOR>(in, "BlendFactorDest", EBF_SEPARATE + 1)));
    setCullFaceEnable(in->getBool("CullFaceEnable"));
    setCullFace(static_cast<E_FACE_SIDE>(readEnum<E_FACE_SIDE>(in, "CullFace", EFS_FRONT_AND_BACK + 1)));
    setFrontFace(static_cast<E_FACE_WINDING>(readEnum<E_FACE_WINDING>(in, "FrontFace", EFW_CW + 1)));
    setDepthTestEnable(in->getBool("DepthTestEnable"));
    // The count stops at ECF_SEPARATE itself, so a stored 8 becomes 0 and 7 is the largest value
    // handed to the setter.
    setDepthFunc(static_cast<E_COMPARE_FUNC>(readEnum<E_COMPARE_FUNC>(in, "DepthFunc", ECF_SEPARATE)));
    setDepthMask(in->getBool("DepthMask"));
    LineWidth = in->getFloat("LineWidth");
    PointSize = in->getFloat("PointSize");
    setPolygonModeFront(static_cast<E_POLYGON_MODE>(readEnum<E_POLYGON_MODE>(in, "PolygonModeFront", EPM_POINT + 1)));
    setPolygonModeBack(static_cast<E_POLYGON_MODE>(readEnum<E_POLYGON_MODE>(in, "PolygonModeBack", EPM_POINT + 1)));
    setPolygonOffsetFillEnable(in->getBool("PolygonOffsetFillEnable"));
    setPolygonOffsetLineEnable(in->getBool("PolygonOffsetLineEnable"));
    setPolygonOffsetPointEnable(in->getBool("PolygonOffsetPointEnable"));
    PolygonOffsetFactor = in->getFloat("PolygonOffsetFactor");
    PolygonOffsetUnits = in->getFloat("PolygonOffsetUnits");
    setSampleAlphaToCoverageEnable(in->getBool("SampleAlphaToCoverageEnable"));
    setSampleCoverageEnable(in->getBool("SampleCoverageEnable"));
    setSampleCoverageInvert(in->getBool("SampleCoverageInvert"));
    SampleCoverageValue = in->getFloat("SampleCoverageValue");
    setStencilTestEnable(in->getBool("StencilTestEnable"));
    setStencilFunc(static_cast<E_COMPARE_FUNC>(readEnum<E_COMPARE_FUNC>(in, "StencilFunc", ECF_SEPARATE)));
    // Only the low 8 bits of the integers have a place.
    setStencilFuncRef(static_cast<unsigned char>(static_cast<unsigned>(in->getInt("StencilFuncRef")) & 0xFFu));
    // The mask works on the unsigned form, so a stored -1 gives 0xFF and 256 gives 0.
    setStencilFuncMask(static_cast<unsigned char>(static_cast<unsigned>(in->getInt("StencilFuncMask")) & 0xFFu));
    setStencilOpFail(static_cast<E_STENCIL_OP>(readEnum<E_STENCIL_OP>(in, "StencilOpFail", ESO_SEPARATE)));
    setStencilOpZFail(static_cast<E_STENCIL_OP>(readEnum<E_STENCIL_OP>(in, "StencilOpZFail", ESO_SEPARATE)));
    setStencilOpZPass(static_cast<E_STENCIL_OP>(readEnum<E_STENCIL_OP>(in, "StencilOpZPass", ESO_SEPARATE)));
}

} // namespace detail::renderpass

// The four special members are defaulted here, after IShader.h has been included, so code that
// copies or destroys the Shader member is compiled with its full type known.
SRenderPass::SRenderPass() = default;
SRenderPass::SRenderPass(const SRenderPass& other) = default;
SRenderPass& SRenderPass::operator=(const SRenderPass& other) = default;
SRenderPass::~SRenderPass() = default;

// Each push has its pop in the same block, so the caller gets the attribute set back at the level
// at which it was passed in.
void SRenderPass::serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const
{
    // A null options pointer means no shader. Otherwise Flags must have the bit of value 2 set: 2
    // and 3 write the shader, 1 and 4 do not.
    if (options != nullptr && (options->Flags & 2) != 0 && Shader) {
        attributes->push("Shader");
        Shader->serializeAttributes(attributes);
        attributes->pop();
    }
    // This group is written with or without a shader, under the name that deserializeAttributes
    // opens.
    attributes->push("Render States");
    RenderState.serializeAttributes(attributes);
    attributes->pop();
}

void SRenderPass::deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions*)
{
    attributes->push("Render States");
    // Filled as a local first and handed over whole, so setRenderState sees one complete set of
    // states instead of a half-read one.
    detail::renderpass::SRenderState state;
    state.deserializeAttributes(attributes);
    setRenderState(state);
    attributes->pop();
}

} // namespace lumora::video
