// Shader parameter commit of the OpenGL ES 2.0 driver: material and global values, the uniforms
// the driver computes itself, and the derived transform matrices.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/video/driver/IRenderedNode.h"
#include "lumora/video/driver/IRenderedNodeSource.h"
#include "lumora/os/Timer.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/shader/IShader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumora::video {

namespace {

using Matrix = core::CMatrix4<float>;

// Callers keep references to the result, so the matrix is a function static that outlives them. It
// stands in for null matrix pointers, lights without a transform and types that name no matrix.
const Matrix& identityMatrix()
{
    static const Matrix identity;
    return identity;
}

// Copying bytes avoids a misaligned read through a cast pointer. T must be default constructible
// and valid as a plain byte copy. When T is a pointer only the address is copied, so no reference
// is taken on the object.
template <class T>
T readValue(const unsigned char* p)
{
    T value;
    std::memcpy(static_cast<void*>(&value), p, sizeof value);
    return value;
}

// Values in a value block need not be aligned: they are copied out before OpenGL reads them.
template <class T>
std::vector<T> readArray(const unsigned char* p, std::size_t count)
{
    std::vector<T> values(count);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(values.data(), p, count * sizeof(T));
    return values;
}

// Used to pick a placeholder of the right kind when the real texture is missing. 2D samplers have
// no case of their own and take the default.
E_TEXTURE_TYPE samplerTextureType(unsigned valueType)
{
    switch (valueType) {
    case ESPVT_SAMPLER1D:
        return ETT_1D;
    case ESPVT_SAMPLER3D:
        return ETT_3D;
    case ESPVT_SAMPLERCUBE:
        return ETT_CUBE_MAP;
    case ESPVT_SAMPLERRECT:
        return ETT_RECTANGLE;
    default:
        return ETT_2D;
    }
}

// Relies on the texture-derived types being contiguous in the enum, both ends included. A type
// added inside the range is routed to commitTextureDerivedParameter and needs a case there.
bool isTextureDerived(unsigned type)
{
    return type >= ESPT_TEXTURE_BIAS && type <= ESPT_TEXTURE_ALPHA_CHANNEL_MASK;
}

// Normalisers by vertex value type: Byte, Unsigned Byte, Short, Unsigned Short, Int, Unsigned
// Int, Float.
constexpr float VertexAttributeNormalizeMap[] = {1.0f / 127.0f,        1.0f / 255.0f, 1.0f / 32767.0f, 1.0f / 65535.0f,
                                                 1.0f / 2147483648.0f, 1.0f / 4294967296.0f, 1.0f};

// The attribute of each normaliser type, from "Position Vertex Attribute Normalizer" on.
constexpr E_VERTEX_ATTRIBUTE NormalizerAttributes[] = {
    EVA_POSITION,  EVA_NORMAL,    EVA_TANGENT0,  EVA_TANGENT1,  EVA_TANGENT2,  EVA_TANGENT3,   EVA_BINORMAL0,
    EVA_BINORMAL1, EVA_BINORMAL2, EVA_BINORMAL3, EVA_COLOR0,    EVA_COLOR1,    EVA_TEXCOORD0,  EVA_TEXCOORD1,
    EVA_TEXCOORD2, EVA_TEXCOORD3, EVA_TEXCOORD4, EVA_TEXCOORD5, EVA_TEXCOORD6, EVA_TEXCOORD7,  EVA_SKIN_WEIGHTS,
    EVA_SKIN_INDICES};
// The table is indexed by the type minus ESPT_POSITION_NORMALIZER, so index 0 is the position. The
// assertion checks the length, not the order: a reordered enum would still compile and pick wrong
// attributes.
static_assert(sizeof NormalizerAttributes / sizeof NormalizerAttributes[0] ==
              ESPT_SKIN_INDICES_NORMALIZER - ESPT_POSITION_NORMALIZER + 1);

} // namespace

// --- transforms ---

const core::CMatrix4<float>& COpenGLES2Driver::getMatrixForShader(E_SHADER_PARAMETER_TYPE type)
{
    // The three source matrices are returned straight from ShaderTransforms, without a dirty bit.
    // This needs the shader types to run in the same order as the transform indices.
    if (type >= ESPT_MODEL_MATRIX && type <= ESPT_PROJECTION_MATRIX)
        return ShaderTransforms[type - ESPT_MODEL_MATRIX];
    if (type < ESPT_MODEL_VIEW_MATRIX || type > ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE)
        return identityMatrix();
    // Each derived matrix has a slot and a dirty bit of the same number, so the slots must not
    // outnumber the bits of the mask. Slot 0 is ESPT_MODEL_VIEW_MATRIX.
    const unsigned slot = type - ESPT_MODEL_VIEW_MATRIX;
    Matrix& out = DerivedMatrices[slot];
    // A clear bit means the stored matrix still matches its sources. Code that writes to
    // ShaderTransforms must therefore set the bits of the matrices that depend on it, or stale
    // values are returned.
    if ((DerivedMatrixDirty & (1u << slot)) == 0)
        return out;
    // The bit is cleared before the work is done. The nested calls below always ask for a
    // different slot, going from transpose to inverse to product, so the recursion ends and never
    // writes to this result early.
    DerivedMatrixDirty &= ~(1u << slot);
    const Matrix& W = ShaderTransforms[ETS_WORLD];
    const Matrix& V = ShaderTransforms[ETS_VIEW];
    const Matrix& P = ShaderTransforms[ETS_PROJECTION];
    // A matrix without an inverse keeps what it held.
    auto invert = [&out](const Matrix& m) {
        // The inverse is built in a local that starts uninitialised, so a failed inversion cannot
        // damage the stored matrix. As the dirty bit is already clear, a failure is not retried
        // until the slot is marked dirty again.
        Matrix inverse(Matrix::EM4CONST_NOTHING);
        if (m.getInverse(inverse))
            out = inverse;
    };
    auto transpose = [&out](const Matrix& m) { m.getTransposed(out); };
    switch (type) {
    case ESPT_MODEL_VIEW_MATRIX:
        // Vectors are columns here, so the right-hand matrix applies first: world, then view.
        out = V * W;
        break;
    case ESPT_MODEL_VIEW_PROJECTION_MATRIX: {
        // Going through the getter also refreshes the model-view slot, so a shader using both
        // matrices has that product computed once.
        const Matrix& mv = getMatrixForShader(ESPT_MODEL_VIEW_MATRIX);
        out = P * mv;
        break;
    }
    case ESPT_VIEW_PROJECTION_MATRIX:
        out = P * V;
        break;
    case ESPT_MODEL_MATRIX_INVERSE:
        invert(W);
        break;
    case ESPT_VIEW_MATRIX_INVERSE:
        invert(V);
        break;
    case ESPT_VIEW_PROJECTION_MATRIX_INVERSE:
        invert(getMatrixForShader(ESPT_VIEW_PROJECTION_MATRIX));
        break;
    case ESPT_MODEL_VIEW_INVERSE:
        invert(getMatrixForShader(ESPT_MODEL_VIEW_MATRIX));
        break;
    case ESPT_MODEL_VIEW_PROJECTION_INVERSE:
        invert(getMatrixForShader(ESPT_MODEL_VIEW_PROJECTION_MATRIX));
        break;
    case ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE:
        // Inverse transposes reuse the cached inverse rather than inverting again. If the world
        // matrix has no inverse, this transposes whatever the inverse slot last held.
        transpose(getMatrixForShader(ESPT_MODEL_MATRIX_INVERSE));
        break;
    case ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_VIEW_MATRIX_INVERSE));
        break;
    case ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_VIEW_PROJECTION_MATRIX_INVERSE));
        break;
    case ESPT_VIEW_PROJECTION_MATRIX_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_VIEW_PROJECTION_MATRIX));
        break;
    case ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_MODEL_VIEW_INVERSE));
        break;
    case ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_MODEL_VIEW_PROJECTION_INVERSE));
        break;
    case ESPT_MODEL_MATRIX_TRANSPOSE:
        transpose(W);
        break;
    case ESPT_VIEW_MATRIX_TRANSPOSE:
        transpose(V);
        break;
    case ESPT_MODEL_VIEW_MATRIX_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_MODEL_VIEW_MATRIX));
        break;
    case ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_MODEL_VIEW_PROJECTION_MATRIX));
        break;
    case ESPT_PROJECTION_MATRIX_INVERSE:
        invert(P);
        break;
    case ESPT_PROJECTION_MATRIX_TRANSPOSE:
        transpose(P);
        break;
    case ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE:
        transpose(getMatrixForShader(ESPT_PROJECTION_MATRIX_INVERSE));
        break;
    default:
        break;
    }
    return out;
}

// --- programs and material values ---

void COpenGLES2Driver::commitShader(const IShader* shader)
{
    // The comparison is by address, which is why onShaderDestroyed has to forget a shader that
    // goes away.
    if (shader == CurrentShader)
        return;
    // The cast gives null for a null shader or one of another class, and program 0 then leaves no
    // program in use.
    const auto* program = dynamic_cast<const CGLSLShader*>(shader);
    GL->UseProgram(program != nullptr ? program->getProgramObject() : 0u);
    CurrentShader = shader;
}

void COpenGLES2Driver::onShaderDestroyed(IShader* shader)
{
    if (shader == nullptr || shader != CurrentShader)
        return;
    // A new shader could be allocated at the same address. Without this reset, commitShader would
    // take it for the current one and skip binding its program.
    CurrentShader = nullptr;
    IVideoDriver::onShaderDestroyed(shader);
}

// Points the sampler at a texture unit and returns the next free one: called with unit 2, it
// writes 2 to the uniform and returns 3. The unit is used up even when the texture is null, in
// which case nothing is bound to it here.
unsigned short COpenGLES2Driver::setTextureUniform(const SShaderParameterDef& def, boost::intrusive_ptr<ITexture> texture,
                                                   unsigned short unit)
{
    // The usage policy runs before the texture is bound, and needs both a texture and a manager.
    if (texture && TextureManager != nullptr)
        TextureManager->applyUsagePolicy(texture);
    if (texture)
        setTexture(unit, texture.get(), texture->getType());
    GL->Uniform1i(static_cast<GLint>(def.index), unit);
    return static_cast<unsigned short>(unit + 1);
}

namespace {

// The texture a sampler reads: the value, or the placeholder for a missing one or one whose
// upload failed.
ITexture* samplerTexture(CTextureManager* manager, ITexture* texture, E_TEXTURE_TYPE type)
{
    // Placeholders come from the manager, so without one the texture is passed through as it is,
    // null included.
    if (manager == nullptr)
        return texture;
    if (texture == nullptr)
        return manager->getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, type);
    // Only textures of this driver's own class can report a failed upload here; others fail the
    // cast and are returned unchanged.
    if (auto* gl = dynamic_cast<COpenGLES2Driver::CTexture*>(texture); gl != nullptr && gl->hasFailed())
        return manager->getPlaceHolder(CTextureManager::EPH_TEXTURE_BIND_FAILED, type);
    return texture;
}

} // namespace

// One body serves materials and the global parameter manager, since both offer getParameterDef and
// getParameterBlock. The unit is passed in and returned so that samplers of successive ranges can
// be given consecutive units.
template <class Source>
unsigned short COpenGLES2Driver::commitParameterRange(const IShader* shader, const Source& source,
                                                      const SShaderParameterBinding* first,
                                                      const SShaderParameterBinding* last, unsigned short unit)
{
    if (shader == nullptr)
        return unit;
    using Inspection = detail::SShaderParameterTypeInspection;
    for (const SShaderParameterBinding* b = first; b != last; ++b) {
        // A binding packs the shader parameter into one number: the bits from 15 up are the stage
        // and the low 15 bits the index. For example 0x8003 is stage 1, parameter 3.
        const SShaderParameterDef* def = shader->getParameterDef(static_cast<E_SHADER_STAGE>(b->ShaderParameter >> 15),
                                                                 static_cast<std::uint16_t>(b->ShaderParameter & 0x7FFFu));
        if (def == nullptr || def->valueType == ESPVT_NONE)
            continue;
        const SShaderParameterDef* sourceDef = source.getParameterDef(b->Parameter);
        // Besides skipping unknown parameters, this bounds the value type before it is used as an
        // index into ValueTypeArraySize.
        if (sourceDef == nullptr || sourceDef->valueType >= ESPVT_COUNT)
            continue;
        // The two definitions use their index differently: in the source it is a byte offset into
        // the value block, in the shader it is the uniform location.
        const unsigned char* v = source.getParameterBlock() + sourceDef->index;
        const GLint L = static_cast<GLint>(def->index);
        // The uniform never reads past the values the source holds.
        const GLsizei n = static_cast<GLsizei>(std::min(def->arraySize, sourceDef->arraySize));
        // With 8 elements in the shader array and 5 in the source, n is 5 and the last three
        // uniforms keep their old values. A zero size on either side sends nothing.
        if (n <= 0)
            continue;
        const unsigned components = Inspection::ValueTypeArraySize[sourceDef->valueType];
        switch (sourceDef->valueType) {
        case ESPVT_INT:
        case ESPVT_INT2:
        case ESPVT_INT3:
        case ESPVT_INT4: {
            // OpenGL counts elements, not numbers: two ESPVT_INT3 values copy 6 integers but pass
            // a count of 2. The call follows the source's type, so the uniform must be declared to
            // match or OpenGL rejects it.
            const std::vector<GLint> values = readArray<GLint>(v, static_cast<std::size_t>(n) * components);
            auto* call = components == 1   ? GL->Uniform1iv
                         : components == 2 ? GL->Uniform2iv
                         : components == 3 ? GL->Uniform3iv
                                           : GL->Uniform4iv;
            call(L, n, values.data());
            break;
        }
        case ESPVT_FLOAT:
        case ESPVT_FLOAT2:
        case ESPVT_FLOAT3:
        case ESPVT_FLOAT4: {
            const std::vector<GLfloat> values = readArray<GLfloat>(v, static_cast<std::size_t>(n) * components);
            auto* call = components == 1   ? GL->Uniform1fv
                         : components == 2 ? GL->Uniform2fv
                         : components == 3 ? GL->Uniform3fv
                                           : GL->Uniform4fv;
            call(L, n, values.data());
            break;
        }
        case ESPVT_FLOAT4X4: {
            // The block holds pointers to matrices, so the stride is the size of a pointer. The
            // matrices are gathered into one run of 16 floats each, because OpenGL wants an array
            // contiguous; a null pointer contributes the identity.
            std::vector<GLfloat> values(static_cast<std::size_t>(n) * 16u);
            for (GLsizei i = 0; i < n; ++i) {
                const auto* m = readValue<const Matrix*>(v + static_cast<std::size_t>(i) * sizeof(void*));
                std::memcpy(&values[static_cast<std::size_t>(i) * 16u], (m != nullptr ? *m : identityMatrix()).pointer(),
                            16 * sizeof(GLfloat));
            }
            // OpenGL ES 2.0 accepts only GL_FALSE for the transpose argument. The matrices are
            // already column-major, with the translation in elements 12 to 14.
            GL->UniformMatrix4fv(L, n, GL_FALSE, values.data());
            break;
        }
        case ESPVT_SAMPLER1D:
        case ESPVT_SAMPLER2D:
        case ESPVT_SAMPLER3D:
        case ESPVT_SAMPLERCUBE:
        case ESPVT_SAMPLERRECT: {
            const E_TEXTURE_TYPE textureType = samplerTextureType(sourceDef->valueType);
            ITexture* texture = samplerTexture(TextureManager, readValue<ITexture*>(v), textureType);
            // The shader's parameter type decides between binding the texture and sending a
            // property of it. One source texture can thus feed a sampler and, say, a size uniform.
            if (!isTextureDerived(def->type)) {
                // Every element takes the first texture on a unit of its own.
                for (GLsizei i = 0; i < n; ++i)
                    unit = setTextureUniform(*def, texture, unit);
                break;
            }
            // Passed by reference, because ESPT_TEXTURE_ALPHA binds a texture and so uses up a
            // unit; the other derived types leave the counter alone.
            commitTextureDerivedParameter(*def, texture, textureType, unit);
            break;
        }
        case ESPVT_COLOR: {
            std::vector<GLfloat> values(static_cast<std::size_t>(n) * 4u);
            for (GLsizei i = 0; i < n; ++i) {
                const SColor c = readValue<SColor>(v + static_cast<std::size_t>(i) * sizeof(SColor));
                const float scale = 1.0f / 255.0f;
                // Channels are read by name, so the uniform gets red, green, blue, alpha whatever
                // the packed order. Dividing by 255 maps 51 to 0.2 and 255 to 1.
                values[static_cast<std::size_t>(i) * 4u + 0] = static_cast<float>(c.getRed()) * scale;
                values[static_cast<std::size_t>(i) * 4u + 1] = static_cast<float>(c.getGreen()) * scale;
                values[static_cast<std::size_t>(i) * 4u + 2] = static_cast<float>(c.getBlue()) * scale;
                values[static_cast<std::size_t>(i) * 4u + 3] = static_cast<float>(c.getAlpha()) * scale;
            }
            GL->Uniform4fv(L, n, values.data());
            break;
        }
        case ESPVT_COLORF: {
            const std::vector<GLfloat> values = readArray<GLfloat>(v, static_cast<std::size_t>(n) * 4u);
            GL->Uniform4fv(L, n, values.data());
            break;
        }
        case ESPVT_LIGHT:
            // A light is sent as one property chosen by the shader's type. Only the first pointer
            // is read, whatever n is.
            commitLightParameter(readValue<const CLight*>(v), *def);
            break;
        default:
            break;
        }
    }
    return unit;
}

void COpenGLES2Driver::commitTextureDerivedParameter(const SShaderParameterDef& def, ITexture* texture,
                                                     E_TEXTURE_TYPE samplerType, unsigned short& unit)
{
    // Without a texture there is nothing to measure, so the uniform keeps its last value.
    if (texture == nullptr)
        return;
    const GLint L = static_cast<GLint>(def.index);
    const float w = static_cast<float>(texture->getWidth());
    const float h = static_cast<float>(texture->getHeight());
    const float d = static_cast<float>(texture->getDepth());
    const bool volume = texture->getType() == ETT_3D;
    switch (def.type) {
    case ESPT_TEXTURE_BIAS:
        GL->Uniform1f(L, texture->getLODBias());
        break;
    case ESPT_TEXTURE_SIZE:
    case ESPT_TEXTURE_SIZE_INV: {
        const bool inverse = def.type == ESPT_TEXTURE_SIZE_INV;
        const GLfloat v[3] = {inverse ? 1.0f / w : w, inverse ? 1.0f / h : h, inverse ? 1.0f / d : d};
        // The texture's own type, not the sampler's, picks the vector length: a 3D texture needs a
        // vec3 uniform, others a vec2. A 256 by 128 texture sends (256, 128), or (1/256, 1/128)
        // for the inverse.
        if (volume)
            GL->Uniform3fv(L, 1, v);
        else
            GL->Uniform2fv(L, 1, v);
        break;
    }
    case ESPT_TEXTURE_SIZE_PLUS_INV: {
        // Size and texel step share one vector: a 256 by 128 texture gives (256, 128, 1/256,
        // 1/128).
        const GLfloat v[4] = {w, h, 1.0f / w, 1.0f / h};
        GL->Uniform4fv(L, 1, v);
        break;
    }
    case ESPT_TEXTURE_WIDTH:
        GL->Uniform1f(L, w);
        break;
    case ESPT_TEXTURE_WIDTH_INV:
        GL->Uniform1f(L, 1.0f / w);
        break;
    case ESPT_TEXTURE_HEIGHT:
        GL->Uniform1f(L, h);
        break;
    case ESPT_TEXTURE_HEIGHT_INV:
        GL->Uniform1f(L, 1.0f / h);
        break;
    case ESPT_TEXTURE_DEPTH:
        GL->Uniform1f(L, d);
        break;
    case ESPT_TEXTURE_DEPTH_INV:
        GL->Uniform1f(L, 1.0f / d);
        break;
    case ESPT_TEXTURE_ALPHA: {
        ITexture* alpha = texture->getAlphaTexture().get();
        // A texture without a separate alpha texture gets the default one, in the sampler's type
        // so that it suits the uniform.
        if (alpha == nullptr && TextureManager != nullptr)
            alpha = TextureManager->getPlaceHolder(CTextureManager::EPH_TEXTURE_DEFAULT_ALPHA, samplerType);
        unit = setTextureUniform(def, alpha, unit);
        break;
    }
    case ESPT_TEXTURE_ALPHA_CHANNEL:
        GL->Uniform1i(L, static_cast<GLint>(texture->getAlphaChannel()));
        break;
    case ESPT_TEXTURE_ALPHA_CHANNEL_MASK: {
        GLfloat v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The mask keeps the index within the four elements. Channel 3 gives (0, 0, 0, 1), and a
        // dot product of that with a texel extracts its alpha without a branch in the shader.
        v[texture->getAlphaChannel() & 3u] = 1.0f;
        GL->Uniform4fv(L, 1, v);
        break;
    }
    default:
        break;
    }
}

unsigned short COpenGLES2Driver::commitCurrentMaterialParametersAux(const IShader* shader, const CMaterial& source,
                                                                    const SShaderParameterBinding* first,
                                                                    const SShaderParameterBinding* last,
                                                                    unsigned short unit)
{
    // The overload resolves the source type, and the unit returned is the first one left free for
    // a following range.
    return commitParameterRange(shader, source, first, last, unit);
}

unsigned short COpenGLES2Driver::commitCurrentMaterialParametersAux(const IShader* shader,
                                                                    const CGlobalMaterialParameterManager& source,
                                                                    const SShaderParameterBinding* first,
                                                                    const SShaderParameterBinding* last,
                                                                    unsigned short unit)
{
    return commitParameterRange(shader, source, first, last, unit);
}

// --- lights ---

void COpenGLES2Driver::commitLightParameter(const CLight* light, const SShaderParameterDef& def)
{
    if (light == nullptr)
        return;
    const GLint L = static_cast<GLint>(def.index);
    // Sends the first three or all four numbers, as the shader declares. Other value types send
    // nothing. The pointer must lead to four floats when a vec4 is declared.
    auto load = [&](const float* v) {
        if (def.valueType == ESPVT_FLOAT3)
            GL->Uniform3fv(L, 1, v);
        else if (def.valueType == ESPVT_FLOAT4)
            GL->Uniform4fv(L, 1, v);
    };
    const Matrix* transform = light->getAbsoluteTransformation();
    // A light without a transform sits at the origin and points along +Z, which is what the
    // identity's elements 12 to 14 and 8 to 10 give.
    const Matrix& T = transform != nullptr ? *transform : identityMatrix();
    const bool directional = light->getType() == ELT_DIRECTIONAL;
    auto color = [&](const SColorf& c, float scale) {
        // The scale applies to alpha as well as to the colour channels.
        const float v[4] = {c.r * scale, c.g * scale, c.b * scale, c.a * scale};
        load(v);
    };
    switch (def.type) {
    case ESPT_LIGHT_POSITION:
    case ESPT_LIGHT_POSITION_OS:
    case ESPT_LIGHT_DIRECTION:
    case ESPT_LIGHT_DIRECTION_OS: {
        // Object-space direction takes the same vector as object-space position.
        const bool direction = directional || def.type == ESPT_LIGHT_DIRECTION;
        float v[4] = {T[12], T[13], T[14], 1.0f};
        if (direction) {
            // Elements 8 to 10 are the matrix's Z column, the light's forward axis in world space.
            // It is not normalised here, so a scaled transform gives a longer vector.
            v[0] = T[8];
            v[1] = T[9];
            v[2] = T[10];
            v[3] = 0.0f;
        }
        if (def.type == ESPT_LIGHT_POSITION_OS || def.type == ESPT_LIGHT_DIRECTION_OS) {
            // The inverse comes from the shader's copy of the world matrix and is cached, so
            // several object-space light parameters cost one inversion.
            const Matrix& inverse = getMatrixForShader(ESPT_MODEL_MATRIX_INVERSE);
            float o[4];
            // A column-major product written out: row r takes elements r, 4 + r, 8 + r and 12 + r.
            // A direction leaves out the last one, the translation, because moving an object does
            // not turn a vector.
            for (unsigned r = 0; r < 4; ++r)
                o[r] = inverse[r] * v[0] + inverse[4 + r] * v[1] + inverse[8 + r] * v[2] +
                       (direction ? 0.0f : inverse[12 + r] * v[3]);
            if (direction)
                o[3] = 0.0f;
            if (def.type == ESPT_LIGHT_DIRECTION_OS && !directional) {
                const float length = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3]);
                if (length != 0.0f)
                    for (float& x : o)
                        x /= length;
            }
            std::copy(o, o + 4, v);
        }
        load(v);
        break;
    }
    case ESPT_LIGHT_ATTENUATION: {
        const core::vector3df& a = light->getAttenuation();
        const float v[3] = {a.X, a.Y, a.Z};
        // Attenuation has three coefficients and is sent as a vec3 without looking at the declared
        // value type.
        GL->Uniform3fv(L, 1, v);
        break;
    }
    case ESPT_LIGHT_INTENSITY:
        GL->Uniform1f(L, light->getIntensity());
        break;
    case ESPT_LIGHT_AMBIENT_COLOR:
        color(light->getAmbientColor(), 1.0f);
        break;
    case ESPT_LIGHT_DIFFUSE_COLOR:
        color(light->getDiffuseColor(), 1.0f);
        break;
    case ESPT_LIGHT_SPECULAR_COLOR:
        color(light->getSpecularColor(), 1.0f);
        break;
    case ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR:
        // The product is done here to save the shader a multiplication: a channel of 0.5 at
        // intensity 2 is sent as 1.
        color(light->getAmbientColor(), light->getIntensity());
        break;
    case ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR:
        color(light->getDiffuseColor(), light->getIntensity());
        break;
    case ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR:
        color(light->getSpecularColor(), light->getIntensity());
        break;
    case ESPT_LIGHT_SPOT_EXPONENT:
        // Reading the exponent marks the spotlight table for refreshing.
        GL->Uniform1f(L, light->getFalloff());
        break;
    case ESPT_LIGHT_SPOT_CUTOFF:
        GL->Uniform1f(L, light->getOuterConeAngle());
        break;
    case ESPT_LIGHT_ATTENUATION_LOOKUPTABLE:
    case ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE: {
        // Refreshing a table changes the light, while the value block hands out a const pointer,
        // hence the cast.
        auto* l = const_cast<CLight*>(light);
        const bool attenuation = def.type == ESPT_LIGHT_ATTENUATION_LOOKUPTABLE;
        // The tables are built on demand: a stale one is refreshed when a shader asks for it, and
        // a light whose tables no shader reads never pays for them here.
        if (attenuation && (l->getFlags() & CLight::EF_ATTENUATION_TABLE_STALE) != 0)
            l->refreshAttenuationLookupTable(this);
        if (!attenuation && (l->getFlags() & CLight::EF_SPOT_TABLE_STALE) != 0)
            l->refreshSpotLookupTable(this);
        const boost::intrusive_ptr<ITexture>& table =
            attenuation ? l->getAttenuationLookupTable() : l->getSpotLookupTable();
        // The unit comes from the shader's definition, not from the running counter used for
        // material samplers.
        const unsigned unit = def.subID;
        if (table)
            setTexture(unit, table.get(), table->getType());
        GL->Uniform1i(L, static_cast<GLint>(unit));
        break;
    }
    default:
        break;
    }
}

// --- automatic parameters ---

core::vector3d<float> COpenGLES2Driver::irradianceLookupPosition(const IRenderedNode* node,
                                                                 const CVertexStreams* streams,
                                                                 const core::matrix4& world)
{
    // With a rendered node, its box gives the position and the streams and world matrix are not
    // used.
    if (node != nullptr)
        return node->getTransformedBoundingBox().getCenter();
    // An affine map keeps box centres.
    core::aabbox3d<float> box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // With no vertices the box stays a point at the origin, so the result is the world matrix's
    // translation.
    if (streams != nullptr && streams->getVertexCount() != 0)
        streams->computeBoundingBox(0, streams->getVertexCount(), box);
    core::vector3d<float> centre = box.getCenter();
    // Only the centre is transformed, not eight corners: a box from 0 to 2 on X has its centre at
    // 1, and a world shift of 5 puts it at 6.
    world.transformVect(centre);
    return centre;
}

void COpenGLES2Driver::updateIrradianceCache(const CVertexStreams* streams)
{
    const IRenderedNodeSource* scene = Device != nullptr ? Device->getRenderedNodeSource() : nullptr;
    const IRenderedNode* node = scene != nullptr ? scene->getRenderedNode() : nullptr;
    // The node is the key and its position is not compared. Whatever moves a node or changes the
    // lighting must clear IrradianceCacheValid for new values to be fetched.
    if (IrradianceCacheValid && node == IrradianceNode)
        return;
    IrradianceNode = node;
    IrradianceCacheValid = true;
    // The world matrix is taken from getTransform, not from ShaderTransforms, which may hold the
    // dequantization at this point.
    IrradianceCache = IrradianceManager->getParameters(irradianceLookupPosition(node, streams, getTransform(ETS_WORLD)));
}

void COpenGLES2Driver::commitCurrentMaterialAutomaticParameters(const IShader* shader, const CVertexStreams* streams,
                                                                const unsigned char* attributeMap)
{
    if (shader == nullptr)
        return;
    bool worldChanged = false;
    if (streams != nullptr && (streams->getStates() & CVertexStreams::ES_QUANTIZED_POSITION) != 0) {
        // The attribute map tells whether the shader reads positions at all. An index past the
        // stream count means it does not, and the world matrix is left alone; without a map,
        // positions are taken as used.
        const unsigned index = attributeMap != nullptr ? attributeMap[EVA_POSITION] : 0u;
        if (attributeMap == nullptr || index < streams->getStreamCount()) {
            const CVertexStreams::SDequantization& q = streams->getRecords()[0];
            Matrix& W = ShaderTransforms[ETS_WORLD];
            // The stored position is turned back by scaling, then offsetting, and folding that
            // into the world matrix spares the shader the work. The offset must be applied first,
            // while the columns are still unscaled.
            for (unsigned r = 0; r < 3; ++r)
                W[12 + r] += W[r] * q.Offset.X + W[4 + r] * q.Offset.Y + W[8 + r] * q.Offset.Z;
            for (unsigned r = 0; r < 3; ++r) {
                // With an identity world, scale 0.5 and offset 10, X column and translation become
                // 0.5 and 10, so a stored 4 comes out as 12.
                W[r] *= q.Scale.X;
                W[4 + r] *= q.Scale.Y;
                W[8 + r] *= q.Scale.Z;
            }
            // The elements were written directly, so the identity flag is cleared by hand;
            // otherwise matrix code could still treat this as the identity and skip it.
            W.setDefinitelyIdentityMatrix(false);
            // Matrices built from the old world are now stale, so those needed below are
            // recomputed with the dequantization included.
            DerivedMatrixDirty |= WorldDependentMatrices;
            worldChanged = true;
        }
    }

    for (unsigned s = 0; s < ESS_COUNT; ++s) {
        const auto stage = static_cast<E_SHADER_STAGE>(s);
        const SShaderParameterDef* defs = shader->getParameterDefs(stage);
        const unsigned count = shader->getParameterCount(stage);
        for (unsigned i = 0; i < count; ++i) {
            const SShaderParameterDef& def = defs[i];
            const GLint L = static_cast<GLint>(def.index);
            const unsigned type = def.type;
            if (type == ESPT_POINT_SIZE) {
                // This is the size that applyPassRenderState stored from the pass.
                GL->Uniform1f(L, PointSize);
            } else if (type >= ESPT_MODEL_MATRIX && type <= ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE) {
                // The test covers the source matrices and the derived ones as a single enum range.
                // Derived ones are computed only when a shader asks for them.
                Matrix& m = const_cast<Matrix&>(getMatrixForShader(static_cast<E_SHADER_PARAMETER_TYPE>(type)));
                m.setDefinitelyIdentityMatrix(false);
                GL->UniformMatrix4fv(L, 1, GL_FALSE, m.pointer());
            } else if (type == ESPT_CAMERA_NEAR_AND_FAR) {
                const Matrix& P = getTransform(ETS_PROJECTION);
                // Solves the OpenGL projection for its planes. Near 1 and far 3 give P[10] = -2
                // and P[14] = -3, so -3 / -3 returns 1 and -3 / -1 returns 3. This holds for a
                // perspective matrix with a clip depth of -1 to 1.
                const float range[2] = {P[14] / (P[10] - 1.0f), P[14] / (P[10] + 1.0f)};
                if (def.valueType == ESPVT_FLOAT2) {
                    GL->Uniform2fv(L, 1, range);
                } else if (def.valueType == ESPVT_INT2) {
                    const GLint v[2] = {static_cast<GLint>(range[0]), static_cast<GLint>(range[1])};
                    GL->Uniform2iv(L, 1, v);
                }
            } else if (type == ESPT_EYE_POSITION || type == ESPT_EYE_POSITION_OS) {
                // The camera is the origin of view space, so its position is the translation
                // column of the inverse: the inverse view gives world space, the inverse
                // model-view object space.
                const Matrix& m = getMatrixForShader(type == ESPT_EYE_POSITION ? ESPT_VIEW_MATRIX_INVERSE
                                                                                : ESPT_MODEL_VIEW_INVERSE);
                if (def.valueType == ESPVT_FLOAT3)
                    GL->Uniform3fv(L, 1, m.pointer() + 12);
                else if (def.valueType == ESPVT_FLOAT4)
                    GL->Uniform4fv(L, 1, m.pointer() + 12);
            } else if (type >= ESPT_VIEWPORT && type <= ESPT_VIEWPORT_DIMENSIONS_INVERSE) {
                const IRenderTarget* target = getCurrentRenderTarget();
                // With no current target the rectangle is empty and its corners are zero.
                const core::rect<int> vp = target != nullptr ? target->getViewport() : core::rect<int>(0, 0, 0, 0);
                const int w = vp.LowerRightCorner.X - vp.UpperLeftCorner.X;
                const int h = vp.LowerRightCorner.Y - vp.UpperLeftCorner.Y;
                if (type == ESPT_VIEWPORT) {
                    // The corners are turned into origin and size: (10, 20) to (110, 70) is sent
                    // as 10, 20, 100, 50.
                    const int v[4] = {vp.UpperLeftCorner.X, vp.UpperLeftCorner.Y, w, h};
                    if (def.valueType == ESPVT_FLOAT4) {
                        const float f[4] = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
                        GL->Uniform4fv(L, 1, f);
                    } else if (def.valueType == ESPVT_INT4) {
                        GL->Uniform4iv(L, 1, v);
                    }
                } else if (type == ESPT_VIEWPORT_DIMENSIONS) {
                    const int v[2] = {w, h};
                    if (def.valueType == ESPVT_FLOAT2) {
                        const float f[2] = {float(w), float(h)};
                        GL->Uniform2fv(L, 1, f);
                    } else if (def.valueType == ESPVT_INT2) {
                        GL->Uniform2iv(L, 1, v);
                    }
                } else if (def.valueType == ESPVT_FLOAT2) {
                    const float f[2] = {1.0f / float(w), 1.0f / float(h)};
                    GL->Uniform2fv(L, 1, f);
                }
            } else if (type == ESPT_TIME) {
                const std::uint32_t ms = os::Timer::getTime();
                // A float uniform gets the count divided by 1000, so 2500 becomes 2.5; an int
                // uniform gets the undivided count.
                if (def.valueType == ESPVT_FLOAT)
                    GL->Uniform1f(L, static_cast<float>(ms) / 1000.0f);
                else if (def.valueType == ESPVT_INT)
                    GL->Uniform1i(L, static_cast<GLint>(ms));
            } else if (type >= ESPT_IRRADIANCE_CAR && type <= ESPT_IRRADIANCE_CC) {
                // Called for each irradiance parameter, but the cache makes the later ones of the
                // same node cheap. Shaders without such parameters never trigger the lookup.
                updateIrradianceCache(streams);
                const irradiance::SIrradianceParameters& c = IrradianceCache;
                if (type == ESPT_IRRADIANCE_CC) {
                    const float v[3] = {c.cC.X, c.cC.Y, c.cC.Z};
                    GL->Uniform3fv(L, 1, v);
                } else {
                    // The type's distance from ESPT_IRRADIANCE_CAR is the index, so this list must
                    // keep the enum's order. The last type, ESPT_IRRADIANCE_CC, has three
                    // components and is handled above.
                    const core::vector4d<float>* vectors[6] = {&c.cAr, &c.cAg, &c.cAb, &c.cBr, &c.cBg, &c.cBb};
                    const core::vector4d<float>& x = *vectors[type - ESPT_IRRADIANCE_CAR];
                    const float v[4] = {x.X, x.Y, x.Z, x.W};
                    GL->Uniform4fv(L, 1, v);
                }
            } else if (type >= ESPT_POSITION_NORMALIZER && type <= ESPT_SKIN_INDICES_NORMALIZER) {
                const E_VERTEX_ATTRIBUTE attribute = NormalizerAttributes[type - ESPT_POSITION_NORMALIZER];
                // A missing stream, one without a buffer or an unlisted value type keeps 1, which
                // leaves the shader's input unscaled. An unsigned byte stream sends 1/255, turning
                // a raw 255 into 1.
                float value = 1.0f;
                if (streams != nullptr) {
                    const SVertexStream* stream = streams->getStream(attribute);
                    if (stream != streams->getStreamsEnd() && stream->Buffer &&
                        stream->ValueType < sizeof VertexAttributeNormalizeMap / sizeof(float))
                        value = VertexAttributeNormalizeMap[stream->ValueType];
                }
                GL->Uniform1f(L, value);
            }
        }
    }

    if (worldChanged) {
        // The dequantization belongs to these streams alone. Without putting the plain world back,
        // the next commit would fold a second offset and scale on top of it.
        ShaderTransforms[ETS_WORLD] = getTransform(ETS_WORLD);
        // Matrices computed in the loop contain the dequantization, so they are marked stale again
        // for whoever reads them next.
        DerivedMatrixDirty |= WorldDependentMatrices;
    }
}

} // namespace lumora::video
