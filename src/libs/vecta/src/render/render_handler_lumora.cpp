/*
 * Turns a movie's drawing calls into vertex batches for BufferedRenderer while sharing OpenGL with
 * the engine's driver. beginDisplay takes over the viewport, transforms and batching option, and
 * endDisplay gives them back; the drawing calls belong between the two. Style calls only record
 * state, which the mesh and line calls read when they place vertices in the shared scratch array
 * and queue them. Masks are nested stencil levels, and effects redirect drawing into a pair of
 * offscreen targets that are filtered and then drawn back. Queued vertices must be flushed before
 * target, viewport or mask state changes, or they would be drawn under the wrong state.
 */
#include "vecta/render/render_handler_lumora.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/IEffectSource.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/BitmapInfoImpl.h"
#include "vecta/render/Effect.h"
#include "vecta/render/EngineTexture.h"
#include "vecta/render/RenderCache.h"

namespace vecta {
namespace {

// Effect targets are at least this big and grow to the viewport, so that a filtered clip keeps
// the screen's resolution and is not cut at the target's edge.
constexpr int kEffectTargetSize = 512;

// Clamps before the cast, which then drops the fraction: 127.5 becomes 127 and 300 becomes 255.
std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

void setColor(Vertex& v, Color const& c)
{
    v.color[0] = c.r;
    v.color[1] = c.g;
    v.color[2] = c.b;
    v.color[3] = c.a;
}

} // namespace

render_handler_lumora::render_handler_lumora(lumora::video::COpenGLES2Driver* driver)
    : mDriver(driver), mDriverLife(driver ? driver->getLifeToken() : nullptr), mGL(driver ? &driver->gl() : nullptr),
      mRenderer(mGL)
{
    // 64 bytes cover 8 x 8 alpha pixels, all opaque. Solid fills and lines sample this bitmap, so
    // they take the same textured path as bitmap fills.
    std::uint8_t white[64];
    std::memset(white, 255, sizeof white);
    mWhite = createBitmapInfoAlpha(8, 8, white);
    mScratch.resize(256);
    // The player's effect, when the engine has a source of effect files that holds it; without,
    // the renderer compiles the same techniques itself.
    if (lumora::video::IEffectSource* source = driver ? lumora::video::CMaterialRendererManager::getEffectSource()
                                                     : nullptr)
        mRenderer.useEffect(driver, source->constructEffectIfPresent(blend::kEffectFile, blend::kEffectName, driver));
}

render_handler_lumora::~render_handler_lumora()
{
    freeTarget(mTargetA);
    freeTarget(mTargetB);
}

// Builds the matrix from the current frame, camera and kind of target, and must run again when one
// of them changes. At z = 0 the clip w equals d, which cancels the factor d in x and y, so the
// frame exactly fills the viewport whatever the camera distance. With a frame from 0 to 11000, x =
// 11000 gives 2d / 11000 * 5500 = d, which is 1 after the division.
void render_handler_lumora::computeProjection()
{
    float const w = mFrameWidth > 0 ? mFrameWidth : 1.0f;
    float const h = mFrameHeight > 0 ? mFrameHeight : 1.0f;
    float d = mCameraDistance;
    // The negated test also catches NaN, and an infinite distance is refused separately, since
    // either would spoil the whole matrix.
    if (!(d > 0.0f) || !std::isfinite(d))
        d = 1000.0f;
    float const n = mNearValue > 0.0f ? mNearValue : 1.0f;
    // The far plane stays behind the movie plane even for a long camera.
    float const f = std::max(200000.0f, 2.0f * d);
    float const a = (n + f) / (n - f);
    float const b = 2.0f * n * f / (n - f);
    float const cx = mFrameX0 + w / 2;
    float const cy = mFrameY0 + h / 2;
    // Projection x view: the frame centre on the axis, d in front of the eye, y down the screen.
    float m[16] = {};
    // On screen a growing y must go down, hence the minus sign. In a bitmap the picture is stored
    // the other way up, so y keeps its sign.
    float const ySign = drawingIntoBitmap() ? 1.0f : -1.0f;
    m[0] = 2 * d / w;
    m[12] = -2 * d / w * cx;
    m[5] = ySign * 2 * d / h;
    m[13] = -ySign * 2 * d / h * cy;
    // Depth comes out as -a + b / (z + d), which is -1 at distance n from the eye and 1 at
    // distance f.
    m[10] = -a;
    m[14] = -a * d + b;
    m[11] = 1;
    m[15] = d;
    mRenderer.setProjection(m);
}

// The renderer and OpenGL are told together, so that the two never disagree about the viewport.
void render_handler_lumora::applyViewport(int x, int y, int w, int h)
{
    mRenderer.setViewport(x, y, w, h);
    if (mGL)
        mGL->Viewport(x, y, w, h);
}

// Opens a frame. Pending work goes out first, then the driver's state is saved, and the viewport,
// masks, white texture and projection are set for this movie. The bounds may come in either order,
// as the minimum and the absolute difference are taken.
void render_handler_lumora::beginDisplay(Color, int vx, int vy, int vw, int vh, float x0, float x1, float y0, float y1)
{
    mFrameX0 = std::min(x0, x1);
    mFrameY0 = std::min(y0, y1);
    mFrameWidth = std::fabs(x1 - x0);
    mFrameHeight = std::fabs(y1 - y0);
    // Without a current render target, the viewport's far edge stands for the framebuffer's
    // height.
    mFramebufferHeight = vy + vh;
    if (mDriver && mDriver->getCurrentRenderTarget())
        mFramebufferHeight = mDriver->getCurrentRenderTarget()->getSize().Height;
    mViewport[0] = vx;
    // OpenGL counts rows from the bottom while vy counts from the top. With a framebuffer 720
    // high, vy = 20 and vh = 600 give 720 - 620 = 100.
    mViewport[1] = drawingIntoBitmap() ? vy : mFramebufferHeight - (vy + vh);
    mViewport[2] = vw;
    mViewport[3] = vh;
    mRenderer.flush();
    mRenderer.reset();
    if (mDriver)
        mDriver->flush();
    if (mDriver && mRenderer.hasEffect()) {
        // The materials draw through the driver's transforms: the caller's come back at the end.
        for (int i = 0; i < 3; ++i)
            mSavedTransforms[i] = mDriver->getTransform(static_cast<lumora::video::E_TRANSFORMATION_STATE>(i));
        mTransformsSaved = true;
        // Each batch is one draw of the driver, sent at once: the arrays change after it.
        mSavedBatching = mDriver->getOption(lumora::video::EVDO_BATCHING);
        mDriver->setOption(lumora::video::EVDO_BATCHING, false);
    }
    applyViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    mRenderer.applyMaskState(BufferedRenderer::kMaskOff, 0);
    if (mGL) {
        // The white bitmap may have no texture yet; layout is asked for it before a solid fill
        // needs it.
        BitmapInfoImpl* white = BitmapInfoImpl::layout(mWhite.get_ptr(), mDriver);
        mRenderer.setWhiteTexture(white ? BitmapInfoImpl::bindTexture(mDriver, white->getTexture()) : 0,
                                  white ? white->getTexture() : nullptr);
    }
    mMaskLevel = 0;
    mEffectDepth = 0;
    mDepth = 0;
    computeProjection();
}

// Closes the frame: sends what is queued, ends an open effect, drops references to the movie's
// bitmaps and restores what beginDisplay saved. The flush has to come first, because queued
// batches still need those textures and transforms.
void render_handler_lumora::endDisplay()
{
    mRenderer.flush();
    if (mEffectDepth > 0) {
        // An effect left open would leave its target bound.
        mEffectDepth = 1;
        endEffect(Effect::identity);
    }
    mRenderer.applyMaskState(BufferedRenderer::kMaskOff, 0);
    mMaskLevel = 0;
    // Nothing of this frame's movie stays held by the handler (the movie may be unloaded).
    mRenderer.setTexture(0, false);
    mRenderer.releaseMaterialTextures();
    for (Style* style : {&mFill[0], &mFill[1], &mLine}) {
        style->bitmap = nullptr;
        style->mode = kStyleOff;
    }
    // The flag pairs this with the save in beginDisplay, so a frame that saved nothing restores
    // nothing.
    if (mDriver && mTransformsSaved) {
        for (int i = 0; i < 3; ++i)
            mDriver->setTransform(static_cast<lumora::video::E_TRANSFORMATION_STATE>(i), mSavedTransforms[i]);
        mDriver->setOption(lumora::video::EVDO_BATCHING, mSavedBatching);
        mTransformsSaved = false;
    }
    if (mDriver && mGL) {
        // Hand OpenGL back as the driver's caches believe it to be.
        mGL->Disable(GL_STENCIL_TEST);
        mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Units 0 and 1 (overlay's backdrop) held this handler's textures.
        for (unsigned unit : {1u, 0u})
            unbindUnit(unit);
        mDriver->restoreShadowState();
    }
}

// Wraps an engine texture so that a bitmap can be built around it. A null texture yields default
// parameters rather than an error.
BitmapInfo::Params render_handler_lumora::createBitmapInfoParams(
    boost::intrusive_ptr<lumora::video::ITexture> const& texture)
{
    BitmapInfo::Params params;
    if (!texture)
        return params;
    params.format = 4;
    params.width = texture->getSize().Width;
    params.height = texture->getSize().Height;
    params.texture = create<EngineTexture>(texture);
    return params;
}

// The file name serves as both arguments of the lookup. Returns null without a driver or for a
// null or empty name.
boost::intrusive_ptr<lumora::video::ITexture> render_handler_lumora::getEngineTexture(char const* fileName)
{
    lumora::video::CTextureManager* textures = mDriver ? mDriver->getTextureManager() : nullptr;
    if (!textures || !fileName || !*fileName)
        return nullptr;
    return textures->getTexture(fileName, fileName);
}

void render_handler_lumora::layout(BitmapInfo* bitmap)
{
    // A host's engine texture is the driver's to upload.
    if (mGL && bitmap && !bitmap->getTexture())
        BitmapInfoImpl::layout(bitmap, mDriver);
}

// Lets go of the movie's textures outside the normal end of a frame. The queue is flushed first,
// since its batches may still use them.
void render_handler_lumora::reset()
{
    mRenderer.flush();
    // The unloaded movie's bitmaps may go: nothing here keeps their textures.
    mRenderer.setTexture(0, false);
    mRenderer.releaseMaterialTextures();
    for (Style* style : {&mFill[0], &mFill[1], &mLine})
        style->bitmap = nullptr;
    // The life token must still name this driver before the driver is asked for anything: the
    // handler can outlive it.
    if (mDriver && mGL && mDriverLife && mDriverLife->load() == mDriver) {
        // The unit OpenGL has active may be the driver's (between frames) or ours (mid-frame).
        GLint active = GL_TEXTURE0;
        mGL->GetIntegerv(GL_ACTIVE_TEXTURE, &active);
        unsigned const unit = static_cast<unsigned>(active - GL_TEXTURE0);
        if (unit < lumora::video::CCommonGLDriverBase::MaxTextureUnits)
            unbindUnit(unit);
    }
}

// Leaves a unit empty both in OpenGL and in the driver's records. The unit is made active on both
// sides, because the driver's idea of the active unit may differ from OpenGL's. Callers make sure
// that mDriver and mGL are set.
void render_handler_lumora::unbindUnit(unsigned unit)
{
    mDriver->setActiveTextureUnit(unit);
    mGL->ActiveTexture(GL_TEXTURE0 + unit);
    mGL->BindTexture(GL_TEXTURE_2D, 0);
    if (lumora::video::ITexture const* t = mDriver->getCachedTexture(lumora::video::ETT_2D, unit))
        mDriver->forgetTexture(t);
    // The driver skips binding a name it believes a unit still holds: without this, its next
    // texture on the unit would be drawn with none (black).
    if (unsigned const name = mDriver->getBoundTexture(lumora::video::ETT_2D, unit))
        mDriver->forgetTextureName(name);
}

// Redirects drawing into a bitmap, or back to the previous target when given null. Each call with
// a bitmap adds one entry to mTargets, saying whether a driver target was really pushed, so calls
// nest and the pops stay balanced. A null call with no entry left does nothing more than flush.
void render_handler_lumora::setTarget(BitmapInfo* bitmap)
{
    mRenderer.flush();
    if (!bitmap) {
        if (mTargets.empty())
            return;
        bool const pushed = mTargets.back();
        mTargets.pop_back();
        if (pushed && mDriver)
            mDriver->popRenderTarget();
    } else {
        bool pushed = false;
        auto* host = dynamic_cast<EngineTexture*>(bitmap->getTexture());
        if (host && mDriver && host->getTexture()) {
            // The render target is made at the first use and kept with the texture, so later calls
            // reuse it.
            if (!host->getRenderTarget())
                host->setRenderTarget(makeBitmapTarget(host->getTexturePtr()));
            if (host->getRenderTarget()) {
                mDriver->pushRenderTarget(host->getRenderTarget());
                pushed = true;
            }
        }
        // A refused target still takes its place, so that its setTarget(null) leaves nothing else.
        if (!pushed)
            logError("render: a bitmap without a texture that can be drawn into cannot be a target\n");
        mTargets.push_back(pushed);
    }
    // The y direction depends on whether a bitmap is being drawn into, so the projection is
    // rebuilt after each switch.
    computeProjection();
}

// Builds a target with the texture as its colour buffer. Colour is required, and null is returned
// without it; the stencil buffer is optional, and a target that could not get one is still
// returned.
boost::intrusive_ptr<lumora::video::IRenderTarget> render_handler_lumora::makeBitmapTarget(
    boost::intrusive_ptr<lumora::video::ITexture> const& texture)
{
    using lumora::video::IRenderTarget;
    boost::intrusive_ptr<lumora::video::IMultipleRenderTarget> target =
        mDriver->createMultipleRenderTarget(lumora::video::EAAS_NONE);
    if (!target || !target->addTarget(IRenderTarget::EAT_COLOR, texture, lumora::video::ETCMF_POSITIVE_X, 0))
        return nullptr;
    // Masks of a movie drawn into the bitmap need a stencil of their own.
    if (auto stencil = mDriver->createRenderBuffer(texture->getSize(), lumora::video::EPF_STENCIL8))
        target->addTarget(IRenderTarget::EAT_STENCIL, stencil);
    return target;
}

// Only ever enlarges the buffer. A request for 100000 vertices is cut to 65536, the number that
// indices 0 to 65535 can reach.
void render_handler_lumora::setBufferCapacity(int mode, int vertexCapacity)
{
    mRenderer.setBufferMode(mode);
    // Indices are 16 bits: a bigger buffer could not be drawn from.
    int const capacity = std::clamp(vertexCapacity, 0, 65536);
    if (capacity > mRenderer.getCapacity())
        mRenderer.ensureBufferCapacity(capacity, false);
}

void render_handler_lumora::endDisplayCallback()
{
    // The callback may have drawn through the driver: the viewport is this frame's again.
    applyViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
}

void render_handler_lumora::setContext(PlayerContext* context)
{
    mContext = context;
    mRenderer.setContext(context);
}

// Splits the colour transform for bitmap fills: the multipliers become the vertex colour, and the
// add terms go to the shader. A multiplier of 0.5 is stored as 127, and an add term of 51 becomes
// 0.2. It works on a clamped copy, so mCxForm itself is unchanged.
void render_handler_lumora::setStyleColorTransform(Style& style)
{
    CxForm cx = mCxForm;
    cx.clamp();
    style.color = Color(toByte(cx.m[0][0] * 255.0f), toByte(cx.m[1][0] * 255.0f), toByte(cx.m[2][0] * 255.0f),
                        toByte(cx.m[3][0] * 255.0f));
    style.hasAdditive = cx.m[0][1] > 0 || cx.m[1][1] > 0 || cx.m[2][1] > 0 || cx.m[3][1] > 0;
    for (int c = 0; c < 4; ++c)
        style.additive[c] = cx.m[c][1] / 255.0f;
}

void render_handler_lumora::fillStyleDisable(int fillSide)
{
    if (fillSide == 0 || fillSide == 1)
        mFill[fillSide].mode = kStyleOff;
}

void render_handler_lumora::fillStyleColor(int fillSide, Color const& color)
{
    if (fillSide != 0 && fillSide != 1)
        return;
    Style& s = mFill[fillSide];
    s.bitmap = mWhite;
    s.matrix = Matrix::identity;
    // The colour transform is applied to the colour whole, add terms included, so nothing is
    // left to add in the shader (adding it there as well would count the add terms twice).
    s.hasAdditive = false;
    s.color = mCxForm.transform(color);
    s.mode = kStyleColor;
}

// Stores the bitmap and a matrix that takes shape coordinates to bitmap pixels; drawMesh divides
// by the bitmap's size to get texture coordinates. The colour transform is read now, so it must be
// set before this call.
void render_handler_lumora::fillStyleBitmap(int fillSide, BitmapInfo* bitmap, Matrix const& m, BitmapWrapMode wrap)
{
    if (fillSide != 0 && fillSide != 1)
        return;
    Style& s = mFill[fillSide];
    s.mode = wrap == kWrapRepeat ? kStyleBitmapRepeat : kStyleBitmapClamp;
    s.bitmap = bitmap;
    s.matrix = m;
    setStyleColorTransform(s);
}

// The colour transform is applied here and not at drawing time, so a later change to it does not
// affect this line style.
void render_handler_lumora::lineStyleColor(Color color)
{
    mLine.mode = kStyleColor;
    mLine.color = mCxForm.transform(color);
}

// Selects the texture for the vertices queued next and tells whether there is anything to sample.
// Callers that draw bitmaps skip the draw on false.
bool render_handler_lumora::useBitmap(BitmapInfo* bitmap, bool repeat)
{
    if (!mGL) {
        // Without OpenGL the bitmap itself tells batches apart.
        mRenderer.setTexture(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(bitmap) & 0xFFFFFFFFu),
                             bitmap && bitmap->getKind() == BitmapInfo::kAlpha);
        return bitmap != nullptr;
    }
    // A host's engine texture stands in for the bitmap's pixels; other bitmaps get theirs from
    // the texture manager at their first draw.
    lumora::video::ITexture* texture = nullptr;
    bool alpha = false;
    BitmapInfo* source = nullptr;
    if (auto* host = bitmap ? dynamic_cast<EngineTexture*>(bitmap->getTexture()) : nullptr) {
        texture = host->getTexture();
    } else if (BitmapInfoImpl* impl = BitmapInfoImpl::layout(bitmap, mDriver)) {
        texture = impl->getTexture();
        alpha = impl->isAlpha();
        source = bitmap;
    }
    // Sampling is set before the bind, and at every use, because wrap and filter belong to the
    // texture: the same bitmap may be drawn repeated in one fill and clamped in the next.
    if (texture)
        setSampling(texture, bitmap, repeat);
    unsigned const name = texture ? BitmapInfoImpl::bindTexture(mDriver, texture) : 0;
    // The bitmap is passed along only when the pixels are its own and the bind succeeded; for a
    // host's texture that argument is null.
    mRenderer.setTexture(name, alpha, name ? source : nullptr, texture);
    return name != 0;
}

void render_handler_lumora::setSampling(lumora::video::ITexture* texture, BitmapInfo const* bitmap, bool repeat)
{
    using namespace lumora::video;
    E_TEXTURE_CLAMP const wrap = repeat ? ETC_REPEAT : ETC_CLAMP_TO_EDGE;
    texture->setWrap(ETCO_S, wrap);
    texture->setWrap(ETCO_T, wrap);
    // The bitmaps' textures have no mip-maps: a mip-map mode samples as its level filter.
    auto filter = [](BitmapInfo::FilterMode mode) {
        return mode == BitmapInfo::kFilterLinear || mode == BitmapInfo::kFilterLinearMipmapNearest ||
                       mode == BitmapInfo::kFilterLinearMipmapLinear
                   ? ETFT_LINEAR
                   : ETFT_NEAREST;
    };
    texture->setMinFilter(filter(bitmap->getMinFilter()));
    texture->setMagFilter(filter(bitmap->getMagFilter()));
}

void render_handler_lumora::drawMeshStrip(float const* coords, int vertexCount)
{
    drawMesh(BufferedRenderer::kTriangleStrip, coords, nullptr, vertexCount, nullptr, 0);
}

void render_handler_lumora::drawTriangleList(float const* coords, EdgeAA const* aa, int vertexCount,
                                             unsigned short const* indices, int indexCount)
{
    drawMesh(BufferedRenderer::kTriangles, coords, aa, vertexCount, indices, indexCount);
}

// Common path of the strip and list calls: checks whether anything would show, sets the add colour
// and texture, places the vertices, then fills in texture coordinates and edge alpha before
// queueing. The fill style read is that of side 0. Coordinates are x, y pairs, two floats for each
// vertex.
void render_handler_lumora::drawMesh(int primitive, float const* coords, EdgeAA const* aa, int n,
                                     unsigned short const* indices, int m)
{
    Style const& s = mFill[0];
    if (!coords || n <= 0 || s.mode == kStyleOff)
        return;
    // With both the alpha multiplier and the alpha add term at zero the result is fully
    // transparent, so the work is saved.
    if (mCxForm.m[3][0] == 0.0f && mCxForm.m[3][1] == 0.0f)
        return;
    // Such an antialiasing fringe is needed only once the shape is rotated, skewed or transformed
    // in 3D; an upright shape goes without it.
    if (aa && aa->onlyWhenTransformed && mMatrix.m01 == 0.0f && mMatrix.m10 == 0.0f && !hasTransform())
        return;
    mRenderer.setAdditiveColor(s.hasAdditive, s.additive);
    bool const bitmapFill = s.mode == kStyleBitmapRepeat || s.mode == kStyleBitmapClamp;
    // useBitmap stands first in the test because it must run for solid fills too, to select the
    // white texture. Its failure cancels bitmap fills only.
    if (!useBitmap(s.bitmap.get_ptr(), s.mode == kStyleBitmapRepeat) && bitmapFill)
        return;
    float const bw = bitmapFill && s.bitmap && s.bitmap->getWidth() > 0 ? static_cast<float>(s.bitmap->getWidth()) : 1.0f;
    float const bh =
        bitmapFill && s.bitmap && s.bitmap->getHeight() > 0 ? static_cast<float>(s.bitmap->getHeight()) : 1.0f;
    // This must come before the loop, which overwrites the zero texture coordinates and scales the
    // alpha written here.
    placeVertices(coords, n, s.color);
    for (int i = 0; i < n; ++i) {
        Vertex& v = mScratch[static_cast<std::size_t>(i)];
        if (bitmapFill) {
            float const cx = coords[2 * i];
            float const cy = coords[2 * i + 1];
            // Uses the shape's own coordinates, not the transformed ones, so the picture moves
            // with the shape. For x = 200, m00 = 0.05, the other terms zero and a bitmap 40 wide,
            // u is 10 / 40 = 0.25.
            v.u = (s.matrix.m00 * cx + s.matrix.m01 * cy + s.matrix.m02) / bw;
            v.v = (s.matrix.m10 * cx + s.matrix.m11 * cy + s.matrix.m12) / bh;
        }
        // Fades the fringe by scaling each vertex's alpha: 200 with an edge value of 0.5 becomes
        // 100.
        if (aa && aa->edges)
            v.color[3] = static_cast<std::uint8_t>(v.color[3] * aa->edges[i]);
    }
    // Indices decide how the vertices are joined: with them they are separate triangles, without
    // them one strip.
    if (indices && m > 0)
        mRenderer.queueIndexedTriangles(mScratch.data(), n, indices, m);
    else
        mRenderer.queueStrip(mScratch.data(), n);
}

// Fills the first n scratch vertices with transformed positions, the current depth and one colour.
// The array grows when needed and never shrinks, and its contents last only until the next call.
// The callers have already refused an empty list.
void render_handler_lumora::placeVertices(float const* coords, int n, Color const& color)
{
    if (static_cast<int>(mScratch.size()) < n)
        mScratch.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float const x = coords[2 * i];
        float const y = coords[2 * i + 1];
        Vertex& v = mScratch[static_cast<std::size_t>(i)];
        v.x = mMatrix.m00 * x + mMatrix.m01 * y + mMatrix.m02;
        v.y = mMatrix.m10 * x + mMatrix.m11 * y + mMatrix.m12;
        v.z = mDepth;
        v.u = v.v = 0;
        setColor(v, color);
    }
    // The 3D transform works on positions that the 2D matrix has already placed, stepping from
    // vertex to vertex by the size of Vertex.
    if (hasTransform())
        transformPositions(&mScratch[0].x, sizeof(Vertex), n);
}

// Draws an open line straight away instead of queueing it. What was queued before is flushed
// first, so that the line lands on top of it.
void render_handler_lumora::drawLineStrip(float const* coords, int n)
{
    if (!coords || n < 2 || mLine.mode == kStyleOff)
        return;
    mRenderer.flush();
    float const sx = std::sqrt(mMatrix.m00 * mMatrix.m00 + mMatrix.m01 * mMatrix.m01);
    float const sy = std::sqrt(mMatrix.m10 * mMatrix.m10 + mMatrix.m11 * mMatrix.m11);
    // Twips of the frame to screen pixels of the viewport.
    float const viewportScale = mFrameWidth > 0 ? static_cast<float>(mViewport[2]) * 20.0f / mFrameWidth : 1.0f;
    // Takes the mean of the two axis scales and converts twips to pixels at 20 to one. With an
    // identity matrix, a 40 twip line, a frame 11000 wide and a viewport of 1100 pixels,
    // viewportScale is 2 and the width is 4 pixels.
    float width = (sx + sy) * mLine.width * 0.5f / 20.0f * viewportScale;
    // Thin lines are kept at one pixel so that they do not vanish; the negated test also turns a
    // NaN into 1.
    if (!(width > 1.0f))
        width = 1.0f;
    placeVertices(coords, n, mLine.color);
    mRenderer.setAdditiveColor(false, nullptr);
    useBitmap(mWhite.get_ptr(), false);
    mRenderer.drawLineStrip(mScratch.data(), n, width);
}

// Draws one bitmap as a quad with the matrix and colour exactly as passed in; mMatrix, mCxForm and
// the fill styles play no part. Only the depth and the 3D transform come from the handler's state.
void render_handler_lumora::drawBitmap(Matrix const& m, BitmapInfo* bitmap, Rect const& rect, Rect const& uv,
                                       Color color)
{
    Point p0 = m.transform(Point(rect.x_min, rect.y_min));
    Point p1 = m.transform(Point(rect.x_max, rect.y_min));
    Point p2 = m.transform(Point(rect.x_min, rect.y_max));
    // An affine matrix turns a rectangle into a parallelogram, so the fourth corner follows from
    // the other three.
    Point p3(p1.x + p2.x - p0.x, p1.y + p2.y - p0.y);
    if (mPixelAlignment)
        alignToPixel(&p0, &p1, &p2, &p3);
    mRenderer.setAdditiveColor(false, nullptr);
    if (!useBitmap(bitmap, false))
        return;
    Vertex q[4];
    Point const* corners[4] = {&p0, &p1, &p2, &p3};
    float const us[4] = {uv.x_min, uv.x_max, uv.x_min, uv.x_max};
    float const vs[4] = {uv.y_min, uv.y_min, uv.y_max, uv.y_max};
    for (int i = 0; i < 4; ++i) {
        q[i].x = corners[i]->x;
        q[i].y = corners[i]->y;
        q[i].z = mDepth;
        q[i].u = us[i];
        q[i].v = vs[i];
        setColor(q[i], color);
    }
    if (hasTransform())
        transformPositions(&q[0].x, sizeof(Vertex), 4);
    // The two triangles share the edge from 1 to 2 and wind in opposite directions, so with face
    // culling on one of them would be missing.
    unsigned short const indices[6] = {0, 1, 2, 1, 2, 3};
    mRenderer.queueIndexedTriangles(q, 4, indices, 6);
}

// Draws a character from its cached geometry, redoing only what is marked dirty. Positions are
// kept already multiplied by the world matrix and colours already transformed, so whoever changes
// either must set the matching flag or the old picture stays.
void render_handler_lumora::draw(RenderCache* cache, Character* character)
{
    if (!cache || !character)
        return;
    int const count = cache->positions.size();
    // A changed vertex count rebuilds the array, and both flags are set because the new vertices
    // hold only texture coordinates.
    if (cache->vertices.size() != count) {
        cache->vertices.resize(count);
        for (int i = 0; i < count; ++i) {
            cache->vertices[i] = Vertex();
            cache->vertices[i].u = cache->uvs[i].x;
            cache->vertices[i].v = cache->uvs[i].y;
        }
        cache->positionsDirty = cache->colorsDirty = true;
    }
    if (cache->positionsDirty) {
        Matrix const& w = character->getWorldMatrix();
        for (int i = 0; i < count; ++i) {
            vector3df const& p = cache->positions[i];
            float x = w.m00 * p.x + w.m01 * p.y + w.m02;
            float y = w.m10 * p.x + w.m11 * p.y + w.m12;
            if (mPixelAlignment) {
                // Rounds to the nearest whole pixel and returns to twips. At 20 twips to the
                // pixel, 47 is 2.35 pixels, which becomes 2 pixels, or 40 twips.
                x = std::floor(0.5f + x * mPixelsPerTwip) * mTwipsPerPixel;
                y = std::floor(0.5f + y * mPixelsPerTwip) * mTwipsPerPixel;
            }
            cache->vertices[i].x = x;
            cache->vertices[i].y = y;
            cache->vertices[i].z = 0;
        }
        cache->positionsDirty = false;
    }
    if (cache->colorsDirty) {
        CxForm const& cx = character->getWorldCxForm();
        for (RenderCache::entry& e : cache->batches) {
            // The transformed colour is kept in the batch as well as in its vertices; the loop
            // stops at count in case a batch reaches past the end.
            e.transformedColor = cx.transform(e.color);
            for (int i = e.firstVertex; i < e.firstVertex + e.vertexCount && i < count; ++i)
                setColor(cache->vertices[i], e.transformedColor);
        }
        cache->colorsDirty = false;
    }
    if (count == 0)
        return;
    mRenderer.setAdditiveColor(false, nullptr);
    for (RenderCache::entry const& e : cache->batches) {
        // A batch whose vertex or index range leaves the arrays is skipped before any pointer into
        // them is formed.
        if (e.firstVertex < 0 || e.vertexCount <= 0 || e.firstVertex + e.vertexCount > count || e.firstIndex < 0 ||
            e.firstIndex + e.indexCount > cache->indices.size())
            continue;
        if (!useBitmap(e.bitmap, false))
            continue;
        // The pointer starts at the batch's first vertex, so the batch's indices count from there
        // and not from the start of the cache.
        mRenderer.queueIndexedTriangles(cache->vertices.data() + e.firstVertex, e.vertexCount,
                                        cache->indices.data() + e.firstIndex, e.indexCount);
    }
}

bool render_handler_lumora::isVisible(Rect const& r)
{
    return r.x_min <= mFrameWidth && r.x_max >= 0 && r.y_max >= 0 && r.y_min <= mFrameHeight;
}

// Starts drawing a mask shape into the stencil. The shape is drawn at the current level, which is
// then raised, so an outer mask draws at 0 and is tested at 1, and one nested in it draws at 1 and
// is tested at 2. Blend mode 20 marks the mask pass, during which the handler's own setBlendMode
// ignores requests.
void render_handler_lumora::beginSubmitMask()
{
    mRenderer.flush();
    mRenderer.setBlendMode(20);
    if (mMaskLevel == 0)
        mRenderer.applyMaskState(BufferedRenderer::kMaskStart, 0);
    mRenderer.applyMaskState(BufferedRenderer::kMaskDraw, mMaskLevel);
    ++mMaskLevel;
}

// Flushes the mask shape while the mask state still holds, then switches to normal drawing limited
// to the new level. Inside an effect normal drawing is mode 15, otherwise mode 0.
void render_handler_lumora::endSubmitMask()
{
    mRenderer.flush();
    mRenderer.setBlendMode(mEffectDepth > 0 ? 15 : 0);
    mRenderer.applyMaskState(BufferedRenderer::kMaskTest, mMaskLevel);
}

// Removes the innermost mask. The flush comes first so that content queued under the mask is still
// cut by it. A call without an open mask changes nothing else.
void render_handler_lumora::disableMask()
{
    mRenderer.flush();
    if (mMaskLevel <= 0)
        return;
    --mMaskLevel;
    if (mMaskLevel == 0) {
        mRenderer.applyMaskState(BufferedRenderer::kMaskOff, 0);
        return;
    }
    // What the inner mask marked goes back to the outer level, and the outer mask applies at
    // once (not only from the next blend mode change).
    int const mode = mRenderer.getBlendMode();
    mRenderer.applyMaskState(BufferedRenderer::kMaskTrim, mMaskLevel);
    mRenderer.setBlendMode(20);
    // Only the area covered matters here, so the texture coordinates are zero. The quad is flushed
    // inside the call, before the mode and mask state change again.
    drawFrameQuad(0, 0);
    mRenderer.setBlendMode(mode);
    mRenderer.applyMaskState(BufferedRenderer::kMaskTest, mMaskLevel);
}

// Takes a movie's blend mode, 0 to 14, and treats other numbers as 0. Plain drawing inside an
// effect becomes mode 15. Internal modes are set on mRenderer directly, since 20 passed through
// here would turn into 0.
void render_handler_lumora::setBlendMode(int mode)
{
    if (mRenderer.getBlendMode() == 20)
        return;
    // Numbers above the SWF's own are this layer's passes, never a movie's choice.
    if (mode < 0 || mode > 14)
        mode = 0;
    if (mode == 0 && mEffectDepth >= 1)
        mode = 15;
    mRenderer.setBlendMode(mode);
}

// Makes sure that t has a texture and render target of exactly this size. A target that already
// fits is reused, one of another size is released first, and a failure leaves t empty and returns
// false.
bool render_handler_lumora::makeTarget(Target& t, int width, int height)
{
    if (t.target && (t.width != width || t.height != height))
        freeTarget(t);
    lumora::video::CTextureManager* textures = mDriver ? mDriver->getTextureManager() : nullptr;
    if (t.target || !textures)
        return t.target != nullptr;
    // The address of t goes into the name, so the two effect targets never claim the same texture
    // in the manager.
    char name[48];
    std::snprintf(name, sizeof name, "vecta_target_0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&t)));
    lumora::video::STextureDesc desc;
    desc.Format = lumora::video::EPF_R8G8B8A8;
    desc.Size = lumora::core::dimension2d<int>(width, height);
    desc.HasMipmaps = false;
    desc.IsRenderTarget = true;
    t.texture = textures->addTexture(name, desc, false);
    if (t.texture) {
        t.texture->setMinFilter(lumora::video::ETFT_LINEAR);
        t.texture->setMagFilter(lumora::video::ETFT_LINEAR);
        t.texture->setWrap(lumora::video::ETCO_S, lumora::video::ETC_CLAMP_TO_EDGE);
        t.texture->setWrap(lumora::video::ETCO_T, lumora::video::ETC_CLAMP_TO_EDGE);
        t.target = makeBitmapTarget(t.texture);
    }
    if (!t.target) {
        logError("render: the effect target of %d x %d cannot be made\n", width, height);
        freeTarget(t);
        return false;
    }
    t.width = width;
    t.height = height;
    return true;
}

void render_handler_lumora::freeTarget(Target& t)
{
    // The texture leaves the manager as its last holder here lets go.
    t = Target();
}

// Starts drawing into an offscreen target. Only the outermost call does so; nested ones are just
// counted, and their content joins the same picture. If the targets cannot be made, mCurrentTarget
// is null, drawing goes on into the current target, and endEffect applies no filters.
void render_handler_lumora::beginEffect()
{
    ++mEffectDepth;
    if (mEffectDepth > 1)
        return;
    mRenderer.flush();
    mRenderer.setBlendMode(15);
    // The target's stencil is its own: masks of the screen apply to the final pass only.
    mSavedMaskLevel = mMaskLevel;
    mMaskLevel = 0;
    mRenderer.applyMaskState(BufferedRenderer::kMaskOff, 0);
    if (!mGL)
        return;
    GLint maxSize = 2048;
    mGL->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Keeps the size between 512 and the largest texture OpenGL allows: a viewport 300 wide gets
    // 512, and one 8000 wide gets 4096 where that is the limit.
    int const w = std::clamp(mViewport[2], kEffectTargetSize, std::max(kEffectTargetSize, static_cast<int>(maxSize)));
    int const h = std::clamp(mViewport[3], kEffectTargetSize, std::max(kEffectTargetSize, static_cast<int>(maxSize)));
    if (!makeTarget(mTargetA, w, h) || !makeTarget(mTargetB, w, h)) {
        mCurrentTarget = nullptr;
        return;
    }
    mCurrentTarget = &mTargetA;
    // A target may be larger than the viewport, so only this part of it is drawn into and later
    // sampled.
    mEffectViewport[0] = std::min(mViewport[2], mTargetA.width);
    mEffectViewport[1] = std::min(mViewport[3], mTargetA.height);
    mDriver->pushRenderTarget(mTargetA.target);
    applyViewport(0, 0, mEffectViewport[0], mEffectViewport[1]);
    // Clearing obeys the colour and stencil write masks, so both are opened first; otherwise
    // remains of an earlier effect could survive.
    mGL->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mGL->ClearColor(0, 0, 0, 0);
    mGL->StencilMask(0xFF);
    mGL->ClearStencil(0);
    mGL->Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The calls above went straight to OpenGL, so the renderer is told that the state it knew may
    // no longer hold.
    mRenderer.markDriverStateChanged();
}

// Draws a quad over the whole movie frame with the selected texture and blend mode, and flushes at
// once because callers change state right after it. The two arguments are the used share of the
// texture in each direction.
void render_handler_lumora::drawFrameQuad(float umax, float vmax)
{
    Vertex q[4];
    float const xs[4] = {mFrameX0, mFrameX0 + mFrameWidth, mFrameX0, mFrameX0 + mFrameWidth};
    float const ys[4] = {mFrameY0, mFrameY0, mFrameY0 + mFrameHeight, mFrameY0 + mFrameHeight};
    // Targets hold their rows bottom up: the frame's top is the texture's upper edge.
    float const us[4] = {0, umax, 0, umax};
    float const vs[4] = {vmax, vmax, 0, 0};
    bool const flip = drawingIntoBitmap();
    for (int i = 0; i < 4; ++i) {
        q[i].x = xs[i];
        q[i].y = ys[i];
        q[i].u = us[i];
        // When drawing into a bitmap the rows run the other way, so v is mirrored within the used
        // part: with vmax = 0.75, 0.75 becomes 0 and 0 becomes 0.75.
        q[i].v = flip ? vmax - vs[i] : vs[i];
    }
    unsigned short const indices[6] = {0, 1, 2, 1, 2, 3};
    mRenderer.queueIndexedTriangles(q, 4, indices, 6);
    mRenderer.flush();
}

// Runs one pass over the effect picture with the blend mode the caller has set. With intoTarget
// the result goes to the other target, which then becomes the current one, so a texture is never
// read and written in the same pass. Without it the picture goes to whatever target is bound,
// which is how the last pass reaches the screen.
void render_handler_lumora::postProcess(bool intoTarget)
{
    if (!mCurrentTarget)
        return;
    Target* source = mCurrentTarget;
    Target* destination = source == &mTargetA ? &mTargetB : &mTargetA;
    if (intoTarget) {
        mDriver->pushRenderTarget(destination->target);
        applyViewport(0, 0, mEffectViewport[0], mEffectViewport[1]);
    }
    mRenderer.setTexture(BitmapInfoImpl::bindTexture(mDriver, source->texture.get()), false, nullptr,
                         source->texture.get());
    // Samples only the part that was drawn: a 300 pixel viewport in a 512 texture gives about
    // 0.586.
    drawFrameQuad(static_cast<float>(mEffectViewport[0]) / static_cast<float>(source->width),
                  static_cast<float>(mEffectViewport[1]) / static_cast<float>(source->height));
    if (intoTarget)
        mDriver->popRenderTarget();
    mCurrentTarget = destination;
}

// Closes an effect. At the outermost level it leaves the offscreen target, runs the filters in
// order from one target to the other, and draws the result back under the masks that were active
// at beginEffect. Nested calls only lower the count, so their effect is not applied. Without an
// open effect it does nothing.
void render_handler_lumora::endEffect(Effect const& effect)
{
    if (mEffectDepth <= 0)
        return;
    --mEffectDepth;
    if (mEffectDepth != 0)
        return;
    mRenderer.flush();
    int const maskLevel = mSavedMaskLevel;
    mMaskLevel = maskLevel;
    // The filter passes must cover the whole picture, so masks stay off until the final pass.
    mRenderer.applyMaskState(BufferedRenderer::kMaskOff, 0);
    // Nothing was redirected in this case, so there is no target to pop; only the mask test and
    // the normal blend mode are put back.
    if (!mGL || !mCurrentTarget) {
        if (maskLevel > 0)
            mRenderer.applyMaskState(BufferedRenderer::kMaskTest, maskLevel);
        mRenderer.setBlendMode(0);
        return;
    }
    // Back to what was drawn into before; each pass draws into the other target and leaves it.
    mDriver->popRenderTarget();
    for (Filter const& f : effect.filters) {
        // A blur runs as two one-dimensional passes, mode 17 across with a step divided by the
        // width and mode 18 down with a step divided by the height, which costs far fewer samples
        // than a square kernel.
        if (f.filterId == 1) {
            float const bx = f.blurX;
            float const by = f.blurY;
            float const w = static_cast<float>(mCurrentTarget->width);
            float const h = static_cast<float>(mCurrentTarget->height);
            // The sampling step is in target texels; the target's pixels are the viewport's.
            if (bx > 1) {
                // A blur of 10 gives a step of 9 / 4.5 = 2 texels, and dividing by the target's
                // width turns it into texture coordinates.
                mRenderer.setBlurSize(std::max(0.0f, (bx - 1) / 4.5f) / w);
                mRenderer.setBlendMode(17);
                postProcess(true);
            }
            // The vertical pass also runs when neither direction exceeds 1, then with a step of
            // zero or that of by, so a blur filter always makes at least one pass.
            if (by > 1 || !(bx > 1)) {
                mRenderer.setBlurSize(std::max(0.0f, (by - 1) / 4.5f) / h);
                mRenderer.setBlendMode(18);
                postProcess(true);
            }
        } else if (f.filterId == 6) {
            mRenderer.setColorMatrix(f.colorMatrix, f.colorOffset);
            mRenderer.setBlendMode(19);
            postProcess(true);
        }
    }
    // The passes left the viewport at the effect's size, so the frame's own is set before the
    // result is drawn back.
    applyViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    if (maskLevel > 0)
        mRenderer.applyMaskState(BufferedRenderer::kMaskTest, maskLevel);
    mRenderer.setBlendMode(16);
    postProcess(false);
    mRenderer.setBlendMode(0);
    mCurrentTarget = nullptr;
}

} // namespace vecta
