#pragma once
// The batching back end of the engine render handler: vertices and 16-bit indices of
// consecutive draws collect in one array pair and go out as one indexed draw when something
// the draw depends on changes (texture, primitive type, blend mode, mask state, additive
// colour) or the room runs out. Each blend mode draws with a technique of the Flash effect
// (BlendTechniques.h): normal drawing, multiply, screen, overlay, drawing into an effect target,
// the final effect pass, the two blur passes and the colour matrix. Given the effect's material
// renderer (useEffect), batches go out through the driver: one material per blend mode, the
// arrays behind two engine buffers, masks as the pass's stencil state. Without it the renderer
// compiles the same table itself. Without an OpenGL table nothing is drawn but every batch is
// counted, which is what the batching tests and benchmarks read.
#include <boost/intrusive_ptr.hpp>

#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/render/BlendTechniques.h"
#include "vecta/render/RenderHandler.h"

namespace lumora::video {
struct SGLDispatch;
class CMaterial;
class CMaterialRenderer;
class CVertexStreams;
class IBuffer;
class ITexture;
class IVideoDriver;
} // namespace lumora::video

namespace vecta {

class BitmapInfo;
class PlayerContext;

class BufferedRenderer {
public:
    enum Primitive { kTriangles = 6, kTriangleStrip = 4, kLineStrip = 1 };
    enum MaskState { kMaskOff = 0, kMaskStart = 1, kMaskDraw = 2, kMaskTest = 3, kMaskTrim = 4 };
    static constexpr int kBlendModeCount = blend::kBlendModeCount;
    // The blend mode whose material draws the debug render modes.
    static constexpr int kDebugBlendMode = blend::kBlendModeCount - 1;

    struct Batch {
        int primitive = kTriangleStrip;
        int vertexStart = 0;
        int indexStart = 0;
        int vertexCount = 0;
        int indexCount = 0;
    };

    struct Stats {
        int drawCalls = 0;
        int vertices = 0;
        int indices = 0;
    };

    explicit BufferedRenderer(lumora::video::SGLDispatch const* gl);
    ~BufferedRenderer();
    BufferedRenderer(BufferedRenderer const&) = delete;
    BufferedRenderer& operator=(BufferedRenderer const&) = delete;

    // Resets the batch to empty at the start of a frame.
    void reset();
    void ensureBufferCapacity(int count, bool force);
    void queueIndexedTriangles(Vertex const* vertices, int n, unsigned short const* indices, int m);
    // Appends a strip to the current strip batch, joined to the previous one by degenerate
    // triangles.
    void queueStrip(Vertex const* vertices, int n);
    // Draws a line strip at once with the given width in pixels.
    void drawLineStrip(Vertex const* vertices, int n, float width);
    // A GL texture name (0: none), whether it holds alpha only and the engine texture of that
    // name; with the bitmap it was made from, the texture is brought up to date before the batch
    // draws (glyph caches write into their bitmaps until the flush unlocks them).
    void setTexture(unsigned texture, bool alphaTexture, BitmapInfo* source = nullptr,
                    lumora::video::ITexture* engineTexture = nullptr);
    unsigned getTexture() const { return mTexture; }
    void setBlendMode(int mode);
    int getBlendMode() const { return mBlendMode; }
    void setAdditiveColor(bool on, float const* rgba);
    bool hasAdditiveColor() const { return mHasAdditive; }
    float const* getAdditiveColor() const { return mAdditive; }
    void applyMaskState(int state, int level);
    void setContext(PlayerContext* context) { mContext = context; }
    // The projection of the frame (column major), sent with every draw.
    void setProjection(float const* matrix);
    // The blur passes' step, in texture coordinates of the target they read.
    void setBlurSize(float size) { mBlurSize = size; }
    void setColorMatrix(float const* matrix16, float const* offset4);
    // The viewport in window coordinates of the target drawn into (overlay reads under it).
    void setViewport(int x, int y, int width, int height);
    void flush();

    // RenderHandler::RenderMode: debug drawing with the white texture (an alpha texture), through
    // the debug blend mode's material when there is an effect.
    void setRenderMode(int mode) { mRenderMode = mode; }
    int getRenderMode() const { return mRenderMode; }
    void setWhiteTexture(unsigned texture, lumora::video::ITexture* engineTexture = nullptr);
    // RenderHandler::BufferMode.
    void setBufferMode(int mode) { mBufferMode = mode; }
    int getBufferMode() const { return mBufferMode; }
    // The number of the current batch in this frame (buffer mode 1 counts up; mode 0 stays 0).
    int getBatchIndex() const { return mBatchIndex; }

    // Draws from now on through the driver with materials of the effect's renderer, one per blend
    // mode that has a technique; a null renderer goes back to the renderer's own programs.
    void useEffect(lumora::video::IVideoDriver* driver, boost::intrusive_ptr<lumora::video::CMaterialRenderer> const& renderer);
    // A new material of the renderer for the blend mode, drawing with the named technique.
    void createBlendModeMaterial(boost::intrusive_ptr<lumora::video::CMaterialRenderer> const& renderer, int mode,
                                 char const* name);
    bool hasEffect() const { return mDriver != nullptr; }
    // The material of a blend mode (null for one without).
    lumora::video::CMaterial* getMaterial(int mode) const;
    // Draws the renderer made through the effect's materials (the others were its own programs).
    int getMaterialDraws() const { return mMaterialDraws; }
    // No material holds a texture any more (the movie that drew them may go).
    void releaseMaterialTextures();
    // OpenGL state was changed behind the driver: it is sent again before the next material draw.
    void markDriverStateChanged() { mDriverStale = true; }

    int getCapacity() const { return mCapacity; }
    Batch const& getBatch() const { return mBatch; }
    Stats const& getStats() const { return mStats; }
    void resetStats() { mStats = Stats(); }
    bool hasGL() const { return mGL != nullptr; }

private:
    // A compiled technique: its program and where its inputs are (-1: it has none).
    struct Program {
        unsigned program = 0;
        int position = -1, uv = -1, color = -1, mvp = -1;
        int uniforms[blend::kParameterCount];
        Program();
    };
    void buildPrograms();
    void applyBlendState(blend::Technique const& technique);
    void applyStencil();
    // Copies the pixels under the viewport into the backdrop texture (unit 1).
    bool copyBackdrop();
    // Flushes when the batch cannot take n more vertices and m more indices of the primitive;
    // in buffer mode 1 a batch that does not fit after the previous one starts at the beginning
    // again (the earlier batches have been drawn).
    void makeRoom(int primitive, int n, int m);
    // The triangles of the batch as a list of their edges (mEdgeIndices), for the edge debug
    // mode: OpenGL ES draws no polygon outlines.
    void buildEdges(int primitive, unsigned short const* indices, int indexCount);
    void draw(int primitive, Vertex const* vertices, unsigned short const* indices, int indexCount,
              int vertexCount);
    // One blend mode's material and its parameter ids (0xFFFF: the renderer has none).
    struct MaterialData {
        boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer;
        boost::intrusive_ptr<lumora::video::CMaterial> material;
        unsigned char technique = 255;
        unsigned short texture = 0xFFFF, diffuse = 0xFFFF, additive = 0xFFFF, blurSize = 0xFFFF,
                       colorMatrix = 0xFFFF, colorOffset = 0xFFFF, backdrop = 0xFFFF, backdropRect = 0xFFFF;
    };
    // The material that draws the current batch (the debug blend mode's in a debug mode), or null
    // when the renderer's own programs do (no effect).
    MaterialData* drawingMaterial();
    void drawWithMaterial(MaterialData& entry, int primitive, Vertex const* vertices, unsigned short const* indices,
                          int indexCount, int vertexCount);
    void releaseEffect();
    // Copies the pixels under the viewport into the backdrop texture of the engine's manager.
    bool copyEngineBackdrop();

    lumora::video::SGLDispatch const* mGL;
    PlayerContext* mContext = nullptr;
    array<Vertex> mVertices;
    array<unsigned short> mIndices;
    int mCapacity = 0;
    Batch mBatch;
    int mBatchIndex = 0;
    int mBufferMode = 0;
    int mRenderMode = 0;
    unsigned mWhiteTexture = 0;
    boost::intrusive_ptr<lumora::video::ITexture> mEngineWhite;
    array<unsigned short> mEdgeIndices;
    unsigned mTexture = 0;
    bool mAlphaTexture = false;
    smart_ptr<BitmapInfo> mTextureSource;
    int mBlendMode = 0;
    bool mHasAdditive = false;
    float mAdditive[4] = {0, 0, 0, 1};
    int mMaskState = kMaskOff;
    int mMaskLevel = 0;
    float mProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float mBlurSize = 0;
    float mColorMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float mColorOffset[4] = {0, 0, 0, 0};
    Program mPrograms[blend::kTechniqueCount];
    bool mProgramsBuilt = false;
    int mViewport[4] = {0, 0, 0, 0};
    unsigned mBackdrop = 0;
    int mBackdropWidth = 0;
    int mBackdropHeight = 0;
    Stats mStats;
    lumora::video::IVideoDriver* mDriver = nullptr;
    MaterialData mMaterials[blend::kBlendModeCount];
    // The pass states of each technique as the effect gave them; masks change copies of these.
    std::uint32_t mBaseStates[blend::kTechniqueCount][2] = {};
    boost::intrusive_ptr<lumora::video::CVertexStreams> mStreams;
    boost::intrusive_ptr<lumora::video::IBuffer> mVertexBuffer;
    boost::intrusive_ptr<lumora::video::IBuffer> mIndexBuffer;
    boost::intrusive_ptr<lumora::video::ITexture> mEngineTexture;
    boost::intrusive_ptr<lumora::video::ITexture> mEngineBackdrop;
    int mEngineBackdropSize[2] = {0, 0};
    bool mDriverStale = false;
    float mLineWidth = 1.0f;
    int mMaterialDraws = 0;
};

} // namespace vecta
