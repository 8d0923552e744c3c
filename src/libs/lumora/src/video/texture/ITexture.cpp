/*
 * Holds a texture's description, its client-side bytes and the flags that tell what has to be sent
 * to the device again. init packs the description into one word and builds the level offsets that
 * size and address queries rely on, so it runs first, and again in recreate. setData and map
 * supply bytes and mark levels dirty; bind then calls bindImpl unless the texture is bound and its
 * data clean. generateMipmaps queues a request when the calling thread has no rendering context.
 * The release function at the end takes a registered texture out of its manager once one holder is
 * left.
 */
#include "lumora/video/texture/ITexture.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/texture/ITexturePolicy.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/app/App.h"

#include <algorithm>
#include <cstring>

namespace lumora::video {

namespace {

constexpr std::uint64_t FaceAlignment = 128;

bool isPowerOfTwoOrZero(std::uint32_t v)
{
    // Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 12 & 11 is 8. Zero
    // passes as well.
    return (v & (v - 1)) == 0;
}

unsigned floorLog2(std::int64_t v)
{
    unsigned n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

std::uint64_t roundUp(std::uint64_t v, std::uint64_t multiple)
{
    return (v + multiple - 1) / multiple * multiple;
}

std::uint32_t clampSize(std::uint64_t v)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, pixel_format::SizeOverflow));
}

bool hasFeature(const IVideoDriver* driver, E_VIDEO_DRIVER_FEATURE feature)
{
    return driver != nullptr && driver->queryFeature(feature);
}

bool hasRenderingContext()
{
    vnf::App* app = vnf::App::GetInstance();
    return app != nullptr && app->HasContext();
}

bool isBlockCompressed(E_PIXEL_FORMAT format)
{
    return (pixel_format::detail::getDesc(format).Flags & pixel_format::EPFF_COMPRESSED) != 0;
}

// The body of a mipmap request handed to the thread that holds the rendering context.
struct SGenerateMipmaps {
    ITexture* Texture;
    bool* Result;
    void operator()() const { *Result = Texture->generateMipmaps(); }
};

} // namespace

const char* const* getStringsInternal(E_TEXTURE_TYPE*)
{
    static const char* const names[] = {"1D",        "2D",          "3D",         "Cube Map",
                                        "Rectangle", "Shadow 2D",   "Shadow Cube", "Projection",
                                        nullptr};
    return names;
}

const char* const* getStringsInternal(E_TEXTURE_LAYOUT*)
{
    static const char* const names[] = {"Linear", "Linear Uniform Pitch", "Tiled 32", "Swizzled", "PSP2 Raw",
                                        nullptr};
    return names;
}

const char* const* getStringsInternal(E_TEXTURE_CUBE_MAP_FACE*)
{
    static const char* const names[] = {"Position X", "Negative X", "Position Y", "Negative Y",
                                        "Position Z", "Negative Z", nullptr};
    return names;
}

const char* const* getStringsInternal(E_TEXTURE_FILTER_TYPE*)
{
    // deserializeAttributes casts a read index straight to the enum and checks it against 6, so
    // order and count have to stay in step with both.
    static const char* const names[] = {"Nearest",
                                        "Linear",
                                        "Nearest Mipmap Nearest",
                                        "Linear Mipmap Nearest",
                                        "Nearest Mipmap Linear",
                                        "Linear Mipmap Linear",
                                        nullptr};
    return names;
}

const char* const* getStringsInternal(E_TEXTURE_CLAMP*)
{
    static const char* const names[] = {"Repeat", "Clamp", "Clamp to Edge", "Clamp to Border", "Mirror", nullptr};
    return names;
}

ITexture::ITexture(const char* name, IVideoDriver* driver, const STextureDesc& desc)
    : Name(name != nullptr ? name : ""), Driver(driver)
{
    init(desc);
}

ITexture::~ITexture()
{
    ITexture::setData(nullptr, true, false);
    if (Policy != nullptr)
        Policy->remove(this);
    // The alpha texture and the substitute go by the release rule with their members.
}

void ITexture::setDescriptionBits(unsigned shift, unsigned width, unsigned value)
{
    // The word is full: type at bit 0, layout 3, format 5, usage 11, filters 13 and 16, wraps 19,
    // 22 and 25, compare switch 28, compare mode 29. Shift 13 with width 3 gives mask 0xE000;
    // masking the value too keeps an oversized one out of the neighbouring fields.
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    Description = (Description & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
}

void ITexture::init(const STextureDesc& desc)
{
    Policy = nullptr;
    Width = desc.Size.Width;
    Height = desc.Size.Height;
    DepthAndAlphaChannel = (desc.Type == ETT_3D ? desc.Depth : 1u) & 0x3FFFFFFFu;
    // A copy the texture owns would otherwise be lost with its pointer.
    if ((StateFlags & ESF_OWNS_DATA) && Data != nullptr)
        delete[] Data;
    Data = nullptr;
    Description = 0;
    Id = InvalidId;
    DirtyFlags = 0x3FFA;
    StateFlags = desc.IsRenderTarget ? ESF_RENDER_TARGET : 0;
    MapState = 0;
    MappedPosition = 0;

    // The depth of a texture that is not 3D is 1 whatever the description carries, so it
    // does not add levels.
    if (desc.HasMipmaps) {
        // The largest side decides: 256 by 64 can be halved 8 times, which gives 9 levels.
        const unsigned levels = std::max({floorLog2(Width), floorLog2(Height), floorLog2(getDepth())});
        MipCount = static_cast<std::uint8_t>(1 + levels);
    } else {
        MipCount = 1;
    }

    Anisotropy = 1.0f;
    LODBias = 0.0f;
    MinLOD = 0.0f;
    Substitute.reset();
    LastUseFrame = Driver != nullptr ? Driver->getFrameNumber() : 0;
    RAMSize = 0;

    setDescriptionBits(0, 3, desc.Type);
    setDescriptionBits(3, 2, desc.Layout);
    setDescriptionBits(5, 6, desc.Format);
    setDescriptionBits(11, 2, desc.Usage);
    setDescriptionBits(13, 3, desc.HasMipmaps ? ETFT_LINEAR_MIPMAP_NEAREST : ETFT_LINEAR);
    setDescriptionBits(16, 3, ETFT_LINEAR);
    // Clamp to edge is written first because the setWrap calls below may refuse repeat. A 100 by
    // 64 texture on a driver without the NPOT repeat feature stays clamped. setWrap also reads the
    // sizes, so they have to be set by then.
    setDescriptionBits(19, 3, ETC_CLAMP_TO_EDGE);
    setDescriptionBits(22, 3, ETC_CLAMP_TO_EDGE);
    setDescriptionBits(25, 3, ETC_CLAMP_TO_EDGE);
    setDescriptionBits(28, 1, 0);
    setCompareMode(ECF_NEVER);
    setWrap(ETCO_S, ETC_REPEAT);
    setWrap(ETCO_T, ETC_REPEAT);
    setWrap(ETCO_R, ETC_REPEAT);

    MaxLOD = static_cast<float>(MipCount - 1);

    const E_PIXEL_FORMAT format = getPixelFormat();
    const bool uniformPitch = getLayout() == ETL_LINEAR_UNIFORM_PITCH;
    const std::uint32_t w = Width > 0 ? static_cast<std::uint32_t>(Width) : 0;
    const std::uint32_t h = Height > 0 ? static_cast<std::uint32_t>(Height) : 0;
    // A chain too large for 32 bits keeps the overflow value rather than wrapping to a small,
    // wrong size.
    LevelOffsets.assign(MipCount + 1u, 0);
    for (unsigned level = 0; level < MipCount; ++level) {
        // Entry i is where level i starts and the last entry is the length of the chain: levels of
        // 64, 16 and 4 bytes give 0, 64, 80, 84. The sum is taken in 64 bits so that the clamp can
        // see an overflow.
        const std::uint64_t end = std::uint64_t{LevelOffsets[level]} +
                                  pixel_format::computeMipmapSizeInBytes(format, w, h, getDepth(),
                                                                         static_cast<std::uint8_t>(level), uniformPitch);
        LevelOffsets[level + 1] = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, pixel_format::SizeOverflow));
    }
    // One bit per level and face, rounded up to whole words: 9 levels on 6 faces need 54 bits, so
    // 2 words.
    DataDirtyBits.assign((MipCount * getFaceCount() + 31u) / 32u, 0);

    // Data is null here, so nothing would be marked without force. The bool argument selects the
    // overload for the whole texture.
    setDataDirty(true);
    RAMSize = computeSizeInBytes();
}

// Gives the texture a new description but keeps its sampling state, which travels through a
// temporary attribute set. Just that group is read back, so size, format and type come from desc.
// Client data is dropped, and freed if owned.
void ITexture::recreate(const STextureDesc& desc)
{
    boost::intrusive_ptr<io::CAttributes> saved(new io::CAttributes());
    serializeAttributes(saved.get(), nullptr);

    setData(nullptr, true, false);
    if (Policy != nullptr)
        Policy->remove(this);
    // init resets the id, and the release function takes a texture with an invalid id for an
    // unregistered one, so the old id is put back.
    const std::uint16_t id = Id;
    init(desc);
    Id = id;
    deserializeAttributes(saved.get(), nullptr);
}

void ITexture::fillTextureDesc(STextureDesc& desc) const
{
    desc.Type = getType();
    desc.Format = getPixelFormat();
    desc.Layout = getLayout();
    desc.Usage = getUsage();
    desc.Size = getSize();
    desc.Depth = getDepth();
    desc.HasMipmaps = MipCount > 1;
    desc.IsRenderTarget = isRenderTarget();
}

bool ITexture::isPowerOfTwo() const
{
    return isPowerOfTwoOrZero(static_cast<std::uint32_t>(Width)) &&
           isPowerOfTwoOrZero(static_cast<std::uint32_t>(Height)) && isPowerOfTwoOrZero(getDepth());
}

E_TEXTURE_CLAMP ITexture::getWrap(E_TEXTURE_COORD coord) const
{
    const unsigned shift = 19 + 3 * (coord > ETCO_R ? ETCO_R : coord);
    return static_cast<E_TEXTURE_CLAMP>((Description >> shift) & 7u);
}

bool ITexture::isDataDirty(unsigned face, unsigned level) const
{
    if (face >= getFaceCount() || level >= MipCount)
        return false;
    // The levels of a face lie together: with 9 levels, face 2 level 1 is bit 19.
    const unsigned bit = level + face * MipCount;
    return bit / 32 < DataDirtyBits.size() && (DataDirtyBits[bit / 32] >> (bit % 32)) & 1u;
}

bool ITexture::setAlphaTexture(const boost::intrusive_ptr<ITexture>& alpha, int channel)
{
    if ((alpha && alpha->getType() != getType()) || channel < 0 || channel > 3)
        return false;
    AlphaTexture = alpha;
    DepthAndAlphaChannel = (DepthAndAlphaChannel & 0x3FFFFFFFu) | (static_cast<std::uint32_t>(channel) << 30);
    return true;
}

// Replaces the client data and returns the size computed for it. With takeOwnership the block must
// come from new unsigned char[], since it is freed with delete[]; otherwise the caller has to keep
// it alive while the texture points to it. Null drops the data.
std::uint32_t ITexture::setData(void* data, bool takeOwnership, bool onlyLevel0)
{
    unsigned char* const bytes = static_cast<unsigned char*>(data);
    bool changed = false;
    if (bytes != Data) {
        if ((StateFlags & ESF_OWNS_DATA) && Data != nullptr)
            delete[] Data;
        Data = bytes;
        changed = true;
    }

    const bool level0Only = MipCount > 1 && onlyLevel0;
    if (bytes != nullptr) {
        setStateFlags(ESF_OWNS_DATA, takeOwnership);
    } else {
        StateFlags |= ESF_OWNS_DATA;
        if (isBound())
            DirtyFlags &= ~EDF_DATA;
        DirtyFlags &= ~EDF_DRIVER;
    }
    if (level0Only) {
        if (!(StateFlags & ESF_ONLY_LEVEL_0)) {
            const std::size_t words = std::min<std::size_t>((MipCount + 31u) / 32u, DataDirtyBits.size());
            std::fill(DataDirtyBits.begin(), DataDirtyBits.begin() + static_cast<std::ptrdiff_t>(words), 0u);
        }
        StateFlags |= ESF_ONLY_LEVEL_0;
    } else {
        StateFlags &= ~ESF_ONLY_LEVEL_0;
    }
    // Has to follow the mode switch above, because in level-0-only mode setDataDirty marks level 0
    // alone.
    if (bytes != nullptr && changed)
        setDataDirty(false);

    if ((DirtyFlags & EDF_DATA) && (StateFlags & ESF_ONLY_LEVEL_0)) {
        const bool compressed = isBlockCompressed(getPixelFormat());
        const bool deviceBuildsLevels =
            hasFeature(Driver, EVDF_MIPMAP_GENERATION) &&
            (hasFeature(Driver, EVDF_COMPRESSED_MIPMAP_GENERATION) || !compressed);
        if (!deviceBuildsLevels) {
            os::Printer::logf(ELL_ERROR,
                              "texture %s: disablin mipmaps for texture with level 0 only data because %smipmap "
                              "generation is not supported",
                              Name.c_str(), compressed ? "compressed pixel format " : "");
            // Falls back to a texture with one level. LevelOffsets needs no rebuild, as its entry
            // 1 is already the end of level 0. The filter changes because a mipmap filter would
            // have no levels to choose from.
            MipCount = 1;
            StateFlags &= ~ESF_ONLY_LEVEL_0;
            setMinFilter(ETFT_NEAREST);
        }
    }

    RAMSize = computeSizeInBytes();
    return RAMSize;
}

void ITexture::setDataDirty(E_TEXTURE_CUBE_MAP_FACE face, unsigned char level, bool force)
{
    if (Data == nullptr && !force)
        return;
    if (face >= getFaceCount() || level >= MipCount)
        return;
    DirtyFlags |= EDF_DATA;
    const unsigned bit = level + face * MipCount;
    if (bit / 32 < DataDirtyBits.size())
        DataDirtyBits[bit / 32] |= 1u << (bit % 32);
}

void ITexture::setDataDirty(unsigned char level, bool force)
{
    if (Data == nullptr && !force)
        return;
    for (unsigned face = 0; face < getFaceCount(); ++face)
        setDataDirty(static_cast<E_TEXTURE_CUBE_MAP_FACE>(face), level, force);
}

void ITexture::setDataDirty(bool force)
{
    if (StateFlags & ESF_ONLY_LEVEL_0) {
        setDataDirty(static_cast<unsigned char>(0), force);
        return;
    }
    if (Data == nullptr && !force)
        return;
    DirtyFlags |= EDF_DATA;
    // Bits beyond the last level are set too; isDataDirty checks face and level first, so it does
    // not read them.
    std::fill(DataDirtyBits.begin(), DataDirtyBits.end(), 0xFFFFFFFFu);
}

std::uint32_t ITexture::getFaceStride() const
{
    // Faces that hold level 0 alone lie back to back. Full chains are padded to multiples of 128,
    // so a chain of 84 bytes puts face 2 at offset 256.
    if (StateFlags & ESF_ONLY_LEVEL_0)
        return getLevel0Size();
    return clampSize(roundUp(getLevelOffset(MipCount), FaceAlignment));
}

void* ITexture::getDataInternal(unsigned face, unsigned level) const
{
    if (Data == nullptr || face >= getFaceCount())
        return nullptr;
    // Tested before the level range: whatever level is asked for, the face's level 0 is returned.
    if (StateFlags & ESF_ONLY_LEVEL_0)
        return Data + static_cast<std::size_t>(face) * getLevel0Size();
    if (level >= MipCount)
        return nullptr;
    return Data + static_cast<std::size_t>(face) * getFaceStride() + getLevelOffset(level);
}

// Returns null when refused. One position can be mapped at a time: mapping it again nests, while
// another face or level is refused until the count is back to 0. Each successful call needs its
// own unmap.
void* ITexture::map(E_BUFFER_MAP_ACCESS access, E_TEXTURE_CUBE_MAP_FACE face, unsigned char level)
{
    if (face >= getFaceCount() || level >= MipCount)
        return nullptr;
    // Face in the low three bits, level above them: face 2 level 1 gives 10.
    const std::uint8_t position = static_cast<std::uint8_t>(face | (level << 3));
    if (MapState & 0x1F) {
        // The nesting count has 5 bits; a mapping nested deeper than it can count is refused.
        if (position != MappedPosition || (MapState & 0x1F) == 0x1F)
            return nullptr;
        ++MapState;
        if (StateFlags & ESF_DEVICE_MAPPED)
            return getMappedPtr();
        return getDataInternal(face, level);
    }
    // A bound texture goes to mapImpl for writing, or when it has no client data. The access
    // becomes 2 or 3, keeping its low bit. This path returns before MapState is written below.
    if (isBound() && (access == EBMA_WRITE || access == EBMA_READ_WRITE || Data == nullptr))
        return mapImpl(static_cast<unsigned char>((access & 1) | 2), face, level);
    if (!isBound() && Data == nullptr) {
        if (RAMSize == pixel_format::SizeOverflow)
            return nullptr;
        setData(new unsigned char[RAMSize], true, hasOnlyLevel0());
        if (Data == nullptr)
            return nullptr;
    }
    // The access goes into the top three bits and a count of 1 into the low five: access 2 gives
    // 65.
    MapState = static_cast<std::uint8_t>(access * 32 + 1);
    MappedPosition = position;
    if (face == 0 && level == 0)
        StateFlags |= ESF_LEVEL_0_FACE_0_MAPPED;
    setDataDirty(face, level, false);
    return getDataInternal(face, level);
}

void ITexture::unmap() const
{
    // An inner unmap just lowers the count; the outermost one ends a device mapping and clears the
    // state.
    if ((MapState & 0x1F) > 1) {
        --MapState;
        return;
    }
    if (StateFlags & ESF_DEVICE_MAPPED)
        unmapImpl();
    MapState = 0;
    MappedPosition = 0;
    StateFlags &= ~ESF_LEVEL_0_FACE_0_MAPPED;
}

// Settles which access value applies. A mapped texture answers with the access stored in MapState.
// Otherwise 2 and 3 stay as they are on a bound texture with clean data and become 4 and 5
// elsewhere; 4 and 5 fall to 2 and 3 on such a texture when it has no client data.
unsigned char ITexture::getAccess(unsigned char access) const
{
    if (MapState & 0x1F)
        return static_cast<unsigned char>(MapState >> 5);
    if (isBound()) {
        if ((access == 4 || access == 5) && Data != nullptr)
            return access;
        if (!(DirtyFlags & EDF_DATA)) {
            if (access == 4 || access == 5)
                return static_cast<unsigned char>(access - 2);
            if (access == 2 || access == 3)
                return access;
        }
    }
    return access < 4 ? static_cast<unsigned char>(access + 2) : access;
}

std::uint32_t ITexture::getPitch(unsigned char level) const
{
    const std::uint32_t width = Width > 0 ? static_cast<std::uint32_t>(Width) : 0;
    std::uint32_t w = width;
    // Width 300 at level 3 gives 37, and the result never falls below 1. The test against 32
    // avoids a shift as wide as the type, which is undefined. With a uniform pitch each level
    // keeps the width of level 0.
    if (getLayout() != ETL_LINEAR_UNIFORM_PITCH)
        w = std::max<std::uint32_t>(1, level < 32 ? width >> level : 0);
    return pixel_format::computePitch(getPixelFormat(), w);
}

bool ITexture::copy()
{
    if (Data == nullptr || ownsData())
        return false;
    // The block now in use must hold at least RAMSize bytes, as that many are read from it.
    unsigned char* const own = new unsigned char[RAMSize];
    std::memcpy(own, Data, RAMSize);
    Data = own;
    StateFlags |= ESF_OWNS_DATA;
    return true;
}

std::uint32_t ITexture::computeSizeInBytes() const
{
    const std::uint32_t chain = (StateFlags & ESF_ONLY_LEVEL_0) ? getLevel0Size() : getLevelOffset(MipCount);
    // The last face is not padded: a chain of 84 bytes on 6 faces takes 84 + 5 * 128 = 724.
    // roundUp returns 64 bits, so clampSize sees the sum before it is cut to 32.
    return clampSize(chain + (getFaceCount() - 1) * roundUp(chain, FaceAlignment));
}

std::uint32_t ITexture::getRAMSize() const
{
    // RAMSize is computed even when there is no data, so it counts just while bytes are held.
    std::uint64_t size = Data != nullptr ? RAMSize : 0;
    if (Substitute && Substitute->Data != nullptr)
        size += Substitute->RAMSize;
    return clampSize(size);
}

std::uint32_t ITexture::getVRAMSize() const
{
    std::uint64_t size = static_cast<std::uint64_t>(getFaceCount()) * getLevel0Size();
    // In two dimensions each level has about a quarter of the one before, and 1 + 1/4 + 1/16 and
    // so on approaches 4/3: 3000 bytes become 4000. This is an estimate, not a figure read from
    // the device.
    if (MipCount > 1)
        size = size * 4 / 3;
    if (Substitute)
        size += Substitute->getVRAMSize();
    return clampSize(size);
}

void ITexture::setMinFilter(E_TEXTURE_FILTER_TYPE filter)
{
    if (filter == getMinFilter())
        return;
    // With one level a mipmap filter has nothing to choose from, so it is ignored without a
    // message. The test relies on the mipmap filters coming after linear in the enum.
    if (MipCount < 2 && filter > ETFT_LINEAR)
        return;
    setDescriptionBits(13, 3, filter);
    DirtyFlags |= EDF_MIN_FILTER;
}

void ITexture::setMagFilter(E_TEXTURE_FILTER_TYPE filter)
{
    if (filter == getMagFilter())
        return;
    setDescriptionBits(16, 3, filter);
    DirtyFlags |= EDF_MAG_FILTER;
}

void ITexture::setWrap(E_TEXTURE_COORD coord, E_TEXTURE_CLAMP mode)
{
    if (coord > ETCO_R || mode == getWrap(coord))
        return;
    if (mode == ETC_REPEAT || mode == ETC_MIRROR) {
        // Repeat and mirror need the NPOT feature or power-of-two sizes, and mirror needs its own
        // feature as well. A refused mode leaves the old one in place.
        bool allowed = hasFeature(Driver, EVDF_TEXTURE_NPOT_REPEAT) || isPowerOfTwo();
        if (mode == ETC_MIRROR)
            allowed = allowed && hasFeature(Driver, EVDF_TEXTURE_MIRROR);
        if (!allowed) {
            os::Printer::logf(ELL_INFORMATION, "set wrap mode %s failed", core::getString(mode));
            return;
        }
    }
    setDescriptionBits(19 + 3 * coord, 3, mode);
    DirtyFlags |= static_cast<std::uint16_t>(EDF_WRAP_S << coord);
}

void ITexture::setCompareRToTexture(bool on)
{
    if (on == getCompareRToTexture())
        return;
    setDescriptionBits(28, 1, on ? 1 : 0);
    DirtyFlags |= EDF_COMPARE_R_TO_TEXTURE;
}

void ITexture::setCompareMode(E_COMPARE_FUNC mode)
{
    setDescriptionBits(29, 3, mode);
}

void ITexture::setAnisotropy(float anisotropy)
{
    // Written as a negation so that NaN, which fails the comparison, also becomes 1.
    if (!(anisotropy >= 1.0f))
        anisotropy = 1.0f;
    if (anisotropy == Anisotropy)
        return;
    Anisotropy = anisotropy;
    DirtyFlags |= EDF_ANISOTROPY;
}

void ITexture::setLODBias(float bias)
{
    if (bias == LODBias)
        return;
    LODBias = bias;
    DirtyFlags |= EDF_LOD_BIAS;
}

void ITexture::setMinLOD(float lod)
{
    if (lod == MinLOD)
        return;
    MinLOD = lod;
    DirtyFlags |= EDF_MIN_LOD;
}

void ITexture::setMaxLOD(float lod)
{
    if (lod == MaxLOD)
        return;
    MaxLOD = lod;
    DirtyFlags |= EDF_MAX_LOD;
}

// Goes through the setters, so this texture's own limits apply: one with a single level does not
// take over a mipmap filter. Wrap R and the compare settings stay as they are.
void ITexture::copyParametersFrom(const boost::intrusive_ptr<ITexture>& other)
{
    if (!other)
        return;
    setAnisotropy(other->getAnisotropy());
    setLODBias(other->getLODBias());
    setMinLOD(other->getMinLOD());
    setMaxLOD(other->getMaxLOD());
    setMinFilter(other->getMinFilter());
    setMagFilter(other->getMagFilter());
    setWrap(ETCO_S, other->getWrap(ETCO_S));
    setWrap(ETCO_T, other->getWrap(ETCO_T));
}

void ITexture::bind(unsigned flags, unsigned unit)
{
    if (isBound() && !(DirtyFlags & EDF_DATA))
        return;
    if (!bindImpl(flags, unit))
        return;
    if (flags & EBF_RESIDENCY)
        StateFlags |= ESF_RESIDENT;
    if (!hasFeature(Driver, EVDF_SINGLE_VERTEX_COMMIT) || (flags & EBF_NO_COMMIT))
        return;
    if ((Driver->getFlags() & (IVideoDriver::ESF_IN_DRAW | IVideoDriver::ESF_BINDING_RENDER_TARGET)) &&
        hasRenderingContext())
        return;
    Driver->forceCommitTexture(boost::intrusive_ptr<ITexture>(this));
}

bool ITexture::unbind(unsigned flags, unsigned unit)
{
    if (!isBound())
        return false;
    const bool result = unbindImpl(flags, unit);
    if (result && (flags & EBF_RESIDENCY))
        StateFlags &= ~ESF_RESIDENT;
    return result;
}

bool ITexture::generateMipmaps()
{
    if (MipCount <= 1 || !hasFeature(Driver, EVDF_MIPMAP_GENERATION))
        return false;
    if (hasRenderingContext()) {
        // Binding comes first so that dirty level data is handed over before the levels are built.
        bind(EBF_DRIVER | EBF_RESIDENCY, 0);
        generateMipmapsImpl();
        return true;
    }
    // The request goes to the thread that holds the context. Without a graphics handler
    // nothing would run it, and the thread that runs the graphics queue but has no context
    // would only hand it to itself again.
    if (task::CCpuGraphicsTaskHandler::HandlersMask.load() == 0 ||
        task::CCpuGraphicsTaskHandler::getHandlerRunOnThisThread() != nullptr)
        return false;
    // Stays false if the request does not run. The task writes to it through a pointer, and both
    // are locals, so the wait has to come before the return.
    bool result = false;
    task::CCpuGraphicsTask request(SGenerateMipmaps{this, &result}, false);
    request.push();
    request.wait(0);
    return result;
}

bool ITexture::removeFromTextureManager() const
{
    if (Driver == nullptr)
        return false;
    return Driver->removeTextureFromManager(const_cast<ITexture*>(this));
}

// Of the entries written here, deserializeAttributes reads back just the sampling group between
// push and pop. It finds them by name, so a renamed entry has to change in both methods.
void ITexture::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    if (out == nullptr)
        return;
    const std::uint32_t pitch = pixel_format::computePitch(getPixelFormat(), Width > 0 ? static_cast<std::uint32_t>(Width) : 0);
    out->addString("Name", Name.c_str(), true);
    out->addInt("Id", Id, true);
    out->addEnum("Type", getType(), core::getStrings<E_TEXTURE_TYPE>(), true);
    out->addEnum("Layout", getLayout(), core::getStrings<E_TEXTURE_LAYOUT>(), true);
    out->addEnum("Usage", getUsage(), core::getStrings<E_BUFFER_USAGE>(), true);
    out->addEnum("Pixel Format", getPixelFormat(), core::getStrings<E_PIXEL_FORMAT>(), true);
    out->addInt("Width", Width, true);
    out->addInt("Height", Height, true);
    out->addInt("Depth", static_cast<int>(getDepth()), true);
    out->addInt("Size", static_cast<int>(RAMSize), true);
    out->addInt("Pitch", static_cast<int>(pitch), true);
    out->addInt("Slice Pitch", static_cast<int>(pitch * static_cast<std::uint32_t>(Height > 0 ? Height : 0)), true);
    out->addInt("Mipmap Count", MipCount, true);
    out->addBool("Has Only Client Level 0", hasOnlyLevel0(), true);
    out->addBool("Is Render Target", isRenderTarget(), true);
    const char* status = isBound() ? "bound" : ((StateFlags & ESF_BIND_FAILED) ? "failed" : "not bound");
    out->addString("Bind Status", status, true);

    out->push("Sampling State");
    out->addEnum("Min Filter", getMinFilter(), core::getStrings<E_TEXTURE_FILTER_TYPE>(), false);
    out->addEnum("Max Filter", getMagFilter(), core::getStrings<E_TEXTURE_FILTER_TYPE>(), false);
    out->addEnum("Wrap S", getWrap(ETCO_S), core::getStrings<E_TEXTURE_CLAMP>(), false);
    out->addEnum("Wrap T", getWrap(ETCO_T), core::getStrings<E_TEXTURE_CLAMP>(), false);
    out->addEnum("Wrap R", getWrap(ETCO_R), core::getStrings<E_TEXTURE_CLAMP>(), false);
    out->addBool("Compare R To Texture", getCompareRToTexture(), false);
    out->addEnum("Compare Mode", getCompareMode(), core::getStrings<E_COMPARE_FUNC>(), false);
    out->addFloat("Anisotropy", Anisotropy, false);
    out->addFloat("LOD Bias", LODBias, false);
    out->addFloat("Min LOD", MinLOD, false);
    out->addFloat("Max LOD", MaxLOD, false);
    out->pop();
}

void ITexture::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in == nullptr)
        return;
    // Attributes come from files too: an entry that is missing or names no value leaves
    // its parameter as it is.
    auto readEnum = [in](const char* name, const char* const* names, int count) {
        if (in->findAttribute(name) < 0)
            return -1;
        const int value = in->getEnum(name, names);
        // An index past the count would be cut by the field's mask and turn into another mode:
        // wrap 9 in three bits is 1.
        return value >= 0 && value < count ? value : -1;
    };
    auto has = [in](const char* name) { return in->findAttribute(name) >= 0; };

    in->push("Sampling State");
    // setMinFilter refuses a saved mipmap filter if the texture now has one level, as after a
    // recreate without mipmaps; the linear filter from init then stays.
    int value = readEnum("Min Filter", core::getStrings<E_TEXTURE_FILTER_TYPE>(), 6);
    if (value >= 0)
        setMinFilter(static_cast<E_TEXTURE_FILTER_TYPE>(value));
    value = readEnum("Max Filter", core::getStrings<E_TEXTURE_FILTER_TYPE>(), 6);
    if (value >= 0)
        setMagFilter(static_cast<E_TEXTURE_FILTER_TYPE>(value));
    value = readEnum("Wrap S", core::getStrings<E_TEXTURE_CLAMP>(), 5);
    if (value >= 0)
        setWrap(ETCO_S, static_cast<E_TEXTURE_CLAMP>(value));
    value = readEnum("Wrap T", core::getStrings<E_TEXTURE_CLAMP>(), 5);
    if (value >= 0)
        setWrap(ETCO_T, static_cast<E_TEXTURE_CLAMP>(value));
    value = readEnum("Wrap R", core::getStrings<E_TEXTURE_CLAMP>(), 5);
    if (value >= 0)
        setWrap(ETCO_R, static_cast<E_TEXTURE_CLAMP>(value));
    if (has("Compare R To Texture"))
        setCompareRToTexture(in->getBool("Compare R To Texture"));
    // The description word holds compare modes 0 to 7.
    value = readEnum("Compare Mode", core::getStrings<E_COMPARE_FUNC>(), 8);
    if (value >= 0)
        setCompareMode(static_cast<E_COMPARE_FUNC>(value));
    if (has("Anisotropy"))
        setAnisotropy(in->getFloat("Anisotropy"));
    if (has("LOD Bias"))
        setLODBias(in->getFloat("LOD Bias"));
    if (has("Min LOD"))
        setMinLOD(in->getFloat("Min LOD"));
    if (has("Max LOD"))
        setMaxLOD(in->getFloat("Max LOD"));
    in->pop();
}

// Runs for each reference an intrusive pointer drops. On a result other than 1 the texture must
// not be touched again, as it may be gone.
void intrusive_ptr_release(const ITexture* texture)
{
    if (texture->dropAndCount() != 1)
        return;
    // One holder is left. A registered texture's last holder is its manager's entry, so the
    // texture leaves the manager (which destroys it); an unregistered one has no entry to
    // leave, and its last holder is someone else.
    if (texture->getId() == ITexture::InvalidId)
        return;
    // Holding the alpha texture keeps its count up while this texture is destroyed. Its own
    // release, which may take it out of the manager too, thus comes after the removal below has
    // returned.
    boost::intrusive_ptr<ITexture> alpha = texture->getAlphaTexture();
    texture->removeFromTextureManager();
}

} // namespace lumora::video
