#pragma once
// The engine's texture: one object per texture on the graphics device, made by the video
// driver (IVideoDriver::createTexture) and usually registered in the texture manager.
//
// It keeps the description (type, format, layout, usage, size, level count) and the sampling
// state packed in one 32-bit word, one dirty bit per sampling parameter (so the driver tests
// with one mask whether anything is to be applied), an optional CPU copy of every face and
// level with a dirty bit per face and level, and the links the loading machinery uses.
//
// CPU copy layout: face f starts at f * stride, stride being one face's chain size rounded up
// to 128 bytes; level l of a face at the face start plus the level's offset. While the copy
// holds level 0 only, face f starts at f * (level 0 size) and every level means level 0.
//
// Release rule: textures are held through boost::intrusive_ptr. When a release leaves exactly
// one reference on a registered texture, that one is the manager's: the texture leaves the
// manager (and is destroyed), and its alpha texture follows when nothing else holds it.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/io/IAttributes.h"
#include "lumora/video/driver/EBufferTypes.h"
#include "lumora/video/driver/ECompareFunc.h"
#include "lumora/video/image/EPixelFormat.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::video {

class IVideoDriver;
class ITexture;
class ITexturePolicy;

// The texture's own release, chosen over the base's for every pointer to a texture: see the
// release rule above.
void intrusive_ptr_release(const ITexture* texture);

enum E_TEXTURE_TYPE : unsigned char {
    ETT_1D = 0,
    ETT_2D = 1,
    ETT_3D = 2,
    ETT_CUBE_MAP = 3,
    ETT_RECTANGLE = 4,
    ETT_SHADOW_2D = 5,
    ETT_SHADOW_CUBE = 6,
    ETT_PROJECTION = 7,
    ETT_COUNT = 8,
    ETT_UNKNOWN = 255
};

// Only values 0 to 3 fit the description word.
enum E_TEXTURE_LAYOUT : unsigned char {
    ETL_LINEAR = 0,
    ETL_LINEAR_UNIFORM_PITCH = 1,
    ETL_TILED_32 = 2,
    ETL_SWIZZLED = 3,
    ETL_PSP2_RAW = 4
};

enum E_TEXTURE_CUBE_MAP_FACE : unsigned char {
    ETCMF_POSITIVE_X = 0,
    ETCMF_NEGATIVE_X = 1,
    ETCMF_POSITIVE_Y = 2,
    ETCMF_NEGATIVE_Y = 3,
    ETCMF_POSITIVE_Z = 4,
    ETCMF_NEGATIVE_Z = 5
};

enum E_TEXTURE_FILTER_TYPE : unsigned char {
    ETFT_NEAREST = 0,
    ETFT_LINEAR = 1,
    ETFT_NEAREST_MIPMAP_NEAREST = 2,
    ETFT_LINEAR_MIPMAP_NEAREST = 3,
    ETFT_NEAREST_MIPMAP_LINEAR = 4,
    ETFT_LINEAR_MIPMAP_LINEAR = 5
};

enum E_TEXTURE_CLAMP : unsigned char {
    ETC_REPEAT = 0,
    ETC_CLAMP = 1,
    ETC_CLAMP_TO_EDGE = 2,
    ETC_CLAMP_TO_BORDER = 3,
    ETC_MIRROR = 4
};

// The wrap coordinate; no name table.
enum E_TEXTURE_COORD : unsigned char {
    ETCO_S = 0,
    ETCO_T = 1,
    ETCO_R = 2
};

const char* const* getStringsInternal(E_TEXTURE_TYPE*);
const char* const* getStringsInternal(E_TEXTURE_LAYOUT*);
const char* const* getStringsInternal(E_TEXTURE_CUBE_MAP_FACE*);
const char* const* getStringsInternal(E_TEXTURE_FILTER_TYPE*);
const char* const* getStringsInternal(E_TEXTURE_CLAMP*);

// What a texture is made from. The default is what the loaders start from.
struct STextureDesc {
    E_TEXTURE_TYPE Type = ETT_2D;
    E_PIXEL_FORMAT Format = EPF_A8R8G8B8;
    E_TEXTURE_LAYOUT Layout = ETL_LINEAR;
    E_BUFFER_USAGE Usage = EBU_STATIC;
    core::dimension2d<int> Size{1, 1};
    std::uint32_t Depth = 1; // slices of a 3D texture
    bool HasMipmaps = false;
    bool IsRenderTarget = false;
    bool IsUnloadable = false;
};

class ITexture : public IReferenceCounted {
public:
    // Bits of the dirty word. EDF_PARAMETERS are the sampling bits the driver applies and
    // clears when it binds the texture.
    enum E_DIRTY_FLAG : std::uint16_t {
        EDF_PENDING_LOAD = 0x0001,
        EDF_DATA = 0x0002,
        EDF_DRIVER = 0x0004,
        EDF_MIN_FILTER = 0x0008,
        EDF_MAG_FILTER = 0x0010,
        EDF_WRAP_S = 0x0020,
        EDF_WRAP_T = 0x0040,
        EDF_WRAP_R = 0x0080,
        EDF_ANISOTROPY = 0x0100,
        EDF_LOD_BIAS = 0x0200,
        EDF_MIN_LOD = 0x0400,
        EDF_MAX_LOD = 0x0800,
        EDF_COMPARE_R_TO_TEXTURE = 0x1000,
        EDF_INIT = 0x2000,
        EDF_PARAMETERS = 0x3FF8
    };

    enum E_STATE_FLAG : std::uint8_t {
        ESF_OWNS_DATA = 0x01,
        ESF_ONLY_LEVEL_0 = 0x02,
        ESF_RENDER_TARGET = 0x04,
        ESF_BOUND = 0x08,
        ESF_BIND_FAILED = 0x10,
        ESF_DEVICE_MAPPED = 0x20,
        ESF_LEVEL_0_FACE_0_MAPPED = 0x40,
        ESF_RESIDENT = 0x80
    };

    // Bind flags: drop the CPU copy after upload; passed to the driver; mark resident (bind)
    // or not resident (unbind); no forced commit.
    enum E_BIND_FLAG : unsigned {
        EBF_DROP_DATA = 1,
        EBF_DRIVER = 2,
        EBF_RESIDENCY = 4,
        EBF_NO_COMMIT = 8
    };

    static constexpr std::uint16_t InvalidId = 0xFFFF;

    ITexture(const char* name, IVideoDriver* driver, const STextureDesc& desc);
    ~ITexture() override;
    ITexture(const ITexture&) = delete;
    ITexture& operator=(const ITexture&) = delete;

    // (Re)initialises everything from a description; the CPU copy goes (freed when owned).
    void init(const STextureDesc& desc);
    // Rebuilds the texture for a new description, keeping its id and sampling state.
    void recreate(const STextureDesc& desc);
    // Leaves the unloadable flag as it was.
    void fillTextureDesc(STextureDesc& desc) const;

    const std::string& getName() const { return Name; }
    // The manager registers a texture under its name's characters: only its rename may call it.
    void setName(const char* name) { Name = name != nullptr ? name : ""; }
    const std::string& getFileName() const { return FileName; }
    void setFileName(const char* fileName) { FileName = fileName != nullptr ? fileName : ""; }
    ITexturePolicy* getPolicy() const { return Policy; }
    void setPolicy(ITexturePolicy* policy) { Policy = policy; }
    IVideoDriver* getDriver() const { return Driver; }

    core::dimension2d<int> getSize() const { return core::dimension2d<int>(Width, Height); }
    int getWidth() const { return Width; }
    int getHeight() const { return Height; }
    std::uint32_t getDepth() const { return DepthAndAlphaChannel & 0x3FFFFFFFu; }
    // The channel (0-3) of the alpha texture that holds this texture's alpha.
    unsigned getAlphaChannel() const { return DepthAndAlphaChannel >> 30; }
    bool isPowerOfTwo() const;

    std::uint32_t getDescription() const { return Description; }
    E_TEXTURE_TYPE getType() const { return static_cast<E_TEXTURE_TYPE>(Description & 7u); }
    E_TEXTURE_LAYOUT getLayout() const { return static_cast<E_TEXTURE_LAYOUT>((Description >> 3) & 3u); }
    E_PIXEL_FORMAT getPixelFormat() const { return static_cast<E_PIXEL_FORMAT>((Description >> 5) & 0x3Fu); }
    E_BUFFER_USAGE getUsage() const { return static_cast<E_BUFFER_USAGE>((Description >> 11) & 3u); }
    E_TEXTURE_FILTER_TYPE getMinFilter() const { return static_cast<E_TEXTURE_FILTER_TYPE>((Description >> 13) & 7u); }
    E_TEXTURE_FILTER_TYPE getMagFilter() const { return static_cast<E_TEXTURE_FILTER_TYPE>((Description >> 16) & 7u); }
    E_TEXTURE_CLAMP getWrap(E_TEXTURE_COORD coord) const;
    bool getCompareRToTexture() const { return (Description >> 28) & 1u; }
    E_COMPARE_FUNC getCompareMode() const { return static_cast<E_COMPARE_FUNC>(Description >> 29); }

    std::uint16_t getId() const { return Id; }
    void setId(std::uint16_t id) { Id = id; }
    std::uint16_t getDirtyFlags() const { return DirtyFlags; }
    void setDirtyFlags(std::uint16_t mask, bool on) { DirtyFlags = on ? (DirtyFlags | mask) : (DirtyFlags & ~mask); }
    std::uint8_t getStateFlags() const { return StateFlags; }
    void setStateFlags(std::uint8_t mask, bool on) { StateFlags = on ? (StateFlags | mask) : (StateFlags & ~mask); }
    bool isBound() const { return StateFlags & ESF_BOUND; }
    bool isResident() const { return StateFlags & ESF_RESIDENT; }
    bool isRenderTarget() const { return StateFlags & ESF_RENDER_TARGET; }
    bool hasOnlyLevel0() const { return StateFlags & ESF_ONLY_LEVEL_0; }
    std::uint8_t getMapState() const { return MapState; }
    std::uint8_t getMappedPosition() const { return MappedPosition; }

    std::uint8_t getMipmapCount() const { return MipCount; }
    unsigned getFaceCount() const { return getType() == ETT_CUBE_MAP ? 6u : 1u; }
    // Offset of a level within one face's chain; level == mipmap count gives the chain size.
    std::uint32_t getLevelOffset(unsigned level) const { return level < LevelOffsets.size() ? LevelOffsets[level] : 0; }
    // Words of data-dirty bits; the bit of level l of face f is bit l + f * mipmap count.
    std::uint32_t* getDataDirtyBits() { return DataDirtyBits.data(); }
    const std::uint32_t* getDataDirtyBits() const { return DataDirtyBits.data(); }
    unsigned getDataDirtyWordCount() const { return static_cast<unsigned>(DataDirtyBits.size()); }
    bool isDataDirty(unsigned face, unsigned level) const;

    float getAnisotropy() const { return Anisotropy; }
    float getLODBias() const { return LODBias; }
    float getMinLOD() const { return MinLOD; }
    float getMaxLOD() const { return MaxLOD; }

    const boost::intrusive_ptr<ITexture>& getSubstitute() const { return Substitute; }
    void setSubstitute(const boost::intrusive_ptr<ITexture>& substitute) { Substitute = substitute; }
    const boost::intrusive_ptr<ITexture>& getAlphaTexture() const { return AlphaTexture; }
    // False for an alpha texture of another type or a channel above 3; null clears the link.
    bool setAlphaTexture(const boost::intrusive_ptr<ITexture>& alpha, int channel);

    std::uint32_t getLastUseFrame() const { return LastUseFrame; }
    void setLastUseFrame(std::uint32_t frame) { LastUseFrame = frame; }
    std::uint32_t getPoolStamp() const { return PoolStamp; }
    void setPoolStamp(std::uint32_t stamp) { PoolStamp = stamp; }

    // CPU copy. setData answers the new RAM size.
    virtual std::uint32_t setData(void* data, bool takeOwnership, bool onlyLevel0);
    void* getData() const { return Data; }
    bool ownsData() const { return StateFlags & ESF_OWNS_DATA; }
    void setDataDirty(bool force);
    void setDataDirty(unsigned char level, bool force);
    void setDataDirty(E_TEXTURE_CUBE_MAP_FACE face, unsigned char level, bool force);

    // Begins (or nests, for the same face and level) a mapping; null when another face or
    // level is mapped or no CPU copy can be had.
    void* map(E_BUFFER_MAP_ACCESS access, E_TEXTURE_CUBE_MAP_FACE face = ETCMF_POSITIVE_X,
              unsigned char level = 0);
    void unmap() const;
    unsigned char getAccess(unsigned char access) const;
    // Address of a face and level in the CPU copy; null without a copy or outside the texture.
    void* getDataInternal(unsigned face, unsigned level) const;
    std::uint32_t getPitch(unsigned char level) const;
    // Makes a borrowed CPU copy private.
    bool copy();

    std::uint32_t computeSizeInBytes() const;
    virtual std::uint32_t getRAMSize() const;
    virtual std::uint32_t getVRAMSize() const;

    // Sampling state; each setter does nothing when the value is unchanged.
    void setMinFilter(E_TEXTURE_FILTER_TYPE filter);
    void setMagFilter(E_TEXTURE_FILTER_TYPE filter);
    void setWrap(E_TEXTURE_COORD coord, E_TEXTURE_CLAMP mode);
    void setCompareRToTexture(bool on);
    void setCompareMode(E_COMPARE_FUNC mode);
    void setAnisotropy(float anisotropy);
    void setLODBias(float bias);
    void setMinLOD(float lod);
    void setMaxLOD(float lod);
    // Anisotropy, LOD range and bias, filters, wrap S and T (not wrap R, not the compare state).
    void copyParametersFrom(const boost::intrusive_ptr<ITexture>& other);

    void bind(unsigned flags, unsigned unit);
    bool unbind(unsigned flags, unsigned unit);
    bool generateMipmaps();

    bool removeFromTextureManager() const;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options);

protected:
    // A driver that goes before the textures it made in a shared manager hands them over.
    friend class IVideoDriver;

    // The device side, given by the driver's texture class.
    virtual bool bindImpl(unsigned flags, unsigned unit) = 0;
    virtual bool unbindImpl(unsigned flags, unsigned unit) = 0;
    virtual void* mapImpl(unsigned char access, E_TEXTURE_CUBE_MAP_FACE face, unsigned char level) = 0;
    virtual void unmapImpl() const = 0;
    virtual void* getMappedPtr() const = 0;
    virtual void generateMipmapsImpl() = 0;

    void setMapState(std::uint8_t state) const { MapState = state; }
    void setMappedPosition(std::uint8_t position) const { MappedPosition = position; }

    std::uint32_t getLevel0Size() const { return getLevelOffset(1); }
    std::uint32_t getFaceStride() const;
    void setDescriptionBits(unsigned shift, unsigned width, unsigned value);

    std::string Name;
    std::string FileName;
    ITexturePolicy* Policy = nullptr;
    int Width = 0;
    int Height = 0;
    std::uint32_t DepthAndAlphaChannel = 1;
    unsigned char* Data = nullptr;
    std::vector<std::uint32_t> LevelOffsets;  // mipmap count + 1 entries
    std::vector<std::uint32_t> DataDirtyBits; // ceil(mipmap count * faces / 32) words
    IVideoDriver* Driver = nullptr;
    std::uint32_t Description = 0;
    std::uint16_t Id = InvalidId;
    std::uint16_t DirtyFlags = 0;
    mutable std::uint8_t StateFlags = 0;
    mutable std::uint8_t MapState = 0;       // bits 0-4 nesting count, 5-7 access
    mutable std::uint8_t MappedPosition = 0; // bits 0-2 face, 3-7 level
    std::uint8_t MipCount = 1;
    float Anisotropy = 1.0f;
    float LODBias = 0.0f;
    float MinLOD = 0.0f;
    float MaxLOD = 0.0f;
    boost::intrusive_ptr<ITexture> Substitute;
    boost::intrusive_ptr<ITexture> AlphaTexture;
    std::uint32_t LastUseFrame = 0;
    std::uint32_t PoolStamp = 0;
    std::uint32_t RAMSize = 0;
};

// A scoped write mapping: unmaps (when the mapping succeeded) and releases the texture.
class SMapTextureWrite {
public:
    SMapTextureWrite(const boost::intrusive_ptr<ITexture>& texture, E_BUFFER_MAP_ACCESS access,
                     E_TEXTURE_CUBE_MAP_FACE face = ETCMF_POSITIVE_X, unsigned char level = 0)
        : Texture(texture), Pointer(texture ? texture->map(access, face, level) : nullptr)
    {
    }
    ~SMapTextureWrite()
    {
        if (Pointer != nullptr)
            Texture->unmap();
    }
    SMapTextureWrite(const SMapTextureWrite&) = delete;
    SMapTextureWrite& operator=(const SMapTextureWrite&) = delete;

    void* get() const { return Pointer; }
    explicit operator bool() const { return Pointer != nullptr; }

private:
    boost::intrusive_ptr<ITexture> Texture;
    void* Pointer;
};

} // namespace lumora::video
