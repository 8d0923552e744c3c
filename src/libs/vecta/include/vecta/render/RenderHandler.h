#pragma once
// What display objects ask of the renderer that draws them. The player draws nothing by
// itself: shapes, bitmaps and text hand their geometry (twips) to the one handler installed
// for the process, which batches it for the engine. Without a handler nothing is drawn and
// every rectangle counts as visible.
//
// Per frame and movie: setCamera, setBlendMode(0), setContext, beginDisplay; then styles and
// geometry (setMatrix, setCxForm, fill/line styles, drawMeshStrip/drawTriangleList/
// drawLineStrip, drawBitmap, draw of a recorded cache); masks, blend modes and effects around
// what they apply to; endDisplay and setContext(null).
#include <cstdint>
#include <string>
#include <unordered_map>

#include <boost/intrusive_ptr.hpp>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Point.h"
#include "vecta/core/Rect.h"
#include "vecta/core/Transform.h"
#include "vecta/render/BitmapInfo.h"

namespace lumora::video {
class ITexture;
}

namespace vecta {

class BitmapInfo;
class Character;
class PlayerContext;
class RenderCache;
struct Effect;
struct Image;

// The one vertex format of the render layer (24 bytes): texture coordinates, colour bytes
// R, G, B, A, position.
struct Vertex {
    float u = 0;
    float v = 0;
    std::uint8_t color[4] = {255, 255, 255, 255};
    float x = 0;
    float y = 0;
    float z = 0;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is shared with the engine buffers");

// The anti-aliasing fringe of a mesh: one byte per vertex (1 on the outline, 0 on the outer
// edge, which fades out). With onlyWhenTransformed the fringe is drawn only while the matrix
// rotates or skews or a 3-D transform is active (axis-aligned outlines need none).
struct EdgeAA {
    std::uint8_t const* edges = nullptr;
    bool onlyWhenTransformed = false;
};

class RenderHandler {
public:
    enum BitmapKind { kBitmapRGB = 1, kBitmapRGBA = 3 };
    enum BitmapWrapMode { kWrapRepeat = 0, kWrapClamp = 1 };
    // Debug drawing: 0 draws normally; 1 draws every batch untextured in its vertex colours,
    // blended; any other value draws the edges of every triangle, unblended.
    enum RenderMode { kRenderNormal = 0, kRenderFlat = 1, kRenderEdges = 2 };
    // 0: every flush starts the next batch at the start of the buffers; 1: after the previous one.
    enum BufferMode { kBufferRestart = 0, kBufferAppend = 1 };

    virtual ~RenderHandler() = default;

    // A bitmap of the image (its pixels are taken); the default keeps them in memory.
    virtual BitmapInfo* createBitmapInfo(int kind, int width, int height, Image* image);

    // The parameters of a bitmap that shows an engine texture (format 4), all zero without one.
    virtual BitmapInfo::Params createBitmapInfoParams(boost::intrusive_ptr<lumora::video::ITexture> const& texture);
    // The engine's texture of an image file (its texture manager loads it), or null; the
    // default has no engine and finds none.
    virtual boost::intrusive_ptr<lumora::video::ITexture> getEngineTexture(char const* fileName);
    // Makes the bitmap's texture now rather than at its first draw; the default has none.
    virtual void layout(BitmapInfo* /*bitmap*/) {}
    // Once, when the library installs the handler.
    virtual void open() {}
    // The movie is unloaded: what is queued is drawn and no texture of it stays held.
    virtual void reset() {}
    // Draws into the bitmap's texture until the matching setTarget(null), which goes back to
    // what was drawn into before. Targets nest.
    virtual void setTarget(BitmapInfo* /*bitmap*/) {}
    virtual void setRenderMode(int /*mode*/) {}
    virtual void setBufferCapacity(int /*mode*/, int /*vertexCapacity*/) {}
    // Screens, cursors and the device orientation are the host's: the engine handler ignores
    // them and the projection never depends on the orientation.
    virtual void renderScreen(int /*screen*/) {}
    virtual void setCursor(int /*cursor*/) {}
    virtual void setOrientation(int /*orientation*/) {}
    virtual int getOrientation() const { return 0; }

    // Frame: the viewport in screen pixels and the movie rectangle (twips) shown in it.
    virtual void beginDisplay(Color /*background*/, int /*viewportX*/, int /*viewportY*/, int /*viewportWidth*/,
                              int /*viewportHeight*/, float /*x0*/, float /*x1*/, float /*y0*/, float /*y1*/)
    {
    }
    virtual void endDisplay() {}
    virtual void setContext(PlayerContext*) {}
    // Submits what is queued (before a native callback draws, or when the caller needs it).
    virtual void flush() {}
    // Clears the frame buffer, and reads a rectangle of it back as 4 bytes per pixel. The
    // engine's handler does neither: callers must not rely on read-back pixels.
    virtual void clearFrameBuffer() {}
    virtual void readFrameBuffer(int /*x*/, int /*y*/, int /*width*/, int /*height*/, unsigned char* /*out*/) {}

    // The current matrix (twips to movie twips) and colour transform of following geometry.
    virtual void setMatrix(Matrix const&) {}
    virtual void setCxForm(CxForm const&) {}

    // Styles. Meshes are painted with fill style 0; strips with the line style.
    virtual void fillStyleDisable(int /*fillSide*/) {}
    virtual void fillStyleColor(int /*fillSide*/, Color const&) {}
    // The matrix maps twips to bitmap pixels.
    virtual void fillStyleBitmap(int /*fillSide*/, BitmapInfo*, Matrix const&, BitmapWrapMode) {}
    virtual void lineStyleDisable() {}
    virtual void lineStyleColor(Color) {}
    virtual void lineStyleWidth(float /*twips*/) {}

    // Geometry: x, y float pairs in twips.
    virtual void drawMeshStrip(float const* /*coords*/, int /*vertexCount*/) {}
    virtual void drawTriangleList(float const* /*coords*/, EdgeAA const* /*aa*/, int /*vertexCount*/,
                                  unsigned short const* /*indices*/, int /*indexCount*/)
    {
    }
    virtual void drawLineStrip(float const* /*coords*/, int /*vertexCount*/) {}
    // Draws the part uv (0..1) of the bitmap into rect (twips), through the matrix.
    virtual void drawBitmap(Matrix const& matrix, BitmapInfo* bitmap, Rect const& rect, Rect const& uv,
                            Color color) = 0;
    // Replays recorded textured triangles through the character's world matrix and colour
    // transform.
    virtual void draw(RenderCache*, Character*) {}

    // Whether a rectangle in screen twips can be seen.
    virtual bool isVisible(Rect const& bound) = 0;

    // Masks: what is drawn between begin and end submit becomes the mask for what follows
    // until it is disabled; masks nest.
    virtual void beginSubmitMask() {}
    virtual void endSubmitMask() {}
    virtual void disableMask() {}
    virtual void setBlendMode(int) {}
    // Around children drawn through a filter pass (blur, colour matrix).
    virtual void beginEffect() {}
    virtual void endEffect(Effect const&) {}
    // Around a native display callback, so that the handler can flush and restore its state.
    virtual void beginDisplayCallback() {}
    virtual void endDisplayCallback() {}

    // The camera of 3-D clips: distance from the movie plane and near value from the field of
    // view across the frame width; empties the transform stack.
    virtual void setCamera(float fieldOfView, Size const& size);
    // The eye's distance from the movie plane for a field of view (degrees) across a width.
    static float cameraDistance(float fieldOfView, int width);
    float getCameraDistance() const { return mCameraDistance; }
    // The composite transforms of enclosing 3-D clips.
    void pushTransform(Transform const& transform, Character* character);
    void popTransform();
    // The top transform (identity when empty) and the clip that pushed it (null when empty).
    Character* getCompositeTransform(Transform& out) const;
    bool hasTransform() const { return mTransforms.size() != 0; }
    // Applies the top transform to (x, y, 0) of each position (x, y, z floats at the stride).
    void transformPositions(float* positions, int strideBytes, int count) const;
    // Moves the quad (top-left, top-right, bottom-left, bottom-right) sideways by the smaller
    // offset that puts one of its left or right corners on a whole screen pixel.
    void alignToPixel(Point* p0, Point* p1, Point* p2, Point* p3) const;

    // The root sets these every frame: screen pixels per movie pixel, and derived factors.
    void setPixelScale(float pixelScale);
    float getPixelScale() const { return mPixelScale; }
    float getPixelsPerTwip() const { return mPixelsPerTwip; }
    float getTwipsPerPixel() const { return mTwipsPerPixel; }

    // Bitmaps made by this handler and shared by key (the gradient bitmaps of fill styles with
    // the same records). Holders keep their own reference; a bitmap nobody holds is gone.
    BitmapInfo* findSharedBitmap(std::string const& key) const;
    void addSharedBitmap(std::string const& key, BitmapInfo* bitmap);

    bool mPixelAlignment = true;
    // The screen being drawn (set by the movie front end around its draw; 0 otherwise).
    int mCurrentScreen = 0;
    float mCameraDistance = 1000.0f;
    float mFieldOfView = 90.0f;
    float mNearValue = 1.0f;
    Size mCameraSize;

protected:
    array<Transform> mTransforms;
    array<Character*> mTransformCharacters;
    float mPixelScale = 1.0f;
    float mPixelsPerTwip = 1.0f;
    float mTwipsPerPixel = 1.0f;

private:
    std::unordered_map<std::string, weak_ptr<BitmapInfo>> mSharedBitmaps;
    std::size_t mSharedPruneAt = 64;
};

void setRenderHandler(RenderHandler* handler);
RenderHandler* getRenderHandler();

namespace render {
// The bound of the mask being drawn, kept for whoever asks for it.
void setMaskBound(Rect const& bound);
Rect const& getMaskBound();
} // namespace render

// A distinct, opaque colour per batch number (low byte red), for debug drawing.
std::uint32_t getBatchColor(int n);

} // namespace vecta
