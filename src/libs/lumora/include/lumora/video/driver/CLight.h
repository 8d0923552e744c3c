#pragma once
// One light as the video driver consumes it: type, colours, attenuation, range, spot cone,
// shadow flag, the transformation its position and direction come from, and two look-up
// textures (attenuation and spot fall-off) that the driver builds on demand through the
// refresh operations.
//
// A light attached to a transformation source does not own its matrix: it reads one owned by
// someone else (a light node's absolute transformation) and takes a private copy from the
// matrix pool only when detached.
//
// Stale tables: changing the attenuation or radius sets the attenuation-table bit, changing
// the cone angles or the falloff sets the spot-table bit. getFalloff() sets the spot bit even
// though it only reads, so copying or serialising a light marks the light that was read, as
// the driver's falloff upload does.
//
// Lights are shared across the engine (nodes, materials, global parameters, the driver's
// default light) and may be released on other threads, so the reference count is atomic.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector3d.h"
#include "lumora/video/driver/ELightTypes.h"
#include "lumora/video/image/SColorf.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>

namespace lumora::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace lumora::io

namespace lumora::video {

class ITexture;
class IVideoDriver;

// Where a light's matrix comes from. Attached (the default): the matrix belongs to someone
// else, or there is none. Detached: the source owns a pooled copy.
class STransformationSource {
public:
    STransformationSource() = default;
    ~STransformationSource();
    STransformationSource(const STransformationSource&) = delete;
    STransformationSource& operator=(const STransformationSource&) = delete;

    // Points at a matrix owned by the caller, which must outlive the attachment; an owned
    // copy is given back to the pool.
    void attach(const core::matrix4* matrix);
    // Takes a private copy of the matrix pointed at (the identity when there is none); a
    // detached source is left alone.
    void detach();

    bool isAttached() const { return Attached; }
    // Null when attached to nothing.
    const core::matrix4* getMatrix() const { return Matrix; }

private:
    friend class CLight;

    const core::matrix4* Matrix = nullptr;
    bool Attached = true;
};

class CLight {
public:
    enum E_FLAG : std::uint8_t {
        EF_CAST_SHADOWS = 0x01,
        // A further property that copies keep; nothing here gives it a meaning.
        EF_USER = 0x02,
        EF_ATTENUATION_TABLE_STALE = 0x04,
        EF_SPOT_TABLE_STALE = 0x08,
        EF_DEFAULT = EF_CAST_SHADOWS | EF_ATTENUATION_TABLE_STALE | EF_SPOT_TABLE_STALE
    };

    // Per-light values that the scene database's light reader writes; only stored here.
    struct SSceneDatabaseValues {
        std::uint16_t Value16 = 0;
        std::uint8_t Byte0 = 0;
        std::uint8_t Byte1 = 0;
        std::uint32_t Values[5] = {};
    };

    // A new point light with the defaults. With source given, the light stays attached to no
    // matrix and *source receives its transformation source, for the caller to attach;
    // without, it detaches at once with the identity.
    static boost::intrusive_ptr<CLight> allocate(STransformationSource** source = nullptr);

    // A new light with this one's colours, attenuation, radius, cones, falloff, type and flag
    // bits 0 and 1; no tables (both marked stale) and no matrix; source as in allocate.
    boost::intrusive_ptr<CLight> clone(STransformationSource** source = nullptr) const;

    // Copies m (with its identity hint) into a detached light's own matrix. An attached light
    // refuses with a logged error.
    bool setAbsoluteTransformation(const core::matrix4& m);
    // Null when attached to nothing.
    const core::matrix4* getAbsoluteTransformation() const { return Source.getMatrix(); }
    // Translation (elements 12 to 14) and direction (elements 8 to 10); zero without a matrix.
    core::vector3df getPosition() const;
    core::vector3df getDirection() const;
    STransformationSource& getTransformationSource() { return Source; }
    const STransformationSource& getTransformationSource() const { return Source; }

    // Called by the driver when it needs a table whose stale bit is set.
    void refreshAttenuationLookupTable(IVideoDriver* driver);
    // No spot table is made: the light's table goes, and stays empty unless set from outside.
    void refreshSpotLookupTable(IVideoDriver* driver);

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr);

    E_LIGHT_TYPE getType() const { return static_cast<E_LIGHT_TYPE>(Type); }
    void setType(E_LIGHT_TYPE type) { Type = static_cast<std::uint16_t>(type); }

    const SColorf& getAmbientColor() const { return AmbientColor; }
    void setAmbientColor(const SColorf& c) { AmbientColor = c; }
    const SColorf& getDiffuseColor() const { return DiffuseColor; }
    void setDiffuseColor(const SColorf& c) { DiffuseColor = c; }
    const SColorf& getSpecularColor() const { return SpecularColor; }
    void setSpecularColor(const SColorf& c) { SpecularColor = c; }

    // The "Light Intensity" shader value; not copied, not serialised. Starts at 1.
    float getIntensity() const { return Intensity; }
    void setIntensity(float intensity) { Intensity = intensity; }

    // Constant, linear, quadratic.
    const core::vector3df& getAttenuation() const { return Attenuation; }
    void setAttenuation(const core::vector3df& a)
    {
        Attenuation = a;
        Flags |= EF_ATTENUATION_TABLE_STALE;
    }

    // The largest finite float means an unbounded light to light nodes.
    float getRadius() const { return Radius; }
    void setRadius(float radius)
    {
        Radius = radius;
        Flags |= EF_ATTENUATION_TABLE_STALE;
    }
    // sqrt(largest finite float / 12) in single precision, about 5.3251162e18: its square
    // (a light node's box extent) stays finite.
    static float getDefaultRadius();

    float getInnerConeAngle() const { return InnerConeAngle; }
    void setInnerConeAngle(float angle)
    {
        InnerConeAngle = angle;
        Flags |= EF_SPOT_TABLE_STALE;
    }
    float getOuterConeAngle() const { return OuterConeAngle; }
    void setOuterConeAngle(float angle)
    {
        OuterConeAngle = angle;
        Flags |= EF_SPOT_TABLE_STALE;
    }
    // Marks the spot table stale even though it only reads (see the top of this file).
    float getFalloff() const
    {
        Flags |= EF_SPOT_TABLE_STALE;
        return Falloff;
    }
    void setFalloff(float falloff)
    {
        Falloff = falloff;
        Flags |= EF_SPOT_TABLE_STALE;
    }

    bool getCastShadows() const { return (Flags & EF_CAST_SHADOWS) != 0; }
    void setCastShadows(bool on) { setFlag(EF_CAST_SHADOWS, on); }
    std::uint8_t getFlags() const { return Flags; }
    void setFlag(E_FLAG flag, bool on)
    {
        if (on)
            Flags |= flag;
        else
            Flags &= static_cast<std::uint8_t>(~flag);
    }
    bool isAttenuationLookupTableStale() const { return (Flags & EF_ATTENUATION_TABLE_STALE) != 0; }
    bool isSpotLookupTableStale() const { return (Flags & EF_SPOT_TABLE_STALE) != 0; }

    const boost::intrusive_ptr<ITexture>& getAttenuationLookupTable() const { return AttenuationLookupTable; }
    const boost::intrusive_ptr<ITexture>& getSpotLookupTable() const { return SpotLookupTable; }
    void setSpotLookupTable(const boost::intrusive_ptr<ITexture>& table);

    SSceneDatabaseValues& getSceneDatabaseValues() { return DatabaseValues; }
    const SSceneDatabaseValues& getSceneDatabaseValues() const { return DatabaseValues; }

    void grab() const noexcept { ReferenceCounter.fetch_add(1, std::memory_order_relaxed); }
    // True when this call destroyed the light.
    bool drop() const;
    std::uint32_t getReferenceCount() const noexcept { return ReferenceCounter.load(std::memory_order_relaxed); }

private:
    CLight();
    ~CLight();
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    static boost::intrusive_ptr<CLight> adopt(CLight* light, STransformationSource** source);
    // Drops the table in slot when nothing else holds it and removes its manager entry by
    // name; an entry still in use elsewhere stays.
    static void releaseLookupTable(boost::intrusive_ptr<ITexture>& slot, IVideoDriver* driver);

    mutable std::atomic<std::uint32_t> ReferenceCounter;
    SColorf AmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    SColorf DiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    float Intensity = 1.0f;
    SColorf SpecularColor{1.0f, 1.0f, 1.0f, 1.0f};
    core::vector3df Attenuation{1.0f, 0.0f, 0.0f};
    float Radius;
    float InnerConeAngle = 0.0f;
    float OuterConeAngle = 45.0f;
    float Falloff = 2.0f;
    STransformationSource Source;
    boost::intrusive_ptr<ITexture> SpotLookupTable;
    boost::intrusive_ptr<ITexture> AttenuationLookupTable;
    std::uint16_t Type = ELT_POINT;
    mutable std::uint8_t Flags = EF_DEFAULT;
    SSceneDatabaseValues DatabaseValues;
};

inline void intrusive_ptr_add_ref(const CLight* light) noexcept
{
    light->grab();
}

inline void intrusive_ptr_release(const CLight* light)
{
    light->drop();
}

} // namespace lumora::video
