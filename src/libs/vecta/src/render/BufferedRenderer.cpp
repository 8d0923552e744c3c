#include "vecta/render/BufferedRenderer.h"

#include <initializer_list>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "lumora/video/gles2/SGLDispatch.h"
#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/BitmapInfoImpl.h"
#include "vecta/render/TextureCache.h"

namespace vecta {
namespace {

char const* const kVertexShader = R"(
attribute vec3 aPosition;
attribute vec2 aUV;
attribute vec4 aColor;
uniform mat4 uMVP;
varying vec2 vUV;
varying vec4 vColor;
void main()
{
    gl_Position = uMVP * vec4(aPosition, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

// Vertex colour times texture; an alpha texture is a luminance map, which the diffuse term turns
// into white with the map as alpha. The additive colour of the colour transform comes last.
char const* const kShadeColor = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform vec4 uDiffuse;
uniform vec4 uAdditive;
varying vec2 vUV;
varying vec4 vColor;
vec4 shade()
{
    vec4 t = texture2D(uTexture, vUV);
    vec4 c = mix(t, vec4(1.0, 1.0, 1.0, t.r), uDiffuse.r) * vColor + uAdditive;
    return clamp(c, 0.0, 1.0);
}
)";

char const* const kDefaultMain = "void main() { gl_FragColor = shade(); }\n";
char const* const kPremultiplyMain = "void main() { vec4 c = shade(); gl_FragColor = vec4(c.rgb * c.a, c.a); }\n";

// Effect passes read a premultiplied target.
char const* const kCopyPass = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(uTexture, vUV); }
)";

char const* const kBlurPass = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform vec2 uBlurStep;
varying vec2 vUV;
void main()
{
    vec4 sum = texture2D(uTexture, vUV) * 0.2270270;
    sum += (texture2D(uTexture, vUV + uBlurStep * 1.0) + texture2D(uTexture, vUV - uBlurStep * 1.0)) * 0.1945946;
    sum += (texture2D(uTexture, vUV + uBlurStep * 2.0) + texture2D(uTexture, vUV - uBlurStep * 2.0)) * 0.1216216;
    sum += (texture2D(uTexture, vUV + uBlurStep * 3.0) + texture2D(uTexture, vUV - uBlurStep * 3.0)) * 0.0540541;
    sum += (texture2D(uTexture, vUV + uBlurStep * 4.0) + texture2D(uTexture, vUV - uBlurStep * 4.0)) * 0.0162162;
    gl_FragColor = sum;
}
)";

// The matrix (column k: the weights of input channel k) acts on the straight colour.
char const* const kColorMatrixPass = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform mat4 uColorMatrix;
uniform vec4 uColorOffset;
varying vec2 vUV;
void main()
{
    vec4 p = texture2D(uTexture, vUV);
    vec4 c = p.a > 0.0 ? vec4(p.rgb / p.a, p.a) : vec4(0.0);
    c = clamp(uColorMatrix * c + uColorOffset, 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
)";

// Overlay needs what lies below: the backdrop is a copy of the target's pixels under the
// viewport, read by window position.
char const* const kOverlayMain = R"(
uniform sampler2D uBackdrop;
uniform vec4 uBackdropRect;
void main()
{
    vec4 s = shade();
    vec3 d = texture2D(uBackdrop, (gl_FragCoord.xy - uBackdropRect.xy) / uBackdropRect.zw).rgb;
    vec3 low = 2.0 * s.rgb * d;
    vec3 high = 1.0 - 2.0 * (1.0 - s.rgb) * (1.0 - d);
    vec3 o = mix(low, high, step(0.5, d));
    gl_FragColor = vec4(mix(d, o, s.a), 1.0);
}
)";

enum Technique { kDefault, kPremultiplied, kCopy, kBlur, kColorMatrix, kOverlay, kTechniqueCount };

Technique techniqueOf(int blendMode)
{
    switch (blendMode) {
    case 3:  // multiply
    case 4:  // screen
    case 15: // into an effect target
        return kPremultiplied;
    case 16:
        return kCopy;
    case 17:
    case 18:
        return kBlur;
    case 19:
        return kColorMatrix;
    case 13:
        return kOverlay;
    default:
        return kDefault;
    }
}

unsigned compile(lumora::video::SGLDispatch const* gl, GLenum type, char const* a, char const* b)
{
    GLuint shader = gl->CreateShader(type);
    char const* sources[2] = {a, b ? b : ""};
    gl->ShaderSource(shader, 2, sources, nullptr);
    gl->CompileShader(shader);
    GLint ok = 0;
    gl->GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl->GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        logError("render: a shader does not compile: %s\n", log);
        gl->DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

BufferedRenderer::BufferedRenderer(lumora::video::SGLDispatch const* gl) : mGL(gl)
{
    mVertices.reserve(1536);
    mIndices.reserve(3072);
    ensureBufferCapacity(1024, true);
}

BufferedRenderer::~BufferedRenderer()
{
    if (!mGL)
        return;
    if (mBackdrop) {
        GLuint name = mBackdrop;
        mGL->DeleteTextures(1, &name);
    }
    unsigned done[kTechniqueCount] = {};
    for (Program const& p : mPrograms) {
        bool seen = false;
        for (unsigned d : done)
            seen = seen || (d && d == p.program);
        if (p.program && !seen) {
            mGL->DeleteProgram(p.program);
            for (unsigned& d : done) {
                if (!d) {
                    d = p.program;
                    break;
                }
            }
        }
    }
}

void BufferedRenderer::buildPrograms()
{
    if (!mGL || mPrograms[0].program)
        return;
    char const* fragment[kTechniqueCount][2] = {{kShadeColor, kDefaultMain},
                                                 {kShadeColor, kPremultiplyMain},
                                                 {kCopyPass, nullptr},
                                                 {kBlurPass, nullptr},
                                                 {kColorMatrixPass, nullptr},
                                                 {kShadeColor, kOverlayMain}};
    Program built[kTechniqueCount];
    for (int t = 0; t < kTechniqueCount; ++t) {
        unsigned vs = compile(mGL, GL_VERTEX_SHADER, kVertexShader, nullptr);
        unsigned fs = compile(mGL, GL_FRAGMENT_SHADER, fragment[t][0], fragment[t][1]);
        if (!vs || !fs)
            continue;
        GLuint program = mGL->CreateProgram();
        mGL->AttachShader(program, vs);
        mGL->AttachShader(program, fs);
        mGL->LinkProgram(program);
        mGL->DeleteShader(vs);
        mGL->DeleteShader(fs);
        GLint ok = 0;
        mGL->GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            logError("render: a program does not link\n");
            mGL->DeleteProgram(program);
            continue;
        }
        Program& p = built[t];
        p.program = program;
        p.position = mGL->GetAttribLocation(program, "aPosition");
        p.uv = mGL->GetAttribLocation(program, "aUV");
        p.color = mGL->GetAttribLocation(program, "aColor");
        p.mvp = mGL->GetUniformLocation(program, "uMVP");
        p.texture = mGL->GetUniformLocation(program, "uTexture");
        p.diffuse = mGL->GetUniformLocation(program, "uDiffuse");
        p.additive = mGL->GetUniformLocation(program, "uAdditive");
        p.blurStep = mGL->GetUniformLocation(program, "uBlurStep");
        p.colorMatrix = mGL->GetUniformLocation(program, "uColorMatrix");
        p.colorOffset = mGL->GetUniformLocation(program, "uColorOffset");
        p.backdrop = mGL->GetUniformLocation(program, "uBackdrop");
        p.backdropRect = mGL->GetUniformLocation(program, "uBackdropRect");
    }
    for (int mode = 0; mode < kBlendModeCount; ++mode)
        mPrograms[mode] = built[techniqueOf(mode)];
}

BufferedRenderer::Program const& BufferedRenderer::programFor(int blendMode) const
{
    return mPrograms[blendMode >= 0 && blendMode < kBlendModeCount ? blendMode : 0];
}

void BufferedRenderer::reset()
{
    mBatch.vertexStart = mBatch.indexStart = mBatch.vertexCount = mBatch.indexCount = 0;
    mBatchIndex = 0;
    if (mHasAdditive) {
        flush();
        mHasAdditive = false;
    }
}

void BufferedRenderer::ensureBufferCapacity(int count, bool force)
{
    if (mCapacity >= count && !force)
        return;
    mVertices.resize(count);
    mIndices.resize(2 * count);
    mCapacity = count;
}

void BufferedRenderer::queueIndexedTriangles(Vertex const* vertices, int n, unsigned short const* indices, int m)
{
    if (n <= 0 || m <= 0)
        return;
    makeRoom(kTriangles, n, m);
    int const need = std::max(mBatch.vertexStart + mBatch.vertexCount + n, mBatch.indexStart + mBatch.indexCount + m);
    // 16-bit indices reach 65535 vertices at most.
    if (need > 65535) {
        logError("render: %d vertices do not fit one draw\n", n);
        return;
    }
    if (mCapacity < need)
        ensureBufferCapacity(need, false);
    int const base = mBatch.vertexStart + mBatch.vertexCount;
    unsigned short* out = mIndices.data() + mBatch.indexStart + mBatch.indexCount;
    for (int j = 0; j < m; ++j) {
        // Indices past the call's vertices would read another draw's vertices (or beyond).
        int const index = indices[j] < n ? indices[j] : 0;
        out[j] = static_cast<unsigned short>(base + index);
    }
    std::memcpy(mVertices.data() + base, vertices, sizeof(Vertex) * static_cast<std::size_t>(n));
    mBatch.vertexCount += n;
    mBatch.indexCount += m;
}

void BufferedRenderer::queueStrip(Vertex const* vertices, int n)
{
    if (n <= 0)
        return;
    makeRoom(kTriangleStrip, n + 2, n + 2);
    if (n + 2 > 65535) {
        logError("render: %d vertices do not fit one draw\n", n);
        return;
    }
    if (mBatch.vertexStart + mBatch.vertexCount + n + 2 >= mCapacity)
        ensureBufferCapacity(mBatch.vertexStart + mBatch.vertexCount + n + 3, false);
    int k = mBatch.vertexStart + mBatch.vertexCount;
    int i = mBatch.indexStart + mBatch.indexCount;
    auto put = [&](Vertex const& v) {
        mVertices[k] = v;
        mIndices[i++] = static_cast<unsigned short>(k);
        ++k;
    };
    bool const join = mBatch.vertexCount > 0;
    if (join)
        put(vertices[0]);
    for (int j = 0; j < n; ++j)
        put(vertices[j]);
    put(vertices[n - 1]);
    mBatch.vertexCount = k - mBatch.vertexStart;
    mBatch.indexCount = i - mBatch.indexStart;
}

void BufferedRenderer::makeRoom(int primitive, int n, int m)
{
    bool const full = mBatch.vertexStart + mBatch.vertexCount + n >= mCapacity ||
                      mCapacity < mBatch.indexStart + mBatch.indexCount + m;
    if (full || mBatch.primitive != primitive) {
        flush();
        mBatch.primitive = primitive;
    }
    if (mBufferMode == RenderHandler::kBufferAppend && mBatch.vertexCount == 0 &&
        (mBatch.vertexStart + n >= mCapacity || mCapacity < mBatch.indexStart + m))
        mBatch.vertexStart = mBatch.indexStart = 0;
}

void BufferedRenderer::drawLineStrip(Vertex const* vertices, int n, float width)
{
    flush();
    if (n < 2)
        return;
    ++mStats.drawCalls;
    mStats.vertices += n;
    if (!mGL)
        return;
    mGL->LineWidth(width);
    draw(kLineStrip, vertices, nullptr, 0, n);
}

void BufferedRenderer::setTexture(unsigned texture, bool alphaTexture, BitmapInfo* source)
{
    if (texture != mTexture || alphaTexture != mAlphaTexture)
        flush();
    mTexture = texture;
    mAlphaTexture = alphaTexture;
    mTextureSource = source;
}

void BufferedRenderer::setBlendMode(int mode)
{
    if (mode != mBlendMode)
        flush();
    mBlendMode = mode;
}

void BufferedRenderer::setAdditiveColor(bool on, float const* rgba)
{
    if (!on) {
        if (mHasAdditive) {
            flush();
            mHasAdditive = false;
        }
        return;
    }
    if (mHasAdditive) {
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same = same && std::fabs(mAdditive[c] - rgba[c]) <= 0.000001f;
        if (same)
            return;
    }
    flush();
    mHasAdditive = true;
    std::memcpy(mAdditive, rgba, sizeof mAdditive);
}

void BufferedRenderer::applyMaskState(int state, int level)
{
    mMaskState = state;
    mMaskLevel = level;
    if (state == kMaskStart && mGL) {
        mGL->StencilMask(0xFF);
        mGL->ClearStencil(0);
        mGL->Clear(GL_STENCIL_BUFFER_BIT);
    }
}

void BufferedRenderer::setProjection(float const* matrix)
{
    std::memcpy(mProjection, matrix, sizeof mProjection);
}

void BufferedRenderer::setBlurStep(float dx, float dy)
{
    mBlurStep[0] = dx;
    mBlurStep[1] = dy;
}

void BufferedRenderer::setColorMatrix(float const* matrix16, float const* offset4)
{
    std::memcpy(mColorMatrix, matrix16, sizeof mColorMatrix);
    std::memcpy(mColorOffset, offset4, sizeof mColorOffset);
}

void BufferedRenderer::applyBlendState(int blendMode)
{
    switch (blendMode) {
    case 3: // multiply: the source is premultiplied
        mGL->Enable(GL_BLEND);
        mGL->BlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 4: // screen
        mGL->Enable(GL_BLEND);
        mGL->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        break;
    case 15:
    case 16:
        mGL->Enable(GL_BLEND);
        mGL->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 13: // overlay mixes with its copy of the backdrop itself
    case 17:
    case 18:
    case 19:
        mGL->Disable(GL_BLEND);
        break;
    default:
        mGL->Enable(GL_BLEND);
        mGL->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

void BufferedRenderer::applyStencil()
{
    GLint const ref = mMaskLevel & 0xFF;
    switch (mMaskState) {
    case kMaskDraw:
        mGL->Enable(GL_STENCIL_TEST);
        mGL->StencilMask(0xFF);
        mGL->StencilFunc(GL_EQUAL, ref, 0xFF);
        mGL->StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        mGL->ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        mGL->Disable(GL_BLEND);
        break;
    case kMaskTrim:
        // Brings every deeper mark back to this level, so that an inner mask leaves nothing.
        mGL->Enable(GL_STENCIL_TEST);
        mGL->StencilMask(0xFF);
        mGL->StencilFunc(GL_LESS, ref, 0xFF);
        mGL->StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        mGL->ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        mGL->Disable(GL_BLEND);
        break;
    case kMaskStart:
    case kMaskTest:
        mGL->Enable(GL_STENCIL_TEST);
        mGL->StencilFunc(GL_EQUAL, ref, 0xFF);
        mGL->StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    default:
        mGL->Disable(GL_STENCIL_TEST);
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    }
}

void BufferedRenderer::draw(int primitive, Vertex const* vertices, unsigned short const* indices, int indexCount,
                            int vertexCount)
{
    buildPrograms();
    Program const& p = programFor(mBlendMode);
    if (!p.program)
        return;
    mGL->UseProgram(p.program);
    mGL->BindBuffer(GL_ARRAY_BUFFER, 0);
    mGL->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mGL->Disable(GL_DEPTH_TEST);
    mGL->Disable(GL_CULL_FACE);
    mGL->Disable(GL_SCISSOR_TEST);
    mGL->DepthMask(GL_FALSE);
    bool const debug = mRenderMode != RenderHandler::kRenderNormal;
    unsigned const texture = debug ? mWhiteTexture : mTexture;
    bool const alphaTexture = debug ? true : mAlphaTexture;
    if (debug) {
        // Every batch shows, masks and blend modes aside.
        mGL->Disable(GL_STENCIL_TEST);
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mGL->LineWidth(1.0f);
        if (mRenderMode == RenderHandler::kRenderFlat) {
            mGL->Enable(GL_BLEND);
            mGL->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            mGL->Disable(GL_BLEND);
        }
    } else {
        applyBlendState(mBlendMode);
        applyStencil();
    }
    mGL->ActiveTexture(GL_TEXTURE0);
    mGL->BindTexture(GL_TEXTURE_2D, texture);
    if (p.texture >= 0)
        mGL->Uniform1i(p.texture, 0);
    if (p.mvp >= 0)
        mGL->UniformMatrix4fv(p.mvp, 1, GL_FALSE, mProjection);
    if (p.diffuse >= 0) {
        float const diffuse[4] = {alphaTexture ? 1.0f : 0.0f, alphaTexture ? 1.0f : 0.0f,
                                  alphaTexture ? 1.0f : 0.0f, 0.0f};
        mGL->Uniform4fv(p.diffuse, 1, diffuse);
    }
    if (p.additive >= 0) {
        float const none[4] = {0, 0, 0, 0};
        mGL->Uniform4fv(p.additive, 1, mHasAdditive ? mAdditive : none);
    }
    if (p.blurStep >= 0)
        mGL->Uniform2fv(p.blurStep, 1, mBlurStep);
    if (p.colorMatrix >= 0)
        mGL->UniformMatrix4fv(p.colorMatrix, 1, GL_FALSE, mColorMatrix);
    if (p.colorOffset >= 0)
        mGL->Uniform4fv(p.colorOffset, 1, mColorOffset);
    if (p.backdrop >= 0 && copyBackdrop()) {
        mGL->Uniform1i(p.backdrop, 1);
        float const rect[4] = {static_cast<float>(mViewport[0]), static_cast<float>(mViewport[1]),
                               static_cast<float>(mBackdropWidth), static_cast<float>(mBackdropHeight)};
        mGL->Uniform4fv(p.backdropRect, 1, rect);
    }
    auto const* base = reinterpret_cast<unsigned char const*>(vertices);
    GLsizei const stride = sizeof(Vertex);
    if (p.position >= 0) {
        mGL->EnableVertexAttribArray(static_cast<GLuint>(p.position));
        mGL->VertexAttribPointer(static_cast<GLuint>(p.position), 3, GL_FLOAT, GL_FALSE, stride,
                                 base + offsetof(Vertex, x));
    }
    if (p.uv >= 0) {
        mGL->EnableVertexAttribArray(static_cast<GLuint>(p.uv));
        mGL->VertexAttribPointer(static_cast<GLuint>(p.uv), 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, u));
    }
    if (p.color >= 0) {
        mGL->EnableVertexAttribArray(static_cast<GLuint>(p.color));
        mGL->VertexAttribPointer(static_cast<GLuint>(p.color), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 base + offsetof(Vertex, color));
    }
    GLenum const mode = primitive == kTriangles ? GL_TRIANGLES : primitive == kLineStrip ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;
    // OpenGL ES draws no polygon outlines: the edge mode draws each triangle's edges as lines.
    if (debug && mRenderMode != RenderHandler::kRenderFlat && indices && primitive != kLineStrip)
        drawEdges(primitive, vertices, indices, indexCount);
    else if (indices)
        mGL->DrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        mGL->DrawArrays(mode, 0, vertexCount);
    for (int a : {p.position, p.uv, p.color}) {
        if (a >= 0)
            mGL->DisableVertexAttribArray(static_cast<GLuint>(a));
    }
}

void BufferedRenderer::drawEdges(int primitive, Vertex const*, unsigned short const* indices, int indexCount)
{
    mEdgeIndices.clear();
    auto triangle = [this](unsigned short a, unsigned short b, unsigned short c) {
        // The joins between strips are degenerate triangles: no edges of their own.
        if (a == b || b == c || a == c)
            return;
        for (unsigned short i : {a, b, b, c, c, a})
            mEdgeIndices.push_back(i);
    };
    if (primitive == kTriangles) {
        for (int i = 0; i + 2 < indexCount; i += 3)
            triangle(indices[i], indices[i + 1], indices[i + 2]);
    } else {
        for (int i = 0; i + 2 < indexCount; ++i)
            triangle(indices[i], indices[i + 1], indices[i + 2]);
    }
    if (mEdgeIndices.size() > 0)
        mGL->DrawElements(GL_LINES, mEdgeIndices.size(), GL_UNSIGNED_SHORT, mEdgeIndices.data());
}

void BufferedRenderer::setViewport(int x, int y, int width, int height)
{
    mViewport[0] = x;
    mViewport[1] = y;
    mViewport[2] = width;
    mViewport[3] = height;
}

bool BufferedRenderer::copyBackdrop()
{
    int const w = mViewport[2];
    int const h = mViewport[3];
    if (w <= 0 || h <= 0)
        return false;
    mGL->ActiveTexture(GL_TEXTURE1);
    if (!mBackdrop) {
        GLuint name = 0;
        mGL->GenTextures(1, &name);
        mBackdrop = name;
        mBackdropWidth = mBackdropHeight = 0;
    }
    mGL->BindTexture(GL_TEXTURE_2D, mBackdrop);
    if (mBackdropWidth != w || mBackdropHeight != h) {
        mGL->TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        mGL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        mGL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        mGL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        mGL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        mBackdropWidth = w;
        mBackdropHeight = h;
    }
    mGL->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mViewport[0], mViewport[1], w, h);
    mGL->ActiveTexture(GL_TEXTURE0);
    return true;
}

void BufferedRenderer::flush()
{
    if (mBatch.vertexCount == 0)
        return;
    ++mStats.drawCalls;
    mStats.vertices += mBatch.vertexCount;
    mStats.indices += mBatch.indexCount;
    // Glyphs queued so far have been written: their textures go out before the draw.
    TextureCache::unlockAll(mContext);
    // A glyph cache written since its glyphs were queued sends its pixels now.
    if (mGL && mTextureSource)
        mTexture = BitmapInfoImpl::refresh(mTextureSource.get_ptr());
    if (mGL)
        draw(mBatch.primitive, mVertices.data(), mIndices.data() + mBatch.indexStart, mBatch.indexCount,
             mBatch.vertexStart + mBatch.vertexCount);
    if (mBufferMode == RenderHandler::kBufferAppend) {
        mBatch.vertexStart += mBatch.vertexCount;
        mBatch.indexStart += mBatch.indexCount;
        ++mBatchIndex;
    } else {
        mBatch.vertexStart = mBatch.indexStart = 0;
        mBatchIndex = 0;
    }
    mBatch.vertexCount = mBatch.indexCount = 0;
}

} // namespace vecta
