/*
 * Holds the driver state and rules that GL back ends share: packed render state, screen
 * coordinates, 2D projection, textured quads, deferred binds and render target attachments.
 * Buffers and textures send their binds to the graphics task queue through pushBindTask, which
 * either waits on a stack task or leaves a heap task to delete itself. A render target takes an
 * attachment in two steps: chooseSlot checks it and updates size, formats and counts, then
 * setTarget fills the returned slot. AttachmentsChanged records that the set of attachments was
 * altered.
 */
#include "lumora/video/gles2/CCommonGLDriverBase.h"

#include "lumora/os/Printer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/image/PixelFormat.h"

#include <algorithm>
#include <utility>

namespace lumora::video {

namespace {

// Nothing would ever run a graphics task queued while no graphics handler is alive; an
// auto-deleting one would sit in the queue holding its resource for good.
bool graphicsQueueIsServed()
{
    // A non-zero mask means at least one graphics handler is alive to run the queue.
    if (task::CCpuGraphicsTaskHandler::HandlersMask.load() != 0)
        return true;
    os::Printer::log("deferred bind", "no graphics task handler runs the graphics queue; bind dropped", ELL_WARNING);
    return false;
}

// The counted pointer keeps the buffer alive until the task has run, even if the caller lets go of
// it meanwhile.
struct SBindBufferTask {
    boost::intrusive_ptr<CCommonGLDriverBase::CBufferBase> Buffer;
    unsigned Flags;
    void operator()() const
    {
        // Tested when the task runs, not when it is queued. If another bind has brought the buffer
        // up to date in between, nothing is done.
        const bool due = !Buffer->hasDeviceObject() ||
                         (Buffer->getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) != 0;
        // A buffer with usage EBU_NONE is left alone even when it is dirty.
        if (due && Buffer->getUsage() != EBU_NONE)
            Buffer->bindImpl(Flags, 0);
    }
};

// Also keeps its object alive by a reference, but calls bind directly with no test of its own.
struct SBindTextureTask {
    boost::intrusive_ptr<CCommonGLDriverBase::CTextureBase> Texture;
    unsigned Flags;
    void operator()() const { Texture->bind(Flags, 0); }
};

// With BindWait the caller blocks for up to timeout. Without it the task is allocated on the heap
// and deletes itself, so it must not be touched once pushed, and timeout is unused.
template <class F>
void pushBindTask(const F& function, unsigned flags, unsigned timeout)
{
    // Checked before either path, so a caller that asked to wait returns at once when no handler
    // could ever finish its task.
    if (!graphicsQueueIsServed())
        return;
    if ((flags & CCommonGLDriverBase::BindWait) != 0) {
        // The task lives on this stack: wait withdraws it when the wait times out, so it never
        // runs after it is gone.
        task::CCpuGraphicsTask task(function, false);
        // Built with false, so the task does not delete itself: it is a local object.
        task.push();
        task.wait(timeout);
        return;
    }
    (new task::CCpuGraphicsTask(function, true))->push();
}

} // namespace

// A null table selects the system one, so GL is set in either case. A table passed in is not
// copied and has to outlive the driver.
CCommonGLDriverBase::CCommonGLDriverBase(IDriverHost* device, IShaderManager* shaderManager, const SGLDispatch* gl)
    : IVideoDriver(device, shaderManager, nullptr, nullptr, nullptr, nullptr, nullptr)
    , GL(gl != nullptr ? gl : &SGLDispatch::system())
{
}

CCommonGLDriverBase::~CCommonGLDriverBase() = default;

// Copies the driver's state into a snapshot, packing the small values and switches into one flag
// word.
void CCommonGLDriverBase::getRenderState(detail::driver::SRenderState& state) const
{
    using R = detail::driver::SRenderState;
    // Only the driver's own bits are cleared and the rest of the caller's flags survive. Without
    // the clearing, a switch that is now off would keep its old bit, since the lines below can
    // only add bits.
    std::uint32_t flags = state.Flags & ~R::DriverBits;
    // Widened before the shift so that the whole value has room in the 32-bit word.
    flags |= static_cast<std::uint32_t>(StencilMask) << R::StencilMaskShift;
    flags |= static_cast<std::uint32_t>(ClearStencil) << R::ClearStencilShift;
    if (ColorMask[0])
        flags |= R::ColorMaskRed;
    if (ColorMask[1])
        flags |= R::ColorMaskGreen;
    if (ColorMask[2])
        flags |= R::ColorMaskBlue;
    if (ColorMask[3])
        flags |= R::ColorMaskAlpha;
    if (DitherEnable)
        flags |= R::DitherEnable;
    if (ScissorEnable)
        flags |= R::ScissorEnable;
    state.Flags = flags;
    state.ClearColor = ClearColor;
    state.ClearDepth = ClearDepth;
    state.DepthNear = DepthNear;
    state.DepthFar = DepthFar;
    state.Scissor = Scissor;
}

const core::CMatrix4<float>& CCommonGLDriverBase::getTransform(E_TRANSFORMATION_STATE state) const
{
    // There are six transforms; a state outside them yields the first, so the returned reference
    // is always to a real matrix.
    const unsigned index = state;
    return Transforms[index < 6 ? index : 0];
}

// Turns an area with its origin at the top left into the x, y, w and h of the target surface. It
// gives false only for an empty area when allowEmpty is off; w and h have been written by then,
// but x and y have not.
bool CCommonGLDriverBase::fixUpScreenArea(const core::rect<int>& area, int& x, int& y, int& w, int& h, bool allowEmpty,
                                          bool forceConversion) const
{
    w = area.LowerRightCorner.X - area.UpperLeftCorner.X;
    h = area.LowerRightCorner.Y - area.UpperLeftCorner.Y;
    if (!allowEmpty && (w <= 0 || h <= 0))
        return false;
    const IFramebuffer* screen = getScreenFramebuffer();
    // With a single entry in RenderTargets, drawing goes to the screen. forceConversion asks for
    // the screen conversion even when another target is on top.
    const bool screenOnly = RenderTargets.size() == 1;
    // A render-to-texture target uses its own coordinates unchanged; so does a driver that has
    // no screen framebuffer yet (there is nothing to convert through).
    if ((!screenOnly && !forceConversion) || screen == nullptr) {
        x = area.UpperLeftCorner.X;
        y = area.UpperLeftCorner.Y;
        return true;
    }
    core::rect<int> device = area;
    screen->screen2Device(device);
    const core::dimension2d<int> full = screen->getFullSize();
    int surfaceHeight = full.Height;
    // On a screen turned by a quarter, width and height trade places, and the surface is as high
    // as the full width. The swap has to come before y is worked out, because y uses h.
    if (screenOnly && (Orientation == EOO_90 || Orientation == EOO_270)) {
        surfaceHeight = full.Width;
        std::swap(w, h);
    }
    x = device.UpperLeftCorner.X;
    // Moves the origin from the top to the bottom edge. On a surface 480 high, an area starting at
    // 10 and 100 high gets y = 480 - 10 - 100 = 370.
    y = surfaceHeight - device.UpperLeftCorner.Y - h;
    return true;
}

void CCommonGLDriverBase::fixUpProjectionMatrix(core::CMatrix4<float>& matrix) const
{
    // These four elements produce the y of the result, so negating them turns the picture upside
    // down. It is done before the orientation step, while y is still the unrotated vertical axis.
    if (RenderTargetFlip) {
        matrix[1] = -matrix[1];
        matrix[5] = -matrix[5];
        matrix[9] = -matrix[9];
        matrix[13] = -matrix[13];
    }
    fixUpProjectionMatrixOrientation(matrix);
}

// Installs a projection that maps viewport pixels, with y running downward from the top left, to
// clip space. Without a current render target the old projection stays.
void CCommonGLDriverBase::set2DProjection()
{
    const IRenderTarget* target = getCurrentRenderTarget();
    if (target == nullptr)
        return;
    const core::rect<int>& v = target->getViewport();
    const float w = static_cast<float>(v.LowerRightCorner.X - v.UpperLeftCorner.X);
    const float h = static_cast<float>(v.LowerRightCorner.Y - v.UpperLeftCorner.Y);
    core::CMatrix4<float> m;
    // Clears the whole matrix first, as only the elements named below may differ from zero.
    for (unsigned i = 0; i < 16; ++i)
        m[i] = 0.0f;
    // Scales a width of w pixels to the clip range of 2. For w = 800 a pixel is 0.0025 wide; the
    // minus sign on the y scale makes y grow downward.
    m[0] = 2.0f / w;
    m[5] = -2.0f / h;
    m[10] = -1.0f;
    // The extra 0.75 / w is 0.375 of a pixel, since a pixel is 2 / w wide. The line below shifts y
    // downward by the same part of a pixel.
    m[12] = -1.0f + 0.75f / w;
    m[13] = 1.0f - 0.75f / h;
    m[14] = -0.0f;
    m[15] = 1.0f;
    setTransform(ETS_PROJECTION, m);
}

// Draws one textured rectangle. colors needs four entries: upper left, lower left, lower right,
// upper right, the same order that clip uses.
void CCommonGLDriverBase::drawQuads(const core::rect<float>& positions, const core::rect<float>& texCoords,
                                    const SColor* colors)
{
    if (colors == nullptr || !QuadStreams || !ImmediateVertexBuffer)
        return;
    const float x0 = positions.UpperLeftCorner.X, y0 = positions.UpperLeftCorner.Y;
    const float x1 = positions.LowerRightCorner.X, y1 = positions.LowerRightCorner.Y;
    const float u0 = texCoords.UpperLeftCorner.X, v0 = texCoords.UpperLeftCorner.Y;
    const float u1 = texCoords.LowerRightCorner.X, v1 = texCoords.LowerRightCorner.Y;
    // The strip goes lower right, upper right, lower left, upper left. Each entry holds texture
    // coordinates, colour and position, matching the offsets set on QuadStreams.
    QuadVertices[0] = {u1, v1, colors[2], x1, y1, 0.0f};
    QuadVertices[1] = {u1, v0, colors[3], x1, y0, 0.0f};
    QuadVertices[2] = {u0, v1, colors[1], x0, y1, 0.0f};
    QuadVertices[3] = {u0, v0, colors[0], x0, y0, 0.0f};
    static_assert(sizeof QuadVertices == 96, "four 24-byte quad vertices");
    // QuadVertices is a member, so the buffer may go on pointing at it after the draw, unlike the
    // stack arrays used for lines. The next call overwrites it.
    ImmediateVertexBuffer->reset(sizeof QuadVertices, QuadVertices, false);
    // The address and size are the same on each call, so the new contents have to be flagged
    // explicitly.
    ImmediateVertexBuffer->setDataDirty();
    QuadStreams->setVertexCount(4);
    draw(QuadStreams, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP));
}

void CCommonGLDriverBase::drawQuads(const core::rect<int>& positions, const core::rect<float>& texCoords,
                                    const SColor* colors)
{
    drawQuads(core::rect<float>(static_cast<float>(positions.UpperLeftCorner.X),
                                static_cast<float>(positions.UpperLeftCorner.Y),
                                static_cast<float>(positions.LowerRightCorner.X),
                                static_cast<float>(positions.LowerRightCorner.Y)),
              texCoords, colors);
}

// Zero means no multisampling: the feature is missing, or the setting is none of the three handled
// below.
int CCommonGLDriverBase::getMSAASampleCount(E_ANTIALIASING_SETTING setting) const
{
    if (!queryFeature(EVDF_RENDER_TARGET_MULTISAMPLE))
        return 0;
    int wanted = 0;
    switch (setting) {
    case EAAS_LOW:
        wanted = 2;
        break;
    // Medium and high both ask for four samples.
    case EAAS_MEDIUM:
    case EAAS_HIGH:
        wanted = 4;
        break;
    default:
        break;
    }
    // The device limit wins, so a medium setting with MaxSamples at 2 gives 2.
    return std::min(wanted, MaxSamples);
}

// --- buffers ---

CCommonGLDriverBase::CBufferBase::CBufferBase(CCommonGLDriverBase* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage,
                                              unsigned size, void* data, bool takeOwnership)
    : IBuffer(type, usage, size, data, takeOwnership ? EF_OWNS_DATA : 0), Driver(driver)
{
}

// BindWait only decides how the task is queued, so it is taken out of the flags handed to the bind
// itself. The task holds its own reference to this buffer.
void CCommonGLDriverBase::CBufferBase::deferredBindImpl(unsigned flags, unsigned timeout)
{
    pushBindTask(SBindBufferTask{boost::intrusive_ptr<CBufferBase>(this), flags & ~BindWait}, flags, timeout);
}

// --- textures ---

CCommonGLDriverBase::CTextureBase::CTextureBase(const char* name, CCommonGLDriverBase* driver, const STextureDesc& desc)
    : ITexture(name, driver, desc)
{
}

// Follows the same path as the buffer version, with the texture held by the task.
void CCommonGLDriverBase::CTextureBase::deferredBindImpl(unsigned flags, unsigned timeout)
{
    pushBindTask(SBindTextureTask{boost::intrusive_ptr<CTextureBase>(this), flags & ~BindWait}, flags, timeout);
}

// Maps one face and level in client memory and returns its address, or null when there is no
// memory to give.
void* CCommonGLDriverBase::CTextureBase::mapImpl(unsigned char access, E_TEXTURE_CUBE_MAP_FACE face,
                                                 unsigned char level)
{
    setDataDirty(face, level, false);
    // The client copy may be gone, so room for it is made again. The new bytes are not
    // initialised, and no old contents are read back into them here.
    if (Data == nullptr) {
        // An unknown or overflowing size fails here, before it can reach the allocation.
        if (RAMSize == 0 || RAMSize == pixel_format::SizeOverflow)
            return nullptr;
        // The true passes ownership of the array to the texture.
        setData(new unsigned char[RAMSize], true, hasOnlyLevel0());
        os::Printer::log("CTexture::mapImpl", "reallocating client data", ELL_WARNING);
    }
    void* address = getDataInternal(face, level);
    // Leaves before the map state is touched, so a failed request does not mark the texture as
    // mapped.
    if (address == nullptr)
        return nullptr;
    setMapState((access & 1u) != 0 ? 0xA1 : 0x81);
    // The face takes the low three bits and the level the bits above: face 2 of level 3 is stored
    // as 2 + 24 = 26.
    setMappedPosition(static_cast<std::uint8_t>(face | (level << 3)));
    if (face == 0 && level == 0)
        setStateFlags(ESF_LEVEL_0_FACE_0_MAPPED, true);
    return address;
}

// --- render-to-texture targets ---

const IReferenceCounted* CCommonGLDriverBase::CRenderTargetBase::SAttachment::object() const
{
    // Serves as the identity of an attachment: the methods below compare these pointers to tell
    // whether depth and stencil share one object. An empty slot gives null.
    if (Kind == EAK_TEXTURE)
        return Texture.get();
    if (Kind != EAK_EMPTY)
        return RenderBuffer.get();
    return nullptr;
}

E_PIXEL_FORMAT CCommonGLDriverBase::CRenderTargetBase::SAttachment::getPixelFormat() const
{
    if (Kind == EAK_TEXTURE && Texture)
        return Texture->getPixelFormat();
    if (Kind != EAK_EMPTY && RenderBuffer)
        return RenderBuffer->getPixelFormat();
    // An empty slot has no format, so a comparison with a real one fails.
    return EPF_UNKNOWN;
}

// Drops both pointers whatever the kind, and returns the slot to its empty state with face and
// level at 0.
void CCommonGLDriverBase::CRenderTargetBase::SAttachment::release()
{
    Texture.reset();
    RenderBuffer.reset();
    Kind = EAK_EMPTY;
    Face = 0;
    MipLevel = 0;
}

// A size of -1 by -1 means not sized yet; chooseSlot looks for that width when the first
// attachment arrives.
CCommonGLDriverBase::CRenderTargetBase::CRenderTargetBase(CCommonGLDriverBase* driver, E_ANTIALIASING_SETTING setting)
    : IMultipleRenderTarget(driver, core::dimension2d<int>(-1, -1), setting)
{
}

CCommonGLDriverBase::CRenderTargetBase::~CRenderTargetBase()
{
    Stencil.release();
    Depth.release();
    // Counts down with an unsigned index: the test comes before the decrement takes effect in the
    // body, so the last pass uses 0 and does not wrap.
    for (unsigned i = MaxColorAttachments; i-- > 0;)
        Colors[i].release();
}

// The destination is released first, so source must be a different slot; copying a slot onto
// itself would empty it. An empty source leaves the destination empty.
void CCommonGLDriverBase::CRenderTargetBase::copyAttachment(SAttachment& destination, const SAttachment& source)
{
    destination.release();
    if (source.object() == nullptr)
        return;
    destination.Kind = source.Kind;
    if (source.Kind == EAK_TEXTURE) {
        destination.Face = source.Face;
        destination.MipLevel = source.MipLevel;
        destination.Texture = source.Texture;
    } else {
        // Face and level keep the zeros set by release, as they are not copied for a render
        // buffer.
        destination.RenderBuffer = source.RenderBuffer;
    }
}

CCommonGLDriverBase::CRenderTargetBase::SAttachment*
CCommonGLDriverBase::CRenderTargetBase::chooseSlot(E_ATTACHMENT_TYPE type, E_PIXEL_FORMAT format,
                                                  const core::dimension2d<int>& size, const IReferenceCounted* object,
                                                  unsigned index)
{
    // The target takes its size from its first attachment only once that attachment is
    // accepted: a refused first attachment must not fix the size of the ones to come.
    const bool sized = Size.Width != -1;
    // All attachments of a target share one size; a later one of another size is refused.
    if (sized && (size.Width != Size.Width || size.Height != Size.Height))
        return nullptr;

    // Append asks for a new attachment, while another index replaces one. For depth and stencil,
    // which have a single slot each, this only decides whether an occupied slot may be
    // overwritten.
    const bool append = index == Append;
    SAttachment* slot = nullptr;
    // Changes are collected in these copies, so a refusal further down leaves the formats and the
    // count as they were.
    unsigned char newColorFormat = ColorFormat;
    unsigned char newColorCount = ColorCount;
    unsigned char newDepthFormat = DepthFormat;
    switch (type) {
    case EAT_COLOR: {
        // The limit is the lower of what the driver reports and the length of the Colors array.
        const unsigned limit = std::min<unsigned>(getGLDriver()->getMaxColorAttachments(), MaxColorAttachments);
        if (append) {
            if (ColorCount >= limit) {
                os::Printer::log("Color attachment overflow!", ELL_WARNING);
                return nullptr;
            }
            // The first colour attachment sets the format and the later ones must match it.
            if (ColorCount == 0)
                newColorFormat = static_cast<unsigned char>(format);
            else if (format != ColorFormat)
                return nullptr;
            slot = &Colors[ColorCount];
            newColorCount = static_cast<unsigned char>(ColorCount + 1);
        } else {
            // Replacing works only on a slot already in use, so the colour slots stay filled
            // without gaps.
            if (index >= ColorCount) {
                os::Printer::log("color attachment index out of bounds", ELL_INFORMATION);
                return nullptr;
            }
            // When the only colour attachment is replaced there is no other to match, so the
            // format may change.
            if (ColorCount == 1)
                newColorFormat = static_cast<unsigned char>(format);
            else if (format != ColorFormat)
                return nullptr;
            slot = &Colors[index];
        }
        break;
    }
    case EAT_DEPTH:
        if (Depth.object() != nullptr && append) {
            os::Printer::log("depth attachement already added", ELL_ERROR);
            return nullptr;
        }
        // A packed format carries depth and stencil together. It may sit in the depth slot only if
        // the stencil slot is empty or holds the very same object. Otherwise a separate depth
        // attachment is refused while the stencil slot holds a packed one.
        if (format == EPF_DEPTH24_STENCIL8) {
            if (Stencil.object() != nullptr && Stencil.object() != object) {
                os::Printer::log("invalid packed depth stencil attachment (does not match added stencil attachment)",
                                 ELL_ERROR);
                return nullptr;
            }
        } else if (Stencil.object() != nullptr && Stencil.getPixelFormat() == EPF_DEPTH24_STENCIL8) {
            os::Printer::log("invalid depth attachment (does not match added packed depth stencil attachment)",
                             ELL_ERROR);
            return nullptr;
        }
        newDepthFormat = static_cast<unsigned char>(format);
        slot = &Depth;
        break;
    case EAT_STENCIL:
        if (Stencil.object() != nullptr && append)
            return nullptr;
        // The same rule seen from the stencil side, compared against the depth slot.
        if (format == EPF_DEPTH24_STENCIL8) {
            if (Depth.object() != nullptr && Depth.object() != object) {
                os::Printer::log("invalid packed depth stencil attachment (does not match added depth attachment)",
                                 ELL_ERROR);
                return nullptr;
            }
        } else if (Depth.object() != nullptr && Depth.getPixelFormat() == EPF_DEPTH24_STENCIL8) {
            os::Printer::log("invalid stencil attachment (does not match added packed depth stencil attachment)",
                             ELL_ERROR);
            return nullptr;
        }
        slot = &Stencil;
        break;
    case EAT_DEPTH_STENCIL:
        if (format != EPF_DEPTH24_STENCIL8) {
            os::Printer::log("invalid depth stencil pixel format", ELL_ERROR);
            return nullptr;
        }
        // The combined type fills both slots, so appending needs both empty. When replacing, the
        // old stencil goes here and the old depth just before the slot is returned; setTarget then
        // copies the new depth attachment to stencil.
        if (Depth.object() != nullptr || Stencil.object() != nullptr) {
            if (append) {
                os::Printer::log("depth or stencil attachment already added", ELL_ERROR);
                return nullptr;
            }
            Stencil.release();
        }
        slot = &Depth;
        break;
    default:
        return nullptr;
    }

    // No refusal can follow, so this first attachment now fixes the size, and the viewport is set
    // to cover all of it.
    if (!sized) {
        Size = size;
        setViewport(core::rect<int>(0, 0, size.Width, size.Height));
    }
    ColorFormat = newColorFormat;
    ColorCount = newColorCount;
    DepthFormat = newDepthFormat;
    // The slot is handed back empty and already counted, so the caller must fill it at once.
    slot->release();
    AttachmentsChanged = true;
    return slot;
}

bool CCommonGLDriverBase::CRenderTargetBase::setTarget(E_ATTACHMENT_TYPE type,
                                                       const boost::intrusive_ptr<IRenderBuffer>& buffer,
                                                       unsigned index)
{
    if (!buffer || !getGLDriver()->queryFeature(EVDF_RENDER_TARGET))
        return false;
    // The buffer's own pointer goes along so that chooseSlot can recognise a packed buffer already
    // present in the other slot.
    SAttachment* slot = chooseSlot(type, buffer->getPixelFormat(), buffer->getSize(), buffer.get(), index);
    if (slot == nullptr)
        return false;
    slot->Kind = EAK_RENDER_BUFFER;
    slot->RenderBuffer = buffer;
    // Both slots then refer to the same object, which is how getTargetCount and removeTarget
    // recognise a combined attachment.
    if (type == EAT_DEPTH_STENCIL)
        copyAttachment(Stencil, Depth);
    return true;
}

bool CCommonGLDriverBase::CRenderTargetBase::setTarget(E_ATTACHMENT_TYPE type,
                                                       const boost::intrusive_ptr<ITexture>& texture,
                                                       E_TEXTURE_CUBE_MAP_FACE face, unsigned mipLevel, unsigned index)
{
    // 3D textures are refused for every type. A colour texture is accepted without the
    // EVDF_RENDER_TARGET feature, while the other types need it.
    if (!texture || texture->getType() == ETT_3D ||
        (type != EAT_COLOR && !getGLDriver()->queryFeature(EVDF_RENDER_TARGET)))
        return false;
    SAttachment* slot = chooseSlot(type, texture->getPixelFormat(), texture->getSize(), texture.get(), index);
    if (slot == nullptr)
        return false;
    slot->Kind = EAK_TEXTURE;
    // Recorded beside the texture, since an attachment names one face and level and not the whole
    // texture.
    slot->Face = face;
    slot->MipLevel = static_cast<unsigned char>(mipLevel);
    slot->Texture = texture;
    if (type == EAT_DEPTH_STENCIL)
        copyAttachment(Stencil, Depth);
    return true;
}

unsigned CCommonGLDriverBase::CRenderTargetBase::getTargetCount(E_ATTACHMENT_TYPE type) const
{
    switch (type) {
    case EAT_COLOR:
        return ColorCount;
    case EAT_DEPTH:
        return Depth.object() != nullptr ? 1u : 0u;
    case EAT_STENCIL:
        return Stencil.object() != nullptr ? 1u : 0u;
    case EAT_DEPTH_STENCIL:
        // Counts only when both slots hold one object. The null test is needed because two empty
        // slots would compare equal. A combined attachment also counts as one depth and one
        // stencil attachment.
        return Depth.object() != nullptr && Stencil.object() == Depth.object() ? 1u : 0u;
    default:
        return 0;
    }
}

// Empties a slot, and for colour closes the gap. Size is not reset, so attachments added later
// must still match it.
bool CCommonGLDriverBase::CRenderTargetBase::removeTarget(E_ATTACHMENT_TYPE type, unsigned index)
{
    switch (type) {
    case EAT_COLOR:
        // An index past the attachments names nothing; moving the others would shift garbage.
        if (index >= ColorCount)
            return false;
        Colors[index].release();
        // Lowered before the loop, so that j + 1 reaches the old last slot and goes no further.
        // Removing index 1 of three leaves a count of 2, and slot 2 is copied into slot 1.
        --ColorCount;
        if (ColorCount > index) {
            for (unsigned j = index; j < ColorCount; ++j)
                copyAttachment(Colors[j], Colors[j + 1]);
            // The old last slot still holds a second reference to what was moved down, so it is
            // released.
            Colors[ColorCount].release();
        }
        break;
    case EAT_DEPTH:
        Depth.release();
        break;
    case EAT_STENCIL:
        Stencil.release();
        break;
    case EAT_DEPTH_STENCIL:
        // Separate depth and stencil objects are not a combined attachment and stay in place. Two
        // empty slots compare equal and pass, and releasing them again changes nothing.
        if (Depth.object() != Stencil.object())
            return false;
        Depth.release();
        Stencil.release();
        break;
    default:
        break;
    }
    AttachmentsChanged = true;
    return true;
}

} // namespace lumora::video
