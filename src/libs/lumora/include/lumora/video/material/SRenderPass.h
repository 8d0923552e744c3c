#pragma once
// One render pass of a material renderer's technique: the fixed-function state of a draw, the
// program that runs it and the tables binding the program's parameters to renderer and global
// parameters.
//
// The state is a packed 32-byte value (two bit-field words, the blend colour and five floats):
// renderers hash it to sort draws and compare it byte for byte to notice changes, so the bits
// that hold no field stay 0. The words are packed with explicit shifts, never bit-fields, so
// the image is the same on every compiler.
#include "lumora/video/driver/ECompareFunc.h"
#include "lumora/video/driver/ERenderStateTypes.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <cstring>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

class IShader;

namespace detail::renderpass {

class SRenderState {
public:
    static constexpr std::uint32_t DefaultWord0 = 0x18FF0001u;
    static constexpr std::uint32_t DefaultWord1 = 0x00180007u;

    bool operator==(const SRenderState& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
    bool operator!=(const SRenderState& other) const { return !(*this == other); }

    // First word.
    E_BLEND_FACTOR getBlendFactorSrc() const { return static_cast<E_BLEND_FACTOR>(get(Word0, 0, 4)); }
    void setBlendFactorSrc(E_BLEND_FACTOR f) { set(Word0, 0, 4, f); }
    E_BLEND_FACTOR getBlendFactorDest() const { return static_cast<E_BLEND_FACTOR>(get(Word0, 4, 4)); }
    void setBlendFactorDest(E_BLEND_FACTOR f) { set(Word0, 4, 4, f); }
    unsigned char getStencilFuncRef() const { return static_cast<unsigned char>(get(Word0, 8, 8)); }
    void setStencilFuncRef(unsigned char v) { set(Word0, 8, 8, v); }
    unsigned char getStencilFuncMask() const { return static_cast<unsigned char>(get(Word0, 16, 8)); }
    void setStencilFuncMask(unsigned char v) { set(Word0, 16, 8, v); }
    E_BLEND_EQUATION getBlendEquation() const { return static_cast<E_BLEND_EQUATION>(get(Word0, 24, 3)); }
    void setBlendEquation(E_BLEND_EQUATION e) { set(Word0, 24, 3, e); }
    E_COMPARE_FUNC getDepthFunc() const { return static_cast<E_COMPARE_FUNC>(get(Word0, 27, 3)); }
    void setDepthFunc(E_COMPARE_FUNC f) { set(Word0, 27, 3, f); }
    E_FACE_SIDE getCullFace() const { return static_cast<E_FACE_SIDE>(get(Word0, 30, 2)); }
    void setCullFace(E_FACE_SIDE s) { set(Word0, 30, 2, s); }

    // Second word.
    E_COMPARE_FUNC getStencilFunc() const { return static_cast<E_COMPARE_FUNC>(get(Word1, 0, 3)); }
    void setStencilFunc(E_COMPARE_FUNC f) { set(Word1, 0, 3, f); }
    E_STENCIL_OP getStencilOpFail() const { return static_cast<E_STENCIL_OP>(get(Word1, 3, 3)); }
    void setStencilOpFail(E_STENCIL_OP o) { set(Word1, 3, 3, o); }
    E_STENCIL_OP getStencilOpZFail() const { return static_cast<E_STENCIL_OP>(get(Word1, 6, 3)); }
    void setStencilOpZFail(E_STENCIL_OP o) { set(Word1, 6, 3, o); }
    E_STENCIL_OP getStencilOpZPass() const { return static_cast<E_STENCIL_OP>(get(Word1, 9, 3)); }
    void setStencilOpZPass(E_STENCIL_OP o) { set(Word1, 9, 3, o); }
    E_POLYGON_MODE getPolygonModeFront() const { return static_cast<E_POLYGON_MODE>(get(Word1, 12, 2)); }
    void setPolygonModeFront(E_POLYGON_MODE m) { set(Word1, 12, 2, m); }
    E_POLYGON_MODE getPolygonModeBack() const { return static_cast<E_POLYGON_MODE>(get(Word1, 14, 2)); }
    void setPolygonModeBack(E_POLYGON_MODE m) { set(Word1, 14, 2, m); }
    bool getBlendEnable() const { return get(Word1, 16, 1) != 0; }
    void setBlendEnable(bool on) { set(Word1, 16, 1, on); }
    bool getCullFaceEnable() const { return get(Word1, 17, 1) != 0; }
    void setCullFaceEnable(bool on) { set(Word1, 17, 1, on); }
    E_FACE_WINDING getFrontFace() const { return static_cast<E_FACE_WINDING>(get(Word1, 18, 1)); }
    void setFrontFace(E_FACE_WINDING w) { set(Word1, 18, 1, w); }
    bool getDepthTestEnable() const { return get(Word1, 19, 1) != 0; }
    void setDepthTestEnable(bool on) { set(Word1, 19, 1, on); }
    bool getDepthMask() const { return get(Word1, 20, 1) != 0; }
    void setDepthMask(bool on) { set(Word1, 20, 1, on); }
    bool getPolygonOffsetFillEnable() const { return get(Word1, 21, 1) != 0; }
    void setPolygonOffsetFillEnable(bool on) { set(Word1, 21, 1, on); }
    bool getPolygonOffsetLineEnable() const { return get(Word1, 22, 1) != 0; }
    void setPolygonOffsetLineEnable(bool on) { set(Word1, 22, 1, on); }
    bool getPolygonOffsetPointEnable() const { return get(Word1, 23, 1) != 0; }
    void setPolygonOffsetPointEnable(bool on) { set(Word1, 23, 1, on); }
    bool getSampleAlphaToCoverageEnable() const { return get(Word1, 24, 1) != 0; }
    void setSampleAlphaToCoverageEnable(bool on) { set(Word1, 24, 1, on); }
    bool getSampleCoverageEnable() const { return get(Word1, 25, 1) != 0; }
    void setSampleCoverageEnable(bool on) { set(Word1, 25, 1, on); }
    bool getSampleCoverageInvert() const { return get(Word1, 26, 1) != 0; }
    void setSampleCoverageInvert(bool on) { set(Word1, 26, 1, on); }
    bool getStencilTestEnable() const { return get(Word1, 27, 1) != 0; }
    void setStencilTestEnable(bool on) { set(Word1, 27, 1, on); }

    std::uint32_t getWord(unsigned i) const { return i == 0 ? Word0 : Word1; }

    void serializeAttributes(io::IAttributes* attributes) const;
    // Missing attributes give the reader's value for a missing attribute; an enumeration literal
    // the reader does not know gives the field's first value.
    void deserializeAttributes(io::IAttributes* attributes);

    // The 32 bytes in memory order, as the renderer hashes them.
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }

    std::uint32_t Word0 = DefaultWord0;
    std::uint32_t Word1 = DefaultWord1;
    SColor BlendColor = SColor(0u);
    float LineWidth = 1.0f;
    float PointSize = 1.0f;
    float PolygonOffsetFactor = 0.0f;
    float PolygonOffsetUnits = 1.0f;
    float SampleCoverageValue = 1.0f;

private:
    static std::uint32_t get(std::uint32_t word, unsigned shift, unsigned bits)
    {
        return (word >> shift) & ((1u << bits) - 1u);
    }
    static void set(std::uint32_t& word, unsigned shift, unsigned bits, unsigned value)
    {
        const std::uint32_t mask = ((1u << bits) - 1u) << shift;
        word = (word & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
    }
};

static_assert(sizeof(SRenderState) == 32, "a render state is compared and hashed as 32 bytes");

} // namespace detail::renderpass

// One binding of a pass: the shader parameter's index in its stage's definition list with the
// stage in bit 15, and the bound renderer parameter id (or global parameter id).
struct SShaderParameterBinding {
    std::uint16_t ShaderParameter;
    std::uint16_t Parameter;
};

struct SRenderPass {
    SRenderPass();
    SRenderPass(const SRenderPass& other);
    SRenderPass& operator=(const SRenderPass& other);
    ~SRenderPass();

    void serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const;
    // Reads the render state only (from "Render States"); the shader and the bindings stay.
    void deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options);

    // Replaces the render state and marks it for re-application and re-hashing.
    void setRenderState(const detail::renderpass::SRenderState& state)
    {
        RenderState = state;
        Applied = 1;
        HashDirty = 1;
    }

    detail::renderpass::SRenderState RenderState;
    boost::intrusive_ptr<const IShader> Shader;
    // One entry per bindable shader parameter, vertex stage first: a renderer parameter id, or a
    // global parameter id with bit 15 set. A pass inside a renderer does not own its lists.
    std::uint16_t* ParameterList = nullptr;
    // Plain renderer bindings, then texture and light bindings, then global bindings (bit 15 clear).
    SShaderParameterBinding* Bindings = nullptr;
    std::uint16_t PlainBindingCount = 0;
    std::uint16_t TextureLightBindingCount = 0;
    // Set when the state changed since the driver last applied it.
    std::uint8_t Applied = 1;
    // Set when the state changed since the renderer last hashed it.
    std::uint8_t HashDirty = 1;
};

} // namespace lumora::video
