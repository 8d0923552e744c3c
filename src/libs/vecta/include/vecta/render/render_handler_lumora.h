#pragma once
// The render handler over the engine's OpenGL ES 2.0 driver. It turns the player's drawing calls
// into batched draws (BufferedRenderer): geometry is transformed on the processor into screen
// twips, projected by the frame's camera, and drawn with the Flash effect's techniques
// (BlendTechniques.h): the materials of the engine's "vecta_effects.lsdb" when its effect
// source has it, else programs compiled here. Masks use the stencil buffer; blur and colour-matrix
// filters draw the clip into a target of the viewport's size (at least 512 x 512) and back
// through full-frame passes. Bitmaps and targets are textures
// of the engine's texture manager, bound through the driver. At the end of a display the driver's cached state is sent again,
// so the engine carries on as if nothing had happened.
#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <memory>
#include <vector>

#include "lumora/core/CMatrix4.h"
#include "vecta/core/RefCounted.h"
#include "vecta/render/BufferedRenderer.h"
#include "vecta/render/RenderHandler.h"

namespace lumora::video {
class COpenGLES2Driver;
class IRenderTarget;
class ITexture;
struct SGLDispatch;
} // namespace lumora::video

namespace vecta {

class BitmapInfo;

class render_handler_lumora : public RenderHandler {
public:
    // A null driver gives a handler that batches and counts but draws nothing.
    explicit render_handler_lumora(lumora::video::COpenGLES2Driver* driver);
    ~render_handler_lumora() override;

    BitmapInfo::Params createBitmapInfoParams(boost::intrusive_ptr<lumora::video::ITexture> const& texture) override;
    boost::intrusive_ptr<lumora::video::ITexture> getEngineTexture(char const* fileName) override;
    void layout(BitmapInfo* bitmap) override;
    void reset() override;
    void setTarget(BitmapInfo* bitmap) override;
    void setRenderMode(int mode) override { mRenderer.setRenderMode(mode); }
    void setBufferCapacity(int mode, int vertexCapacity) override;
    void beginDisplay(Color background, int viewportX, int viewportY, int viewportWidth, int viewportHeight, float x0,
                      float x1, float y0, float y1) override;
    void endDisplay() override;
    void setContext(PlayerContext* context) override;
    void flush() override { mRenderer.flush(); }
    void setMatrix(Matrix const& m) override { mMatrix = m; }
    void setCxForm(CxForm const& cx) override { mCxForm = cx; }
    void fillStyleDisable(int fillSide) override;
    void fillStyleColor(int fillSide, Color const& color) override;
    void fillStyleBitmap(int fillSide, BitmapInfo* bitmap, Matrix const& m, BitmapWrapMode wrap) override;
    void lineStyleDisable() override { mLine.mode = kStyleOff; }
    void lineStyleColor(Color color) override;
    void lineStyleWidth(float width) override { mLine.width = width; }
    void drawMeshStrip(float const* coords, int vertexCount) override;
    void drawTriangleList(float const* coords, EdgeAA const* aa, int vertexCount, unsigned short const* indices,
                          int indexCount) override;
    void drawLineStrip(float const* coords, int vertexCount) override;
    void drawBitmap(Matrix const& m, BitmapInfo* bitmap, Rect const& rect, Rect const& uv, Color color) override;
    void draw(RenderCache* cache, Character* character) override;
    bool isVisible(Rect const& bound) override;
    void beginSubmitMask() override;
    void endSubmitMask() override;
    void disableMask() override;
    void setBlendMode(int mode) override;
    void beginEffect() override;
    void endEffect(Effect const& effect) override;
    void beginDisplayCallback() override { mRenderer.flush(); }
    void endDisplayCallback() override;

    BufferedRenderer& getRenderer() { return mRenderer; }
    int getMaskLevel() const { return mMaskLevel; }
    int getEffectDepth() const { return mEffectDepth; }
    // Targets set by setTarget and not yet left (refused ones included).
    int getTargetDepth() const { return static_cast<int>(mTargets.size()); }

private:
    enum StyleMode { kStyleOff = 0, kStyleColor = 1, kStyleBitmapRepeat = 2, kStyleBitmapClamp = 3 };
    struct Style {
        int mode = kStyleOff;
        Color color{255, 255, 255, 255};
        smart_ptr<BitmapInfo> bitmap;
        Matrix matrix;
        bool hasAdditive = false;
        float additive[4] = {0, 0, 0, 0};
        float width = 0;
    };
    // An effect target: a texture of the engine's texture manager ("vecta_target_0x%x") and the
    // driver's render target over it, with a stencil of its own.
    struct Target {
        boost::intrusive_ptr<lumora::video::ITexture> texture;
        boost::intrusive_ptr<lumora::video::IRenderTarget> target;
        int width = 0;
        int height = 0;
    };

    // The scratch vertices of the coordinates through the current matrix (and 3-D transform),
    // in one colour, texture coordinates 0.
    void placeVertices(float const* coords, int n, Color const& color);
    void drawMesh(int primitive, float const* coords, EdgeAA const* aa, int n, unsigned short const* indices, int m);
    // Binds the bitmap's texture as the batch texture with the wrap mode; false without one.
    bool useBitmap(BitmapInfo* bitmap, bool repeat);
    // Wrap and filters of the texture, from the bitmap (the driver sends them when it binds it).
    static void setSampling(lumora::video::ITexture* texture, BitmapInfo const* bitmap, bool repeat);
    void setStyleColorTransform(Style& style);
    void applyViewport(int x, int y, int w, int h);
    bool makeTarget(Target& t, int width, int height);
    void freeTarget(Target& t);
    void postProcess(bool intoTarget);
    // A quad over the whole frame, drawn at once with the current blend mode.
    void drawFrameQuad(float umax, float vmax);
    // Leaves a texture unit with no texture bound, and the driver knowing it: a texture the
    // driver bound there before is bound again when it next asks for it.
    void unbindUnit(unsigned unit);
    void computeProjection();
    // A render target over the texture with a stencil for masks; null when it cannot be made.
    boost::intrusive_ptr<lumora::video::IRenderTarget> makeBitmapTarget(
        boost::intrusive_ptr<lumora::video::ITexture> const& texture);
    // Drawing into a bitmap's texture: its rows are kept top down, so that the bitmap shows
    // upright where it is drawn.
    bool drawingIntoBitmap() const { return !mTargets.empty() && mTargets.back(); }

    lumora::video::COpenGLES2Driver* mDriver;
    // Empties when the driver goes: a movie unloaded after it must not reach it.
    std::shared_ptr<std::atomic<lumora::video::COpenGLES2Driver*>> mDriverLife;
    lumora::video::SGLDispatch const* mGL = nullptr;
    BufferedRenderer mRenderer;
    PlayerContext* mContext = nullptr;
    float mFrameX0 = 0, mFrameY0 = 0, mFrameWidth = 0, mFrameHeight = 0;
    // This frame's viewport in OpenGL window coordinates (rows from the bottom).
    int mViewport[4] = {0, 0, 0, 0};
    int mFramebufferHeight = 0;
    Matrix mMatrix;
    CxForm mCxForm;
    Style mFill[2];
    Style mLine;
    int mMaskLevel = 0;
    int mEffectDepth = 0;
    Target mTargetA;
    Target mTargetB;
    Target* mCurrentTarget = nullptr;
    int mEffectViewport[2] = {0, 0};
    int mSavedMaskLevel = 0;
    float mDepth = 0;
    std::vector<Vertex> mScratch;
    // One entry per setTarget of a bitmap: whether its render target was pushed.
    std::vector<bool> mTargets;
    smart_ptr<BitmapInfo> mWhite;
    // The driver's world, view and projection of the caller, while a display draws with materials.
    lumora::core::CMatrix4<float> mSavedTransforms[3];
    bool mTransformsSaved = false;
    bool mSavedBatching = false;
};

} // namespace vecta
