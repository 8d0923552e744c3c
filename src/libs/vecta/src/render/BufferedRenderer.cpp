/*
 * Collects the player's triangles and strips into one batch in shared arrays and draws it when the
 * texture, blend mode, additive colour, primitive or remaining room forces a break. The setters
 * for those states flush before they change anything, so a batch is drawn with the state it was
 * queued under; masks, projection, colour matrix and viewport do not flush, and the caller must do
 * it first. After useEffect batches go through the engine's materials and driver, otherwise
 * through the renderer's own OpenGL programs. Drawing directly marks the driver's caches stale,
 * and the next material draw restores them.
 */
#include "vecta/render/BufferedRenderer.h"

#include <initializer_list>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector4d.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/ECompareFunc.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "lumora/video/driver/ERenderStateTypes.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/CCommonGLDriverBase.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/GLStateTables.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/shader/EShaderParameterTypes.h"
#include "lumora/video/texture/ITexture.h"
#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/BitmapInfoImpl.h"
#include "vecta/render/TextureCache.h"

namespace vecta {
namespace {

// glFactor casts one enumeration to the other, which holds only while these numbers agree.
static_assert(int{blend::kZero} == int{lumora::video::EBF_ZERO} && int{blend::kOne} == int{lumora::video::EBF_ONE} &&
                  int{blend::kSrcColor} == int{lumora::video::EBF_SRC_COLOR} &&
                  int{blend::kOneMinusSrcColor} == int{lumora::video::EBF_ONE_MINUS_SRC_COLOR} &&
                  int{blend::kSrcAlpha} == int{lumora::video::EBF_SRC_ALPHA} &&
                  int{blend::kOneMinusSrcAlpha} == int{lumora::video::EBF_ONE_MINUS_SRC_ALPHA} &&
                  int{blend::kDstColor} == int{lumora::video::EBF_DST_COLOR},
              "the techniques number blend factors as the engine does");

// A technique's factor as OpenGL takes it, from the driver's own table.
GLenum glFactor(blend::Factor factor)
{
    return lumora::video::gltables::glValue(static_cast<lumora::video::E_BLEND_FACTOR>(factor));
}

// Gives 0 for a source that does not compile, with the shader already deleted. Otherwise the
// shader belongs to the caller.
unsigned compile(lumora::video::SGLDispatch const* gl, GLenum type, char const* source)
{
    GLuint shader = gl->CreateShader(type);
    gl->ShaderSource(shader, 1, &source, nullptr);
    gl->CompileShader(shader);
    GLint ok = 0;
    gl->GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed, and filled with one byte less than its size, so the text is terminated even if
        // the driver writes nothing.
        char log[512] = {};
        gl->GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        logError("render: a shader does not compile: %s\n", log);
        gl->DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// With a null dispatch table nothing is drawn, but batches are still queued and counted in the
// statistics. The forced call sizes the arrays for 1024 vertices and 2048 indices.
BufferedRenderer::BufferedRenderer(lumora::video::SGLDispatch const* gl) : mGL(gl)
{
    mVertices.reserve(1536);
    mIndices.reserve(3072);
    ensureBufferCapacity(1024, true);
}

// OpenGL answers -1 for a name a program does not have, and draw skips such locations.
BufferedRenderer::Program::Program()
{
    for (int& u : uniforms)
        u = -1;
}

// The names deleted here belong to the OpenGL context they were made in, so that context must
// still be current. A batch that was not flushed is dropped.
BufferedRenderer::~BufferedRenderer()
{
    releaseEffect();
    if (!mGL)
        return;
    if (mBackdrop) {
        GLuint name = mBackdrop;
        mGL->DeleteTextures(1, &name);
    }
    for (Program const& p : mPrograms)
        if (p.program)
            mGL->DeleteProgram(p.program);
}

// Runs at the first direct draw and not again: the flag is set before the loop, so a technique
// that fails is logged once. Its program stays 0, and draw then leaves out the batches that need
// it.
void BufferedRenderer::buildPrograms()
{
    if (!mGL || mProgramsBuilt)
        return;
    mProgramsBuilt = true;
    for (int t = 0; t < blend::kTechniqueCount; ++t) {
        unsigned vs = compile(mGL, GL_VERTEX_SHADER, blend::kVertexProgram);
        unsigned fs = compile(mGL, GL_FRAGMENT_SHADER, blend::kTechniques[t].fragment);
        if (!vs || !fs) {
            // One of the two may have compiled although the other failed.
            if (vs)
                mGL->DeleteShader(vs);
            if (fs)
                mGL->DeleteShader(fs);
            continue;
        }
        GLuint program = mGL->CreateProgram();
        mGL->AttachShader(program, vs);
        mGL->AttachShader(program, fs);
        mGL->LinkProgram(program);
        // OpenGL keeps attached shaders until their program goes, so they can be given up here
        // whether or not the link succeeded.
        mGL->DeleteShader(vs);
        mGL->DeleteShader(fs);
        GLint ok = 0;
        mGL->GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            logError("render: the program of technique %s does not link\n", blend::kTechniques[t].name);
            mGL->DeleteProgram(program);
            continue;
        }
        Program& p = mPrograms[t];
        p.program = program;
        p.position = mGL->GetAttribLocation(program, "position");
        p.uv = mGL->GetAttribLocation(program, "texcoord0");
        p.color = mGL->GetAttribLocation(program, "color");
        p.mvp = mGL->GetUniformLocation(program, "WorldViewProjection");
        for (int u = 0; u < blend::kParameterCount; ++u)
            p.uniforms[u] = mGL->GetUniformLocation(program, blend::kParameters[u].symbol);
    }
}

// Starts a frame. The counts are zeroed first, so vertices queued but not flushed are dropped, and
// the flush below finds an empty batch.
void BufferedRenderer::reset()
{
    mBatch.vertexStart = mBatch.indexStart = mBatch.vertexCount = mBatch.indexCount = 0;
    mBatchIndex = 0;
    // Whoever drew since the last frame may have left OpenGL otherwise than the driver believes.
    mDriverStale = true;
    if (mHasAdditive) {
        flush();
        mHasAdditive = false;
    }
}

// The capacity counts vertices, and makeRoom holds indices to the same number although their array
// is twice as long. Arrays grow here but do not shrink, except when forced. The queue methods come
// here after makeRoom has flushed a batch that did not fit, so no waiting vertices are involved.
void BufferedRenderer::ensureBufferCapacity(int count, bool force)
{
    if (mCapacity >= count && !force)
        return;
    mVertices.resize(count);
    mIndices.resize(2 * count);
    mCapacity = count;
}

// The caller's indices count from its own first vertex and are shifted to where the vertices land
// in the shared array. With 4 vertices queued from the start of the array, a quad's 0 1 2 2 1 3
// becomes 4 5 6 6 5 7. Empty input is ignored, and a call too large for one draw is logged and
// left out.
void BufferedRenderer::queueIndexedTriangles(Vertex const* vertices, int n, unsigned short const* indices, int m)
{
    if (n <= 0 || m <= 0)
        return;
    // May flush and move the batch's start, so every position is computed after this call.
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
    // Taken after the arrays may have grown, since growing can move their storage.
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

// Chains strips into one triangle strip. Each strip repeats its last vertex, and a strip that
// follows another also repeats its first: A B C D and then E F G H is stored as A B C D D E E F G
// H H. The triangles across the seam, C D D, D D E, D E E and E E F, have no area and paint
// nothing.
void BufferedRenderer::queueStrip(Vertex const* vertices, int n)
{
    if (n <= 0)
        return;
    // Two extra places, for the joining vertex in front and the repeated one at the end.
    makeRoom(kTriangleStrip, n + 2, n + 2);
    if (n + 2 > 65535) {
        logError("render: %d vertices do not fit one draw\n", n);
        return;
    }
    if (mBatch.vertexStart + mBatch.vertexCount + n + 2 >= mCapacity)
        ensureBufferCapacity(mBatch.vertexStart + mBatch.vertexCount + n + 3, false);
    int k = mBatch.vertexStart + mBatch.vertexCount;
    int i = mBatch.indexStart + mBatch.indexCount;
    // Adds a copy of the vertex together with its index, so repeated vertices take up room in both
    // arrays.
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
    // Taken from the cursors, which are right with or without the join: a strip of 4 adds 5
    // vertices to an empty batch and 6 to a started one.
    mBatch.vertexCount = k - mBatch.vertexStart;
    mBatch.indexCount = i - mBatch.indexStart;
}

// Flushes when n vertices and m indices do not fit or when the primitive changes, as one batch is
// one draw call. In append mode a flush leaves the start behind the drawn part, and an empty batch
// that does not fit in the rest returns to the front: with a capacity of 1024, a start of 1000 and
// 40 new vertices, it begins at 0 again. A call larger than the whole array still does not fit
// then, and the queue methods enlarge it.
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

// Draws from the caller's array at once, without the batch. The waiting batch goes out first, even
// when the line turns out too short to draw, so that the line lies above what was queued before
// it.
void BufferedRenderer::drawLineStrip(Vertex const* vertices, int n, float width)
{
    flush();
    if (n < 2)
        return;
    ++mStats.drawCalls;
    mStats.vertices += n;
    if (!mGL)
        return;
    // drawWithMaterial reads the width from here for the pass's state. It is set back to 1 on both
    // ways out.
    mLineWidth = width;
    if (MaterialData* entry = drawingMaterial()) {
        drawWithMaterial(*entry, kLineStrip, vertices, nullptr, 0, n);
        mLineWidth = 1.0f;
        return;
    }
    mLineWidth = 1.0f;
    mGL->LineWidth(width);
    draw(kLineStrip, vertices, nullptr, 0, n);
}

// The flush must come before the assignments, since it draws the waiting batch with the old
// texture. It may also write a refreshed name into mTexture, which the new one then replaces. Only
// the name and the alpha flag break a batch; the source is kept so that flush can bring its
// texture up to date.
void BufferedRenderer::setTexture(unsigned texture, bool alphaTexture, BitmapInfo* source,
                                  lumora::video::ITexture* engineTexture)
{
    if (texture != mTexture || alphaTexture != mAlphaTexture)
        flush();
    mTexture = texture;
    mAlphaTexture = alphaTexture;
    mTextureSource = source;
    mEngineTexture = texture ? engineTexture : nullptr;
}

void BufferedRenderer::setBlendMode(int mode)
{
    if (mode != mBlendMode)
        flush();
    mBlendMode = mode;
}

// Components that differ by no more than 0.000001 count as the same colour and do not break the
// batch. The colour is not read when switching off, so it may be null then.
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

// Keeps the state for later draws, and clears the stencil buffer at once when a mask starts. It
// does not flush: a batch still waiting would be drawn under the new mask state.
void BufferedRenderer::applyMaskState(int state, int level)
{
    mMaskState = state;
    mMaskLevel = level;
    if (state == kMaskStart && mDriver) {
        // Through the driver, whose caches then stay true.
        mDriver->setStencilMask(0xFF);
        mDriver->setClearStencil(0);
        mDriver->clearBuffers(4);
    } else if (state == kMaskStart && mGL) {
        // A clear leaves alone the bits that the stencil write mask protects, so the mask is
        // opened first.
        mGL->StencilMask(0xFF);
        mGL->ClearStencil(0);
        mGL->Clear(GL_STENCIL_BUFFER_BIT);
    }
}

// Stored in the order OpenGL reads matrices, column by column. A waiting batch would be drawn with
// the new matrix, so it has to be flushed before this call.
void BufferedRenderer::setProjection(float const* matrix)
{
    std::memcpy(mProjection, matrix, sizeof mProjection);
}

void BufferedRenderer::setColorMatrix(float const* matrix16, float const* offset4)
{
    std::memcpy(mColorMatrix, matrix16, sizeof mColorMatrix);
    std::memcpy(mColorOffset, offset4, sizeof mColorOffset);
}

void BufferedRenderer::applyBlendState(blend::Technique const& technique)
{
    if (!technique.blend) {
        mGL->Disable(GL_BLEND);
        return;
    }
    mGL->Enable(GL_BLEND);
    mGL->BlendFunc(glFactor(technique.source), glFactor(technique.destination));
}

// Nested masks count in the stencil buffer: each mask raises the pixels it covers by one, and
// contents are drawn where the value equals the current level. drawWithMaterial sets up the same
// tests in the pass's state, so a change here belongs there too.
void BufferedRenderer::applyStencil()
{
    // The buffer is used as 8 bits, so level 256 would compare as 0.
    GLint const ref = mMaskLevel & 0xFF;
    switch (mMaskState) {
    case kMaskDraw:
        mGL->Enable(GL_STENCIL_TEST);
        mGL->StencilMask(0xFF);
        mGL->StencilFunc(GL_EQUAL, ref, 0xFF);
        // At level 0 a mask turns 0 into 1, and one inside it at level 1 turns 1 into 2. A raised
        // pixel no longer equals the level, so overlapping triangles of one mask raise it once.
        mGL->StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        mGL->ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        mGL->Disable(GL_BLEND);
        break;
    case kMaskTrim:
        // Brings every deeper mark back to this level, so that an inner mask leaves nothing.
        mGL->Enable(GL_STENCIL_TEST);
        mGL->StencilMask(0xFF);
        // OpenGL compares the reference with the stored value, in that order: with level 1 the
        // test passes where 2 or 3 is stored, and those become 1.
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
        // Turned on again here because drawing a mask switched colour writes off.
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    default:
        mGL->Disable(GL_STENCIL_TEST);
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    }
}

// Draws with the renderer's own programs. It sets all the OpenGL state it depends on for itself
// and does not ask the driver what is in force. Needs a dispatch table; the callers check for it.
void BufferedRenderer::draw(int primitive, Vertex const* vertices, unsigned short const* indices, int indexCount,
                            int vertexCount)
{
    buildPrograms();
    // What this draw sets behind the driver is sent again before its next draw.
    mDriverStale = true;
    bool const debug = mRenderMode != RenderHandler::kRenderNormal;
    // The debug drawing has a blend mode of its own.
    int const technique = blend::techniqueOf(debug ? kDebugBlendMode : mBlendMode);
    Program const& p = mPrograms[technique];
    if (!p.program)
        return;
    mGL->UseProgram(p.program);
    // The vertices and indices lie in client memory. With a buffer bound, OpenGL would take the
    // pointers below as offsets into it.
    mGL->BindBuffer(GL_ARRAY_BUFFER, 0);
    mGL->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mGL->Disable(GL_DEPTH_TEST);
    mGL->Disable(GL_CULL_FACE);
    mGL->Disable(GL_SCISSOR_TEST);
    mGL->DepthMask(GL_FALSE);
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
        applyBlendState(blend::kTechniques[technique]);
        applyStencil();
    }
    mGL->ActiveTexture(GL_TEXTURE0);
    mGL->BindTexture(GL_TEXTURE_2D, texture);
    if (p.mvp >= 0)
        mGL->UniformMatrix4fv(p.mvp, 1, GL_FALSE, mProjection);
    float const none[4] = {0, 0, 0, 0};
    // An alpha texture gets (1, 1, 1, 0) and a colour texture zeros. drawWithMaterial builds the
    // same vector, and the two must agree for both ways to look alike.
    float const white = alphaTexture ? 1.0f : 0.0f;
    float const diffuse[4] = {white, white, white, 0.0f};
    for (int u = 0; u < blend::kParameterCount; ++u) {
        int const at = p.uniforms[u];
        if (at < 0)
            continue;
        switch (u) {
        case blend::kTextureParameter: mGL->Uniform1i(at, 0); break;
        case blend::kDiffuseParameter: mGL->Uniform4fv(at, 1, diffuse); break;
        case blend::kAdditiveParameter: mGL->Uniform4fv(at, 1, mHasAdditive ? mAdditive : none); break;
        case blend::kBlurSizeParameter: mGL->Uniform1f(at, mBlurSize); break;
        case blend::kColorMatrixParameter: mGL->UniformMatrix4fv(at, 1, GL_FALSE, mColorMatrix); break;
        case blend::kColorOffsetParameter: mGL->Uniform4fv(at, 1, mColorOffset); break;
        // The screen is copied just for programs that have this uniform. The copy is bound on unit
        // 1, so the batch's own texture on unit 0 is not disturbed. The rectangle carries the
        // viewport's corner and the size of the copy.
        case blend::kBackdropParameter:
            if (copyBackdrop()) {
                mGL->Uniform1i(at, 1);
                float const rect[4] = {static_cast<float>(mViewport[0]), static_cast<float>(mViewport[1]),
                                       static_cast<float>(mBackdropWidth), static_cast<float>(mBackdropHeight)};
                if (p.uniforms[blend::kBackdropRectParameter] >= 0)
                    mGL->Uniform4fv(p.uniforms[blend::kBackdropRectParameter], 1, rect);
            }
            break;
        default: break;
        }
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
        // The colour bytes are normalised, so 255 reaches the shader as 1.0.
        mGL->VertexAttribPointer(static_cast<GLuint>(p.color), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 base + offsetof(Vertex, color));
    }
    GLenum const mode = primitive == kTriangles ? GL_TRIANGLES : primitive == kLineStrip ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;
    if (debug && mRenderMode != RenderHandler::kRenderFlat && indices && primitive != kLineStrip) {
        buildEdges(primitive, indices, indexCount);
        if (mEdgeIndices.size() > 0)
            mGL->DrawElements(GL_LINES, mEdgeIndices.size(), GL_UNSIGNED_SHORT, mEdgeIndices.data());
    } else if (indices)
        mGL->DrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        mGL->DrawArrays(mode, 0, vertexCount);
    // An array left enabled would still point at this draw's vertices when somebody else draws.
    for (int a : {p.position, p.uv, p.color}) {
        if (a >= 0)
            mGL->DisableVertexAttribArray(static_cast<GLuint>(a));
    }
}

// Turns triangles into pairs for drawing lines: the triangle 0 1 2 gives 0 1, 1 2 and 2 0. A strip
// of indices 0 1 2 3 holds two triangles and gives 12 indices, with the shared edge in there
// twice. Indices left over after the last full triangle are ignored.
void BufferedRenderer::buildEdges(int primitive, unsigned short const* indices, int indexCount)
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
}

// Takes the same texture in two forms for the debug modes: draw binds the name, and
// drawWithMaterial uses the engine's texture.
void BufferedRenderer::setWhiteTexture(unsigned texture, lumora::video::ITexture* engineTexture)
{
    mWhiteTexture = texture;
    mEngineWhite = texture ? engineTexture : nullptr;
}

// Only remembered here. It is sent to OpenGL when drawWithMaterial restores the driver, and it
// tells the backdrop copies which part of the screen to take.
void BufferedRenderer::setViewport(int x, int y, int width, int height)
{
    mViewport[0] = x;
    mViewport[1] = y;
    mViewport[2] = width;
    mViewport[3] = height;
}

// Copies the viewport's part of the screen into a texture on unit 1 and leaves unit 0 active. The
// texture's storage is made again when the viewport's size changes, but its contents are copied at
// every call, because earlier batches have changed the screen. An empty viewport gives false and
// touches nothing.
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
        // The texture has a single level, and OpenGL's default filter expects mip-maps, without
        // which it would not be complete. OpenGL ES 2 also asks for clamping when a size is not a
        // power of two.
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

// Does the work of copyBackdrop with a texture of the engine's, which a material can take as a
// parameter. False means that there is no usable copy, and the caller then leaves the parameter
// alone.
bool BufferedRenderer::copyEngineBackdrop()
{
    using namespace lumora::video;
    int const w = mViewport[2];
    int const h = mViewport[3];
    auto* driver = dynamic_cast<COpenGLES2Driver*>(mDriver);
    CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (w <= 0 || h <= 0 || !textures)
        return false;
    if (mEngineBackdrop && (mEngineBackdropSize[0] != w || mEngineBackdropSize[1] != h)) {
        // The next texture gets the same name, so the old one has to leave the manager first.
        textures->removeTexture(mEngineBackdrop);
        mEngineBackdrop.reset();
    }
    if (!mEngineBackdrop) {
        char name[48];
        // The renderer's address in the name keeps the backdrops of several renderers apart.
        std::snprintf(name, sizeof name, "vecta_backdrop_0x%lx",
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
        STextureDesc desc;
        desc.Format = EPF_R8G8B8A8;
        desc.Size = lumora::core::dimension2d<int>(w, h);
        desc.HasMipmaps = false;
        desc.IsRenderTarget = true;
        mEngineBackdrop = textures->addTexture(name, desc, false);
        if (!mEngineBackdrop)
            return false;
        mEngineBackdrop->setMinFilter(ETFT_NEAREST);
        mEngineBackdrop->setMagFilter(ETFT_NEAREST);
        mEngineBackdrop->setWrap(ETCO_S, ETC_CLAMP_TO_EDGE);
        mEngineBackdrop->setWrap(ETCO_T, ETC_CLAMP_TO_EDGE);
        mEngineBackdropSize[0] = w;
        mEngineBackdropSize[1] = h;
    }
    // Bound on unit 0 through the driver, which then knows what the unit holds.
    if (!BitmapInfoImpl::bindTexture(driver, mEngineBackdrop.get()))
        return false;
    // Writes into whatever the active unit holds, which is the backdrop since bindTexture left it
    // on unit 0.
    mGL->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mViewport[0], mViewport[1], w, h);
    return true;
}

// Sends the waiting batch and makes room for the next. An empty batch returns before anything is
// counted, so callers can flush freely. The order matters: glyph textures are unlocked, then the
// batch's texture is refreshed, which can change its name, and only then is it drawn.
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
    // Indices count from the start of the vertex array, not of the batch. The whole array is
    // therefore passed, and the vertex count includes what lies before the batch: a start of 100
    // with 20 vertices queued gives 120.
    if (MaterialData* entry = drawingMaterial())
        drawWithMaterial(*entry, mBatch.primitive, mVertices.data(), mIndices.data() + mBatch.indexStart,
                         mBatch.indexCount, mBatch.vertexStart + mBatch.vertexCount);
    else if (mGL)
        draw(mBatch.primitive, mVertices.data(), mIndices.data() + mBatch.indexStart, mBatch.indexCount,
             mBatch.vertexStart + mBatch.vertexCount);
    // In append mode the next batch begins behind this one: 40 vertices and 60 indices drawn from
    // 0 move the starts to 40 and 60. In the other modes each batch reuses the front of the
    // arrays.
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

// Switches to drawing with the effect's materials. What is waiting is drawn the old way first.
// Without a driver or renderer, or when the streams cannot be made, everything of the effect is
// released and drawing goes on with the renderer's own programs. The engine textures are released
// too, so setTexture and setWhiteTexture have to be called again afterwards.
void BufferedRenderer::useEffect(lumora::video::IVideoDriver* driver,
                                 boost::intrusive_ptr<lumora::video::CMaterialRenderer> const& renderer)
{
    using namespace lumora::video;
    flush();
    releaseEffect();
    if (!driver || !renderer)
        return;
    mDriver = driver;
    mStreams = CVertexStreams::allocate(std::uint8_t{1}, 1u << lumora::video::EVA_COLOR0);
    // Client memory: the buffers point at the arrays and own nothing.
    mVertexBuffer = driver->createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true);
    mIndexBuffer = driver->createBuffer(EBT_INDEX, EBU_NONE, 0, nullptr, true);
    if (!mStreams || !mVertexBuffer || !mIndexBuffer) {
        logError("render: the effect's vertex streams cannot be made\n");
        releaseEffect();
        return;
    }
    auto bind = [this](E_VERTEX_ATTRIBUTE attribute, std::uint32_t offset, E_VERTEX_ATTRIBUTE_VALUE_TYPE type,
                       std::uint16_t components) {
        if (SVertexStream* s = mStreams->findStream(attribute)) {
            s->Buffer = mVertexBuffer;
            s->Offset = offset;
            s->ValueType = type;
            s->ComponentCount = components;
            s->Stride = sizeof(Vertex);
        }
    };
    static_assert(sizeof(Vertex) == 24 && offsetof(Vertex, u) == 0 && offsetof(Vertex, color) == 8 &&
                      offsetof(Vertex, x) == 12,
                  "the streams read the player's vertex layout");
    // Offsets in bytes within the 24 of a vertex, as asserted above: the position of vertex 2
    // starts at 2 * 24 + 12 = 60.
    bind(EVA_POSITION, 12, EVAVT_FLOAT, 3);
    bind(EVA_TEXCOORD0, 0, EVAVT_FLOAT, 2);
    bind(EVA_COLOR0, 8, EVAVT_UBYTE, 4);
    mStreams->updateStates(false);
    // Modes without a technique get no material here, and drawingMaterial falls back to that of
    // mode 0 for them.
    for (int mode = 0; mode < blend::kBlendModeCount; ++mode) {
        int const t = blend::kTechniqueOfBlendMode[mode];
        if (t >= 0)
            createBlendModeMaterial(renderer, mode, blend::kTechniques[t].name);
    }
    // The passes' states are saved before any draw changes them. drawWithMaterial writes masks and
    // debug settings into a pass, and these words are how it gets back to the technique's own
    // blending.
    for (int t = 0; t < blend::kTechniqueCount; ++t) {
        unsigned char const id = renderer->getTechniqueID(blend::kTechniques[t].name);
        if (id != 255 && renderer->getTechnique(id).PassCount > 0) {
            auto const& state = renderer->getRenderPass(id, 0).RenderState;
            mBaseStates[t][0] = state.Word0;
            mBaseStates[t][1] = state.Word1;
        }
    }
}

// Looks up the parameter numbers once, so that a draw need not search by name. 0xFFFF marks a
// parameter the effect does not have, and 255 a technique it does not have.
void BufferedRenderer::createBlendModeMaterial(boost::intrusive_ptr<lumora::video::CMaterialRenderer> const& renderer,
                                               int mode, char const* name)
{
    using namespace lumora::video;
    if (mode < 0 || mode >= blend::kBlendModeCount || !renderer)
        return;
    MaterialData& e = mMaterials[mode];
    // Cleared first, so that an allocation that fails leaves an entry without a material, which
    // drawingMaterial passes over.
    e = MaterialData();
    e.material = CMaterial::allocate(renderer);
    if (!e.material)
        return;
    e.renderer = e.material->getMaterialRenderer();
    e.texture = renderer->getParameterID(ESPT_TEXTURE, 0, false);
    e.diffuse = renderer->getParameterID(ESPT_DIFFUSE_COLOR, 0, false);
    e.additive = renderer->getParameterID(blend::kParameters[blend::kAdditiveParameter].name);
    e.blurSize = renderer->getParameterID(blend::kParameters[blend::kBlurSizeParameter].name);
    e.colorMatrix = renderer->getParameterID(blend::kParameters[blend::kColorMatrixParameter].name);
    e.colorOffset = renderer->getParameterID(blend::kParameters[blend::kColorOffsetParameter].name);
    e.backdrop = renderer->getParameterID(blend::kParameters[blend::kBackdropParameter].name);
    e.backdropRect = renderer->getParameterID(blend::kParameters[blend::kBackdropRectParameter].name);
    e.technique = renderer->getTechniqueID(name);
    // The material stays usable with the technique it came with, so the mode is still drawn after
    // the message.
    if (e.technique == 255) {
        logError("unsupported blend mode technique: %s\n", name);
        e.technique = e.material->getTechnique();
        return;
    }
    e.material->getState().Technique = e.technique;
}

// Null for a mode out of range as well as for one without a material. The pointer is borrowed: the
// renderer's entry keeps the reference.
lumora::video::CMaterial* BufferedRenderer::getMaterial(int mode) const
{
    return mode >= 0 && mode < blend::kBlendModeCount ? mMaterials[mode].material.get() : nullptr;
}

// A material holds on to the texture it last drew with, as mEngineTexture does, and both
// references have to go before the texture can. Until setTexture is called again, material draws
// have no texture.
void BufferedRenderer::releaseMaterialTextures()
{
    mEngineTexture.reset();
    for (MaterialData& e : mMaterials)
        if (e.material && e.texture != 0xFFFF)
            e.material->setParameter(e.texture, 0u, boost::intrusive_ptr<lumora::video::ITexture>());
}

// Afterwards mDriver is null, which makes drawingMaterial answer null and sends later batches
// through draw. It does not flush, so a caller that wants the waiting batch drawn with the effect
// must flush before, as useEffect does.
void BufferedRenderer::releaseEffect()
{
    for (MaterialData& e : mMaterials)
        e = MaterialData();
    mStreams.reset();
    mEngineBackdrop.reset();
    mVertexBuffer.reset();
    mIndexBuffer.reset();
    mEngineTexture.reset();
    mEngineWhite.reset();
    mDriver = nullptr;
}

// Chooses between the two ways of drawing: null sends the caller to draw. A debug mode has its own
// material and no substitute, while a normal blend mode without a material is drawn with that of
// mode 0.
BufferedRenderer::MaterialData* BufferedRenderer::drawingMaterial()
{
    if (!mDriver || !mGL)
        return nullptr;
    if (mRenderMode != RenderHandler::kRenderNormal)
        return mMaterials[kDebugBlendMode].material ? &mMaterials[kDebugBlendMode] : nullptr;
    int const mode = mBlendMode >= 0 && mBlendMode < blend::kBlendModeCount && mMaterials[mBlendMode].material
                         ? mBlendMode
                         : 0;
    if (!mMaterials[mode].material)
        return nullptr;
    return &mMaterials[mode];
}

// Draws through the driver in a fixed order: parameters, then the pass's state, then transforms
// and buffers, then the material and the draw itself. The entry must be an element of mMaterials,
// because its place in that array gives the blend mode and from it the technique.
void BufferedRenderer::drawWithMaterial(MaterialData& e, int primitive, Vertex const* vertices,
                                        unsigned short const* indices, int indexCount, int vertexCount)
{
    using namespace lumora::video;
    if (mDriverStale) {
        // The renderer's own programs changed OpenGL behind the driver's caches.
        mDriver->restoreShadowState();
        // Sent after the restore, so that this viewport is the one in force.
        mGL->Viewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
        mDriverStale = false;
    }
    CMaterial& m = *e.material;
    bool const debug = mRenderMode != RenderHandler::kRenderNormal;
    // The debug modes draw every batch with the white texture, an alpha texture.
    boost::intrusive_ptr<ITexture> const& texture = debug ? mEngineWhite : mEngineTexture;
    if (e.texture != 0xFFFF)
        m.setParameter(e.texture, 0u, texture);
    if (e.diffuse != 0xFFFF && texture) {
        float const white = debug || mAlphaTexture ? 1.0f : 0.0f;
        m.setParameterCvt(e.diffuse, 0u, lumora::core::vector4d<float>(white, white, white, 0.0f));
    }
    if (e.additive != 0xFFFF) {
        lumora::core::vector4d<float> const none(0, 0, 0, 0);
        m.setParameterCvt(e.additive, 0u,
                          mHasAdditive ? lumora::core::vector4d<float>(mAdditive[0], mAdditive[1], mAdditive[2], mAdditive[3])
                                       : none);
    }
    // Modes 17 and 18 send the blur size, and mode 19 the colour matrix with its offset. In other
    // modes these parameters keep the values they were last given.
    if (e.blurSize != 0xFFFF && (mBlendMode == 17 || mBlendMode == 18))
        m.setParameterCvt(e.blurSize, 0u, mBlurSize);
    if (e.colorMatrix != 0xFFFF && mBlendMode == 19) {
        lumora::core::CMatrix4<float> matrix;
        for (unsigned i = 0; i < 16; ++i)
            matrix[i] = mColorMatrix[i];
        m.setParameter(e.colorMatrix, 0u, matrix);
        if (e.colorOffset != 0xFFFF)
            m.setParameterCvt(e.colorOffset, 0u, lumora::core::vector4d<float>(mColorOffset[0], mColorOffset[1],
                                                                               mColorOffset[2], mColorOffset[3]));
    }
    // The effect's parameters are shared by all its techniques: only overlay reads the backdrop,
    // and a copy of the screen for every other batch would be wasted.
    int const t = blend::techniqueOf(static_cast<int>(&e - mMaterials));
    bool const readsBackdrop = !debug && std::strcmp(blend::kTechniques[t].name, "overlay") == 0;
    if (e.backdrop != 0xFFFF && readsBackdrop && copyEngineBackdrop()) {
        m.setParameter(e.backdrop, 0u, mEngineBackdrop);
        if (e.backdropRect != 0xFFFF)
            m.setParameterCvt(e.backdropRect, 0u,
                              lumora::core::vector4d<float>(static_cast<float>(mViewport[0]), static_cast<float>(mViewport[1]),
                                                            static_cast<float>(mEngineBackdropSize[0]),
                                                            static_cast<float>(mEngineBackdropSize[1])));
    }
    // Masks are the pass's stencil state; the technique's own blending otherwise.
    detail::renderpass::SRenderState state = e.renderer->getRenderPass(e.technique, 0).RenderState;
    // Kept to tell whether the pass has to be changed at all.
    detail::renderpass::SRenderState const before = state;
    // The pass still holds the masks of the last draw that used it. Starting from the saved words
    // keeps such settings from leaking into this one.
    state.Word0 = mBaseStates[t][0];
    state.Word1 = mBaseStates[t][1];
    state.LineWidth = primitive == kLineStrip && !debug ? mLineWidth : 1.0f;
    bool colour = true;
    // OpenGL ES has no polygon mode: in the edge mode the triangles go out as their edges.
    bool const edges = debug && mRenderMode != RenderHandler::kRenderFlat && indices && primitive != kLineStrip;
    if (debug) {
        // Every batch shows, masks and blend modes aside.
        state.setStencilTestEnable(false);
        state.setDepthTestEnable(false);
        state.setBlendEnable(mRenderMode == RenderHandler::kRenderFlat);
        E_POLYGON_MODE const polygons = mRenderMode == RenderHandler::kRenderFlat ? EPM_FILL : EPM_LINE;
        state.setPolygonModeFront(polygons);
        state.setPolygonModeBack(polygons);
        // From here on the edge list stands in for the batch's indices, so it must stay untouched
        // until the draw. A batch that yields no edges ends here, before the pass is changed.
        if (edges) {
            buildEdges(primitive, indices, indexCount);
            indices = mEdgeIndices.data();
            indexCount = mEdgeIndices.size();
            if (indexCount == 0)
                return;
        }
    }
    switch (debug ? static_cast<int>(kMaskOff) : mMaskState) {
    case kMaskDraw:
    case kMaskTrim:
        // The counterpart of the mask cases in applyStencil. Drawing a mask raises pixels equal to
        // the level, and trimming brings deeper ones back to it. Blending and colour writes are
        // off in both, since masks are to mark the stencil alone.
        state.setStencilTestEnable(true);
        state.setStencilFunc(mMaskState == kMaskDraw ? ECF_EQUAL : ECF_LESS);
        state.setStencilFuncRef(static_cast<unsigned char>(mMaskLevel & 0xFF));
        state.setStencilFuncMask(0xFF);
        state.setStencilOpFail(ESO_KEEP);
        state.setStencilOpZFail(ESO_KEEP);
        state.setStencilOpZPass(mMaskState == kMaskDraw ? ESO_INCR : ESO_REPLACE);
        state.setBlendEnable(false);
        colour = false;
        break;
    case kMaskStart:
    case kMaskTest:
        state.setStencilTestEnable(true);
        state.setStencilFunc(ECF_EQUAL);
        state.setStencilFuncRef(static_cast<unsigned char>(mMaskLevel & 0xFF));
        state.setStencilFuncMask(0xFF);
        state.setStencilOpFail(ESO_KEEP);
        state.setStencilOpZFail(ESO_KEEP);
        state.setStencilOpZPass(ESO_KEEP);
        break;
    default: state.setStencilTestEnable(false); break;
    }
    // Skipped when the pass is already as needed, as with several batches in a row under one mask.
    if (state != before)
        e.renderer->setRenderState(e.technique, 0, state);
    // Opened for all 8 bits, or the marks of masks would not be written in full.
    mDriver->setStencilMask(0xFF);
    mDriver->setColorMask(colour, colour, colour, colour);
    // A copy, so that turning it over leaves mProjection as it was. Elements 1, 5, 9 and 13 are
    // the row that yields y, and negating them turns a y of 0.5 into -0.5.
    lumora::core::CMatrix4<float> projection;
    for (unsigned i = 0; i < 16; ++i)
        projection[i] = mProjection[i];
    // The driver turns rows over in texture targets; the handler has placed them already.
    if (auto const* gl = dynamic_cast<CCommonGLDriverBase const*>(mDriver); gl && gl->isRenderTargetFlipped())
        for (unsigned i : {1u, 5u, 9u, 13u})
            projection[i] = -projection[i];
    mDriver->setTransform(ETS_WORLD, lumora::core::CMatrix4<float>());
    mDriver->setTransform(ETS_VIEW, lumora::core::CMatrix4<float>());
    mDriver->setTransform(ETS_PROJECTION, projection);
    // The buffer only points at the array, so the array must stay valid and unchanged until the
    // flush below.
    mVertexBuffer->reset(static_cast<unsigned>(vertexCount) * sizeof(Vertex), const_cast<Vertex*>(vertices), false);
    // The address is often the same as at the last draw while the vertices differ, so the change
    // has to be announced.
    mVertexBuffer->setDataDirty();
    mStreams->setVertexCount(static_cast<std::uint32_t>(vertexCount));
    E_PRIMITIVE_TYPE const type = edges                    ? EPT_LINES
                                  : primitive == kTriangles  ? EPT_TRIANGLES
                                  : primitive == kLineStrip  ? EPT_LINE_STRIP
                                                             : EPT_TRIANGLE_STRIP;
    mDriver->setMaterial(e.material, e.technique);
    if (indices) {
        // Two bytes for each index, so 60 indices make 120 bytes.
        mIndexBuffer->reset(static_cast<unsigned>(indexCount) * 2u, const_cast<unsigned short*>(indices), false);
        mIndexBuffer->setDataDirty();
        mDriver->draw(mStreams, CPrimitiveStream(mIndexBuffer, 0, static_cast<std::uint32_t>(indexCount), 0,
                                                 static_cast<std::uint32_t>(vertexCount), EIT_16BIT, type));
    } else {
        // Line strips come without indices, and their vertices are taken in order.
        mDriver->draw(mStreams, CPrimitiveStream(nullptr, 0, static_cast<std::uint32_t>(vertexCount), 0,
                                                 static_cast<std::uint32_t>(vertexCount),
                                                 static_cast<E_INDEX_TYPE>(255), type));
    }
    // A batched draw is copied later: the arrays must be read now.
    mDriver->flush();
    ++mMaterialDraws;
}

} // namespace vecta
