/*
 * Builds material renderers from COLLADA effect records and copies stored parameter values into
 * renderers and materials. The driver type picks a profile, whose template walks the effect list
 * and adds techniques with their passes, then parameters, then the bindings of shader inputs, all
 * between the manager's begin and end calls. Only a finished renderer gets its defaults, through
 * the same checked conversion that sets material values: element count first, then stored type
 * against the target's definition, then the copy. The type tables are indexed by the stored type
 * number, so they and the enum must keep the same order.
 */
#include "lumora/collada/effect/EffectConstruction.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/CMatrix4.h"
#include "lumora/core/TextureTransform.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/CGLSLShaderManager.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/CNullShaderManager.h"
#include "lumora/video/texture/ITexture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace lumora::collada {

using namespace video;

namespace {

// Length of both tables below and the upper bound for a type number read from a file. It must stay
// below 32, because isParameterTypeValidSourceFor uses the type number as a shift in a 32-bit
// mask.
constexpr int StoredTypeCount = 23;

// Used for log text only. Entry i names stored type i, so a type inserted in the middle of the
// enum needs its name at the same position here.
const char* const ParameterNames[StoredTypeCount] = {
    "int", "int2", "int3", "int4", "float", "float2", "float3", "float4", "float2x2", "float3x3", "float4x4",
    "matrixTexture", "sampler1D", "sampler2D", "sampler3D", "samplerCube", "samplerRect", "color", "colorf",
    "light", "surface", "url", "technique"};

// The natural value type of each stored type. matrixTexture maps to ESPVT_FLOAT4X4 because its
// five floats are turned into a matrix before they are set; surface, url and technique have no
// value type of their own. A url can still feed a light, which ValidSources allows separately.
constexpr E_SHADER_PARAMETER_VALUE_TYPE ValueTypeOf[StoredTypeCount] = {
    ESPVT_INT, ESPVT_INT2, ESPVT_INT3, ESPVT_INT4, ESPVT_FLOAT, ESPVT_FLOAT2, ESPVT_FLOAT3, ESPVT_FLOAT4,
    ESPVT_FLOAT2X2, ESPVT_FLOAT3X3, ESPVT_FLOAT4X4, ESPVT_FLOAT4X4, ESPVT_SAMPLER1D, ESPVT_SAMPLER2D,
    ESPVT_SAMPLER3D, ESPVT_SAMPLERCUBE, ESPVT_SAMPLERRECT, ESPVT_COLOR, ESPVT_COLORF, ESPVT_LIGHT, ESPVT_NONE,
    ESPVT_NONE, ESPVT_NONE};

// Mask with the one bit of a stored type, for building the rows below. Type 4 gives 1 << 4 = 16.
constexpr std::uint32_t bit(SParam::E_TYPE t) { return 1u << t; }

// Per value type, the stored types that may feed it.
constexpr std::uint32_t ValidSources[ESPVT_COUNT] = {
    0,
    bit(SParam::EPT_INT) | bit(SParam::EPT_INT2) | bit(SParam::EPT_INT3) | bit(SParam::EPT_INT4) |
        bit(SParam::EPT_FLOAT),
    bit(SParam::EPT_INT2) | bit(SParam::EPT_INT3) | bit(SParam::EPT_INT4),
    bit(SParam::EPT_INT3) | bit(SParam::EPT_INT4),
    bit(SParam::EPT_INT4),
    bit(SParam::EPT_INT) | bit(SParam::EPT_FLOAT) | bit(SParam::EPT_FLOAT2) | bit(SParam::EPT_FLOAT3) |
        bit(SParam::EPT_FLOAT4),
    bit(SParam::EPT_FLOAT2) | bit(SParam::EPT_FLOAT3) | bit(SParam::EPT_FLOAT4),
    bit(SParam::EPT_FLOAT3) | bit(SParam::EPT_FLOAT4),
    bit(SParam::EPT_FLOAT4) | bit(SParam::EPT_COLOR) | bit(SParam::EPT_COLORF),
    bit(SParam::EPT_FLOAT2X2),
    bit(SParam::EPT_FLOAT3X3),
    bit(SParam::EPT_FLOAT4X4) | bit(SParam::EPT_MATRIX_TEXTURE),
    bit(SParam::EPT_SAMPLER1D),
    bit(SParam::EPT_SAMPLER2D),
    bit(SParam::EPT_SAMPLER3D),
    bit(SParam::EPT_SAMPLERCUBE),
    bit(SParam::EPT_SAMPLERRECT),
    bit(SParam::EPT_INT3) | bit(SParam::EPT_INT4) | bit(SParam::EPT_FLOAT3) | bit(SParam::EPT_FLOAT4) |
        bit(SParam::EPT_COLOR) | bit(SParam::EPT_COLORF),
    bit(SParam::EPT_INT3) | bit(SParam::EPT_INT4) | bit(SParam::EPT_FLOAT3) | bit(SParam::EPT_FLOAT4) |
        bit(SParam::EPT_COLOR) | bit(SParam::EPT_COLORF),
    bit(SParam::EPT_LIGHT) | bit(SParam::EPT_URL),
};

// Takes the raw unsigned number, so a value type outside the enum logs as "unknown" rather than
// reaching core::getString.
const char* valueTypeName(unsigned valueType)
{
    if (valueType >= ESPVT_COUNT)
        return "unknown";
    return core::getString(static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(valueType));
}

// Four scalars of one stored element, as floats and as integers.
struct SElement {
    float F[4] = {0, 0, 0, 0};
    int I[4] = {0, 0, 0, 0};
    bool IsColor = false; // stored as a 4-byte colour
    std::uint32_t Color = 0;
};

// Element i of a stored value of type t; false when the words are not there.
bool readElement(SParam::E_TYPE t, const std::uint32_t* words, std::size_t wordCount, std::size_t i, SElement& e)
{
    // Strides are in bytes and the data is addressed in 32-bit words, hence the division. Element
    // 2 of a float3 array starts at word 2 * 3 = 6.
    const std::uint32_t stride = getParameterStride(t) / 4;
    const std::size_t at = i * stride;
    // A packed colour is one word that yields four components, so it can't take the general path,
    // which reads one word per component.
    if (t == SParam::EPT_COLOR) {
        if (at + 1 > wordCount)
            return false;
        e.IsColor = true;
        e.Color = words[at];
        // The lowest byte becomes component 0. The word 0xFF804020 gives I = {32, 64, 128, 255}
        // and F of about {0.125, 0.251, 0.502, 1.0}. The untouched word is kept in Color as well,
        // so a colour target gets it without a trip through floats.
        for (int c = 0; c < 4; ++c) {
            e.I[c] = static_cast<int>((words[at] >> (8 * c)) & 0xFF);
            e.F[c] = static_cast<float>(e.I[c]) / 255.0f;
        }
        return true;
    }
    const unsigned n = detail::SShaderParameterTypeInspection::ValueTypeArraySize[ValueTypeOf[t]];
    // The bounds test covers the whole element, so a truncated one is refused before any component
    // is read. The limit of 4 keeps matrices out, since they would overrun F and I.
    if (at + n > wordCount || n > 4)
        return false;
    // Relies on the enum listing the integer types before EPT_FLOAT. A new integer type placed
    // after it would have its bits read as a float.
    const bool isFloat = t >= SParam::EPT_FLOAT;
    for (unsigned c = 0; c < n; ++c) {
        if (isFloat) {
            // memcpy reinterprets the bits of the word without breaking the aliasing rules. The
            // integer form is then truncated towards zero, so a stored 2.9 sets an int target to
            // 2.
            std::memcpy(&e.F[c], &words[at + c], 4);
            e.I[c] = static_cast<int>(e.F[c]);
        } else {
            e.I[c] = static_cast<int>(words[at + c]);
            e.F[c] = static_cast<float>(e.I[c]);
        }
    }
    // Three-component sources may feed colour targets, where the fourth component is alpha; 1
    // makes them opaque instead of fully transparent. I[3] stays 0, which has no effect because an
    // int4 target accepts only int4 sources.
    if (t == SParam::EPT_FLOAT3 || t == SParam::EPT_INT3)
        e.F[3] = 1.0f;
    return true;
}

// Picks the setParameter overload from the target's value type, not from the stored type;
// readElement has already supplied both number forms. Matrices, samplers and lights return false
// here because setParameterValue handles them in cases of their own.
template <class Target>
bool writeElement(Target& target, std::uint16_t id, std::uint32_t i, unsigned valueType, const SElement& e)
{
    switch (valueType) {
    case ESPVT_INT: return target.setParameter(id, i, e.I[0]);
    case ESPVT_INT2: return target.setParameter(id, i, core::vector2d<int>(e.I[0], e.I[1]));
    case ESPVT_INT3: return target.setParameter(id, i, core::vector3d<int>(e.I[0], e.I[1], e.I[2]));
    case ESPVT_INT4: return target.setParameter(id, i, core::vector4d<int>(e.I[0], e.I[1], e.I[2], e.I[3]));
    case ESPVT_FLOAT: return target.setParameter(id, i, e.F[0]);
    case ESPVT_FLOAT2: return target.setParameter(id, i, core::vector2d<float>(e.F[0], e.F[1]));
    case ESPVT_FLOAT3: return target.setParameter(id, i, core::vector3d<float>(e.F[0], e.F[1], e.F[2]));
    case ESPVT_FLOAT4:
        return target.setParameter(id, i, core::vector4d<float>(e.F[0], e.F[1], e.F[2], e.F[3]));
    case ESPVT_COLOR:
        // A packed colour is passed on bit for bit. Other sources have only component values, so
        // they go through setParameterCvt, which takes the float vector for a colour parameter.
        if (e.IsColor)
            return target.setParameter(id, i, SColor(e.Color));
        return target.setParameterCvt(id, i, core::vector4d<float>(e.F[0], e.F[1], e.F[2], e.F[3]));
    case ESPVT_COLORF: return target.setParameter(id, i, SColorf(e.F[0], e.F[1], e.F[2], e.F[3]));
    default: return false;
    }
}

// The shared rules of setMaterialParameter for renderer defaults and material values.
template <class Target>
bool setParameterValue(const CColladaDatabase& db, Target& target, const char* targetName, IVideoDriver* driver,
                       std::uint16_t id, const char* valueName, std::int32_t storedType, res::Ref<std::int32_t> countRef,
                       res::Ref<std::uint32_t> valuesRef, CRootSceneNode* root)
{
    // An id the target doesn't know fails without a log line, unlike the count and type errors
    // below, which name the target and the parameter.
    const SShaderParameterDef* def = target.getParameterDef(id);
    if (def == nullptr)
        return false;
    const std::int32_t* countPointer = db.get(countRef);
    // A missing count reads as 0, and the comparison is done in 64 bits so that a negative count
    // fails instead of wrapping to a huge unsigned one. Surplus elements are ignored: 8 stored
    // values for an array of 4 set the first 4.
    const std::int64_t count = countPointer ? *countPointer : 0;
    const std::uint32_t arraySize = def->arraySize;
    if (count < static_cast<std::int64_t>(arraySize)) {
        os::Printer::logf(ELL_ERROR, "Not enough elements in parameter array \"%s/%s\"", targetName, valueName);
        return false;
    }
    const unsigned V = def->valueType;
    // The range is tested before the cast to the enum, as the number comes straight from the
    // record. From here on t is a valid table index, which readElement depends on.
    if (storedType < 0 || storedType >= StoredTypeCount ||
        !isParameterTypeValidSourceFor(static_cast<SParam::E_TYPE>(storedType),
                                       static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(V))) {
        os::Printer::logf(ELL_ERROR, "parameter type mismatch when setting \"%s/%s\": want %s, got %s", targetName,
                          valueName, valueTypeName(V), getParameterString(storedType));
        return false;
    }
    const auto t = static_cast<SParam::E_TYPE>(storedType);
    // Past this point the result is true even if the data turns out short or absent. True
    // therefore means that the count and type were accepted, not that every array element was
    // written.
    switch (V) {
    case ESPVT_FLOAT4X4: {
        // A texture matrix is stored as five floats rather than sixteen. f[2] is an angle in
        // degrees, converted to radians (90 becomes about 1.5708), and the other four go in as two
        // 2D vectors beside the fixed centre (0.5, 0.5). Only array element 0 is written.
        if (t == SParam::EPT_MATRIX_TEXTURE) {
            auto words = db.get(valuesRef, 5);
            if (words.size() < 5)
                return true;
            float f[5];
            std::memcpy(f, words.data(), sizeof f);
            const core::CMatrix4<float> m = core::buildTextureTransform<float>(
                f[2] / 180.0f * 3.141596f, core::vector2d<float>(0.5f, 0.5f), core::vector2d<float>(f[0], f[1]),
                core::vector2d<float>(f[3], f[4]));
            target.setParameter(id, 0u, m);
            return true;
        }
        // The 64-bit factor keeps the word count from wrapping for a large arraySize. The loop
        // tests the size again for each matrix, so a short block sets the complete matrices it
        // holds and stops: 40 words give two, using 32.
        auto words = db.get(valuesRef, std::int64_t{16} * arraySize);
        for (std::uint32_t i = 0; i < arraySize && words.size() >= std::size_t{16} * (i + 1); ++i) {
            core::CMatrix4<float> m;
            std::memcpy(m.pointer(), words.data() + std::size_t{16} * i, 64);
            // The elements were copied in through the raw pointer, so the identity flag is cleared
            // first to make isIdentity judge the copied values. An identity matrix is not written,
            // and the target keeps what it already has at that index.
            m.setDefinitelyIdentityMatrix(false);
            if (!m.isIdentity())
                target.setParameter(id, i, m);
        }
        return true;
    }
    case ESPVT_SAMPLER1D:
    case ESPVT_SAMPLER2D:
    case ESPVT_SAMPLER3D:
    case ESPVT_SAMPLERCUBE:
    case ESPVT_SAMPLERRECT: {
        auto samplers = db.get(valuesRef.as<res::Ref<SSampler>>(), arraySize);
        // A null sampler leaves its slot as it was. A sampler without an image, or a call without
        // a driver, does write the slot, with a null texture.
        for (std::uint32_t i = 0; i < samplers.size(); ++i) {
            const SSampler* sampler = db.get(samplers[i]);
            if (sampler == nullptr)
                continue;
            const SImage* image = db.getSamplerImage(sampler);
            boost::intrusive_ptr<ITexture> texture;
            if (image != nullptr && driver != nullptr)
                texture = db.constructImage(driver, image);
            target.setParameter(id, i, texture);
        }
        return true;
    }
    case ESPVT_LIGHT: {
        // The stored strings are URLs of lights in the scene, so no value can be set yet. The root
        // node gets the target, parameter id and index to resolve later, along with a counted
        // reference to the target, which must therefore be heap-allocated and intrusively counted.
        auto urls = db.get(valuesRef.as<res::String>(), arraySize);
        for (std::uint32_t i = 0; i < urls.size(); ++i) {
            const char* url = db.text(urls[i]);
            // The first empty or bare "#" URL ends the list, so URLs after such a gap are not
            // registered.
            if (url == nullptr || url[0] == 0 || std::strcmp(url, "#") == 0)
                break;
            if (root != nullptr)
                root->addURLToResolve(boost::intrusive_ptr<Target>(&target), id, i, url);
        }
        return true;
    }
    case ESPVT_FLOAT2X2:
    case ESPVT_FLOAT3X3:
        return true;
    default: {
        // The step between elements follows the stored type while the components taken follow the
        // target. A float4 array feeding a float array reads words 0, 4, 8 and so on, and uses
        // only the first component of each element.
        const std::uint32_t stride = getParameterStride(t) / 4;
        auto words = db.get(valuesRef, std::int64_t{stride} * arraySize);
        for (std::uint32_t i = 0; i < arraySize; ++i) {
            SElement e;
            // Elements lie one after another, so once one is out of range the later ones are too,
            // and the loop can stop.
            if (!readElement(t, words.data(), words.size(), i, e))
                break;
            writeElement(target, id, i, V, e);
        }
        return true;
    }
    }
}

// Shared by all null-profile shaders in the process. The atomic increment lets concurrent builds
// draw different numbers.
std::atomic<unsigned> NullShaderName{0};

// Creates the shader of one pass, or returns null when the driver's shader manager isn't of the
// class the profile needs or a program text is missing. The caller logs the failure, so nothing is
// reported here.
template <class Traits>
boost::intrusive_ptr<IShader> makeShader(const CColladaDatabase& db, IVideoDriver* driver, CColladaFactory& factory,
                                         const SEffect* effect, const STechnique* technique,
                                         const typename Traits::Pass& pass)
{
    if constexpr (Traits::ProfileIndex == 0) {
        auto* manager = dynamic_cast<CNullShaderManager*>(driver->getShaderManager());
        if (manager == nullptr)
            return nullptr;
        std::string name = std::to_string(NullShaderName.fetch_add(1));
        if (name.size() > 6)
            name.resize(6);
        return manager->createShader(name.c_str());
    } else {
        auto* manager = dynamic_cast<CGLSLShaderManager*>(driver->getShaderManager());
        if (manager == nullptr)
            return nullptr;
        std::string vertexOptions;
        std::string fragmentOptions;
        // The compiler options come from the factory and can depend on the effect, the technique
        // and the pass, so they have to be fetched for each pass.
        factory.getShaderCompilerOptions(db, effect, technique, &pass, vertexOptions, fragmentOptions);
        const char* vertex = db.text(pass.VertexProgram);
        const char* fragment = db.text(pass.FragmentProgram);
        if (vertex == nullptr || fragment == nullptr)
            return nullptr;
        // The name joins both sources with their options, so that the options count towards the
        // shader's identity and not just the source text.
        const std::string cacheName = std::string(vertex) + vertexOptions + fragment + fragmentOptions;
        return manager->createShader(cacheName.c_str(), vertex, vertexOptions.c_str(), fragment,
                                     fragmentOptions.c_str());
    }
}

const char* techniqueText(const CColladaDatabase& db, const STechnique* t)
{
    const char* name = t ? db.text(t->Name) : nullptr;
    return name ? name : "";
}

// Renderer defaults: parameter j takes the value of the first effect that lists it, searching
// on from the effect parameter that served the one before.
void setDefaults(CMaterialRenderer& renderer, const SEffectList& effects, int profile, CRootSceneNode* root)
{
    // j runs on across the effects while k starts again for each one. With renderer parameters A,
    // B, C, a first effect listing A and B serves j = 0 and 1 and fails on C; the second effect
    // then begins with C. A name that no remaining effect lists holds j in place, so the
    // parameters after it get no default either.
    std::uint16_t j = 0;
    const std::uint16_t count = renderer.getParameterCount();
    for (const SEffectList::SEntry& entry : effects.Entries) {
        if (entry.Effect == nullptr)
            continue;
        const SProfile& p = entry.Effect->profile(profile);
        auto params = entry.Database.get(p.NewParams, p.NewParamCount);
        std::size_t k = 0;
        while (j < count) {
            const SShaderParameterDef* def = renderer.getParameterDef(j);
            const char* wanted = def ? def->name.c_str() : nullptr;
            std::size_t found = params.size();
            // Starting from k keeps the search linear, but it needs the renderer's parameters in
            // the order in which the effects list them. A name that stands before k isn't found.
            for (std::size_t s = k; s < params.size() && wanted != nullptr; ++s) {
                const char* name = entry.Database.text(params[s].Name);
                if (name != nullptr && std::strcmp(name, wanted) == 0) {
                    found = s;
                    break;
                }
            }
            if (found == params.size())
                break;
            setMaterialParameter(entry.Database, renderer, j, params[found], root);
            k = found;
            ++j;
        }
    }
}

} // namespace

// Size in bytes of one stored element, or 0 for types without a plain numeric layout such as
// samplers, lights and URLs. Callers divide it by 4 to get 32-bit words.
std::uint32_t getParameterStride(SParam::E_TYPE type)
{
    if (type < 0 || type > SParam::EPT_FLOAT4X4) {
        // Colours are one 4-byte colour or four floats per element.
        if (type == SParam::EPT_COLOR)
            return 4;
        if (type == SParam::EPT_COLORF)
            return 16;
        return 0;
    }
    // Up to EPT_FLOAT4X4 the stored types run in the same order as the value types, which have
    // ESPVT_NONE in front, hence the + 1. A float3 is three 4-byte floats, so its stride is 12.
    const unsigned v = static_cast<unsigned>(type) + 1;
    return std::uint32_t{detail::SShaderParameterTypeInspection::ValueTypeArraySize[v]} *
           detail::SShaderParameterTypeInspection::ValueTypeSize[detail::SShaderParameterTypeInspection::ValueTypeBaseType[v]];
}

// Takes an int rather than the enum so that an unchecked number from a record can be logged.
const char* getParameterString(int type)
{
    return type >= 0 && type < StoredTypeCount ? ParameterNames[type] : "unknown";
}

E_SHADER_PARAMETER_VALUE_TYPE getParameterValueType(SParam::E_TYPE type)
{
    return type >= 0 && type < StoredTypeCount ? ValueTypeOf[type] : ESPVT_NONE;
}

// Tests the stored type's bit in the row of the wanted value type. The relation is one-way: a
// float2 may feed a float, which drops a component, but a float can't feed a float2. The row of
// ESPVT_NONE is 0, so nothing is valid for it.
bool isParameterTypeValidSourceFor(SParam::E_TYPE type, E_SHADER_PARAMETER_VALUE_TYPE valueType)
{
    // Both numbers are checked first, as one indexes the table and the other is a shift count,
    // where 32 or more would be undefined.
    if (static_cast<unsigned>(valueType) >= ESPVT_COUNT || type < 0 || type >= StoredTypeCount)
        return false;
    return (ValidSources[valueType] >> type) & 1u;
}

// Repacks the stored state words into the render pass layout field by field. The two layouts are
// separate, so the shifts below describe only the stored side and must follow the file format, not
// SRenderState.
detail::renderpass::SRenderState unpackRenderState(const SRenderStates& s)
{
    // Moves the field down to bit 0 and masks it to count bits. For shift 12 and count 3, the word
    // 0x5000 gives 5.
    auto bits = [](std::uint32_t word, unsigned shift, unsigned count) {
        return (word >> shift) & ((1u << count) - 1u);
    };
    detail::renderpass::SRenderState r;
    r.Word0 = 0;
    r.Word1 = 0;
    // Two blend factors share one value, the source in the low four bits and the destination above
    // it: 0x76 gives source 6 and destination 7.
    r.setBlendFactorSrc(static_cast<E_BLEND_FACTOR>(s.BlendFactors & 0xF));
    r.setBlendFactorDest(static_cast<E_BLEND_FACTOR>(s.BlendFactors >> 4));
    r.setStencilFuncRef(s.StencilReference);
    r.setStencilFuncMask(s.StencilMask);
    r.setBlendEquation(static_cast<E_BLEND_EQUATION>(bits(s.States0, 12, 3)));
    r.setStencilFunc(static_cast<E_COMPARE_FUNC>(bits(s.States0, 18, 3)));
    r.setStencilOpFail(static_cast<E_STENCIL_OP>(bits(s.States0, 21, 3)));
    r.setStencilOpZFail(static_cast<E_STENCIL_OP>(bits(s.States0, 24, 3)));
    r.setStencilOpZPass(static_cast<E_STENCIL_OP>(bits(s.States0, 27, 3)));
    r.setCullFace(static_cast<E_FACE_SIDE>(bits(s.States0, 30, 2)));
    r.setDepthFunc(static_cast<E_COMPARE_FUNC>(bits(s.States1, 12, 3)));
    r.setPolygonModeFront(static_cast<E_POLYGON_MODE>(bits(s.States1, 15, 2)));
    r.setPolygonModeBack(static_cast<E_POLYGON_MODE>(bits(s.States1, 17, 2)));
    r.setBlendEnable(bits(s.States1, 19, 1));
    r.setCullFaceEnable(bits(s.States1, 20, 1));
    r.setFrontFace(static_cast<E_FACE_WINDING>(bits(s.States1, 21, 1)));
    r.setDepthTestEnable(bits(s.States1, 22, 1));
    r.setDepthMask(bits(s.States1, 23, 1));
    // Bit 24 of States1 is passed over, so the positions don't simply count up from the line
    // before.
    r.setPolygonOffsetFillEnable(bits(s.States1, 25, 1));
    r.setPolygonOffsetLineEnable(bits(s.States1, 26, 1));
    r.setPolygonOffsetPointEnable(bits(s.States1, 27, 1));
    r.setSampleAlphaToCoverageEnable(bits(s.States1, 28, 1));
    r.setSampleCoverageEnable(bits(s.States1, 29, 1));
    r.setSampleCoverageInvert(bits(s.States1, 30, 1));
    r.setStencilTestEnable(bits(s.StencilTest, 0, 1));
    r.BlendColor = SColor(s.BlendColor);
    r.LineWidth = s.LineWidth;
    r.PointSize = s.PointSize;
    r.PolygonOffsetFactor = s.PolygonOffsetFactor;
    r.PolygonOffsetUnits = s.PolygonOffsetUnits;
    r.SampleCoverageValue = s.SampleCoverage;
    return r;
}

// Chooses the profile for the driver in use. A missing driver or a driver type without a profile
// here returns null with no log line. Supporting another driver needs a case here and an explicit
// instantiation further down.
boost::intrusive_ptr<CMaterialRenderer> createMaterialRenderer(const CColladaDatabase& db, IVideoDriver* driver,
                                                               const char* name, const SEffectList& effects,
                                                               CRootSceneNode* root, CColladaFactory& factory)
{
    if (driver == nullptr)
        return nullptr;
    switch (driver->getDriverType()) {
    case video::EDT_NULL: return createMaterialRendererForProfile<SProfileNullTraits>(db, driver, name, effects, root, factory);
    case video::EDT_OGLES2:
        return createMaterialRendererForProfile<SProfileGLES2Traits>(db, driver, name, effects, root, factory);
    default: return nullptr;
    }
}

// Each entry is read through its own database, since the effects may come from different files.
// Later effects add to what earlier ones built: techniques and parameters are matched by name and
// reused when present. Returns null if there is nothing to build or the manager gives no renderer.
template <class Traits>
boost::intrusive_ptr<CMaterialRenderer> createMaterialRendererForProfile(const CColladaDatabase& db,
                                                                         IVideoDriver* driver, const char* name,
                                                                         const SEffectList& effects,
                                                                         CRootSceneNode* root, CColladaFactory& factory)
{
    using Pass = typename Traits::Pass;
    constexpr int P = Traits::ProfileIndex;
    if (effects.Entries.empty() || driver == nullptr || driver->getMaterialRendererManager() == nullptr)
        return nullptr;
    CMaterialRendererManager& manager = *driver->getMaterialRendererManager();
    const char* rendererName = name ? name : "";

    // What is worked out per effect before the build is opened. Entry points into the caller's
    // list, and technique names may point into Map, so both must outlive the build loop.
    struct SPrepared {
        const SEffectList::SEntry* Entry;
        std::unique_ptr<SEffectTechniqueMap> Map;
        std::uint32_t TechniqueCount;
    };
    std::vector<SPrepared> prepared;
    for (const SEffectList::SEntry& entry : effects.Entries) {
        SPrepared p{&entry, std::make_unique<SEffectTechniqueMap>(), 0};
        if (entry.Effect != nullptr) {
            const SProfile& profile = entry.Effect->profile(P);
            factory.getEffectPlatformTechniqueMap(entry.Database, entry.Effect, profile.PlatformMap, *p.Map);
            // A filled platform map decides how many techniques there are and in what order;
            // otherwise the profile's own list does. The max turns a negative count into 0 before
            // it becomes unsigned.
            p.TechniqueCount = p.Map->Count != 0 ? p.Map->Count
                                                 : static_cast<std::uint32_t>(std::max(profile.TechniqueCount, 0));
            // A count the file's technique list cannot hold is damage: the effect builds no
            // techniques rather than one per claimed entry.
            if (p.Map->Count == 0 && p.TechniqueCount != 0 &&
                entry.Database.get(profile.Techniques, profile.TechniqueCount).size() != p.TechniqueCount) {
                const char* effectName = entry.Database.text(entry.Effect->Id);
                os::Printer::logf(ELL_ERROR, "%s: the %u techniques of effect %s lie outside the database", rendererName,
                                  p.TechniqueCount, effectName ? effectName : "");
                p.TechniqueCount = 0;
            }
        }
        prepared.push_back(std::move(p));
    }

    // If this returns false the build loop is skipped, but endMaterialRenderer is still called. A
    // renderer obtained that way is returned as it is, without setting defaults on it.
    const bool began = manager.beginMaterialRenderer(rendererName, true);
    if (began) {
        // True only for the first entry, when no earlier effect can have added anything and
        // lookups by name would be pointless. A null first effect clears it too, which costs only
        // some lookups that find nothing.
        bool first = true;
        for (SPrepared& p : prepared) {
            const CColladaDatabase& edb = p.Entry->Database;
            const SEffect* effect = p.Entry->Effect;
            if (effect == nullptr) {
                first = false;
                continue;
            }
            const SProfile& profile = effect->profile(P);
            auto techniqueRecords = edb.get(profile.Techniques, profile.TechniqueCount);
            const char* effectName = edb.text(effect->Name);
            if (effectName == nullptr)
                effectName = edb.text(effect->Id);
            // These three vectors run parallel to the technique index t. A slot left empty marks a
            // technique that couldn't be found or begun, and the binding loop skips it.
            std::vector<CMaterialRendererManager::STemporaryID> techniques(p.TechniqueCount);
            std::vector<const STechnique*> records(p.TechniqueCount, nullptr);
            std::vector<const char*> names(p.TechniqueCount, nullptr);
            bool anyBindings = false;
            for (std::uint32_t t = 0; t < p.TechniqueCount; ++t) {
                const STechnique* record = nullptr;
                const char* techniqueName = nullptr;
                if (p.Map->Count != 0) {
                    // The map refers to techniques by their index in the profile's list. The index
                    // is checked against the records really present, since the earlier size check
                    // covers only effects without a map.
                    const std::uint8_t real = p.Map->Indices[t];
                    record = real < techniqueRecords.size() ? &techniqueRecords[real] : nullptr;
                    techniqueName = p.Map->Names[t];
                } else {
                    record = t < techniqueRecords.size() ? &techniqueRecords[t] : nullptr;
                    techniqueName = techniqueText(edb, record);
                }
                if (record == nullptr) {
                    os::Printer::logf(ELL_ERROR, "%s: technique %u of effect %s is not in the database", rendererName,
                                      t, effectName ? effectName : "");
                    continue;
                }
                if (techniqueName == nullptr)
                    techniqueName = "";
                records[t] = record;
                names[t] = techniqueName;
                if (!first)
                    techniques[t] = manager.getTechniqueID(techniqueName);
                auto passes = edb.get(record->Passes.template as<Pass>(), record->PassCount);
                // Counted before the reuse test below, so that bindings of a reused technique are
                // noticed as well.
                for (const Pass& pass : passes)
                    if (pass.BindingCount > 0)
                        anyBindings = true;
                // A technique already added by an earlier effect keeps that effect's passes. Its
                // id stays in techniques[t], so this effect's bindings are still applied to it.
                if (techniques[t] || !manager.beginTechnique(techniqueName, true))
                    continue;
                for (std::size_t j = 0; j < passes.size(); ++j) {
                    boost::intrusive_ptr<IShader> shader =
                        makeShader<Traits>(edb, driver, factory, effect, record, passes[j]);
                    if (!shader)
                        os::Printer::logf(ELL_ERROR, "%s/%s/%s/pass_%i: shader creation failed", edb.getFileName(),
                                          effectName ? effectName : "", techniqueName, static_cast<int>(j));
                    // The pass is added even when its shader is null, so that pass j of the built
                    // technique still matches pass j of the record when bindings are made.
                    manager.addRenderPass(boost::intrusive_ptr<const IShader>(shader), unpackRenderState(passes[j].States));
                }
                techniques[t] = manager.endTechnique(false, 0);
            }

            auto params = edb.get(profile.NewParams, profile.NewParamCount);
            // Bindings alone are enough reason to go on, because a binding to a global parameter
            // needs no entry in NewParams.
            if (!params.empty() || anyBindings) {
                // Maps an index in NewParams to the manager's id. Bindings refer to parameters by
                // that index, so an unnamed parameter keeps its empty slot instead of being left
                // out.
                std::vector<CMaterialRendererManager::STemporaryID> table(params.size());
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const char* parameterName = edb.text(params[k].Name);
                    if (parameterName == nullptr)
                        continue;
                    if (params[k].Dimensions > 1)
                        os::Printer::logf(ELL_WARNING, "%s/%s: multidimensional parameters not supported yet",
                                          rendererName, parameterName);
                    const core::SSharedString shared(parameterName, true);
                    if (!first)
                        table[k] = manager.getParameterIDInternal(shared);
                    if (!table[k]) {
                        const std::int32_t* count = edb.get(params[k].Count);
                        // A missing, zero or negative count is taken as a single element.
                        const std::uint32_t elements = count && *count > 0 ? static_cast<std::uint32_t>(*count) : 1u;
                        // No value type is given at this point. A definition that still had
                        // ESPVT_NONE when defaults are set would be refused by setParameterValue,
                        // because no stored type is a valid source for it.
                        table[k] = manager.addParameterInternal(
                            shared, static_cast<E_SHADER_PARAMETER_TYPE>(params[k].ShaderParameterType), ESPVT_NONE,
                            elements, true);
                    }
                }
                // Bindings come last because they need both the ids of finished techniques and the
                // complete parameter table.
                for (std::uint32_t t = 0; t < p.TechniqueCount; ++t) {
                    if (!techniques[t] || records[t] == nullptr)
                        continue;
                    const video::STechnique* built = manager.getTechnique(techniques[t]);
                    auto passes = edb.get(records[t]->Passes.template as<Pass>(), records[t]->PassCount);
                    for (std::size_t j = 0; j < passes.size(); ++j) {
                        // The built technique may come from an earlier effect and have fewer
                        // passes than this record, so j is checked against its own count.
                        const IShader* shader =
                            built && j < built->PassCount ? built->Passes[j].Shader.get() : nullptr;
                        auto bindings = edb.get(passes[j].Bindings, passes[j].BindingCount);
                        for (const SBinding& b : bindings) {
                            const auto stage = static_cast<E_SHADER_STAGE>(b.Stage);
                            std::uint16_t input = IShader::InvalidId;
                            const char* symbol = nullptr;
                            // The null profile finds shader inputs by parameter type, so the
                            // symbol serves only the error message. The other profile looks the
                            // input up by the symbol's name.
                            if constexpr (P == 0) {
                                symbol = b.ShaderParameterType == ESPT_NONE
                                             ? "unknown"
                                             : (b.ShaderParameterType < ESPT_COUNT
                                                    ? core::getString(
                                                          static_cast<E_SHADER_PARAMETER_TYPE>(b.ShaderParameterType))
                                                    : "unknown");
                                if (shader != nullptr)
                                    input = shader->getParameterID(
                                        static_cast<E_SHADER_PARAMETER_TYPE>(b.ShaderParameterType), stage);
                            } else {
                                symbol = edb.text(b.Symbol);
                                if (shader != nullptr && symbol != nullptr)
                                    input = shader->getParameterID(symbol, stage);
                            }
                            // A valid input id can only have come from a shader, so shader needs
                            // no null test of its own here.
                            const SShaderParameterDef* inputDef =
                                input == IShader::InvalidId ? nullptr : shader->getParameterDef(stage, input);
                            if (inputDef == nullptr) {
                                os::Printer::logf(ELL_ERROR, "%s/%s: invalid bind symbol: %s", rendererName,
                                                  names[t], symbol ? symbol : "");
                                continue;
                            }
                            const auto pass = static_cast<unsigned char>(j);
                            // Kind decides how Value is read: 1 makes it a string reference naming
                            // a global parameter, and other kinds make it an index into this
                            // effect's NewParams.
                            if (b.Kind == 1) {
                                CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
                                const char* globalName = edb.text(res::String{b.Value});
                                if (globals == nullptr || globalName == nullptr)
                                    continue;
                                unsigned short global = globals->getId(globalName);
                                // 0xFFFF means that no global has this name yet. The first binding
                                // creates it from the shader input's definition, and later ones
                                // find it by name.
                                if (global == 0xFFFF) {
                                    // Input types from ESPT_LIGHT up to and including 46 make the
                                    // global a whole light, whatever the single input asks for.
                                    // Type 47 would keep its own type and value type.
                                    const bool light = inputDef->type >= ESPT_LIGHT && inputDef->type <= 46;
                                    global = globals->addParameter(
                                        globalName,
                                        light ? ESPT_LIGHT : static_cast<E_SHADER_PARAMETER_TYPE>(inputDef->type),
                                        light ? ESPVT_LIGHT : static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(inputDef->valueType),
                                        inputDef->arraySize, inputDef->subID);
                                }
                                if (global != 0xFFFF)
                                    manager.bindGlobalParameter(global, techniques[t], pass, input, stage);
                            } else {
                                // Indices come from the file.
                                if (b.Value >= table.size() || !table[b.Value])
                                    continue;
                                const SShaderParameterDef* parameter = manager.getParameterDef(table[b.Value]);
                                // A light parameter is bound with the type of the shader input, so
                                // several inputs can each take a different part of the same light.
                                // Other parameters are bound with their own declared type.
                                if (params[b.Value].Type == SParam::EPT_LIGHT)
                                    manager.bindParameter(table[b.Value],
                                                          static_cast<E_SHADER_PARAMETER_TYPE>(inputDef->type),
                                                          techniques[t], pass, input, stage);
                                else if (parameter != nullptr)
                                    manager.bindParameter(table[b.Value],
                                                          static_cast<E_SHADER_PARAMETER_TYPE>(parameter->type),
                                                          techniques[t], pass, input, stage);
                            }
                        }
                    }
                }
            }
            first = false;
        }
    }
    prepared.clear();

    // Called whether or not the build was begun. The id 0xFFFF stands for failure, and an id that
    // leads to no renderer is treated the same way.
    const unsigned short id = manager.endMaterialRenderer();
    boost::intrusive_ptr<CMaterialRenderer> renderer = id == 0xFFFF ? nullptr : manager.get(id);
    if (!renderer) {
        os::Printer::logf(ELL_ERROR, "failed to create material renderer %s", rendererName);
        return nullptr;
    }
    // Defaults need the finished renderer, as they are checked against its parameter definitions.
    if (began)
        setDefaults(*renderer, effects, P, root);
    return renderer;
}

// The template body is in a .cpp file, so other translation units can link only against the
// profiles instantiated here.
template boost::intrusive_ptr<CMaterialRenderer>
createMaterialRendererForProfile<SProfileNullTraits>(const CColladaDatabase&, IVideoDriver*, const char*,
                                                     const SEffectList&, CRootSceneNode*, CColladaFactory&);
template boost::intrusive_ptr<CMaterialRenderer>
createMaterialRendererForProfile<SProfileGLES2Traits>(const CColladaDatabase&, IVideoDriver*, const char*,
                                                      const SEffectList&, CRootSceneNode*, CColladaFactory&);

// Sets one default of a renderer from an effect parameter. The renderer supplies its own driver
// for creating textures; without a root node, light URLs are accepted but not registered.
bool setMaterialParameter(const CColladaDatabase& db, CMaterialRenderer& target, std::uint16_t id,
                          const SNewParam& value, CRootSceneNode* root)
{
    const char* name = db.text(value.Name);
    return setParameterValue(db, target, target.getName() ? target.getName() : "", target.getDriver(), id,
                             name ? name : "", value.Type, value.Count, value.Values, root);
}

bool setMaterialParameter(const CColladaDatabase& db, CMaterial& target, std::uint16_t id,
                          const SParamSetting& value, CRootSceneNode* root)
{
    const char* name = db.text(value.Name);
    // A material reaches the driver through its renderer. Without one the driver is null, and
    // sampler parameters then receive null textures while numeric values are set as usual.
    IVideoDriver* driver = target.getMaterialRenderer() ? target.getMaterialRenderer()->getDriver() : nullptr;
    return setParameterValue(db, target, target.getName(), driver, id, name ? name : "", value.Type, value.Count,
                             value.Values, root);
}

} // namespace lumora::collada
