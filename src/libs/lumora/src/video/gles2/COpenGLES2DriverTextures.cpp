// Textures of the OpenGL ES 2.0 driver: the description check, the binding cache and the
// OpenGL texture objects.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/texture/ITexturePolicy.h"
#include "lumora/video/image/PixelFormat.h"

#include <algorithm>
#include <cmath>

namespace lumora::video {

namespace {

// Checks texture descriptions, keeps track of what is bound to each unit, and creates, fills and
// deletes the OpenGL texture objects. A texture starts without an object; setTexture() or a bind
// makes one, and later calls send only the dirty parameters and levels. Two tables work together:
// TextureCache holds the texture wanted on a unit, BoundTextures the OpenGL name last bound there.
// Both belong to the main thread, so work on other threads skips them and leaves the clearing to a
// queued deletion task. Unbinding marks everything dirty, so that the next bind can start afresh.
constexpr GLenum TextureTypeMap[] = {0x0DE0, GL_TEXTURE_2D, GL_TEXTURE_3D_OES, GL_TEXTURE_CUBE_MAP, 0x84F5, 0, 0, 0};
// Indexed by E_TEXTURE_FILTER_TYPE, so the order must follow that enumeration; filterValue()
// guards the range.
constexpr GLenum TextureFilterMap[] = {GL_NEAREST,
                                       GL_LINEAR,
                                       GL_NEAREST_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_NEAREST,
                                       GL_NEAREST_MIPMAP_LINEAR,
                                       GL_LINEAR_MIPMAP_LINEAR};
// OpenGL ES 2.0 has only repeat, clamp to edge and mirrored repeat, so the three middle modes all
// become clamp to edge.
constexpr GLenum TextureWrapModeMap[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                                         GL_MIRRORED_REPEAT};

bool isPow2(std::uint32_t v)
{
    // A power of two has a single bit set, which v - 1 clears: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero would pass the bit test and is excluded first.
    return v != 0 && (v & (v - 1)) == 0;
}

GLenum filterValue(E_TEXTURE_FILTER_TYPE filter)
{
    // A value past the table falls back to linear filtering instead of reading beyond its end.
    return filter < 6 ? TextureFilterMap[filter] : GL_LINEAR;
}

GLenum wrapValue(E_TEXTURE_CLAMP mode)
{
    return mode < 5 ? TextureWrapModeMap[mode] : GL_REPEAT;
}

// Deletes an OpenGL texture name on the thread that runs the graphics queue. A texture that
// went on another thread may still be named by the main thread's binding cache; the address is
// only compared there, never followed. The driver may be gone by the time the task runs.
struct SGLDeleteTexture {
    const SGLDispatch* GL;
    GLuint Name;
    // The shared holder outlives the driver, so the task can test it at any time. It is empty when
    // unbindImpl() ran on the main thread, which has then cleared the tables itself.
    std::shared_ptr<std::atomic<COpenGLES2Driver*>> Driver;
    const ITexture* Forget;
    void operator()() const
    {
        // OpenGL unbinds a deleted name and may hand it out again: no unit may claim it.
        if (COpenGLES2Driver* driver = Driver ? Driver->load() : nullptr; driver != nullptr) {
            if (Forget != nullptr)
                driver->forgetTexture(Forget);
            driver->forgetTextureName(Name);
        }
        GL->DeleteTextures(1, &Name);
    }
};

} // namespace

// Copies the request to out and then adjusts format and layout to what the driver can take.
// Substitutions are logged as warnings and still succeed; false means no texture can be made, and
// out must not be used then.
bool COpenGLES2Driver::updateTextureDescription(STextureDesc& out, const char* name, const STextureDesc& in) const
{
    out = in;
    const char* const textName = name != nullptr ? name : "";
    const int w = in.Size.Width;
    const int h = in.Size.Height;
    const std::uint32_t depth = in.Depth;
    // Depth counts only for 3D textures: 64x64x6 is a power-of-two size for a cube map but not for
    // a 3D texture.
    const bool pot = w > 0 && h > 0 && isPow2(static_cast<std::uint32_t>(w)) && isPow2(static_cast<std::uint32_t>(h)) &&
                     (in.Type != ETT_3D || isPow2(depth));

    if (queryExtension(EGLE_APPLE_texture_2D_limited_npot) && in.Type != ETT_2D && in.Type != ETT_RECTANGLE && !pot) {
        os::Printer::logf(ELL_ERROR, "creating %s: %s NPOT (%dx%dx%u) texture not supported", textName,
                          core::getString(in.Type), w, h, depth);
        return false;
    }
    // This must stay ahead of the lookups below, which use the format as an index.
    if (in.Format >= EPF_COUNT) {
        os::Printer::logf(ELL_ERROR, "creating %s: pixel format %s not supported", textName, core::getString(in.Format));
        return false;
    }
    const std::uint32_t flags = pixel_format::detail::getDesc(in.Format).Flags;
    if ((flags & (pixel_format::EPFF_DEPTH | pixel_format::EPFF_STENCIL)) != 0 && in.Type != ETT_2D &&
        in.Type != ETT_CUBE_MAP) {
        os::Printer::logf(ELL_ERROR, "creating %s: %s formats can only be used with 2D textures", textName,
                          core::getString(in.Format));
        return false;
    }
    const SGLPixelFormat& row = PixelFormats[in.Format];
    // These depth formats use the TextureFormat column even when a render target is asked for.
    const bool depthFormat = in.Format == EPF_DEPTH16 || in.Format == EPF_DEPTH24 || in.Format == EPF_DEPTH32 ||
                             in.Format == EPF_DEPTH24_STENCIL8;
    const bool asRenderTarget = in.IsRenderTarget && !depthFormat;
    const std::uint16_t chosen = asRenderTarget ? row.RenderTargetFormat : row.TextureFormat;
    if (chosen >= EPF_COUNT) {
        os::Printer::logf(ELL_ERROR, "creating %s: pixel format %s not supported", textName, core::getString(in.Format));
        return false;
    }
    const E_PIXEL_FORMAT format = static_cast<E_PIXEL_FORMAT>(chosen);
    if (format != in.Format)
        os::Printer::logf(ELL_WARNING, "creating %s: %s is not a supported %s pixel format; using %s instead", textName,
                          core::getString(in.Format), asRenderTarget ? "render target" : "texture",
                          core::getString(format));
    out.Format = format;

    if (in.Layout == ETL_TILED_32) {
        os::Printer::logf(ELL_ERROR, "creating %s: %s layout not supported", textName, core::getString(in.Layout));
        return false;
    }
    if (in.Layout == ETL_SWIZZLED && !pot) {
        os::Printer::logf(ELL_ERROR, "creating %s: swizzled textures must have power-of-two size (provided: %dx%dx%u)",
                          textName, w, h, depth);
        return false;
    }
    // The range test relies on the PVRTC formats standing next to each other in the enumeration.
    const bool pvrtc = format >= EPF_COMPRESSED_RGB_PVRTC_2BPP && format <= EPF_COMPRESSED_RGBA_PVRTCII_4BPP;
    // Layout follows from the chosen format, not the requested one: PVRTC data is kept as swizzled
    // and everything else as linear, with a warning if the request differed.
    if (!pvrtc && in.Layout != ETL_LINEAR) {
        os::Printer::logf(ELL_WARNING, "creating %s: %s layout not supported (will convert to linear)", textName,
                          core::getString(in.Layout));
        out.Layout = ETL_LINEAR;
    } else if (pvrtc && in.Layout != ETL_SWIZZLED) {
        os::Printer::logf(ELL_WARNING, "creating %s: Compressed PVR texture should be loaded as swizzled (is currently %s)",
                          textName, core::getString(in.Layout));
        out.Layout = ETL_SWIZZLED;
    }
    return true;
}

boost::intrusive_ptr<ITexture> COpenGLES2Driver::createTextureImpl(const char* name, const STextureDesc& desc)
{
    STextureDesc result;
    if (!updateTextureDescription(result, name, desc))
        return nullptr;
    // No OpenGL object is made here. The texture gets the adjusted description, and its first bind
    // creates the object.
    return new CTexture(name, this, result);
}

bool COpenGLES2Driver::recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc)
{
    STextureDesc result;
    // The check comes before any change, so a refused description leaves the texture as it was.
    if (!updateTextureDescription(result, texture->getName().c_str(), desc))
        return false;
    // The OpenGL object has the old size and format; the next bind makes a new one.
    if (texture->isBound())
        texture->unbind(0, 0);
    // Unbinding has to come first: unbindImpl() finds the slots to clear through the texture's
    // type, which the new description may change.
    texture->recreate(result);
    return true;
}

// Puts a texture on a unit, or clears the slot when texture is null. False means only that unit or
// type is out of range; a failed bind still returns true.
bool COpenGLES2Driver::setTexture(unsigned unit, ITexture* texture, E_TEXTURE_TYPE type)
{
    if (unit >= TextureUnitCount || unit >= MaxTextureUnits || type >= TextureTypeCount)
        return false;
    ITexture*& cached = TextureCache[type][unit];
    CTexture* own = dynamic_cast<CTexture*>(texture);
    if (texture != cached) {
        // The slot is filled before the bind below, so that bindImpl() finds the texture on the
        // active unit and stays there instead of moving to the last unit.
        cached = texture;
        // Clearing makes no OpenGL call. If name 7 was on the unit, BoundTextures still says 7,
        // and setting the same texture again needs no new BindTexture.
        if (texture == nullptr)
            return true;
        texture->setLastUseFrame(FrameNumber);
        if (ITexturePolicy* policy = texture->getPolicy())
            policy->touch(texture);
        ++TextureBindings;
        setActiveTextureUnit(unit);
        if (own != nullptr && own->isBound()) {
            if (BoundTextures[type][unit] != own->getGLName()) {
                GL->BindTexture(TextureTypeMap[type], own->getGLName());
                BoundTextures[type][unit] = own->getGLName();
            }
            // The object exists, so only changed parameters and dirty levels are sent.
            own->update(false);
        } else {
            texture->bind(ITexture::EBF_DRIVER | ITexture::EBF_RESIDENCY, 0);
            // A first bind may upload by drawing a point with the texture on another unit.
            setActiveTextureUnit(unit);
        }
        return true;
    }
    if (texture != nullptr) {
        texture->setLastUseFrame(FrameNumber);
        if (ITexturePolicy* policy = texture->getPolicy())
            policy->touch(texture);
        // Unbound on another thread: the unit still names it until the graphics queue runs.
        if (own != nullptr && !own->isBound() && !own->hasFailed() && GL->HasContext()) {
            // A texture whose last bind failed is left out of this path, otherwise each use would
            // repeat the failing upload.
            ++TextureBindings;
            setActiveTextureUnit(unit);
            texture->bind(ITexture::EBF_DRIVER | ITexture::EBF_RESIDENCY, 0);
            setActiveTextureUnit(unit);
            return true;
        }
        if (own != nullptr && (texture->getDirtyFlags() & (ITexture::EDF_PARAMETERS | ITexture::EDF_DATA)) != 0) {
            // Parameter and upload calls act on the active unit, which may be another one when the
            // texture was already cached.
            setActiveTextureUnit(unit);
            own->update(false);
        }
    }
    return true;
}

bool COpenGLES2Driver::disableTextures(unsigned firstUnit)
{
    bool result = true;
    for (unsigned t = 0; t < TextureTypeCount; ++t) {
        // The sum relies on the texture feature values following the same order as E_TEXTURE_TYPE.
        if (!queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(EVDF_TEXTURE_1D + t)))
            continue;
        for (unsigned u = firstUnit; u < TextureUnitCount; ++u)
            result = setTexture(u, nullptr, static_cast<E_TEXTURE_TYPE>(t)) && result;
    }
    return result;
}

// Clears the wanted-texture slots by address alone, without touching the object or OpenGL, so it
// also works for a texture that is already destroyed.
void COpenGLES2Driver::forgetTexture(const ITexture* texture)
{
    for (unsigned t = 0; t < TextureTypeCount; ++t)
        for (unsigned u = 0; u < MaxTextureUnits; ++u)
            if (TextureCache[t][u] == texture)
                TextureCache[t][u] = nullptr;
}

// Clears the other table. Otherwise a new texture that is given the same name would look already
// bound and its BindTexture would be skipped.
void COpenGLES2Driver::forgetTextureName(unsigned name)
{
    for (auto& units : BoundTextures)
        for (std::uint32_t& bound : units)
            if (bound == name)
                bound = 0;
}

// --- the texture class ---

COpenGLES2Driver::CTexture::CTexture(const char* name, COpenGLES2Driver* driver, const STextureDesc& desc)
    : CTextureBase(name, driver, desc), Maker(driver), Owner(driver->Self)
{
}

COpenGLES2Driver::CTexture::~CTexture()
{
    // The driver went first: its OpenGL objects went with its context.
    if (driverGone())
        return;
    if ((getMapState() & 0x1F) != 0)
        unmap();
    // The OpenGL object has to be released here, while the CTexture part and its type and name
    // still exist.
    if (isBound())
        unbindImpl(0, 0);
    // A texture whose object was never made may still sit in the binding cache.
    if (COpenGLES2Driver* driver = getES2Driver(); driver != nullptr && driver->GL->IsMainThread())
        driver->forgetTexture(this);
}

unsigned COpenGLES2Driver::CTexture::getTarget() const
{
    return TextureTypeMap[getType()];
}

// Sends pending changes and needs the texture bound on the active unit. Parameters go first, so
// the temporary filter and level limit set by bindImpl() are in place before the levels arrive.
void COpenGLES2Driver::CTexture::update(bool full)
{
    if ((DirtyFlags & EDF_PARAMETERS) != 0)
        updateParameters();
    if ((DirtyFlags & EDF_DATA) != 0 || full)
        updateData(full);
}

void COpenGLES2Driver::CTexture::updateParameters()
{
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    const GLenum target = getTarget();
    if ((DirtyFlags & EDF_MIN_FILTER) != 0)
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filterValue(getMinFilter())));
    if ((DirtyFlags & EDF_MAG_FILTER) != 0)
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filterValue(getMagFilter())));
    if ((DirtyFlags & EDF_WRAP_S) != 0)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapValue(getWrap(ETCO_S))));
    if ((DirtyFlags & EDF_WRAP_T) != 0)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapValue(getWrap(ETCO_T))));
    if ((DirtyFlags & EDF_WRAP_R) != 0 && d->queryFeature(EVDF_TEXTURE_3D))
        gl.TexParameteri(target, GL_TEXTURE_WRAP_R_OES, static_cast<GLint>(wrapValue(getWrap(ETCO_R))));
    // The requested value is capped by the driver's maximum: 16 with a maximum of 8 sends 8.
    if ((DirtyFlags & EDF_ANISOTROPY) != 0 && d->queryFeature(EVDF_TEXTURE_ANISOTROPY))
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(d->getMaxAnisotropy(), getAnisotropy()));
    if ((DirtyFlags & EDF_MAX_LOD) != 0 && d->queryExtension(EGLE_APPLE_texture_max_level)) {
        const E_TEXTURE_FILTER_TYPE min = getMinFilter();
        const float lod = getMaxLOD();
        // Filters that blend two levels need the level above a fraction, so 2.3 becomes 3; the
        // others pick one level, so 2.3 becomes 2 and 2.5 becomes 3.
        const GLint m = (min == ETFT_NEAREST_MIPMAP_LINEAR || min == ETFT_LINEAR_MIPMAP_LINEAR)
                            ? static_cast<GLint>(std::ceil(lod))
                            : static_cast<GLint>(lod + 0.5f);
        gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL_APPLE, m);
    }
    // The whole group is cleared, including parameters skipped for a missing feature, so those are
    // not tried again on each update.
    DirtyFlags &= static_cast<std::uint16_t>(~EDF_PARAMETERS);
}

// Uploads the dirty levels of each face. With full set, the calls define new storage; otherwise
// they replace the contents of storage that already exists.
void COpenGLES2Driver::CTexture::updateData(bool full)
{
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    const E_PIXEL_FORMAT format = getPixelFormat();
    if (Data != nullptr) {
        const std::uint32_t pitch = pixel_format::computePitch(format, static_cast<std::uint32_t>(Width));
        // OpenGL expects rows to start at multiples of this value. A pitch of 15 bytes gives 1, 18
        // gives 2 and 12 gives 4, so tightly packed rows are read without assumed padding.
        const unsigned alignment = (pitch & 1u) != 0 ? 1u : (pitch % 4u == 2u ? 2u : 4u);
        d->setUnpackAlignment(alignment);
    }
    // Errors of earlier calls must not be taken for this upload's.
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
    const bool compressed = (pixel_format::detail::getDesc(format).Flags & pixel_format::EPFF_COMPRESSED) != 0;
    const bool automatic = hasOnlyLevel0();
    // Compressed textures with their own mipmap chain and a size that is not a power of two define
    // each dirty level anew instead of replacing it in place.
    if (compressed && !automatic && !isPowerOfTwo())
        full = true;
    const E_TEXTURE_TYPE type = getType();
    const unsigned faces = getFaceCount();
    // When only level 0 is kept in memory, the remaining levels are generated after the upload.
    const unsigned levels = automatic ? 1u : MipCount;
    const SGLPixelFormat& row = d->getPixelFormatTable()[format];
    bool failed = false;
    for (unsigned face = 0; face < faces; ++face) {
        for (unsigned level = 0; level < levels; ++level) {
            if (!isDataDirty(face, level))
                continue;
            const void* data = getDataInternal(face, level);
            // Sizes halve per level but stop at 1: 256x64 at level 7 gives 2 and, as 64 >> 7 is 0,
            // a height of 1.
            const GLsizei w = std::max(1, Width >> level);
            const GLsizei h = std::max(1, Height >> level);
            const GLsizei depth = static_cast<GLsizei>(std::max<std::uint32_t>(1u, getDepth() >> level));
            // The byte count is the distance to the next level's offset, so the offset just past
            // the last level is asked for as well.
            const GLsizei bytes = static_cast<GLsizei>(getLevelOffset(level + 1) - getLevelOffset(level));
            const GLenum target = type == ETT_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : getTarget();
            const GLint lv = static_cast<GLint>(level);
            if (type == ETT_3D) {
                if (compressed) {
                    // The 3D calls come from an extension and their pointers can be null, hence
                    // the test before each one.
                    if (full && gl.CompressedTexImage3DOES != nullptr)
                        gl.CompressedTexImage3DOES(target, lv, row.InternalFormat, w, h, depth, 0, bytes, data);
                    else if (!full && gl.CompressedTexSubImage3DOES != nullptr)
                        gl.CompressedTexSubImage3DOES(target, lv, 0, 0, 0, w, h, depth, row.InternalFormat, bytes, data);
                } else {
                    if (full && gl.TexImage3DOES != nullptr)
                        gl.TexImage3DOES(target, lv, row.InternalFormat, w, h, depth, 0, row.Format, row.Type, data);
                    else if (!full && gl.TexSubImage3DOES != nullptr)
                        gl.TexSubImage3DOES(target, lv, 0, 0, 0, w, h, depth, row.Format, row.Type, data);
                }
            } else if (type != ETT_1D) {
                if (compressed) {
                    if (full)
                        gl.CompressedTexImage2D(target, lv, row.InternalFormat, w, h, 0, bytes, data);
                    else
                        gl.CompressedTexSubImage2D(target, lv, 0, 0, w, h, row.InternalFormat, bytes, data);
                } else {
                    if (full)
                        gl.TexImage2D(target, lv, static_cast<GLint>(row.InternalFormat), w, h, 0, row.Format,
                                      row.Type, data);
                    else
                        gl.TexSubImage2D(target, lv, 0, 0, w, h, row.Format, row.Type, data);
                }
            }
            // Asked after each level; one failure marks the whole upload but does not stop the
            // loop.
            if (gl.GetError() != GL_NO_ERROR)
                failed = true;
            // Dirty bits are stored face by face, MipCount bits each. With 9 levels, face 4 and
            // level 3 give bit 39, which is bit 7 of word 1.
            const unsigned bit = level + face * MipCount;
            DataDirtyBits[bit / 32] &= ~(1u << (bit % 32));
        }
    }
    if (failed)
        StateFlags |= ESF_BIND_FAILED;
    // Must be cleared before mipmaps are generated: generateMipmapsImpl() calls setTexture() on
    // this texture, which would start another upload if the data still counted as dirty.
    DirtyFlags &= static_cast<std::uint16_t>(~(EDF_DATA | EDF_DRIVER));
    if (!failed && automatic && Data != nullptr && d->queryFeature(EVDF_MIPMAP_GENERATION))
        generateMipmapsImpl();
}

bool COpenGLES2Driver::CTexture::bindImpl(unsigned flags, unsigned)
{
    // A bind queued before the driver went has nothing to bind through.
    if (driverGone())
        return false;
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    // Without a context on this thread the bind is handed on for later, and false tells the caller
    // that nothing is bound yet.
    if (!gl.HasContext()) {
        deferredBindImpl(flags, 0);
        return false;
    }
    const bool main = gl.IsMainThread();
    const E_TEXTURE_TYPE type = getType();
    const GLenum target = getTarget();
    unsigned unit = 0;
    if (main) {
        unit = d->ShadowState.ActiveTextureUnit;
        // The active unit is used if it already holds this texture. Otherwise the last unit is
        // taken, so that textures set on other units stay in place.
        if (d->TextureCache[type][unit] != this) {
            unit = d->TextureUnitCount > 0 ? d->TextureUnitCount - 1 : 0;
            d->setActiveTextureUnit(unit);
            // Written directly, because going through setTexture() would call bind again from
            // inside the bind.
            d->TextureCache[type][unit] = this;
        }
    }
    // On the main thread a bind is skipped when the unit already has the name. Other threads
    // cannot consult the table, so they bind without asking.
    const auto bindName = [&]() {
        if (!main) {
            gl.BindTexture(target, GLName);
            return;
        }
        if (d->BoundTextures[type][unit] != GLName) {
            gl.BindTexture(target, GLName);
            d->BoundTextures[type][unit] = GLName;
        }
    };

    if (!isBound()) {
        StateFlags &= static_cast<std::uint8_t>(~ESF_BIND_FAILED);
        GLuint name = 0;
        gl.GenTextures(1, &name);
        // OpenGL leaves the name at 0 when it cannot make one, for instance without a usable
        // context.
        if (name == 0) {
            StateFlags |= ESF_BIND_FAILED;
            return false;
        }
        GLName = name;
        bindName();
        if (MipCount < 2) {
            // Set before the upload, since mipmap generation goes through setTexture(), which
            // would bind again and make a second object for a texture that does not look bound.
            StateFlags |= ESF_BOUND;
            update(true);
        } else {
            // A first upload of a chain needs a mipmap filter and the full level range, or the
            // object is incomplete while its levels arrive.
            const E_TEXTURE_FILTER_TYPE filter = getMinFilter();
            const float maxLod = getMaxLOD();
            if (filter == ETFT_NEAREST || filter == ETFT_LINEAR)
                setMinFilter(ETFT_NEAREST_MIPMAP_NEAREST);
            // Levels count from 0, so a chain of 9 ends at level 8.
            const float last = static_cast<float>(MipCount - 1);
            if (maxLod != last)
                setMaxLOD(last);
            StateFlags |= ESF_BOUND;
            update(true);
            if (getMinFilter() != filter)
                setMinFilter(filter);
            if (getMaxLOD() != maxLod)
                setMaxLOD(maxLod);
            // The upload already sent the temporary filter and level limit, so the restored values
            // need another round of parameter calls.
            updateParameters();
        }
    } else {
        bindName();
        if ((DirtyFlags & EDF_PARAMETERS) != 0)
            updateParameters();
        if ((DirtyFlags & EDF_DATA) != 0)
            updateData(false);
    }

    const bool failed = (StateFlags & ESF_BIND_FAILED) != 0;
    // The memory copy is dropped only after a good upload; after a failure it is still there for
    // another attempt.
    if (!failed && (flags & EBF_DROP_DATA) != 0 && Data != nullptr)
        setData(nullptr, true, hasOnlyLevel0());
    if (failed && isBound()) {
        unbindImpl(0, 0);
        // unbindImpl() clears the failure flag along with the bound flag. It is set again so that
        // setTexture() does not retry on each use.
        StateFlags |= ESF_BIND_FAILED;
    }
    if (!main) {
        // Leaves this thread's context without the texture and waits until the upload is complete,
        // so that other contexts sharing the object find finished contents.
        gl.BindTexture(target, 0);
        gl.Finish();
    }
    return !failed;
}

void COpenGLES2Driver::CTexture::generateMipmapsImpl()
{
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    const GLenum target = getTarget();
    const bool main = gl.IsMainThread();
    if (main) {
        const unsigned last = d->TextureUnitCount > 0 ? d->TextureUnitCount - 1 : 0;
        d->setTexture(last, this, getType());
        // The texture may already be cached on that unit, in which case setTexture() does not
        // select it; GenerateMipmap works on the active unit.
        d->setActiveTextureUnit(last);
    } else {
        gl.BindTexture(target, GLName);
    }
    const E_TEXTURE_FILTER_TYPE filter = getMinFilter();
    if (filter >= ETFT_NEAREST_MIPMAP_NEAREST) {
        gl.GenerateMipmap(target);
    } else {
        // For a filter without mipmaps, one that uses them is set during generation and then put
        // back. The calls bypass setMinFilter(), so the texture's own settings and dirty flags do
        // not change.
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        gl.GenerateMipmap(target);
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filterValue(filter)));
    }
    if (!hasOnlyLevel0())
        DirtyFlags |= EDF_DRIVER;
    if (!main)
        gl.BindTexture(target, 0);
}

// Releases the OpenGL object and returns the texture to its unmade state, ready for a later bind.
bool COpenGLES2Driver::CTexture::unbindImpl(unsigned, unsigned)
{
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    const bool main = gl.IsMainThread();
    if (main) {
        const E_TEXTURE_TYPE type = getType();
        for (unsigned u = 0; u < MaxTextureUnits; ++u) {
            if (d->TextureCache[type][u] == this)
                d->setTexture(u, nullptr, type);
            // Deleting a bound texture makes OpenGL fall back to name 0 on that unit, and the
            // table has to agree.
            if (d->BoundTextures[type][u] == GLName)
                d->BoundTextures[type][u] = 0;
        }
    }
    if (GLName != 0) {
        // Off the main thread the binding cache cannot be read, so whether the texture is in it
        // is unknown: the deletion always goes to the main thread, which also clears the cache.
        if (!main || !gl.HasContext()) {
            // The task takes its own copy of the name, as GLName is reset below before the task
            // may have run. With no handler to run it, the name is given up with a warning.
            if (task::CCpuGraphicsTaskHandler::HandlersMask.load() != 0)
                (new task::CCpuGraphicsTask(SGLDeleteTexture{&gl, GLName, main ? nullptr : d->Self, this}, true))->push();
            else
                os::Printer::log("CTexture::unbindImpl", "no graphics task handler; OpenGL texture name lost",
                                 ELL_WARNING);
        } else {
            gl.DeleteTextures(1, &GLName);
        }
    }
    // Reset at once even if the deletion is still queued, so a new bind makes a fresh object and
    // does not reuse the old name.
    GLName = 0;
    StateFlags &= static_cast<std::uint8_t>(~(ESF_BOUND | ESF_BIND_FAILED));
    DirtyFlags &= static_cast<std::uint16_t>(~EDF_DRIVER);
    // A new object starts with OpenGL's default parameters and no levels, so all parameters and
    // data are marked to be sent again.
    DirtyFlags |= EDF_PARAMETERS;
    setDataDirty(true);
    return true;
}

} // namespace lumora::video
